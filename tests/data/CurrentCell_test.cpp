/*
 * Plays mouse, edit and focus events into the current cell of a list and compares its answers and
 * its state with expected ones. Apply hands an event to the matching handler and turns the reply
 * into a short word, and StateOf takes a snapshot through the accessors. Starting states are lists
 * of events replayed on a fresh object, so they pass through the same handlers as the event under
 * test. An edit takes three steps in order: a click that selects, a second click that asks for the
 * editor, and the begin event that opens it.
 */
#include "data/CurrentCell.h"
#include "text/GbkCodec.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// One event fed to the current cell, and what the list would do about it, as a short word.
struct Event {
    enum Kind { Click, ClickBeside, BeginEdit, EndEdit, FocusLost } kind;
    // Row and column stay -1 for events that carry no cell; a begin event has a row only, since
    // the column comes from the current cell.
    int row = -1;
    int col = -1;
    bool paraFileShown = false;     // Click
    std::optional<QByteArray> text; // EndEdit: absent = cancelled
    bool cursorInside = true;       // EndEdit, FocusLost
    bool focusToOwnWindow = true;   // FocusLost
};

// The initialisers here and below go by position, so a field added to Event or moved within it has
// to be followed in all five makers.
Event ClickAt(int row, int col, bool para = false) {
    return {Event::Click, row, col, para, std::nullopt, true, true};
}
Event Beside() {
    return {Event::ClickBeside, -1, -1, false, std::nullopt, true, true};
}
Event Begin(int row) {
    return {Event::BeginEdit, row, -1, false, std::nullopt, true, true};
}
// An absent text means the edit was cancelled, which is different from an empty text: the first
// answers "unchanged", the second stores an empty cell.
Event End(std::optional<QByteArray> text, bool inside = true) {
    return {Event::EndEdit, -1, -1, false, std::move(text), inside, true};
}
Event FocusLost(bool inside, bool own) {
    return {Event::FocusLost, -1, -1, false, {}, inside, own};
}

// Besides returning the word, this changes the cell, so the same function serves to reach a
// starting state and to test an event. The words are compared in full by the tables.
std::string Apply(CCurrentCell& cell, const Event& e) {
    switch (e.kind) {
    case Event::Click:
    case Event::ClickBeside: {
        // The cell stays absent for a click beside the rows, which is how OnMouseDown tells the
        // two clicks apart.
        std::optional<CCurrentCell::Cell> hit;
        if (e.kind == Event::Click)
            hit = CCurrentCell::Cell{e.row, e.col};
        switch (cell.OnMouseDown(hit, e.paraFileShown)) {
        case CCurrentCell::ClickAction::Redraw:
            return "redraw";
        case CCurrentCell::ClickAction::StartEdit:
            return "edit";
        case CCurrentCell::ClickAction::Nothing:
            return "nothing";
        }
        // Satisfies the compiler for a value outside the three actions; no table expects "?", so
        // such a value would fail the test.
        return "?";
    }
    case Event::BeginEdit:
        return cell.OnBeginEdit(e.row) ? "editing" : "refused";
    case Event::EndEdit: {
        const CCurrentCell::EndEditResult r = cell.OnEndEdit(e.text, e.cursorInside);
        std::string out;
        switch (r.kind) {
        case CCurrentCell::EndEditResult::Store:
            // Row and column are taken from the result and not from the event, because an end
            // event has none. A stored text of 7 in row 4, column 0 reads "store 4,0 7".
            out = "store " + std::to_string(r.row) + "," + std::to_string(r.col) + " " +
                  r.text.toStdString();
            break;
        case CCurrentCell::EndEditResult::Unchanged:
            out = "unchanged";
            break;
        case CCurrentCell::EndEditResult::TooLong:
            out = std::string("refused: ") + r.message;
            break;
        }
        // The redraw flag is added as a suffix to whatever the edit gave, so a table row without
        // "+reset" also proves that the flag was off.
        return r.redraw ? out + " +reset" : out;
    }
    case Event::FocusLost:
        return cell.OnFocusLost(e.cursorInside, e.focusToOwnWindow) ? "reset" : "kept";
    }
    return "?";
}

// The tables fill this by position: {2, 5, true, true, false} is row 2, column 5, selected, active
// and not editing.
struct State {
    int row, col;
    bool selected, active, editing;
};

State StateOf(const CCurrentCell& c) {
    return {c.CurRow(), c.CurCol(), c.CellSelected(), c.Active(), c.Editing()};
}

// The five values are checked with EXPECT, so one failure does not hide the others, and the case
// name is printed with each.
void ExpectState(const CCurrentCell& c, const State& s, const std::string& name) {
    const State got = StateOf(c);
    EXPECT_EQ(got.row, s.row) << name;
    EXPECT_EQ(got.col, s.col) << name;
    EXPECT_EQ(got.selected, s.selected) << name;
    EXPECT_EQ(got.active, s.active) << name;
    EXPECT_EQ(got.editing, s.editing) << name;
}

// Starting states, reached by events.
const std::vector<Event> kNone = {};
// One click on a cell is enough to select it.
const std::vector<Event> kSelected25 = {ClickAt(2, 5)};
const std::vector<Event> kSelected20 = {ClickAt(2, 0)};
// A click beside the rows after that leaves row and column in place but takes the selection away.
const std::vector<Event> kKept25 = {ClickAt(2, 5), Beside()};
// The second click only asks for the editor; the state becomes editing with the begin event, so
// all three are needed here.
const std::vector<Event> kEditing25 = {ClickAt(2, 5), ClickAt(2, 5), Begin(2)};
const std::vector<Event> kEditing20 = {ClickAt(2, 0), ClickAt(2, 0), Begin(2)};

// Texts exactly at a limit and one byte over it: 10 and 11 for column 0, 20 and 21 for column 5.
const QByteArray k10(10, '1');
const QByteArray k11(11, '1');
const QByteArray k20(20, 'd');
const QByteArray k21(21, 'd');

// Builds the word Apply gives for a refused text, so the tables compare the message itself as well
// as the refusal.
std::string Refused(const char* text) {
    return std::string("refused: ") + text;
}

TEST(CurrentCell, StartsWithNoCell) {
    CCurrentCell cell;
    ExpectState(cell, {-1, -1, false, false, false}, "start");
    EXPECT_EQ(cell.LookOf(0, 0), CCurrentCell::CellLook::Plain);
}

// Every transition of the current cell: from a starting state, one event, the list's action
// and the state afterwards.
TEST(CurrentCell, TransitionTable) {
    const struct {
        const char* name;
        // Some rows name a shared list and others write one in braces. The braced list is a
        // temporary, and binding it to this reference inside a braced aggregate keeps it alive as
        // long as the table.
        const std::vector<Event>& from;
        Event event;
        std::string action;
        // Rules to keep when changing a transition: a second click edits only in columns 0 and 5,
        // with the cell still selected and no parameter file shown. Losing the focus resets the
        // cell only when the cursor is outside and the focus goes to an own window. A refused text
        // keeps the cell even with the cursor outside, whereas a stored or cancelled one then
        // resets it.
        State after;
    } cases[] = {
        // None.
        {"none: click on a cell selects it",
         kNone,
         ClickAt(3, 1),
         "redraw",
         {3, 1, true, true, false}},
        {"none: click beside the rows", kNone, Beside(), "redraw", {-1, -1, false, true, false}},
        {"none: focus lost outside",
         kNone,
         FocusLost(false, true),
         "reset",
         {-1, -1, false, false, false}},
        // Selected.
        {"selected: second click on column 5 edits",
         kSelected25,
         ClickAt(2, 5),
         "edit",
         {2, 5, true, true, false}},
        {"selected: second click on column 0 edits",
         kSelected20,
         ClickAt(2, 0),
         "edit",
         {2, 0, true, true, false}},
        {"selected: second click on column 2 does nothing",
         {ClickAt(2, 2)},
         ClickAt(2, 2),
         "nothing",
         {2, 2, true, true, false}},
        {"selected: second click on column 1",
         {ClickAt(2, 1)},
         ClickAt(2, 1),
         "nothing",
         {2, 1, true, true, false}},
        {"selected: second click on column 3",
         {ClickAt(2, 3)},
         ClickAt(2, 3),
         "nothing",
         {2, 3, true, true, false}},
        {"selected: second click on column 4",
         {ClickAt(2, 4)},
         ClickAt(2, 4),
         "nothing",
         {2, 4, true, true, false}},
        {"selected: column 5 with a parameter file shown",
         kSelected25,
         ClickAt(2, 5, true),
         "nothing",
         {2, 5, true, true, false}},
        {"selected: column 0 with a parameter file shown",
         kSelected20,
         ClickAt(2, 0, true),
         "nothing",
         {2, 0, true, true, false}},
        {"selected: other column of the row moves",
         kSelected25,
         ClickAt(2, 4),
         "redraw",
         {2, 4, true, true, false}},
        {"selected: other row moves",
         kSelected25,
         ClickAt(7, 5),
         "redraw",
         {7, 5, true, true, false}},
        {"selected: click beside the rows keeps the cell",
         kSelected25,
         Beside(),
         "redraw",
         {2, 5, false, true, false}},
        {"selected: focus lost outside to own window",
         kSelected25,
         FocusLost(false, true),
         "reset",
         {-1, -1, false, false, false}},
        {"selected: focus lost, cursor inside",
         kSelected25,
         FocusLost(true, true),
         "kept",
         {2, 5, true, true, false}},
        {"selected: focus lost to another program",
         kSelected25,
         FocusLost(false, false),
         "kept",
         {2, 5, true, true, false}},
        // Kept.
        {"kept: click on the same cell selects, no edit",
         kKept25,
         ClickAt(2, 5),
         "redraw",
         {2, 5, true, true, false}},
        {"kept: click on another cell",
         kKept25,
         ClickAt(0, 0),
         "redraw",
         {0, 0, true, true, false}},
        {"kept: click beside again", kKept25, Beside(), "redraw", {2, 5, false, true, false}},
        {"kept: focus lost outside",
         kKept25,
         FocusLost(false, true),
         "reset",
         {-1, -1, false, false, false}},
        // Editing.
        {"editing: click beside keeps the highlight",
         kEditing25,
         Beside(),
         "redraw",
         {2, 5, true, true, true}},
        {"editing: 20 bytes in column 5 are stored",
         kEditing25,
         End(k20),
         "store 2,5 dddddddddddddddddddd",
         {2, 5, true, true, false}},
        {"editing: 21 bytes in column 5 are refused",
         kEditing25,
         End(k21),
         Refused(kEditLimit20Text),
         {2, 5, true, true, false}},
        {"editing: 10 bytes in column 0 are stored",
         kEditing20,
         End(k10),
         "store 2,0 1111111111",
         {2, 0, true, true, false}},
        {"editing: 11 bytes in column 0 are refused",
         kEditing20,
         End(k11),
         Refused(kEditLimit10Text),
         {2, 0, true, true, false}},
        {"editing: 20 bytes in column 0 are refused",
         kEditing20,
         End(k20),
         Refused(kEditLimit10Text),
         {2, 0, true, true, false}},
        {"editing: empty text is stored",
         kEditing25,
         End(QByteArray("")),
         "store 2,5 ",
         {2, 5, true, true, false}},
        {"editing: cancelled",
         kEditing25,
         End(std::nullopt),
         "unchanged",
         {2, 5, true, true, false}},
        {"editing: stored, cursor outside resets",
         kEditing25,
         End(k20, false),
         "store 2,5 dddddddddddddddddddd +reset",
         {-1, -1, false, false, false}},
        {"editing: cancelled, cursor outside resets",
         kEditing25,
         End(std::nullopt, false),
         "unchanged +reset",
         {-1, -1, false, false, false}},
        {"editing: refused, cursor outside keeps the cell",
         kEditing25,
         End(k21, false),
         Refused(kEditLimit20Text),
         {2, 5, true, true, false}},
        {"editing: focus lost, cursor inside",
         kEditing25,
         FocusLost(true, true),
         "kept",
         {2, 5, true, true, true}},
        // Begin of editing without a current column.
        {"no current column: nothing is edited",
         kNone,
         Begin(0),
         "refused",
         {-1, -1, false, false, false}},
    };
    for (const auto& c : cases) {
        // A new object for each row keeps one case from depending on the one before.
        CCurrentCell cell;
        // The answers of the replayed events are not looked at here; only the last event's answer
        // and the state after it are.
        for (const Event& e : c.from)
            Apply(cell, e);
        EXPECT_EQ(Apply(cell, c.event), c.action) << c.name;
        ExpectState(cell, c.after, c.name);
    }
}

// The limits count GBK bytes: a Chinese character counts 2.
TEST(CurrentCell, LimitsCountGbkBytes) {
    const struct {
        const std::vector<Event>& editing;
        // The texts rule out other ways of counting. Ten Chinese characters take 30 bytes in UTF-8
        // but 20 in GBK, so they must pass in column 5. With an x added they are only 11
        // characters but 21 bytes, and must be refused.
        const char* utf8;
        bool stored;
    } cases[] = {
        {kEditing25, "一二三四五六七八九十", true},    // 20 bytes
        {kEditing25, "一二三四五六七八九十x", false},  // 21 bytes
        {kEditing25, "一二三四五六七八九十十", false}, // 22 bytes
        {kEditing20, "一二三四五", true},              // 10 bytes
        {kEditing20, "一二三四五6", false},            // 11 bytes
        {kEditing20, "123456789", true},               // 9 bytes
    };
    for (const auto& c : cases) {
        CCurrentCell cell;
        for (const Event& e : c.editing)
            Apply(cell, e);
        // The cell receives GBK bytes, as the limits count them, so the literal is converted
        // first.
        const QByteArray gbkText = gbk::FromUtf8(c.utf8);
        const auto r = cell.OnEndEdit(gbkText, true);
        EXPECT_EQ(r.kind == CCurrentCell::EndEditResult::Store, c.stored) << c.utf8;
        // An accepted text has to come back byte for byte, neither trimmed nor cut.
        if (c.stored) {
            EXPECT_EQ(r.text, gbkText) << c.utf8;
        }
    }
}

// A refused text leaves the cell selected: the next click on it edits again.
TEST(CurrentCell, RetryAfterRefusalNeedsOneClick) {
    CCurrentCell cell;
    for (const Event& e : kEditing25)
        Apply(cell, e);
    EXPECT_EQ(Apply(cell, End(k21)), Refused(kEditLimit20Text));
    // The refusal ended the edit but left row 2, column 5 selected, so this click counts as the
    // second one.
    EXPECT_EQ(Apply(cell, ClickAt(2, 5)), "edit");
}

// A click on another cell between the two clicks moves the highlight; the next click on the
// new cell edits it.
TEST(CurrentCell, ClickElsewhereMovesThenEdits) {
    CCurrentCell cell;
    EXPECT_EQ(Apply(cell, ClickAt(1, 5)), "redraw");
    // Another row and column than the selected cell, so this is a first click there although it is
    // the second in the list.
    EXPECT_EQ(Apply(cell, ClickAt(4, 0)), "redraw");
    EXPECT_EQ(Apply(cell, ClickAt(4, 0)), "edit");
    // Needed before the end event: the "edit" answer alone does not put the cell into editing.
    EXPECT_EQ(Apply(cell, Begin(4)), "editing");
    EXPECT_EQ(Apply(cell, End(QByteArray("7"))), "store 4,0 7");
}

TEST(CurrentCell, LookOfCells) {
    CCurrentCell cell;
    Apply(cell, ClickAt(2, 5));
    // The row and column must both match; the next two lines change one of them at a time.
    EXPECT_EQ(cell.LookOf(2, 5), CCurrentCell::CellLook::Highlighted);
    EXPECT_EQ(cell.LookOf(2, 4), CCurrentCell::CellLook::Plain);
    EXPECT_EQ(cell.LookOf(1, 5), CCurrentCell::CellLook::Plain);
    Apply(cell, Beside());
    // A kept cell, no longer selected, has a look of its own between highlighted and plain.
    EXPECT_EQ(cell.LookOf(2, 5), CCurrentCell::CellLook::FocusOnly);
    Apply(cell, FocusLost(false, true));
    EXPECT_EQ(cell.LookOf(2, 5), CCurrentCell::CellLook::Plain);
    // After the reset the current row and column are themselves -1, so a bare comparison would
    // call this a match. It still has to be plain.
    EXPECT_EQ(cell.LookOf(-1, -1), CCurrentCell::CellLook::Plain);
}

// The edit row is the row the editor opened on.
TEST(CurrentCell, EditRowWhileEditing) {
    CCurrentCell cell;
    EXPECT_EQ(cell.EditRow(), -1);
    for (const Event& e : kEditing25)
        Apply(cell, e);
    EXPECT_EQ(cell.EditRow(), 2);
    // Cancelling is enough to clear the edit row, although row 2 remains the current one.
    Apply(cell, End(std::nullopt));
    EXPECT_EQ(cell.EditRow(), -1);
}

} // namespace

#include "UiTestSupport.h"
#include "common/ProgramState.h"
#include "data/RecordStore.h"
#include "data/ui/CEditListCtrl.h"
#include "data/ui/CListCellEdit.h"
#include "data/ui/CellDelegate.h"
#include "text/GbkCodec.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <memory>

namespace {

using uitest::Click;
using uitest::Drain;

constexpr int kWidths[] = {150, 150, 100, 150, 150, 200};

// A window with the record list over five rows and a line edit beside it (another window of
// the program for focus moves). The mouse cursor is scripted.
class EditListTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_bParaFileShown = false;
        for (int c = 0; c < 6; ++c)
            m_store.InsertColumn(c, "col" + QByteArray::number(c), kWidths[c]);
        for (int r = 0; r < 5; ++r) {
            m_store.InsertRow(r, QByteArray::number(r + 1));
            m_store.SetCellText(r, 1, "1310");
            m_store.SetCellText(r, 2, "12.34uW");
            m_store.SetCellText(r, 3, "-19.09");
            m_store.SetCellText(r, 4, "2012/11/27 05:29:50");
        }
        m_store.SetCellText(1, 5, "remark");
        m_window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(m_window.get());
        m_list = new CEditListCtrl;
        layout->addWidget(m_list);
        m_other = new QLineEdit;
        layout->addWidget(m_other);
        m_list->SetStore(&m_store);
        m_list->SetCursorPosSource([this] { return m_cursor; });
        m_window->resize(1000, 400);
        ASSERT_TRUE(uitest::ShowAndActivate(m_window.get()));
        Drain();
        CursorInside();
    }
    void TearDown() override {
        m_window.reset();
        g_bParaFileShown = false;
    }

    QModelIndex Index(int r, int c) const { return m_store.index(r, c); }
    QRect CellRect(int r, int c) const { return m_list->visualRect(Index(r, c)); }
    void ClickCell(int r, int c) { Click(m_list->viewport(), CellRect(r, c).center()); }
    void ClickBeside() {
        const QRect last = CellRect(m_store.rowCount() - 1, 0);
        Click(m_list->viewport(), QPoint(last.center().x(), last.bottom() + 15));
    }
    void CursorInside() { m_cursor = m_list->mapToGlobal(m_list->rect().center()); }
    void CursorOutside() { m_cursor = m_list->mapToGlobal(QPoint(-50, -50)); }

    CListCellEdit* OpenEditorOn(int r, int c) {
        ClickCell(r, c);
        ClickCell(r, c);
        return m_list->CellEditor();
    }
    // Types `text` into the open editor and presses Return.
    void Submit(const QString& text) {
        CListCellEdit* editor = m_list->CellEditor();
        ASSERT_NE(editor, nullptr);
        editor->setText(text);
        QTest::keyClick(editor, Qt::Key_Return);
        ASSERT_TRUE(uitest::WaitUntil([this] { return m_list->CellEditor() == nullptr; }));
        Drain();
    }

    QStyleOptionViewItem OptionFor(int r, int c) const {
        QStyleOptionViewItem option;
        option.rect = CellRect(r, c);
        option.font = m_list->font();
        return option;
    }
    QRect ExpectedH(int r, int c) const {
        return m_list->CellDelegate()->HighlightRectFor(OptionFor(r, c), Index(r, c));
    }
    QImage Grab() const { return m_list->viewport()->grab().toImage(); }
    QColor Highlight() const {
        return m_list->palette().color(QPalette::Normal, QPalette::Highlight);
    }
    QColor Base() const { return m_list->palette().color(QPalette::Normal, QPalette::Base); }

    // The smallest rectangle of pixels inside `area` that differ from the base colour.
    static QRect InkBox(const QImage& img, const QRect& area, const QColor& base) {
        QRect box;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (img.pixelColor(x, y) != base)
                    box |= QRect(x, y, 1, 1);
        return box;
    }
    static int CountColour(const QImage& img, const QColor& colour, const QRect& except) {
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (!except.contains(x, y) && img.pixelColor(x, y) == colour)
                    ++n;
        return n;
    }

    CRecordStore m_store; // outlives the window
    std::unique_ptr<QWidget> m_window;
    CEditListCtrl* m_list = nullptr;
    QLineEdit* m_other = nullptr;
    QPoint m_cursor;
    uitest::RecordedBoxes m_boxes;
};

TEST_F(EditListTest, ListLooksLikeAReportList) {
    EXPECT_TRUE(m_list->showGrid());
    EXPECT_FALSE(m_list->verticalHeader()->isVisible());
    EXPECT_TRUE(m_list->horizontalHeader()->isVisible());
    EXPECT_EQ(m_list->selectionMode(), QAbstractItemView::NoSelection);
    for (int c = 0; c < 6; ++c)
        EXPECT_EQ(m_list->columnWidth(c), kWidths[c]) << c;
    EXPECT_EQ(m_list->GetCurRow(), -1);
}

// One click highlights that cell and nothing else: the highlight fill lies exactly on the
// highlight rectangle, no other pixel of the list has the highlight colour.
TEST_F(EditListTest, OneClickHighlightsOnlyThatCell) {
    ClickCell(2, 1);
    EXPECT_EQ(m_list->GetCurRow(), 2);
    EXPECT_EQ(m_list->CurrentCell().CurCol(), 1);
    EXPECT_TRUE(m_list->CurrentCell().CellSelected());
    EXPECT_TRUE(m_list->CurrentCell().Active());
    const QImage img = Grab();
    const QRect h = ExpectedH(2, 1);
    EXPECT_EQ(InkBox(img, CellRect(2, 1), Base()), h);
    EXPECT_EQ(img.pixelColor(h.left() + 1, h.center().y()), Highlight());
    // Nothing outside it, neither in the rest of the row nor elsewhere, has the highlight.
    EXPECT_EQ(CountColour(img, Highlight(), h), 0);
}

// The highlight rectangle: 4 pixels inside the cell, 6 pixels wider than the text, 47 for an
// empty cell, never past the cell's right edge.
TEST_F(EditListTest, HighlightGeometry) {
    m_store.SetCellText(3, 2, QByteArray(60, 'W')); // wider than its 100-pixel column
    const QFontMetrics fm(m_list->font());
    const struct {
        int row, col;
        int width;
    } cases[] = {
        {0, 1, fm.horizontalAdvance("1310") + 6},
        {0, 4, fm.horizontalAdvance("2012/11/27 05:29:50") + 6},
        {0, 5, 47},
        {3, 2, CellRect(3, 2).width() - 4},
    };
    for (const auto& c : cases) {
        const QRect cell = CellRect(c.row, c.col);
        const QRect h = ExpectedH(c.row, c.col);
        EXPECT_EQ(h.left(), cell.left() + 4) << c.row << "," << c.col;
        EXPECT_EQ(h.top(), cell.top());
        EXPECT_EQ(h.bottom(), cell.bottom());
        EXPECT_EQ(h.width(), c.width) << c.row << "," << c.col;
        EXPECT_LE(h.right(), cell.right());
        // What is painted agrees.
        ClickCell(c.row, c.col);
        EXPECT_EQ(InkBox(Grab(), cell, Base()), h) << c.row << "," << c.col;
    }
}

TEST(CellHighlightRect, Table) {
    const struct {
        QRect cell;
        int textWidth;
        QRect expected;
    } cases[] = {
        {QRect(0, 0, 150, 20), 30, QRect(4, 0, 36, 20)},
        {QRect(100, 40, 150, 20), kEmptyCellTextWidth, QRect(104, 40, 47, 20)},
        {QRect(0, 0, 100, 20), 90, QRect(4, 0, 96, 20)},  // exactly to the edge
        {QRect(0, 0, 100, 20), 200, QRect(4, 0, 96, 20)}, // clipped
        {QRect(0, 0, 3, 20), 10, QRect(4, 0, 0, 20)},     // narrower than the inset
    };
    for (const auto& c : cases)
        EXPECT_EQ(CellHighlightRect(c.cell, c.textWidth), c.expected) << c.textWidth;
    EXPECT_EQ(HighlightTextWidth(QString(), QFontMetrics(QFont())), 41);
}

TEST_F(EditListTest, TwoClicksOnDescriptionOpenEditorWithText) {
    CListCellEdit* editor = OpenEditorOn(1, 5);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), "remark");
    EXPECT_EQ(editor->geometry().left(), CellRect(1, 5).left() + 4);
    EXPECT_EQ(editor->Left(), CellRect(1, 5).left() + 4);
    EXPECT_TRUE(m_list->CurrentCell().Editing());
}

// Text lengths at the limits of both editable columns, in GBK bytes.
TEST_F(EditListTest, EditLimits) {
    const struct {
        int col;
        QString text;
        bool stored;
        const char* message;
    } cases[] = {
        {5, QString(20, 'd'), true, nullptr},
        {5, QString(21, 'd'), false, kEditLimit20Text},
        {5, QString::fromUtf8("一二三四五六七八九十"), true, nullptr}, // 20 bytes
        {5, QString::fromUtf8("一二三四五六七八九十x"), false, kEditLimit20Text},
        {0, QString(10, '9'), true, nullptr},
        {0, QString(11, '9'), false, kEditLimit10Text},
        {0, QString::fromUtf8("一二三四五"), true, nullptr},             // 10 bytes
        {0, QString::fromUtf8("一二三四五六"), false, kEditLimit10Text}, // 12 bytes
    };
    for (const auto& c : cases) {
        const QByteArray before = m_store.CellText(1, c.col);
        m_boxes.boxes.clear();
        ASSERT_NE(OpenEditorOn(1, c.col), nullptr) << c.text.toStdString();
        Submit(c.text);
        if (c.stored) {
            EXPECT_EQ(m_store.CellText(1, c.col), gbk::FromUnicode(c.text)) << c.text.toStdString();
            EXPECT_TRUE(m_boxes.boxes.empty());
        } else {
            EXPECT_EQ(m_store.CellText(1, c.col), before) << c.text.toStdString();
            ASSERT_EQ(m_boxes.boxes.size(), 1u) << c.text.toStdString();
            EXPECT_EQ(m_boxes.boxes[0].text, QString::fromLatin1(c.message));
            EXPECT_EQ(m_boxes.boxes[0].caption, "Massage promp");
            EXPECT_EQ(m_boxes.boxes[0].buttons, MsgButtons::Ok);
            EXPECT_EQ(m_boxes.boxes[0].owner, m_list);
        }
        // Either way the cell stays current and highlighted.
        EXPECT_EQ(m_list->GetCurRow(), 1);
        EXPECT_TRUE(m_list->CurrentCell().CellSelected());
        EXPECT_FALSE(m_list->CurrentCell().Editing());
        ClickBeside(); // so that the next case starts with a first click
    }
}

// Enter on an editor whose text the user left alone keeps the cell's bytes exactly, also bytes
// that are no valid GBK (they show as replacement characters); a changed text is stored as the
// GBK of what was typed.
TEST_F(EditListTest, AnUnchangedEditKeepsTheBytes) {
    const QByteArray invalid("ab\x80\xFF"
                             "c");                    // 0x80 and a lone 0xFF are no GBK
    const QByteArray chinese("\xB9\xE2\xCF\xCB\x81"); // "光纤" and a lone lead byte
    const struct {
        int col;
        QByteArray bytes;
    } cells[] = {{5, invalid}, {0, invalid}, {5, chinese}, {0, "12"}};
    for (const auto& c : cells) {
        SCOPED_TRACE(c.bytes.toHex().toStdString());
        m_store.SetCellText(2, c.col, c.bytes);
        CListCellEdit* editor = OpenEditorOn(2, c.col);
        ASSERT_NE(editor, nullptr);
        const QString shown = editor->text();
        QTest::keyClick(editor, Qt::Key_Return); // no change
        ASSERT_TRUE(uitest::WaitUntil([this] { return m_list->CellEditor() == nullptr; }));
        Drain();
        EXPECT_EQ(m_store.CellText(2, c.col), c.bytes);

        ClickBeside();
        ASSERT_NE(OpenEditorOn(2, c.col), nullptr);
        Submit(shown + QStringLiteral("d")); // changed: the GBK of what was typed
        EXPECT_EQ(m_store.CellText(2, c.col), gbk::FromUnicode(shown + QStringLiteral("d")));
        ClickBeside();
    }
    EXPECT_TRUE(m_boxes.boxes.empty());
}

TEST_F(EditListTest, EscapeKeepsTheText) {
    CListCellEdit* editor = OpenEditorOn(1, 5);
    ASSERT_NE(editor, nullptr);
    editor->setText("changed");
    QTest::keyClick(editor, Qt::Key_Escape);
    ASSERT_TRUE(uitest::WaitUntil([this] { return m_list->CellEditor() == nullptr; }));
    EXPECT_EQ(m_store.CellText(1, 5), "remark");
    EXPECT_TRUE(m_boxes.boxes.empty());
}

TEST_F(EditListTest, ColumnsOneToFourNeverEdit) {
    for (int c = 1; c <= 4; ++c) {
        ClickCell(2, c);
        ClickCell(2, c);
        EXPECT_EQ(m_list->CellEditor(), nullptr) << c;
        EXPECT_EQ(m_list->GetCurRow(), 2);
        EXPECT_EQ(m_list->CurrentCell().CurCol(), c);
        EXPECT_TRUE(m_list->CurrentCell().CellSelected());
    }
}

TEST_F(EditListTest, ClickElsewhereMovesThenEdits) {
    ClickCell(1, 5);
    ClickCell(3, 5);
    EXPECT_EQ(m_list->GetCurRow(), 3);
    EXPECT_EQ(m_list->CellEditor(), nullptr);
    ClickCell(3, 5);
    ASSERT_NE(m_list->CellEditor(), nullptr);
    Submit("new");
    EXPECT_EQ(m_store.CellText(3, 5), "new");
    EXPECT_EQ(m_store.CellText(1, 5), "remark");
}

TEST_F(EditListTest, ParameterFileShownBlocksEditing) {
    g_bParaFileShown = true;
    for (int c : {0, 5}) {
        ClickCell(0, c);
        ClickCell(0, c);
        EXPECT_EQ(m_list->CellEditor(), nullptr) << c;
    }
    g_bParaFileShown = false;
    ClickCell(0, 5);
    EXPECT_NE(m_list->CellEditor(), nullptr);
}

// A double click arrives as two presses (which select and edit) and a double-click event; the
// double-click event itself is no further press.
TEST_F(EditListTest, DoubleClickEventIsNoPress) {
    ClickCell(2, 5);
    QTest::mouseDClick(m_list->viewport(), Qt::LeftButton, Qt::NoModifier, CellRect(2, 5).center());
    EXPECT_EQ(m_list->CellEditor(), nullptr);
    EXPECT_EQ(m_list->GetCurRow(), 2);
    EXPECT_TRUE(m_list->CurrentCell().CellSelected());
}

TEST_F(EditListTest, ClickBesideTheRowsKeepsTheCellUnhighlighted) {
    ClickCell(2, 3);
    ClickBeside();
    EXPECT_EQ(m_list->GetCurRow(), 2);
    EXPECT_EQ(m_list->CurrentCell().CurCol(), 3);
    EXPECT_FALSE(m_list->CurrentCell().CellSelected());
    const QImage img = Grab();
    EXPECT_EQ(CountColour(img, Highlight(), QRect()), 0);
    // The focus rectangle is still drawn around the highlight rectangle.
    const QRect h = ExpectedH(2, 3);
    EXPECT_EQ(InkBox(img, CellRect(2, 3), Base()), h);
    // The next click on the kept cell selects it again rather than editing.
    ClickCell(2, 3);
    EXPECT_TRUE(m_list->CurrentCell().CellSelected());
}

// A click beside the rows while an editor is open ends the edit (the text is stored) and
// leaves the cell highlighted.
TEST_F(EditListTest, ClickBesideWhileEditingKeepsTheHighlight) {
    CListCellEdit* editor = OpenEditorOn(1, 5);
    ASSERT_NE(editor, nullptr);
    editor->setText("typed");
    ClickBeside();
    Drain();
    EXPECT_EQ(m_list->CellEditor(), nullptr);
    EXPECT_EQ(m_store.CellText(1, 5), "typed");
    EXPECT_EQ(m_list->GetCurRow(), 1);
    EXPECT_TRUE(m_list->CurrentCell().CellSelected());
}

// A click on another cell while editing stores the text and moves the highlight.
TEST_F(EditListTest, ClickOnAnotherCellWhileEditing) {
    CListCellEdit* editor = OpenEditorOn(1, 5);
    ASSERT_NE(editor, nullptr);
    editor->setText("typed");
    ClickCell(4, 2);
    Drain();
    EXPECT_EQ(m_store.CellText(1, 5), "typed");
    EXPECT_EQ(m_list->GetCurRow(), 4);
    EXPECT_EQ(m_list->CurrentCell().CurCol(), 2);
    EXPECT_FALSE(m_list->CurrentCell().Editing());
}

TEST_F(EditListTest, FocusLossRules) {
    const struct {
        const char* name;
        bool cursorInside;
        bool reset;
    } cases[] = {
        {"cursor outside: reset", false, true},
        {"cursor inside: kept", true, false},
    };
    for (const auto& c : cases) {
        m_list->setFocus();
        CursorInside();
        ClickCell(2, 1);
        ASSERT_TRUE(m_list->hasFocus()) << c.name;
        if (!c.cursorInside)
            CursorOutside();
        m_other->setFocus();
        Drain();
        EXPECT_EQ(m_list->GetCurRow(), c.reset ? -1 : 2) << c.name;
        EXPECT_EQ(m_list->CurrentCell().Active(), !c.reset) << c.name;
        EXPECT_EQ(m_list->CurrentCell().CellSelected(), !c.reset) << c.name;
        if (c.reset) {
            EXPECT_EQ(CountColour(Grab(), Highlight(), QRect()), 0) << c.name;
        }
    }
}

// Moving the cursor away alone, and gaining the focus, change nothing.
TEST_F(EditListTest, CursorMoveAndFocusGainChangeNothing) {
    ClickCell(2, 1);
    CursorOutside();
    Drain();
    EXPECT_EQ(m_list->GetCurRow(), 2);
    EXPECT_TRUE(m_list->CurrentCell().CellSelected());
    CursorInside();
    m_other->setFocus();
    Drain();
    const QModelIndex current = m_list->currentIndex();
    CursorOutside();
    m_list->setFocus();
    Drain();
    EXPECT_EQ(m_list->GetCurRow(), 2);
    EXPECT_TRUE(m_list->CurrentCell().CellSelected());
    EXPECT_EQ(m_list->currentIndex(), current);
}

// The edit ends with the cursor outside the list (the focus went elsewhere): the text is
// stored and the current cell is reset.
TEST_F(EditListTest, EditEndingWithCursorOutsideResets) {
    CListCellEdit* editor = OpenEditorOn(1, 5);
    ASSERT_NE(editor, nullptr);
    editor->setText("gone");
    CursorOutside();
    m_other->setFocus();
    Drain();
    EXPECT_EQ(m_list->CellEditor(), nullptr);
    EXPECT_EQ(m_store.CellText(1, 5), "gone");
    EXPECT_EQ(m_list->GetCurRow(), -1);
    EXPECT_FALSE(m_list->CurrentCell().Active());
}

// Rows removed or replaced under an open editor close it as cancelled; nothing is stored into
// a row that moved, and the list is not left in the editing state.
TEST_F(EditListTest, RowsChangingUnderTheEditorCancelIt) {
    const struct {
        const char* name;
        std::function<void(CRecordStore&)> change;
    } cases[] = {
        {"all rows deleted", [](CRecordStore& s) { s.DeleteAllRows(); }},
        {"an earlier row deleted", [](CRecordStore& s) { s.DeleteRow(0); }},
        {"a row inserted before", [](CRecordStore& s) { s.InsertRow(0, "x"); }},
        {"a column deleted", [](CRecordStore& s) { s.DeleteColumn(0); }},
    };
    for (const auto& c : cases) {
        // Restore five rows with the remark in row 1.
        while (m_store.ColumnCount() < 6)
            m_store.InsertColumn(0, "c", 50);
        m_store.DeleteAllRows();
        for (int r = 0; r < 5; ++r)
            m_store.InsertRow(r, QByteArray::number(r + 1));
        m_store.SetCellText(1, 5, "remark");
        m_store.PublishPendingRows();
        Drain();
        ClickBeside();
        CListCellEdit* editor = OpenEditorOn(1, 5);
        ASSERT_NE(editor, nullptr) << c.name;
        editor->setText("typed");
        c.change(m_store);
        Drain();
        EXPECT_EQ(m_list->CellEditor(), nullptr) << c.name;
        EXPECT_FALSE(m_list->CurrentCell().Editing()) << c.name;
        for (int r = 0; r < m_store.RowCount(); ++r)
            for (int col = 0; col < m_store.ColumnCount(); ++col)
                EXPECT_NE(m_store.CellText(r, col), "typed") << c.name;
    }
}

// Rows appended behind the edited row leave the editor open.
TEST_F(EditListTest, AppendedRowsLeaveTheEditorOpen) {
    ASSERT_NE(OpenEditorOn(1, 5), nullptr);
    m_store.InsertRow(m_store.RowCount(), "6");
    m_store.PublishPendingRows();
    Drain();
    EXPECT_NE(m_list->CellEditor(), nullptr);
    Submit("kept");
    EXPECT_EQ(m_store.CellText(1, 5), "kept");
}

TEST_F(EditListTest, EnsureRowVisibleScrolls) {
    for (int i = 0; i < 500; ++i)
        m_store.InsertRow(m_store.RowCount(), QByteArray::number(i));
    EXPECT_EQ(m_store.rowCount(), 5); // still waiting
    m_list->EnsureRowVisible(m_store.RowCount() - 1);
    EXPECT_EQ(m_store.rowCount(), m_store.RowCount());
    Drain();
    const QRect last = m_list->visualRect(Index(m_store.RowCount() - 1, 0));
    EXPECT_TRUE(m_list->viewport()->rect().contains(last));
    m_list->EnsureRowVisible(250);
    Drain();
    EXPECT_TRUE(m_list->viewport()->rect().contains(m_list->visualRect(Index(250, 0))));
    m_list->EnsureRowVisible(-1); // ignored
    m_list->EnsureRowVisible(100000);
}

} // namespace

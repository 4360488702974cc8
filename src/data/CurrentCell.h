#pragma once
// The current cell of the record list: which cell the user clicked, whether it is drawn
// highlighted, and whether it is being edited in place. The record list widget feeds it its
// mouse, editing and focus events and carries out the answers; this class holds every rule and
// needs no window.
//
// States: None (m_nCurRow == -1), Selected (cell set, m_bCellSelected), Kept (cell set, not
// highlighted), Editing (an in-place editor is open on the cell).
//
// Thread ownership: UI thread only.
#include <QByteArray>
#include <QString>
#include <optional>

// The texts of the editing limits; they are the same in every language.
inline constexpr char kEditLimitCaption[] = "Massage promp";
inline constexpr char kEditLimit10Text[] =
    "This edit box can receive max 10 digits,Please input again!";
inline constexpr char kEditLimit20Text[] =
    "This edit box can receive max 20 digits,Please input again!";

// Columns the user may edit, and their limits in bytes.
inline constexpr int kEditNoColumn = 0;
inline constexpr int kEditNoMaxBytes = 10;
inline constexpr int kEditDescriptionColumn = 5;
inline constexpr int kEditDescriptionMaxBytes = 20;

// The bytes an edited cell stores. `shown` is the text the editor opened with (the cell's bytes
// as Unicode), `typed` the text it closed with. An unchanged text keeps the cell's bytes exactly,
// also bytes that are no valid GBK; a changed one is stored as the GBK of what was typed.
QByteArray EditedCellBytes(const QByteArray& cellBytes, const QString& shown, const QString& typed);

class CCurrentCell {
public:
    struct Cell {
        int row = -1;
        int col = -1;
    };

    // What the list does after a left button press.
    enum class ClickAction {
        Redraw,    // redraw the whole list
        StartEdit, // open the in-place editor on the current cell
        Nothing,   // a second click that does not edit: no redraw
    };

    // How the drawing shows a cell.
    enum class CellLook {
        Plain,       // text only
        FocusOnly,   // focus rectangle around the highlight rectangle, no fill
        Highlighted, // highlight fill, highlighted text, focus rectangle
    };

    // The outcome of the end of an in-place edit.
    struct EndEditResult {
        enum Kind {
            Store,     // store `text` into (row, col)
            Unchanged, // cancelled, or no current column: the cell keeps its text
            TooLong,   // refused: show `message` (caption kEditLimitCaption), cell unchanged
        };
        Kind kind = Unchanged;
        int row = -1;
        int col = -1;
        QByteArray text;
        const char* message = nullptr;
        bool redraw = false; // the current cell was reset
    };

    // Left button press. `hit` is the cell under the point, absent beside the rows;
    // `paraFileShown` blocks editing (a system parameter file is shown).
    ClickAction OnMouseDown(std::optional<Cell> hit, bool paraFileShown);

    // The in-place editor opens on `row` (at the current column); false when there is no
    // current column, in which case nothing is edited.
    bool OnBeginEdit(int row);

    // The in-place editor closes. `gbkText` is the new text in GBK, absent when the user
    // cancelled; `cursorInsideList` tells where the mouse cursor is.
    EndEditResult OnEndEdit(const std::optional<QByteArray>& gbkText, bool cursorInsideList);

    // The list lost the keyboard focus. True when the current cell was reset and the list must
    // be redrawn: the cursor is outside the list and the focus went to another window of the
    // program.
    bool OnFocusLost(bool cursorInsideList, bool focusToOwnWindow);

    // Back to None: no cell, not active, not highlighted (editing state untouched).
    void Reset();

    CellLook LookOf(int row, int col) const;

    int CurRow() const { return m_nCurRow; }
    int CurCol() const { return m_nCurCol; }
    bool CellSelected() const { return m_bCellSelected; }
    bool Active() const { return m_bActive; }
    bool Editing() const { return m_bEditing; }
    int EditRow() const { return m_bEditing ? m_nEditRow : -1; }

private:
    int m_nCurRow = -1;
    int m_nCurCol = -1;
    bool m_bCellSelected = false;
    bool m_bActive = false;
    bool m_bEditing = false; // an in-place editor is attached
    int m_nEditRow = -1;
};

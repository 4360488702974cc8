#include "data/CurrentCell.h"

#include "text/GbkCodec.h"

QByteArray EditedCellBytes(const QByteArray& cellBytes, const QString& shown,
                           const QString& typed) {
    return typed == shown ? cellBytes : gbk::FromUnicode(typed);
}

namespace {
bool IsEditableColumn(int col) {
    return col == kEditNoColumn || col == kEditDescriptionColumn;
}
} // namespace

CCurrentCell::ClickAction CCurrentCell::OnMouseDown(std::optional<Cell> hit, bool paraFileShown) {
    m_bActive = true;
    if (!hit) {
        // Beside the rows: the cell is kept but no longer highlighted, unless it is being
        // edited (the editor closes by itself and the edit ends normally).
        if (!m_bEditing)
            m_bCellSelected = false;
        return ClickAction::Redraw;
    }
    if (m_bCellSelected && hit->row == m_nCurRow && hit->col == m_nCurCol) {
        if (IsEditableColumn(hit->col) && !paraFileShown)
            return ClickAction::StartEdit;
        return ClickAction::Nothing;
    }
    m_nCurRow = hit->row;
    m_nCurCol = hit->col;
    m_bCellSelected = true;
    return ClickAction::Redraw;
}

bool CCurrentCell::OnBeginEdit(int row) {
    if (m_nCurCol < 0)
        return false;
    m_bEditing = true;
    m_nEditRow = row;
    return true;
}

CCurrentCell::EndEditResult CCurrentCell::OnEndEdit(const std::optional<QByteArray>& gbkText,
                                                    bool cursorInsideList) {
    EndEditResult result;
    result.row = m_nEditRow;
    result.col = m_nCurCol;
    m_bEditing = false;
    m_nEditRow = -1;
    if (m_nCurCol >= 0) {
        const qsizetype length = gbkText ? gbkText->size() : 0;
        if (m_nCurCol == kEditNoColumn && length > kEditNoMaxBytes) {
            // Refused: the cell stays current and highlighted, so the next click retries.
            result.kind = EndEditResult::TooLong;
            result.message = kEditLimit10Text;
            return result;
        }
        if (m_nCurCol == kEditDescriptionColumn && length > kEditDescriptionMaxBytes) {
            result.kind = EndEditResult::TooLong;
            result.message = kEditLimit20Text;
            return result;
        }
        if (gbkText && result.row >= 0) {
            result.kind = EndEditResult::Store;
            result.text = *gbkText;
        }
    }
    if (!cursorInsideList) {
        Reset();
        result.redraw = true;
    }
    return result;
}

bool CCurrentCell::OnFocusLost(bool cursorInsideList, bool focusToOwnWindow) {
    if (cursorInsideList || !focusToOwnWindow)
        return false;
    Reset();
    return true;
}

void CCurrentCell::Reset() {
    m_nCurRow = -1;
    m_nCurCol = -1;
    m_bActive = false;
    m_bCellSelected = false;
}

CCurrentCell::CellLook CCurrentCell::LookOf(int row, int col) const {
    if (!m_bActive || row != m_nCurRow || col != m_nCurCol)
        return CellLook::Plain;
    return m_bCellSelected ? CellLook::Highlighted : CellLook::FocusOnly;
}

/*
 * Sizes and places the cell editor with its left edge pinned.
 */
#include "data/ui/CListCellEdit.h"

CListCellEdit::CListCellEdit(QWidget* parent) : QLineEdit(parent) {}

void CListCellEdit::PlaceAt(const QRect& rect) {
    QRect placed = rect;
    placed.moveLeft(m_nLeft);
    setGeometry(placed);
}

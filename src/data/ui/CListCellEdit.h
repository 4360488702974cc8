#pragma once
// The in-place editor of the record list: a line edit whose left edge is held at m_nLeft (in
// the list's viewport coordinates) whenever it is placed, so that it sits over the current
// cell's column, 4 pixels inside the cell.
//
// Thread ownership: UI thread only.
#include <QLineEdit>

class CListCellEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit CListCellEdit(QWidget* parent = nullptr);

    void SetLeft(int left) { m_nLeft = left; }
    int Left() const { return m_nLeft; }
    // Moves and sizes the editor to `rect` with its x replaced by m_nLeft.
    void PlaceAt(const QRect& rect);

private:
    int m_nLeft = 0;
};

#pragma once
// Drawing and in-place editing of the record list's cells. Every cell is drawn as its text,
// 6 pixels in from the cell's left edge, one line, vertically centred, elided at the end. The
// only highlight is the current cell: a rectangle sized to its text (CellHighlightRect), filled
// with the highlight colour while the cell is selected, always with a focus rectangle. Rows and
// the view's selection are never highlighted.
//
// With pass/fail verdicts given (SetRowVerdicts) and a profile chosen, every cell of a judged
// row is drawn on the colour of its row's verdict (RowColour), under the current cell's
// highlight, and its tool tip names the verdict and the limit. So that the verdict reads
// without colour too, the power cell carries a mark at its right end (VerdictMarkRect): a tick
// for a pass, a cross for a fail, a dash without a limit, a question mark without a value. The
// texts stay as they are.
//
// Thread ownership: UI thread only.
#include "data/Records.h"
#include "limits/LimitProfile.h"
#include "limits/LimitTexts.h"

#include <QColor>
#include <QRect>
#include <QStyledItemDelegate>

class CCurrentCell;
class CRowVerdicts;
class QFontMetrics;

// Width used for the highlight of an empty cell.
inline constexpr int kEmptyCellTextWidth = 41;
// The highlight starts this far inside the cell and is this much wider than the text.
inline constexpr int kHighlightInset = 4;
inline constexpr int kHighlightExtra = 6;
// The text starts this far inside the cell.
inline constexpr int kTextInset = 6;

// The width the highlight is sized to: the text's width in `fm`, or kEmptyCellTextWidth.
int HighlightTextWidth(const QString& text, const QFontMetrics& fm);
// The highlight rectangle of a cell: the cell's top and bottom, from cell.left + 4, textWidth + 6
// wide, but never past the cell's right edge.
QRect CellHighlightRect(const QRect& cell, int textWidth);

// The background of a row by its verdict: green for a pass, red for a fail, grey without a
// limit for the wavelength, amber without a value.
QColor RowColour(limits::Verdict verdict);

// The column whose cell carries the verdict's mark: the logarithmic power, the judged value.
inline constexpr int kVerdictMarkColumn = COL_LOG;
// Where the mark is drawn in that cell: a square at its right end, 5 pixels in, vertically
// centred; empty when the cell is too small.
QRect VerdictMarkRect(const QRect& cell);
// Draws the mark of a verdict into `rect` with `colour`.
void DrawVerdictMark(QPainter& painter, const QRect& rect, limits::Verdict verdict,
                     const QColor& colour);

class CCellDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    CCellDelegate(const CCurrentCell& cell, QObject* parent = nullptr);

    // The highlight rectangle the cell at `index` would get with `option` (its rect and font).
    QRect HighlightRectFor(const QStyleOptionViewItem& option, const QModelIndex& index) const;

    // The verdicts the rows are drawn with (not owned; null for none) and the texts of their
    // tool tips.
    void SetRowVerdicts(const CRowVerdicts* verdicts, limits::LimitTexts texts);
    // The tool tip of a cell; empty when its row is not judged.
    QString ToolTipFor(const QModelIndex& index) const;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

private:
    const CCurrentCell& m_cell;
    const CRowVerdicts* m_pVerdicts = nullptr;
    limits::LimitTexts m_limitTexts;
};

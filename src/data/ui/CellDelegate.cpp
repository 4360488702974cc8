#include "data/ui/CellDelegate.h"

#include "data/CurrentCell.h"
#include "data/RowVerdicts.h"
#include "data/ui/CListCellEdit.h"

#include <QAbstractItemView>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>
#include <algorithm>

int HighlightTextWidth(const QString& text, const QFontMetrics& fm) {
    return text.isEmpty() ? kEmptyCellTextWidth : fm.horizontalAdvance(text);
}

QRect CellHighlightRect(const QRect& cell, int textWidth) {
    const int left = cell.left() + kHighlightInset;
    const int cellEnd = cell.left() + cell.width(); // one past the cell's last column
    const int end = std::min(left + textWidth + kHighlightExtra, cellEnd);
    return QRect(left, cell.top(), std::max(0, end - left), cell.height());
}

QColor RowColour(limits::Verdict verdict) {
    switch (verdict) {
    case limits::Verdict::Pass:
        return QColor(0xD4, 0xF0, 0xD4);
    case limits::Verdict::Fail:
        return QColor(0xF8, 0xCC, 0xCC);
    case limits::Verdict::NoLimit:
        return QColor(0xE4, 0xE4, 0xE4);
    case limits::Verdict::NoValue:
        return QColor(0xFB, 0xE3, 0xB5);
    }
    return {};
}

QRect VerdictMarkRect(const QRect& cell) {
    const int size = std::min(cell.height() - 6, 12);
    if (size < 6 || cell.width() < size + 10)
        return {};
    return QRect(cell.left() + cell.width() - 5 - size, cell.top() + (cell.height() - size) / 2,
                 size, size);
}

void DrawVerdictMark(QPainter& painter, const QRect& rect, limits::Verdict verdict,
                     const QColor& colour) {
    if (rect.isEmpty())
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colour, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    const QRectF r = QRectF(rect).adjusted(1, 1, -1, -1);
    switch (verdict) {
    case limits::Verdict::Pass: {
        const QPointF tick[] = {{r.left(), r.center().y()},
                                {r.left() + r.width() * 0.4, r.bottom()},
                                {r.right(), r.top()}};
        painter.drawPolyline(tick, 3);
        break;
    }
    case limits::Verdict::Fail:
        painter.drawLine(r.topLeft(), r.bottomRight());
        painter.drawLine(r.topRight(), r.bottomLeft());
        break;
    case limits::Verdict::NoLimit:
        painter.drawLine(QPointF(r.left(), r.center().y()), QPointF(r.right(), r.center().y()));
        break;
    case limits::Verdict::NoValue: {
        QFont font = painter.font();
        font.setBold(true);
        font.setPixelSize(rect.height());
        painter.setFont(font);
        painter.drawText(rect, Qt::AlignCenter, QStringLiteral("?"));
        break;
    }
    }
    painter.restore();
}

CCellDelegate::CCellDelegate(const CCurrentCell& cell, QObject* parent)
    : QStyledItemDelegate(parent), m_cell(cell) {}

QRect CCellDelegate::HighlightRectFor(const QStyleOptionViewItem& option,
                                      const QModelIndex& index) const {
    const QString text = index.data(Qt::DisplayRole).toString();
    return CellHighlightRect(option.rect, HighlightTextWidth(text, QFontMetrics(option.font)));
}

void CCellDelegate::SetRowVerdicts(const CRowVerdicts* verdicts, limits::LimitTexts texts) {
    m_pVerdicts = verdicts;
    m_limitTexts = std::move(texts);
}

QString CCellDelegate::ToolTipFor(const QModelIndex& index) const {
    if (!m_pVerdicts || !index.isValid())
        return {};
    const std::optional<limits::Verdict> verdict = m_pVerdicts->VerdictOf(index.row());
    if (!verdict)
        return {};
    return limits::VerdictToolTip(m_limitTexts, m_pVerdicts->Profile()->name, *verdict,
                                  m_pVerdicts->LimitOf(index.row()));
}

bool CCellDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                              const QStyleOptionViewItem& option, const QModelIndex& index) {
    if (event && event->type() == QEvent::ToolTip) {
        const QString tip = ToolTipFor(index);
        if (!tip.isEmpty()) {
            QToolTip::showText(event->globalPos(), tip, view);
            return true;
        }
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

void CCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const {
    // The cell under the open editor shows nothing, so that its text does not appear beside a
    // narrower editor.
    if (m_cell.Editing() && index.row() == m_cell.EditRow() && index.column() == m_cell.CurCol())
        return;

    const QString text = index.data(Qt::DisplayRole).toString();
    const QFontMetrics fm(option.font);
    const QPalette::ColorGroup group =
        (option.state & QStyle::State_Enabled) ? QPalette::Normal : QPalette::Disabled;
    QColor textColour = option.palette.color(group, QPalette::Text);

    painter->save();
    std::optional<limits::Verdict> verdict;
    if (m_pVerdicts) {
        verdict = m_pVerdicts->VerdictOf(index.row());
        if (verdict)
            painter->fillRect(option.rect, RowColour(*verdict));
    }
    const QRect mark =
        verdict && index.column() == kVerdictMarkColumn ? VerdictMarkRect(option.rect) : QRect();
    const CCurrentCell::CellLook look = m_cell.LookOf(index.row(), index.column());
    if (look != CCurrentCell::CellLook::Plain) {
        const QRect h = CellHighlightRect(option.rect, HighlightTextWidth(text, fm));
        if (look == CCurrentCell::CellLook::Highlighted) {
            painter->fillRect(h, option.palette.brush(group, QPalette::Highlight));
            textColour = option.palette.color(group, QPalette::HighlightedText);
        }
        if (h.width() > 0 && h.height() > 0) {
            // A dotted focus rectangle on the highlight's border.
            QPen pen(textColour, 1, Qt::DotLine);
            painter->setPen(pen);
            painter->setBrush(Qt::NoBrush);
            painter->drawRect(h.adjusted(0, 0, -1, -1));
        }
    }

    // The mark keeps its place at the cell's right end; the text gives way to it.
    const QRect textRect = option.rect.adjusted(
        kTextInset, 0, mark.isEmpty() ? 0 : -(option.rect.right() - mark.left() + 3), 0);
    if (textRect.width() > 0 && !text.isEmpty()) {
        // One line at the vertical centre; drawn at a base line rather than laid out in a
        // rectangle, which costs a text layout per cell and dominates a repaint.
        const int width = fm.horizontalAdvance(text);
        const QString shown = width <= textRect.width()
                                  ? text
                                  : fm.elidedText(text, Qt::ElideRight, textRect.width());
        const int baseline = textRect.top() + (textRect.height() - fm.height()) / 2 + fm.ascent();
        painter->setFont(option.font);
        painter->setPen(textColour);
        painter->drawText(QPoint(textRect.left(), baseline), shown);
    }
    if (!mark.isEmpty())
        DrawVerdictMark(*painter, mark, *verdict, option.palette.color(group, QPalette::Text));
    painter->restore();
}

QWidget* CCellDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                     const QModelIndex&) const {
    auto* editor = new CListCellEdit(parent);
    editor->setFrame(true);
    return editor;
}

void CCellDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    if (auto* edit = qobject_cast<CListCellEdit*>(editor)) {
        edit->setText(index.data(Qt::EditRole).toString());
        edit->selectAll();
        return;
    }
    QStyledItemDelegate::setEditorData(editor, index);
}

void CCellDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                         const QModelIndex& index) const {
    auto* edit = qobject_cast<CListCellEdit*>(editor);
    if (!edit) {
        QStyledItemDelegate::updateEditorGeometry(editor, option, index);
        return;
    }
    const QRect cell = option.rect;
    edit->SetLeft(cell.left() + kHighlightInset);
    edit->PlaceAt(
        QRect(cell.left(), cell.top(), std::max(0, cell.width() - kHighlightInset), cell.height()));
}

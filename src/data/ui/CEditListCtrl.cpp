#include "data/ui/CEditListCtrl.h"

#include "common/MessageBoxSeam.h"
#include "common/ProgramState.h"
#include "data/RecordStore.h"
#include "data/ui/CListCellEdit.h"
#include "data/ui/CellDelegate.h"
#include "text/GbkCodec.h"

#include <QApplication>
#include <QCursor>
#include <QFocusEvent>
#include <QHeaderView>
#include <QMouseEvent>
#include <QScrollBar>
#include <algorithm>
#include <utility>

CEditListCtrl::CEditListCtrl(QWidget* parent)
    : QTableView(parent), m_cursorPos([] { return QCursor::pos(); }) {
    m_pDelegate = new CCellDelegate(m_cell, this);
    setItemDelegate(m_pDelegate);
    setShowGrid(true);
    setWordWrap(false);
    // The current cell is the only highlight; the view's selection is never shown.
    setSelectionMode(QAbstractItemView::NoSelection);
    // Editing starts only through the current-cell rules.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTabKeyNavigation(false);
    setFocusPolicy(Qt::StrongFocus);

    QHeaderView* rows = verticalHeader();
    rows->hide();
    rows->setMinimumSectionSize(1);
    // One line of text with some air, and never lower than a small icon (16 pixels) and grid.
    rows->setDefaultSectionSize(std::max(fontMetrics().height() + 6, 18));
    rows->setSectionResizeMode(QHeaderView::Fixed);

    QHeaderView* columns = horizontalHeader();
    columns->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    columns->setHighlightSections(false);
    columns->setStretchLastSection(false);
    columns->setSectionResizeMode(QHeaderView::Interactive);
}

CEditListCtrl::~CEditListCtrl() = default;

void CEditListCtrl::SetStore(CRecordStore* store) {
    m_pStore = store;
    // Connected before the view's own connections, so that an open editor is closed the
    // regular way before the view drops the rows or columns under it.
    connect(store, &QAbstractItemModel::modelAboutToBeReset, this, &CEditListCtrl::CancelEditing);
    // Rows inserted or removed at or before the edited row would move it under the editor.
    const auto cancelIfEditedRowMoves = [this](const QModelIndex&, int first, int) {
        if (m_cell.Editing() && first <= m_cell.EditRow())
            CancelEditing();
    };
    connect(store, &QAbstractItemModel::rowsAboutToBeRemoved, this, cancelIfEditedRowMoves);
    connect(store, &QAbstractItemModel::rowsAboutToBeInserted, this, cancelIfEditedRowMoves);
    connect(store, &QAbstractItemModel::columnsAboutToBeRemoved, this,
            &CEditListCtrl::CancelEditing);
    connect(store, &QAbstractItemModel::columnsAboutToBeInserted, this,
            &CEditListCtrl::CancelEditing);
    connect(store, &CRecordStore::ColumnWidthChanged, this,
            [this](int col, int width) { setColumnWidth(col, width); });
    setModel(store);
    for (int col = 0; col < store->ColumnCount(); ++col)
        setColumnWidth(col, store->ColumnWidth(col));
}

void CEditListCtrl::EnsureRowVisible(int row) {
    if (!m_pStore)
        return;
    m_pStore->PublishPendingRows();
    const int rows = model()->rowCount();
    if (row < 0 || row >= rows)
        return;
    if (row == rows - 1) {
        scrollToBottom();
        return;
    }
    // Scroll vertically only: aim at the leftmost column on screen.
    int col = columnAt(0);
    if (col < 0)
        col = 0;
    if (model()->columnCount() == 0) {
        verticalScrollBar()->setValue(row);
        return;
    }
    scrollTo(model()->index(row, col), QAbstractItemView::EnsureVisible);
}

void CEditListCtrl::SetCursorPosSource(std::function<QPoint()> source) {
    m_cursorPos = source ? std::move(source) : [] { return QCursor::pos(); };
}

bool CEditListCtrl::CursorInsideList() const {
    return QRect(mapToGlobal(QPoint(0, 0)), size()).contains(m_cursorPos());
}

void CEditListCtrl::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QTableView::mousePressEvent(event);
        return;
    }
    const QModelIndex index = indexAt(event->position().toPoint());
    std::optional<CCurrentCell::Cell> hit;
    if (index.isValid())
        hit = CCurrentCell::Cell{index.row(), index.column()};
    // Beside the rows the rules see an editor that this press is closing as still open; on a
    // cell the edit ends first, as part of the press's default handling.
    std::optional<CCurrentCell::ClickAction> action;
    if (!hit)
        action = m_cell.OnMouseDown(hit, g_bParaFileShown);
    QTableView::mousePressEvent(event); // focus and the view's current index
    FinishDeferredEditing();
    if (hit)
        action = m_cell.OnMouseDown(hit, g_bParaFileShown);
    switch (*action) {
    case CCurrentCell::ClickAction::StartEdit:
        StartEditing(index.row());
        break;
    case CCurrentCell::ClickAction::Redraw:
        RedrawAll();
        break;
    case CCurrentCell::ClickAction::Nothing:
        break;
    }
}

void CEditListCtrl::mouseDoubleClickEvent(QMouseEvent* event) {
    // A double click has delivered its two presses already; the double-click event itself is
    // no third press (the view's own handling would make it one).
    event->accept();
}

void CEditListCtrl::focusInEvent(QFocusEvent* event) {
    // Gaining the focus changes nothing, not even the view's current index.
    event->accept();
}

void CEditListCtrl::focusOutEvent(QFocusEvent* event) {
    QTableView::focusOutEvent(event);
    // The focus went to another window of the program when a widget that is not the list or a
    // part of it (its editor) has it now.
    QWidget* now = QApplication::focusWidget();
    const bool toOwnWindow = now != nullptr && now != this && !isAncestorOf(now);
    if (m_cell.OnFocusLost(CursorInsideList(), toOwnWindow))
        RedrawAll();
}

void CEditListCtrl::StartEditing(int row) {
    FinishDeferredEditing();
    if (!m_cell.OnBeginEdit(row))
        return;
    const QModelIndex index = model()->index(row, m_cell.CurCol());
    if (index.isValid() && edit(index, QAbstractItemView::AllEditTriggers, nullptr))
        m_editCell = qobject_cast<CListCellEdit*>(indexWidget(index));
    if (!m_editCell) {
        // No editor could be opened: the edit ends at once, as if cancelled.
        m_cell.OnEndEdit(std::nullopt, true);
        return;
    }
    m_editStartText = m_editCell->text();
    m_editCell->setFocus(Qt::OtherFocusReason);
    RedrawAll();
}

void CEditListCtrl::commitData(QWidget* editor) {
    if (editor != m_editCell.data()) {
        QTableView::commitData(editor);
        return;
    }
    // Kept until the editor closes; the rules decide there whether the text is stored.
    const QByteArray cellBytes =
        m_pStore ? m_pStore->CellText(m_cell.EditRow(), m_cell.CurCol()) : QByteArray();
    m_pendingText = EditedCellBytes(cellBytes, m_editStartText, m_editCell->text());
}

void CEditListCtrl::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
    if (editor == nullptr || editor != m_editCell.data()) {
        QTableView::closeEditor(editor, hint);
        return;
    }
    std::optional<QByteArray> text = std::exchange(m_pendingText, std::nullopt);
    m_editCell.clear();
    // The editor goes first; a message box of the rules must not find it still open. No hint
    // is passed on: the edit never moves on to another cell.
    const bool focusTakenByList = QApplication::focusWidget() == this;
    QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
    if (!focusTakenByList) {
        FinishEditing(text);
        return;
    }
    // A press on the list took the focus; it is delivered right after this and ends the edit.
    // Should it not come, the next event-loop turn does.
    m_bEndDeferred = true;
    m_deferredText = std::move(text);
    QMetaObject::invokeMethod(this, &CEditListCtrl::FinishDeferredEditing, Qt::QueuedConnection);
}

void CEditListCtrl::FinishDeferredEditing() {
    if (!std::exchange(m_bEndDeferred, false))
        return;
    FinishEditing(std::exchange(m_deferredText, std::nullopt));
}

void CEditListCtrl::FinishEditing(const std::optional<QByteArray>& gbkText) {
    const CCurrentCell::EndEditResult result = m_cell.OnEndEdit(gbkText, CursorInsideList());
    RedrawAll();
    switch (result.kind) {
    case CCurrentCell::EndEditResult::Store:
        if (m_pStore)
            m_pStore->SetCellText(result.row, result.col, result.text);
        break;
    case CCurrentCell::EndEditResult::TooLong: {
        MessageBoxRequest request;
        request.text = QString::fromLatin1(result.message);
        request.caption = QString::fromLatin1(kEditLimitCaption);
        request.buttons = MsgButtons::Ok;
        request.owner = this;
        ShowMessageBox(request);
        break;
    }
    case CCurrentCell::EndEditResult::Unchanged:
        break;
    }
}

void CEditListCtrl::CancelEditing() {
    FinishDeferredEditing();
    if (!m_editCell)
        return;
    QWidget* editor = m_editCell.data();
    m_editCell.clear();
    m_pendingText.reset();
    QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
    FinishEditing(std::nullopt);
}

void CEditListCtrl::RedrawAll() {
    viewport()->update();
}

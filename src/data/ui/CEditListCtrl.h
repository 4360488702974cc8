#pragma once
// The record list of the text data page: a table view over the record store with a current
// cell chosen by clicking, in-place editing of the No. and Description columns with their byte
// limits, and its own cell drawing (CCellDelegate). Grid lines, no row header, no selection
// highlight. The rules live in CCurrentCell; this class feeds it the widget's events.
//
// Thread ownership: UI thread only.
#include "data/CurrentCell.h"
#include "data/ui/CListCellEdit.h"

#include <QPointer>
#include <QTableView>
#include <functional>
#include <optional>

class CCellDelegate;
class CRecordStore;

class CEditListCtrl : public QTableView {
    Q_OBJECT
public:
    explicit CEditListCtrl(QWidget* parent = nullptr);
    ~CEditListCtrl() override;

    // Shows `store` (not owned; it must outlive the list). Call once.
    void SetStore(CRecordStore* store);
    CRecordStore* Store() const { return m_pStore; }

    // The row of the current cell, -1 for none. It keeps its value when rows are deleted or
    // replaced.
    int GetCurRow() const { return m_cell.CurRow(); }
    const CCurrentCell& CurrentCell() const { return m_cell; }
    CCellDelegate* CellDelegate() const { return m_pDelegate; }
    // The open in-place editor, or null.
    CListCellEdit* CellEditor() const { return m_editCell.data(); }

    // Makes `row` entirely visible, scrolling vertically if needed; waiting rows of the store
    // are published first.
    void EnsureRowVisible(int row);

    // Where the mouse cursor is, in global coordinates (tests replace QCursor::pos).
    void SetCursorPosSource(std::function<QPoint()> source);
    // The cursor lies inside the list's window rectangle.
    bool CursorInsideList() const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

protected Q_SLOTS:
    void commitData(QWidget* editor) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    void StartEditing(int row);
    void FinishEditing(const std::optional<QByteArray>& gbkText);
    // Ends an edit whose end was held back for the press that closed it (see closeEditor).
    void FinishDeferredEditing();
    // Closes an open editor as cancelled (rows or columns it sits on are about to go).
    void CancelEditing();
    void RedrawAll();

    CCurrentCell m_cell;
    CRecordStore* m_pStore = nullptr;
    CCellDelegate* m_pDelegate = nullptr;    // owned by this (QObject child)
    QPointer<CListCellEdit> m_editCell;      // the open editor; owned by the view's viewport
    std::optional<QByteArray> m_pendingText; // committed text of the open editor (GBK)
    QString m_editStartText;                 // the text the open editor was given
    // An editor closed because a press on the list took its focus: the end of the edit waits
    // for that press, which sees the editor as still open.
    bool m_bEndDeferred = false;
    std::optional<QByteArray> m_deferredText;
    std::function<QPoint()> m_cursorPos;
};

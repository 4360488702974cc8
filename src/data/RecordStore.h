#pragma once
// The record store: the rows of the record list as GBK byte strings, and the table model that
// the text data page's view shows. There is no second copy of the records anywhere.
//
// Two sides see the rows:
//  - the store API (RowCount, CellText, InsertRow, SetCellText, ...) sees every row at once;
//  - the model side (rowCount, data, the row signals) sees the published rows. Rows appended at
//    the end are published in one batch on the next event-loop turn, or as soon as anything asks
//    for it (PublishPendingRows, or a change of the published rows). A stream of appended
//    records therefore costs the view one insertion per event-loop turn instead of one per
//    record, and the model side is always consistent: every row it has announced exists, and it
//    announces each row exactly once.
//    With a publication interval set, a stream of appends is published at most once per interval
//    (the first batch after a pause still on the next turn), so that a fast stream costs the view
//    a bounded number of repaints.
//
// Thread ownership: UI thread only (it is a Qt model).
#include "data/TableSource.h"

#include <QAbstractTableModel>
#include <QByteArray>
#include <QElapsedTimer>
#include <QTimer>
#include <vector>

class CRecordStore : public QAbstractTableModel, public ITableSource {
    Q_OBJECT
public:
    explicit CRecordStore(QObject* parent = nullptr);

    // Columns (header items).
    int ColumnCount() const override { return static_cast<int>(m_columns.size()); }
    QByteArray ColumnTitle(int col) const override;
    int ColumnWidth(int col) const;
    // Inserts a left-aligned column; pos is clamped to 0..ColumnCount().
    void InsertColumn(int pos, const QByteArray& title, int width);
    // Deletes one column; false when it does not exist. Rows keep their other cells.
    bool DeleteColumn(int pos);

    // Rows.
    int RowCount() const override { return static_cast<int>(m_rows.size()); }
    QByteArray CellText(int row, int col) const override;
    // Inserts a row at index (clamped to 0..RowCount()) with the text of column 0; returns the
    // index it took.
    int InsertRow(int index, const QByteArray& col0);
    // Sets a cell of an existing row; false when the row or column does not exist.
    bool SetCellText(int row, int col, const QByteArray& text);
    bool DeleteRow(int row);
    void DeleteAllRows();

    // Rows the model side has announced; RowCount() - PublishedRowCount() rows wait.
    int PublishedRowCount() const { return m_nPublished; }
    // Announces the waiting rows to the model side now (nothing when none waits).
    void PublishPendingRows();
    // The least time between two scheduled publications, in milliseconds (0: every turn).
    void SetPublicationInterval(int ms) { m_nPublicationIntervalMs = ms < 0 ? 0 : ms; }

    // QAbstractTableModel: display and edit roles give the text as Unicode; editing through
    // setData stores the text converted to GBK. rowCount() counts the published rows.
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

Q_SIGNALS:
    // A column was inserted with this width (the view applies it).
    void ColumnWidthChanged(int col, int width);
    // The store side of row changes that the model side may not announce (waiting rows): all
    // rows are about to go / have gone (DeleteAllRows with rows), a waiting row is about to go.
    void RowsAboutToBeCleared();
    void RowsCleared();
    void WaitingRowAboutToBeRemoved(int row);

private:
    struct Column {
        QByteArray title;
        int width = 0;
    };
    void SchedulePublication();

    std::vector<Column> m_columns;
    std::vector<std::vector<QByteArray>> m_rows; // cells per row; a missing cell is empty
    int m_nPublished = 0;                        // rows 0..m_nPublished-1 are announced
    int m_nPublicationIntervalMs = 0;
    QTimer m_publicationTimer; // single shot: the scheduled publication
    QElapsedTimer m_sinceLastPublication;
};

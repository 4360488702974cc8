#pragma once
// The record store: the rows of the record list as GBK byte strings, and the table model that
// the text data page's view shows. There is no second copy of the records anywhere.
//
// Thread ownership: UI thread only (it is a Qt model).
#include "data/TableSource.h"

#include <QAbstractTableModel>
#include <QByteArray>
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

    // QAbstractTableModel: display and edit roles give the text as Unicode; editing through
    // setData stores the text converted to GBK.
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

private:
    struct Column {
        QByteArray title;
        int width = 0;
    };
    std::vector<Column> m_columns;
    std::vector<std::vector<QByteArray>> m_rows; // cells per row; a missing cell is empty
};

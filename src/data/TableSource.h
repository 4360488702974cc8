#pragma once
// Read access to a table of GBK texts: the record list as saving, export and printing see it.
#include <QByteArray>

class ITableSource {
public:
    virtual ~ITableSource() = default;
    virtual int ColumnCount() const = 0;
    virtual QByteArray ColumnTitle(int col) const = 0; // "" for a column that does not exist
    virtual int RowCount() const = 0;
    virtual QByteArray CellText(int row, int col) const = 0; // "" for a cell that holds none
};

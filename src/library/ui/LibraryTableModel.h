#pragma once
// The library window's table: the stored records that pass a filter, in a sort order, fetched
// from the library a page at a time as the view asks for rows. In an order the library keeps an
// index for, only the count and the pages the view shows are read, so a million records open as
// fast as a hundred; in another order the ids are sorted once and pages are read by id.
//
// Thread ownership: UI thread only (a Qt model on the library's connection).
#include "library/LibraryQuery.h"
#include "library/LibraryTexts.h"

#include <QAbstractTableModel>
#include <QCache>
#include <vector>

namespace library {

class CLibraryTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int kPageRows = 256;

    CLibraryTableModel(const CResultsLibrary& library, LibraryTexts texts,
                       QObject* parent = nullptr);

    // A new filter or order: forgets every page and reads the first one at once; when more rows
    // pass than one page holds, they are counted on the next event-loop turn (after the first
    // screen was painted) and the table grows to the count then.
    Outcome SetQuery(const LibraryFilter& filter, const LibrarySort& sort);
    // The same query again (the library changed).
    Outcome Reload();
    const LibraryFilter& Filter() const { return m_filter; }
    const LibrarySort& Sort() const { return m_sort; }
    qint64 Count() const { return m_nCount; }
    // The count is still to come (the table shows the first page so far).
    bool Counting() const { return m_bCountPending; }
    // Counts now, if the count is still to come.
    void FinishCount();
    // The library id of a row (0 when it cannot be read).
    qint64 RowId(int row) const;
    // The last failure to read.
    const Outcome& LastError() const { return m_lastError; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    void sort(int column, Qt::SortOrder order) override;

Q_SIGNALS:
    // The count is known (or could not be had).
    void CountChanged();

private:
    const LibraryRow* Row(int row) const;

    const CResultsLibrary& m_library;
    LibraryTexts m_texts;
    LibraryFilter m_filter;
    LibrarySort m_sort;
    qint64 m_nCount = 0;
    bool m_bCountPending = false;
    quint64 m_nGeneration = 0;       // a count scheduled for an older query is dropped
    std::vector<qint64> m_sortedIds; // every row's id, in an order without an index
    bool m_bBySortedIds = false;
    mutable QCache<qint64, std::vector<LibraryRow>> m_pages{64};
    mutable Outcome m_lastError;
};

} // namespace library

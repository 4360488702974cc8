#include "library/ui/LibraryTableModel.h"

#include "text/GbkCodec.h"

#include <QCursor>
#include <QGuiApplication>
#include <QLocale>
#include <QTimer>
#include <limits>

namespace library {

CLibraryTableModel::CLibraryTableModel(const CResultsLibrary& library, LibraryTexts texts,
                                       QObject* parent)
    : QAbstractTableModel(parent), m_library(library), m_texts(std::move(texts)) {}

Outcome CLibraryTableModel::SetQuery(const LibraryFilter& filter, const LibrarySort& sort) {
    m_filter = filter;
    m_sort = sort;
    return Reload();
}

Outcome CLibraryTableModel::Reload() {
    beginResetModel();
    m_pages.clear();
    m_nCount = 0;
    m_bCountPending = false;
    ++m_nGeneration;
    m_sortedIds.clear();
    m_bBySortedIds = !SortIsIndexed(m_sort);
    if (m_bBySortedIds) {
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
        m_lastError = FetchIds(m_library, m_filter, m_sort, &m_sortedIds);
        QGuiApplication::restoreOverrideCursor();
        if (m_lastError)
            m_nCount = static_cast<qint64>(m_sortedIds.size());
        endResetModel();
        Q_EMIT CountChanged();
        return m_lastError;
    }
    auto first = std::make_unique<std::vector<LibraryRow>>();
    m_lastError = FetchRows(m_library, m_filter, m_sort, 0, kPageRows, first.get());
    if (m_lastError) {
        m_nCount = static_cast<qint64>(first->size());
        m_bCountPending = m_nCount == kPageRows;
        m_pages.insert(0, first.release());
    }
    endResetModel();
    if (m_bCountPending) {
        const quint64 generation = m_nGeneration;
        QTimer::singleShot(0, this, [this, generation] {
            if (generation == m_nGeneration)
                FinishCount();
        });
    }
    return m_lastError;
}

void CLibraryTableModel::FinishCount() {
    if (!m_bCountPending)
        return;
    m_bCountPending = false;
    qint64 count = 0;
    m_lastError = CountRecords(m_library, m_filter, &count);
    if (!m_lastError || count <= m_nCount) {
        Q_EMIT CountChanged();
        return;
    }
    const int last = static_cast<int>(std::min<qint64>(count, std::numeric_limits<int>::max()));
    beginInsertRows(QModelIndex(), static_cast<int>(m_nCount), last - 1);
    m_nCount = last;
    endInsertRows();
    Q_EMIT CountChanged();
}

int CLibraryTableModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid())
        return 0;
    return static_cast<int>(std::min<qint64>(m_nCount, std::numeric_limits<int>::max()));
}

int CLibraryTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : LIBRARY_COLUMNS;
}

const LibraryRow* CLibraryTableModel::Row(int row) const {
    if (row < 0 || row >= m_nCount)
        return nullptr;
    const qint64 page = row / kPageRows;
    std::vector<LibraryRow>* rows = m_pages.object(page);
    if (!rows) {
        auto fetched = std::make_unique<std::vector<LibraryRow>>();
        if (m_bBySortedIds) {
            const size_t from = static_cast<size_t>(page * kPageRows);
            const size_t n = std::min<size_t>(kPageRows, m_sortedIds.size() - from);
            m_lastError = FetchRowsById(
                m_library, std::span<const qint64>(m_sortedIds).subspan(from, n), fetched.get());
        } else {
            m_lastError =
                FetchRows(m_library, m_filter, m_sort, page * kPageRows, kPageRows, fetched.get());
        }
        if (!m_lastError)
            return nullptr;
        rows = fetched.get();
        m_pages.insert(page, fetched.release());
    }
    const size_t at = static_cast<size_t>(row % kPageRows);
    return at < rows->size() ? &(*rows)[at] : nullptr;
}

qint64 CLibraryTableModel::RowId(int row) const {
    if (m_bBySortedIds)
        return row >= 0 && static_cast<size_t>(row) < m_sortedIds.size()
                   ? m_sortedIds[static_cast<size_t>(row)]
                   : 0;
    const LibraryRow* r = Row(row);
    return r ? r->id : 0;
}

QVariant CLibraryTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
        return QVariant();
    const LibraryRow* r = Row(index.row());
    if (!r)
        return QVariant();
    const int col = index.column();
    if (col < MEASUREMENT_COLUMNS)
        return gbk::ToUnicode(r->cells[col]);
    switch (col) {
    case LIB_COL_SOURCE: {
        const QString kind = SourceKindText(m_texts, r->sourceKind);
        return r->sourceWhere.isEmpty() ? kind : kind + QStringLiteral(": ") + r->sourceWhere;
    }
    case LIB_COL_STORED:
        return m_texts.dates.toString(r->storedAt.toLocalTime(), QLocale::ShortFormat);
    case LIB_COL_DELETED:
        return r->deletedInMeter.isValid()
                   ? m_texts.dates.toString(r->deletedInMeter.toLocalTime(), QLocale::ShortFormat)
                   : QString();
    default:
        return QVariant();
    }
}

QVariant CLibraryTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    return m_texts.columns.value(section);
}

void CLibraryTableModel::sort(int column, Qt::SortOrder order) {
    LibrarySort s;
    s.column = column;
    s.descending = order == Qt::DescendingOrder;
    (void)SetQuery(m_filter, s);
}

} // namespace library

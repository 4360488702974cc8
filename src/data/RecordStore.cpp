/*
 * Holds the rows and splits them at m_nPublished: rows below it are known to the Qt model side,
 * rows from it on form a waiting tail. An insertion into the tail makes sure a timer runs, whose
 * timeout announces the whole tail as one insertion. Row changes below the split are announced at
 * once; where the split moves, it does so before the model's end call, so that rowCount() is right
 * when views are notified.
 */
#include "data/RecordStore.h"

#include "text/GbkCodec.h"

#include <algorithm>

CRecordStore::CRecordStore(QObject* parent) : QAbstractTableModel(parent) {
    m_publicationTimer.setSingleShot(true);
    connect(&m_publicationTimer, &QTimer::timeout, this, &CRecordStore::PublishPendingRows);
}

QByteArray CRecordStore::ColumnTitle(int col) const {
    if (col < 0 || col >= ColumnCount())
        return QByteArray();
    return m_columns[static_cast<size_t>(col)].title;
}

int CRecordStore::ColumnWidth(int col) const {
    if (col < 0 || col >= ColumnCount())
        return 0;
    return m_columns[static_cast<size_t>(col)].width;
}

void CRecordStore::InsertColumn(int pos, const QByteArray& title, int width) {
    pos = std::clamp(pos, 0, ColumnCount());
    beginInsertColumns(QModelIndex(), pos, pos);
    m_columns.insert(m_columns.begin() + pos, Column{title, width});
    // Waiting rows are shifted too. A row that ends at or before pos needs no new cell, since
    // CellText reads a missing one as empty.
    for (auto& row : m_rows)
        if (static_cast<int>(row.size()) > pos)
            row.insert(row.begin() + pos, QByteArray());
    endInsertColumns();
    Q_EMIT ColumnWidthChanged(pos, width);
}

bool CRecordStore::DeleteColumn(int pos) {
    if (pos < 0 || pos >= ColumnCount())
        return false;
    beginRemoveColumns(QModelIndex(), pos, pos);
    m_columns.erase(m_columns.begin() + pos);
    for (auto& row : m_rows)
        if (static_cast<int>(row.size()) > pos)
            row.erase(row.begin() + pos);
    endRemoveColumns();
    return true;
}

QByteArray CRecordStore::CellText(int row, int col) const {
    if (row < 0 || row >= RowCount() || col < 0)
        return QByteArray();
    const auto& cells = m_rows[static_cast<size_t>(row)];
    if (col >= static_cast<int>(cells.size()))
        return QByteArray();
    return cells[static_cast<size_t>(col)];
}

int CRecordStore::InsertRow(int index, const QByteArray& col0) {
    index = std::clamp(index, 0, RowCount());
    // At least one cell, so that cells[0] exists even without columns.
    std::vector<QByteArray> cells(static_cast<size_t>(std::max(1, ColumnCount())));
    cells[0] = col0;
    // With 5 rows of which 3 are published, index 3 joins the tail, while index 2 is announced at
    // once and moves the split to 4.
    if (index >= m_nPublished) {
        // Into the waiting tail: the model side learns of it with the next publication.
        m_rows.insert(m_rows.begin() + index, std::move(cells));
        SchedulePublication();
        return index;
    }
    beginInsertRows(QModelIndex(), index, index);
    m_rows.insert(m_rows.begin() + index, std::move(cells));
    ++m_nPublished;
    endInsertRows();
    return index;
}

bool CRecordStore::SetCellText(int row, int col, const QByteArray& text) {
    if (row < 0 || row >= RowCount() || col < 0 || col >= std::max(1, ColumnCount()))
        return false;
    auto& cells = m_rows[static_cast<size_t>(row)];
    // A row can be shorter than the column count once columns were added; writing column 4 of a
    // one-cell row grows it to 5 cells, with cells 1 to 3 empty.
    if (col >= static_cast<int>(cells.size()))
        cells.resize(static_cast<size_t>(col) + 1);
    cells[static_cast<size_t>(col)] = text;
    // No dataChanged for a waiting row: the model side has no such row yet and reads the text
    // after publication.
    if (row < m_nPublished) {
        const QModelIndex idx = index(row, col);
        Q_EMIT dataChanged(idx, idx, {Qt::DisplayRole, Qt::EditRole});
    }
    return true;
}

bool CRecordStore::DeleteRow(int row) {
    if (row < 0 || row >= RowCount())
        return false;
    if (row >= m_nPublished) {
        // Emitted before the erase, so a receiver can still read the row by its index.
        Q_EMIT WaitingRowAboutToBeRemoved(row);
        m_rows.erase(m_rows.begin() + row);
        return true;
    }
    beginRemoveRows(QModelIndex(), row, row);
    m_rows.erase(m_rows.begin() + row);
    --m_nPublished;
    endRemoveRows();
    return true;
}

void CRecordStore::DeleteAllRows() {
    if (m_rows.empty())
        return;
    Q_EMIT RowsAboutToBeCleared();
    // No reset here, as the model side has zero rows already. A timer still running finds nothing
    // to publish.
    if (m_nPublished == 0) {
        m_rows.clear();
        Q_EMIT RowsCleared();
        return;
    }
    beginResetModel();
    m_rows.clear();
    m_nPublished = 0;
    endResetModel();
    Q_EMIT RowsCleared();
}

void CRecordStore::SchedulePublication() {
    // The publication already scheduled takes along every row that waits when it fires.
    if (m_publicationTimer.isActive())
        return;
    qint64 delay = 0;
    // With an interval of 200 ms, 50 ms after the last publication the delay is 150 ms; after 500
    // ms it is clamped to 0. Before the first publication the clock is invalid and the delay stays
    // 0.
    if (m_nPublicationIntervalMs > 0 && m_sinceLastPublication.isValid())
        delay = std::max<qint64>(0, m_nPublicationIntervalMs - m_sinceLastPublication.elapsed());
    m_publicationTimer.start(static_cast<int>(delay));
}

void CRecordStore::PublishPendingRows() {
    m_publicationTimer.stop();
    const int total = RowCount();
    if (total <= m_nPublished)
        return;
    beginInsertRows(QModelIndex(), m_nPublished, total - 1);
    m_nPublished = total;
    endInsertRows();
    m_sinceLastPublication.start();
}

int CRecordStore::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_nPublished;
}

int CRecordStore::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount();
}

QVariant CRecordStore::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return QVariant();
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return gbk::ToUnicode(CellText(index.row(), index.column()));
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
    return QVariant();
}

bool CRecordStore::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || role != Qt::EditRole)
        return false;
    // SetCellText emits dataChanged itself, so nothing is announced here.
    return SetCellText(index.row(), index.column(), gbk::FromUnicode(value.toString()));
}

QVariant CRecordStore::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal)
        return QVariant();
    if (role == Qt::DisplayRole)
        return gbk::ToUnicode(ColumnTitle(section));
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
    return QVariant();
}

Qt::ItemFlags CRecordStore::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Every cell may be edited through the model; which cells the user may edit is the record
    // list's decision (its edit triggers are off).
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}

/*
 * Keeps one verdict per published row in step with the record store, and sums up whole tables on
 * request. The store's model signals drive it: inserted, removed and changed rows are patched into
 * the verdict list and the counts, while a reset, a layout or column change or a new profile
 * judges everything afresh. The patching relies on the verdict at index r belonging to row r.
 * Verdicts and counts are both brought up to date before Changed() is emitted, so a listener sees
 * them agree.
 */
#include "data/RowVerdicts.h"

#include "data/RecordStore.h"
#include "data/Records.h"
#include "limits/PowerValue.h"

#include <algorithm>

namespace {

bool HasMeasurementColumns(const ITableSource& table) {
    return table.ColumnCount() == MEASUREMENT_COLUMNS;
}

} // namespace

CRowVerdicts::CRowVerdicts(const CRecordStore& store, QObject* parent)
    : QObject(parent), m_store(store) {
    connect(&store, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex&, int first, int last) { InsertRows(first, last); });
    connect(&store, &QAbstractItemModel::rowsRemoved, this,
            [this](const QModelIndex&, int first, int last) { RemoveRows(first, last); });
    connect(&store, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
                // Judging reads only the wavelength and log cells, so a change whose columns end
                // before the first or start after the second cannot alter a verdict.
                if (topLeft.column() <= COL_LOG && bottomRight.column() >= COL_WAVELENGTH)
                    RejudgeRows(topLeft.row(), bottomRight.row());
            });
    connect(&store, &QAbstractItemModel::modelReset, this, &CRowVerdicts::Rejudge);
    connect(&store, &QAbstractItemModel::layoutChanged, this, &CRowVerdicts::Rejudge);
    // Active() depends on the column count, so a column change can switch judging on or off.
    connect(&store, &QAbstractItemModel::columnsInserted, this, &CRowVerdicts::Rejudge);
    connect(&store, &QAbstractItemModel::columnsRemoved, this, &CRowVerdicts::Rejudge);
}

void CRowVerdicts::SetProfile(std::optional<limits::LimitProfile> profile) {
    m_profile = std::move(profile);
    Rejudge();
}

bool CRowVerdicts::Active() const {
    return m_profile.has_value() && HasMeasurementColumns(m_store);
}

std::optional<limits::Verdict> CRowVerdicts::VerdictOf(int row) const {
    if (!Active() || row < 0 || row >= static_cast<int>(m_verdicts.size()))
        return std::nullopt;
    return m_verdicts[static_cast<size_t>(row)];
}

std::optional<limits::WavelengthLimit> CRowVerdicts::LimitOf(int row) const {
    if (!Active())
        return std::nullopt;
    // A wavelength cell that does not parse has no limit.
    const std::optional<int> nm = limits::ParseWavelengthNm(m_store.CellText(row, COL_WAVELENGTH));
    return nm ? limits::LimitFor(*m_profile, *nm) : std::nullopt;
}

// Dereferences the profile, so callers check Active() first.
limits::Verdict CRowVerdicts::JudgeRow(int row) const {
    return limits::Judge(*m_profile, m_store.CellText(row, COL_WAVELENGTH),
                         m_store.CellText(row, COL_LOG));
}

void CRowVerdicts::Rejudge() {
    // Cleared before the check, so that being inactive leaves no verdicts and zero counts.
    m_verdicts.clear();
    m_counts = {};
    if (Active()) {
        // Rows not yet published are left out here; InsertRows adds them once the model announces
        // them.
        const int rows = m_store.PublishedRowCount();
        m_verdicts.reserve(static_cast<size_t>(rows));
        for (int r = 0; r < rows; ++r) {
            m_verdicts.push_back(JudgeRow(r));
            m_counts.Add(m_verdicts.back());
        }
    }
    Q_EMIT Changed();
}

void CRowVerdicts::InsertRows(int first, int last) {
    if (!Active())
        return;
    std::vector<limits::Verdict> added;
    added.reserve(static_cast<size_t>(last - first + 1));
    for (int r = first; r <= last; ++r) {
        added.push_back(JudgeRow(r));
        m_counts.Add(added.back());
    }
    // `last` is inclusive: rows 3 to 5 give three verdicts, inserted at index 3 in one step so
    // that the later ones shift once.
    m_verdicts.insert(m_verdicts.begin() + first, added.begin(), added.end());
    Q_EMIT Changed();
}

void CRowVerdicts::RemoveRows(int first, int last) {
    if (!Active() || first < 0 || last >= static_cast<int>(m_verdicts.size()))
        return;
    for (int r = first; r <= last; ++r)
        m_counts.Add(m_verdicts[static_cast<size_t>(r)], -1);
    // The end of an erase is exclusive, hence the + 1: rows 2 to 4 erase the range from 2 up to 5.
    m_verdicts.erase(m_verdicts.begin() + first, m_verdicts.begin() + last + 1);
    Q_EMIT Changed();
}

void CRowVerdicts::RejudgeRows(int first, int last) {
    if (!Active())
        return;
    // With no verdicts kept, `last` becomes -1 and the loop does not run.
    last = std::min(last, static_cast<int>(m_verdicts.size()) - 1);
    for (int r = std::max(first, 0); r <= last; ++r) {
        limits::Verdict& v = m_verdicts[static_cast<size_t>(r)];
        // `v` refers to the stored verdict, so the old one must leave the counts before it is
        // overwritten.
        m_counts.Add(v, -1);
        v = JudgeRow(r);
        m_counts.Add(v);
    }
    Q_EMIT Changed();
}

std::optional<limits::LimitSummary> SummariseTable(const ITableSource& table,
                                                   const limits::LimitProfile& profile) {
    if (!HasMeasurementColumns(table))
        return std::nullopt;
    limits::CSummaryBuilder builder(profile);
    const int rows = table.RowCount();
    for (int r = 0; r < rows; ++r)
        builder.Add(r, table.CellText(r, COL_NO), table.CellText(r, COL_WAVELENGTH),
                    table.CellText(r, COL_LOG));
    return builder.Result();
}

#pragma once
// The pass/fail verdicts of the record list's rows under the chosen limit profile. It follows
// the record store's model side (the rows the list shows) and keeps one verdict per row, so that
// the counts stay current without judging the whole list on every change. Without a profile,
// or while the list shows other columns than the measurement records', it judges nothing.
//
// Thread ownership: UI thread only (it listens to a Qt model).
#include "data/TableSource.h"
#include "limits/LimitProfile.h"
#include "limits/LimitSummary.h"

#include <QObject>
#include <optional>
#include <vector>

class CRecordStore;

class CRowVerdicts : public QObject {
    Q_OBJECT
public:
    // `store` must outlive this object.
    explicit CRowVerdicts(const CRecordStore& store, QObject* parent = nullptr);

    // The profile rows are judged by; none (the default) judges nothing.
    void SetProfile(std::optional<limits::LimitProfile> profile);
    const std::optional<limits::LimitProfile>& Profile() const { return m_profile; }

    // Rows are being judged: a profile is set and the list shows measurement records.
    bool Active() const;
    // The verdict of a shown row; nothing when not Active() or for a row that is not shown.
    std::optional<limits::Verdict> VerdictOf(int row) const;
    // The limit that applies to a row (its wavelength's), if any.
    std::optional<limits::WavelengthLimit> LimitOf(int row) const;
    // The counts over the shown rows (all zero when not Active()).
    const limits::VerdictCounts& Counts() const { return m_counts; }

Q_SIGNALS:
    // The profile, a verdict or the counts changed.
    void Changed();

private:
    void Rejudge();
    void RejudgeRows(int first, int last);
    void InsertRows(int first, int last);
    void RemoveRows(int first, int last);
    limits::Verdict JudgeRow(int row) const;

    const CRecordStore& m_store;
    std::optional<limits::LimitProfile> m_profile;
    std::vector<limits::Verdict> m_verdicts; // per shown row while Active()
    limits::VerdictCounts m_counts;
};

// The summary of every row of a table of measurement records under a profile (the report and
// the workbook use it); nothing when the table does not have the measurement columns.
std::optional<limits::LimitSummary> SummariseTable(const ITableSource& table,
                                                   const limits::LimitProfile& profile);

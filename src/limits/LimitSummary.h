#pragma once
// The pass/fail summary of a list of records under one profile: the counts of each verdict,
// per wavelength and in all, and the rows that failed or had no value.
//
// Thread ownership: none (value types).
#include "limits/LimitProfile.h"

#include <QByteArray>
#include <QList>
#include <map>

namespace limits {

struct VerdictCounts {
    int pass = 0;
    int fail = 0;
    int noLimit = 0;
    int noValue = 0;
    void Add(Verdict verdict, int delta = 1);
    int Total() const { return pass + fail + noLimit + noValue; }
    friend bool operator==(const VerdictCounts&, const VerdictCounts&) = default;
};

struct WavelengthTally {
    // The wavelength in nanometres as a number ("1490"), or the cell as shown when it is not
    // one (blanks and "nm" removed).
    QByteArray wavelength;
    std::optional<WavelengthLimit> limit;
    VerdictCounts counts;
};

struct LimitSummary {
    QString profileName;
    VerdictCounts totals;
    // Numeric wavelengths in ascending order, then the others in the order they appeared.
    QList<WavelengthTally> wavelengths;
    // The failed rows and the rows without a value, named by their No. as shown; a row whose
    // No. is empty is named by its position in the list, 1-based, in brackets ("[7]").
    QList<QByteArray> failedRows;
    QList<QByteArray> noValueRows;
};

// Builds a summary one record at a time, in list order.
class CSummaryBuilder {
public:
    explicit CSummaryBuilder(LimitProfile profile);
    // One record: its row index, No., wavelength and logarithmic power cells (GBK).
    void Add(int row, QByteArrayView no, QByteArrayView wavelength, QByteArrayView logPower);
    LimitSummary Result() const;

private:
    WavelengthTally& TallyFor(QByteArrayView wavelengthCell);

    LimitProfile m_profile;
    LimitSummary m_summary;
    std::map<int, WavelengthTally> m_numeric;
    QList<WavelengthTally> m_others;
};

} // namespace limits

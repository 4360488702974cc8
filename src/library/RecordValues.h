#pragma once
// The numbers the library keeps next to a record's cells, read from the cells as shown: the
// wavelength in nanometres, the logarithmic power in dBm and the test time. The wavelength and
// the power are read by the rule the limits judge by, so that the library's filters and the
// verdicts of the text page, the report and the workbook agree on every cell. A cell that is
// not a number gives no number (never zero), so that a filter never takes it for a value.
//
// Thread ownership: none (pure functions).
#include <QByteArrayView>
#include <QDateTime>
#include <cstdint>
#include <optional>

namespace library {

// Whole nanometres, blanks and an "nm" around them allowed: "1490", " 1550 ", "1310nm".
// Nothing for other text, for 0 and for absurd lengths (limits::ParseWavelengthNm).
std::optional<int> WavelengthNm(QByteArrayView cell);
// A decimal number with an optional sign and fraction, blanks and a "dBm" around it allowed:
// "-19.09", "+3", "-27.00", "-19.09dBm" (limits::ParseLogPower), as the double that compares
// with a limit's bounds as the limits judge it (limits::DecimalValue::ToDouble). Anything else
// ("", "--", "1e3", "nan") is no value.
std::optional<double> PowerDbm(QByteArrayView cell);
// "20yy/mm/dd hh:mm:ss" (the test time column) as the meter's wall-clock time, in seconds from
// 1970-01-01 00:00:00 of that clock (no time zone is known). No value when not a valid time.
std::optional<qint64> TestTimeSeconds(QByteArrayView cell);
// The same scale for a date and time the user gives (taken as wall-clock time).
qint64 WallClockSeconds(const QDateTime& wallClock);

// A stable 64-bit key of the fields that make two records the same record (wavelength, linear
// and logarithmic power, test time). Equal fields give equal keys on every machine; the library
// still compares the fields themselves.
qint64 SameRecordKey(QByteArrayView wavelength, QByteArrayView linear, QByteArrayView log,
                     QByteArrayView testTime);

} // namespace library

#pragma once
// The numbers the library keeps next to a record's cells, read from the cells as shown: the
// wavelength in nanometres, the logarithmic power in dBm and the test time. A cell that is not
// a number gives no number (never zero), so that a filter never takes it for a value.
//
// Thread ownership: none (pure functions).
#include <QByteArrayView>
#include <QDateTime>
#include <cstdint>
#include <optional>

namespace library {

// Decimal integer, blanks around it allowed: "1490", " 1550 ".
std::optional<int> WavelengthNm(QByteArrayView cell);
// Decimal number with an optional sign and fraction, blanks around it allowed: "-19.09", "+3",
// "-27.00". Anything else ("", "--", "1e3", "nan", "-19.09dBm") is no value.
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

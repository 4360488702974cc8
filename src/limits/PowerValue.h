#pragma once
// Reading the wavelength and power cells of a record as numbers. A power is kept as the exact
// decimal the meter wrote, so that a value on a bound compares equal to it: "-27.00" is within
// -27 .. -8 and "-27.001" is not, where binary floating point could go either way.
//
// Thread ownership: none (value types and pure functions).
#include <QByteArrayView>
#include <cstdint>
#include <optional>

namespace limits {

// A decimal number as written, in millionths: sign, the magnitude cut after the sixth decimal,
// and whether any non-zero digit followed the cut.
class DecimalValue {
public:
    DecimalValue(bool negative, std::int64_t micros, bool remainder)
        : m_bNegative(negative), m_nMicros(micros), m_bRemainder(remainder) {}

    // -1, 0 or 1 as this value is below, equal to or above `bound` (a finite number of dBm).
    int CompareTo(double bound) const;
    // lowest <= value <= highest; false when a bound is not a finite number.
    bool WithinInclusive(double lowest, double highest) const;
    // The value as a double for a database that compares doubles: the double nearest to the
    // millionths ("-27.00" is exactly -27.0), and when a non-zero digit followed the sixth
    // decimal the next double away from zero. Compared with a bound of at most six decimals
    // within +-1e9 dBm, given as its nearest double (as a user's "-27.3" is), it gives the
    // verdict CompareTo gives. Values that differ only after the sixth decimal give one double.
    double ToDouble() const;

private:
    bool m_bNegative;
    std::int64_t m_nMicros;
    bool m_bRemainder;
};

// The logarithmic power of a cell: optional blanks, an optional sign, digits with an optional
// decimal point, an optional "dBm" (any case), optional blanks. Anything else is not a number.
std::optional<DecimalValue> ParseLogPower(QByteArrayView cell);

// The wavelength of a cell in whole nanometres: blanks, digits, an optional "nm" (any case),
// blanks. Nothing (not a wavelength) for any other text, for 0 and for absurd lengths.
std::optional<int> ParseWavelengthNm(QByteArrayView cell);

} // namespace limits

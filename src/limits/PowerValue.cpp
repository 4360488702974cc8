#include "limits/PowerValue.h"

#include <cmath>

namespace limits {
namespace {

constexpr int kFractionDigits = 6;
constexpr std::int64_t kScale = 1'000'000;
// Integer digits beyond this make a power far outside any limit; the magnitude is pinned there.
constexpr int kMaxIntegerDigits = 12;
constexpr double kMaxBound = 1e9; // dBm; bounds beyond it are pinned
constexpr int kMaxWavelengthNm = 100000;

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

QByteArrayView Trimmed(QByteArrayView v) {
    while (!v.isEmpty() && IsBlank(v.front()))
        v = v.sliced(1);
    while (!v.isEmpty() && IsBlank(v.back()))
        v.chop(1);
    return v;
}

// v without a trailing unit (compared without case) and the blanks before it.
QByteArrayView WithoutUnit(QByteArrayView v, QByteArrayView unit) {
    v = Trimmed(v);
    if (v.size() >= unit.size() && v.last(unit.size()).compare(unit, Qt::CaseInsensitive) == 0)
        v = Trimmed(v.first(v.size() - unit.size()));
    return v;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

std::int64_t BoundMicros(double bound) {
    const double pinned = std::fmax(-kMaxBound, std::fmin(kMaxBound, bound));
    return std::llround(pinned * static_cast<double>(kScale));
}

// -1, 0, 1 for (magnitude + a positive fraction when `remainder`) against `bound`, all in
// millionths.
int CompareMagnitude(std::int64_t micros, bool remainder, std::int64_t bound) {
    if (micros < bound)
        return -1;
    if (micros > bound)
        return 1;
    return remainder ? 1 : 0;
}

} // namespace

int DecimalValue::CompareTo(double bound) const {
    const std::int64_t b = BoundMicros(bound);
    if (!m_bNegative)
        return CompareMagnitude(m_nMicros, m_bRemainder, b);
    // -(m + f) against b is the reverse of (m + f) against -b.
    return -CompareMagnitude(m_nMicros, m_bRemainder, -b);
}

bool DecimalValue::WithinInclusive(double lowest, double highest) const {
    if (!std::isfinite(lowest) || !std::isfinite(highest))
        return false;
    return CompareTo(lowest) >= 0 && CompareTo(highest) <= 0;
}

double DecimalValue::ToDouble() const {
    if (m_nMicros == 0 && !m_bRemainder)
        return 0.0; // "-0.00" is zero, not negative zero
    // A quotient of two exact doubles is rounded once, to the double nearest the decimal.
    double magnitude = static_cast<double>(m_nMicros) / static_cast<double>(kScale);
    if (m_bRemainder)
        magnitude = std::nextafter(magnitude, HUGE_VAL);
    return m_bNegative ? -magnitude : magnitude;
}

std::optional<DecimalValue> ParseLogPower(QByteArrayView cell) {
    QByteArrayView v = WithoutUnit(cell, "dBm");
    bool negative = false;
    if (!v.isEmpty() && (v.front() == '-' || v.front() == '+')) {
        negative = v.front() == '-';
        v = v.sliced(1);
    }
    std::int64_t integer = 0;
    int integerDigits = 0;
    qsizetype i = 0;
    for (; i < v.size() && IsDigit(v[i]); ++i) {
        if (integerDigits > 0 || v[i] != '0')
            ++integerDigits;
        if (integerDigits <= kMaxIntegerDigits)
            integer = integer * 10 + (v[i] - '0');
    }
    const qsizetype digitsBeforePoint = i;
    std::int64_t fraction = 0;
    int fractionDigits = 0;
    bool remainder = false;
    qsizetype digitsAfterPoint = 0;
    if (i < v.size() && v[i] == '.') {
        for (++i; i < v.size() && IsDigit(v[i]); ++i, ++digitsAfterPoint) {
            if (fractionDigits < kFractionDigits) {
                fraction = fraction * 10 + (v[i] - '0');
                ++fractionDigits;
            } else if (v[i] != '0') {
                remainder = true;
            }
        }
    }
    if (i != v.size() || digitsBeforePoint + digitsAfterPoint == 0)
        return std::nullopt;
    for (; fractionDigits < kFractionDigits; ++fractionDigits)
        fraction *= 10;
    if (integerDigits > kMaxIntegerDigits) {
        integer = 1;
        for (int d = 0; d < kMaxIntegerDigits; ++d)
            integer *= 10;
        remainder = true;
        fraction = 0;
    }
    return DecimalValue(negative, integer * kScale + fraction, remainder);
}

std::optional<int> ParseWavelengthNm(QByteArrayView cell) {
    const QByteArrayView v = WithoutUnit(cell, "nm");
    if (v.isEmpty() || v.size() > 6)
        return std::nullopt;
    int nm = 0;
    for (char c : v) {
        if (!IsDigit(c))
            return std::nullopt;
        nm = nm * 10 + (c - '0');
    }
    if (nm <= 0 || nm > kMaxWavelengthNm)
        return std::nullopt;
    return nm;
}

} // namespace limits

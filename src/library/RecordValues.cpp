#include "library/RecordValues.h"

#include "limits/PowerValue.h"

#include <QDate>
#include <QTime>

namespace library {
namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

QByteArrayView Trimmed(QByteArrayView v) {
    qsizetype b = 0;
    qsizetype e = v.size();
    while (b < e && IsBlank(v[b]))
        ++b;
    while (e > b && IsBlank(v[e - 1]))
        --e;
    return v.sliced(b, e - b);
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Two decimal digits at p of v, or -1.
int TwoDigits(QByteArrayView v, qsizetype p) {
    if (p + 1 >= v.size() || !IsDigit(v[p]) || !IsDigit(v[p + 1]))
        return -1;
    return (v[p] - '0') * 10 + (v[p + 1] - '0');
}

} // namespace

std::optional<int> WavelengthNm(QByteArrayView cell) {
    return limits::ParseWavelengthNm(cell);
}

std::optional<double> PowerDbm(QByteArrayView cell) {
    const std::optional<limits::DecimalValue> value = limits::ParseLogPower(cell);
    if (!value)
        return std::nullopt;
    return value->ToDouble();
}

std::optional<qint64> TestTimeSeconds(QByteArrayView cell) {
    // yyyy/mm/dd hh:mm:ss, the year written with four digits ("20" and the meter's two).
    const QByteArrayView t = Trimmed(cell);
    if (t.size() != 19 || t[4] != '/' || t[7] != '/' || t[10] != ' ' || t[13] != ':' ||
        t[16] != ':')
        return std::nullopt;
    const int century = TwoDigits(t, 0);
    const int year = TwoDigits(t, 2);
    const int month = TwoDigits(t, 5);
    const int day = TwoDigits(t, 8);
    const int hour = TwoDigits(t, 11);
    const int minute = TwoDigits(t, 14);
    const int second = TwoDigits(t, 17);
    if (century < 0 || year < 0 || month < 0 || day < 0 || hour < 0 || minute < 0 || second < 0)
        return std::nullopt;
    const QDate date(century * 100 + year, month, day);
    const QTime time(hour, minute, second);
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return QDateTime(date, time, Qt::UTC).toSecsSinceEpoch();
}

qint64 WallClockSeconds(const QDateTime& wallClock) {
    return QDateTime(wallClock.date(), wallClock.time(), Qt::UTC).toSecsSinceEpoch();
}

qint64 SameRecordKey(QByteArrayView wavelength, QByteArrayView linear, QByteArrayView log,
                     QByteArrayView testTime) {
    // FNV-1a over the four fields, each followed by its length, so that moving bytes from one
    // field to the next changes the key.
    quint64 h = 14695981039346656037ULL;
    auto mix = [&h](QByteArrayView field) {
        for (char c : field) {
            h ^= static_cast<unsigned char>(c);
            h *= 1099511628211ULL;
        }
        quint64 n = static_cast<quint64>(field.size());
        for (int i = 0; i < 4; ++i) {
            h ^= n & 0xFF;
            h *= 1099511628211ULL;
            n >>= 8;
        }
    };
    mix(wavelength);
    mix(linear);
    mix(log);
    mix(testTime);
    return static_cast<qint64>(h);
}

} // namespace library

#include "metersim/MeterRecords.h"

#include "text/GbkCodec.h"

#include <QString>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <random>
#include <utility>

namespace metersim {
namespace {

constexpr int kWavelengths[] = {1310, 1490, 1550, 1625};

QByteArray TwoDigits(int v) {
    return QByteArray::number(v).rightJustified(2, '0');
}

QByteArray WithNoise(QByteArray text, bool noise) {
    if (!noise || !text.endsWith('$'))
        return text;
    text.chop(1);
    text.append('\0');
    text.append('\0');
    text.append("\xB2$$", 3);
    return text;
}

// Parses exactly `digits` (or, with maxDigits, up to that many) decimal digits at pos.
bool Number(const QByteArray& s, qsizetype& pos, int minDigits, int maxDigits, int& value) {
    int n = 0;
    value = 0;
    while (pos < s.size() && n < maxDigits && s[pos] >= '0' && s[pos] <= '9') {
        value = value * 10 + (s[pos] - '0');
        ++pos;
        ++n;
    }
    return n >= minDigits;
}

QByteArray MeterTime(int yy, int mm, int dd, int hh, int mi, int ss) {
    return TwoDigits(yy) + "/" + TwoDigits(mm) + "/" + TwoDigits(dd) + " " + TwoDigits(hh) + ":" +
           TwoDigits(mi) + ":" + TwoDigits(ss);
}

const QDate kFirstMeterDay(2000, 1, 1);
const QDate kLastMeterDay(2099, 12, 31);

// The range in order and within the days the meter can write.
DateRange Usable(DateRange range) {
    if (!range.first.isValid())
        range.first = kFirstMeterDay;
    if (!range.last.isValid())
        range.last = range.first;
    if (range.last < range.first)
        std::swap(range.first, range.last);
    range.first = std::clamp(range.first, kFirstMeterDay, kLastMeterDay);
    range.last = std::clamp(range.last, kFirstMeterDay, kLastMeterDay);
    return range;
}

bool Expect(const QByteArray& s, qsizetype& pos, char c) {
    if (pos >= s.size() || s[pos] != c)
        return false;
    ++pos;
    return true;
}

} // namespace

std::vector<StoredRecord> MakeRecords(int count, std::uint32_t seed,
                                      const std::vector<int>& emptySlots,
                                      const std::optional<DateRange>& testDates,
                                      PowerSpread spread) {
    // mt19937's output is fixed by the standard; the distributions are not, so none are used.
    std::mt19937 rng(seed);
    auto pick = [&rng](std::uint32_t n) { return static_cast<int>(rng() % n); };
    std::vector<StoredRecord> records;
    records.reserve(static_cast<size_t>(std::max(count, 0)));
    const std::optional<DateRange> range =
        testDates ? std::optional<DateRange>(Usable(*testDates)) : std::nullopt;
    const auto days = range ? static_cast<std::uint32_t>(range->first.daysTo(range->last) + 1) : 0u;
    // In the range: (day, second of the day) of each record, sorted and written once all are drawn.
    std::vector<std::pair<int, int>> tested;
    for (int i = 0; i < count; ++i) {
        StoredRecord r;
        int hundredths = 0; // the power's loss: -hundredths / 100 dBm
        if (spread == PowerSpread::Pon) {
            const int kind = pick(20);
            if (kind < 12) { // downstream, about one in twelve failing class B+
                r.wavelengthNm = 1490;
                hundredths =
                    pick(12) == 0 ? 2710 + pick(300) : 1450 + pick(401) + pick(401) + pick(401);
            } else if (kind < 17) { // upstream
                r.wavelengthNm = 1310;
                hundredths = 1700 + pick(301) + pick(301);
            } else { // video overlay
                r.wavelengthNm = 1550;
                hundredths = 300 + pick(251) + pick(251);
            }
        } else {
            r.wavelengthNm = kWavelengths[pick(4)];
            hundredths = 500 + pick(4001); // -5.00 .. -45.00 dBm
        }
        r.log = "-" + QByteArray::number(hundredths / 100) + "." + TwoDigits(hundredths % 100);
        const double microwatts = 1000.0 * std::pow(10.0, -hundredths / 1000.0);
        const bool leadingZero = microwatts < 1.0 && microwatts >= 0.1 && pick(2) == 0;
        if (microwatts >= 1.0 || leadingZero)
            r.linear = QByteArray::number(microwatts, 'f', 2) + "uW";
        else
            r.linear = QByteArray::number(microwatts * 1000.0, 'f', 2) + "nW";
        if (range) {
            const int day = pick(days);
            tested.emplace_back(day, pick(24 * 60 * 60));
        } else {
            const int yy = 10 + pick(20), mm = 1 + pick(12), dd = 1 + pick(28);
            const int hh = pick(24), mi = pick(60), ss = pick(60);
            r.time = MeterTime(yy, mm, dd, hh, mi, ss);
        }
        records.push_back(std::move(r));
    }
    std::sort(tested.begin(), tested.end());
    for (size_t i = 0; i < tested.size(); ++i) {
        const QDate day = range->first.addDays(tested[i].first);
        const int second = tested[i].second;
        records[i].time = MeterTime(day.year() % 100, day.month(), day.day(), second / 3600,
                                    second / 60 % 60, second % 60);
    }
    for (const int slot : emptySlots) {
        if (slot >= 0 && slot < static_cast<int>(records.size()))
            records[static_cast<size_t>(slot)].time = "00/00/00 00:00:00";
    }
    return records;
}

std::optional<DateRange> ParseDateRange(const QString& text) {
    const QStringList ends = text.split(QStringLiteral(".."));
    if (ends.size() != 2)
        return std::nullopt;
    const DateRange range{QDate::fromString(ends[0].trimmed(), Qt::ISODate),
                          QDate::fromString(ends[1].trimmed(), Qt::ISODate)};
    if (!range.first.isValid() || !range.last.isValid() || range.last < range.first ||
        range.first < kFirstMeterDay || range.last > kLastMeterDay)
        return std::nullopt;
    return range;
}

QByteArray RecordReply(const StoredRecord& record, bool noise) {
    static const QByteArray wavelength = gbk::FromUtf8("波长:     ");
    static const QByteArray linear = gbk::FromUtf8("线性功率: ");
    static const QByteArray log = gbk::FromUtf8("对数功率: ");
    static const QByteArray time = gbk::FromUtf8("时间:     ");
    QByteArray text;
    text.reserve(96);
    text += wavelength + QByteArray::number(record.wavelengthNm) + "nm\r\n";
    text += linear + record.linear + "\r\n";
    text += log + record.log + "dBm\r\n";
    text += time + record.time + "\r\n$";
    return WithNoise(text, noise);
}

QByteArray HistoryEndReply(bool noise) {
    static const QByteArray end = gbk::FromUtf8("历史记录调阅结束\r\n$");
    return WithNoise(end, noise);
}

QByteArray ClockReply(bool accepted, bool noise) {
    static const QByteArray ok = gbk::FromUtf8("设置成功$");
    static const QByteArray failed = gbk::FromUtf8("设置失败$");
    return WithNoise(accepted ? ok : failed, noise);
}

bool IsWellFormedClockCommand(const QByteArray& c) {
    qsizetype pos = 0;
    int yy, mo, dd, hh, mi, ss;
    return Expect(c, pos, 'T') && Expect(c, pos, ' ') && Number(c, pos, 2, 3, yy) &&
           Expect(c, pos, '/') && Number(c, pos, 2, 2, mo) && Expect(c, pos, '/') &&
           Number(c, pos, 2, 2, dd) && Expect(c, pos, ' ') && Number(c, pos, 2, 2, hh) &&
           Expect(c, pos, ':') && Number(c, pos, 2, 2, mi) && Expect(c, pos, ':') &&
           Number(c, pos, 2, 2, ss) && pos == c.size() && mo >= 1 && mo <= 12 && dd >= 1 &&
           dd <= 31 && hh <= 23 && mi <= 59 && ss <= 59;
}

} // namespace metersim

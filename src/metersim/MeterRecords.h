#pragma once
// The meter's stored history records and the exact reply texts it sends for them (GBK).
#include <QByteArray>
#include <QDate>
#include <cstdint>
#include <optional>
#include <vector>

namespace metersim {

struct StoredRecord {
    int wavelengthNm = 1310;
    QByteArray linear; // with its unit, e.g. "12.34uW", "0.52uW", "31.62nW"
    QByteArray log;    // dBm, e.g. "-19.09"
    QByteArray time;   // "yy/mm/dd hh:mm:ss"; "00/00/00 00:00:00" in an empty slot
};

// The days the stored records were tested on, both included. The meter writes two-digit years,
// so the range is kept within 2000-01-01 .. 2099-12-31; a range given backwards is turned round.
struct DateRange {
    QDate first;
    QDate last;
};

// How the powers are spread. Uniform: any of four wavelengths, -5.00 .. -45.00 dBm (the tests'
// data). Pon: as a field technician finds them on a PON: mostly 1490 nm downstream around
// -20 dBm, a few of them too weak for class B+ (below -27 dBm), 1310 nm upstream around
// -20 dBm and some 1550 nm video overlay around -5 dBm (the demo meter's data).
enum class PowerSpread { Uniform, Pon };

// count records, the same for the same seed on every machine; the positions listed in
// emptySlots are empty slots. Without testDates the test times fall on any day of the years
// 2010 .. 2029 in no order; with it they fall in that range and rise with the position, as a meter
// stores them when they are tested.
std::vector<StoredRecord> MakeRecords(int count, std::uint32_t seed,
                                      const std::vector<int>& emptySlots = {},
                                      const std::optional<DateRange>& testDates = {},
                                      PowerSpread spread = PowerSpread::Uniform);

// "2026-09-01..2026-11-30" (ISO dates, the first not after the last, years 2000 .. 2099), as the
// simulator program takes it; nullopt for anything else.
std::optional<DateRange> ParseDateRange(const QString& text);

// One record's reply, e.g.
// "波长:     1310nm\r\n线性功率: 12.34uW\r\n对数功率: -19.09dBm\r\n时间:     12/11/27
// 05:29:50\r\n$". With noise, two zero bytes and a GBK lead byte come before the closing "$" (so
// the lead byte takes a "$" as its trail byte and a second "$" ends the text).
QByteArray RecordReply(const StoredRecord& record, bool noise = false);
// The text after the last record: "历史记录调阅结束\r\n$".
QByteArray HistoryEndReply(bool noise = false);
// The answer to a clock command: "设置成功$" or "设置失败$".
QByteArray ClockReply(bool accepted, bool noise = false);

// True for "T yy/mm/dd hh:mm:ss" with valid ranges (the year field may have three digits).
bool IsWellFormedClockCommand(const QByteArray& command);

} // namespace metersim

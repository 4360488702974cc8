#pragma once
// The meter's command lines and reply markers. Commands are ASCII ended by CR; replies are GBK.
#include "serial/LineSettings.h"

#include <QByteArray>

namespace protocol {

// Line settings of every connection: 9600 baud, no parity, 8 data bits, 1 stop bit.
constexpr LineSettings kMeterLine{9600, 'N', 8, 1};

// Single-byte markers.
constexpr char kProbeMarker = '?';
constexpr char kDeletionDone = 'E';
constexpr char kNoHistory = 'H';
constexpr char kReplyEnd = '$';

// "成功" (success) and "历史记录调阅结束" (end of the history download), GBK.
inline const QByteArray& SuccessMarker() {
    static const QByteArray m("\xB3\xC9\xB9\xA6", 4);
    return m;
}
inline const QByteArray& HistoryEndMarker() {
    static const QByteArray m("\xC0\xFA\xCA\xB7\xBC\xC7\xC2\xBC\xB5\xF7\xD4\xC4\xBD\xE1\xCA\xF8",
                              16);
    return m;
}

QByteArray ProbeCommand();     // "?\r"
QByteArray HistoryCommand();   // "H\r"
QByteArray DeleteAllCommand(); // "E A\r"
// Delete the record at this zero-based row position: at least four digits, e.g. "E 0007\r".
QByteArray DeleteOneCommand(int rowPosition);
// "T yy/mm/dd hh:mm:ss\r" with the year modulo 2000 and every field at least two digits.
QByteArray SetClockCommand(int year, int month, int day, int hour, int minute, int second);

} // namespace protocol

#include "link/Protocol.h"

#include <cstdio>

namespace protocol {

QByteArray ProbeCommand() {
    return QByteArrayLiteral("?\r");
}

QByteArray HistoryCommand() {
    return QByteArrayLiteral("H\r");
}

QByteArray DeleteAllCommand() {
    return QByteArrayLiteral("E A\r");
}

QByteArray DeleteOneCommand(int rowPosition) {
    // A row position is never negative; a negative one would address no record, so no command
    // is built at all (an empty text) rather than one that might delete the wrong record.
    if (rowPosition < 0)
        return QByteArray();
    // The number of digits picks the zero padding: at least four digits in all.
    int digits = 1;
    for (int v = rowPosition / 10; v != 0; v /= 10)
        ++digits;
    static constexpr const char* kTemplates[] = {"E 000%d\r", "E 00%d\r", "E 0%d\r", "E %d\r"};
    const char* format = kTemplates[digits >= 4 ? 3 : digits - 1];
    char buffer[32];
    const int n = std::snprintf(buffer, sizeof buffer, format, rowPosition);
    return QByteArray(buffer, n);
}

QByteArray SetClockCommand(int year, int month, int day, int hour, int minute, int second) {
    // Fields are taken as given: every caller passes a real date and time.
    char buffer[96];
    const int n = std::snprintf(buffer, sizeof buffer, "T %.2d/%.2d/%.2d %.2d:%.2d:%.2d\r",
                                year % 2000, month, day, hour, minute, second);
    return QByteArray(buffer, n);
}

} // namespace protocol

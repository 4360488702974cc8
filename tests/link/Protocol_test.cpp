/*
 * Pins the exact bytes of the link protocol: the commands sent, the markers looked for in replies,
 * and the settings of the line. The builders are called directly and compared with literal byte
 * arrays, so no port takes part. The tests share no state and can run in any order.
 */
#include "link/Protocol.h"
#include "text/GbkCodec.h"

#include "TestBytes.h"

#include <gtest/gtest.h>

namespace {

using testsupport::Bytes;

TEST(ProtocolCommands, FixedCommandsEndInCrOnly) {
    EXPECT_EQ(protocol::ProbeCommand(), QByteArray("?\r"));
    EXPECT_EQ(protocol::HistoryCommand(), QByteArray("H\r"));
    EXPECT_EQ(protocol::DeleteAllCommand(), QByteArray("E A\r"));
}

// Four digits are a minimum width, not a limit: 7 becomes "0007", while 12345 keeps its five
// digits. A negative row gives an empty array, so a caller must expect to have nothing to send.
TEST(ProtocolCommands, DeleteOnePadsToFourDigits) {
    const struct {
        int row;
        QByteArray want;
    } cases[] = {
        {0, "E 0000\r"},
        {7, "E 0007\r"},
        {9, "E 0009\r"},
        {10, "E 0010\r"},
        {42, "E 0042\r"},
        {99, "E 0099\r"},
        {100, "E 0100\r"},
        {123, "E 0123\r"},
        {999, "E 0999\r"},
        {1000, "E 1000\r"},
        {4567, "E 4567\r"},
        {9999, "E 9999\r"},
        {12345, "E 12345\r"},
        {2147483647, "E 2147483647\r"},
        // A negative position addresses no record: nothing to send.
        {-1, ""},
        {-42, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        EXPECT_EQ(protocol::DeleteOneCommand(c.row), c.want);
    }
}

// The year field is the year modulo 2000 with at least two digits: 2012 gives 12, 2100 gives 100
// and 4000 gives 00. The other fields are padded to two digits.
TEST(ProtocolCommands, SetClockFields) {
    const struct {
        int y, mo, d, h, mi, s;
        QByteArray want;
    } cases[] = {
        {2012, 11, 27, 5, 29, 50, "T 12/11/27 05:29:50\r"},
        {2000, 1, 1, 0, 0, 0, "T 00/01/01 00:00:00\r"},
        {2099, 12, 31, 23, 59, 59, "T 99/12/31 23:59:59\r"},
        {2100, 6, 15, 12, 30, 45, "T 100/06/15 12:30:45\r"},
        {2105, 2, 3, 4, 5, 6, "T 105/02/03 04:05:06\r"},
        // Below 2000 the modulo leaves the year whole.
        {1999, 12, 31, 23, 59, 59, "T 1999/12/31 23:59:59\r"},
        {4000, 1, 1, 1, 1, 1, "T 00/01/01 01:01:01\r"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.want.toStdString());
        EXPECT_EQ(protocol::SetClockCommand(c.y, c.mo, c.d, c.h, c.mi, c.s), c.want);
    }
}

TEST(ProtocolMarkers, SingleBytesAndGbkMarkers) {
    EXPECT_EQ(protocol::kProbeMarker, '\x3F');
    EXPECT_EQ(protocol::kDeletionDone, '\x45');
    EXPECT_EQ(protocol::kNoHistory, '\x48');
    EXPECT_EQ(protocol::kReplyEnd, '\x24');
    // Spelled out as raw bytes first, so that this check does not lean on the codec used below.
    // Each Chinese character takes two bytes: four for this marker, sixteen for the next.
    EXPECT_EQ(protocol::SuccessMarker(), Bytes({0xB3, 0xC9, 0xB9, 0xA6}));
    EXPECT_EQ(protocol::HistoryEndMarker(),
              Bytes({0xC0, 0xFA, 0xCA, 0xB7, 0xBC, 0xC7, 0xC2, 0xBC, 0xB5, 0xF7, 0xD4, 0xC4, 0xBD,
                     0xE1, 0xCA, 0xF8}));
    // The markers are the GBK forms of their Chinese texts.
    EXPECT_EQ(protocol::SuccessMarker(), gbk::FromUtf8("成功"));
    EXPECT_EQ(protocol::HistoryEndMarker(), gbk::FromUtf8("历史记录调阅结束"));
}

TEST(ProtocolLine, SettingsOfEveryConnection) {
    EXPECT_EQ(protocol::kMeterLine.baud, 9600);
    EXPECT_EQ(protocol::kMeterLine.parity, 'N');
    EXPECT_EQ(protocol::kMeterLine.dataBits, 8);
    EXPECT_EQ(protocol::kMeterLine.stopBits, 1);
}

} // namespace

/*
 * Checks the texts of the clock dialog for each language variant and the command built from a date
 * and three time numbers. Both tests walk a table and trace the current row, so a failure names
 * its language or command.
 */
#include "dialogs/ClockDialogTexts.h"
#include "text/GbkCodec.h"

#include <gtest/gtest.h>

namespace {

TEST(ClockDialogTexts, TextsByLanguage) {
    struct Case {
        UiLanguage language;
        const char* caption;
        const char* ok;
        const char* cancel;
        const char* date;
        const char* time;
    };
    const Case cases[] = {
        {LANG_CN_BRANDED, "设置时钟", "设置", "关闭", "     选择日期:", "     选择时间:"},
        {LANG_CN_GENERIC, "设置时钟", "设置", "关闭", "     选择日期:", "     选择时间:"},
        {LANG_EN_BRANDED, "Set clock", "OK", "Cancel", "Current Date:", "Current time:"},
        {LANG_EN_GENERIC, "Set clock", "OK", "Cancel", "Current Date:", "Current time:"},
        {LANG_UNSET, "", "", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        const CClockDialogTexts t = LoadClockDialogTexts(c.language);
        // The table is UTF-8 and the loaded texts are GBK, so the expected side is converted. The
        // raw bytes checked after the loop do not depend on that conversion.
        EXPECT_EQ(t.m_strCaption, gbk::FromUtf8(c.caption));
        EXPECT_EQ(t.m_strOk, gbk::FromUtf8(c.ok));
        EXPECT_EQ(t.m_strCancel, gbk::FromUtf8(c.cancel));
        EXPECT_EQ(t.m_strDateLabel, gbk::FromUtf8(c.date));
        EXPECT_EQ(t.m_strTimeLabel, gbk::FromUtf8(c.time));
    }
    // Five leading blanks, then GBK.
    EXPECT_TRUE(LoadClockDialogTexts(LANG_CN_BRANDED).m_strDateLabel.startsWith("     \xD1\xA1"));
}

TEST(ClockDialogTexts, CommandFromDateAndListIndexes) {
    struct Case {
        QDate date;
        int h, m, s;
        const char* command;
    };
    // From 2000 on the year is written less 2000 with at least two digits: 2012 gives 12, 2000
    // gives 00 and 2100 gives 100. The earlier 1999 stays whole. The other numbers are padded to
    // two digits, so 9, 5, 3 becomes 09:05:03.
    const Case cases[] = {
        {QDate(2012, 11, 27), 9, 5, 3, "T 12/11/27 09:05:03\r"},
        {QDate(2000, 1, 1), 0, 0, 0, "T 00/01/01 00:00:00\r"},
        {QDate(2099, 12, 31), 23, 59, 59, "T 99/12/31 23:59:59\r"},
        {QDate(2100, 2, 3), 1, 2, 3, "T 100/02/03 01:02:03\r"},
        {QDate(1999, 6, 15), 12, 30, 45, "T 1999/06/15 12:30:45\r"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        EXPECT_EQ(ClockCommandFor(c.date, c.h, c.m, c.s), QByteArray(c.command));
    }
}

} // namespace

/*
 * Supplies the clock dialog's GBK texts by language and turns its selections into the meter's
 * set-clock command.
 */
#include "dialogs/ClockDialogTexts.h"

#include "link/Protocol.h"
#include "text/GbkCodec.h"

CClockDialogTexts LoadClockDialogTexts(UiLanguage language) {
    CClockDialogTexts t;
    if (IsChinese(language)) {
        // The Chinese literals are UTF-8 and need converting to GBK; the English ones are plain
        // ASCII, whose bytes are the same in both encodings.
        t.m_strCaption = gbk::FromUtf8("设置时钟");
        t.m_strOk = gbk::FromUtf8("设置");
        t.m_strCancel = gbk::FromUtf8("关闭");
        t.m_strDateLabel = gbk::FromUtf8("     选择日期:");
        t.m_strTimeLabel = gbk::FromUtf8("     选择时间:");
    } else if (IsEnglish(language)) {
        t.m_strCaption = "Set clock";
        t.m_strOk = "OK";
        t.m_strCancel = "Cancel";
        t.m_strDateLabel = "Current Date:";
        t.m_strTimeLabel = "Current time:";
    }
    return t;
}

QByteArray ClockCommandFor(QDate date, int hourIndex, int minuteIndex, int secondIndex) {
    return protocol::SetClockCommand(date.year(), date.month(), date.day(), hourIndex, minuteIndex,
                                     secondIndex);
}

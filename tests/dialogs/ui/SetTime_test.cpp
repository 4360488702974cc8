#include "app/ui/ScopedLanguage.h"
#include "dialogs/ui/CDialogSetTime.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

class SetTimeTest : public ::testing::Test {
protected:
    CDialogSetTime::Writer Recorder() {
        return [this](const QByteArray& command) { m_written.append(command); };
    }
    static CDialogSetTime::Clock At(QDate date, QTime time) {
        return [date, time] { return QDateTime(date, time); };
    }
    QList<QByteArray> m_written;
};

TEST_F(SetTimeTest, TextsFollowTheLanguage) {
    struct Case {
        const char* value;
        const char* caption;
        const char* ok;
        const char* cancel;
        const char* date;
        const char* time;
    };
    const Case cases[] = {
        {"0", "设置时钟", "设置", "关闭", "     选择日期:", "     选择时间:"},
        {"2", "设置时钟", "设置", "关闭", "     选择日期:", "     选择时间:"},
        {"1", "Set clock", "OK", "Cancel", "Current Date:", "Current time:"},
        {"3", "Set clock", "OK", "Cancel", "Current Date:", "Current time:"},
        {nullptr, "", "", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "unset");
        ScopedLanguage config(c.value);
        CDialogSetTime dialog(nullptr, Recorder());
        EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8(c.caption));
        EXPECT_EQ(dialog.OkButton()->text(), QString::fromUtf8(c.ok));
        EXPECT_EQ(dialog.CancelButton()->text(), QString::fromUtf8(c.cancel));
        EXPECT_EQ(dialog.DateLabel()->text(), QString::fromUtf8(c.date));
        EXPECT_EQ(dialog.TimeLabel()->text(), QString::fromUtf8(c.time));
    }
}

TEST_F(SetTimeTest, EveryOpeningReadsTheLanguageAgain) {
    ScopedLanguage config("1");
    {
        CDialogSetTime dialog(nullptr, Recorder());
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Set clock"));
    }
    config.Change("0");
    CDialogSetTime dialog(nullptr, Recorder());
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("设置时钟"));
}

TEST_F(SetTimeTest, ListsHoldZeroPaddedValuesAtTheirOwnIndex) {
    ScopedLanguage config("1");
    CDialogSetTime dialog(nullptr, Recorder());
    const std::pair<QComboBox*, int> lists[] = {
        {dialog.HourList(), 24}, {dialog.MinuteList(), 60}, {dialog.SecondList(), 60}};
    for (const auto& [list, count] : lists) {
        ASSERT_EQ(list->count(), count);
        for (int i = 0; i < count; ++i)
            EXPECT_EQ(list->itemText(i), QString::asprintf("%02d", i));
    }
}

TEST_F(SetTimeTest, OpensAtTheLocalTime) {
    ScopedLanguage config("1");
    CDialogSetTime dialog(nullptr, Recorder(), At(QDate(2024, 2, 29), QTime(23, 59, 59)));
    EXPECT_EQ(dialog.HourList()->currentIndex(), 23);
    EXPECT_EQ(dialog.MinuteList()->currentIndex(), 59);
    EXPECT_EQ(dialog.SecondList()->currentIndex(), 59);
    EXPECT_EQ(dialog.DatePicker()->date(), QDate(2024, 2, 29));
    EXPECT_TRUE(dialog.DatePicker()->calendarPopup());
    // Any year can be typed: the picker shows four digits.
    EXPECT_TRUE(dialog.DatePicker()->displayFormat().contains("yyyy"));

    CDialogSetTime now(nullptr, Recorder());
    EXPECT_LE(std::abs(now.DatePicker()->date().daysTo(QDate::currentDate())), 1);
}

// The date is shown in the interface's language: Chinese in the Chinese interface, whatever the
// system's locale.
TEST_F(SetTimeTest, TheDateFollowsTheInterfaceLanguage) {
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    for (const char* value : {"0", "2", "1"}) {
        SCOPED_TRACE(value);
        ScopedLanguage config(value);
        CDialogSetTime dialog(nullptr, Recorder(), At(QDate(2026, 12, 18), QTime(8, 0)));
        const bool chinese = value[0] != '1';
        EXPECT_EQ(dialog.DatePicker()->locale().language(),
                  chinese ? QLocale::Chinese : QLocale::English);
        const QString shown = dialog.DatePicker()->text();
        EXPECT_NE(shown.contains(QStringLiteral("2026")), false);
        if (chinese) {
            EXPECT_EQ(shown,
                      QLocale(QLocale::Chinese, QLocale::China)
                          .toString(QDate(2026, 12, 18), dialog.DatePicker()->displayFormat()));
        }
    }
    QLocale::setDefault(saved);
}

TEST_F(SetTimeTest, OkWritesTheClockCommandOfTheChosenDateAndTime) {
    struct Case {
        QDate date;
        QTime time;
        const char* command;
    };
    const Case cases[] = {
        {QDate(2012, 11, 27), QTime(9, 5, 3), "T 12/11/27 09:05:03\r"},
        {QDate(2000, 1, 1), QTime(0, 0, 0), "T 00/01/01 00:00:00\r"},
        {QDate(2099, 12, 31), QTime(23, 59, 59), "T 99/12/31 23:59:59\r"},
    };
    ScopedLanguage config("1");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        m_written.clear();
        // Open at some other time, then choose the case's date and time like the user does.
        CDialogSetTime dialog(nullptr, Recorder(), At(QDate(2020, 6, 6), QTime(6, 6, 6)));
        dialog.DatePicker()->setDate(c.date);
        dialog.HourList()->setCurrentIndex(c.time.hour());
        dialog.MinuteList()->setCurrentIndex(c.time.minute());
        dialog.SecondList()->setCurrentIndex(c.time.second());
        dialog.OkButton()->click();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(m_written, QList<QByteArray>{QByteArray(c.command)});
    }
}

TEST_F(SetTimeTest, OkWithoutChangesSendsTheTimeItOpenedWith) {
    ScopedLanguage config("0");
    CDialogSetTime dialog(nullptr, Recorder(), At(QDate(2012, 11, 27), QTime(9, 5, 3)));
    dialog.OkButton()->click();
    EXPECT_EQ(m_written, QList<QByteArray>{"T 12/11/27 09:05:03\r"});
}

TEST_F(SetTimeTest, CancelAndCloseSendNothing) {
    ScopedLanguage config("1");
    {
        CDialogSetTime dialog(nullptr, Recorder());
        dialog.CancelButton()->click();
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
    }
    {
        CDialogSetTime dialog(nullptr, Recorder());
        dialog.show();
        dialog.reject(); // the close box or Escape
    }
    EXPECT_TRUE(m_written.isEmpty());
}

} // namespace

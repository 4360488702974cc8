// Set clock against the meter simulator: the dialog's command, the meter's answer, and the
// dialog again after a failure.
#include "ProgramFixture.h"

#include "dialogs/ui/CDialogSetTime.h"

#include <QComboBox>
#include <QDateEdit>
#include <QPushButton>

namespace e2e {
namespace {

class Clock : public ProgramFixture {
protected:
    // The dialog as the user fills it: 2012-11-27 09:05:03, then OK.
    static int ChooseAndConfirm(QDialog& dialog) {
        auto& clock = dynamic_cast<CDialogSetTime&>(dialog);
        clock.DatePicker()->setDate(QDate(2012, 11, 27));
        clock.HourList()->setCurrentIndex(9);
        clock.MinuteList()->setCurrentIndex(5);
        clock.SecondList()->setCurrentIndex(3);
        clock.OkButton()->click();
        return clock.result();
    }
};

TEST_F(Clock, TheMeterTakesTheTimeAndTheSuccessIsShown) {
    ASSERT_TRUE(Connect());
    m_onDialog = ChooseAndConfirm;
    m_frame->OnSetClock();
    EXPECT_EQ(m_dialogs, std::vector<std::string>{"CDialogSetTime"});
    EXPECT_EQ(g_nReadMode, READ_CLOCK);
    ASSERT_TRUE(WaitUntil([this] { return BoxesWith(PageTexts().m_strMsgSetOk) == 1; }));
    EXPECT_EQ(m_sim->LastCommand(), QByteArray("T 12/11/27 09:05:03"));
    EXPECT_EQ(g_nReadMode, READ_IDLE);
    const MessageBoxRequest& box = m_boxes.back();
    EXPECT_EQ(box.text, QStringLiteral("Set up successful"));
    EXPECT_EQ(box.caption, QStringLiteral("Massage prompt"));
    EXPECT_EQ(box.owner, g_pPage1);
    EXPECT_EQ(m_dialogs.size(), 1u);
    // The clock command has no status text and no watchdog.
    EXPECT_EQ(m_status.back(), Texts().m_strConnected);
    EXPECT_FALSE(m_link->IsTimerRunning(IDT_WATCHDOG));
}

TEST_F(Clock, AFailingAnswerOpensTheDialogAgain) {
    ASSERT_TRUE(Connect());
    // The first command reaches the meter garbled; the meter answers that it failed.
    int writes = 0;
    m_frame->GetServices().clockWriter = [&writes](const QByteArray& command) {
        const QByteArray text = writes++ == 0 ? QByteArray("T 12/13/45 99:00:00\r") : command;
        g_comPort.Write({text.constData(), static_cast<std::size_t>(text.size())});
    };
    m_onDialog = ChooseAndConfirm;
    m_frame->OnSetClock();
    ASSERT_TRUE(WaitUntil([this] { return BoxesWith(PageTexts().m_strMsgSetOk) == 1; }));
    EXPECT_EQ(m_dialogs, (std::vector<std::string>{"CDialogSetTime", "CDialogSetTime"}));
    EXPECT_EQ(m_sim->Commands(),
              (std::vector<QByteArray>{"?", "T 12/13/45 99:00:00", "T 12/11/27 09:05:03"}));
    EXPECT_EQ(g_nReadMode, READ_IDLE);
}

TEST_F(Clock, CancelSendsNothingAndTheDialogStaysClosed) {
    ASSERT_TRUE(Connect());
    m_onDialog = [](QDialog& d) {
        dynamic_cast<CDialogSetTime&>(d).CancelButton()->click();
        return d.result();
    };
    m_frame->OnSetClock();
    Drain();
    EXPECT_EQ(m_sim->Commands(), std::vector<QByteArray>{"?"});
    EXPECT_EQ(g_nReadMode, READ_CLOCK);
    EXPECT_EQ(m_dialogs.size(), 1u);
    EXPECT_TRUE(m_boxes.empty());
}

} // namespace
} // namespace e2e

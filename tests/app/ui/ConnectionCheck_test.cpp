// Help > Connection check: the last item of both Help menus shows the connection check's report.
#include "FrameFixture.h"

#include "doctor/ui/CConnectionCheckDialog.h"
#include "link/CLinkController.h"
#include "link/FrameLayout.h"

#include <MeterSim.h>

#include <QMenu>
#include <QMenuBar>

namespace {

class ConnectionCheck : public FrameFixture {};

TEST_F(ConnectionCheck, LastHelpItemShowsTheReportInBothLanguages) {
    metersim::MeterSimulator sim;
    ASSERT_TRUE(sim.Start());
    struct Case {
        const char* language;
        const char* item;
        const char* title;
    };
    for (const Case& c : {Case{"0", "连接检查(&C)", "连接检查"},
                          Case{"1", "Connection check(&C)", "Connection check"}}) {
        SCOPED_TRACE(c.language);
        CMainFrame& frame = Make(c.language);
        // The port the user named is checked too (pseudo-terminals are never listed).
        frame.LinkController()->SetExplicitPorts({sim.PortPath()});
        const QList<QAction*> menus = frame.menuBar()->actions();
        ASSERT_FALSE(menus.isEmpty());
        QMenu* help = menus.last()->menu();
        ASSERT_NE(help, nullptr);
        QAction* last = help->actions().last();
        EXPECT_EQ(last->text(), QString::fromUtf8(c.item));
        EXPECT_EQ(last->data().toInt(), ID_HELP_CONNECTION_CHECK);

        QString title;
        QString report;
        m_dialogs.clear();
        m_onDialog = [&](QDialog& dialog) {
            auto* check = qobject_cast<CConnectionCheckDialog*>(&dialog);
            EXPECT_NE(check, nullptr);
            if (check) {
                title = check->windowTitle();
                report = check->ReportText();
            }
            return int(QDialog::Rejected);
        };
        last->trigger();
        Settle();
        EXPECT_EQ(m_dialogs, std::vector<std::string>{"CConnectionCheckDialog"});
        EXPECT_EQ(title, QString::fromUtf8(c.title));
        EXPECT_TRUE(report.startsWith(QStringLiteral("Connection check\n")))
            << report.toStdString();
        EXPECT_TRUE(report.contains(QStringLiteral("  ") + sim.PortPath())) << report.toStdString();
        EXPECT_TRUE(report.contains(QStringLiteral("ModemManager: ")));
        EXPECT_TRUE(report.contains(QStringLiteral("brltty: ")));
        m_onDialog = nullptr;
    }
    EXPECT_EQ(sim.BytesReceived(), 0u); // the check writes to no port
}

} // namespace

// Help > Connection check: the last item of both Help menus shows the connection check's report,
// in the interface language.
#include "FrameFixture.h"

#include "doctor/ui/CConnectionCheckDialog.h"
#include "link/CLinkController.h"
#include "link/FrameLayout.h"

#include <MeterSim.h>

#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <vector>

namespace {

class ConnectionCheck : public FrameFixture {};

TEST_F(ConnectionCheck, LastHelpItemShowsTheReportInBothLanguages) {
    metersim::MeterSimulator sim;
    ASSERT_TRUE(sim.Start());
    struct Case {
        const char* language;
        const char* item;
        const char* title;
        const char* checkAgain;
        std::vector<const char*> reportHas; // the report's words in the interface language
        std::vector<const char*> reportHasNot;
    };
    const Case cases[] = {
        {"0",
         "连接检查(&C)",
         "连接检查",
         "重新检查",
         {"\n[正常] 打开它们的权限\n", "串口设备（", "    所有者 ", "    您可以打开它：",
          "ModemManager：", "brltty：", "[未查] 仪表："},
         {"Serial devices", "owner ", "you may open it", "ModemManager: ", "Fix: ", "[ ok ]",
          ": "}},
        {"1",
         "Connection check(&C)",
         "Connection check",
         "Check again",
         {"\n[ ok ] Permission to open them\n", "Serial devices (", "    owner ",
          "    you may open it: ", "ModemManager: ", "brltty: ", "[ -- ] Meter: "},
         {"串口设备", "所有者", "您可以打开它"}},
    };
    for (const Case& c : cases) {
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
        QStringList buttons;
        m_dialogs.clear();
        m_onDialog = [&](QDialog& dialog) {
            auto* check = qobject_cast<CConnectionCheckDialog*>(&dialog);
            EXPECT_NE(check, nullptr);
            if (check) {
                title = check->windowTitle();
                report = check->ReportText();
                for (const QPushButton* button : check->findChildren<QPushButton*>())
                    buttons << button->text();
            }
            return int(QDialog::Rejected);
        };
        last->trigger();
        Settle();
        EXPECT_EQ(m_dialogs, std::vector<std::string>{"CConnectionCheckDialog"});
        EXPECT_EQ(title, QString::fromUtf8(c.title));
        EXPECT_TRUE(buttons.contains(QString::fromUtf8(c.checkAgain)))
            << buttons.join(',').toStdString();
        EXPECT_TRUE(report.startsWith(QString::fromUtf8(c.title) + QLatin1Char('\n')))
            << report.toStdString();
        EXPECT_TRUE(report.contains(QStringLiteral("  ") + sim.PortPath())) << report.toStdString();
        for (const char* words : c.reportHas)
            EXPECT_TRUE(report.contains(QString::fromUtf8(words))) << words << "\n"
                                                                   << report.toStdString();
        for (const char* words : c.reportHasNot)
            EXPECT_FALSE(report.contains(QString::fromUtf8(words))) << words << "\n"
                                                                    << report.toStdString();
        m_onDialog = nullptr;
    }
    EXPECT_EQ(sim.BytesReceived(), 0u); // the check writes to no port
}

// The ports named in config.ini are checked too, as those on the command line.
TEST(ConnectionCheckReport, ChecksThePortsNamedInTheConfigurationAndOnTheCommandLine) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString ini = dir.filePath(QStringLiteral("config.ini"));
    QFile file(ini);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[config]\r\nports=/dev/pm-test-configured\r\n");
    file.close();
    PortCandidateSources sources;
    sources.configPath = ini;
    sources.commandLinePorts = {QStringLiteral("/dev/pm-test-named")};
    const QString report = LinkPortsReport(sources, LANG_EN_BRANDED);
    EXPECT_TRUE(report.startsWith(QStringLiteral("Connection check\n"))) << report.toStdString();
    EXPECT_TRUE(report.contains(QStringLiteral("  /dev/pm-test-configured")))
        << report.toStdString();
    EXPECT_TRUE(report.contains(QStringLiteral("  /dev/pm-test-named"))) << report.toStdString();
    sources.configPath.clear();
    EXPECT_FALSE(LinkPortsReport(sources, LANG_EN_BRANDED)
                     .contains(QStringLiteral("/dev/pm-test-configured")));
}

} // namespace

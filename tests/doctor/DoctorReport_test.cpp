// The connection check's report built from machine descriptions written by hand: each problem
// case names its cause and its exact fix, in English and in Chinese with the same commands; the
// healthy machine has none; text and JSON agree.
#include "doctor/DoctorReport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace doctor {
namespace {

DeviceFacts Adapter() {
    DeviceFacts d;
    d.path = QStringLiteral("/dev/ttyUSB0");
    d.description = QStringLiteral("CP2102 USB to UART Bridge Controller");
    d.hasUsbIds = true;
    d.vendorId = 0x10c4;
    d.productId = 0xea60;
    d.driver = QStringLiteral("cp210x");
    d.exists = true;
    d.isCharDevice = true;
    d.owner = QStringLiteral("root");
    d.group = QStringLiteral("dialout");
    d.mode = 0660;
    d.canOpen = true;
    d.userInGroupNow = true;
    d.userInGroupDatabase = true;
    return d;
}

MachineFacts Machine(const DeviceFacts& device) {
    MachineFacts m;
    m.user = {QStringLiteral("tech"), 1000, {QStringLiteral("tech")}};
    m.devices = {device};
    return m;
}

std::vector<std::string> Kinds(const DoctorReport& r) {
    std::vector<std::string> kinds;
    for (const Problem& p : r.problems)
        kinds.push_back(ProblemKindName(p.kind).toStdString());
    return kinds;
}

TEST(DoctorReport, AHealthyMachineHasNoProblems) {
    const DoctorReport r = BuildDoctorReport(Machine(Adapter()));
    EXPECT_TRUE(r.problems.isEmpty());
    const QString text = FormatReportText(r);
    EXPECT_TRUE(text.contains(QStringLiteral(
        "/dev/ttyUSB0 - CP2102 USB to UART Bridge Controller, USB 10c4:ea60, driver cp210x")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("owner root, group dialout, mode crw-rw----")));
    EXPECT_TRUE(text.contains(QStringLiteral("you may open it: yes")));
    EXPECT_TRUE(text.contains(QStringLiteral("held by other programs: none")));
    EXPECT_TRUE(text.contains(QStringLiteral("ModemManager: not running")));
    EXPECT_TRUE(text.endsWith(QStringLiteral("No problems found.\n")));
}

TEST(DoctorReport, AHealthyMachineInChinese) {
    const DoctorReport r = BuildDoctorReport(Machine(Adapter()), LANG_CN_GENERIC);
    EXPECT_TRUE(r.problems.isEmpty());
    const QString text = FormatReportText(r);
    for (const char* line :
         {"连接检查\n", "用户：tech（uid 1000），本次登录的用户组：tech\n", "串口设备（1 个）：\n",
          "  /dev/ttyUSB0 - CP2102 USB to UART Bridge Controller，USB "
          "10c4:ea60，驱动 cp210x\n",
          "    所有者 root，用户组 dialout，权限 crw-rw----\n", "    您可以打开它：是\n",
          "    被其他程序占用：无\n", "ModemManager：未运行\n", "brltty：未运行\n"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(line))) << line << "\n" << text.toStdString();
    EXPECT_TRUE(text.startsWith(QString::fromUtf8("连接检查\n")));
    EXPECT_TRUE(text.endsWith(QString::fromUtf8("未发现问题。\n")));
}

TEST(DoctorReport, FollowsTheInterfaceLanguage) {
    const struct {
        UiLanguage language;
        const char* firstLine;
    } cases[] = {{LANG_CN_BRANDED, "连接检查"},
                 {LANG_EN_BRANDED, "Connection check"},
                 {LANG_CN_GENERIC, "连接检查"},
                 {LANG_EN_GENERIC, "Connection check"},
                 {LANG_UNSET, "Connection check"}};
    MachineFacts m = Machine(Adapter());
    m.brltty = {{77, QStringLiteral("brltty")}};
    const QJsonObject english =
        QJsonDocument::fromJson(FormatReportJson(BuildDoctorReport(m))).object();
    const QJsonObject englishProblem = english.value("problems").toArray().at(0).toObject();
    ASSERT_FALSE(englishProblem.isEmpty());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.firstLine);
        const DoctorReport r = BuildDoctorReport(m, c.language);
        EXPECT_EQ(r.language, c.language);
        EXPECT_EQ(FormatReportText(r).section(QLatin1Char('\n'), 0, 0),
                  QString::fromUtf8(c.firstLine));
        // The JSON has the same keys and kinds in every language.
        const QJsonObject o = QJsonDocument::fromJson(FormatReportJson(r)).object();
        EXPECT_EQ(o.keys(), english.keys());
        const QJsonObject problem = o.value("problems").toArray().at(0).toObject();
        EXPECT_EQ(problem.keys(), englishProblem.keys());
        EXPECT_EQ(problem.value("kind").toString(), QStringLiteral("brltty"));
    }
    // The command-line program's report (no language given) is English.
    EXPECT_TRUE(
        FormatReportText(BuildDoctorReport(m)).startsWith(QStringLiteral("Connection check\n")));
}

TEST(DoctorReport, EachProblemNamesItsCauseAndItsFix) {
    struct Case {
        const char* name;
        std::function<void(MachineFacts&)> make;
        std::vector<std::string> kinds;
        std::vector<const char*> messageHas;
        std::vector<const char*> fixHas;
        std::vector<const char*> chineseCause; // in the Chinese messages
        std::vector<const char*> commands;     // whole, in the fixes of both languages
    };
    const std::vector<Case> cases = {
        {"not in the group",
         [](MachineFacts& m) {
             DeviceFacts& d = m.devices[0];
             d.canOpen = false;
             d.userInGroupNow = false;
             d.userInGroupDatabase = false;
         },
         {"not-in-group"},
         {"You may not open /dev/ttyUSB0", "group \"dialout\"", "not in that group"},
         {"sudo usermod -aG dialout $USER", "log out and log in again"},
         {"您无权打开 /dev/ttyUSB0", "“dialout”", "您不在该组中"},
         {"sudo usermod -aG dialout $USER\n"}},
        {"joined the group after the login began",
         [](MachineFacts& m) {
             DeviceFacts& d = m.devices[0];
             d.canOpen = false;
             d.userInGroupNow = false;
         },
         {"new-login-needed"},
         {"added to group \"dialout\" after this login began"},
         {"Log out and log in again", "newgrp dialout"},
         {"您暂时无法打开 /dev/ttyUSB0", "本次登录开始之后才加入用户组“dialout”"},
         {"newgrp dialout"}},
        {"the group may not use it",
         [](MachineFacts& m) {
             DeviceFacts& d = m.devices[0];
             d.canOpen = false;
             d.group = QStringLiteral("root");
             d.mode = 0600;
             d.userInGroupNow = false;
             d.userInGroupDatabase = false;
         },
         {"group-cannot-use"},
         {"root:root with mode crw-------"},
         {"SUBSYSTEM==\"tty\", ATTRS{idVendor}==\"10c4\", ATTRS{idProduct}==\"ea60\", "
          "GROUP=\"dialout\", MODE=\"0660\"",
          "/etc/udev/rules.d/", "udevadm control --reload-rules", "usermod -aG dialout"},
         {"您无权打开 /dev/ttyUSB0", "root:root", "crw-------", "不允许任何用户组读写"},
         {"echo 'SUBSYSTEM==\"tty\", ATTRS{idVendor}==\"10c4\", ATTRS{idProduct}==\"ea60\", "
          "GROUP=\"dialout\", MODE=\"0660\"' | sudo tee -a "
          "/etc/udev/rules.d/99-pm3200-meter.rules\n"
          "sudo udevadm control --reload-rules && sudo udevadm trigger\n",
          "sudo usermod -aG dialout $USER"}},
        {"held by another program",
         [](MachineFacts& m) {
             m.devices[0].holders = {{4242, QStringLiteral("minicom")}};
         },
         {"held"},
         {"/dev/ttyUSB0 is held by minicom (pid 4242)"},
         {"kill 4242"},
         {"/dev/ttyUSB0 被 minicom（进程号 4242）占用"},
         {"kill 4242"}},
        {"held by ModemManager, which runs",
         [](MachineFacts& m) {
             m.devices[0].holders = {{812, QStringLiteral("ModemManager")}};
             m.modemManager = {{812, QStringLiteral("ModemManager")}};
         },
         {"held", "modemmanager"},
         {"held by ModemManager (pid 812)", "ModemManager is running (ModemManager (pid 812))"},
         {"ATTRS{idVendor}==\"10c4\", ATTRS{idProduct}==\"ea60\", ENV{ID_MM_DEVICE_IGNORE}=\"1\"",
          "systemctl disable --now ModemManager"},
         {"被 ModemManager（进程号 812）占用",
          "ModemManager 正在运行（ModemManager（进程号 812））", "AT 命令"},
         {"echo 'SUBSYSTEM==\"tty\", ATTRS{idVendor}==\"10c4\", ATTRS{idProduct}==\"ea60\", "
          "ENV{ID_MM_DEVICE_IGNORE}=\"1\"' | sudo tee -a /etc/udev/rules.d/99-pm3200-meter.rules\n"
          "sudo udevadm control --reload-rules && sudo udevadm trigger\n",
          "sudo systemctl disable --now ModemManager"}},
        {"a symbolic link to a device without USB ids: the rule names the real device",
         [](MachineFacts& m) {
             DeviceFacts& d = m.devices[0];
             d.path = QStringLiteral("/dev/meter");
             d.realPath = QStringLiteral("/dev/ttyS4");
             d.hasUsbIds = false;
             d.owner = QStringLiteral("root");
             d.group = QStringLiteral("root");
             d.mode = 0600;
             d.canOpen = false;
             d.userInGroupNow = false;
             d.userInGroupDatabase = false;
         },
         {"group-cannot-use"},
         {"You may not open /dev/meter"},
         {"SUBSYSTEM==\"tty\", KERNEL==\"ttyS4\", GROUP=\"dialout\""},
         {"您无权打开 /dev/meter"},
         {"KERNEL==\"ttyS4\""}},
        {"the search has only on-board ports to skip",
         [](MachineFacts& m) {
             m.devices[0].path = QStringLiteral("/dev/ttyS0");
             m.devices[0].hasUsbIds = false;
             m.devices[0].skipped = QStringLiteral("on-board");
             m.candidatesKnown = true;
         },
         {"no-candidates"},
         {"The port search has no port to try", "(/dev/ttyS0)"},
         {"Plug in the meter's USB cable", "--port /dev/ttyS0"},
         {"端口搜索没有可尝试的端口"},
         {"pm3200-cli download --port /dev/ttyS0"}},
        {"brltty runs",
         [](MachineFacts& m) {
             m.brltty = {{77, QStringLiteral("brltty")}};
         },
         {"brltty"},
         {"brltty is running", "port vanishes"},
         {"systemctl mask --now brltty-udev.service brltty.service", "apt remove brltty"},
         {"brltty 正在运行（brltty（进程号 77））", "端口随之消失"},
         {"sudo systemctl mask --now brltty-udev.service brltty.service",
          "sudo apt remove brltty"}},
        {"no serial device",
         [](MachineFacts& m) { m.devices.clear(); },
         {"no-devices"},
         {"No serial device was found."},
         {"Plug in the meter's USB cable", "dmesg"},
         {"未找到串口设备"},
         {"sudo dmesg | tail"}},
        {"a named device is missing",
         [](MachineFacts& m) {
             DeviceFacts d;
             d.path = QStringLiteral("/dev/ttyACM3");
             m.devices = {d};
         },
         {"missing"},
         {"/dev/ttyACM3 does not exist."},
         {"ls -l /dev/ttyUSB* /dev/ttyACM*"},
         {"/dev/ttyACM3 不存在"},
         {"ls -l /dev/ttyUSB* /dev/ttyACM*"}},
        {"the probe got no answer",
         [](MachineFacts& m) {
             m.probe = ProbeFacts{QStringLiteral("/dev/ttyUSB0"), true, false, {}};
         },
         {"no-answer"},
         {"No meter answered the probe on /dev/ttyUSB0."},
         {"Switch the meter on"},
         {"/dev/ttyUSB0 上没有仪表应答探测"},
         {}},
        {"the probe could not open the port",
         [](MachineFacts& m) {
             m.probe = ProbeFacts{QStringLiteral("/dev/ttyUSB0"), false, false,
                                  QStringLiteral("permission denied")};
         },
         {"probe-not-opened"},
         {"could not open /dev/ttyUSB0: permission denied"},
         {"Mend the problems above"},
         {"探测无法打开 /dev/ttyUSB0：permission denied"},
         {}},
        {"in the group, yet the mode lets the group not use it",
         [](MachineFacts& m) { m.devices[0].canOpen = false; },
         {"group-cannot-use"},
         {"You may not open /dev/ttyUSB0 although you are in its group \"dialout\" (mode "
          "crw-rw----)."},
         {"sudo chmod g+rw /dev/ttyUSB0", "GROUP=\"dialout\", MODE=\"0660\""},
         {"您在 /dev/ttyUSB0 的用户组“dialout”中，但仍无权打开它（权限 crw-rw----）"},
         {"sudo chmod g+rw /dev/ttyUSB0",
          "echo 'SUBSYSTEM==\"tty\", ATTRS{idVendor}==\"10c4\", ATTRS{idProduct}==\"ea60\", "
          "GROUP=\"dialout\", MODE=\"0660\"' | sudo tee -a "
          "/etc/udev/rules.d/99-pm3200-meter.rules"}},
        {"a named path is no serial device",
         [](MachineFacts& m) {
             m.devices[0].path = QStringLiteral("/dev/null2");
             m.devices[0].isCharDevice = false;
         },
         {"not-serial"},
         {"/dev/null2 is no serial device."},
         {"for example /dev/ttyUSB0"},
         {"/dev/null2 不是串口设备"},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MachineFacts m = Machine(Adapter());
        c.make(m);
        const DoctorReport r = BuildDoctorReport(m);
        ASSERT_EQ(Kinds(r), c.kinds);
        QString messages;
        QString fixes;
        for (const Problem& p : r.problems) {
            messages += p.message + QLatin1Char('\n');
            fixes += p.fix + QLatin1Char('\n');
        }
        for (const char* part : c.messageHas)
            EXPECT_TRUE(messages.contains(QString::fromUtf8(part))) << messages.toStdString();
        for (const char* part : c.fixHas)
            EXPECT_TRUE(fixes.contains(QString::fromUtf8(part))) << fixes.toStdString();

        // The text shows every problem with its fix; the JSON holds the same.
        const QString text = FormatReportText(r);
        EXPECT_TRUE(text.contains(QStringLiteral("Problems found (%1):").arg(r.problems.size())));
        for (const Problem& p : r.problems) {
            EXPECT_TRUE(text.contains(p.message)) << text.toStdString();
            EXPECT_TRUE(text.contains(QStringLiteral("   Fix: ") + p.fix.section('\n', 0, 0)));
        }
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(FormatReportJson(r), &error);
        ASSERT_EQ(error.error, QJsonParseError::NoError);
        const QJsonArray problems = doc.object().value("problems").toArray();
        ASSERT_EQ(problems.size(), r.problems.size());
        for (qsizetype i = 0; i < problems.size(); ++i) {
            EXPECT_EQ(problems[i].toObject().value("kind").toString(),
                      ProblemKindName(r.problems[i].kind));
            EXPECT_EQ(problems[i].toObject().value("fix").toString(), r.problems[i].fix);
        }

        // In Chinese: the same problems, the cause in Chinese, the commands whole; no English
        // sentence of the report is left.
        const DoctorReport zh = BuildDoctorReport(m, LANG_CN_BRANDED);
        ASSERT_EQ(Kinds(zh), c.kinds);
        QString zhMessages;
        QString zhFixes;
        for (const Problem& p : zh.problems) {
            zhMessages += p.message + QLatin1Char('\n');
            zhFixes += p.fix + QLatin1Char('\n');
        }
        for (const char* part : c.chineseCause)
            EXPECT_TRUE(zhMessages.contains(QString::fromUtf8(part))) << zhMessages.toStdString();
        for (const char* command : c.commands) {
            EXPECT_TRUE(zhFixes.contains(QString::fromUtf8(command))) << zhFixes.toStdString();
            EXPECT_TRUE(fixes.contains(QString::fromUtf8(command))) << fixes.toStdString();
        }
        const QString zhText = FormatReportText(zh);
        EXPECT_TRUE(zhText.startsWith(QString::fromUtf8("连接检查\n")));
        EXPECT_TRUE(
            zhText.contains(QString::fromUtf8("发现的问题（%1 个）：").arg(zh.problems.size())));
        for (const Problem& p : zh.problems) {
            EXPECT_TRUE(zhText.contains(p.message)) << zhText.toStdString();
            EXPECT_TRUE(
                zhText.contains(QString::fromUtf8("   解决：") + p.fix.section('\n', 0, 0)));
        }
        for (const Problem& p : r.problems)
            EXPECT_FALSE(zhText.contains(p.message)) << zhText.toStdString();
        for (const char* english : {"Fix:", "Problems found", "Serial devices", "you may open it",
                                    "held by other programs", "not running", "then "})
            EXPECT_FALSE(zhText.contains(QLatin1String(english))) << english;
    }
}

TEST(DoctorReport, TheLinesOtherEndIsNoHolderAndAModeOfTheOwnerNamesNoGroup) {
    DeviceFacts d = Adapter();
    d.path = QStringLiteral("/dev/pts/7");
    d.peers = {{31, QStringLiteral("meter-sim")}};
    DeviceFacts owned = Adapter();
    owned.path = QStringLiteral("/dev/ttyUSB1");
    owned.group = QStringLiteral("root");
    owned.mode = 0600;
    owned.canOpen = false;
    owned.userInGroupNow = false;
    owned.userInGroupDatabase = false;
    MachineFacts m = Machine(d);
    m.devices << owned;
    const DoctorReport r = BuildDoctorReport(m);
    EXPECT_EQ(Kinds(r), std::vector<std::string>{"group-cannot-use"});
    const QString text = FormatReportText(r);
    EXPECT_TRUE(text.contains(QStringLiteral(
        "the line's other end is held by meter-sim (pid 31) (the meter's side; nothing to end)")))
        << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("kill 31")));
    // Mode 0600: joining its group would not help, and the line says so.
    EXPECT_TRUE(text.contains(
        QStringLiteral("you may open it: no (mode crw------- lets only its owner root open it)")));
    EXPECT_FALSE(text.contains(QStringLiteral("not in group \"root\"")));
    EXPECT_TRUE(FormatPortsText(m).contains(QStringLiteral("may open: no (only its owner root)")));
}

TEST(DoctorReport, TheChecklistComesFirstAndAgreesWithTheJson) {
    struct Case {
        const char* name;
        std::function<void(MachineFacts&)> make;
        std::vector<const char*> lines; // the checklist, in order
        std::vector<const char*> statuses;
    };
    const std::vector<Case> cases = {
        {"healthy, not probed",
         [](MachineFacts&) {},
         {"[ ok ] Serial devices: 1 listed, 1 tried by the port search",
          "[ ok ] Permission to open them", "[ ok ] No other program holds them",
          "[ ok ] ModemManager and brltty leave them alone",
          "[ -- ] Meter: not probed (the check writes to no port unless asked to probe)"},
         {"ok", "ok", "ok", "ok", "not-run"}},
        {"a scan found the meter; another port was silent",
         [](MachineFacts& m) {
             m.scanned = true;
             m.scan = {{QStringLiteral("/dev/ttyUSB1"), true, false, {}},
                       {QStringLiteral("/dev/ttyUSB0"), true, true, {}}};
         },
         {"[ ok ] Meter: found on /dev/ttyUSB0"},
         {"ok", "ok", "ok", "ok", "ok"}},
        {"a scan with no port to try",
         [](MachineFacts& m) {
             m.devices[0].path = QStringLiteral("/dev/ttyS0");
             m.devices[0].skipped = QStringLiteral("on-board");
             m.candidatesKnown = true;
             m.scanned = true;
         },
         {"[FAIL] Serial devices: 1 listed, 0 tried by the port search: 1 problem",
          "[FAIL] Meter: the search has no port to try"},
         {"problem", "ok", "ok", "ok", "problem"}},
        {"a scan found nothing: each port says why",
         [](MachineFacts& m) {
             m.devices[0].holders = {{5, QStringLiteral("cat")}};
             m.scanned = true;
             m.scan = {{QStringLiteral("/dev/ttyUSB0"), false, false,
                        QStringLiteral("held by cat (pid 5)")},
                       {QStringLiteral("/dev/ttyUSB1"), true, false, {}}};
         },
         {"[FAIL] No other program holds them: 1 problem", "[FAIL] Meter: 2 problems",
          "  /dev/ttyUSB0: could not open it (held by cat (pid 5))", "  /dev/ttyUSB1: no answer"},
         {"ok", "ok", "problem", "ok", "problem"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MachineFacts m = Machine(Adapter());
        c.make(m);
        const DoctorReport r = BuildDoctorReport(m);
        const QString text = FormatReportText(r);
        EXPECT_TRUE(text.startsWith(QStringLiteral("Connection check\n\n[")));
        qsizetype at = 0;
        for (const char* line : c.lines) {
            const qsizetype found = text.indexOf(QString::fromUtf8(line), at);
            EXPECT_GE(found, at) << line << "\n" << text.toStdString();
            at = std::max(at, found);
        }
        const QJsonArray checks =
            QJsonDocument::fromJson(FormatReportJson(r)).object().value("checks").toArray();
        ASSERT_EQ(checks.size(), qsizetype(c.statuses.size()));
        for (qsizetype i = 0; i < checks.size(); ++i)
            EXPECT_EQ(checks[i].toObject().value("status").toString(),
                      QString::fromLatin1(c.statuses[size_t(i)]));
        // Problems found, in the text and the JSON alike.
        EXPECT_EQ(text.contains(QStringLiteral("No problems found.")), r.problems.isEmpty());
    }
}

TEST(DoctorReport, JsonDescribesTheMachine) {
    DeviceFacts d = Adapter();
    d.holders = {{9, QStringLiteral("screen")}};
    MachineFacts m = Machine(d);
    m.user.groupsNow << QStringLiteral("dialout");
    m.brltty = {{77, QStringLiteral("brltty")}};
    const QJsonObject o = QJsonDocument::fromJson(FormatReportJson(BuildDoctorReport(m))).object();
    EXPECT_EQ(o.value("user").toObject().value("name").toString(), QStringLiteral("tech"));
    EXPECT_EQ(o.value("user").toObject().value("groups").toArray().size(), 2);
    const QJsonObject dev = o.value("devices").toArray().at(0).toObject();
    EXPECT_EQ(dev.value("path").toString(), QStringLiteral("/dev/ttyUSB0"));
    EXPECT_EQ(dev.value("vendorId").toString(), QStringLiteral("10c4"));
    EXPECT_EQ(dev.value("productId").toString(), QStringLiteral("ea60"));
    EXPECT_EQ(dev.value("mode").toString(), QStringLiteral("0660"));
    EXPECT_TRUE(dev.value("canOpen").toBool());
    EXPECT_EQ(dev.value("holders").toArray().at(0).toObject().value("pid").toInt(), 9);
    EXPECT_EQ(o.value("brltty").toArray().size(), 1);
    EXPECT_TRUE(o.value("modemManager").toArray().isEmpty());
    EXPECT_FALSE(o.contains("probe"));
}

TEST(DoctorReport, PortListing) {
    DeviceFacts denied = Adapter();
    denied.path = QStringLiteral("/dev/ttyACM0");
    denied.canOpen = false;
    DeviceFacts plain;
    plain.path = QStringLiteral("/dev/ttyS4");
    plain.exists = true;
    plain.canOpen = true;
    MachineFacts m = Machine(Adapter());
    m.devices << denied << plain;
    EXPECT_EQ(FormatPortsText(m),
              QStringLiteral(
                  "/dev/ttyUSB0  CP2102 USB to UART Bridge Controller  10c4:ea60  may open: yes\n"
                  "/dev/ttyACM0  CP2102 USB to UART Bridge Controller  10c4:ea60  may open: no "
                  "(group dialout)\n"
                  "/dev/ttyS4  -  -  may open: yes\n"));
    const QJsonArray ports =
        QJsonDocument::fromJson(FormatPortsJson(m)).object().value("ports").toArray();
    ASSERT_EQ(ports.size(), 3);
    EXPECT_FALSE(ports[1].toObject().value("canOpen").toBool());
    EXPECT_FALSE(ports[2].toObject().contains("vendorId"));
    EXPECT_TRUE(
        FormatPortsText(MachineFacts{}).startsWith(QStringLiteral("No serial devices found.")));
}

} // namespace
} // namespace doctor

// The connection check's report built from machine descriptions written by hand: each problem
// case names its cause and its exact fix; the healthy machine has none; text and JSON agree.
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

TEST(DoctorReport, EachProblemNamesItsCauseAndItsFix) {
    struct Case {
        const char* name;
        std::function<void(MachineFacts&)> make;
        std::vector<std::string> kinds;
        std::vector<const char*> messageHas;
        std::vector<const char*> fixHas;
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
         {"sudo usermod -aG dialout $USER", "log out and log in again"}},
        {"joined the group after the login began",
         [](MachineFacts& m) {
             DeviceFacts& d = m.devices[0];
             d.canOpen = false;
             d.userInGroupNow = false;
         },
         {"new-login-needed"},
         {"added to group \"dialout\" after this login began"},
         {"Log out and log in again", "newgrp dialout"}},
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
          "/etc/udev/rules.d/", "udevadm control --reload-rules", "usermod -aG dialout"}},
        {"held by another program",
         [](MachineFacts& m) {
             m.devices[0].holders = {{4242, QStringLiteral("minicom")}};
         },
         {"held"},
         {"/dev/ttyUSB0 is held by minicom (pid 4242)"},
         {"kill 4242"}},
        {"held by ModemManager, which runs",
         [](MachineFacts& m) {
             m.devices[0].holders = {{812, QStringLiteral("ModemManager")}};
             m.modemManager = {{812, QStringLiteral("ModemManager")}};
         },
         {"held", "modemmanager"},
         {"held by ModemManager (pid 812)", "ModemManager is running (ModemManager (pid 812))"},
         {"ATTRS{idVendor}==\"10c4\", ATTRS{idProduct}==\"ea60\", ENV{ID_MM_DEVICE_IGNORE}=\"1\"",
          "systemctl disable --now ModemManager"}},
        {"brltty runs",
         [](MachineFacts& m) {
             m.brltty = {{77, QStringLiteral("brltty")}};
         },
         {"brltty"},
         {"brltty is running", "port vanishes"},
         {"systemctl mask --now brltty-udev.service brltty.service", "apt remove brltty"}},
        {"no serial device",
         [](MachineFacts& m) { m.devices.clear(); },
         {"no-devices"},
         {"No serial device was found."},
         {"Plug in the meter's USB cable", "dmesg"}},
        {"a named device is missing",
         [](MachineFacts& m) {
             DeviceFacts d;
             d.path = QStringLiteral("/dev/ttyACM3");
             m.devices = {d};
         },
         {"missing"},
         {"/dev/ttyACM3 does not exist."},
         {"ls -l /dev/ttyUSB* /dev/ttyACM*"}},
        {"the probe got no answer",
         [](MachineFacts& m) {
             m.probe = ProbeFacts{QStringLiteral("/dev/ttyUSB0"), true, false, {}};
         },
         {"no-answer"},
         {"No meter answered the probe on /dev/ttyUSB0."},
         {"Switch the meter on"}},
        {"the probe could not open the port",
         [](MachineFacts& m) {
             m.probe = ProbeFacts{QStringLiteral("/dev/ttyUSB0"), false, false,
                                  QStringLiteral("permission denied")};
         },
         {"probe-not-opened"},
         {"could not open /dev/ttyUSB0: permission denied"},
         {"Mend the problems above"}},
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

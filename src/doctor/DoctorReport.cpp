#include "doctor/DoctorReport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace doctor {
namespace {

const char kRulesFile[] = "/etc/udev/rules.d/99-pm3200-meter.rules";

QString Hex4(quint16 v) {
    return QStringLiteral("%1").arg(v, 4, 16, QLatin1Char('0'));
}

// The match part of a udev rule for the device: its USB ids, else its kernel name.
QString RuleMatch(const DeviceFacts& d) {
    if (d.hasUsbIds) {
        return QStringLiteral("SUBSYSTEM==\"tty\", ATTRS{idVendor}==\"%1\", "
                              "ATTRS{idProduct}==\"%2\"")
            .arg(Hex4(d.vendorId), Hex4(d.productId));
    }
    const QString name = d.path.section(QLatin1Char('/'), -1);
    return QStringLiteral("SUBSYSTEM==\"tty\", KERNEL==\"%1\"").arg(name);
}

QString RuleInstall(const QString& rule) {
    return QStringLiteral("echo '%1' | sudo tee -a %2\n"
                          "sudo udevadm control --reload-rules && sudo udevadm trigger\n"
                          "then unplug the meter and plug it in again.")
        .arg(rule, QLatin1String(kRulesFile));
}

QString ProcessList(const QList<ProcessRef>& processes) {
    QStringList items;
    for (const ProcessRef& p : processes)
        items.append(QStringLiteral("%1 (pid %2)")
                         .arg(p.name.isEmpty() ? QStringLiteral("?") : p.name)
                         .arg(p.pid));
    return items.join(QStringLiteral(", "));
}

bool IsHeldByModemManager(const DeviceFacts& d) {
    for (const ProcessRef& p : d.holders) {
        if (p.name == QLatin1String("ModemManager"))
            return true;
    }
    return false;
}

void AddDeviceProblems(const MachineFacts& facts, const DeviceFacts& d, QList<Problem>& out) {
    if (!d.exists) {
        out.append({ProblemKind::Missing, d.path, QStringLiteral("%1 does not exist.").arg(d.path),
                    QStringLiteral("Check the name (ls -l /dev/ttyUSB* /dev/ttyACM*), plug in "
                                   "the meter's cable and switch the meter on.")});
        return;
    }
    if (!d.isCharDevice) {
        out.append({ProblemKind::NotSerial, d.path,
                    QStringLiteral("%1 is no serial device.").arg(d.path),
                    QStringLiteral("Name the meter's serial device, for example /dev/ttyUSB0.")});
        return;
    }
    if (!d.canOpen) {
        const bool groupMayUse = (d.mode & 060) == 060 && d.group != QLatin1String("root");
        if (!groupMayUse) {
            const QString rule =
                RuleMatch(d) +
                QStringLiteral(", GROUP=\"%1\", MODE=\"0660\"").arg(facts.serialGroup);
            out.append({ProblemKind::GroupCannotUse, d.path,
                        QStringLiteral("You may not open %1: it belongs to %2:%3 with mode %4, "
                                       "which lets no group of users read and write it.")
                            .arg(d.path, d.owner, d.group, ModeText(d)),
                        RuleInstall(rule) +
                            QStringLiteral("\nand make sure you are in group \"%1\" (sudo usermod "
                                           "-aG %1 $USER, then log out and log in again).")
                                .arg(facts.serialGroup)});
        } else if (d.userInGroupDatabase && !d.userInGroupNow) {
            out.append(
                {ProblemKind::NewLoginNeeded, d.path,
                 QStringLiteral("You may not open %1 yet: you were added to group \"%2\" "
                                "after this login began.")
                     .arg(d.path, d.group),
                 QStringLiteral("Log out and log in again (or run: newgrp %1).").arg(d.group)});
        } else if (!d.userInGroupNow) {
            out.append({ProblemKind::NotInGroup, d.path,
                        QStringLiteral("You may not open %1: it belongs to group \"%2\" and you "
                                       "are not in that group.")
                            .arg(d.path, d.group),
                        QStringLiteral("sudo usermod -aG %1 $USER\nthen log out and log in again.")
                            .arg(d.group)});
        } else {
            out.append(
                {ProblemKind::GroupCannotUse, d.path,
                 QStringLiteral("You may not open %1 although you are in its group \"%2\" "
                                "(mode %3).")
                     .arg(d.path, d.group, ModeText(d)),
                 QStringLiteral("sudo chmod g+rw %1 (lasts until the device is plugged "
                                "in again), or for good:\n")
                         .arg(d.path) +
                     RuleInstall(RuleMatch(d) +
                                 QStringLiteral(", GROUP=\"%1\", MODE=\"0660\"").arg(d.group))});
        }
    }
    if (!d.holders.isEmpty()) {
        QString fix;
        if (IsHeldByModemManager(d)) {
            fix = QStringLiteral("Tell ModemManager to leave the adapter alone:\n") +
                  RuleInstall(RuleMatch(d) + QStringLiteral(", ENV{ID_MM_DEVICE_IGNORE}=\"1\""));
        } else {
            QStringList pids;
            for (const ProcessRef& p : d.holders)
                pids.append(QString::number(p.pid));
            fix = QStringLiteral("Close that program, or end it: kill %1").arg(pids.join(' '));
        }
        out.append({ProblemKind::Held, d.path,
                    QStringLiteral("%1 is held by %2.").arg(d.path, ProcessList(d.holders)), fix});
    }
}

QString UsbAdaptersRule(const MachineFacts& facts, const QString& action) {
    QStringList rules;
    for (const DeviceFacts& d : facts.devices) {
        if (d.hasUsbIds) {
            const QString rule = RuleMatch(d) + action;
            if (!rules.contains(rule))
                rules.append(rule);
        }
    }
    if (rules.isEmpty())
        return {};
    QStringList installs;
    for (const QString& rule : rules)
        installs.append(
            QStringLiteral("echo '%1' | sudo tee -a %2").arg(rule, QLatin1String(kRulesFile)));
    return installs.join(QLatin1Char('\n')) +
           QStringLiteral("\nsudo udevadm control --reload-rules && sudo udevadm trigger");
}

QJsonArray ProcessesJson(const QList<ProcessRef>& processes) {
    QJsonArray a;
    for (const ProcessRef& p : processes)
        a.append(QJsonObject{{QStringLiteral("pid"), p.pid}, {QStringLiteral("name"), p.name}});
    return a;
}

QString DeviceTitle(const DeviceFacts& d) {
    QStringList about;
    if (!d.description.isEmpty())
        about.append(d.description);
    if (d.hasUsbIds)
        about.append(QStringLiteral("USB %1").arg(UsbIdText(d)));
    if (!d.driver.isEmpty())
        about.append(QStringLiteral("driver %1").arg(d.driver));
    return about.isEmpty() ? d.path
                           : d.path + QStringLiteral(" - ") + about.join(QStringLiteral(", "));
}

QString AccessLine(const DeviceFacts& d) {
    if (d.canOpen)
        return QStringLiteral("you may open it: yes");
    if (d.userInGroupNow)
        return QStringLiteral("you may open it: no (you are in group \"%1\", but its mode lets "
                              "the group not read and write)")
            .arg(d.group);
    if (d.userInGroupDatabase)
        return QStringLiteral("you may open it: no (you joined group \"%1\"; a new login is "
                              "needed)")
            .arg(d.group);
    return QStringLiteral("you may open it: no (you are not in group \"%1\")").arg(d.group);
}

QString ServiceLine(const char* name, const QList<ProcessRef>& running) {
    return running.isEmpty()
               ? QStringLiteral("%1: not running").arg(QLatin1String(name))
               : QStringLiteral("%1: running (%2)").arg(QLatin1String(name), ProcessList(running));
}

} // namespace

QString ProblemKindName(ProblemKind kind) {
    switch (kind) {
    case ProblemKind::NoDevices:
        return QStringLiteral("no-devices");
    case ProblemKind::Missing:
        return QStringLiteral("missing");
    case ProblemKind::NotSerial:
        return QStringLiteral("not-serial");
    case ProblemKind::NotInGroup:
        return QStringLiteral("not-in-group");
    case ProblemKind::NewLoginNeeded:
        return QStringLiteral("new-login-needed");
    case ProblemKind::GroupCannotUse:
        return QStringLiteral("group-cannot-use");
    case ProblemKind::Held:
        return QStringLiteral("held");
    case ProblemKind::ModemManager:
        return QStringLiteral("modemmanager");
    case ProblemKind::Brltty:
        return QStringLiteral("brltty");
    case ProblemKind::NoAnswer:
        return QStringLiteral("no-answer");
    case ProblemKind::ProbeNotOpened:
        return QStringLiteral("probe-not-opened");
    }
    return QStringLiteral("unknown");
}

QString UsbIdText(const DeviceFacts& d) {
    return Hex4(d.vendorId) + QLatin1Char(':') + Hex4(d.productId);
}

QString ModeText(const DeviceFacts& d) {
    QString s = d.isCharDevice ? QStringLiteral("c") : QStringLiteral("-");
    const char* letters = "rwxrwxrwx";
    for (int bit = 8; bit >= 0; --bit)
        s += (d.mode & (1u << bit)) ? QLatin1Char(letters[8 - bit]) : QLatin1Char('-');
    return s;
}

DoctorReport BuildDoctorReport(const MachineFacts& facts) {
    DoctorReport report;
    report.facts = facts;
    QList<Problem>& out = report.problems;
    if (facts.devices.isEmpty()) {
        out.append({ProblemKind::NoDevices, QString(),
                    QStringLiteral("No serial device was found."),
                    QStringLiteral("Plug in the meter's USB cable and switch the meter on, then "
                                   "run the check again; if it still is not listed, see what the "
                                   "kernel says: sudo dmesg | tail")});
    }
    for (const DeviceFacts& d : facts.devices)
        AddDeviceProblems(facts, d, out);
    if (!facts.modemManager.isEmpty()) {
        const QString rules =
            UsbAdaptersRule(facts, QStringLiteral(", ENV{ID_MM_DEVICE_IGNORE}=\"1\""));
        out.append({ProblemKind::ModemManager, QString(),
                    QStringLiteral("ModemManager is running (%1): it probes new USB serial "
                                   "adapters for about 10 s, keeps the port busy and sends AT "
                                   "commands to the meter.")
                        .arg(ProcessList(facts.modemManager)),
                    rules.isEmpty()
                        ? QStringLiteral("If this machine uses no modem: sudo systemctl disable "
                                         "--now ModemManager\notherwise add a udev rule with "
                                         "ENV{ID_MM_DEVICE_IGNORE}=\"1\" for the meter's adapter.")
                        : QStringLiteral("Tell it to leave the adapters alone:\n") + rules +
                              QStringLiteral("\nor, if this machine uses no modem: sudo "
                                             "systemctl disable --now ModemManager")});
    }
    if (!facts.brltty.isEmpty()) {
        out.append({ProblemKind::Brltty, QString(),
                    QStringLiteral("brltty is running (%1): it claims CH340 and CP210x USB "
                                   "serial adapters, and the meter's port vanishes.")
                        .arg(ProcessList(facts.brltty)),
                    QStringLiteral("If no braille display is used here: sudo systemctl mask "
                                   "--now brltty-udev.service brltty.service\n(or remove it: "
                                   "sudo apt remove brltty), then plug the meter in again.")});
    }
    if (facts.probe) {
        const ProbeFacts& p = *facts.probe;
        if (!p.opened) {
            out.append(
                {ProblemKind::ProbeNotOpened, p.port,
                 QStringLiteral("The probe could not open %1: %2.").arg(p.port, p.error),
                 QStringLiteral("Mend the problems above for %1, then probe again.").arg(p.port)});
        } else if (!p.answered) {
            out.append({ProblemKind::NoAnswer, p.port,
                        QStringLiteral("No meter answered the probe on %1.").arg(p.port),
                        QStringLiteral("Switch the meter on, check that its cable sits in this "
                                       "port, and make sure no other program talks to it.")});
        }
    }
    return report;
}

QString FormatReportText(const DoctorReport& report) {
    const MachineFacts& f = report.facts;
    QStringList lines;
    lines << QStringLiteral("Connection check") << QString();
    lines << QStringLiteral("User: %1 (uid %2), groups of this login: %3")
                 .arg(f.user.name)
                 .arg(f.user.uid)
                 .arg(f.user.groupsNow.join(QStringLiteral(", ")));
    lines << QString() << QStringLiteral("Serial devices (%1):").arg(f.devices.size());
    if (f.devices.isEmpty())
        lines << QStringLiteral("  none");
    for (const DeviceFacts& d : f.devices) {
        lines << QStringLiteral("  ") + DeviceTitle(d);
        if (!d.exists) {
            lines << QStringLiteral("    does not exist");
            continue;
        }
        lines
            << QStringLiteral("    owner %1, group %2, mode %3").arg(d.owner, d.group, ModeText(d));
        lines << QStringLiteral("    ") + AccessLine(d);
        lines << QStringLiteral("    held by other programs: %1")
                     .arg(d.holders.isEmpty() ? QStringLiteral("none") : ProcessList(d.holders));
    }
    if (f.uninspectedProcesses > 0)
        lines << QStringLiteral("  (the open files of %1 processes of other users could not be "
                                "seen; run the check with sudo to see them)")
                     .arg(f.uninspectedProcesses);
    lines << QString() << ServiceLine("ModemManager", f.modemManager)
          << ServiceLine("brltty", f.brltty);
    if (f.probe) {
        const ProbeFacts& p = *f.probe;
        lines << QString()
              << QStringLiteral("Probe of %1: %2")
                     .arg(p.port, !p.opened ? QStringLiteral("could not open it (%1)").arg(p.error)
                                  : p.answered ? QStringLiteral("the meter answered")
                                               : QStringLiteral("no answer"));
    }
    lines << QString();
    if (report.problems.isEmpty()) {
        lines << QStringLiteral("No problems found.");
    } else {
        lines << QStringLiteral("Problems found (%1):").arg(report.problems.size());
        int n = 0;
        for (const Problem& p : report.problems) {
            lines << QStringLiteral("%1. %2").arg(++n).arg(p.message);
            const QStringList fix = p.fix.split(QLatin1Char('\n'));
            for (int i = 0; i < fix.size(); ++i)
                lines << (i == 0 ? QStringLiteral("   Fix: ") : QStringLiteral("        ")) +
                             fix[i];
        }
    }
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

QByteArray FormatReportJson(const DoctorReport& report) {
    const MachineFacts& f = report.facts;
    QJsonObject root;
    root.insert(
        QStringLiteral("user"),
        QJsonObject{{QStringLiteral("name"), f.user.name},
                    {QStringLiteral("uid"), f.user.uid},
                    {QStringLiteral("groups"), QJsonArray::fromStringList(f.user.groupsNow)}});
    QJsonArray devices;
    for (const DeviceFacts& d : f.devices) {
        QJsonObject o{
            {QStringLiteral("path"), d.path},
            {QStringLiteral("description"), d.description},
            {QStringLiteral("manufacturer"), d.manufacturer},
            {QStringLiteral("driver"), d.driver},
            {QStringLiteral("exists"), d.exists},
            {QStringLiteral("owner"), d.owner},
            {QStringLiteral("group"), d.group},
            {QStringLiteral("mode"), QStringLiteral("%1").arg(d.mode, 4, 8, QLatin1Char('0'))},
            {QStringLiteral("canOpen"), d.canOpen},
            {QStringLiteral("inGroup"), d.userInGroupNow},
            {QStringLiteral("inGroupAfterNewLogin"), d.userInGroupDatabase},
            {QStringLiteral("holders"), ProcessesJson(d.holders)}};
        if (d.hasUsbIds) {
            o.insert(QStringLiteral("vendorId"), Hex4(d.vendorId));
            o.insert(QStringLiteral("productId"), Hex4(d.productId));
        }
        devices.append(o);
    }
    root.insert(QStringLiteral("devices"), devices);
    root.insert(QStringLiteral("modemManager"), ProcessesJson(f.modemManager));
    root.insert(QStringLiteral("brltty"), ProcessesJson(f.brltty));
    root.insert(QStringLiteral("uninspectedProcesses"), f.uninspectedProcesses);
    if (f.probe) {
        root.insert(QStringLiteral("probe"),
                    QJsonObject{{QStringLiteral("port"), f.probe->port},
                                {QStringLiteral("opened"), f.probe->opened},
                                {QStringLiteral("answered"), f.probe->answered},
                                {QStringLiteral("error"), f.probe->error}});
    }
    QJsonArray problems;
    for (const Problem& p : report.problems) {
        problems.append(QJsonObject{{QStringLiteral("kind"), ProblemKindName(p.kind)},
                                    {QStringLiteral("device"), p.device},
                                    {QStringLiteral("message"), p.message},
                                    {QStringLiteral("fix"), p.fix}});
    }
    root.insert(QStringLiteral("problems"), problems);
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

} // namespace doctor

namespace doctor {

QString FormatPortsText(const MachineFacts& facts) {
    if (facts.devices.isEmpty())
        return QStringLiteral("No serial devices found. Plug in the meter's cable; 'pm3200-cli "
                              "doctor' tells more.\n");
    QString text;
    for (const DeviceFacts& d : facts.devices) {
        QStringList cols{d.path};
        cols << (d.description.isEmpty() ? QStringLiteral("-") : d.description);
        cols << (d.hasUsbIds ? UsbIdText(d) : QStringLiteral("-"));
        cols << (!d.exists   ? QStringLiteral("missing")
                 : d.canOpen ? QStringLiteral("may open: yes")
                             : QStringLiteral("may open: no (group %1)").arg(d.group));
        text += cols.join(QStringLiteral("  ")) + QLatin1Char('\n');
    }
    return text;
}

QByteArray FormatPortsJson(const MachineFacts& facts) {
    QJsonArray ports;
    for (const DeviceFacts& d : facts.devices) {
        QJsonObject o{{QStringLiteral("path"), d.path},
                      {QStringLiteral("description"), d.description},
                      {QStringLiteral("manufacturer"), d.manufacturer},
                      {QStringLiteral("exists"), d.exists},
                      {QStringLiteral("group"), d.group},
                      {QStringLiteral("canOpen"), d.canOpen}};
        if (d.hasUsbIds) {
            o.insert(QStringLiteral("vendorId"), Hex4(d.vendorId));
            o.insert(QStringLiteral("productId"), Hex4(d.productId));
        }
        ports.append(o);
    }
    return QJsonDocument(QJsonObject{{QStringLiteral("ports"), ports}})
        .toJson(QJsonDocument::Indented);
}

} // namespace doctor

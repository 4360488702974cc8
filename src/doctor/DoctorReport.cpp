#include "doctor/DoctorReport.h"

#include "doctor/DoctorTexts.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace doctor {
namespace {

const char kRulesFile[] = "/etc/udev/rules.d/99-pm3200-meter.rules";

QString T(const char* text) {
    return QString::fromUtf8(text);
}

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
    // The kernel's name of the device, not of a link to it.
    const QString name = (d.realPath.isEmpty() ? d.path : d.realPath).section(QLatin1Char('/'), -1);
    return QStringLiteral("SUBSYSTEM==\"tty\", KERNEL==\"%1\"").arg(name);
}

QString RuleInstall(const DoctorTexts& t, const QString& rule) {
    return QStringLiteral("echo '%1' | sudo tee -a %2\n"
                          "sudo udevadm control --reload-rules && sudo udevadm trigger\n")
               .arg(rule, QLatin1String(kRulesFile)) +
           T(t.ruleReplug);
}

QString ProcessList(const DoctorTexts& t, const QList<ProcessRef>& processes) {
    QStringList items;
    for (const ProcessRef& p : processes)
        items.append(T(t.process).arg(p.name.isEmpty() ? QStringLiteral("?") : p.name).arg(p.pid));
    return items.join(T(t.listSeparator));
}

bool IsHeldByModemManager(const DeviceFacts& d) {
    for (const ProcessRef& p : d.holders) {
        if (p.name == QLatin1String("ModemManager"))
            return true;
    }
    return false;
}

void AddDeviceProblems(const DoctorTexts& t, const MachineFacts& facts, const DeviceFacts& d,
                       QList<Problem>& out) {
    if (!d.exists) {
        out.append({ProblemKind::Missing, d.path, T(t.missing).arg(d.path), T(t.missingFix)});
        return;
    }
    if (!d.isCharDevice) {
        out.append({ProblemKind::NotSerial, d.path, T(t.notSerial).arg(d.path), T(t.notSerialFix)});
        return;
    }
    if (!d.canOpen) {
        const bool groupMayUse = (d.mode & 060) == 060 && d.group != QLatin1String("root");
        if (!groupMayUse) {
            const QString rule =
                RuleMatch(d) +
                QStringLiteral(", GROUP=\"%1\", MODE=\"0660\"").arg(facts.serialGroup);
            out.append({ProblemKind::GroupCannotUse, d.path,
                        T(t.noGroupMayUse).arg(d.path, d.owner, d.group, ModeText(d)),
                        RuleInstall(t, rule) + QLatin1Char('\n') +
                            T(t.noGroupMayUseJoin).arg(facts.serialGroup)});
        } else if (d.userInGroupDatabase && !d.userInGroupNow) {
            out.append({ProblemKind::NewLoginNeeded, d.path,
                        T(t.newLoginNeeded).arg(d.path, d.group),
                        T(t.newLoginNeededFix).arg(d.group)});
        } else if (!d.userInGroupNow) {
            out.append({ProblemKind::NotInGroup, d.path, T(t.notInGroup).arg(d.path, d.group),
                        T(t.notInGroupFix).arg(d.group)});
        } else {
            out.append(
                {ProblemKind::GroupCannotUse, d.path,
                 T(t.modeLetsGroupNot).arg(d.path, d.group, ModeText(d)),
                 T(t.modeLetsGroupNotFix).arg(d.path) + QLatin1Char('\n') +
                     RuleInstall(
                         t, RuleMatch(d) +
                                QStringLiteral(", GROUP=\"%1\", MODE=\"0660\"").arg(d.group))});
        }
    }
    if (!d.holders.isEmpty()) {
        QString fix;
        if (IsHeldByModemManager(d)) {
            fix = T(t.heldByModemManagerFix) + QLatin1Char('\n') +
                  RuleInstall(t, RuleMatch(d) + QStringLiteral(", ENV{ID_MM_DEVICE_IGNORE}=\"1\""));
        } else {
            QStringList pids;
            for (const ProcessRef& p : d.holders)
                pids.append(QString::number(p.pid));
            fix = T(t.heldFix).arg(pids.join(' '));
        }
        out.append(
            {ProblemKind::Held, d.path, T(t.held).arg(d.path, ProcessList(t, d.holders)), fix});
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

QString DeviceTitle(const DoctorTexts& t, const DeviceFacts& d) {
    QStringList about;
    if (!d.description.isEmpty())
        about.append(d.description);
    if (d.hasUsbIds)
        about.append(QStringLiteral("USB %1").arg(UsbIdText(d)));
    if (!d.driver.isEmpty())
        about.append(T(t.driver).arg(d.driver));
    return about.isEmpty() ? d.path
                           : d.path + QStringLiteral(" - ") + about.join(T(t.listSeparator));
}

QString AccessLine(const DoctorTexts& t, const DeviceFacts& d) {
    if (d.canOpen)
        return T(t.mayOpen);
    // A mode that lets no group in: joining the group would not help.
    if ((d.mode & 060) != 060)
        return T(t.mayNotOpenOwner).arg(d.owner, ModeText(d));
    if (d.userInGroupNow)
        return T(t.mayNotOpenMode).arg(d.group);
    if (d.userInGroupDatabase)
        return T(t.mayNotOpenLogin).arg(d.group);
    return T(t.mayNotOpenGroup).arg(d.group);
}

QStringList OnBoardDevices(const MachineFacts& f) {
    QStringList paths;
    for (const DeviceFacts& d : f.devices) {
        if (d.skipped == QLatin1String("on-board"))
            paths.append(d.path);
    }
    return paths;
}

// The port a probe or the scan found the meter on, "" when none.
QString FoundOn(const MachineFacts& f) {
    if (f.probe && f.probe->answered)
        return f.probe->port;
    for (const ProbeFacts& p : f.scan) {
        if (p.answered)
            return p.port;
    }
    return {};
}

bool MeterFound(const MachineFacts& f) {
    return !FoundOn(f).isEmpty();
}

int TriedCount(const MachineFacts& f) {
    int tried = 0;
    for (const DeviceFacts& d : f.devices) {
        if (d.skipped.isEmpty())
            ++tried;
    }
    return f.candidatesKnown ? int(f.candidates.size()) : tried;
}

QString ChecklistText(const DoctorTexts& t, const DoctorReport& report) {
    const MachineFacts& f = report.facts;
    QStringList lines;
    for (const CheckLine& line : Checklist(report)) {
        QString label;
        switch (line.kind) {
        case CheckKind::Devices:
            label = T(t.checkDevices).arg(f.devices.size()).arg(TriedCount(f));
            break;
        case CheckKind::Access:
            label = T(t.checkAccess);
            break;
        case CheckKind::Holders:
            label = T(t.checkHolders);
            break;
        case CheckKind::Services:
            label = T(t.checkServices);
            break;
        case CheckKind::Meter:
            label = T(t.checkMeter);
            break;
        }
        QString detail;
        if (line.status == CheckStatus::Problem && line.problems == 0)
            detail = T(t.scanNothing);
        else if (line.status == CheckStatus::Problem)
            detail = line.problems == 1 ? T(t.oneProblem) : T(t.manyProblems).arg(line.problems);
        else if (line.kind == CheckKind::Meter && line.status == CheckStatus::NotRun)
            detail = T(t.meterNotProbed);
        else if (line.kind == CheckKind::Meter)
            detail = T(t.meterFoundOn).arg(FoundOn(f));
        const QString status = line.status == CheckStatus::Ok        ? T(t.statusOk)
                               : line.status == CheckStatus::Problem ? T(t.statusProblem)
                                                                     : T(t.statusNotRun);
        lines << status + QLatin1Char(' ') + label +
                     (detail.isEmpty() ? QString() : T(t.checkDetail) + detail);
    }
    return lines.join(QLatin1Char('\n'));
}

QString ProbeResultText(const DoctorTexts& t, const ProbeFacts& p) {
    return !p.opened    ? T(t.probeCouldNotOpen).arg(p.error)
           : p.answered ? T(t.probeAnswered)
                        : T(t.probeNoAnswer);
}

QString ServiceLine(const DoctorTexts& t, const char* name, const QList<ProcessRef>& running) {
    return running.isEmpty()
               ? T(t.serviceNotRunning).arg(QLatin1String(name))
               : T(t.serviceRunning).arg(QLatin1String(name), ProcessList(t, running));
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
    case ProblemKind::NoCandidates:
        return QStringLiteral("no-candidates");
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

DoctorReport BuildDoctorReport(const MachineFacts& facts, UiLanguage language) {
    const DoctorTexts& t = LoadDoctorTexts(language);
    DoctorReport report;
    report.facts = facts;
    report.language = language;
    QList<Problem>& out = report.problems;
    if (facts.devices.isEmpty()) {
        out.append({ProblemKind::NoDevices, QString(), T(t.noDevices), T(t.noDevicesFix)});
    } else if (QStringList skipped = OnBoardDevices(facts);
               facts.candidatesKnown && facts.candidates.isEmpty() && !skipped.isEmpty()) {
        out.append({ProblemKind::NoCandidates, QString(),
                    T(t.noCandidates).arg(skipped.join(T(t.listSeparator))),
                    T(t.noCandidatesFix).arg(skipped.first())});
    }
    for (const DeviceFacts& d : facts.devices)
        AddDeviceProblems(t, facts, d, out);
    if (!facts.modemManager.isEmpty()) {
        const QString rules =
            UsbAdaptersRule(facts, QStringLiteral(", ENV{ID_MM_DEVICE_IGNORE}=\"1\""));
        out.append({ProblemKind::ModemManager, QString(),
                    T(t.modemManager).arg(ProcessList(t, facts.modemManager)),
                    rules.isEmpty() ? T(t.modemManagerFix)
                                    : T(t.modemManagerRulesFix) + QLatin1Char('\n') + rules +
                                          QLatin1Char('\n') + T(t.modemManagerRulesOr)});
    }
    if (!facts.brltty.isEmpty()) {
        out.append({ProblemKind::Brltty, QString(), T(t.brltty).arg(ProcessList(t, facts.brltty)),
                    T(t.brlttyFix)});
    }
    const auto addProbeProblem = [&](const ProbeFacts& p) {
        if (!p.opened) {
            out.append({ProblemKind::ProbeNotOpened, p.port,
                        T(t.probeNotOpened).arg(p.port, p.error),
                        T(t.probeNotOpenedFix).arg(p.port)});
        } else if (!p.answered) {
            out.append(
                {ProblemKind::NoAnswer, p.port, T(t.noAnswer).arg(p.port), T(t.noAnswerFix)});
        }
    };
    if (facts.probe)
        addProbeProblem(*facts.probe);
    // A scan that found the meter has no problem with the other ports' silence.
    if (facts.scanned && !MeterFound(facts)) {
        for (const ProbeFacts& p : facts.scan)
            addProbeProblem(p);
    }
    return report;
}

CheckKind CheckOf(ProblemKind kind) {
    switch (kind) {
    case ProblemKind::NoDevices:
    case ProblemKind::Missing:
    case ProblemKind::NotSerial:
    case ProblemKind::NoCandidates:
        return CheckKind::Devices;
    case ProblemKind::NotInGroup:
    case ProblemKind::NewLoginNeeded:
    case ProblemKind::GroupCannotUse:
        return CheckKind::Access;
    case ProblemKind::Held:
        return CheckKind::Holders;
    case ProblemKind::ModemManager:
    case ProblemKind::Brltty:
        return CheckKind::Services;
    case ProblemKind::NoAnswer:
    case ProblemKind::ProbeNotOpened:
        return CheckKind::Meter;
    }
    return CheckKind::Devices;
}

QString CheckKindName(CheckKind kind) {
    switch (kind) {
    case CheckKind::Devices:
        return QStringLiteral("devices");
    case CheckKind::Access:
        return QStringLiteral("access");
    case CheckKind::Holders:
        return QStringLiteral("holders");
    case CheckKind::Services:
        return QStringLiteral("services");
    case CheckKind::Meter:
        return QStringLiteral("meter");
    }
    return QStringLiteral("unknown");
}

QString CheckStatusName(CheckStatus status) {
    switch (status) {
    case CheckStatus::Ok:
        return QStringLiteral("ok");
    case CheckStatus::Problem:
        return QStringLiteral("problem");
    case CheckStatus::NotRun:
        return QStringLiteral("not-run");
    }
    return QStringLiteral("unknown");
}

QList<CheckLine> Checklist(const DoctorReport& report) {
    QList<CheckLine> lines;
    for (CheckKind kind : {CheckKind::Devices, CheckKind::Access, CheckKind::Holders,
                           CheckKind::Services, CheckKind::Meter}) {
        CheckLine line{kind, CheckStatus::Ok, 0};
        for (const Problem& p : report.problems) {
            if (CheckOf(p.kind) == kind)
                ++line.problems;
        }
        if (line.problems > 0)
            line.status = CheckStatus::Problem;
        else if (kind == CheckKind::Meter && !report.facts.probe && !report.facts.scanned)
            line.status = CheckStatus::NotRun;
        else if (kind == CheckKind::Meter && !MeterFound(report.facts))
            line.status = CheckStatus::Problem; // a scan with no port to try (told above)
        lines.append(line);
    }
    return lines;
}

QString FormatReportText(const DoctorReport& report) {
    const DoctorTexts& t = LoadDoctorTexts(report.language);
    const MachineFacts& f = report.facts;
    const QString indent = QStringLiteral("  ");
    const QString deeper = QStringLiteral("    ");
    QStringList lines;
    lines << T(t.title) << QString() << ChecklistText(t, report) << QString();
    lines << T(t.userLine)
                 .arg(f.user.name)
                 .arg(f.user.uid)
                 .arg(f.user.groupsNow.join(T(t.listSeparator)));
    lines << QString() << T(t.devicesHeading).arg(f.devices.size());
    if (f.devices.isEmpty())
        lines << indent + T(t.none);
    for (const DeviceFacts& d : f.devices) {
        lines << indent + DeviceTitle(t, d);
        if (!d.exists) {
            lines << deeper + T(t.doesNotExist);
            continue;
        }
        if (!d.realPath.isEmpty())
            lines << deeper + T(t.linkTo).arg(d.realPath);
        lines << deeper + T(t.ownerLine).arg(d.owner, d.group, ModeText(d));
        lines << deeper + AccessLine(t, d);
        lines << deeper +
                     T(t.heldBy).arg(d.holders.isEmpty() ? T(t.none) : ProcessList(t, d.holders));
        if (!d.peers.isEmpty())
            lines << deeper + T(t.peersLine).arg(ProcessList(t, d.peers));
        if (d.skipped == QLatin1String("on-board"))
            lines << deeper + T(t.skippedOnBoard);
        else if (!d.skipped.isEmpty())
            lines << deeper + T(t.skippedBeyondLimit);
    }
    if (f.uninspectedProcesses == 1)
        lines << indent + T(t.uninspectedOne);
    else if (f.uninspectedProcesses > 1)
        lines << indent + T(t.uninspected).arg(f.uninspectedProcesses);
    lines << QString() << ServiceLine(t, "ModemManager", f.modemManager)
          << ServiceLine(t, "brltty", f.brltty);
    if (f.probe)
        lines << QString() << T(t.probeLine).arg(f.probe->port, ProbeResultText(t, *f.probe));
    if (f.scanned) {
        lines << QString() << T(t.scanHeading).arg(f.scan.size());
        if (f.scan.isEmpty())
            lines << indent + T(t.scanNothing);
        for (const ProbeFacts& p : f.scan)
            lines << indent + p.port + QStringLiteral(": ") + ProbeResultText(t, p);
    }
    lines << QString();
    if (report.problems.isEmpty()) {
        lines << T(t.noProblems);
    } else {
        lines << T(t.problemsHeading).arg(report.problems.size());
        int n = 0;
        for (const Problem& p : report.problems) {
            lines << QStringLiteral("%1. %2").arg(++n).arg(p.message);
            const QStringList fix = p.fix.split(QLatin1Char('\n'));
            for (int i = 0; i < fix.size(); ++i)
                lines << (i == 0 ? T(t.fixLabel) : T(t.fixIndent)) + fix[i];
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
            {QStringLiteral("holders"), ProcessesJson(d.holders)},
            {QStringLiteral("peers"), ProcessesJson(d.peers)},
            {QStringLiteral("realPath"), d.realPath},
            {QStringLiteral("skipped"), d.skipped}};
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
    const auto probeJson = [](const ProbeFacts& p) {
        return QJsonObject{{QStringLiteral("port"), p.port},
                           {QStringLiteral("opened"), p.opened},
                           {QStringLiteral("answered"), p.answered},
                           {QStringLiteral("error"), p.error}};
    };
    if (f.probe)
        root.insert(QStringLiteral("probe"), probeJson(*f.probe));
    if (f.candidatesKnown)
        root.insert(QStringLiteral("candidates"), QJsonArray::fromStringList(f.candidates));
    if (f.scanned) {
        QJsonArray scan;
        for (const ProbeFacts& p : f.scan)
            scan.append(probeJson(p));
        root.insert(QStringLiteral("scan"), scan);
    }
    root.insert(QStringLiteral("meterFoundOn"), FoundOn(f));
    QJsonArray checks;
    for (const CheckLine& line : Checklist(report)) {
        checks.append(QJsonObject{{QStringLiteral("check"), CheckKindName(line.kind)},
                                  {QStringLiteral("status"), CheckStatusName(line.status)},
                                  {QStringLiteral("problems"), line.problems}});
    }
    root.insert(QStringLiteral("checks"), checks);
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
                 : (d.mode & 060) != 060
                     ? QStringLiteral("may open: no (only its owner %1)").arg(d.owner)
                     : QStringLiteral("may open: no (group %1)").arg(d.group));
        if (d.skipped == QLatin1String("on-board"))
            cols << QStringLiteral("skipped by the search (on-board port)");
        else if (!d.skipped.isEmpty())
            cols << QStringLiteral("skipped by the search (beyond the first 20 ports)");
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
                      {QStringLiteral("canOpen"), d.canOpen},
                      {QStringLiteral("skipped"), d.skipped}};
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

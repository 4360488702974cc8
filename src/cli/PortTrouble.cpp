#include "cli/PortTrouble.h"

#include "doctor/MachineProbe.h"
#include "text/GbkCodec.h"

#include <QFileInfo>

namespace cli {
namespace {

QString Join(const QStringList& ports) {
    return ports.join(QStringLiteral(", "));
}

QString Processes(const QList<doctor::ProcessRef>& processes, QStringList* pids) {
    QStringList names;
    for (const doctor::ProcessRef& p : processes) {
        names.append(QStringLiteral("%1 (pid %2)")
                         .arg(p.name.isEmpty() ? QStringLiteral("?") : p.name)
                         .arg(p.pid));
        pids->append(QString::number(p.pid));
    }
    return names.join(QStringLiteral(", "));
}

} // namespace

QList<HeldPort> HeldPorts(const QStringList& ports) {
    QList<HeldPort> held;
    for (const doctor::DeviceFacts& d : doctor::CollectPortFacts(ports)) {
        if (!d.holders.isEmpty())
            held.append({d.path, d.holders});
    }
    return held;
}

QString HeldText(const QList<HeldPort>& held) {
    QString text;
    for (const HeldPort& h : held) {
        QStringList pids;
        const QString names = Processes(h.holders, &pids);
        text += QStringLiteral("%1 is held by %2, which would take the meter's answers. Close that "
                               "program, or end it: kill %3\n")
                    .arg(h.port, names, pids.join(QLatin1Char(' ')));
    }
    return text;
}

QString NotFoundText(const QStringList& candidates, const DiscoveryResult& result,
                     const QList<HeldPort>& held) {
    if (candidates.isEmpty() && held.isEmpty())
        return QStringLiteral("No serial port was found to try. Plug in the meter's cable and "
                              "switch the meter on, or name its port with --port (the "
                              "on-board ttyS0 and ttyS1 are tried only when named); 'pm3200-cli "
                              "doctor' shows what this machine lists.\n");
    QStringList all = candidates;
    for (const HeldPort& h : held)
        all.append(h.port);
    QString text;
    if (all.size() > 1)
        text += QStringLiteral("No meter was found on %1.\n").arg(Join(all));
    text += HeldText(held);

    QStringList missing;
    QStringList notTerminal;
    QStringList failed;
    std::vector<CandidateRefusal> denied;
    QStringList busy;
    for (const CandidateRefusal& r : result.unopened) {
        if (r.error == FailureKind::NotFound)
            missing.append(r.port);
        else if (r.error == FailureKind::NotSerialDevice)
            notTerminal.append(r.port);
        else
            failed.append(r.port);
    }
    for (const CandidateRefusal& r : result.refused) {
        if (r.error == FailureKind::PermissionDenied)
            denied.push_back(r);
        else
            busy.append(r.port);
    }
    for (const QString& port : missing)
        text += QStringLiteral("%1 does not exist. Check the name (ls -l /dev/ttyUSB* "
                               "/dev/ttyACM*) and that the meter's cable is plugged in.\n")
                    .arg(port);
    for (const QString& port : notTerminal)
        text += QStringLiteral("%1 is not a terminal device, so no serial port. Name the meter's "
                               "port, for example /dev/ttyUSB0.\n")
                    .arg(port);
    if (!denied.empty())
        text += gbk::ToUnicode(DiscoveryFailureHint(denied, LANG_EN_GENERIC)) + QLatin1Char('\n');
    if (!busy.isEmpty()) {
        // Another program opened it for itself: name it when the system shows who.
        const QList<HeldPort> holders = HeldPorts(busy);
        QStringList unnamed = busy;
        for (const HeldPort& h : holders)
            unnamed.removeAll(h.port);
        text += HeldText(holders);
        if (!unnamed.isEmpty())
            text +=
                QStringLiteral("%1 is in use by another program. Close it, then run the command "
                               "again ('pm3200-cli doctor' names it when run with sudo).\n")
                    .arg(Join(unnamed));
    }
    if (!failed.isEmpty())
        text += QStringLiteral("%1 could not be opened or failed at once. Unplug the meter's cable "
                               "and plug it in again.\n")
                    .arg(Join(failed));
    if (!result.silent.isEmpty())
        text += QStringLiteral("No meter answered on %1. Switch the meter on and check that its "
                               "cable sits in this port.\n")
                    .arg(Join(result.silent));
    text += QStringLiteral("'pm3200-cli doctor --scan' checks every port and tells why one cannot "
                           "be used.\n");
    return text;
}

} // namespace cli

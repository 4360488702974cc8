#pragma once
// Reads the facts of this machine for the connection check: the serial devices the system lists
// (plus the paths given), their owners, groups and modes, whether this user may open them, the
// groups of this login and of the group database, which other processes hold them (/proc/*/fd)
// and whether ModemManager or brltty runs (/proc/*/comm). It opens no device.
//
// Thread ownership: none (a function; it may run on any thread).
#include "doctor/DoctorReport.h"
#include "doctor/MachineFacts.h"

#include <QStringList>

namespace doctor {

struct ProbeRoots {
    QString proc = QStringLiteral("/proc");
    QString sysClassTty = QStringLiteral("/sys/class/tty");
};

// extraPaths: devices to report besides the listed ones (ports named by the user; pseudo-
// terminals are never listed by the system). A path named twice is reported once.
MachineFacts CollectMachineFacts(const QStringList& extraPaths, const ProbeRoots& roots = {});

// The facts of one device path (as in CollectMachineFacts, without description and USB ids).
DeviceFacts CollectDeviceFacts(const QString& path, const ProbeRoots& roots = {});

// The facts of these device paths with the other processes that hold them (the line's other end
// of a pseudo-terminal kept apart as its peers): what a command checks before it talks to a port.
QList<DeviceFacts> CollectPortFacts(const QStringList& paths, const ProbeRoots& roots = {});

// A terminal device (a serial port, a pseudo-terminal): one the kernel lists as a tty. Other
// character devices (/dev/null) are open in many programs and are no one's to hold.
bool IsTerminalDevice(const DeviceFacts& device, const ProbeRoots& roots = {});

// Notes the ports the search tries; the devices of `facts` not among them are marked skipped,
// with the reason.
void MarkCandidates(MachineFacts& facts, const QStringList& candidates);

// The report for this machine now (no probe), in the given language.
DoctorReport CheckThisMachine(const QStringList& extraPaths, UiLanguage language = LANG_EN_GENERIC);
// The same with the ports the search tries: the devices it skips are told, and a machine whose
// search has nothing to try is a problem.
DoctorReport CheckThisMachine(const QStringList& extraPaths, const QStringList& candidates,
                              UiLanguage language);

} // namespace doctor

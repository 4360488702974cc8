#pragma once
// What this machine says about its serial devices, the user and the programs that take serial
// adapters: the input of the connection check. Collected by CollectMachineFacts (MachineProbe.h)
// or written by hand in tests, so that every problem case can be checked without the machine.
//
// Thread ownership: none (value types).
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace doctor {

struct ProcessRef {
    qint64 pid = 0;
    QString name; // /proc/<pid>/comm
    friend bool operator==(const ProcessRef&, const ProcessRef&) = default;
};

struct DeviceFacts {
    QString path;        // as listed or named (/dev/ttyUSB0)
    QString description; // the system's description of the device ("" when none)
    QString manufacturer;
    bool hasUsbIds = false;
    quint16 vendorId = 0;
    quint16 productId = 0;
    QString driver;      // the kernel driver (sysfs), "" when unknown
    bool exists = false; // stat() succeeded
    bool isCharDevice = false;
    QString owner;                    // user name of the device's owner
    QString group;                    // group name of the device
    unsigned mode = 0;                // permission bits (07777)
    bool canOpen = false;             // access(R_OK | W_OK) for this user
    bool userInGroupNow = false;      // the group is among the groups of this login
    bool userInGroupDatabase = false; // the group database lists the user in it
    QList<ProcessRef> holders;        // other processes that have the device open
    // A pseudo-terminal: the processes holding its other end (the meter's side of the line, a
    // simulator). They are no holders to end, even when they keep this end open too.
    QList<ProcessRef> peers;
    QString realPath; // the device a symbolic link leads to ("" when it is no link)
    // The port search (the Link button, pm3200-cli's commands) does not try this device:
    // "on-board" (ttyS0, ttyS1), "beyond-limit" (after the first 20 candidates); "" tried or
    // unknown.
    QString skipped;
    friend bool operator==(const DeviceFacts&, const DeviceFacts&) = default;
};

struct UserFacts {
    QString name;
    qint64 uid = -1;
    QStringList groupsNow; // the groups of this login
    friend bool operator==(const UserFacts&, const UserFacts&) = default;
};

// The answer to the link probe on one port, when the user asked for it.
struct ProbeFacts {
    QString port;
    bool opened = false;
    bool answered = false;
    // Why it could not be opened or was not probed ("" when it opened): "no such device",
    // "permission denied", "another program holds it", "not a terminal device", "held by
    // <processes>" (not probed, not to disturb that program), or the system's words.
    QString error;
    friend bool operator==(const ProbeFacts&, const ProbeFacts&) = default;
};

struct MachineFacts {
    UserFacts user;
    QList<DeviceFacts> devices;
    QList<ProcessRef> modemManager;                  // running ModemManager processes
    QList<ProcessRef> brltty;                        // running brltty processes
    QString serialGroup = QStringLiteral("dialout"); // the distribution's group for serial ports
    int uninspectedProcesses = 0; // processes whose open files /proc did not show
    std::optional<ProbeFacts> probe;
    // The ports the search tries, in order, when the caller knows them (the devices not among
    // them are marked skipped); with a scan, the probe of each of them.
    bool candidatesKnown = false;
    QStringList candidates;
    bool scanned = false;
    QList<ProbeFacts> scan;
    friend bool operator==(const MachineFacts&, const MachineFacts&) = default;
};

} // namespace doctor

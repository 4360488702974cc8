#include "doctor/MachineProbe.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSerialPortInfo>
#include <QSet>

#include <cerrno>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace doctor {
namespace {

QString UserName(uid_t uid) {
    const passwd* pw = getpwuid(uid);
    return pw ? QString::fromLocal8Bit(pw->pw_name) : QString::number(uid);
}

QString GroupName(gid_t gid) {
    const group* gr = getgrgid(gid);
    return gr ? QString::fromLocal8Bit(gr->gr_name) : QString::number(gid);
}

std::vector<gid_t> LoginGroups() {
    std::vector<gid_t> groups;
    const int n = getgroups(0, nullptr);
    if (n > 0) {
        groups.resize(static_cast<size_t>(n));
        const int got = getgroups(n, groups.data());
        groups.resize(got > 0 ? static_cast<size_t>(got) : 0);
    }
    groups.push_back(getegid());
    return groups;
}

bool InLoginGroups(gid_t gid) {
    for (gid_t g : LoginGroups()) {
        if (g == gid)
            return true;
    }
    return false;
}

// The group database (the group file through the name service): the user's primary group or a
// member list that names the user.
bool InGroupDatabase(gid_t gid) {
    const passwd* pw = getpwuid(getuid());
    if (!pw)
        return false;
    if (pw->pw_gid == gid)
        return true;
    const group* gr = getgrgid(gid);
    if (!gr || !gr->gr_mem)
        return false;
    for (char** member = gr->gr_mem; *member; ++member) {
        if (qstrcmp(*member, pw->pw_name) == 0)
            return true;
    }
    return false;
}

QString ReadTrimmed(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLocal8Bit(file.readAll()).trimmed();
}

QString Canonical(const QString& path) {
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? path : canonical;
}

QStringList ProcessIds(const QString& proc) {
    QStringList pids;
    const QStringList entries = QDir(proc).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool numeric = false;
        entry.toLongLong(&numeric);
        if (numeric)
            pids.append(entry);
    }
    return pids;
}

struct ProcessScan {
    // canonical device path -> the processes holding it
    QHash<QString, QList<ProcessRef>> holders;
    // pseudo-terminal slave path (/dev/pts/N) -> the processes holding its master
    QHash<QString, QList<ProcessRef>> peers;
    QList<ProcessRef> modemManager;
    QList<ProcessRef> brltty;
    int uninspected = 0;
};

// The pseudo-terminal whose master this descriptor is ("/dev/pts/3"), "" when it is none.
QString MasterOf(const QString& base, const QString& fd, const QString& target) {
    if (target != QLatin1String("/dev/ptmx") && target != QLatin1String("/dev/pts/ptmx"))
        return {};
    QFile info(base + QStringLiteral("/fdinfo/") + fd);
    if (!info.open(QIODevice::ReadOnly))
        return {};
    for (const QByteArray& line : info.readAll().split('\n')) {
        if (line.startsWith("tty-index:"))
            return QStringLiteral("/dev/pts/") + QString::fromLatin1(line.mid(10).trimmed());
    }
    return {};
}

ProcessScan ScanProcesses(const QString& proc, const QSet<QString>& devices) {
    ProcessScan scan;
    const qint64 self = getpid();
    for (const QString& pidText : ProcessIds(proc)) {
        const qint64 pid = pidText.toLongLong();
        const QString base = proc + QLatin1Char('/') + pidText;
        // A process that ended since the directory was listed has no name left: it is gone, not
        // hidden.
        if (!QFileInfo::exists(base + QStringLiteral("/comm")))
            continue;
        const QString name = ReadTrimmed(base + QStringLiteral("/comm"));
        if (name == QLatin1String("ModemManager"))
            scan.modemManager.append({pid, name});
        else if (name == QLatin1String("brltty"))
            scan.brltty.append({pid, name});
        if (pid == self || devices.isEmpty())
            continue;
        const QString fdDir = base + QStringLiteral("/fd");
        // Another user's open files are not ours to see (unless we are root); a process that
        // ends meanwhile is no unseen one.
        if (access(QFile::encodeName(fdDir).constData(), R_OK | X_OK) != 0) {
            if (errno == EACCES || errno == EPERM)
                ++scan.uninspected;
            continue;
        }
        QDir fds(fdDir);
        const QStringList entries =
            fds.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
        QSet<QString> seen;
        for (const QString& fd : entries) {
            const QString target = QFile::symLinkTarget(fds.filePath(fd));
            if (const QString slave = MasterOf(base, fd, target);
                !slave.isEmpty() && devices.contains(slave) && !seen.contains(target + slave)) {
                seen.insert(target + slave);
                scan.peers[slave].append({pid, name});
                continue;
            }
            if (!devices.contains(target) || seen.contains(target))
                continue;
            seen.insert(target);
            scan.holders[target].append({pid, name});
        }
    }
    return scan;
}

// The processes holding the device, without the line's other end.
QList<ProcessRef> HoldersBesides(const QList<ProcessRef>& holders, const QList<ProcessRef>& peers) {
    QList<ProcessRef> others;
    for (const ProcessRef& p : holders) {
        if (!peers.contains(p))
            others.append(p);
    }
    return others;
}

void AddProcessFacts(const ProcessScan& scan, const ProbeRoots& roots,
                     QList<DeviceFacts>& devices) {
    for (DeviceFacts& d : devices) {
        // Other character devices (/dev/null) are open everywhere and no one's to hold.
        if (!IsTerminalDevice(d, roots))
            continue;
        const QString id = Canonical(d.path);
        d.peers = scan.peers.value(id);
        d.holders = HoldersBesides(scan.holders.value(id), d.peers);
    }
}

QSet<QString> ExistingDevices(const QList<DeviceFacts>& devices) {
    QSet<QString> wanted;
    for (const DeviceFacts& d : devices) {
        if (d.exists)
            wanted.insert(Canonical(d.path));
    }
    return wanted;
}

QString SysfsDriver(const QString& path, const ProbeRoots& roots) {
    const QString name = QFileInfo(Canonical(path)).fileName();
    const QString link = QFile::symLinkTarget(roots.sysClassTty + QLatin1Char('/') + name +
                                              QStringLiteral("/device/driver"));
    return link.isEmpty() ? QString() : QFileInfo(link).fileName();
}

// Listed UART slots without hardware (sysfs type 0) are no devices.
bool HasNoHardware(const QString& portName, const ProbeRoots& roots) {
    return ReadTrimmed(roots.sysClassTty + QLatin1Char('/') + portName + QStringLiteral("/type")) ==
           QLatin1String("0");
}

QString DistributionSerialGroup() {
    if (getgrnam("dialout"))
        return QStringLiteral("dialout");
    if (getgrnam("uucp"))
        return QStringLiteral("uucp");
    return QStringLiteral("dialout");
}

} // namespace

DeviceFacts CollectDeviceFacts(const QString& path, const ProbeRoots& roots) {
    DeviceFacts d;
    d.path = path;
    struct stat st {};
    const QByteArray native = QFile::encodeName(path);
    if (stat(native.constData(), &st) != 0)
        return d;
    d.exists = true;
    d.isCharDevice = S_ISCHR(st.st_mode);
    d.owner = UserName(st.st_uid);
    d.group = GroupName(st.st_gid);
    d.mode = st.st_mode & 07777;
    d.canOpen = access(native.constData(), R_OK | W_OK) == 0;
    d.userInGroupNow = InLoginGroups(st.st_gid);
    d.userInGroupDatabase = InGroupDatabase(st.st_gid);
    d.driver = SysfsDriver(path, roots);
    if (const QString real = Canonical(path); real != QFileInfo(path).absoluteFilePath())
        d.realPath = real;
    return d;
}

bool IsTerminalDevice(const DeviceFacts& d, const ProbeRoots& roots) {
    if (!d.exists || !d.isCharDevice)
        return false;
    const QString real = d.realPath.isEmpty() ? QFileInfo(d.path).absoluteFilePath() : d.realPath;
    if (real.startsWith(QLatin1String("/dev/pts/")))
        return true;
    return QFileInfo::exists(roots.sysClassTty + QLatin1Char('/') + QFileInfo(real).fileName());
}

QList<DeviceFacts> CollectPortFacts(const QStringList& paths, const ProbeRoots& roots) {
    QList<DeviceFacts> devices;
    QSet<QString> seen;
    for (const QString& path : paths) {
        if (path.isEmpty() || seen.contains(Canonical(path)))
            continue;
        seen.insert(Canonical(path));
        devices.append(CollectDeviceFacts(path, roots));
    }
    AddProcessFacts(ScanProcesses(roots.proc, ExistingDevices(devices)), roots, devices);
    return devices;
}

void MarkCandidates(MachineFacts& facts, const QStringList& candidates) {
    // The port search tries at most this many ports (link/PortCandidates.h).
    constexpr qsizetype kSearchLimit = 20;
    facts.candidatesKnown = true;
    facts.candidates = candidates;
    QSet<QString> tried;
    for (const QString& c : candidates)
        tried.insert(Canonical(c));
    for (DeviceFacts& d : facts.devices) {
        if (tried.contains(Canonical(d.path))) {
            d.skipped.clear();
            continue;
        }
        // Other devices are not the search's to try unless the user names them (a pseudo-
        // terminal given to --probe): nothing to say about them.
        const QString name = QFileInfo(d.realPath.isEmpty() ? d.path : d.realPath).fileName();
        if (name == QLatin1String("ttyS0") || name == QLatin1String("ttyS1"))
            d.skipped = QStringLiteral("on-board");
        else if (candidates.size() >= kSearchLimit)
            d.skipped = QStringLiteral("beyond-limit");
        else
            d.skipped.clear();
    }
}

MachineFacts CollectMachineFacts(const QStringList& extraPaths, const ProbeRoots& roots) {
    MachineFacts facts;
    facts.user.uid = getuid();
    facts.user.name = UserName(getuid());
    for (gid_t g : LoginGroups()) {
        const QString name = GroupName(g);
        if (!facts.user.groupsNow.contains(name))
            facts.user.groupsNow.append(name);
    }
    facts.serialGroup = DistributionSerialGroup();

    QSet<QString> seen;
    const QList<QSerialPortInfo> listed = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo& info : listed) {
        const QString path = info.systemLocation();
        if (path.isEmpty() || HasNoHardware(info.portName(), roots) ||
            seen.contains(Canonical(path)))
            continue;
        seen.insert(Canonical(path));
        DeviceFacts d = CollectDeviceFacts(path, roots);
        d.description = info.description();
        d.manufacturer = info.manufacturer();
        d.hasUsbIds = info.hasVendorIdentifier() && info.hasProductIdentifier();
        d.vendorId = info.vendorIdentifier();
        d.productId = info.productIdentifier();
        facts.devices.append(d);
    }
    for (const QString& path : extraPaths) {
        if (path.isEmpty() || seen.contains(Canonical(path)))
            continue;
        seen.insert(Canonical(path));
        facts.devices.append(CollectDeviceFacts(path, roots));
    }

    const ProcessScan scan = ScanProcesses(roots.proc, ExistingDevices(facts.devices));
    AddProcessFacts(scan, roots, facts.devices);
    facts.modemManager = scan.modemManager;
    facts.brltty = scan.brltty;
    facts.uninspectedProcesses = scan.uninspected;
    return facts;
}

DoctorReport CheckThisMachine(const QStringList& extraPaths, UiLanguage language) {
    return BuildDoctorReport(CollectMachineFacts(extraPaths), language);
}

DoctorReport CheckThisMachine(const QStringList& extraPaths, const QStringList& candidates,
                              UiLanguage language) {
    MachineFacts facts = CollectMachineFacts(extraPaths + candidates);
    MarkCandidates(facts, candidates);
    return BuildDoctorReport(facts, language);
}

} // namespace doctor

#include "doctor/MachineProbe.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSerialPortInfo>
#include <QSet>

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
    QList<ProcessRef> modemManager;
    QList<ProcessRef> brltty;
    int uninspected = 0;
};

ProcessScan ScanProcesses(const QString& proc, const QSet<QString>& devices) {
    ProcessScan scan;
    const qint64 self = getpid();
    for (const QString& pidText : ProcessIds(proc)) {
        const qint64 pid = pidText.toLongLong();
        const QString base = proc + QLatin1Char('/') + pidText;
        const QString name = ReadTrimmed(base + QStringLiteral("/comm"));
        if (name == QLatin1String("ModemManager"))
            scan.modemManager.append({pid, name});
        else if (name == QLatin1String("brltty"))
            scan.brltty.append({pid, name});
        if (pid == self || devices.isEmpty())
            continue;
        const QString fdDir = base + QStringLiteral("/fd");
        // Another user's open files are not ours to see (unless we are root).
        if (access(QFile::encodeName(fdDir).constData(), R_OK | X_OK) != 0) {
            ++scan.uninspected;
            continue;
        }
        QDir fds(fdDir);
        const QStringList entries =
            fds.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
        QSet<QString> seen;
        for (const QString& fd : entries) {
            const QString target = QFile::symLinkTarget(fds.filePath(fd));
            if (!devices.contains(target) || seen.contains(target))
                continue;
            seen.insert(target);
            scan.holders[target].append({pid, name});
        }
    }
    return scan;
}

QString Canonical(const QString& path) {
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? path : canonical;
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
    return d;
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

    QSet<QString> wanted;
    for (const DeviceFacts& d : facts.devices) {
        if (d.exists)
            wanted.insert(Canonical(d.path));
    }
    ProcessScan scan = ScanProcesses(roots.proc, wanted);
    for (DeviceFacts& d : facts.devices)
        d.holders = scan.holders.value(Canonical(d.path));
    facts.modemManager = scan.modemManager;
    facts.brltty = scan.brltty;
    facts.uninspectedProcesses = scan.uninspected;
    return facts;
}

DoctorReport CheckThisMachine(const QStringList& extraPaths, UiLanguage language) {
    return BuildDoctorReport(CollectMachineFacts(extraPaths), language);
}

} // namespace doctor

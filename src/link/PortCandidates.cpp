#include "link/PortCandidates.h"

#include "common/IniFile.h"
#ifdef Q_OS_WIN
#include "serial/WindowsPorts.h"
#endif

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QSerialPortInfo>
#include <algorithm>

namespace {

// A name split into the text before its trailing number and that number (-1: none).
struct NameKey {
    QString stem;
    qlonglong number = -1;
};

NameKey KeyOf(const QString& path) {
    qsizetype end = path.size();
    qsizetype begin = end;
    while (begin > 0 && path.at(begin - 1).isDigit())
        --begin;
    NameKey key;
    key.stem = path.left(begin);
    if (begin < end) {
        bool ok = false;
        key.number = QStringView(path).mid(begin).toLongLong(&ok);
        if (!ok)
            key.stem = path, key.number = -1;
    }
    return key;
}

bool PathLess(const QString& a, const QString& b) {
    const NameKey ka = KeyOf(a);
    const NameKey kb = KeyOf(b);
    if (ka.stem != kb.stem)
        return ka.stem < kb.stem;
    if (ka.number != kb.number)
        return ka.number < kb.number;
    return a < b;
}

bool IsOnBoardPort(const QString& path) {
    const QString name = QFileInfo(path).fileName();
    return name == QLatin1String("ttyS0") || name == QLatin1String("ttyS1");
}

// The identity of a port for de-duplication: its real device path when it exists.
QString Identity(const QString& path) {
#ifdef Q_OS_WIN
    return path.toUpper(); // port names are no files there
#else
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? path : canonical;
#endif
}

class CandidateList {
public:
    bool Full() const { return m_ports.size() >= kMaxPortCandidates; }
    void Add(const QString& port) {
        if (port.isEmpty() || Full())
            return;
        const QString id = Identity(port);
        if (m_ids.contains(id))
            return;
        m_ids.append(id);
        m_ports.append(port);
    }
    QStringList Take() { return std::move(m_ports); }

private:
    QStringList m_ports;
    QStringList m_ids;
};

// The user's ports: the command line first, then config.ini.
QStringList UserPorts(const PortCandidateSources& sources) {
    QStringList ports = sources.commandLinePorts;
    if (!sources.configPath.isEmpty())
        ports += ConfiguredPorts(sources.configPath);
    return ports;
}

} // namespace

QString WindowsPortName(int number) {
    return number <= 9 ? QStringLiteral("COM%1").arg(number)
                       : QStringLiteral("\\\\.\\COM%1").arg(number);
}

QStringList WindowsCandidateNames() {
    QStringList names;
    for (int n = 0; n <= 19; ++n) {
        if (n == 1 || n == 2)
            continue;
        names.append(WindowsPortName(n));
    }
    return names;
}

QStringList SystemSerialDevices() {
    QStringList devices;
    const QList<QSerialPortInfo> ports = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo& info : ports) {
        const QString path = info.systemLocation();
        if (path.isEmpty())
            continue;
        // Some kernels list on-board UART slots without hardware; their sysfs type is 0.
        QFile type(QStringLiteral("/sys/class/tty/%1/type").arg(info.portName()));
        if (type.open(QIODevice::ReadOnly) && type.readAll().trimmed() == "0")
            continue;
        devices.append(path);
    }
    return devices;
}

QStringList MergePortCandidates(const QStringList& userPorts, const QStringList& systemDevices) {
    CandidateList list;
    for (const QString& port : userPorts)
        list.Add(port.trimmed());
    QStringList system;
    for (const QString& device : systemDevices) {
        if (!IsOnBoardPort(device))
            system.append(device);
    }
    std::sort(system.begin(), system.end(), PathLess);
    for (const QString& device : system)
        list.Add(device);
    return list.Take();
}

QStringList ConfiguredPorts(const QString& configPath) {
    const QByteArray value = CIniFile(configPath).ReadString("config", "ports", "");
    QStringList ports;
    for (const QByteArray& item : value.split(',')) {
        const QByteArray path = item.trimmed();
        if (!path.isEmpty())
            ports.append(QFile::decodeName(path));
    }
    return ports;
}

QStringList PortCandidates(const PortCandidateSources& sources) {
#ifdef Q_OS_WIN
    CandidateList list;
    for (const QString& port : UserPorts(sources))
        list.Add(port.trimmed());
    if (sources.systemPorts) {
        // The ports the registry lists, then the classic numbers (serial/WindowsPorts.h).
        for (const std::string& port : serial::WindowsPortCandidates(serial::RegistrySerialPorts()))
            list.Add(QString::fromStdString(port));
    }
    return list.Take();
#else
    return MergePortCandidates(UserPorts(sources),
                               sources.systemPorts ? SystemSerialDevices() : QStringList());
#endif
}

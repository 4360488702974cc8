#include "link/DiscoverMeter.h"

#include "common/ProgramState.h"
#include "link/Protocol.h"
#include "text/GbkCodec.h"

#include <QMap>
#include <utility>

namespace {

class CComPortLink final : public ILinkPort {
public:
    explicit CComPortLink(CComPort& port) : m_port(port) {}
    Outcome Open(IComPortOwner* owner, const QString& portName, const LineSettings& line) override {
        const PortOpenResult opened = m_port.Open(owner, portName.toStdString(), line);
        if (opened)
            return Outcome::Success();
        return Outcome::Failure(opened.Kind(), QString::fromStdString(opened.Detail()),
                                opened.SystemError());
    }
    DeviceAccess LastOpenDeviceAccess() const override { return m_port.LastOpenDeviceAccess(); }
    bool StartMonitoring() override { return m_port.StartMonitoring(); }
    void Write(const QByteArray& text) override {
        m_port.Write({text.constData(), static_cast<std::size_t>(text.size())});
    }
    void Close() override { m_port.Close(); }

private:
    CComPort& m_port;
};

QString JoinPorts(const QStringList& ports) {
    return ports.join(QStringLiteral(", "));
}

// Whether joining the device's group would let a user open it: the group may read and write,
// and it is not the superuser's group (which no user should join for a port).
bool GroupGivesAccess(const DeviceAccess& access) {
    return access.known && (access.mode & 060) == 060 && access.gid != 0;
}

QString ModeText(unsigned mode) {
    return QStringLiteral("%1").arg(mode, 4, 8, QLatin1Char('0'));
}

// The device's owner and mode do not let a user in by a group: a udev rule must.
QString OwnerLine(const QStringList& ports, const DeviceAccess& access, bool chinese) {
    const QString list = JoinPorts(ports);
    return chinese
               ? QString::fromUtf8("没有权限打开 %1。该设备属于用户 \"%2\"、用户组 \"%3\"，权限为 "
                                   "%4，加入用户组也无法使用。请为该适配器添加 udev 规则"
                                   "（例如 GROUP=\"dialout\", MODE=\"0660\"），"
                                   "然后重新插入适配器。")
                     .arg(list, QString::fromStdString(access.owner),
                          QString::fromStdString(access.group), ModeText(access.mode))
               : QStringLiteral("No permission to open %1. The device belongs to user \"%2\" "
                                "and group \"%3\" with mode %4, so no group membership "
                                "gives access. Add a udev rule for the adapter (for example "
                                "GROUP=\"dialout\", MODE=\"0660\"), then plug it in "
                                "again.")
                     .arg(list, QString::fromStdString(access.owner),
                          QString::fromStdString(access.group), ModeText(access.mode));
}

QString PermissionLine(const QStringList& ports, const QString& group, bool chinese) {
    const QString list = JoinPorts(ports);
#ifdef Q_OS_WIN
    Q_UNUSED(group);
    return chinese ? QString::fromUtf8("没有权限打开 %1。请以有权使用该端口的用户身份运行本程序。")
                         .arg(list)
                   : QStringLiteral("No permission to open %1. Run the program as a user who may "
                                    "use the port.")
                         .arg(list);
#else
    if (group.isEmpty()) {
        return chinese ? QString::fromUtf8("没有权限打开 %1。请将当前用户加入拥有该设备的用户组，"
                                           "然后注销并重新登录。")
                             .arg(list)
                       : QStringLiteral("No permission to open %1. Add your user to the group "
                                        "that owns the device, then log out and log in again.")
                             .arg(list);
    }
    return chinese ? QString::fromUtf8("没有权限打开 %1。请将当前用户加入用户组 \"%2\"（例如：sudo "
                                       "usermod -aG %2 $USER），然后注销并重新登录。")
                         .arg(list, group)
                   : QStringLiteral("No permission to open %1. Add your user to the group \"%2\" "
                                    "(for example: sudo usermod -aG %2 $USER), then log out and "
                                    "log in again.")
                         .arg(list, group);
#endif
}

QString BusyLine(const QStringList& ports, bool chinese) {
    const QString list = JoinPorts(ports);
    return chinese
               ? QString::fromUtf8("%1 正被其他程序占用。请关闭该程序后再按“设备连接”。").arg(list)
               : QStringLiteral("%1 is in use by another program. Close that program, then "
                                "press Link again.")
                     .arg(list);
}

} // namespace

ILinkPort& DefaultLinkPort() {
    static CComPortLink link(g_comPort);
    return link;
}

std::unique_ptr<ILinkPort> MakeComPortLink(CComPort& port) {
    return std::make_unique<CComPortLink>(port);
}

QByteArray DiscoveryFailureHint(const std::vector<CandidateRefusal>& refused, UiLanguage language) {
    if (refused.empty() || !(IsChinese(language) || IsEnglish(language)))
        return {};
    const bool chinese = IsChinese(language);
    // Ports that need the same advice share a line; ordered by the advice: a stable text.
    struct Denied {
        DeviceAccess access;
        QStringList ports;
    };
    QMap<QString, Denied> denied;
    QStringList busy;
    for (const CandidateRefusal& r : refused) {
        if (r.error == FailureKind::PermissionDenied) {
            const QString key =
                !r.access.known ? QStringLiteral("?")
                : GroupGivesAccess(r.access)
                    ? QStringLiteral("g:") + QString::fromStdString(r.access.group)
                    : QStringLiteral("o:%1:%2:%3")
                          .arg(QString::fromStdString(r.access.owner),
                               QString::fromStdString(r.access.group), ModeText(r.access.mode));
            Denied& entry = denied[key];
            entry.access = r.access;
            entry.ports.append(r.port);
        } else if (r.error == FailureKind::Busy) {
            busy.append(r.port);
        }
    }
    QStringList lines;
    for (const Denied& entry : denied) {
        if (entry.access.known && !GroupGivesAccess(entry.access))
            lines.append(OwnerLine(entry.ports, entry.access, chinese));
        else
            lines.append(PermissionLine(
                entry.ports,
                entry.access.known ? QString::fromStdString(entry.access.group) : QString(),
                chinese));
    }
    if (!busy.isEmpty())
        lines.append(BusyLine(busy, chinese));
    return gbk::FromUnicode(lines.join(QLatin1Char('\n')));
}

QByteArray ConnectionCheckPointer(UiLanguage language) {
    if (IsChinese(language))
        return gbk::FromUtf8("帮助 > 连接检查 会说明为何找不到仪表以及如何解决。");
    if (IsEnglish(language))
        return "Help > Connection check tells why the meter was not found and how to fix it.";
    return {};
}

CDiscoverMeter::CDiscoverMeter(ILinkPort& port, IComPortOwner& owner)
    : m_port(port), m_owner(owner) {}

CDiscoverMeter::~CDiscoverMeter() {
    Stop();
}

bool CDiscoverMeter::Start(QStringList candidates, FinishedCallback finished) {
    if (m_running.load())
        return false;
    Join();
    {
        std::lock_guard lock(m_mutex);
        m_stop = false;
        m_result.reset();
    }
    m_running.store(true);
    m_thread = std::thread([this, candidates = std::move(candidates),
                            finished = std::move(finished), wait = m_probeWait] {
        std::optional<DiscoveryResult> result = Run(candidates, wait);
        if (result) {
            {
                std::lock_guard lock(m_mutex);
                m_result = std::move(result);
            }
            finished();
        }
        m_running.store(false);
    });
    return true;
}

std::optional<DiscoveryResult> CDiscoverMeter::TakeResult() {
    std::lock_guard lock(m_mutex);
    return std::exchange(m_result, std::nullopt);
}

void CDiscoverMeter::Stop() {
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    Join();
}

void CDiscoverMeter::Join() {
    if (m_thread.joinable())
        m_thread.join();
}

bool CDiscoverMeter::WaitOrStop(std::chrono::milliseconds wait) {
    std::unique_lock lock(m_mutex);
    return !m_wake.wait_for(lock, wait, [this] { return m_stop; });
}

std::optional<DiscoveryResult> CDiscoverMeter::Run(const QStringList& candidates,
                                                   std::chrono::milliseconds probeWait) {
    DiscoveryResult result;
    for (const QString& name : candidates) {
        if (!WaitOrStop(std::chrono::milliseconds(0)))
            return std::nullopt;
        // An answer or a failure counts only for the candidate being probed: what the previous
        // candidate delivered before it was closed must not be taken for this one. (A closed
        // port delivers nothing more, so nothing of this candidate can come before the reset.)
        g_bConnected.store(false);
        m_candidateFailed.store(false);
        const Outcome opened = m_port.Open(&m_owner, name, protocol::kMeterLine);
        if (!opened) {
            const FailureKind error = opened.Kind();
            if (error == FailureKind::PermissionDenied || error == FailureKind::Busy) {
                result.refused.push_back({name, error,
                                          error == FailureKind::PermissionDenied
                                              ? m_port.LastOpenDeviceAccess()
                                              : DeviceAccess{}});
            } else {
                result.unopened.push_back({name, error, DeviceAccess{}});
            }
            continue;
        }
        if (!m_port.StartMonitoring()) {
            m_port.Close();
            result.unopened.push_back({name, FailureKind::Io, DeviceAccess{}});
            continue;
        }
        for (int attempt = 0; attempt < kProbeTries; ++attempt) {
            m_port.Write(protocol::ProbeCommand());
            if (!WaitOrStop(probeWait)) {
                m_port.Close();
                return std::nullopt;
            }
            if (m_candidateFailed.load())
                break;
            if (g_bConnected.load()) {
                result.connected = true;
                result.port = name;
                return result;
            }
        }
        m_port.Close();
        if (m_candidateFailed.load())
            result.unopened.push_back({name, FailureKind::Io, DeviceAccess{}});
        else
            result.silent.append(name);
    }
    return result;
}

#include "SerialTestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <thread>
#include <time.h>
#include <unistd.h>

namespace serialtest {

bool WaitUntil(const std::function<bool()>& pred, std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (pred())
            return true;
        if (std::chrono::steady_clock::now() > end)
            return pred();
        std::this_thread::sleep_for(1ms);
    }
}

void SpinFor(std::chrono::milliseconds time) {
    const auto end = std::chrono::steady_clock::now() + time;
    while (std::chrono::steady_clock::now() < end) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        std::this_thread::sleep_for(1ms);
    }
}

PortOpenResult OpenMeter(CComPort& port, IComPortOwner* owner, const QString& path) {
    return port.Open(owner, path.toStdString(), LineSettings{9600, 'N', 8, 1});
}

bool OpenMeterLine(CComPort& port, IComPortOwner* owner, const QString& path) {
    return OpenMeter(port, owner, path).Ok();
}

metersim::Options Records(int records, std::uint32_t seed) {
    metersim::Options o;
    o.records = records;
    o.seed = seed;
    return o;
}

QByteArray Joined(const std::vector<QByteArray>& parts) {
    QByteArray all;
    for (const QByteArray& p : parts)
        all += p;
    return all;
}

namespace {

bool BecomeNobody() {
    const passwd* pw = getpwnam("nobody");
    if (!pw)
        return false;
    return setgroups(0, nullptr) == 0 && setgid(pw->pw_gid) == 0 && setuid(pw->pw_uid) == 0;
}

bool ReadAll(int fd, QByteArray& out) {
    char buf[256];
    for (;;) {
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n > 0)
            out.append(buf, n);
        else if (n == 0)
            return true;
        else if (errno != EINTR)
            return false;
    }
}

} // namespace

bool CanBecomeNobody() {
    return getuid() == 0 && getpwnam("nobody") != nullptr;
}

std::optional<ChildOpen> OpenAsNobody(const QString& path) {
    if (!CanBecomeNobody())
        return std::nullopt;
    const QByteArray native = path.toLocal8Bit();
    int fds[2];
    if (pipe(fds) != 0)
        return std::nullopt;
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        if (!BecomeNobody()) {
            (void)!write(fds[1], "X", 1);
            _exit(3);
        }
        QByteArray reply;
        {
            CComPort port;
            const PortOpenResult opened = port.Open(nullptr, native.toStdString(), LineSettings{});
            reply = (opened ? "1" : "0") + QByteArray::number(static_cast<int>(opened.Kind())) +
                    ":" + QByteArray::fromStdString(port.LastOpenDeviceAccess().group);
        }
        (void)!write(fds[1], reply.constData(), static_cast<size_t>(reply.size()));
        _exit(0);
    }
    close(fds[1]);
    if (pid < 0) {
        close(fds[0]);
        return std::nullopt;
    }
    QByteArray reply;
    ReadAll(fds[0], reply);
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || reply.size() < 3)
        return std::nullopt;
    ChildOpen result;
    result.opened = reply[0] == '1';
    const qsizetype colon = reply.indexOf(':');
    result.error = static_cast<FailureKind>(reply.mid(1, colon - 1).toInt());
    result.group = QString::fromUtf8(reply.mid(colon + 1));
    return result;
}

ForeignLock::ForeignLock(const QString& path) {
    const QByteArray native = path.toLocal8Bit();
    int ready[2], release[2];
    if (pipe(ready) != 0)
        return;
    if (pipe(release) != 0) {
        close(ready[0]);
        close(ready[1]);
        return;
    }
    m_pid = fork();
    if (m_pid == 0) {
        close(ready[0]);
        close(release[1]);
        const int fd = open(native.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        const bool locked = fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0;
        (void)!write(ready[1], locked ? "1" : "0", 1);
        char c;
        while (read(release[0], &c, 1) < 0 && errno == EINTR) {
        }
        _exit(0);
    }
    close(ready[1]);
    close(release[0]);
    m_release = release[1];
    char c = '0';
    while (read(ready[0], &c, 1) < 0 && errno == EINTR) {
    }
    close(ready[0]);
    m_held = m_pid > 0 && c == '1';
}

ForeignLock::~ForeignLock() {
    if (m_release >= 0)
        close(m_release);
    if (m_pid > 0) {
        int status;
        waitpid(m_pid, &status, 0);
    }
}

ChildProcess::~ChildProcess() {
    if (m_pid > 0 && !m_exited) {
        kill(m_pid, SIGKILL);
        int status;
        waitpid(m_pid, &status, 0);
    }
    if (m_out >= 0)
        close(m_out);
}

bool ChildProcess::Start(const QString& program, const QStringList& args,
                         const QStringList& extraEnv) {
    // Everything the child needs is prepared before fork: after it only exec is called.
    std::vector<QByteArray> argStore{program.toLocal8Bit()};
    for (const QString& a : args)
        argStore.push_back(a.toLocal8Bit());
    std::vector<QByteArray> envStore;
    for (char** e = environ; *e; ++e)
        envStore.emplace_back(*e);
    for (const QString& e : extraEnv)
        envStore.push_back(e.toLocal8Bit());
    std::vector<char*> argv, envp;
    for (QByteArray& a : argStore)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    for (QByteArray& e : envStore)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return false;
    m_pid = fork();
    if (m_pid == 0) {
        dup2(fds[1], 1);
        dup2(fds[1], 2);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    close(fds[1]);
    if (m_pid < 0) {
        close(fds[0]);
        return false;
    }
    m_out = fds[0];
    fcntl(m_out, F_SETFL, O_NONBLOCK);
    return true;
}

void ChildProcess::Pump(int timeoutMs) {
    if (m_out < 0)
        return;
    pollfd p{m_out, POLLIN, 0};
    if (poll(&p, 1, timeoutMs) <= 0)
        return;
    char buf[4096];
    for (;;) {
        const ssize_t n = read(m_out, buf, sizeof buf);
        if (n > 0) {
            m_buffer.append(buf, n);
            continue;
        }
        if (n == 0) {
            close(m_out);
            m_out = -1;
        }
        return;
    }
}

QByteArray ChildProcess::ReadLine(std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!m_buffer.contains('\n') && m_out >= 0 && std::chrono::steady_clock::now() < end)
        Pump(20);
    const qsizetype nl = m_buffer.indexOf('\n');
    if (nl < 0)
        return {};
    const QByteArray line = m_buffer.left(nl);
    m_buffer.remove(0, nl + 1);
    return line;
}

void ChildProcess::Signal(int sig) {
    if (m_pid > 0 && !m_exited)
        kill(m_pid, sig);
}

bool ChildProcess::Wait(std::chrono::milliseconds timeout) {
    if (m_pid <= 0)
        return false;
    const auto end = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        int status = 0;
        const pid_t r = waitpid(m_pid, &status, WNOHANG);
        if (r == m_pid) {
            m_exited = true;
            m_exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            return true;
        }
        if (std::chrono::steady_clock::now() > end) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, &status, 0);
            m_exited = true;
            m_exitCode = -1;
            return false;
        }
        Pump(10);
    }
}

QByteArray ChildProcess::Output() {
    Pump(0);
    return m_buffer;
}

int DescriptorsOn(const QString& devicePath) {
    int n = 0;
    const QDir dir(QStringLiteral("/proc/self/fd"));
    for (const QString& entry :
         dir.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        char target[PATH_MAX];
        const QByteArray link = dir.filePath(entry).toLocal8Bit();
        const ssize_t len = readlink(link.constData(), target, sizeof target - 1);
        const QString name = len > 0 ? QString::fromLocal8Bit(target, len) : QString();
        if (name == devicePath || name.startsWith(devicePath + QLatin1Char(' ')))
            ++n;
    }
    return n;
}

double ProcessCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1000.0 + static_cast<double>(ts.tv_nsec) / 1e6;
}

} // namespace serialtest

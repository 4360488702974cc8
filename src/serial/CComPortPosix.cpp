#include "serial/PortCore.h"

#include "serial/SerialDevice.h"

#include <cerrno>
#include <mutex>
#include <optional>
#include <poll.h>
#include <sys/eventfd.h>
#include <thread>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::size_t kReadChunk = 64 * 1024;
constexpr int kChunksPerWake = 8;

void Signal(int eventFd) {
    if (eventFd >= 0)
        (void)eventfd_write(eventFd, 1);
}

void Reset(int eventFd) {
    eventfd_t value;
    if (eventFd >= 0)
        (void)eventfd_read(eventFd, &value); // non-blocking: fails when already clear
}

bool IsHangUpError(int e) {
    return e == EIO || e == ENXIO || e == ENODEV || e == EBADF;
}

// The termios side of the port (the shared part: CComPort.cpp; the guarantees: CComPort.h).
// Thread ownership: fd, lastAccess and the two wake-ups are guarded by mutex. While a monitor
// thread runs, it alone does I/O on fd and closes it; otherwise the caller of Open, Close or the
// destructor does, under mutex. The wake-ups are made by the first open and live until the
// destructor.
struct PosixPort final : serial::PortCore {
    ~PosixPort() override;
    DeviceAccess LastOpenDeviceAccess() const override;

    bool HasPortLocked() const override { return fd >= 0; }
    bool HasWakeUpLocked(WakeUp which) const override { return WakeUpFd(which) >= 0; }
    void SignalLocked(WakeUp which) override { Signal(WakeUpFd(which)); }
    void ResetWriteWakeUpLocked() override { Reset(writeFd); }
    void ClosePortLocked() override;
    PortOpenResult OpenPortLocked(const std::string& name, const LineSettings& line,
                                  std::optional<PortError>* stepFailure) override;
    std::thread StartMonitorLocked(std::uint64_t gen) override;

    int WakeUpFd(WakeUp which) const { return which == WakeUp::Stop ? stopFd : writeFd; }
    void Monitor(int portFd, std::uint64_t gen);
    // Whether a read that came back with n bytes (errno e) after poll() saw revents ends the
    // link. A read of nothing is no hang-up by itself: another reader may have taken the bytes.
    static bool EndsTheLink(ssize_t n, int e, short revents);
    enum class WriteResult { Done, Stop, Failed };
    WriteResult PerformWrite(int portFd, std::uint64_t gen);
    void ClosePortFromThread(int portFd);

    int fd = -1;
    DeviceAccess lastAccess;
    int stopFd = -1;  // wakes the monitor thread to close the port and end
    int writeFd = -1; // wakes it to perform the pending write
};

void PosixPort::ClosePortLocked() {
    if (fd >= 0)
        serial::CloseDevice(fd);
    fd = -1;
}

void PosixPort::ClosePortFromThread(int portFd) {
    std::lock_guard lock(mutex);
    serial::CloseDevice(portFd);
    if (fd == portFd)
        fd = -1;
}

PosixPort::WriteResult PosixPort::PerformWrite(int portFd, std::uint64_t gen) {
    const std::optional<std::string> text = TakeWrite();
    if (!text)
        return WriteResult::Done;
    // Every command starts on an empty line: nothing unread in the driver or in our queue.
    serial::Purge(portFd);
    events->Discard(gen);

    const char* data = text->data();
    std::size_t left = text->size();
    while (left > 0) {
        const ssize_t n = ::write(portFd, data, left);
        if (n > 0) {
            data += n;
            left -= static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd fds[2] = {{stopFd, POLLIN, 0}, {portFd, POLLOUT, 0}};
            if (poll(fds, 2, -1) < 0 && errno != EINTR)
                return WriteResult::Failed;
            if (fds[0].revents)
                return WriteResult::Stop;
            if (fds[1].revents & (POLLHUP | POLLERR | POLLNVAL))
                return WriteResult::Failed;
            continue;
        }
        const int e = n < 0 ? errno : EIO;
        if (IsHangUpError(e))
            return WriteResult::Failed;
        events->PushError(gen, {"WriteFile()", e});
        return WriteResult::Done; // the command is lost; the port goes on
    }
    return WriteResult::Done;
}

void PosixPort::Monitor(int portFd, std::uint64_t gen) {
    serial::Purge(portFd);
    std::vector<unsigned char> buffer(kReadChunk);
    bool portLive = true;
    int failedPolls = 0;

    auto failPort = [&] {
        // The first sign of a hang-up or a broken port ends its use: one report, the descriptor
        // closed at once and never polled again.
        events->PushFailure(gen);
        ClosePortFromThread(portFd);
        portLive = false;
    };

    for (;;) {
        pollfd fds[3] = {{stopFd, POLLIN, 0}, {writeFd, POLLIN, 0}, {portFd, POLLIN, 0}};
        const int ready = poll(fds, portLive ? 3 : 2, -1);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            // The wait for the port's data failed: reported once, and the port counts as
            // failed; never spin on it.
            if (portLive) {
                events->PushError(gen, {"GetOverlappedResults() in ReadFile()", errno});
                failPort();
            }
            if (++failedPolls > 1) {
                const timespec pause{0, 10 * 1000 * 1000};
                nanosleep(&pause, nullptr);
            }
            continue;
        }
        failedPolls = 0;

        if (fds[0].revents)
            break;

        if (portLive && fds[2].revents) {
            bool hungUp = false;
            // A few full chunks at most, then back to poll(), which looks at the wake-ups first.
            for (int chunks = 0; chunks < kChunksPerWake; ++chunks) {
                const ssize_t n = ::read(portFd, buffer.data(), buffer.size());
                if (n > 0) {
                    events->PushBytes(gen, buffer.data(), static_cast<std::size_t>(n));
                    if (static_cast<std::size_t>(n) < buffer.size())
                        break;
                    continue;
                }
                const int e = n < 0 ? errno : 0;
                if (e == EINTR)
                    continue;
                hungUp = EndsTheLink(n, e, fds[2].revents);
                if (hungUp && n < 0 && e != EAGAIN && e != EWOULDBLOCK && !IsHangUpError(e))
                    events->PushError(gen, {"ReadFile()", e});
                break;
            }
            if (hungUp)
                failPort();
        }

        if (fds[1].revents) {
            if (portLive) {
                const WriteResult result = PerformWrite(portFd, gen);
                if (result == WriteResult::Stop)
                    break;
                if (result == WriteResult::Failed)
                    failPort();
            } else {
                DropWrite();
            }
        }
    }

    std::lock_guard lock(mutex);
    if (portLive) {
        serial::CloseDevice(portFd);
        if (fd == portFd)
            fd = -1;
    }
    threadAlive = false;
}

bool PosixPort::EndsTheLink(ssize_t n, int e, short revents) {
    if (n < 0 && e != EAGAIN && e != EWOULDBLOCK)
        return true; // a read error (EIO and the like after a hang-up)
    // Nothing was read although poll woke us: only the device's hang-up or error state ends the
    // link (a pty whose other side closed reports it with every poll, and reads 0 for ever).
    return (revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

PosixPort::~PosixPort() {
    if (stopFd >= 0)
        close(stopFd);
    if (writeFd >= 0)
        close(writeFd);
}

PortOpenResult PosixPort::OpenPortLocked(const std::string& name, const LineSettings& line,
                                         std::optional<PortError>* stepFailure) {
    Reset(stopFd);
    Reset(writeFd);

    const serial::DeviceOpenResult opened = serial::OpenDevice(name);
    lastAccess = opened.access;
    if (opened.fd < 0)
        return Refused(opened.error, name, opened.errorNumber);
    fd = opened.fd;

    serial::ConfigureResult failure = serial::SetTimeouts(fd);
    if (failure.ok()) {
        // The port's events reach the monitor thread through poll(); the two wake-ups are its
        // other events.
        if (stopFd < 0)
            stopFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (writeFd < 0)
            writeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (stopFd < 0 || writeFd < 0)
            failure = {"SetCommMask()", errno};
    }
    if (failure.ok())
        failure = serial::ConfigureLine(fd, line);
    serial::Purge(fd);
    if (!failure.ok())
        *stepFailure = PortError{failure.op, failure.errorNumber};
    return {};
}

DeviceAccess PosixPort::LastOpenDeviceAccess() const {
    std::lock_guard lock(mutex);
    return lastAccess;
}

std::thread PosixPort::StartMonitorLocked(std::uint64_t gen) {
    return std::thread(&PosixPort::Monitor, this, fd, gen);
}

} // namespace

std::unique_ptr<serial::PortCore> serial::CreatePlatformPort() {
    return std::make_unique<PosixPort>();
}

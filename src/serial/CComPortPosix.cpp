#include "serial/CComPort.h"

#include "serial/PortEvents.h"
#include "serial/SerialDevice.h"

#include <cerrno>
#include <mutex>
#include <optional>
#include <poll.h>
#include <sys/eventfd.h>
#include <system_error>
#include <thread>
#include <time.h>
#include <unistd.h>
#include <vector>

CComPort g_comPort;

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

} // namespace

// Thread ownership of the members: everything below is guarded by mutex. While a monitor thread
// runs, it alone does I/O on fd and closes it; otherwise the caller of Open, Close or the
// destructor does, under mutex.
struct CComPort::Impl {
    mutable std::mutex mutex;
    int fd = -1;
    bool closing = false; // Close was asked for; the monitor thread closes fd
    std::string portName;
    DeviceAccess lastAccess;

    int stopFd = -1;  // wakes the monitor thread to close the port and end
    int writeFd = -1; // wakes it to perform the pending write
    std::thread thread;
    bool threadAlive = false;

    std::string writeSlot;
    bool writePending = false;

    std::uint64_t period = 0;
    const std::shared_ptr<serial::PortEvents> events = serial::PortEvents::Create();

    // Ends the monitor thread of the previous period and waits for it.
    void EndThread();
    void Monitor(int portFd, std::uint64_t gen);
    // Whether a read that came back with n bytes (errno e) after poll() saw revents ends the
    // link. A read of nothing is no hang-up by itself: another reader may have taken the bytes.
    static bool EndsTheLink(ssize_t n, int e, short revents);
    enum class WriteResult { Done, Stop, Failed };
    WriteResult PerformWrite(int portFd, std::uint64_t gen);
    void ClosePortFromThread(int portFd);
};

void CComPort::Impl::EndThread() {
    std::thread old;
    {
        std::lock_guard lock(mutex);
        if (!thread.joinable())
            return;
        Signal(stopFd);
        old = std::move(thread);
    }
    old.join();
}

void CComPort::Impl::ClosePortFromThread(int portFd) {
    std::lock_guard lock(mutex);
    serial::CloseDevice(portFd);
    if (fd == portFd)
        fd = -1;
}

CComPort::Impl::WriteResult CComPort::Impl::PerformWrite(int portFd, std::uint64_t gen) {
    std::string text;
    {
        std::lock_guard lock(mutex);
        if (!writePending)
            return WriteResult::Done;
        text = std::move(writeSlot);
        writeSlot.clear();
        writePending = false;
    }
    // Every command starts on an empty line: nothing unread in the driver or in our queue.
    serial::Purge(portFd);
    events->Discard(gen);

    const char* data = text.data();
    std::size_t left = text.size();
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

void CComPort::Impl::Monitor(int portFd, std::uint64_t gen) {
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
            Reset(writeFd);
            if (portLive) {
                const WriteResult result = PerformWrite(portFd, gen);
                if (result == WriteResult::Stop)
                    break;
                if (result == WriteResult::Failed)
                    failPort();
            } else {
                std::lock_guard lock(mutex);
                writeSlot.clear();
                writePending = false;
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

CComPort::CComPort() : d(std::make_unique<Impl>()) {}

bool CComPort::Impl::EndsTheLink(ssize_t n, int e, short revents) {
    if (n < 0 && e != EAGAIN && e != EWOULDBLOCK)
        return true; // a read error (EIO and the like after a hang-up)
    // Nothing was read although poll woke us: only the device's hang-up or error state ends the
    // link (a pty whose other side closed reports it with every poll, and reads 0 for ever).
    return (revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

CComPort::~CComPort() {
    d->events->Detach();
    d->EndThread();
    std::lock_guard lock(d->mutex);
    if (d->fd >= 0)
        serial::CloseDevice(d->fd);
    d->fd = -1;
    if (d->stopFd >= 0)
        close(d->stopFd);
    if (d->writeFd >= 0)
        close(d->writeFd);
}

PortOpenResult CComPort::Open(IComPortOwner* owner, const std::string& portName,
                              const LineSettings& line) {
    // The previous period ends first: its owner is detached and its thread has closed its port.
    d->events->Detach();
    d->EndThread();

    serial::ConfigureResult failure;
    {
        std::lock_guard lock(d->mutex);
        if (d->fd >= 0)
            serial::CloseDevice(d->fd);
        d->fd = -1;
        d->closing = false;
        d->writeSlot.clear();
        d->writePending = false;
        Reset(d->stopFd);
        Reset(d->writeFd);

        serial::DeviceOpenResult opened = serial::OpenDevice(portName);
        d->lastAccess = opened.access;
        if (opened.fd < 0) {
            d->portName.clear();
            return PortOpenResult::Failure(opened.error,
                                           portName + ": " + SystemErrorText(opened.errorNumber),
                                           opened.errorNumber);
        }
        d->fd = opened.fd;
        d->portName = portName;

        failure = serial::SetTimeouts(d->fd);
        if (failure.ok()) {
            // The port's events reach the monitor thread through poll(); the two wake-ups are
            // its other events.
            if (d->stopFd < 0)
                d->stopFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
            if (d->writeFd < 0)
                d->writeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
            if (d->stopFd < 0 || d->writeFd < 0)
                failure = {"SetCommMask()", errno};
        }
        if (failure.ok())
            failure = serial::ConfigureLine(d->fd, line);
        serial::Purge(d->fd);
    }

    const std::uint64_t period = d->events->Attach(owner);
    {
        std::lock_guard lock(d->mutex);
        d->period = period;
    }
    if (!failure.ok())
        d->events->PushError(period, {failure.op, failure.errorNumber});
    return {};
}

DeviceAccess CComPort::LastOpenDeviceAccess() const {
    std::lock_guard lock(d->mutex);
    return d->lastAccess;
}

bool CComPort::StartMonitoring() {
    std::lock_guard lock(d->mutex);
    if (d->fd < 0 || d->closing || d->stopFd < 0 || d->writeFd < 0)
        return false;
    if (d->thread.joinable())
        return d->threadAlive;
    try {
        d->threadAlive = true;
        d->thread = std::thread(&Impl::Monitor, d.get(), d->fd, d->period);
    } catch (const std::system_error&) {
        d->threadAlive = false;
        return false;
    }
    return true;
}

void CComPort::Write(std::string_view text) {
    std::lock_guard lock(d->mutex);
    if (d->fd < 0 || d->closing || d->writeFd < 0)
        return;
    d->writeSlot = text;
    d->writePending = true;
    // What was received and not yet delivered is stale for the new command: dropped now, so no
    // drain still waiting on the owner's thread hands it over; the monitor thread purges the
    // driver's queues when it performs the write. (Lock order: port, then events.)
    d->events->Discard(d->period);
    Signal(d->writeFd);
}

void CComPort::Close() {
    d->events->Detach();
    std::lock_guard lock(d->mutex);
    d->writeSlot.clear();
    d->writePending = false;
    if (d->thread.joinable() && d->threadAlive) {
        d->closing = true;
        Signal(d->stopFd);
        return;
    }
    if (d->fd >= 0)
        serial::CloseDevice(d->fd);
    d->fd = -1;
}

bool CComPort::IsMonitoring() const {
    std::lock_guard lock(d->mutex);
    return d->threadAlive;
}

bool CComPort::IsOpen() const {
    std::lock_guard lock(d->mutex);
    return d->fd >= 0 && !d->closing;
}

std::string CComPort::PortName() const {
    std::lock_guard lock(d->mutex);
    return d->portName;
}

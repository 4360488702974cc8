// The Windows side of CComPort: overlapped Win32 I/O on "\\.\COMn" (see CComPort.h for the
// guarantees, which are the same on every platform).
//
// How the monitor thread waits for the port: one overlapped ReadFile at a time, of exactly the
// bytes the driver holds (ClearCommError), or of one byte when it holds none, waited for together
// with the stop and write events (WaitForMultipleObjects); a write or the stop cancels the read
// (CancelIoEx) before it purges or closes.
//
// Time-outs, chosen for Windows and Wine alike: read interval MAXDWORD, read multiplier MAXDWORD,
// read constant 60 s. On Windows that reads "return at once with what is queued, else with the
// first byte that comes, else empty after 60 s"; Wine instead waits until the read's buffer is
// full (or the 60 s are over). A read of exactly what is queued, or of one byte, returns at the
// same moment under both (measured under Wine: 0.4 ms after the byte). WaitCommEvent is not used:
// under Wine, after one WaitCommEvent that completed at once, every later one ended by itself
// with ERROR_OPERATION_ABORTED, which is also what an unplugged adapter gives. Writes: 10 ms per
// byte plus 1000 ms, so a line that takes nothing can never hold the monitor thread (a command
// is a few bytes; 9600 baud needs about 1 ms per byte). An empty read before its 60 s are over,
// three times in a row, counts as a hang-up (it never spins).
#include "serial/CComPort.h"

#include "serial/PortEvents.h"
#include "serial/WinDevice.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

CComPort g_comPort;

namespace {

constexpr DWORD kReadChunk = 64 * 1024;
// One overlapped operation's block and event, for one handle at a time.
struct Overlapped {
    OVERLAPPED ov{};
    Overlapped() { ov.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr); }
    ~Overlapped() {
        if (ov.hEvent)
            CloseHandle(ov.hEvent);
    }
    Overlapped(const Overlapped&) = delete;
    Overlapped& operator=(const Overlapped&) = delete;
    bool Valid() const { return ov.hEvent != nullptr; }
    OVERLAPPED* Reset() {
        HANDLE event = ov.hEvent;
        ov = OVERLAPPED{};
        ov.hEvent = event;
        ResetEvent(event);
        return &ov;
    }
};

} // namespace

// Thread ownership of the members: everything below is guarded by mutex. While a monitor thread
// runs, it alone does I/O on handle and closes it; otherwise the caller of Open, Close or the
// destructor does, under mutex. The two events are created once and live until the destructor.
struct CComPort::Impl {
    mutable std::mutex mutex;
    HANDLE handle = INVALID_HANDLE_VALUE;
    bool closing = false; // Close was asked for; the monitor thread closes the handle
    std::string portName;

    HANDLE stopEvent = nullptr;  // wakes the monitor thread to close the port and end
    HANDLE writeEvent = nullptr; // wakes it to perform the pending write
    std::thread thread;
    bool threadAlive = false;

    std::string writeSlot;
    bool writePending = false;

    std::uint64_t period = 0;
    const std::shared_ptr<serial::PortEvents> events = serial::PortEvents::Create();

    void EndThread();
    void Monitor(HANDLE port, std::uint64_t gen);
    enum class Result { Done, Stop, Failed };
    Result PerformWrite(HANDLE port, std::uint64_t gen, Overlapped& io);
    // Waits for an overlapped operation started on port; Stop when the stop event came first
    // (the operation is then cancelled and finished).
    Result Finish(HANDLE port, OVERLAPPED* ov, DWORD* transferred, DWORD* error);
    void ClosePortFromThread(HANDLE port);
    // Closes the port's handle and gives up the claim on its name (caller holds mutex).
    void ClosePortLocked(HANDLE port);

    // The program's claim on the port's name while the handle is open (serial::OpenDevice).
    HANDLE claim = nullptr;
};

void CComPort::Impl::ClosePortLocked(HANDLE port) {
    serial::CloseDevice(port);
    if (handle == port)
        handle = INVALID_HANDLE_VALUE;
    if (claim) {
        CloseHandle(claim);
        claim = nullptr;
    }
}

void CComPort::Impl::EndThread() {
    std::thread old;
    {
        std::lock_guard lock(mutex);
        if (!thread.joinable())
            return;
        if (stopEvent)
            SetEvent(stopEvent);
        old = std::move(thread);
    }
    old.join();
}

void CComPort::Impl::ClosePortFromThread(HANDLE port) {
    std::lock_guard lock(mutex);
    ClosePortLocked(port);
}

CComPort::Impl::Result CComPort::Impl::Finish(HANDLE port, OVERLAPPED* ov, DWORD* transferred,
                                              DWORD* error) {
    const HANDLE waits[2] = {stopEvent, ov->hEvent};
    const DWORD which = WaitForMultipleObjects(2, waits, FALSE, INFINITE);
    if (which == WAIT_OBJECT_0) {
        (void)CancelIoEx(port, ov);
        (void)GetOverlappedResult(port, ov, transferred, TRUE);
        return Result::Stop;
    }
    if (GetOverlappedResult(port, ov, transferred, TRUE)) {
        *error = 0;
        return Result::Done;
    }
    *error = GetLastError();
    return Result::Failed;
}

CComPort::Impl::Result CComPort::Impl::PerformWrite(HANDLE port, std::uint64_t gen,
                                                    Overlapped& io) {
    std::string text;
    {
        std::lock_guard lock(mutex);
        ResetEvent(writeEvent);
        if (!writePending)
            return Result::Done;
        text = std::move(writeSlot);
        writeSlot.clear();
        writePending = false;
    }
    // Every command starts on an empty line: nothing unread in the driver or in our queue.
    serial::Purge(port);
    events->Discard(gen);
    if (text.empty())
        return Result::Done;

    DWORD written = 0;
    DWORD error = 0;
    OVERLAPPED* ov = io.Reset();
    if (!WriteFile(port, text.data(), static_cast<DWORD>(text.size()), &written, ov)) {
        error = GetLastError();
        if (error == ERROR_IO_PENDING) {
            const Result r = Finish(port, ov, &written, &error);
            if (r == Result::Stop)
                return r;
        }
    } else {
        (void)GetOverlappedResult(port, ov, &written, FALSE);
    }
    if (error != 0 && error != ERROR_IO_PENDING) {
        if (serial::IsHangUpError(error))
            return Result::Failed;
        events->PushError(gen, {"WriteFile()", static_cast<int>(error)});
        return Result::Done; // the command is lost; the port goes on
    }
    if (written < text.size())
        events->PushError(gen, {"WriteFile()", static_cast<int>(ERROR_TIMEOUT)});
    return Result::Done;
}

void CComPort::Impl::Monitor(HANDLE port, std::uint64_t gen) {
    serial::Purge(port);
    std::vector<char> buffer(kReadChunk);
    Overlapped readIo;
    Overlapped writeIo;
    bool portLive = readIo.Valid() && writeIo.Valid();
    bool reading = false;    // a read is pending on readIo (or done, its event set)
    int quickEmptyReads = 0; // reads that came back empty at once, in a row
    ULONGLONG readStarted = 0;

    // Ends a pending read and waits until it is over; what it had read is dropped (the caller
    // writes, which drops undelivered bytes, or closes).
    auto endRead = [&] {
        if (!reading)
            return;
        reading = false;
        (void)CancelIoEx(port, &readIo.ov);
        DWORD ignored = 0;
        (void)GetOverlappedResult(port, &readIo.ov, &ignored, TRUE);
    };
    auto failPort = [&] {
        // The first sign of a hang-up or a broken port ends its use: one report, the handle
        // closed at once and never waited on again.
        endRead();
        events->PushFailure(gen);
        ClosePortFromThread(port);
        portLive = false;
    };
    if (!portLive) {
        events->PushError(
            gen, {"GetOverlappedResults() in ReadFile()", static_cast<int>(GetLastError())});
        failPort();
    }

    for (;;) {
        if (portLive && !reading) {
            // What is queued, or one byte: both return as soon as they can (see the top).
            DWORD want = 1;
            COMSTAT status{};
            DWORD lineErrors = 0;
            if (ClearCommError(port, &lineErrors, &status) && status.cbInQue > 0)
                want = std::min<DWORD>(status.cbInQue, kReadChunk);
            OVERLAPPED* ov = readIo.Reset();
            DWORD n = 0;
            readStarted = GetTickCount64();
            if (ReadFile(port, buffer.data(), want, &n, ov)) {
                SetEvent(ov->hEvent); // done at once: handled below like a completion
                reading = true;
            } else if (const DWORD e = GetLastError(); e == ERROR_IO_PENDING) {
                reading = true;
            } else {
                if (!serial::IsHangUpError(e))
                    events->PushError(gen, {"ReadFile()", static_cast<int>(e)});
                failPort();
            }
        }

        const HANDLE waits[3] = {stopEvent, writeEvent, readIo.ov.hEvent};
        const DWORD which = WaitForMultipleObjects(portLive ? 3 : 2, waits, FALSE, INFINITE);
        if (which == WAIT_OBJECT_0)
            break;
        if (which == WAIT_OBJECT_0 + 1) {
            if (portLive) {
                endRead();
                const Result r = PerformWrite(port, gen, writeIo);
                if (r == Result::Stop)
                    break;
                if (r == Result::Failed)
                    failPort();
            } else {
                std::lock_guard lock(mutex);
                ResetEvent(writeEvent);
                writeSlot.clear();
                writePending = false;
            }
            continue;
        }
        if (which == WAIT_OBJECT_0 + 2 && portLive) {
            reading = false;
            DWORD n = 0;
            if (!GetOverlappedResult(port, &readIo.ov, &n, FALSE)) {
                const DWORD e = GetLastError();
                if (!serial::IsHangUpError(e))
                    events->PushError(
                        gen, {"GetOverlappedResults() in ReadFile()", static_cast<int>(e)});
                failPort();
                continue;
            }
            if (n > 0) {
                quickEmptyReads = 0;
                events->PushBytes(gen, reinterpret_cast<const unsigned char*>(buffer.data()), n);
                continue;
            }
            // Empty: the idle time-out, or a device that reads nothing for ever (a hung-up
            // line); the latter must not spin.
            quickEmptyReads = GetTickCount64() - readStarted < 1000 ? quickEmptyReads + 1 : 0;
            if (quickEmptyReads >= 3)
                failPort();
            continue;
        }
        if (which == WAIT_FAILED) {
            // The wait itself failed: the port counts as failed, and the thread waits only for
            // its stop from now on.
            if (portLive) {
                events->PushError(gen, {"GetOverlappedResults() in ReadFile()",
                                        static_cast<int>(GetLastError())});
                failPort();
            } else {
                (void)WaitForSingleObject(stopEvent, INFINITE);
                break;
            }
        }
    }

    endRead();
    std::lock_guard lock(mutex);
    if (portLive)
        ClosePortLocked(port);
    threadAlive = false;
}

CComPort::CComPort() : d(std::make_unique<Impl>()) {}

CComPort::~CComPort() {
    d->events->Detach();
    d->EndThread();
    std::lock_guard lock(d->mutex);
    d->ClosePortLocked(d->handle);
    if (d->stopEvent)
        CloseHandle(d->stopEvent);
    if (d->writeEvent)
        CloseHandle(d->writeEvent);
}

PortOpenResult CComPort::Open(IComPortOwner* owner, const std::string& portName,
                              const LineSettings& line) {
    // The previous period ends first: its owner is detached and its thread has closed its port.
    d->events->Detach();
    d->EndThread();

    serial::WinConfigureResult failure;
    {
        std::lock_guard lock(d->mutex);
        d->ClosePortLocked(d->handle);
        d->closing = false;
        d->writeSlot.clear();
        d->writePending = false;
        if (!d->stopEvent)
            d->stopEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        if (!d->writeEvent)
            d->writeEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        if (d->stopEvent)
            ResetEvent(d->stopEvent);
        if (d->writeEvent)
            ResetEvent(d->writeEvent);

        auto refuse = [&](FailureKind kind, DWORD e) {
            d->portName.clear();
            return PortOpenResult::Failure(
                kind, portName + ": " + SystemErrorText(static_cast<int>(e)), static_cast<int>(e));
        };
        const serial::WinOpenResult opened = serial::OpenDevice(portName);
        if (opened.handle == INVALID_HANDLE_VALUE)
            return refuse(opened.error, opened.errorNumber);
        const HANDLE h = opened.handle;
        const HANDLE claim = opened.claim;
        d->handle = h;
        d->claim = claim;
        d->portName = portName;

        if (!d->stopEvent || !d->writeEvent)
            failure = {"SetCommMask()", GetLastError()};
        if (failure.ok())
            failure = serial::ConfigureLine(h, line);
        serial::Purge(h);
    }

    const std::uint64_t period = d->events->Attach(owner);
    {
        std::lock_guard lock(d->mutex);
        d->period = period;
    }
    if (!failure.ok())
        d->events->PushError(period, {failure.op, static_cast<int>(failure.error)});
    return {};
}

DeviceAccess CComPort::LastOpenDeviceAccess() const {
    return {}; // Windows names no owner of a port
}

bool CComPort::StartMonitoring() {
    std::lock_guard lock(d->mutex);
    if (d->handle == INVALID_HANDLE_VALUE || d->closing || !d->stopEvent || !d->writeEvent)
        return false;
    if (d->thread.joinable())
        return d->threadAlive;
    try {
        d->threadAlive = true;
        d->thread = std::thread(&Impl::Monitor, d.get(), d->handle, d->period);
    } catch (const std::system_error&) {
        d->threadAlive = false;
        return false;
    }
    return true;
}

void CComPort::Write(std::string_view text) {
    std::lock_guard lock(d->mutex);
    if (d->handle == INVALID_HANDLE_VALUE || d->closing || !d->writeEvent)
        return;
    d->writeSlot.assign(text);
    d->writePending = true;
    // What was received and not yet delivered is stale for the new command: dropped now; the
    // monitor thread purges the driver's queues when it performs the write. (Lock order: port,
    // then events.)
    d->events->Discard(d->period);
    SetEvent(d->writeEvent);
}

void CComPort::Close() {
    d->events->Detach();
    std::lock_guard lock(d->mutex);
    d->writeSlot.clear();
    d->writePending = false;
    if (d->thread.joinable() && d->threadAlive) {
        d->closing = true;
        SetEvent(d->stopEvent);
        return;
    }
    d->ClosePortLocked(d->handle);
}

bool CComPort::IsMonitoring() const {
    std::lock_guard lock(d->mutex);
    return d->threadAlive;
}

bool CComPort::IsOpen() const {
    std::lock_guard lock(d->mutex);
    return d->handle != INVALID_HANDLE_VALUE && !d->closing;
}

std::string CComPort::PortName() const {
    std::lock_guard lock(d->mutex);
    return d->portName;
}

#pragma once
// One serial port with its own monitor thread. One interface, one implementation per platform:
// CComPortPosix.cpp (termios + poll) and CComPortWin32.cpp (overlapped Win32 I/O). The serial
// layer uses no toolkit (it builds alone for Windows); its texts are UTF-8 std::string.
//
// Thread ownership (both platforms):
//  - Open, StartMonitoring, Write and Close may be called from any thread (the UI thread, the
//    discovery worker); a mutex guards the port's state (the handle's opening and closing,
//    the write slot). While the monitor thread runs, it alone reads, writes and closes the
//    handle.
//  - The monitor thread (one per monitoring period) waits for the port and two wake-ups (stop,
//    write), reads the received bytes, and performs every write after discarding both queues
//    (the driver's, and the received bytes not yet delivered). It never waits for the owner's
//    thread.
//  - What the port has to say reaches the owner through one queue (serial/PortEvents.h), on the
//    thread of the owner's event context (serial/PortEventContext.h):
//      1. in order: received bytes, errors and the failure, as they happened;
//      2. exactly once: no byte twice, none lost but as in 4;
//      3. nothing after detach: Close, a new Open and the destructor end the owner's period
//         before they return (called on another thread, they first let a call into the owner
//         finish; from inside such a call they do not wait); the end of the context ends it
//         too;
//      4. a write drops the bytes not yet delivered, the rest of a run being offered included.
//  - Close returns at once; the monitor thread closes the port and ends by itself, and a later
//    Open or the destructor joins it. Open on a monitored port ends the old thread first.
//  - The destructor joins the monitor thread; it returns within a second even while bytes
//    stream or a delivery is pending.
//  - A hang-up or the removal of the device (Linux: POLLHUP, EIO; Windows: ERROR_BROKEN_PIPE,
//    ERROR_OPERATION_ABORTED, ERROR_ACCESS_DENIED, ...) ends the link: one failure, the port
//    closed, nothing more from it.
//
// The port shows nothing: it reports, and its owner decides what the user is told.
#include "base/FailureKind.h"
#include "serial/LineSettings.h"
#include "serial/PortEventContext.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

// An operation of the port that failed, with the system's error. The operation names are
// "SetCommTimeouts()", "SetCommMask()", "GetCommState()", "BuildCommDCB()", "SetCommState()",
// "WriteFile()", "ReadFile()" and "GetOverlappedResults() in ReadFile()".
struct PortError {
    const char* operation = "";
    int systemError = 0; // errno on Linux, GetLastError() on Windows
};

// The operating system's message text (UTF-8) for an error number of PortError: strerror on
// Linux, FormatMessageW on Windows.
std::string SystemErrorText(int errorNumber);

// How an open went: the kind of failure and, on failure, what failed in the system's words
// ("<port>: <error text>", UTF-8) with the system's error number.
class [[nodiscard]] PortOpenResult {
public:
    PortOpenResult() = default;
    static PortOpenResult Failure(FailureKind kind, std::string detail, int systemError) {
        PortOpenResult r;
        r.m_kind = kind == FailureKind::None ? FailureKind::Io : kind;
        r.m_detail = std::move(detail);
        r.m_systemError = systemError;
        return r;
    }
    bool Ok() const { return m_kind == FailureKind::None; }
    explicit operator bool() const { return Ok(); }
    FailureKind Kind() const { return m_kind; }
    const std::string& Detail() const { return m_detail; }
    int SystemError() const { return m_systemError; }

private:
    FailureKind m_kind = FailureKind::None;
    std::string m_detail;
    int m_systemError = 0;
};

// Who may use a device: what a user needs to know when the open was refused. (Windows has no
// such owner: there known stays false.)
struct DeviceAccess {
    bool known = false; // false when the device could not even be looked at
    std::string owner;  // the owning user's name (or number)
    std::string group;  // the owning group's name (or number)
    unsigned gid = 0;
    unsigned mode = 0; // the permission bits, e.g. 0660
};

// The receiver of the port's events. Every call runs on the thread of PortEventContext().
class IComPortOwner {
public:
    virtual ~IComPortOwner() = default;
    // One call per received byte (0-255), in arrival order.
    virtual void OnSerialByte(unsigned char byte) = 0;
    // What the port offers: a run of received bytes, in arrival order. Returns how many of them
    // were used, from the front (at least one). The rest is offered again only when nothing
    // wrote to, closed or reopened the port meanwhile; otherwise it is dropped, as a write drops
    // the bytes not yet delivered. The default uses one byte through OnSerialByte.
    virtual std::ptrdiff_t OnSerialBytes(const char* data, std::ptrdiff_t size);
    // An operation of the port failed (configuration, read, write, the wait for the port).
    virtual void OnPortError(const PortError& error) = 0;
    // The port has failed (adapter unplugged, hang-up, read error); at most once per open.
    virtual void OnPortFailure() = 0;
    // The context whose thread runs the calls above (see serial/PortEventContext.h); its end
    // ends the owner's period.
    virtual serial::PortEventContext* PortEventContext() = 0;
};

class CComPort {
public:
    CComPort();
    virtual ~CComPort();
    CComPort(const CComPort&) = delete;
    CComPort& operator=(const CComPort&) = delete;

    // Opens the device (Linux: a device path; Windows: "COMn" or "\\.\COMn", UTF-8) with the
    // line settings given. Fails (NotFound, NotSerialDevice, PermissionDenied, Busy, Io) only
    // when the device cannot be opened; a configuration step that fails later leaves the port
    // open and reaches the owner as OnPortError.
    PortOpenResult Open(IComPortOwner* owner, const std::string& portName,
                        const LineSettings& line);
    // The device of the last Open: its owner, group and mode.
    DeviceAccess LastOpenDeviceAccess() const;

    // Starts the monitor thread; true when it runs.
    bool StartMonitoring();
    // Whether a monitor thread runs now.
    bool IsMonitoring() const;

    // Places the text in the one-slot write buffer and wakes the monitor thread, which discards
    // both queues and writes it. Returns at once; a second text before the first was written
    // replaces it. Received bytes not yet delivered are dropped at once. Nothing happens while
    // the port is closed or after it failed.
    void Write(std::string_view text);

    // Returns at once; the monitor thread closes the port and ends.
    void Close();

    bool IsOpen() const;
    std::string PortName() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// The one port of the program.
extern CComPort g_comPort;

#pragma once
// One serial port with its own monitor thread (POSIX termios + poll).
//
// Thread ownership:
//  - Open, StartMonitoring, Write and Close may be called from any thread (the UI thread, the
//    discovery worker); a mutex guards the port's state (the descriptor's opening and closing,
//    the write slot). While the monitor thread runs, it alone reads, writes and closes the
//    descriptor.
//  - The monitor thread (one per monitoring period) polls the port and two wake-up descriptors,
//    reads the received bytes, and performs every write after discarding both queues (the
//    driver's, and the received bytes not yet delivered). It never waits for the owner's thread.
//  - What the port has to say reaches the owner through one queue (serial/PortEvents.h), on the
//    thread of the owner's context object:
//      1. in order: received bytes, errors and the failure, as they happened;
//      2. exactly once: no byte twice, none lost but as in 4;
//      3. nothing after detach: Close, a new Open and the destructor end the owner's period
//         before they return (called on another thread, they first let a call into the owner
//         finish; from inside such a call they do not wait); destroying the context object
//         ends it too;
//      4. a write drops the bytes not yet delivered, the rest of a run being offered included.
//  - Close returns at once; the monitor thread closes the port and ends by itself, and a later
//    Open or the destructor joins it. Open on a monitored port ends the old thread first.
//  - The destructor joins the monitor thread; it returns within a second even while bytes
//    stream or a delivery is pending.
//
// The port shows nothing: it reports, and its owner decides what the user is told.
#include "base/Outcome.h"
#include "serial/LineSettings.h"

#include <QByteArray>
#include <QString>
#include <memory>

class QObject;

// An operation of the port that failed, with the system's error. The operation names are
// "SetCommTimeouts()", "SetCommMask()", "GetCommState()", "BuildCommDCB()", "SetCommState()",
// "WriteFile()", "ReadFile()" and "GetOverlappedResults() in ReadFile()".
struct PortError {
    const char* operation = "";
    int systemError = 0; // errno
};

// The operating system's message text for an errno value.
QString SystemErrorText(int errorNumber);

// Who may use a device: what a user needs to know when the open was refused.
struct DeviceAccess {
    bool known = false; // false when the device could not even be looked at
    QString owner;      // the owning user's name (or number)
    QString group;      // the owning group's name (or number)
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
    virtual qsizetype OnSerialBytes(const char* data, qsizetype size);
    // An operation of the port failed (configuration, read, write, the wait for the port).
    virtual void OnPortError(const PortError& error) = 0;
    // The port has failed (adapter unplugged, hang-up, read error); at most once per open.
    virtual void OnPortFailure() = 0;
    // The object whose thread runs the calls above; it must outlive the port's use.
    virtual QObject* PortEventContext() = 0;
};

class CComPort {
public:
    CComPort();
    virtual ~CComPort();
    CComPort(const CComPort&) = delete;
    CComPort& operator=(const CComPort&) = delete;

    // Opens the device with the line settings given. Fails (NotFound, NotSerialDevice,
    // PermissionDenied, Busy, Io) only when the device cannot be opened; a configuration step
    // that fails later leaves the port open and reaches the owner as OnPortError.
    Outcome Open(IComPortOwner* owner, const QString& portName, const LineSettings& line);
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
    void Write(const QByteArray& text);

    // Returns at once; the monitor thread closes the port and ends.
    void Close();

    bool IsOpen() const;
    QString PortName() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// The one port of the program.
extern CComPort g_comPort;

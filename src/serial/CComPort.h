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
//  - Received bytes and the port failure reach the owner on the owner's context thread (the UI
//    thread), strictly in order and exactly once, never to an owner that has been detached:
//    Close, a new Open and the destructor detach the owner before they return. Called on another
//    thread, they first let a byte being handled finish; from inside OnSerialByte they do not
//    wait. Destroying the context object detaches the owner too.
//  - Close returns at once; the monitor thread closes the port and ends by itself, and a later
//    Open or the destructor joins it. Open on a monitored port ends the old thread first.
//  - The destructor joins the monitor thread; it returns within a second even while bytes
//    stream or a delivery is pending.
#include <QByteArray>
#include <QString>
#include <memory>

class QObject;

// The receiver of the port's events. Both calls run on the thread of PortEventContext().
class IComPortOwner {
public:
    virtual ~IComPortOwner() = default;
    // One call per received byte (0-255), in arrival order.
    virtual void OnSerialByte(unsigned char byte) = 0;
    // What the port delivers: runs of received bytes, contiguous and in arrival order, each byte
    // in exactly one run. The default hands the bytes to OnSerialByte one by one while
    // SerialRunGoesOn() holds. An override must do the same: once it has done anything that may
    // write, close or reopen the port (directly, or through a nested event loop), it uses the
    // rest of the run only while SerialRunGoesOn() holds; the bytes after are dropped, as a write
    // drops the bytes not yet delivered.
    virtual void OnSerialBytes(const char* data, qsizetype size);
    // Inside OnSerialBytes: whether the rest of the run is still to be delivered. False once the
    // port has been written to, closed or reopened, or the owner detached, since the run began.
    // True outside a delivery (a caller that hands over bytes itself).
    static bool SerialRunGoesOn();
    // The port has failed (adapter unplugged, hang-up, read error); at most once per open.
    virtual void OnPortFailure() = 0;
    // The object whose thread runs the two calls above; it must outlive the port's use.
    virtual QObject* PortEventContext() = 0;
};

// Why the last Open returned false.
enum class PortOpenError {
    None,
    NotFound,         // no such device
    NotSerialDevice,  // the path exists but is no serial device
    PermissionDenied, // the user may not open it (not in the device's group)
    Busy,             // another program holds it
    Other,
};

class CComPort {
public:
    CComPort();
    virtual ~CComPort();
    CComPort(const CComPort&) = delete;
    CComPort& operator=(const CComPort&) = delete;

    // Opens the device with the line settings given (parity letter 'N', 'E', 'O', 'M', 'S').
    // eventMask 3 = character received + event character; kept for the record. Returns false
    // when the device cannot be opened (see LastOpenError); true when it opened, also when a
    // later configuration step failed and was reported in the error report box.
    bool Open(IComPortOwner* owner, const QString& portName, int baud, char parity, int dataBits,
              int stopBits, unsigned eventMask, int writeBufferSize);
    PortOpenError LastOpenError() const;
    // The group that owns the device of the last open that failed with PermissionDenied.
    QString LastOpenDeviceGroup() const;

    // Starts the monitor thread; true when it runs.
    bool StartMonitoring();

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

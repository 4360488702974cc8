#pragma once
// The termios side of the serial port: opening a device for exclusive use, setting the line,
// purging and closing. Plain functions on a descriptor; they hold no state and take no lock, so
// the caller decides which thread may use the descriptor (see CComPort).
#include "serial/CComPort.h"

#include <string>

namespace serial {

struct DeviceOpenResult {
    int fd = -1;
    FailureKind error = FailureKind::None;
    int errorNumber = 0;
    DeviceAccess access; // whenever the path could be looked at
};

// Opens the device read-write, non-blocking, without becoming its controlling terminal, and
// takes it for exclusive use (flock LOCK_EX|LOCK_NB, then TIOCEXCL). Tells apart a missing
// device, a path that is no serial device, a refused permission and a busy device.
DeviceOpenResult OpenDevice(const std::string& path);

// The configuration step that failed, with its errno; op is empty when every step worked.
// The operation names of the error report stand for these steps:
//   "SetCommTimeouts()"   making every transfer return at once (O_NONBLOCK; poll() waits)
//   "SetCommMask()"       the wake-ups of the monitor thread (eventfd), in CComPort
//   "GetCommState()"      tcgetattr
//   "BuildCommDCB()"      the line settings turned into termios (speed, parity, data, stop bits)
//   "SetCommState()"      tcsetattr, and RTS on (TIOCMBIS)
//   "WriteFile()"         write() of a command, in the monitor thread
//   "ReadFile()"          read() of received bytes, in the monitor thread
//   "GetOverlappedResults() in ReadFile()"  poll() waiting for the port, in the monitor thread
struct ConfigureResult {
    const char* op = nullptr;
    int errorNumber = 0;
    bool ok() const { return op == nullptr; }
};

// The time-outs: every transfer on the descriptor returns at once and poll() does the waiting.
ConfigureResult SetTimeouts(int fd);

// Sets the line raw with the given settings, no flow control, receiver on, modem status lines
// ignored, RTS on. Stops at the first step that fails and names it by the operation names of the
// error report. A pseudo-terminal has no modem lines: its refusal to set RTS is not an error.
ConfigureResult ConfigureLine(int fd, const LineSettings& line);

// Discards everything unread and unsent in the driver's queues.
void Purge(int fd);

// Discards the output queue (so that close cannot wait for it to drain), clears the exclusive
// mode on the tty (it would outlive the descriptor otherwise) and closes the descriptor, which
// releases the lock.
void CloseDevice(int fd);

} // namespace serial

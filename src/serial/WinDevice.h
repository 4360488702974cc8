#pragma once
// The Win32 side of the serial port: opening a COM port for exclusive use, setting the line,
// purging and closing. Plain functions on a handle; they hold no state and take no lock, so the
// caller decides which thread may use the handle (see CComPortWin32.cpp). Built only for Windows.
#include "serial/CComPort.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <string>

namespace serial {

struct WinOpenResult {
    HANDLE handle = INVALID_HANDLE_VALUE;
    HANDLE claim = nullptr; // the program's claim on the port's name, while the handle is open
    FailureKind error = FailureKind::None;
    DWORD errorNumber = 0;
};

// Opens "COMn" or "\\.\COMn" for reading and writing, overlapped, without sharing (a second open
// gets ERROR_ACCESS_DENIED: Busy). Because Wine shares a COM port that Windows would refuse, the
// program also claims the port's name (a named event, "Local\pm3200-serial-COMn", the same for
// every spelling of the name) and refuses a port it already holds. A device that takes no line
// settings (GetCommState fails) is NotSerialDevice.
WinOpenResult OpenDevice(const std::string& portName);

// The configuration step that failed, with GetLastError(); op is empty when every step worked.
struct WinConfigureResult {
    const char* op = nullptr;
    DWORD error = 0;
    bool ok() const { return op == nullptr; }
};

// Queue sizes (SetupComm; a recommendation), the time-outs ("SetCommTimeouts()"), the event mask
// ("SetCommMask()"), the line: 8N1 at the baud rate given (or the settings given), no flow
// control, RTS and DTR on ("GetCommState()", "BuildCommDCB()", "SetCommState()"). Stops at the
// first step that fails. The time-outs are those the monitor thread's reads rely on (see
// CComPortWin32.cpp): read interval MAXDWORD, read multiplier MAXDWORD, read constant
// kIdleReadMs; writes 10 ms per byte plus 1000 ms.
constexpr DWORD kIdleReadMs = 60 * 1000;
WinConfigureResult ConfigureLine(HANDLE h, const LineSettings& line);

// Errors that mean the device is gone or hung up (USB adapter unplugged, the other side of a
// mapped pseudo-terminal closed): they end the link without an error report of their own.
bool IsHangUpError(DWORD e);

// Discards everything unread and unsent in the driver's queues, aborting pending transfers.
void Purge(HANDLE h);

// Discards the output queue (so that closing cannot wait for it) and closes the handle.
void CloseDevice(HANDLE h);

} // namespace serial

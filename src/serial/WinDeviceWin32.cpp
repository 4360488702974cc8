#include "serial/WinDevice.h"

#include "serial/WinText.h"
#include "serial/WindowsPorts.h"

#include <cwctype>

namespace serial {
namespace {

constexpr DWORD kInQueue = 64 * 1024;               // recommended driver queues (SetupComm)
constexpr DWORD kOutQueue = 1024;                   // the write buffer size of the meter's commands
constexpr char kEventChar = 'q';                    // the event character (EV_RXFLAG)
constexpr DWORD kEventMask = EV_RXCHAR | EV_RXFLAG; // set as the meter's line asks; not waited on

FailureKind ErrorOfOpen(DWORD e) {
    switch (e) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_DEV_NOT_EXIST:
        return FailureKind::NotFound;
    case ERROR_ACCESS_DENIED: // a COM port held by another program
    case ERROR_SHARING_VIOLATION:
    case ERROR_BUSY:
        return FailureKind::Busy;
    default:
        return FailureKind::Io;
    }
}

// "COM3" and "\\.\COM3" both open as the device path "\\.\COM3" (COM10 and above need it).
std::wstring DevicePath(const std::string& portName) {
    const std::wstring wide = serial::WideFromUtf8(portName);
    if (wide.rfind(L"\\\\.\\", 0) == 0)
        return wide;
    return L"\\\\.\\" + wide;
}

// The name of the claim on a port, the same for "COM3", "com3" and "\\.\COM3", in the session's
// namespace.
std::wstring ClaimName(const std::string& portName) {
    const int number = serial::WindowsPortNumber(portName);
    std::wstring name = L"Local\\pm3200-serial-";
    if (number >= 0)
        return name + L"COM" + std::to_wstring(number);
    for (wchar_t c : serial::WideFromUtf8(portName))
        name += c == L'\\' ? L'_' : static_cast<wchar_t>(towupper(c));
    return name;
}

} // namespace

bool IsHangUpError(DWORD e) {
    switch (e) {
    case ERROR_BROKEN_PIPE:
    case ERROR_OPERATION_ABORTED:
    case ERROR_ACCESS_DENIED:
    case ERROR_BAD_COMMAND:
    case ERROR_GEN_FAILURE:
    case ERROR_DEVICE_NOT_CONNECTED:
    case ERROR_DEV_NOT_EXIST:
    case ERROR_INVALID_HANDLE:
    case ERROR_FILE_NOT_FOUND:
    case ERROR_NOT_READY:
        return true;
    default:
        return false;
    }
}

void CloseDevice(HANDLE h) {
    if (h == INVALID_HANDLE_VALUE)
        return;
    // Nothing may wait for unsent bytes when the port goes.
    (void)PurgeComm(h, PURGE_TXABORT | PURGE_TXCLEAR | PURGE_RXABORT | PURGE_RXCLEAR);
    (void)CloseHandle(h);
}

void Purge(HANDLE h) {
    (void)PurgeComm(h, PURGE_TXABORT | PURGE_TXCLEAR | PURGE_RXABORT | PURGE_RXCLEAR);
}

WinOpenResult OpenDevice(const std::string& portName) {
    WinOpenResult r;
    auto refuse = [&](FailureKind kind, DWORD e) {
        r.error = kind;
        r.errorNumber = e;
        return r;
    };
    if (portName.empty())
        return refuse(FailureKind::NotFound, ERROR_FILE_NOT_FOUND);
    SetLastError(ERROR_SUCCESS);
    const HANDLE claim = CreateEventW(nullptr, TRUE, FALSE, ClaimName(portName).c_str());
    if (!claim)
        return refuse(FailureKind::Io, GetLastError());
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        CloseHandle(claim);
        return refuse(FailureKind::Busy, ERROR_ACCESS_DENIED);
    }
    const HANDLE h = CreateFileW(DevicePath(portName).c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                                 nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD e = GetLastError();
        CloseHandle(claim);
        return refuse(ErrorOfOpen(e), e);
    }
    DCB probe{};
    probe.DCBlength = sizeof probe;
    if (!GetCommState(h, &probe)) {
        const DWORD e = GetLastError();
        CloseHandle(h);
        CloseHandle(claim);
        return refuse(FailureKind::NotSerialDevice, e);
    }
    r.handle = h;
    r.claim = claim;
    return r;
}

// The configuration steps, in the order and with the names of the error report.
WinConfigureResult ConfigureLine(HANDLE h, const LineSettings& line) {
    // Recommended sizes only: a driver may keep its own, so a refusal is no error.
    (void)SetupComm(h, kInQueue, kOutQueue);
    COMMTIMEOUTS timeouts{};
    timeouts.ReadIntervalTimeout = MAXDWORD;
    timeouts.ReadTotalTimeoutMultiplier = MAXDWORD;
    timeouts.ReadTotalTimeoutConstant = kIdleReadMs;
    timeouts.WriteTotalTimeoutMultiplier = 10;
    timeouts.WriteTotalTimeoutConstant = 1000;
    if (!SetCommTimeouts(h, &timeouts))
        return {"SetCommTimeouts()", GetLastError()};
    if (!SetCommMask(h, kEventMask))
        return {"SetCommMask()", GetLastError()};
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    if (!GetCommState(h, &dcb))
        return {"GetCommState()", GetLastError()};
    const std::wstring definition =
        L"baud=" + std::to_wstring(line.baud) + L" parity=" + static_cast<wchar_t>(line.parity) +
        L" data=" + std::to_wstring(line.dataBits) + L" stop=" + std::to_wstring(line.stopBits);
    if (!BuildCommDCBW(definition.c_str(), &dcb))
        return {"BuildCommDCB()", GetLastError()};
    // Raw, no flow control, receiver on, RTS and DTR on (BuildCommDCB resets the flow fields,
    // so they are set after it).
    dcb.fBinary = TRUE;
    dcb.fOutxCtsFlow = FALSE;
    dcb.fOutxDsrFlow = FALSE;
    dcb.fDtrControl = DTR_CONTROL_ENABLE;
    dcb.fDsrSensitivity = FALSE;
    dcb.fOutX = FALSE;
    dcb.fInX = FALSE;
    dcb.fErrorChar = FALSE;
    dcb.fNull = FALSE;
    dcb.fRtsControl = RTS_CONTROL_ENABLE;
    dcb.fAbortOnError = FALSE;
    dcb.EvtChar = kEventChar;
    if (!SetCommState(h, &dcb))
        return {"SetCommState()", GetLastError()};
    return {};
}

} // namespace serial

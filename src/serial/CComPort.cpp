#include "serial/CComPort.h"

#include "serial/PortCore.h"

CComPort g_comPort;

CComPort::CComPort() : d(serial::CreatePlatformPort()) {}

CComPort::~CComPort() {
    d->Shutdown();
}

PortOpenResult CComPort::Open(IComPortOwner* owner, const std::string& portName,
                              const LineSettings& line) {
    return d->Open(owner, portName, line);
}

DeviceAccess CComPort::LastOpenDeviceAccess() const {
    return d->LastOpenDeviceAccess();
}

bool CComPort::StartMonitoring() {
    return d->StartMonitoring();
}

bool CComPort::IsMonitoring() const {
    return d->IsMonitoring();
}

void CComPort::Write(std::string_view text) {
    d->Write(text);
}

void CComPort::Close() {
    d->Close();
}

bool CComPort::IsOpen() const {
    return d->IsOpen();
}

std::string CComPort::PortName() const {
    return d->PortName();
}

// What the port does on every platform (see CComPort.h for the guarantees); the I/O is in
// CComPortPosix.cpp and CComPortWin32.cpp.
#include "serial/CComPort.h"

#include "serial/PortCore.h"

#include <system_error>
#include <utility>

CComPort g_comPort;

namespace serial {

void PortCore::EndThread() {
    std::thread old;
    {
        std::lock_guard lock(mutex);
        if (!thread.joinable())
            return;
        SignalLocked(WakeUp::Stop);
        old = std::move(thread);
    }
    old.join();
}

void PortCore::ClearWriteLocked() {
    writeSlot.clear();
    writePending = false;
}

std::optional<std::string> PortCore::TakeWrite() {
    std::lock_guard lock(mutex);
    ResetWriteWakeUpLocked();
    if (!writePending)
        return std::nullopt;
    std::string text = std::move(writeSlot);
    ClearWriteLocked();
    return text;
}

void PortCore::DropWrite() {
    std::lock_guard lock(mutex);
    ResetWriteWakeUpLocked();
    ClearWriteLocked();
}

PortOpenResult PortCore::Refused(FailureKind kind, const std::string& name, int systemError) {
    return PortOpenResult::Failure(kind, name + ": " + SystemErrorText(systemError), systemError);
}

} // namespace serial

CComPort::CComPort() : d(serial::CreatePlatformPort()) {}

CComPort::~CComPort() {
    d->events->Detach();
    d->EndThread();
    std::lock_guard lock(d->mutex);
    d->ClosePortLocked();
    // The platform's part frees its wake-ups.
}

PortOpenResult CComPort::Open(IComPortOwner* owner, const std::string& portName,
                              const LineSettings& line) {
    // The previous period ends first: its owner is detached and its thread has closed its port.
    d->events->Detach();
    d->EndThread();

    std::optional<PortError> failure;
    {
        std::lock_guard lock(d->mutex);
        d->ClosePortLocked();
        d->closing = false;
        d->ClearWriteLocked();
        PortOpenResult opened = d->OpenPortLocked(portName, line, &failure);
        if (!opened) {
            d->portName.clear();
            return opened;
        }
        d->portName = portName;
    }

    const std::uint64_t period = d->events->Attach(owner);
    {
        std::lock_guard lock(d->mutex);
        d->period = period;
    }
    if (failure)
        d->events->PushError(period, *failure);
    return {};
}

DeviceAccess CComPort::LastOpenDeviceAccess() const {
    return d->LastOpenDeviceAccess();
}

bool CComPort::StartMonitoring() {
    using WakeUp = serial::PortCore::WakeUp;
    std::lock_guard lock(d->mutex);
    if (!d->HasPortLocked() || d->closing || !d->HasWakeUpLocked(WakeUp::Stop) ||
        !d->HasWakeUpLocked(WakeUp::Write))
        return false;
    if (d->thread.joinable())
        return d->threadAlive;
    try {
        d->threadAlive = true;
        d->thread = d->StartMonitorLocked(d->period);
    } catch (const std::system_error&) {
        d->threadAlive = false;
        return false;
    }
    return true;
}

void CComPort::Write(std::string_view text) {
    using WakeUp = serial::PortCore::WakeUp;
    std::lock_guard lock(d->mutex);
    if (!d->HasPortLocked() || d->closing || !d->HasWakeUpLocked(WakeUp::Write))
        return;
    d->writeSlot.assign(text);
    d->writePending = true;
    // What was received and not yet delivered is stale for the new command: dropped now, so no
    // drain still waiting on the owner's thread hands it over; the monitor thread purges the
    // driver's queues when it performs the write. (Lock order: port, then events.)
    d->events->Discard(d->period);
    d->SignalLocked(WakeUp::Write);
}

void CComPort::Close() {
    d->events->Detach();
    std::lock_guard lock(d->mutex);
    d->ClearWriteLocked();
    if (d->thread.joinable() && d->threadAlive) {
        d->closing = true;
        d->SignalLocked(serial::PortCore::WakeUp::Stop);
        return;
    }
    d->ClosePortLocked();
}

bool CComPort::IsMonitoring() const {
    std::lock_guard lock(d->mutex);
    return d->threadAlive;
}

bool CComPort::IsOpen() const {
    std::lock_guard lock(d->mutex);
    return d->HasPortLocked() && !d->closing;
}

std::string CComPort::PortName() const {
    std::lock_guard lock(d->mutex);
    return d->portName;
}

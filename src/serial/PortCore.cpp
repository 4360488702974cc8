#include "serial/PortCore.h"

#include <system_error>
#include <utility>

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

void PortCore::Shutdown() {
    events->Detach();
    EndThread();
    std::lock_guard lock(mutex);
    ClosePortLocked();
}

PortOpenResult PortCore::Refused(FailureKind kind, const std::string& name, int systemError) {
    return PortOpenResult::Failure(kind, name + ": " + SystemErrorText(systemError), systemError);
}

PortOpenResult PortCore::Open(IComPortOwner* owner, const std::string& name,
                              const LineSettings& line) {
    // The previous period ends first: its owner is detached and its thread has closed its port.
    events->Detach();
    EndThread();

    std::optional<PortError> failure;
    {
        std::lock_guard lock(mutex);
        ClosePortLocked();
        closing = false;
        ClearWriteLocked();
        PortOpenResult opened = OpenPortLocked(name, line, &failure);
        if (!opened) {
            portName.clear();
            return opened;
        }
        portName = name;
    }

    const std::uint64_t gen = events->Attach(owner);
    {
        std::lock_guard lock(mutex);
        period = gen;
    }
    if (failure)
        events->PushError(gen, *failure);
    return {};
}

bool PortCore::StartMonitoring() {
    std::lock_guard lock(mutex);
    if (!HasPortLocked() || closing || !HasWakeUpLocked(WakeUp::Stop) ||
        !HasWakeUpLocked(WakeUp::Write))
        return false;
    if (thread.joinable())
        return threadAlive;
    try {
        threadAlive = true;
        thread = StartMonitorLocked(period);
    } catch (const std::system_error&) {
        threadAlive = false;
        return false;
    }
    return true;
}

void PortCore::Write(std::string_view text) {
    std::lock_guard lock(mutex);
    if (!HasPortLocked() || closing || !HasWakeUpLocked(WakeUp::Write))
        return;
    writeSlot.assign(text);
    writePending = true;
    // What was received and not yet delivered is stale for the new command: dropped now, so no
    // drain still waiting on the owner's thread hands it over; the monitor thread purges the
    // driver's queues when it performs the write. (Lock order: port, then events.)
    events->Discard(period);
    SignalLocked(WakeUp::Write);
}

void PortCore::Close() {
    events->Detach();
    std::lock_guard lock(mutex);
    ClearWriteLocked();
    if (thread.joinable() && threadAlive) {
        closing = true;
        SignalLocked(WakeUp::Stop);
        return;
    }
    ClosePortLocked();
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

bool PortCore::IsMonitoring() const {
    std::lock_guard lock(mutex);
    return threadAlive;
}

bool PortCore::IsOpen() const {
    std::lock_guard lock(mutex);
    return HasPortLocked() && !closing;
}

std::string PortCore::PortName() const {
    std::lock_guard lock(mutex);
    return portName;
}

} // namespace serial

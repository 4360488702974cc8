#pragma once
// What CComPort keeps on every platform: the owner's event queue and its periods, the one-slot
// write buffer, the port's state and the monitor thread. CComPort.cpp does all that is the same
// on every platform with it; the I/O (opening and setting the device, the wake-ups, the monitor
// thread's loop) is the platform's: a PortCore subclass in CComPortPosix.cpp or CComPortWin32.cpp,
// made by CreatePlatformPort. Internal to the serial layer.
//
// Thread ownership: as CComPort (see CComPort.h). Every member below is guarded by mutex; the
// hooks named ...Locked are called with it held. While a monitor thread runs, it alone does I/O
// on the port and closes it; otherwise the caller of Open, Close or the destructor does, under
// mutex.
#include "serial/CComPort.h"
#include "serial/PortEvents.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace serial {

struct PortCore {
    PortCore() = default;
    virtual ~PortCore() = default;
    PortCore(const PortCore&) = delete;
    PortCore& operator=(const PortCore&) = delete;

    enum class WakeUp { Stop, Write };

    // The platform's part.
    // Whether a port is open (it may be closing).
    virtual bool HasPortLocked() const = 0;
    // Whether the wake-up exists (it is made when a port is opened).
    virtual bool HasWakeUpLocked(WakeUp which) const = 0;
    virtual void SignalLocked(WakeUp which) = 0;
    virtual void ResetWriteWakeUpLocked() = 0;
    // Closes the open port, if any.
    virtual void ClosePortLocked() = 0;
    // Readies the wake-ups and opens the device; a failure of a configuration step after the
    // open leaves the port open and lands in stepFailure.
    virtual PortOpenResult OpenPortLocked(const std::string& name, const LineSettings& line,
                                          std::optional<PortError>* stepFailure) = 0;
    // Starts the monitor thread on the open port for the period gen.
    virtual std::thread StartMonitorLocked(std::uint64_t gen) = 0;
    virtual DeviceAccess LastOpenDeviceAccess() const = 0;

    // The shared part (CComPort.cpp).
    // Ends the monitor thread of the previous period and waits for it.
    void EndThread();
    void ClearWriteLocked();
    // For the monitor thread: the pending write's text, taken from the slot (the write wake-up
    // is reset); nothing when no write is pending.
    std::optional<std::string> TakeWrite();
    // For the monitor thread of a failed port: the pending write is dropped.
    void DropWrite();
    // The refusal of an open: "<port>: <error text>" with the system's error number.
    static PortOpenResult Refused(FailureKind kind, const std::string& name, int systemError);

    mutable std::mutex mutex;
    bool closing = false; // Close was asked for; the monitor thread closes the port
    std::string portName;
    std::thread thread;
    bool threadAlive = false;
    std::string writeSlot;
    bool writePending = false;
    std::uint64_t period = 0;
    const std::shared_ptr<PortEvents> events = PortEvents::Create();
};

// The platform's port (CComPortPosix.cpp, CComPortWin32.cpp).
std::unique_ptr<PortCore> CreatePlatformPort();

} // namespace serial

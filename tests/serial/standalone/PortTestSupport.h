#pragma once
// Helpers of the port tests that run without Qt (the Windows build under Wine): an event context
// that the test thread drains itself, an owner that records what reaches it, and the setting of
// the run (which port plays which meter), given by the script that starts the simulators.
#include "serial/CComPort.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace porttest {

using namespace std::chrono_literals;

// The port's calls, run on the thread that turns Run (the test thread).
class CallQueue final : public serial::PortEventContext {
public:
    CallQueue() : m_thread(std::this_thread::get_id()) {}
    ~CallQueue() override { EndDeliveries(); }
    // The context ends here and now (as a window that goes before its port).
    void End() { EndDeliveries(); }
    // Runs the queued calls until pred holds or the time is up; pred's last value.
    bool RunUntil(const std::function<bool()>& pred, std::chrono::milliseconds timeout = 20s);
    // Runs the queued calls for the given time (to see that nothing more arrives).
    void RunFor(std::chrono::milliseconds time);
    bool OnItsThread() const { return std::this_thread::get_id() == m_thread; }

private:
    void Queue(std::function<void()> call) override;
    bool RunOne(std::chrono::steady_clock::time_point until);

    const std::thread::id m_thread;
    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::deque<std::function<void()>> m_calls;
};

// Records every byte, error and failure; act runs after each byte (it may write or close).
class RecordingOwner : public IComPortOwner {
public:
    void OnSerialByte(unsigned char byte) override;
    void OnPortError(const PortError& error) override;
    void OnPortFailure() override;
    serial::PortEventContext* PortEventContext() override { return &queue; }

    CallQueue queue;
    std::string received;
    std::vector<PortError> errors;
    int failures = 0;
    int bytesAfterFailure = 0;
    bool wrongThread = false;
    std::function<void(unsigned char)> act;
};

// The environment the script gives (empty when unset).
std::string Setting(const char* name);
// A whole file's bytes; empty when it cannot be read.
std::string ReadFileBytes(const std::string& path);

bool OpenMeterLine(CComPort& port, IComPortOwner* owner, const std::string& name);

} // namespace porttest

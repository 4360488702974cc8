#include "PortTestSupport.h"

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace porttest {

void CallQueue::Queue(std::function<void()> call) {
    {
        const std::lock_guard lock(m_mutex);
        m_calls.push_back(std::move(call));
    }
    m_ready.notify_one();
}

bool CallQueue::RunOne(std::chrono::steady_clock::time_point until) {
    std::function<void()> call;
    {
        std::unique_lock lock(m_mutex);
        if (!m_ready.wait_until(lock, until, [&] { return !m_calls.empty(); }))
            return false;
        call = std::move(m_calls.front());
        m_calls.pop_front();
    }
    call();
    return true;
}

bool CallQueue::RunUntil(const std::function<bool()>& pred, std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!pred()) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= end)
            return pred();
        // Short slices: pred may also depend on something else than the calls.
        RunOne(std::min(end, now + 5ms));
    }
    return true;
}

void CallQueue::RunFor(std::chrono::milliseconds time) {
    const auto end = std::chrono::steady_clock::now() + time;
    while (std::chrono::steady_clock::now() < end)
        RunOne(end);
}

void RecordingOwner::OnSerialByte(unsigned char byte) {
    wrongThread = wrongThread || !queue.OnItsThread();
    received.push_back(static_cast<char>(byte));
    if (failures > 0)
        ++bytesAfterFailure;
    if (act)
        act(byte);
}

void RecordingOwner::OnPortError(const PortError& error) {
    wrongThread = wrongThread || !queue.OnItsThread();
    errors.push_back(error);
}

void RecordingOwner::OnPortFailure() {
    wrongThread = wrongThread || !queue.OnItsThread();
    ++failures;
}

std::string Setting(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::string ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return {};
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool OpenMeterLine(CComPort& port, IComPortOwner* owner, const std::string& name) {
    return port.Open(owner, name, LineSettings{9600, 'N', 8, 1}).Ok();
}

} // namespace porttest

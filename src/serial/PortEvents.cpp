#include "serial/PortEvents.h"

#include <algorithm>
#include <optional>

std::ptrdiff_t IComPortOwner::OnSerialBytes(const char* data, std::ptrdiff_t size) {
    if (size <= 0)
        return 0;
    OnSerialByte(static_cast<unsigned char>(data[0]));
    return 1;
}

namespace serial {
std::shared_ptr<PortEvents> PortEvents::Create() {
    return std::shared_ptr<PortEvents>(new PortEvents());
}

std::uint64_t PortEvents::Attach(IComPortOwner* owner) {
    Detach();
    PortEventContext* context = owner ? owner->PortEventContext() : nullptr;
    // Watched before the period begins: an end of the context from now on ends the period.
    if (context && !context->Watch(shared_from_this()))
        context = nullptr;
    const std::lock_guard lock(m_mutex);
    // Without a context there is no thread to deliver on: nothing is queued.
    m_owner = context ? owner : nullptr;
    m_context = context;
    return m_period;
}

void PortEvents::Detach() {
    std::unique_lock lock(m_mutex);
    EndPeriodLocked();
    m_callDone.wait(
        lock, [this] { return m_callDepth == 0 || m_callThread == std::this_thread::get_id(); });
}

void PortEvents::ContextEnded(const PortEventContext* context) {
    const std::lock_guard lock(m_mutex);
    if (m_context == context)
        EndPeriodLocked();
}

void PortEvents::EndPeriodLocked() {
    ++m_period;
    m_cuts.fetch_add(1, std::memory_order_release);
    m_owner = nullptr;
    m_context = nullptr;
    m_bytes.clear();
    m_reports.clear();
    m_drainPosted = false;
    m_failureQueued = false;
}

void PortEvents::PushBytes(std::uint64_t period, const unsigned char* data, std::size_t size) {
    const std::lock_guard lock(m_mutex);
    if (period != m_period || !m_owner || size == 0)
        return;
    m_bytes.insert(m_bytes.end(), data, data + size);
    PostDrainLocked();
}

void PortEvents::PushError(std::uint64_t period, PortError error) {
    const std::lock_guard lock(m_mutex);
    if (period != m_period || !m_owner)
        return;
    m_reports.push_back({m_bytes.size(), false, error});
    PostDrainLocked();
}

void PortEvents::PushFailure(std::uint64_t period) {
    const std::lock_guard lock(m_mutex);
    if (period != m_period || !m_owner || m_failureQueued)
        return;
    m_failureQueued = true;
    m_reports.push_back({m_bytes.size(), true, {}});
    PostDrainLocked();
}

void PortEvents::Discard(std::uint64_t period) {
    const std::lock_guard lock(m_mutex);
    if (period != m_period)
        return;
    m_bytes.clear();
    for (Report& report : m_reports)
        report.at = 0;
    m_cuts.fetch_add(1, std::memory_order_release);
}

void PortEvents::PostDrainLocked() {
    if (m_drainPosted || !m_context)
        return;
    m_drainPosted = m_context->Post([weak = weak_from_this(), period = m_period] {
        if (const auto self = weak.lock())
            self->Drain(period);
    });
}

void PortEvents::Drain(std::uint64_t period) {
    IComPortOwner* owner = nullptr;
    std::optional<Report> report;
    std::vector<unsigned char> run;
    std::uint64_t cuts = 0;
    {
        const std::lock_guard lock(m_mutex);
        if (period != m_period)
            return; // a later period owns m_drainPosted
        owner = m_owner;
        if (!m_reports.empty() && m_reports.front().at == 0) {
            report = m_reports.front();
            m_reports.pop_front();
        } else if (!m_bytes.empty()) {
            const std::size_t take = m_reports.empty() ? m_bytes.size() : m_reports.front().at;
            if (take == m_bytes.size()) {
                run.swap(m_spare);
                run.swap(m_bytes);
            } else {
                run.assign(m_bytes.begin(), m_bytes.begin() + static_cast<std::ptrdiff_t>(take));
                m_bytes.erase(m_bytes.begin(), m_bytes.begin() + static_cast<std::ptrdiff_t>(take));
            }
            for (Report& r : m_reports)
                r.at -= take;
        } else {
            m_drainPosted = false;
            return;
        }
        cuts = m_cuts.load(std::memory_order_acquire);
        ++m_callDepth;
        m_callThread = std::this_thread::get_id();
    }

    if (report) {
        if (report->failure)
            owner->OnPortFailure();
        else
            owner->OnPortError(report->error);
    } else {
        const char* data = reinterpret_cast<const char*>(run.data());
        std::ptrdiff_t left = static_cast<std::ptrdiff_t>(run.size());
        // A write, close or reopen since the run was taken leaves the rest undelivered.
        while (left > 0 && m_cuts.load(std::memory_order_acquire) == cuts) {
            const std::ptrdiff_t used =
                std::clamp<std::ptrdiff_t>(owner->OnSerialBytes(data, left), 1, left);
            data += used;
            left -= used;
        }
    }

    const std::lock_guard lock(m_mutex);
    if (--m_callDepth == 0)
        m_callDone.notify_all();
    run.clear();
    if (m_spare.capacity() < run.capacity())
        m_spare.swap(run);
    if (period != m_period)
        return;
    m_drainPosted = false;
    if (!m_bytes.empty() || !m_reports.empty())
        PostDrainLocked();
}

} // namespace serial

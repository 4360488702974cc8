#include "serial/PortEventContext.h"

#include "serial/PortEvents.h"

namespace serial {

PortEventContext::~PortEventContext() {
    EndDeliveries();
}

bool PortEventContext::Post(std::function<void()> call) {
    const std::lock_guard lock(m_mutex);
    if (m_ended)
        return false;
    Queue(std::move(call));
    return true;
}

bool PortEventContext::Watch(const std::shared_ptr<PortEvents>& events) {
    const std::lock_guard lock(m_mutex);
    if (m_ended)
        return false;
    std::erase_if(m_watchers, [&](const std::weak_ptr<PortEvents>& w) {
        const auto known = w.lock();
        return !known || known == events;
    });
    m_watchers.push_back(events);
    return true;
}

void PortEventContext::EndDeliveries() {
    std::vector<std::weak_ptr<PortEvents>> watchers;
    {
        const std::lock_guard lock(m_mutex);
        if (m_ended)
            return;
        m_ended = true;
        watchers.swap(m_watchers);
    }
    // Outside the lock: a port posts while holding its own lock (port, then context).
    for (const auto& weak : watchers) {
        if (const auto events = weak.lock())
            events->ContextEnded(this);
    }
}

} // namespace serial

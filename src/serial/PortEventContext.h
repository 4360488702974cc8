#pragma once
// The thread a port's owner is called on: a context runs the calls posted to it one after
// another, in the order they were posted, on its own thread (a Qt object's event loop, a test's
// call queue). The serial layer knows nothing more of it.
//
// Thread ownership: Post from any thread; the posted calls run on the context's thread. The end
// of a context (EndDeliveries, which every derived destructor calls first) may come from any
// thread: it ends the period of every port delivering here, waits for a Post in progress and
// refuses every later one, so that no port reaches a half-destroyed context.
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace serial {

class PortEvents;

class PortEventContext {
public:
    PortEventContext() = default;
    PortEventContext(const PortEventContext&) = delete;
    PortEventContext& operator=(const PortEventContext&) = delete;
    virtual ~PortEventContext();

    // Hands call to the context's thread; false (and call dropped) once the context has ended.
    bool Post(std::function<void()> call);
    // events is told (PortEvents::ContextEnded) when the context ends; false when it already
    // has.
    bool Watch(const std::shared_ptr<PortEvents>& events);

protected:
    // Queues call to run on the context's thread, after the calls queued before it. Runs under
    // the context's lock: it must not call back into a port.
    virtual void Queue(std::function<void()> call) = 0;
    // Ends every delivery here (see above). Idempotent.
    void EndDeliveries();

private:
    std::mutex m_mutex;
    std::vector<std::weak_ptr<PortEvents>> m_watchers;
    bool m_ended = false;
};

} // namespace serial

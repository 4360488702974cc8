#include "serial/ByteDelivery.h"

#include "serial/ThreadPost.h"

#include <QCoreApplication>
#include <QObject>
#include <QThread>
#include <algorithm>

namespace serial {
namespace {

// The run a drain is delivering on this thread, for IComPortOwner::SerialRunGoesOn. A drain
// that runs inside the owner's call (a nested event loop) stands in for the outer one until it
// returns.
struct CurrentRun {
    const std::atomic<std::uint64_t>* liveGeneration;
    std::uint64_t generation;
    const std::atomic<std::uint64_t>* purgeEpoch;
    std::uint64_t epoch;

    bool GoesOn() const {
        return liveGeneration->load(std::memory_order_acquire) == generation &&
               purgeEpoch->load(std::memory_order_acquire) == epoch;
    }
};

thread_local const CurrentRun* t_currentRun = nullptr;

class CurrentRunScope {
public:
    explicit CurrentRunScope(const CurrentRun& run) : m_outer(t_currentRun) { t_currentRun = &run; }
    ~CurrentRunScope() { t_currentRun = m_outer; }
    CurrentRunScope(const CurrentRunScope&) = delete;
    CurrentRunScope& operator=(const CurrentRunScope&) = delete;

private:
    const CurrentRun* m_outer;
};

} // namespace
} // namespace serial

bool IComPortOwner::SerialRunGoesOn() {
    return serial::t_currentRun == nullptr || serial::t_currentRun->GoesOn();
}

void IComPortOwner::OnSerialBytes(const char* data, qsizetype size) {
    for (qsizetype i = 0; i < size && SerialRunGoesOn(); ++i)
        OnSerialByte(static_cast<unsigned char>(data[i]));
}

namespace serial {

std::shared_ptr<ByteDelivery> ByteDelivery::Create() {
    return std::shared_ptr<ByteDelivery>(new ByteDelivery());
}

ByteDelivery::~ByteDelivery() {
    // Only reached when no drain is posted or running any more (they hold a reference).
    ForgetWatches(this);
}

std::uint64_t ByteDelivery::Attach(IComPortOwner* owner) {
    Detach();
    QObject* context = owner ? owner->PortEventContext() : nullptr;
    std::unique_lock lock(m_mutex);
    // Without a context there is no thread to deliver on: nothing is queued.
    m_owner = context ? owner : nullptr;
    m_context = context;
    const std::uint64_t generation = m_generation;
    if (context && std::find(m_watched.begin(), m_watched.end(), context) == m_watched.end()) {
        // The context dying ends its period at once; what was posted to it is dropped.
        m_watched.push_back(context);
        std::weak_ptr<ByteDelivery> weak = weak_from_this();
        WatchDestruction(context, this, [weak, context] {
            if (auto self = weak.lock())
                self->OnContextDestroyed(context);
        });
    }
    return generation;
}

void ByteDelivery::Detach() {
    std::unique_lock lock(m_mutex);
    EndPeriodLocked();
    // A callback running on another thread finishes before the owner counts as detached. On the
    // callback's own thread (Close or Open from inside OnSerialByte) nothing waits.
    m_callbackDone.wait(lock, [this] {
        return m_callbackDepth == 0 || m_callbackThread == std::this_thread::get_id();
    });
}

void ByteDelivery::OnContextDestroyed(const QObject* context) {
    std::lock_guard lock(m_mutex);
    if (m_context == context)
        EndPeriodLocked();
    std::erase(m_watched, context);
}

void ByteDelivery::EndPeriodLocked() {
    ++m_generation;
    m_liveGeneration.store(m_generation, std::memory_order_release);
    m_owner = nullptr;
    m_context = nullptr;
    m_queue.clear();
    m_drainPosted = false;
    m_failurePending = false;
    m_failureReported = false;
}

void ByteDelivery::Push(std::uint64_t generation, const unsigned char* data, std::size_t size) {
    std::lock_guard lock(m_mutex);
    if (generation != m_generation || !m_owner || size == 0)
        return;
    m_queue.insert(m_queue.end(), data, data + size);
    PostDrainLocked();
}

void ByteDelivery::Discard(std::uint64_t generation) {
    std::lock_guard lock(m_mutex);
    if (generation != m_generation)
        return;
    m_queue.clear();
    m_purgeEpoch.fetch_add(1, std::memory_order_acq_rel);
}

void ByteDelivery::Fail(std::uint64_t generation) {
    std::lock_guard lock(m_mutex);
    if (generation != m_generation || !m_owner || m_failureReported)
        return;
    m_failureReported = true;
    m_failurePending = true;
    PostDrainLocked();
}

void ByteDelivery::PostDrainLocked() {
    if (m_drainPosted || !m_context)
        return;
    m_drainPosted = true;
    PostTo(m_context,
           [self = shared_from_this(), generation = m_generation] { self->Drain(generation); });
}

void ByteDelivery::LeaveCallback() {
    // Called with m_mutex held.
    if (--m_callbackDepth == 0)
        m_callbackDone.notify_all();
}

void ByteDelivery::Drain(std::uint64_t generation) {
    std::vector<unsigned char> batch;
    IComPortOwner* owner = nullptr;
    std::uint64_t epoch = 0;
    {
        std::lock_guard lock(m_mutex);
        if (generation != m_generation)
            return; // stale: a later period owns m_drainPosted
        owner = m_owner;
        if (m_queue.empty()) {
            m_drainPosted = false;
            if (!m_failurePending || !owner)
                return;
            m_failurePending = false;
            ++m_callbackDepth;
            m_callbackThread = std::this_thread::get_id();
        } else {
            batch.swap(m_spare);
            batch.swap(m_queue);
            epoch = m_purgeEpoch.load(std::memory_order_acquire);
            ++m_callbackDepth;
            m_callbackThread = std::this_thread::get_id();
        }
    }

    if (batch.empty()) {
        owner->OnPortFailure();
        std::lock_guard lock(m_mutex);
        LeaveCallback();
        return;
    }

    {
        // The owner stops using the run once it has closed, reopened or written (purged) from
        // inside its call; a purge since the batch was taken drops all of it.
        const CurrentRun run{&m_liveGeneration, generation, &m_purgeEpoch, epoch};
        const CurrentRunScope scope(run);
        if (run.GoesOn())
            owner->OnSerialBytes(reinterpret_cast<const char*>(batch.data()),
                                 static_cast<qsizetype>(batch.size()));
    }

    std::lock_guard lock(m_mutex);
    LeaveCallback();
    batch.clear();
    if (m_spare.capacity() < batch.capacity())
        m_spare.swap(batch);
    if (generation != m_generation)
        return;
    // One batch per call keeps the owner's event loop responsive; the rest follows in a new call.
    m_drainPosted = false;
    if (!m_queue.empty() || m_failurePending)
        PostDrainLocked();
}

void ByteDelivery::ShowBox(const MessageBoxRequest& request) {
    QObject* target = nullptr;
    {
        std::lock_guard lock(m_mutex);
        target = m_context;
        if (!target)
            target = QCoreApplication::instance();
        if (target && target->thread() != QThread::currentThread()) {
            PostTo(target, [request] { ShowMessageBox(request); });
            return;
        }
    }
    ShowMessageBox(request);
}

} // namespace serial

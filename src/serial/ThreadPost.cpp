/*
 * Hands tasks to other threads and reports dying contexts through one process-wide registry
 * guarded by a mutex. A post stores the task with its context's thread and queues an empty call
 * there; that call takes out whatever waits for its thread and runs it. When a watched context
 * dies, its waiting tasks are dropped and its callbacks run. Tasks and callbacks are moved out
 * under the lock but run after it is released, so they may call these functions again.
 */
#include "serial/ThreadPost.h"

#include <QMetaObject>
#include <QThread>
#include <algorithm>
#include <mutex>
#include <vector>

namespace serial {
namespace {

struct Posted {
    const QObject* context;
    QThread* thread;
    std::function<void()> task;
};

struct Watch {
    const QObject* context;
    const void* key;
    std::function<void()> callback;
};

struct Registry {
    std::mutex mutex;
    std::vector<Posted> posted;
    std::vector<Watch> watches;
    std::vector<const QObject*> connected; // contexts whose destroyed() reaches ContextGone
};

// Never destroyed: posts may still be dropped while static objects are destroyed at exit.
Registry& TheRegistry() {
    static Registry* registry = new Registry;
    return *registry;
}

// Takes the tasks of every context on this thread, not only of the one whose event arrived. Three
// posts to one thread queue three calls: if all three tasks already wait, the first call runs them
// in order and the other two find nothing.
void RunPostedHere() {
    QThread* const here = QThread::currentThread();
    std::vector<std::function<void()>> mine;
    {
        Registry& r = TheRegistry();
        std::lock_guard lock(r.mutex);
        // `keep` trails `it` and closes the gaps, so both the taken and the remaining tasks keep
        // their posting order.
        auto keep = r.posted.begin();
        for (auto it = r.posted.begin(); it != r.posted.end(); ++it) {
            if (it->thread == here)
                mine.push_back(std::move(it->task));
            else
                *keep++ = std::move(*it);
        }
        r.posted.erase(keep, r.posted.end());
    }
    // The mutex is not recursive: a task that posts again would deadlock if it ran under the lock.
    for (std::function<void()>& task : mine)
        task();
}

// Runs on the dying context's thread. The connection carries no data (an empty call); the
// context is the signal's argument.
void ContextGone(QObject* context) {
    std::vector<std::function<void()>> dropped; // destroyed outside the lock
    std::vector<std::function<void()>> callbacks;
    {
        Registry& r = TheRegistry();
        std::lock_guard lock(r.mutex);
        auto keep = r.posted.begin();
        for (auto it = r.posted.begin(); it != r.posted.end(); ++it) {
            if (it->context == context)
                dropped.push_back(std::move(it->task));
            else
                *keep++ = std::move(*it);
        }
        r.posted.erase(keep, r.posted.end());
        auto keepWatch = r.watches.begin();
        for (auto it = r.watches.begin(); it != r.watches.end(); ++it) {
            if (it->context == context)
                callbacks.push_back(std::move(it->callback));
            else
                *keepWatch++ = std::move(*it);
        }
        r.watches.erase(keepWatch, r.watches.end());
        // A later object may get the same address; without this it would count as connected
        // already and its destruction would go unnoticed.
        std::erase(r.connected, context);
    }
    for (std::function<void()>& callback : callbacks)
        callback();
}

} // namespace

// A null context or an empty task is ignored. The context must stay alive during the call, because
// its thread is read here.
void PostTo(QObject* context, std::function<void()> task) {
    if (!context || !task)
        return;
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    r.posted.push_back({context, context->thread(), std::move(task)});
    // Posted under the lock, so the thread that runs it sees everything written before.
    QMetaObject::invokeMethod(
        context, [] { RunPostedHere(); }, Qt::QueuedConnection);
}

// Each call adds a callback, even for a context and key already present; all watches of one
// context share a single connection.
void WatchDestruction(QObject* context, const void* key, std::function<void()> callback) {
    if (!context || !callback)
        return;
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    r.watches.push_back({context, key, std::move(callback)});
    if (std::find(r.connected.begin(), r.connected.end(), context) == r.connected.end()) {
        r.connected.push_back(context);
        // By the time destroyed() is emitted only the QObject part is left, so ContextGone just
        // compares the address.
        QObject::connect(context, &QObject::destroyed, [](QObject* gone) { ContextGone(gone); });
    }
}

// The context stays in `connected`, so a later watch on it reuses the existing connection.
void ForgetWatches(const void* key) {
    std::vector<std::function<void()>> forgotten; // destroyed outside the lock
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    auto keep = r.watches.begin();
    for (auto it = r.watches.begin(); it != r.watches.end(); ++it) {
        if (it->key == key)
            forgotten.push_back(std::move(it->callback));
        else
            *keep++ = std::move(*it);
    }
    r.watches.erase(keep, r.watches.end());
}

} // namespace serial

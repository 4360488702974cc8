#pragma once
// Runs tasks on the thread of a context object, in the order they were posted.
//
// Thread ownership: every function may be called from any thread; the tasks run on the
// context's thread from its event loop. The tasks wait in one process-wide list under a
// std::mutex; the event Qt carries to the context holds nothing (an empty call that runs what
// waits for its thread). So every hand-over between threads is visible to the thread sanitizer
// although Qt itself is not instrumented.
#include <QObject>
#include <functional>

namespace serial {

// Queues task for context's thread and wakes that thread's event loop. The task is dropped when
// the context is destroyed first.
void PostTo(QObject* context, std::function<void()> task);

// Runs callback on the dying context's thread when context is destroyed (after dropping the
// tasks posted to it, before Qt discards the events posted to it). key names the watcher for
// ForgetWatches.
void WatchDestruction(QObject* context, const void* key, std::function<void()> callback);
// Removes every callback registered with key.
void ForgetWatches(const void* key);

} // namespace serial

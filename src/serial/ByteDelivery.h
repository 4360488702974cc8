#pragma once
// The ordered hand-over of received bytes from a port's monitor thread to its owner.
//
// Thread ownership:
//  - Push, Discard and Fail are called by the monitor thread; Attach, Detach and ShowBox by any
//    thread (the callers of CComPort). Every member is guarded by m_mutex.
//  - The monitor thread appends chunks to one queue and posts ONE drain call (queued, through
//    PostTo) to the owner's context object when the queue becomes non-empty. The drain runs on the
//    context's thread and hands the owner everything queued as one run (OnSerialBytes), in order;
//    it never holds the lock during a call, so the owner may call Write, Close or Open from inside
//    it. The run's bytes count as delivered except those the owner leaves unused once
//    IComPortOwner::SerialRunGoesOn() turns false: those are dropped, as a write, a close or a new
//    period drops what was not yet delivered. No call ever sees a byte twice.
//  - Each owner period has a generation. Detach ends the period: drains and pushes of an older
//    generation deliver nothing. Called from another thread than the drain's, Detach waits until
//    a callback in progress has returned, so no callback reaches a detached owner after Detach
//    returns. The monitor thread never waits on the owner's thread.
//  - The object is shared (shared_ptr) by the port and every posted drain, so a drain that runs
//    after the port has gone touches nothing freed. When the context object is destroyed, the
//    period ends as if detached.
#include "common/MessageBoxSeam.h"
#include "serial/CComPort.h"

#include <QMetaObject>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace serial {

class ByteDelivery : public std::enable_shared_from_this<ByteDelivery> {
public:
    static std::shared_ptr<ByteDelivery> Create();
    ~ByteDelivery();
    ByteDelivery(const ByteDelivery&) = delete;
    ByteDelivery& operator=(const ByteDelivery&) = delete;

    // Begins a delivery period for owner (may be null: nothing is delivered) and returns its
    // generation. Ends the previous period first.
    std::uint64_t Attach(IComPortOwner* owner);
    // Ends the current period and drops what it had not delivered.
    void Detach();

    // Monitor thread: bytes read from the port, in order.
    void Push(std::uint64_t generation, const unsigned char* data, std::size_t size);
    // Monitor thread: the purge before a write; bytes not yet delivered are dropped.
    void Discard(std::uint64_t generation);
    // Monitor thread: the port has failed. Reported once per period, after every byte pushed
    // before it.
    void Fail(std::uint64_t generation);

    // Shows a box on the context's thread: at once when called there, else queued (a worker
    // never shows a box). Without a context the application object's thread is used.
    void ShowBox(const MessageBoxRequest& request);

private:
    ByteDelivery() = default;
    void EndPeriodLocked();
    void OnContextDestroyed(const QObject* context);
    void PostDrainLocked();
    void Drain(std::uint64_t generation);
    void LeaveCallback();

    std::mutex m_mutex;
    std::condition_variable m_callbackDone;
    std::vector<unsigned char> m_queue;
    std::vector<unsigned char> m_spare; // keeps its capacity between batches
    IComPortOwner* m_owner = nullptr;
    QObject* m_context = nullptr;
    std::vector<const QObject*> m_watched; // contexts whose destruction ends their period
    std::uint64_t m_generation = 0;
    bool m_drainPosted = false;
    bool m_failurePending = false;
    bool m_failureReported = false;
    int m_callbackDepth = 0;
    std::thread::id m_callbackThread;
    // Read without the lock while a run is delivered (SerialRunGoesOn); written under it.
    std::atomic<std::uint64_t> m_liveGeneration{0};
    std::atomic<std::uint64_t> m_purgeEpoch{0};
};

} // namespace serial

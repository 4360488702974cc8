#pragma once
// The one hand-over of a port's events (received bytes, errors, the failure) to its owner's
// thread.
//
// Guarantees:
//  1. In order: events reach the owner in the order they were pushed, on the thread of the
//     owner's context object.
//  2. Exactly once: no byte is offered twice; none is lost but as in 4.
//  3. Nothing after detach: a period (one owner, from Attach to Detach) delivers nothing once it
//     has ended. Detach on another thread than the owner's waits until a call into the owner
//     has returned; from inside such a call it does not wait. The context's destruction ends
//     its period too.
//  4. A discard (the purge before a write) drops the bytes not yet delivered: those queued and
//     the rest of the run the owner is being offered. Errors queued before it stay.
//
// How: one queue under one mutex. The first event of an empty queue posts one drain call to the
// context (serial/PortEventContext.h). The drain takes either the next report or the bytes up to
// it, calls the owner without holding the lock (so the owner may Write, Close or Open from inside),
// and offers the rest of a run only while the count of discards and period ends has not moved since
// it took the run. One take per drain call keeps the owner's event loop responsive; more posts the
// next drain.
//
// Thread ownership: Push*, Discard, Attach and Detach from any thread; the drain on the
// context's thread. Every member is guarded by m_mutex (m_cuts is also read without it). Lock
// order: a port's lock, then m_mutex, then the context's.
#include "serial/CComPort.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace serial {

class PortEvents : public std::enable_shared_from_this<PortEvents> {
public:
    static std::shared_ptr<PortEvents> Create();
    PortEvents(const PortEvents&) = delete;
    PortEvents& operator=(const PortEvents&) = delete;

    // Begins a period for owner (null: nothing is delivered) and returns it. Ends the previous
    // period first.
    std::uint64_t Attach(IComPortOwner* owner);
    // Ends the current period and drops what it had not delivered.
    void Detach();

    // Events of the given period; ignored once it has ended.
    void PushBytes(std::uint64_t period, const unsigned char* data, std::size_t size);
    void PushError(std::uint64_t period, PortError error);
    // The port has failed: reported once per period, after everything pushed before it.
    void PushFailure(std::uint64_t period);
    // Drops the bytes not yet delivered.
    void Discard(std::uint64_t period);

    // The context has ended (called by it): so has the period delivering to it.
    void ContextEnded(const PortEventContext* context);

private:
    PortEvents() = default;
    struct Report {
        std::size_t at; // after this many of the queued bytes
        bool failure;
        PortError error;
    };
    void EndPeriodLocked();
    void PostDrainLocked();
    void Drain(std::uint64_t period);

    std::mutex m_mutex;
    std::condition_variable m_callDone;
    std::vector<unsigned char> m_bytes;
    std::vector<unsigned char> m_spare; // keeps its capacity between takes
    std::deque<Report> m_reports;
    IComPortOwner* m_owner = nullptr;
    PortEventContext* m_context = nullptr;
    std::uint64_t m_period = 0;
    std::atomic<std::uint64_t> m_cuts{0}; // discards and period ends so far
    bool m_drainPosted = false;
    bool m_failureQueued = false;
    int m_callDepth = 0;
    std::thread::id m_callThread;
};

} // namespace serial

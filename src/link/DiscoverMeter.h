#pragma once
// Port discovery: the worker that opens each candidate port in turn, probes it with "?\r" up to
// three times and keeps the first one on which a meter answers.
//
// Thread ownership:
//  - CDiscoverMeter is created, started, stopped and destroyed on the UI thread.
//  - The worker thread it starts owns the port while it runs: it opens, probes and closes the
//    candidates through ILinkPort (which is thread-safe) and reads g_bConnected (set on the UI
//    thread by the receive handler) between its waits. It never touches a window. At its end it
//    leaves the result under the mutex and calls the finished callback, whose only job is to
//    wake the UI thread (the link controller emits a queued signal); the UI thread then takes
//    the result under the same mutex. Nothing else crosses the threads.
//  - Stop (and the destructor) interrupts a wait at once, closes a candidate that is being probed
//    and joins the worker; the callback is then not called.
#include "base/Outcome.h"
#include "common/UiLanguage.h"
#include "serial/CComPort.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

// The port as the link controller and the discovery use it; the program uses g_comPort, tests
// may put a scripted port in its place. Every call may come from any thread.
class ILinkPort {
public:
    virtual ~ILinkPort() = default;
    virtual Outcome Open(IComPortOwner* owner, const QString& portName,
                         const LineSettings& line) = 0;
    virtual DeviceAccess LastOpenDeviceAccess() const = 0;
    virtual bool StartMonitoring() = 0;
    virtual void Write(const QByteArray& text) = 0;
    virtual void Close() = 0;
};

// ILinkPort over g_comPort.
ILinkPort& DefaultLinkPort();
// ILinkPort over another port object (tests and benchmarks that own their port).
std::unique_ptr<ILinkPort> MakeComPortLink(CComPort& port);

// A candidate that could not be probed because it is not ours to open.
struct CandidateRefusal {
    QString port;
    FailureKind error = FailureKind::Io; // PermissionDenied or Busy
    DeviceAccess access;                 // who may use the device (PermissionDenied)
};

struct DiscoveryResult {
    bool connected = false;
    QString port;                          // the answering candidate (connected)
    std::vector<CandidateRefusal> refused; // candidates skipped for lack of permission or busy
    // Candidates that could not be opened for another reason: missing (NotFound), no terminal
    // device (NotSerialDevice), or the system's failure (Io). `access` is unset.
    std::vector<CandidateRefusal> unopened;
    QStringList silent; // candidates that opened and did not answer the probes
};

// What the user should do about the refused candidates, in the language given (GBK); empty when
// nothing was refused or the language is unset. A refused permission names the group to join
// only when that group may read and write the device and is not the superuser's; otherwise it
// says who owns the device with which mode and points to a udev rule. One line per kind and
// group (or owner and mode).
QByteArray DiscoveryFailureHint(const std::vector<CandidateRefusal>& refused, UiLanguage language);
// The line after "Connecting failed" that points to the connection check of the Help menu, in
// the language given (GBK); empty when the language is unset.
QByteArray ConnectionCheckPointer(UiLanguage language);

class CDiscoverMeter {
public:
    static constexpr int kProbeTries = 3;
    static constexpr std::chrono::milliseconds kDefaultProbeWait{500};

    using FinishedCallback = std::function<void()>;

    // owner receives the port's bytes (the link controller, which sets g_bConnected).
    CDiscoverMeter(ILinkPort& port, IComPortOwner& owner);
    ~CDiscoverMeter();
    CDiscoverMeter(const CDiscoverMeter&) = delete;
    CDiscoverMeter& operator=(const CDiscoverMeter&) = delete;

    // The wait after each probe (500 ms; tests that are not about timing may shorten it);
    // a change applies from the next Start.
    void SetProbeWait(std::chrono::milliseconds wait) { m_probeWait = wait; }
    std::chrono::milliseconds ProbeWait() const { return m_probeWait; }

    // Starts the worker over the candidates, in order. False while a worker still runs.
    // finished is called on the worker thread once the result can be taken, unless the worker
    // is stopped.
    bool Start(QStringList candidates, FinishedCallback finished);
    // The result of the worker that has finished; empty before (UI thread).
    std::optional<DiscoveryResult> TakeResult();
    // Ends a running worker quickly and joins it; the port is left closed unless a meter had
    // already been found.
    void Stop();
    // Joins a worker that has called its callback (a matter of microseconds).
    void Join();
    bool IsRunning() const { return m_running.load(); }
    // The port reported a failure during the run (UI thread): the candidate being probed is
    // dead. The worker stops probing it; CandidateFailed tells whether the last candidate
    // opened (the one that answered, after a success) has failed.
    void NoteCandidateFailure() { m_candidateFailed.store(true); }
    bool CandidateFailed() const { return m_candidateFailed.load(); }

private:
    // The probing; empty when stopped.
    std::optional<DiscoveryResult> Run(const QStringList& candidates,
                                       std::chrono::milliseconds probeWait);
    // Waits, or returns false at once when a stop is requested.
    bool WaitOrStop(std::chrono::milliseconds wait);

    ILinkPort& m_port;
    IComPortOwner& m_owner;
    std::chrono::milliseconds m_probeWait = kDefaultProbeWait;
    std::thread m_thread;
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_candidateFailed{false};
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;                     // guarded by m_mutex
    std::optional<DiscoveryResult> m_result; // guarded by m_mutex
};

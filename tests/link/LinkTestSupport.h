#pragma once
// Helpers of the link controller and discovery tests: a recording view, scripted message boxes,
// a scripted port, the texts, and waiting on the event loop.
#include "common/MessageBoxSeam.h"
#include "common/MessageTexts.h"
#include "common/ProgramState.h"
#include "link/CLinkController.h"
#include "text/GbkCodec.h"

#include "ScriptedSeams.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QObject>
#include <QThread>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace linktest {

inline std::string S(const QByteArray& b) {
    return b.toStdString();
}

inline void ResetLinkGlobals() {
    g_strReceived.clear();
    g_bConnected.store(false);
    g_bLinkBusy = false;
    g_nReadMode = READ_IDLE;
    g_nRecordCount = 0;
}

// Texts that tell every message apart (ASCII, so failures read well).
inline CMainTexts TestTexts() {
    CMainTexts t;
    t.m_strCaption = "caption";
    t.m_strWaitHistory = "wait-history";
    t.m_strHistoryFinished = "history-finished";
    t.m_strNoData = "no-data";
    t.m_strDeleted = "deleted";
    t.m_strConnectFailed = "connect-failed";
    t.m_strConnected = "connected";
    t.m_strDisconnected = "disconnected";
    t.m_strDisconnectedLong = "disconnected-long";
    return t;
}

// Runs posted calls until none is left (or the budget is spent).
inline void DrainPosted() {
    for (int i = 0; i < 100; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

// Processes events until pred holds; false when the (generous) timeout passes first.
inline bool WaitUntil(const std::function<bool()>& pred,
                      std::chrono::milliseconds timeout = std::chrono::seconds(30)) {
    QDeadlineTimer deadline(timeout);
    while (!pred()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(1);
    }
    return true;
}

// Records every effect on the windows in order, as short strings.
class RecordingView : public ILinkView {
public:
    void SetLinkImage(int image) override { events.push_back("image " + std::to_string(image)); }
    void ShowStatusText(const QByteArray& text) override { events.push_back("status " + S(text)); }
    void HandOverReply(const QByteArray& reply) override {
        events.push_back("hand " + S(reply));
        handedOver.push_back(reply);
    }
    void ReplyReady() override {
        events.push_back("ready");
        ++readyCount;
    }
    QObject* MessageBoxOwner() override { return &owner; }

    std::vector<std::string> Take() { return std::exchange(events, {}); }
    std::vector<std::string> Statuses() const {
        std::vector<std::string> out;
        for (const std::string& e : events) {
            if (e.rfind("status ", 0) == 0)
                out.push_back(e.substr(7));
        }
        return out;
    }
    int ImageCount(int image) const {
        int n = 0;
        for (const std::string& e : events)
            n += e == "image " + std::to_string(image);
        return n;
    }

    QObject owner;
    std::vector<std::string> events;
    std::vector<QByteArray> handedOver;
    int readyCount = 0;
};

// Records every box, answers Ok (the link asks no questions), and runs an optional action while
// "the box is open" (a nested event loop, for example).
using ScriptedBoxes = testsupport::ScriptedBoxes;

// Runs calls pushed from any thread on the thread that created it, in order. The calls cross
// the threads under a mutex; the wake-up is a queued signal without arguments.
class CallPump : public QObject {
    Q_OBJECT
public:
    CallPump() { connect(this, &CallPump::Pending, this, &CallPump::Drain, Qt::QueuedConnection); }
    void Push(std::function<void()> call) {
        {
            std::lock_guard lock(m_mutex);
            m_calls.push_back(std::move(call));
        }
        Q_EMIT Pending();
    }

Q_SIGNALS:
    void Pending();

private:
    void Drain() {
        for (;;) {
            std::function<void()> call;
            {
                std::lock_guard lock(m_mutex);
                if (m_calls.empty())
                    return;
                call = std::move(m_calls.front());
                m_calls.pop_front();
            }
            call();
        }
    }
    std::mutex m_mutex;
    std::deque<std::function<void()>> m_calls;
};

// A port that records what the link does with it and answers the probe as scripted per name.
// Thread-safe: the discovery worker calls it.
class ScriptedPort : public ILinkPort {
public:
    struct Script {
        FailureKind openError = FailureKind::None; // None: the port opens
        DeviceAccess access;
        int answerOnProbe = 0; // 1-3: answers that probe with "?"; 0: silent
        int failOnProbe = 0;   // 1-3: reports a port failure after that probe
        // A "?" arrives just before the port closes: Close (on the worker) lets the owner's
        // thread handle it first, as a real port delivers what came before it was closed.
        bool answerWhileClosing = false;
    };
    static Script Silent() { return {}; }
    static Script Answers(int probe) {
        Script s;
        s.answerOnProbe = probe;
        return s;
    }
    static Script Fails(int probe) {
        Script s;
        s.failOnProbe = probe;
        return s;
    }
    static Script Refuses(FailureKind error, DeviceAccess access = {}) {
        Script s;
        s.openError = error;
        s.access = std::move(access);
        return s;
    }

    void SetScript(const QString& name, Script script) {
        std::lock_guard lock(m_mutex);
        m_scripts[name] = std::move(script);
    }

    Outcome Open(IComPortOwner* owner, const QString& name, const LineSettings& line) override {
        std::lock_guard lock(m_mutex);
        log.push_back("open " + name.toStdString());
        lastArgs = {line.baud, line.parity, line.dataBits, line.stopBits};
        const Script script = m_scripts[name];
        m_lastAccess = script.access;
        if (script.openError != FailureKind::None)
            return Outcome::Failure(script.openError, name);
        m_owner = owner;
        m_open = name;
        ++m_generation;
        m_probes = 0;
        return Outcome::Success();
    }
    DeviceAccess LastOpenDeviceAccess() const override {
        std::lock_guard lock(m_mutex);
        return m_lastAccess;
    }
    bool StartMonitoring() override {
        std::lock_guard lock(m_mutex);
        log.push_back("monitor " + m_open.toStdString());
        return true;
    }
    void Write(const QByteArray& text) override {
        std::lock_guard lock(m_mutex);
        log.push_back("write " + m_open.toStdString() + " " + S(text));
        writes.push_back(text);
        if (text != "?\r" || !m_owner)
            return;
        ++m_probes;
        const Script script = m_scripts[m_open];
        if (script.answerOnProbe == m_probes)
            Deliver([](IComPortOwner* o) { o->OnSerialByte('?'); });
        if (script.failOnProbe == m_probes)
            Deliver([](IComPortOwner* o) { o->OnPortFailure(); });
    }
    void Close() override {
        std::unique_lock lock(m_mutex);
        log.push_back("close " + m_open.toStdString());
        if (m_owner && m_scripts[m_open].answerWhileClosing &&
            QThread::currentThread() != m_pump.thread()) {
            bool handled = false;
            std::condition_variable done;
            IComPortOwner* owner = m_owner;
            m_pump.Push([&, owner] {
                owner->OnSerialByte('?');
                std::lock_guard l(m_mutex);
                handled = true;
                done.notify_all();
            });
            done.wait(lock, [&] { return handled; });
        }
        m_owner = nullptr;
        m_open.clear();
    }

    std::vector<std::string> Log() const {
        std::lock_guard lock(m_mutex);
        return log;
    }
    QString OpenPort() const {
        std::lock_guard lock(m_mutex);
        return m_open;
    }

    struct Args {
        int baud = 0;
        char parity = 0;
        int dataBits = 0, stopBits = 0;
        bool operator==(const Args&) const = default;
    };
    Args lastArgs;
    std::vector<std::string> log;
    std::vector<QByteArray> writes;

private:
    // Like the real port: delivered on the owner's thread, and never once the port that
    // produced it has been closed. Called under m_mutex.
    void Deliver(std::function<void(IComPortOwner*)> call) {
        IComPortOwner* owner = m_owner;
        const int generation = m_generation;
        m_pump.Push([this, owner, generation, call] {
            {
                std::lock_guard lock(m_mutex);
                if (m_owner != owner || m_generation != generation)
                    return;
            }
            call(owner);
        });
    }

    CallPump m_pump;
    mutable std::mutex m_mutex;
    int m_generation = 0; // one per open
    std::map<QString, Script> m_scripts;
    IComPortOwner* m_owner = nullptr;
    QString m_open;
    int m_probes = 0;
    DeviceAccess m_lastAccess;
};

} // namespace linktest

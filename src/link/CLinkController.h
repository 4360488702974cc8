#pragma once
// The link controller: turns the received bytes into replies and acts on the link markers,
// writes the commands, runs the history watchdog and the Link debounce, and runs the Link
// command with its port discovery. The main window owns it and shows its effects (ILinkView).
//
// Thread ownership:
//  - The controller lives on the UI thread; every public call is made there, and the port
//    delivers bytes, errors and its failure there (IComPortOwner, PortEventContext is the
//    controller's event loop); the controller presents the errors as the "Application Error" box.
//  - The discovery worker (CDiscoverMeter) runs on its own thread; its result is posted back to
//    the controller and carried out on the UI thread. The destructor stops and joins it, then
//    closes the port so that nothing reaches the controller afterwards.
#include "common/ProgramState.h"
#include "common/UiLanguage.h"
#include "link/DiscoverMeter.h"
#include "link/LinkView.h"
#include "link/PortCandidates.h"
#include "link/QtPortContext.h"
#include "link/ReplyAssembler.h"
#include "serial/CComPort.h"

#include <QBasicTimer>
#include <QByteArray>
#include <QObject>
#include <QStringList>
#include <chrono>
#include <deque>
#include <functional>

struct CMainTexts;

class CLinkController : public QObject, public IComPortOwner {
    Q_OBJECT
public:
    // texts must outlive the controller. port: null for g_comPort.
    CLinkController(ILinkView& view, const CMainTexts& texts, UiLanguage language,
                    QObject* parent = nullptr, ILinkPort* port = nullptr);
    ~CLinkController() override;

    // IComPortOwner.
    // WM_SERIAL_BYTE: reply assembly on g_strReceived and the link markers.
    void OnSerialByte(unsigned char byte) override;
    // The same for a run of bytes, as the port delivers them: what feeding them one by one
    // would do. Uses the run up to the first byte that completes something and handles that;
    // the port offers the rest unless the handling wrote to, closed or reopened it.
    std::ptrdiff_t OnSerialBytes(const char* data, std::ptrdiff_t size) override;
    // An operation of the port failed: the "Application Error" box.
    void OnPortError(const PortError& error) override;
    // The port failed: stop the watchdog, end a download, tell the user, take the link down.
    void OnPortFailure() override;
    serial::PortEventContext* PortEventContext() override { return &m_portContext; }

    // WM_SEND_COMMAND: write the command (copied) and, during a history download, arm the
    // watchdog. PostSendCommand queues the same call, as the main window's commands do.
    void OnSendCommand(const QByteArray& command);
    void PostSendCommand(const QByteArray& command);
    // WM_STATUS_TEXT: the text (copied) reaches ILinkView::ShowStatusText after the caller
    // has returned, in posting order.
    void PostStatusText(const QByteArray& gbkText);
    // WM_TIMER for IDT_WATCHDOG and IDT_LINK_DEBOUNCE (other ids are ignored).
    void OnTimer(int id);
    // The Link command: connect by discovery, or disconnect when connected.
    void OnLink();
    // Empties g_strReceived: the one way to do it, so that reply assembly starts over with it.
    // The link going down (port failure, watchdog, Link) empties it too, so that the bytes of
    // an interrupted reply never reach into the next link's first answer.
    void ClearReceived() { m_assembler.Clear(); }

    // A history download is in progress (the Read history command sets it before it sends).
    bool ReadingHistory() const { return m_bReadingHistory; }
    void SetReadingHistory(bool reading) { m_bReadingHistory = reading; }
    int WaitReply() const { return m_bWaitReply; }
    int WaitTicks() const { return m_nWaitTicks; }
    bool IsDiscovering() const { return m_bDiscovering; }
    // The outcome of the last discovery that ended: the answering port, or the candidates that
    // were refused (the command-line program names them in its message).
    const DiscoveryResult& LastDiscovery() const { return m_lastDiscovery; }
    bool IsTimerRunning(int id) const;
    // The period the timer IDT_WATCHDOG or IDT_LINK_DEBOUNCE was last started with (0 before),
    // and the id of the QTimerEvent that stands for it while it runs for real (0 otherwise).
    int TimerPeriod(int id) const;
    int TimerEventId(int id) const;

    // Where the discovery looks: the --port options, config.ini (default: the program's) and
    // whether the system's serial ports are added (tests probe only their own ports).
    void SetPortSources(PortCandidateSources sources) { m_sources = std::move(sources); }
    const PortCandidateSources& PortSources() const { return m_sources; }
    void SetExplicitPorts(const QStringList& ports) { m_sources.commandLinePorts = ports; }
    QStringList ExplicitPorts() const { return m_sources.commandLinePorts; }
    // The wait after each probe (default 500 ms).
    void SetProbeWait(std::chrono::milliseconds wait) { m_discovery.SetProbeWait(wait); }
    std::chrono::milliseconds ProbeWait() const { return m_discovery.ProbeWait(); }
    // How long a history download may wait for the meter before the link counts as lost
    // (default 180 s: 18 ticks of 10 s). Made of ticks of at most 10 s that add up to it.
    void SetWatchdogLimit(std::chrono::milliseconds limit);
    std::chrono::milliseconds WatchdogLimit() const {
        return std::chrono::milliseconds(qint64(m_watchdogPeriodMs) * m_watchdogLimitTicks);
    }
    int WatchdogLimitTicks() const { return m_watchdogLimitTicks; }
    // Tests: the timers are only marked running or stopped, no real tick ever comes; the test
    // calls OnTimer itself.
    void SetManualTimers(bool manual);

Q_SIGNALS:
    // A discovery ended (its effects are done); connected tells how.
    void DiscoveryFinished(bool connected);
    // The link went down by the watchdog or a port failure (after the box was closed).
    void LinkLost();
    // Emitted by the discovery worker's thread when its result waits; queued to the UI thread.
    void DiscoveryWorkerDone(QPrivateSignal);

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    struct Timer {
        QBasicTimer basic;
        bool running = false;
        int periodMs = 0;
    };

    void StartTimer(Timer& timer, int periodMs);
    void StopTimer(Timer& timer);
    void HandleReplyEvents(const ReplyEvents& events);
    void HandOver(const QByteArray& reply);
    void AnnounceReadyBatch();
    void EndHistoryDownload();
    void LinkLostByWatchdog();
    // Takes the link down (port, image, flag, status); the read mode is the caller's.
    void Disconnect();
    void StartDiscovery();
    void FinishDiscovery();
    void ShowBox(const QByteArray& gbkText);
    void Post(std::function<void()> call);

    ILinkView& m_view;
    const CMainTexts& m_texts;
    UiLanguage m_language;
    ILinkPort& m_port;
    CReplyAssembler m_assembler;
    CDiscoverMeter m_discovery;
    PortCandidateSources m_sources;
    DiscoveryResult m_lastDiscovery;

    bool m_bReadingHistory = false;
    int m_bWaitReply = 0;
    int m_nWaitTicks = 0;
    int m_watchdogPeriodMs = kWatchdogPeriodMs;
    int m_watchdogLimitTicks = kWatchdogLimitTicks;
    bool m_bDiscovering = false;
    bool m_manualTimers = false;
    Timer m_watchdog;
    Timer m_debounce;
    // WM_REPLY_READY still to come: one count per posted batch, oldest first. The newest batch
    // takes further replies until anything else is posted.
    std::deque<qsizetype> m_readyBatches;
    bool m_readyBatchOpen = false;
    // Last: it ends before anything else of the controller goes.
    QtPortContext m_portContext{this};
};

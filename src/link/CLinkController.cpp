#include "link/CLinkController.h"

#include "common/MessageBoxSeam.h"
#include "common/MessageTexts.h"
#include "common/ProgramState.h"
#include "link/PortErrorReport.h"
#include "text/GbkCodec.h"

#include <QMetaObject>
#include <QTimerEvent>
#include <algorithm>
#include <optional>

CLinkController::CLinkController(ILinkView& view, const CMainTexts& texts, UiLanguage language,
                                 QObject* parent, ILinkPort* port)
    : QObject(parent), m_view(view), m_texts(texts), m_language(language),
      m_port(port ? *port : DefaultLinkPort()), m_assembler(g_strReceived),
      m_discovery(m_port, *this) {
    m_sources.configPath = GetConfigFilePath();
    // The worker only emits; the result crosses the threads under the discovery's mutex.
    connect(this, &CLinkController::DiscoveryWorkerDone, this, &CLinkController::FinishDiscovery,
            Qt::QueuedConnection);
    g_bConnected.store(false);
    g_bLinkBusy = false;
}

CLinkController::~CLinkController() {
    // A discovery in progress ends here at once; then nothing may reach this object any more.
    m_discovery.Stop();
    m_port.Close();
}

void CLinkController::Post(std::function<void()> call) {
    // Replies handed over after this call are announced after it.
    m_readyBatchOpen = false;
    QMetaObject::invokeMethod(this, std::move(call), Qt::QueuedConnection);
}

void CLinkController::PostStatusText(const QByteArray& gbkText) {
    Post([this, text = gbkText] { m_view.ShowStatusText(text); });
}

void CLinkController::PostSendCommand(const QByteArray& command) {
    Post([this, text = command] { OnSendCommand(text); });
}

void CLinkController::HandOver(const QByteArray& reply) {
    m_view.HandOverReply(reply);
    // One WM_REPLY_READY per reply, in their places among the posted status texts; replies
    // handed over one after another share one posted event, so that a flood of replies costs
    // a count, not an event each.
    if (m_readyBatchOpen) {
        ++m_readyBatches.back();
        return;
    }
    m_readyBatches.push_back(1);
    m_readyBatchOpen = true;
    QMetaObject::invokeMethod(this, &CLinkController::AnnounceReadyBatch, Qt::QueuedConnection);
}

void CLinkController::AnnounceReadyBatch() {
    if (m_readyBatches.empty())
        return;
    qsizetype count = m_readyBatches.front();
    m_readyBatches.pop_front();
    if (m_readyBatches.empty())
        m_readyBatchOpen = false;
    // A reply parsed here may run a nested event loop; replies handed over meanwhile go into a
    // batch of their own, and the page parses its oldest reply at each call whichever batch
    // makes it.
    while (count-- > 0)
        m_view.ReplyReady();
}

void CLinkController::ShowBox(const QByteArray& gbkText) {
    MessageBoxRequest request;
    request.text = gbk::ToUnicode(gbkText);
    request.caption = gbk::ToUnicode(m_texts.m_strCaption);
    request.buttons = MsgButtons::Ok;
    request.owner = m_view.MessageBoxOwner();
    ShowMessageBox(request);
}

void CLinkController::OnSerialByte(unsigned char byte) {
    HandleReplyEvents(m_assembler.Feed(byte));
}

std::ptrdiff_t CLinkController::OnSerialBytes(const char* data, std::ptrdiff_t size) {
    ReplyEvents events;
    const qsizetype taken = m_assembler.FeedRun(data, size, events);
    // Only the last byte taken can have reported something.
    if (events.Reports())
        HandleReplyEvents(events);
    return taken;
}

void CLinkController::OnPortError(const PortError& error) {
    ShowMessageBox(ErrorReportRequest(error));
}

void CLinkController::HandleReplyEvents(const ReplyEvents& events) {
    if (events.probeAnswer) {
        g_bConnected.store(true);
        return;
    }
    if (events.deletionDone) {
        PostStatusText(m_texts.m_strDeleted);
        HandOver(events.reply);
    }
    if (events.noHistory) {
        HandOver(events.reply);
        EndHistoryDownload();
        PostStatusText(m_texts.m_strNoData);
    }
    if (events.textReply) {
        HandOver(events.reply);
        if (events.success) {
            m_nWaitTicks = 0;
            m_bWaitReply = 0;
            StopTimer(m_watchdog);
        }
        if (events.historyEnd) {
            EndHistoryDownload();
            PostStatusText(m_texts.m_strHistoryFinished);
        }
    }
}

void CLinkController::EndHistoryDownload() {
    m_bReadingHistory = false;
    m_bWaitReply = 0;
    m_nWaitTicks = 0;
    StopTimer(m_watchdog);
}

void CLinkController::OnSendCommand(const QByteArray& command) {
    m_port.Write(command);
    if (m_bWaitReply == 0 && m_bReadingHistory) {
        m_bWaitReply = 1;
        m_nWaitTicks = 0;
        StartTimer(m_watchdog, m_watchdogPeriodMs);
    }
}

void CLinkController::SetWatchdogLimit(std::chrono::milliseconds limit) {
    const qint64 ms = std::max<qint64>(1, limit.count());
    const qint64 ticks = (ms + kWatchdogPeriodMs - 1) / kWatchdogPeriodMs;
    m_watchdogLimitTicks = int(ticks);
    m_watchdogPeriodMs = int((ms + ticks - 1) / ticks);
}

void CLinkController::OnTimer(int id) {
    if (id == IDT_WATCHDOG) {
        if (m_bWaitReply && ++m_nWaitTicks >= m_watchdogLimitTicks)
            LinkLostByWatchdog();
    } else if (id == IDT_LINK_DEBOUNCE) {
        g_bLinkBusy = false;
        StopTimer(m_debounce);
    }
}

void CLinkController::LinkLostByWatchdog() {
    m_nWaitTicks = 0;
    m_view.SetLinkImage(LINK_IMAGE_DISCONNECTED);
    PostStatusText(m_texts.m_strDisconnected);
    StopTimer(m_watchdog);
    m_bReadingHistory = false;
    g_bConnected.store(false);
    m_port.Close();
    m_assembler.Clear();
    m_bWaitReply = 0;
    ShowBox(m_texts.m_strDisconnectedLong);
    Q_EMIT LinkLost();
}

void CLinkController::OnPortFailure() {
    // While a discovery runs the failing port is a candidate under probe, not yet the meter's
    // link: the worker counts it as silent and closes it (or, had it just answered, the
    // failure is handled when the discovery's result arrives).
    if (m_bDiscovering) {
        m_discovery.NoteCandidateFailure();
        return;
    }
    StopTimer(m_watchdog);
    m_bReadingHistory = false;
    m_bWaitReply = 0;
    ShowBox(m_texts.m_strDisconnected);
    // The Link command's disconnection. It happens even inside the Link debounce second (a
    // debounced Link would leave the link up on a dead port), and a failure never starts a
    // discovery: reconnecting is the user's act. Like the watchdog it keeps the read mode, so
    // that the rows on screen are saved as what they are.
    if (!g_bLinkBusy) {
        g_bLinkBusy = true;
        StartTimer(m_debounce, kLinkDebounceMs);
    }
    Disconnect();
    Q_EMIT LinkLost();
}

void CLinkController::OnLink() {
    if (g_bLinkBusy)
        return;
    // One discovery at a time: a Link while the worker still probes is ignored.
    if (m_bDiscovering)
        return;
    g_bLinkBusy = true;
    StartTimer(m_debounce, kLinkDebounceMs);
    if (m_bReadingHistory) {
        ShowBox(m_texts.m_strWaitHistory);
        return;
    }
    if (g_bConnected.load()) {
        g_nReadMode = READ_IDLE;
        Disconnect();
        return;
    }
    StartDiscovery();
}

void CLinkController::Disconnect() {
    m_port.Close();
    m_assembler.Clear();
    m_view.SetLinkImage(LINK_IMAGE_DISCONNECTED);
    g_bConnected.store(false);
    PostStatusText(m_texts.m_strDisconnected);
}

void CLinkController::StartDiscovery() {
    const QStringList candidates = PortCandidates(m_sources);
    m_bDiscovering = true;
    // Runs on the worker thread. The destructor joins the worker before this object goes, and
    // a queued call still pending then is dropped with the object.
    m_discovery.Start(candidates, [this] { Q_EMIT DiscoveryWorkerDone(QPrivateSignal()); });
}

void CLinkController::FinishDiscovery() {
    std::optional<DiscoveryResult> taken = m_discovery.TakeResult();
    if (!taken)
        return;
    m_discovery.Join();
    m_bDiscovering = false;
    m_lastDiscovery = *taken;
    const DiscoveryResult& result = m_lastDiscovery;
    if (result.connected) {
        g_bConnected.store(true);
        m_view.SetLinkImage(LINK_IMAGE_CONNECTED);
        PostStatusText(m_texts.m_strConnected);
        Q_EMIT DiscoveryFinished(true);
        // The meter's port failed between its answer and now.
        if (m_discovery.CandidateFailed())
            OnPortFailure();
        return;
    }
    QByteArray text = m_texts.m_strConnectFailed;
    if (const QByteArray pointer = ConnectionCheckPointer(m_language); !pointer.isEmpty())
        text += '\n' + pointer;
    const QByteArray hint = DiscoveryFailureHint(result.refused, m_language);
    if (!hint.isEmpty())
        text += '\n' + hint;
    ShowBox(text);
    PostStatusText(m_texts.m_strDisconnected);
    m_view.SetLinkImage(LINK_IMAGE_DISCONNECTED);
    g_bConnected.store(false);
    g_bLinkBusy = false;
    Q_EMIT DiscoveryFinished(false);
}

bool CLinkController::IsTimerRunning(int id) const {
    if (id == IDT_WATCHDOG)
        return m_watchdog.running;
    if (id == IDT_LINK_DEBOUNCE)
        return m_debounce.running;
    return false;
}

int CLinkController::TimerPeriod(int id) const {
    if (id == IDT_WATCHDOG)
        return m_watchdog.periodMs;
    if (id == IDT_LINK_DEBOUNCE)
        return m_debounce.periodMs;
    return 0;
}

int CLinkController::TimerEventId(int id) const {
    const Timer* timer =
        id == IDT_WATCHDOG ? &m_watchdog : (id == IDT_LINK_DEBOUNCE ? &m_debounce : nullptr);
    return timer && timer->basic.isActive() ? timer->basic.timerId() : 0;
}

void CLinkController::SetManualTimers(bool manual) {
    m_manualTimers = manual;
    for (Timer* timer : {&m_watchdog, &m_debounce}) {
        if (manual)
            timer->basic.stop();
    }
}

void CLinkController::StartTimer(Timer& timer, int periodMs) {
    timer.running = true;
    timer.periodMs = periodMs;
    if (!m_manualTimers)
        timer.basic.start(periodMs, this);
}

void CLinkController::StopTimer(Timer& timer) {
    timer.running = false;
    timer.basic.stop();
}

void CLinkController::timerEvent(QTimerEvent* event) {
    if (event->timerId() == m_watchdog.basic.timerId())
        OnTimer(IDT_WATCHDOG);
    else if (event->timerId() == m_debounce.basic.timerId())
        OnTimer(IDT_LINK_DEBOUNCE);
    else
        QObject::timerEvent(event);
}

#include "cli/MeterSession.h"

#include "common/ProgramState.h"
#include "data/RecordLayouts.h"
#include "link/Protocol.h"

namespace cli {

CMeterSession::CMeterSession(UiLanguage language, QObject* parent)
    : QObject(parent), m_texts(LoadMainTexts(language)), m_pageTexts(LoadPageTexts(language)),
      m_parser(m_store, *this, m_pageTexts) {
    g_strReceived.clear();
    g_nReadMode = READ_IDLE;
    g_nRecordCount = 0;
    m_link = new CLinkController(*this, m_texts, language, this);
    connect(m_link, &CLinkController::DiscoveryFinished, this, [this](bool connected) {
        if (connected)
            Q_EMIT Connected(m_link->LastDiscovery().port);
        else
            Q_EMIT NotFound();
    });
    connect(m_link, &CLinkController::LinkLost, this, &CMeterSession::OnLinkLost);
    m_replyTimer.setSingleShot(true);
    connect(&m_replyTimer, &QTimer::timeout, this, &CMeterSession::OnReplyTimeout);
    layouts::ApplyMeasurementLayout(m_store, m_texts, layouts::kDownloadDescriptionWidth);
}

CMeterSession::~CMeterSession() {
    // The controller closes the port before the store and the parser go.
    delete m_link;
    m_link = nullptr;
    g_nReadMode = READ_IDLE;
}

void CMeterSession::SetManualTimers(bool manual) {
    m_manualTimers = manual;
    m_link->SetManualTimers(manual);
    if (manual)
        m_replyTimer.stop();
}

void CMeterSession::Connect(const PortCandidateSources& sources,
                            std::chrono::milliseconds probeWait) {
    m_link->SetPortSources(sources);
    m_link->SetProbeWait(probeWait);
    m_link->OnLink();
}

void CMeterSession::StartDownload() {
    m_job = Job::Download;
    m_replyBytes = 0;
    m_elapsed.start();
    // What the window's Read history does to the link and the list.
    m_link->SetReadingHistory(true);
    m_parser.ResetHistorySlots();
    g_nReadMode = READ_HISTORY;
    g_nRecordCount = 0;
    g_strReceived.clear();
    layouts::ApplyMeasurementLayout(m_store, m_texts, layouts::kDownloadDescriptionWidth);
    m_link->OnSendCommand(protocol::HistoryCommand());
}

void CMeterSession::SendDelete(const QByteArray& command) {
    m_job = Job::Delete;
    g_nReadMode = READ_IDLE;
    g_strReceived.clear();
    m_link->OnSendCommand(command);
    StartReplyTimer();
}

void CMeterSession::SendClock(const QByteArray& command) {
    m_job = Job::Clock;
    g_nReadMode = READ_CLOCK;
    m_link->OnSendCommand(command);
    StartReplyTimer();
}

void CMeterSession::StartReplyTimer() {
    m_replyTimerRunning = true;
    if (!m_manualTimers)
        m_replyTimer.start(kReplyTimeoutMs);
}

void CMeterSession::StopReplyTimer() {
    m_replyTimerRunning = false;
    m_replyTimer.stop();
}

void CMeterSession::OnReplyTimeout() {
    if (!m_replyTimerRunning || m_lost)
        return;
    StopReplyTimer();
    m_lost = true;
    m_job = Job::None;
    Q_EMIT LinkLost(true);
}

void CMeterSession::OnLinkLost() {
    if (m_lost)
        return;
    StopReplyTimer();
    m_lost = true;
    m_job = Job::None;
    Q_EMIT LinkLost(false);
}

void CMeterSession::HandOverReply(const QByteArray& reply) {
    m_replyBytes += reply.size();
    m_parser.HandOver(reply);
    if (m_job == Job::Delete && reply.size() == 1 && reply[0] == protocol::kDeletionDone) {
        StopReplyTimer();
        m_job = Job::None;
        // After the parser has seen it, like the window.
        QMetaObject::invokeMethod(
            this, [this] { Q_EMIT DeletionDone(); }, Qt::QueuedConnection);
    }
}

void CMeterSession::ReplyReady() {
    m_parser.OnReplyReady();
    if (m_lost || m_job != Job::Download)
        return;
    Q_EMIT Progress();
    if (!m_link->ReadingHistory() && m_parser.Pending() == 0) {
        m_job = Job::None;
        Q_EMIT HistoryDone();
    }
}

void CMeterSession::HandleClockResult(const QByteArray& reply) {
    if (m_job != Job::Clock)
        return;
    StopReplyTimer();
    m_job = Job::None;
    g_nReadMode = READ_IDLE;
    Q_EMIT ClockAnswered(reply);
}

} // namespace cli

#include "session/CMeterSession.h"

#include "common/ProgramState.h"
#include "data/RecordLayouts.h"
#include "library/LibraryRecorder.h"
#include "library/LibraryRows.h"
#include "library/ResultsLibrary.h"
#include "link/Protocol.h"

#include <numeric>
#include <vector>

CMeterSession::CMeterSession(const CMainTexts& texts, UiLanguage language, QObject* parent,
                             ILinkPort* port)
    : QObject(parent), m_texts(texts), m_pageTexts(LoadPageTexts(language)), m_language(language),
      m_parser(m_store, *this, m_pageTexts) {
    g_nReadMode = READ_IDLE;
    g_nRecordCount = 0;
    // The controller's assembler empties the receive buffer it takes over.
    m_link = new CLinkController(*this, m_texts, language, this, port);
    m_link->ClearReceived();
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
    // The controller closes the port before the recorder, the store and the parser go; then
    // what the recorder holds is written.
    disconnect(m_hostWatch);
    m_host = nullptr;
    delete m_link;
    m_link = nullptr;
    m_recorder.reset();
    g_nReadMode = READ_IDLE;
}

QString CMeterSession::PortName() const {
    return m_link->LastDiscovery().port;
}

void CMeterSession::AttachLibrary(library::CResultsLibrary& library) {
    m_recorder = std::make_unique<library::CLibraryRecorder>(library, m_store);
}

void CMeterSession::SetReplyHost(IReplyParserHost* host, QObject* lifetime) {
    disconnect(m_hostWatch);
    m_host = host;
    if (host && lifetime)
        m_hostWatch = connect(lifetime, &QObject::destroyed, this, [this, host] {
            if (m_host == host)
                m_host = nullptr;
        });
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

void CMeterSession::OnLink() {
    const bool wasConnected = g_bConnected;
    m_link->OnLink();
    if (wasConnected && !g_bConnected && m_recorder)
        m_recorder->LinkDown();
}

void CMeterSession::StartJob(Job job) {
    m_job = job;
    m_lost = false;
}

void CMeterSession::StartDownload() {
    StartJob(Job::Download);
    m_replyBytes = 0;
    m_elapsed.start();
    m_link->SetReadingHistory(true);
    g_nReadMode = READ_HISTORY;
    g_nRecordCount = 0;
    m_link->ClearReceived();
    m_parser.ResetHistorySlots();
    layouts::ApplyMeasurementLayout(m_store, m_texts, layouts::kDownloadDescriptionWidth);
    if (m_recorder)
        m_recorder->BeginDownload(PortName());
    m_link->PostSendCommand(protocol::HistoryCommand());
}

Outcome CMeterSession::GuardDelete(std::span<const int> rows) {
    if (!m_recorder)
        return Outcome::Success();
    return m_recorder->FlushBeforeDelete(rows);
}

Outcome CMeterSession::DeleteAll() {
    std::vector<int> rows(static_cast<size_t>(m_store.RowCount()));
    std::iota(rows.begin(), rows.end(), 0);
    if (const Outcome guarded = GuardDelete(rows); !guarded)
        return guarded;
    StartJob(Job::Delete);
    m_link->ClearReceived();
    m_link->PostSendCommand(protocol::DeleteAllCommand());
    m_store.DeleteAllRows();
    g_nReadMode = READ_IDLE;
    g_nRecordCount = 0;
    StartReplyTimer();
    return Outcome::Success();
}

Outcome CMeterSession::DeleteRecord(int row, std::optional<int> meterPosition) {
    const bool listed = row >= 0 && row < m_store.RowCount();
    if (listed) {
        const int rows[] = {row};
        if (const Outcome guarded = GuardDelete(rows); !guarded)
            return guarded;
    }
    StartJob(Job::Delete);
    m_link->ClearReceived();
    m_link->PostSendCommand(protocol::DeleteOneCommand(meterPosition.value_or(row)));
    if (listed)
        m_store.DeleteRow(row);
    g_nReadMode = READ_REALTIME;
    if (--g_nRecordCount <= 0) {
        g_nRecordCount = 0;
        g_nReadMode = READ_IDLE;
    }
    StartReplyTimer();
    return Outcome::Success();
}

void CMeterSession::BeginClock() {
    g_nReadMode = READ_CLOCK;
}

void CMeterSession::SendClock(const QByteArray& command) {
    StartJob(Job::Clock);
    BeginClock();
    // The answer is judged whole: nothing left of an earlier reply may lead into it.
    m_link->ClearReceived();
    m_link->PostSendCommand(command);
    StartReplyTimer();
}

void CMeterSession::GoIdle() {
    g_nReadMode = READ_IDLE;
}

void CMeterSession::ShowLibraryRecords(std::span<const library::LibraryRecord> records) {
    if (m_recorder)
        (void)m_recorder->Flush();
    g_nReadMode = READ_HISTORY;
    const std::vector<qint64> shown = library::ListAsHistory(m_store, m_texts, records);
    g_nRecordCount = static_cast<int>(shown.size());
    if (m_recorder)
        m_recorder->AdoptLibraryRows(0, shown);
}

void CMeterSession::StartReplyTimer() {
    if (!m_bReplyTimeout)
        return;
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
    if (m_recorder)
        m_recorder->LinkDown();
    if (m_lost)
        return;
    StopReplyTimer();
    m_lost = true;
    m_job = Job::None;
    Q_EMIT LinkLost(false);
}

void CMeterSession::HandOverReply(const QByteArray& reply) {
    if (m_bRepliesNeedHost && !m_host)
        return;
    m_replyBytes += reply.size();
    m_parser.HandOver(reply);
    if (m_job == Job::Delete && reply.size() == 1 && reply[0] == protocol::kDeletionDone) {
        StopReplyTimer();
        m_job = Job::None;
        // After the parser has seen it.
        QMetaObject::invokeMethod(
            this, [this] { Q_EMIT DeletionDone(); }, Qt::QueuedConnection);
    }
}

void CMeterSession::ReplyReady() {
    if (m_bRepliesNeedHost && !m_host)
        return;
    m_parser.OnReplyReady();
    if (m_recorder)
        m_recorder->RecordMeterRows(g_nReadMode == READ_HISTORY, PortName());
    if (m_lost || m_job != Job::Download)
        return;
    Q_EMIT Progress();
    // The end of a download is written at once, when its last reply has been parsed.
    if (!m_link->ReadingHistory() && m_parser.Pending() == 0) {
        m_job = Job::None;
        if (m_recorder)
            (void)m_recorder->Flush();
        Q_EMIT HistoryDone();
    }
}

void CMeterSession::ShowPageMessage(const QByteArray& gbkText) {
    if (m_host)
        m_host->ShowPageMessage(gbkText);
}

void CMeterSession::EnsureLastRowVisible() {
    if (m_host)
        m_host->EnsureLastRowVisible();
}

void CMeterSession::HandleClockResult(const QByteArray& reply) {
    if (m_job == Job::Clock) {
        StopReplyTimer();
        m_job = Job::None;
        g_nReadMode = READ_IDLE;
        Q_EMIT ClockAnswered(reply);
    }
    if (m_host)
        m_host->HandleClockResult(reply);
}

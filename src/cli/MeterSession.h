#pragma once
// One conversation with the meter for the command-line program: the link controller (discovery,
// reply assembly, watchdog, the port) with the reply parser and a record store in place of the
// window and its text data page. It runs the jobs the window's commands run and says how each
// ended; the caller decides what the user is told.
//
// Thread ownership: created, used and destroyed on the thread of the event loop (the UI thread
// of a QCoreApplication). The link controller's workers report to that thread.
#include "common/MessageTexts.h"
#include "data/RecordStore.h"
#include "data/ReplyParser.h"
#include "link/CLinkController.h"
#include "link/LinkView.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <chrono>

namespace cli {

class CMeterSession : public QObject, public ILinkView, public IReplyParserHost {
    Q_OBJECT
public:
    // Delete and clock answers are awaited this long before the link counts as lost.
    static constexpr int kReplyTimeoutMs = 10000;

    // language: the texts of the column titles (as the window's, for the same config.ini).
    explicit CMeterSession(UiLanguage language, QObject* parent = nullptr);
    ~CMeterSession() override;

    CLinkController& Link() { return *m_link; }
    CRecordStore& Store() { return m_store; }
    CReplyParser& Parser() { return m_parser; }
    const CMainTexts& Texts() const { return m_texts; }

    // Tests: the watchdog, the debounce and the reply timeout only mark themselves running; the
    // test calls Link().OnTimer(...) and OnReplyTimeout() itself.
    void SetManualTimers(bool manual);

    // Runs the discovery over these sources; Connected or NotFound follows.
    void Connect(const PortCandidateSources& sources, std::chrono::milliseconds probeWait);
    // Read history, as the window's command does; HistoryDone or LinkLost follows.
    void StartDownload();
    // A delete command ("E A\r", "E nnnn\r"); DeletionDone or LinkLost follows.
    void SendDelete(const QByteArray& command);
    // The clock command; ClockAnswered or LinkLost follows.
    void SendClock(const QByteArray& command);

    // The wait for a delete or clock answer has run out.
    void OnReplyTimeout();
    bool ReplyTimerRunning() const { return m_replyTimerRunning; }

    // Download progress: the bytes of the replies so far and the time since "H\r" was sent.
    qint64 ReplyBytes() const { return m_replyBytes; }
    qint64 ElapsedMs() const { return m_elapsed.isValid() ? m_elapsed.elapsed() : 0; }

    // ILinkView.
    void SetLinkImage(int) override {}
    void ShowStatusText(const QByteArray&) override {}
    void HandOverReply(const QByteArray& reply) override;
    void ReplyReady() override;
    QObject* MessageBoxOwner() override { return nullptr; }

    // IReplyParserHost.
    void ShowPageMessage(const QByteArray&) override {}
    void EnsureLastRowVisible() override {}
    void HandleClockResult(const QByteArray& reply) override;

Q_SIGNALS:
    void Connected(const QString& port);
    void NotFound();
    // byTimeout: no answer to a delete or clock command in time; else watchdog or port failure.
    void LinkLost(bool byTimeout);
    void Progress();
    void HistoryDone();
    void DeletionDone();
    void ClockAnswered(const QByteArray& reply);

private:
    enum class Job { None, Download, Delete, Clock };
    void StartReplyTimer();
    void StopReplyTimer();
    void OnLinkLost();

    CMainTexts m_texts;
    CPageTexts m_pageTexts;
    CRecordStore m_store;
    CReplyParser m_parser;
    CLinkController* m_link = nullptr; // child
    Job m_job = Job::None;
    bool m_lost = false;
    bool m_manualTimers = false;
    bool m_replyTimerRunning = false;
    QTimer m_replyTimer;
    qint64 m_replyBytes = 0;
    QElapsedTimer m_elapsed;
};

} // namespace cli

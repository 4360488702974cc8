#pragma once
// The meter session: one conversation with the meter, the same for the main window and the
// command-line program. It owns the link controller (discovery, reply assembly, watchdog, the
// port), the reply parser, the record store the replies fill and the library recorder that keeps
// those records, and it carries out the commands that talk to the meter (Read history, Delete
// all, Delete selected, the clock) on the program state they share:
//   g_strReceived   the reply being assembled; emptied only through the link's reply assembler
//   g_nReadMode     what the next text replies are (ReadMode)
//   g_nRecordCount  record rows in the store
//   g_bConnected    a meter answered the probe   } written by the link controller
//   g_bLinkBusy     Link was accepted < 1 s ago  } the session owns
// They stay program-wide variables (common/ProgramState.h) under the names the protocol's
// description uses, so that the parser, the data file commands and the link read them as before;
// above the link and the record layer only the session writes them.
//
// The session reports; whoever drives it presents: link image and status texts as signals, the
// parser's boxes, the last-row scroll and the clock results through the reply host (the text
// data page), the ends of its jobs as signals. The window's refusals, questions, tabs and pages
// stay with the window.
//
// Thread ownership: created, used and destroyed on the thread of the event loop (the UI thread);
// the link controller's workers report to that thread.
#include "base/Outcome.h"
#include "common/MessageTexts.h"
#include "common/UiLanguage.h"
#include "data/RecordStore.h"
#include "data/ReplyParser.h"
#include "link/CLinkController.h"
#include "link/LinkView.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <chrono>
#include <memory>
#include <optional>
#include <span>

namespace library {
class CLibraryRecorder;
class CResultsLibrary;
struct LibraryRecord;
} // namespace library

class CMeterSession : public QObject, public ILinkView, public IReplyParserHost {
    Q_OBJECT
public:
    // With SetReplyTimeout(true), delete and clock answers are awaited this long before the link
    // counts as lost (the command-line program; the window waits for the watchdog or the user).
    static constexpr int kReplyTimeoutMs = 10000;

    // texts: the main window's texts of this language (copied). port: null for g_comPort.
    CMeterSession(const CMainTexts& texts, UiLanguage language, QObject* parent = nullptr,
                  ILinkPort* port = nullptr);
    ~CMeterSession() override;

    CLinkController& Link() { return *m_link; }
    const CLinkController& Link() const { return *m_link; }
    CRecordStore& Store() { return m_store; }
    CReplyParser& Parser() { return m_parser; }
    const CMainTexts& Texts() const { return m_texts; }
    const CPageTexts& PageTexts() const { return m_pageTexts; }
    UiLanguage Language() const { return m_language; }
    // The port the last discovery found (where the records come from).
    QString PortName() const;

    // The results library the records are kept in (must outlive the session); the recorder
    // follows the store from now on. Null before.
    void AttachLibrary(library::CResultsLibrary& library);
    library::CLibraryRecorder* Recorder() const { return m_recorder.get(); }

    // Who shows the parser's boxes, scrolls the list and handles clock results (the text data
    // page); null: nobody. Cleared when `lifetime` is destroyed.
    void SetReplyHost(IReplyParserHost* host, QObject* lifetime = nullptr);
    // The window drops replies while it has no text data page; the command line parses them.
    void SetRepliesNeedHost(bool need) { m_bRepliesNeedHost = need; }
    // The owner of the link's message boxes (the main window); null by default.
    void SetMessageBoxOwner(QObject* owner) { m_boxOwner = owner; }

    // Tests: the watchdog, the debounce and the reply timeout only mark themselves running; the
    // test calls Link().OnTimer(...) and OnReplyTimeout() itself.
    void SetManualTimers(bool manual);
    void SetReplyTimeout(bool on) { m_bReplyTimeout = on; }

    // Runs the discovery over these sources; Connected or NotFound follows.
    void Connect(const PortCandidateSources& sources, std::chrono::milliseconds probeWait);
    // The Link command: connect by discovery, or disconnect when connected; the recorder is told
    // when the link went down.
    void OnLink();

    // Read history: the link reads history, the store takes the download columns and is kept
    // from the first row on as this download, the receive buffer is emptied and "H\r" is posted.
    // HistoryDone or LinkLost follows.
    void StartDownload();
    // Before a delete removes these store rows from the list and the meter: what the recorder
    // holds is written and the rows' records marked deleted. A failure: nothing may be sent.
    Outcome GuardDelete(std::span<const int> rows);
    // Delete all ("E A\r"): guarded over every row of the store; then the receive buffer is
    // emptied, the command posted and the store emptied. DeletionDone or LinkLost follows.
    Outcome DeleteAll();
    // Delete the record in list row `row` ("E nnnn\r"): guarded over that row when the store
    // has it; then the receive buffer is emptied, the command posted and the row removed (when
    // the store has it). DeletionDone or LinkLost follows.
    // meterPosition: the record's position in the meter when it is not the row (the command-
    // line program counts the meter's empty slots, which the list leaves out).
    Outcome DeleteRecord(int row, std::optional<int> meterPosition = std::nullopt);
    // The clock command: READ_CLOCK from now on. SendClock (the command line) also empties the
    // receive buffer and posts the command; the window's dialog writes it itself and, as Set
    // clock always did there, leaves the buffer as it is. ClockAnswered or LinkLost follows.
    void BeginClock();
    void SendClock(const QByteArray& command);
    // The read mode goes idle: the clock command is over, or a delete found nothing to delete.
    void GoIdle();

    // Shows these library records in the store as a history download lists them (history mode,
    // the download's columns, the record count); the recorder writes what it holds first and
    // knows the rows as the library's own records.
    void ShowLibraryRecords(std::span<const library::LibraryRecord> records);

    // The wait for a delete or clock answer has run out.
    void OnReplyTimeout();
    bool ReplyTimerRunning() const { return m_replyTimerRunning; }

    // Download progress: the bytes of the replies so far and the time since "H\r" was asked.
    qint64 ReplyBytes() const { return m_replyBytes; }
    qint64 ElapsedMs() const { return m_elapsed.isValid() ? m_elapsed.elapsed() : 0; }

    // ILinkView: the image and status texts are signalled, the replies parsed.
    void SetLinkImage(int image) override { Q_EMIT LinkImageChanged(image); }
    void ShowStatusText(const QByteArray& gbkText) override { Q_EMIT StatusText(gbkText); }
    void HandOverReply(const QByteArray& reply) override;
    void ReplyReady() override;
    QObject* MessageBoxOwner() override { return m_boxOwner; }

    // IReplyParserHost: to the reply host.
    void ShowPageMessage(const QByteArray& gbkText) override;
    void EnsureLastRowVisible() override;
    void HandleClockResult(const QByteArray& reply) override;

Q_SIGNALS:
    void LinkImageChanged(int image);
    // WM_STATUS_TEXT: arrives posted, in posting order.
    void StatusText(const QByteArray& gbkText);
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
    void StartJob(Job job);
    void StartReplyTimer();
    void StopReplyTimer();
    void OnLinkLost();

    CMainTexts m_texts;
    CPageTexts m_pageTexts;
    UiLanguage m_language;
    CRecordStore m_store;
    CReplyParser m_parser;
    // Declared after the store it follows, so that it goes first.
    std::unique_ptr<library::CLibraryRecorder> m_recorder;
    CLinkController* m_link = nullptr; // child
    IReplyParserHost* m_host = nullptr;
    QMetaObject::Connection m_hostWatch;
    QPointer<QObject> m_boxOwner;
    bool m_bRepliesNeedHost = false;
    Job m_job = Job::None;
    bool m_lost = false;
    bool m_manualTimers = false;
    bool m_bReplyTimeout = false;
    bool m_replyTimerRunning = false;
    QTimer m_replyTimer;
    qint64 m_replyBytes = 0;
    QElapsedTimer m_elapsed;
};

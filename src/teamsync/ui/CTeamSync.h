#pragma once
// The window's syncs with the team server: on demand (File -> Sync with team server), after each
// download, and again a minute after a sync that could not reach the server. A sync runs on a
// worker thread with its own library connection and its own server connection, so the window,
// a download or a delete never waits for it; a sync asked for while one runs follows it.
//
// Thread ownership: CTeamSync lives on the UI thread; its CSyncWorker lives on the worker thread
// it owns (started in the constructor, stopped and joined in the destructor) and is only called
// through queued calls. Results come back to the UI thread as queued calls too.
#include "common/UiLanguage.h"
#include "teamsync/ServerSettings.h"
#include "teamsync/SyncEngine.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <memory>
#include <mutex>

namespace teamsync {

class CLibraryLocalSide;

// On the worker thread: the library's local side (opened there) and one sync at a time. What
// goes between the threads (the request, the result) is handed over under a std::mutex; the
// queued calls carry nothing (Qt's own locks are invisible to ThreadSanitizer).
class CSyncWorker : public QObject {
    Q_OBJECT
public:
    CSyncWorker(QString libraryPath, class CTeamSync* reply);
    ~CSyncWorker() override;
    // UI thread: the next sync's settings and password (empty: libpq's ~/.pgpass).
    void Request(const ServerSettings& settings, const QByteArray& password);
    // Worker thread: runs the request, hands the result to the controller.
    void Run();
    // Any thread: the sync under way ends at its next wait for the server.
    void Stop() { m_stop = true; }
    // UI thread, after the queued Done: the result.
    void TakeResult(SyncOutcome* outcome, SyncReport* report);

private:
    QString m_libraryPath;
    class CTeamSync* m_reply;
    std::atomic<bool> m_stop{false};
    std::unique_ptr<CLibraryLocalSide> m_local;
    std::mutex m_handOver;
    ServerSettings m_settings;
    QByteArray m_password;
    SyncOutcome m_outcome;
    SyncReport m_report;
};

class CTeamSync : public QObject {
    Q_OBJECT
public:
    CTeamSync(QString libraryPath, QString settingsPath, UiLanguage language,
              QObject* parent = nullptr);
    ~CTeamSync() override;

    QString SettingsPath() const { return m_settingsPath; }
    ServerSettings Settings() const;
    bool IsSet() const { return Settings().IsSet(); }
    // Starts a sync now (or right after the one running); nothing when no server is set.
    void SyncNow();
    bool IsRunning() const { return m_bRunning; }
    QString StatusText() const { return m_status; }
    // The retry after an unreachable server (tests fire it by hand).
    QTimer& RetryTimer() { return m_retry; }

Q_SIGNALS:
    void StatusChanged(const QString& text);
    // A sync ended (after StatusChanged); ok: it went through.
    void Finished(bool ok);

public:
    // The worker's queued call when a sync ended (UI thread).
    void Done();

private:
    QString m_settingsPath;
    UiLanguage m_language;
    QThread m_thread;
    CSyncWorker* m_worker = nullptr; // lives on m_thread, deleted when it finishes
    bool m_bRunning = false;
    bool m_bAgain = false;
    QString m_status;
    QTimer m_retry;
};

} // namespace teamsync

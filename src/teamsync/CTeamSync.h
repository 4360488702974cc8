#pragma once
// The window's syncs with the team server: on demand (File -> Sync with team server), after each
// download, and again a minute after a sync that could not reach the server. A sync runs on a
// worker thread with its own library connection and its own server connection, so the window,
// a download or a delete never waits for it; a sync asked for while one runs follows it.
//
// Thread ownership: CTeamSync lives on the thread that creates it (the UI thread); its
// CSyncWorker lives on the worker thread CTeamSync owns (started in the constructor, stopped and
// joined in the destructor). What goes between them (a sync's settings and password, its
// outcome and report) is copied into and out of a hand-over under a std::mutex; the queued calls
// that tell the other side to look carry no data (they name a method), and the stop flag is an
// atomic.
#include "common/UiLanguage.h"
#include "teamsync/ServerSettings.h"
#include "teamsync/SyncEngine.h"
#include "teamsync/SyncOutcome.h"

#include <QByteArray>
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

// What the two threads hand each other; every member is read and written under `mutex`.
struct SyncHandOver {
    std::mutex mutex;
    ServerSettings settings;
    QByteArray password;
    SyncOutcome outcome;
    SyncReport report;
};

// On the worker thread: the library's local side (opened there on the first sync) and one sync
// at a time.
class CSyncWorker : public QObject {
    Q_OBJECT
public:
    // The hand-over, the stop flag (set on another thread: the sync under way ends at its next
    // wait for the server) and the owner (told by a queued call when a sync ended) outlive the
    // worker's thread.
    CSyncWorker(QString libraryPath, SyncHandOver* handOver, const std::atomic<bool>* stop,
                QObject* owner);
    ~CSyncWorker() override;

    // Worker thread (queued, by name): one sync with the hand-over's settings and password
    // (empty: libpq's ~/.pgpass); its outcome and report go into the hand-over, then the
    // owner's SyncEnded is called (queued).
    Q_INVOKABLE void RunHandedOver();

private:
    QString m_libraryPath;
    SyncHandOver* m_handOver;
    const std::atomic<bool>* m_stop;
    QObject* m_owner; // only named in the queued call, never used here
    std::unique_ptr<CLibraryLocalSide> m_local;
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
    // Owner's thread, called (queued, by name) by the worker: a sync ended.
    Q_INVOKABLE void SyncEnded();
    // Owner's thread, queued after the secret store answered: the sync's request to the worker.
    Q_INVOKABLE void HandOver();

private:
    QString m_settingsPath;
    UiLanguage m_language;
    SyncHandOver m_handOver;
    ServerSettings m_pendingSettings; // from the secret store's answer to HandOver
    QByteArray m_pendingPassword;
    std::atomic<bool> m_stop{false};
    QThread m_thread;
    CSyncWorker* m_worker = nullptr; // lives on m_thread, deleted when it finishes
    bool m_bRunning = false;
    bool m_bAgain = false;
    QString m_status;
    QTimer m_retry;
};

} // namespace teamsync

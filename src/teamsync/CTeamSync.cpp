#include "teamsync/CTeamSync.h"

#include "teamsync/LibraryLocalSide.h"
#include "teamsync/PasswordStore.h"
#include "teamsync/SyncTexts.h"

#include <QMetaObject>
#include <utility>

namespace teamsync {

// The queued calls between the threads name their method instead of carrying a function object:
// Qt allocates a posted function object on the posting thread and reads it on the other one
// through its own event queue, which ThreadSanitizer cannot see (Qt is not instrumented). A call
// by name carries nothing of ours; the data goes through the hand-over's std::mutex.

CSyncWorker::CSyncWorker(QString libraryPath, SyncHandOver* handOver, const std::atomic<bool>* stop,
                         QObject* owner)
    : m_libraryPath(std::move(libraryPath)), m_handOver(handOver), m_stop(stop), m_owner(owner) {}
CSyncWorker::~CSyncWorker() = default;

void CSyncWorker::RunHandedOver() {
    ServerSettings settings;
    QByteArray password;
    {
        const std::lock_guard lock(m_handOver->mutex);
        settings = m_handOver->settings;
        password = std::exchange(m_handOver->password, QByteArray());
    }
    if (!m_local)
        m_local = std::make_unique<CLibraryLocalSide>(m_libraryPath);
    SyncReport report;
    SyncLimits limits;
    limits.stop = m_stop;
    const SyncOutcome outcome = RunSync(*m_local, settings, password, &report, limits);
    {
        const std::lock_guard lock(m_handOver->mutex);
        m_handOver->outcome = outcome;
        m_handOver->report = report;
    }
    QMetaObject::invokeMethod(m_owner, "SyncEnded", Qt::QueuedConnection);
}

CTeamSync::CTeamSync(QString libraryPath, QString settingsPath, UiLanguage language,
                     QObject* parent)
    : QObject(parent), m_settingsPath(std::move(settingsPath)), m_language(language) {
    m_worker = new CSyncWorker(std::move(libraryPath), &m_handOver, &m_stop, this);
    m_worker->moveToThread(&m_thread);
    connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    m_thread.setObjectName(QStringLiteral("team sync"));
    m_thread.start();
    m_retry.setSingleShot(true);
    m_retry.setInterval(60000);
    connect(&m_retry, &QTimer::timeout, this, &CTeamSync::SyncNow);
}

CTeamSync::~CTeamSync() {
    // A sync under way stops at its next wait (the window does not wait for the server); its
    // result, posted to this object, goes with it.
    m_stop = true;
    m_thread.quit();
    m_thread.wait();
}

ServerSettings CTeamSync::Settings() const {
    return ReadServerSettings(m_settingsPath);
}

void CTeamSync::SyncNow() {
    const ServerSettings settings = Settings();
    if (!settings.IsSet())
        return;
    if (m_bRunning) {
        m_bAgain = true;
        return;
    }
    m_retry.stop();
    m_bRunning = true;
    m_status = SyncingText(m_language);
    Q_EMIT StatusChanged(m_status);
    // The secret store answers on this thread; the sync then runs on the worker's.
    ReadPasswordInBackground(ServerKey(settings), this, [this, settings](const PasswordResult& r) {
        m_pendingSettings = settings;
        m_pendingPassword = r.ok ? r.password : QByteArray();
        QMetaObject::invokeMethod(this, "HandOver", Qt::QueuedConnection);
    });
}

void CTeamSync::HandOver() {
    {
        const std::lock_guard lock(m_handOver.mutex);
        m_handOver.settings = m_pendingSettings;
        m_handOver.password = std::exchange(m_pendingPassword, QByteArray());
    }
    QMetaObject::invokeMethod(m_worker, "RunHandedOver", Qt::QueuedConnection);
}

void CTeamSync::SyncEnded() {
    SyncOutcome outcome;
    SyncReport report;
    {
        const std::lock_guard lock(m_handOver.mutex);
        outcome = m_handOver.outcome;
        report = m_handOver.report;
    }
    m_bRunning = false;
    m_status = SyncStatusText(m_language, outcome, report, QDateTime::currentDateTime());
    Q_EMIT StatusChanged(m_status);
    if (!outcome && outcome.Kind() == SyncFailure::Unreachable)
        m_retry.start();
    Q_EMIT Finished(outcome.Ok());
    if (m_bAgain) {
        m_bAgain = false;
        SyncNow();
    }
}

} // namespace teamsync

#include "teamsync/ui/CTeamSync.h"

#include "teamsync/LibraryLocalSide.h"
#include "teamsync/PasswordStore.h"
#include "teamsync/SyncTexts.h"

#include <QMetaObject>
#include <QPointer>

namespace teamsync {

CSyncWorker::CSyncWorker(QString libraryPath) : m_libraryPath(std::move(libraryPath)) {}
CSyncWorker::~CSyncWorker() = default;

void CSyncWorker::Run(const ServerSettings& settings, const QByteArray& password,
                      CTeamSync* reply) {
    if (!m_local)
        m_local = std::make_unique<CLibraryLocalSide>(m_libraryPath);
    SyncReport report;
    SyncLimits limits;
    limits.stop = &m_stop;
    const SyncOutcome outcome = RunSync(*m_local, settings, password, &report, limits);
    QPointer<CTeamSync> to(reply);
    QMetaObject::invokeMethod(
        reply,
        [to, outcome, report] {
            if (to)
                to->Done(outcome, report);
        },
        Qt::QueuedConnection);
}

CTeamSync::CTeamSync(QString libraryPath, QString settingsPath, UiLanguage language,
                     QObject* parent)
    : QObject(parent), m_settingsPath(std::move(settingsPath)), m_language(language) {
    m_worker = new CSyncWorker(std::move(libraryPath));
    m_worker->moveToThread(&m_thread);
    connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    m_thread.setObjectName(QStringLiteral("team sync"));
    m_thread.start();
    m_retry.setSingleShot(true);
    m_retry.setInterval(60000);
    connect(&m_retry, &QTimer::timeout, this, &CTeamSync::SyncNow);
}

CTeamSync::~CTeamSync() {
    // A sync under way stops at its next wait (the window does not wait for the server).
    m_worker->Stop();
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
        CSyncWorker* worker = m_worker;
        const QByteArray password = r.ok ? r.password : QByteArray();
        QMetaObject::invokeMethod(
            worker, [worker, settings, password, this] { worker->Run(settings, password, this); },
            Qt::QueuedConnection);
    });
}

void CTeamSync::Done(const SyncOutcome& outcome, const SyncReport& report) {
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

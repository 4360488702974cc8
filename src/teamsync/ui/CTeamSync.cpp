#include "teamsync/ui/CTeamSync.h"

#include "teamsync/LibraryLocalSide.h"
#include "teamsync/PasswordStore.h"
#include "teamsync/SyncTexts.h"

#include <QMetaObject>
#include <mutex>

namespace teamsync {
namespace {

// Calls that Qt carries between the two threads are posted under this mutex, and each one takes
// it first (EnterHandOver) before it reads what it carries: ThreadSanitizer then sees the hand-over
// that Qt's own event queue makes (Qt is not instrumented). Never destroyed.
std::mutex& HandOverMutex() {
    static std::mutex* mutex = new std::mutex;
    return *mutex;
}

void EnterHandOver() {
    const std::lock_guard lock(HandOverMutex());
}

} // namespace

CSyncWorker::CSyncWorker(QString libraryPath, CTeamSync* reply)
    : m_libraryPath(std::move(libraryPath)), m_reply(reply) {}
CSyncWorker::~CSyncWorker() = default;

void CSyncWorker::Request(const ServerSettings& settings, const QByteArray& password) {
    std::lock_guard lock(m_handOver);
    m_settings = settings;
    m_password = password;
}

void CSyncWorker::Run() {
    ServerSettings settings;
    QByteArray password;
    {
        std::lock_guard lock(m_handOver);
        settings = m_settings;
        password = m_password;
        m_password.clear();
    }
    if (!m_local)
        m_local = std::make_unique<CLibraryLocalSide>(m_libraryPath);
    SyncReport report;
    SyncLimits limits;
    limits.stop = &m_stop;
    const SyncOutcome outcome = RunSync(*m_local, settings, password, &report, limits);
    {
        std::lock_guard lock(m_handOver);
        m_outcome = outcome;
        m_report = report;
    }
    const std::lock_guard handOver(HandOverMutex());
    QMetaObject::invokeMethod(
        m_reply,
        [reply = m_reply] {
            EnterHandOver();
            reply->Done();
        },
        Qt::QueuedConnection);
}

void CSyncWorker::TakeResult(SyncOutcome* outcome, SyncReport* report) {
    std::lock_guard lock(m_handOver);
    *outcome = m_outcome;
    *report = m_report;
}

CTeamSync::CTeamSync(QString libraryPath, QString settingsPath, UiLanguage language,
                     QObject* parent)
    : QObject(parent), m_settingsPath(std::move(settingsPath)), m_language(language) {
    m_worker = new CSyncWorker(std::move(libraryPath), this);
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
        m_worker->Request(settings, r.ok ? r.password : QByteArray());
        const std::lock_guard handOver(HandOverMutex());
        QMetaObject::invokeMethod(
            m_worker,
            [worker = m_worker] {
                EnterHandOver();
                worker->Run();
            },
            Qt::QueuedConnection);
    });
}

void CTeamSync::Done() {
    SyncOutcome outcome;
    SyncReport report;
    m_worker->TakeResult(&outcome, &report);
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

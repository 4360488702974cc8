#include "app/ui/CScreenshotRun.h"

#include "app/ui/CPM3200_ProjectApp.h"
#include "app/ui/CPM3200_ProjectView.h"
#include "data/ui/CPage1.h"
#include "link/CLinkController.h"
#include "common/ProgramState.h"
#include "app/ui/CMainFrame.h"

#include <QCoreApplication>
#include <QPixmap>
#include <cstdio>

CScreenshotRun::CScreenshotRun(CPM3200_ProjectApp& app, QString pngPath, QObject* parent)
    : QObject(parent), m_app(app), m_strPath(std::move(pngPath)) {
    m_previousBoxes = SetMessageBoxHandler([](const MessageBoxRequest& request) {
        std::fprintf(stderr, "[%s] %s\n", qPrintable(request.caption), qPrintable(request.text));
        return request.buttons == MsgButtons::YesNo ? MsgAnswer::No : MsgAnswer::Ok;
    });
    m_poll.setInterval(50);
    connect(&m_poll, &QTimer::timeout, this, &CScreenshotRun::Poll);
    m_limit.setSingleShot(true);
    m_limit.setInterval(kTimeLimitMs);
    connect(&m_limit, &QTimer::timeout, this,
            [this] { Fail(QStringLiteral("the meter did not answer in time")); });
}

CScreenshotRun::~CScreenshotRun() {
    SetMessageBoxHandler(m_previousBoxes);
}

void CScreenshotRun::Start() {
    CMainFrame* frame = m_app.MainFrame();
    CPM3200_ProjectView* view = m_app.View();
    if (!frame || !view || !frame->LinkController())
        return Fail(QStringLiteral("no main window"));
    frame->showNormal();
    frame->resize(kWidth, kHeight);
    // The pages now rather than after the view's half second.
    view->OnTimer(IDT_PAGE_CREATION);
    connect(frame->LinkController(), &CLinkController::DiscoveryFinished, this,
            &CScreenshotRun::OnDiscoveryFinished);
    m_limit.start();
    frame->OnLink();
}

void CScreenshotRun::OnDiscoveryFinished(bool connected) {
    if (!connected)
        return Fail(QStringLiteral("no meter found"));
    m_app.MainFrame()->OnReadHistory();
    m_bDownloading = true;
    m_poll.start();
}

void CScreenshotRun::Poll() {
    CMainFrame* frame = m_app.MainFrame();
    if (!m_bDownloading || !frame || frame->LinkController()->ReadingHistory() || !g_pPage1)
        return;
    // The download has ended: wait until every reply is parsed and every row is in the view.
    const CRecordStore& store = g_pPage1->Store();
    if (g_pPage1->Parser().Pending() > 0 || g_pPage1->LastRowScrollPending() ||
        store.PublishedRowCount() < store.RowCount())
        return;
    m_poll.stop();
    Save();
}

void CScreenshotRun::Save() {
    CMainFrame* frame = m_app.MainFrame();
    if (g_pPage1 && g_pPage1->Store().RowCount() > 0)
        g_pPage1->EnsureRowVisible(0); // the first records, as after a download with a short list
    QCoreApplication::processEvents();
    const QPixmap picture = frame->grab();
    if (picture.isNull() || !picture.save(m_strPath, "PNG"))
        return Fail(QStringLiteral("the picture could not be written to %1").arg(m_strPath));
    m_bDone = true;
    m_limit.stop();
    std::fprintf(stderr, "saved %s (%d rows)\n", qPrintable(m_strPath),
                 g_pPage1 ? g_pPage1->Store().RowCount() : 0);
    Q_EMIT Finished(0);
}

void CScreenshotRun::Fail(const QString& why) {
    if (m_bDone)
        return;
    m_bDone = true;
    m_poll.stop();
    m_limit.stop();
    std::fprintf(stderr, "screenshot: %s\n", qPrintable(why));
    Q_EMIT Finished(1);
}

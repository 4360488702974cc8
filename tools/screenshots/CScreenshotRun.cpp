#include "CScreenshotRun.h"

#include "app/ui/CMainFrame.h"
#include "app/ui/CPM3200_ProjectApp.h"
#include "app/ui/CPM3200_ProjectView.h"
#include "common/ProgramState.h"
#include "data/DataFiles.h"
#include "data/Records.h"
#include "data/ui/CPage1.h"
#include "link/CLinkController.h"
#include "session/CMeterSession.h"

#include <QCoreApplication>
#include <QFile>
#include <QPixmap>
#include <QPrinter>
#include <QTabBar>
#include <cmath>
#include <cstdio>

CScreenshotRun::CScreenshotRun(CPM3200_ProjectApp& app, ScreenshotPlan plan, QObject* parent)
    : QObject(parent), m_app(app), m_plan(std::move(plan)) {
    m_previousBoxes = SetMessageBoxHandler([](const MessageBoxRequest& request) {
        std::fprintf(stderr, "[%s] %s\n", qPrintable(request.caption), qPrintable(request.text));
        return request.buttons == MsgButtons::YesNo ? MsgAnswer::No : MsgAnswer::Ok;
    });
    m_previousFiles = SetFileDialogHandler([this](const FileDialogRequest&) {
        return FileDialogResult{!m_strOpenPath.isEmpty(), m_strOpenPath, 0};
    });
    m_previousPrint = SetPrintDialogHandler([this](QPrinter& printer, QWidget*) {
        if (m_plan.reportPdf.isEmpty())
            return false;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(m_plan.reportPdf);
        return true;
    });
    m_poll.setInterval(50);
    connect(&m_poll, &QTimer::timeout, this, &CScreenshotRun::Poll);
    m_limit.setSingleShot(true);
    m_limit.setInterval(kTimeLimitMs);
    connect(&m_limit, &QTimer::timeout, this,
            [this] { Fail(QStringLiteral("the meter did not answer in time")); });
}

CScreenshotRun::~CScreenshotRun() {
    SetPrintDialogHandler(m_previousPrint);
    SetFileDialogHandler(m_previousFiles);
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
    if (frame->Session().Parser().Pending() > 0 || g_pPage1->LastRowScrollPending() ||
        store.PublishedRowCount() < store.RowCount())
        return;
    m_poll.stop();
    AfterDownload();
}

void CScreenshotRun::AfterDownload() {
    const int rows = g_pPage1 ? g_pPage1->Store().RowCount() : 0;
    if (rows > 0)
        g_pPage1->EnsureRowVisible(0); // the first records, as after a download with a short list
    if (!SaveWindow(m_plan.windowPng))
        return;
    std::fprintf(stderr, "saved %s (%d rows)\n", qPrintable(m_plan.windowPng), rows);
    if (!m_plan.reportPdf.isEmpty() && !PrintReport())
        return;
    if (!m_plan.chartPng.isEmpty() && !ShowChart())
        return;
    m_bDone = true;
    m_limit.stop();
    Q_EMIT Finished(0);
}

bool CScreenshotRun::SaveWindow(const QString& path) {
    QCoreApplication::processEvents();
    const QPixmap picture = m_app.MainFrame()->grab();
    if (picture.isNull() || !picture.save(path, "PNG")) {
        Fail(QStringLiteral("the picture could not be written to %1").arg(path));
        return false;
    }
    return true;
}

bool CScreenshotRun::PrintReport() {
    QFile::remove(m_plan.reportPdf);
    m_app.MainFrame()->OnPrint();
    if (QFile(m_plan.reportPdf).size() <= 0) {
        Fail(QStringLiteral("the report was not printed to %1").arg(m_plan.reportPdf));
        return false;
    }
    std::fprintf(stderr, "printed %s\n", qPrintable(m_plan.reportPdf));
    return true;
}

bool CScreenshotRun::ShowChart() {
    QFile file(m_plan.realTimeFile);
    if (m_plan.realTimeFile.isEmpty() || !file.open(QIODevice::WriteOnly) ||
        file.write(datafiles::WriteRealTimeFile(SampleRealTimeReadings())) < 0) {
        Fail(QStringLiteral("the real-time file could not be written to %1")
                 .arg(m_plan.realTimeFile));
        return false;
    }
    file.close();
    m_strOpenPath = m_plan.realTimeFile;
    m_app.MainFrame()->OnOpen(); // the page asks for the file when it handles the command
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
    m_strOpenPath.clear();
    QTabBar* tabs = m_app.View()->TabBar();
    if (tabs->count() < 2) {
        Fail(QStringLiteral("the real-time file shows no chart"));
        return false;
    }
    tabs->setCurrentIndex(1);
    m_app.View()->ShowPage(1); // as a click on the tab does
    if (!SaveWindow(m_plan.chartPng))
        return false;
    std::fprintf(stderr, "saved %s\n", qPrintable(m_plan.chartPng));
    return true;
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

std::vector<MeasurementRecord> SampleRealTimeReadings() {
    std::vector<MeasurementRecord> readings;
    auto add = [&readings](int wavelength, double dbm, int second) {
        MeasurementRecord r;
        r[COL_NO] = QByteArray::number(static_cast<int>(readings.size()) + 1);
        r[COL_WAVELENGTH] = QByteArray::number(wavelength);
        const double microwatts = 1000.0 * std::pow(10.0, dbm / 10.0);
        r[COL_LINEAR] = QByteArray::number(microwatts, 'f', 2) + "uW";
        r[COL_LOG] = QByteArray::number(dbm, 'f', 2);
        r[COL_TEST_TIME] = QStringLiteral("2026/03/12 09:%1:%2")
                               .arg(14 + second / 60, 2, 10, QLatin1Char('0'))
                               .arg(second % 60, 2, 10, QLatin1Char('0'))
                               .toLatin1();
        readings.push_back(r);
    };
    // A dirty connector first, cleaned after the eighth reading: the power climbs and settles.
    for (int i = 0; i < 24; ++i) {
        const double settled = -17.6 + 0.15 * std::sin(i * 1.7);
        add(1310, i < 8 ? -27.4 + 0.4 * std::sin(i * 2.3) : settled - 6.0 * std::exp(-(i - 8)),
            i * 2);
    }
    for (int i = 0; i < 16; ++i)
        add(1550, -19.2 + 0.2 * std::sin(i * 1.3), 60 + i * 2);
    return readings;
}

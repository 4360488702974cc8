#pragma once
// Pictures of the program at work, for its documentation. The run presses Link, reads the
// meter's history once the link is up, and when the download has ended and its rows are in the
// list, saves a picture of the main window. Then, as asked, it prints the downloaded table as
// the test report to a PDF file, and opens a real-time file of readings and saves a picture of
// its chart. Message boxes are answered without being shown (OK, or No to a question) and
// written to standard error; the file and print dialogs are answered by the run.
//
// Thread ownership: UI thread only.
#include "common/FileDialogSeam.h"
#include "common/MessageBoxSeam.h"
#include "data/Records.h"
#include "print/ui/PrintDialogSeam.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <vector>

class CPM3200_ProjectApp;

struct ScreenshotPlan {
    QString windowPng;    // the main window after the download
    QString reportPdf;    // the printed report of the download; empty: none
    QString chartPng;     // the main window showing the chart of a real-time file; empty: none
    QString realTimeFile; // where the run writes the real-time file it opens for the chart
};

class CScreenshotRun : public QObject {
    Q_OBJECT
public:
    // The window is grabbed at this size.
    static constexpr int kWidth = 1180;
    static constexpr int kHeight = 720;
    // The run gives up after this long.
    static constexpr int kTimeLimitMs = 60000;

    CScreenshotRun(CPM3200_ProjectApp& app, ScreenshotPlan plan, QObject* parent = nullptr);
    ~CScreenshotRun() override;

    // Starts the run (the main window has been shown).
    void Start();

Q_SIGNALS:
    // The run has ended: 0 when every picture was saved, 1 otherwise.
    void Finished(int exitCode);

private:
    void OnDiscoveryFinished(bool connected);
    void Poll();
    void AfterDownload();
    bool SaveWindow(const QString& path);
    bool PrintReport();
    bool ShowChart();
    void Fail(const QString& why);

    CPM3200_ProjectApp& m_app;
    ScreenshotPlan m_plan;
    MessageBoxHandler m_previousBoxes;
    FileDialogHandler m_previousFiles;
    PrintDialogHandler m_previousPrint;
    QString m_strOpenPath; // what the open file dialog answers
    QTimer m_poll;
    QTimer m_limit;
    bool m_bDownloading = false;
    bool m_bDone = false;
};

// Readings of a real-time session as the meter records them: a fibre's power settling at
// 1310 nm after a connector was cleaned, then at 1550 nm.
std::vector<MeasurementRecord> SampleRealTimeReadings();

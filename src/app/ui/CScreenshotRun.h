#pragma once
// A picture of the program at work, for its documentation: the run presses Link, reads the
// meter's history once the link is up, and when the download has ended and its rows are in the
// list, saves a picture of the main window as a PNG file. Message boxes are answered without
// being shown (OK, or No to a question) and written to standard error.
//
// Thread ownership: UI thread only.
#include "common/MessageBoxSeam.h"

#include <QObject>
#include <QString>
#include <QTimer>

class CPM3200_ProjectApp;

class CScreenshotRun : public QObject {
    Q_OBJECT
public:
    // The window is grabbed at this size.
    static constexpr int kWidth = 1180;
    static constexpr int kHeight = 720;
    // The run gives up after this long.
    static constexpr int kTimeLimitMs = 60000;

    CScreenshotRun(CPM3200_ProjectApp& app, QString pngPath, QObject* parent = nullptr);
    ~CScreenshotRun() override;

    // Starts the run (the main window has been shown).
    void Start();

Q_SIGNALS:
    // The run has ended: 0 when the picture was saved, 1 otherwise.
    void Finished(int exitCode);

private:
    void OnDiscoveryFinished(bool connected);
    void Poll();
    void Save();
    void Fail(const QString& why);

    CPM3200_ProjectApp& m_app;
    QString m_strPath;
    MessageBoxHandler m_previousBoxes;
    QTimer m_poll;
    QTimer m_limit;
    bool m_bDownloading = false;
    bool m_bDone = false;
};

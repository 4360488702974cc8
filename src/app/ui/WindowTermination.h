#pragma once
// A logout, a shutdown or a closed terminal (SIGTERM, SIGHUP, SIGINT) ends the window program
// cleanly: every row the text page shows is kept in the results library first (also rows that
// wait for the recorder's timer), the link and its port are let go as the window goes, and the
// program exits with 128 + the signal's number. No question is asked.
//
// Thread ownership: UI thread only.
#include <QObject>
#include <functional>

class CMainFrame;
class CTerminationSignals;

class CWindowTermination : public QObject {
    Q_OBJECT
public:
    // exit: ends the event loop with the status (QCoreApplication::exit in the program).
    CWindowTermination(CMainFrame& frame, std::function<void(int status)> exit,
                       QObject* parent = nullptr);
    ~CWindowTermination() override;

    // What a signal does (the tests call it as the signal would).
    void OnTerminate(int signal);

private:
    CMainFrame& m_frame;
    std::function<void(int)> m_exit;
    CTerminationSignals* m_signals = nullptr;
    bool m_bEnding = false;
};

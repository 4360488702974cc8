#pragma once
// SIGINT, SIGTERM and SIGHUP (Ctrl-C, a shutdown or logout, a closed terminal) as a Qt signal on
// the thread that made the watcher, so that a program ends its work cleanly: it stores what
// arrived, releases the port and exits with 128 + the signal's number. The handler itself only
// writes the number into a pipe (all it may do); the watcher reads it on the event loop.
//
// While a watcher lives, these signals no longer end the process by themselves. A second
// signal of the same kind while the first is being handled is reported again (the program may
// then end at once).
//
// Thread ownership: made, used and destroyed on one thread with an event loop (the UI thread);
// one watcher at a time in a process.
#include <QObject>

class QSocketNotifier;

class CTerminationSignals : public QObject {
    Q_OBJECT
public:
    explicit CTerminationSignals(QObject* parent = nullptr);
    ~CTerminationSignals() override; // the former handlers again
    CTerminationSignals(const CTerminationSignals&) = delete;
    CTerminationSignals& operator=(const CTerminationSignals&) = delete;

    // Whether the handlers are installed (a pipe could be made).
    bool Installed() const { return m_bInstalled; }
    // The first signal received, 0 while none.
    int Received() const { return m_nReceived; }
    // The exit status a program ends with after `signal`: 128 + its number.
    static int ExitStatus(int signal) { return 128 + signal; }

Q_SIGNALS:
    void Terminate(int signal);

private:
    void OnReadable();

    QSocketNotifier* m_notifier = nullptr;
    bool m_bInstalled = false;
    int m_nReceived = 0;
};

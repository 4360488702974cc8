#pragma once
// The program's command line: a repeatable "--port PATH" naming serial devices that port
// discovery tries besides the ones it finds itself, and "--help". Anything else is an error.
// Qt's own options (-platform, -style, ...) are taken out by QApplication before this runs.
//
// Two options are left out of the help, for measurements and documentation:
//  --quit-after-show  print "window shown" on standard output once the main window is on the
//                     screen, and end (exit code 0);
//  --screenshot PNG   press Link, read the meter's history, save a picture of the main window
//                     to PNG and end (exit code 0; 1 when the meter is not found or the
//                     download does not end).
#include <QString>
#include <QStringList>

struct CommandLineOptions {
    enum class Action {
        Run,   // start the program
        Help,  // print HelpText() on standard output and end with exit code 0
        Error, // print `message` on standard error and end with exit code 2
    };
    Action action = Action::Run;
    QStringList ports; // in the order given, duplicates removed
    QString message;
    bool quitAfterShow = false;
    QString screenshotPath; // empty: no screenshot run
};

// `arguments` as QCoreApplication::arguments() gives them: the program first.
CommandLineOptions ParseCommandLine(const QStringList& arguments);

QString CommandLineHelpText(const QString& programName);

// The devices named with --port, for port discovery. Set once at start-up; UI thread.
void SetUserNamedPorts(const QStringList& ports);
const QStringList& UserNamedPorts();

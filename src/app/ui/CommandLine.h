#pragma once
// The program's command line: a repeatable "--port PATH" naming serial devices that port
// discovery tries besides the ones it finds itself, "--demo" starting a simulated meter inside
// the program, "--version" and "--help", and at most one data file to open at start. Anything
// else is an error.
// Qt's own options (-platform, -style, ...) are taken out by QApplication before this runs.
//
// One option is left out of the help, for measurements:
//  --quit-after-show  print "window shown" on standard output once the main window is on the
//                     screen, and end (exit code 0);
#include <QString>
#include <QStringList>

struct CommandLineOptions {
    enum class Action {
        Run,     // start the program
        Help,    // print CommandLineHelpText() on standard output and end with exit code 0
        Version, // print CommandLineVersionText() on standard output and end with exit code 0
        Error,   // print `message` on standard error and end with exit code 2
    };
    Action action = Action::Run;
    QStringList ports; // in the order given, duplicates removed
    QString file;      // the data file to open at start, as given; empty: none
    QString message;
    bool demo = false;
    bool quitAfterShow = false;
};

// `arguments` as QCoreApplication::arguments() gives them: the program first.
CommandLineOptions ParseCommandLine(const QStringList& arguments);

QString CommandLineHelpText(const QString& programName);
// "<program> <version>" and a line saying what the program is.
QString CommandLineVersionText(const QString& programName, const QString& version);

// The devices named with --port, for port discovery. Set once at start-up; UI thread.
void SetUserNamedPorts(const QStringList& ports);
const QStringList& UserNamedPorts();

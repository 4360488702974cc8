// The program: parses the command line, installs the real message box and file dialog, starts
// the built-in demo meter when asked, starts the application and runs the event loop.
#include "app/ui/CMainFrame.h"
#include "app/ui/CPM3200_ProjectApp.h"
#include "app/ui/CommandLine.h"
#include "app/ui/DemoMeter.h"
#include "app/ui/DesktopIdentity.h"
#include "app/ui/QtSeams.h"
#include "app/ui/StartupFile.h"
#include "app/ui/WhenShown.h"
#include "common/UiLanguage.h"
#include "common/UsageWords.h"

#include <QApplication>
#include <QFileInfo>
#include <cstdio>
#include <memory>

// PM_VERSION: the project's version, defined by the build.

namespace {

// Prints the help or the version; false for any other action.
bool AnsweredAtOnce(const CommandLineOptions& options, const QString& programName) {
    switch (options.action) {
    case CommandLineOptions::Action::Help:
        std::fputs(qPrintable(CommandLineHelpText(programName)), stdout);
        return true;
    case CommandLineOptions::Action::Version:
        std::fputs(qPrintable(CommandLineVersionText(programName, QStringLiteral(PM_VERSION))),
                   stdout);
        return true;
    default:
        return false;
    }
}

} // namespace

int main(int argc, char** argv) {
    // --help and --version answer before the window system is asked for, so that they work
    // where there is none (a server, a package check).
    QStringList raw;
    for (int i = 0; i < argc; ++i)
        raw.append(QString::fromLocal8Bit(argv[i]));
    const QString programName = QFileInfo(raw.value(0)).fileName();
    if (AnsweredAtOnce(ParseCommandLine(raw), programName))
        return 0;

    QApplication app(argc, argv);
    QCoreApplication::setApplicationVersion(QStringLiteral(PM_VERSION));
    SetDesktopIdentity();
    // Parsed again without the options QApplication took for itself (-platform, -style, ...).
    const CommandLineOptions options = ParseCommandLine(QCoreApplication::arguments());
    if (AnsweredAtOnce(options, programName))
        return 0;
    if (options.action == CommandLineOptions::Action::Error) {
        std::fprintf(stderr, "%s\n", qPrintable(options.message));
        return kUsageExitCode;
    }

    // Declared before the application so that it outlives the main window and its port.
    std::unique_ptr<CDemoMeter> demo;
    if (options.demo) {
        demo = std::make_unique<CDemoMeter>();
        const Outcome started = demo->Start();
        if (!started) {
            std::fprintf(stderr, "The demo meter could not be started: %s\n",
                         qPrintable(started.Detail()));
            return 1;
        }
        SetUserNamedPorts(DemoFirst(demo->PortPath(), options.ports));
    } else {
        SetUserNamedPorts(options.ports);
    }

    InstallQtSeams();
    CPM3200_ProjectApp theApp;
    if (!theApp.InitInstance())
        return 1;
    if (demo)
        theApp.MainFrame()->setWindowTitle(
            DemoCaption(theApp.MainFrame()->windowTitle(), ReadUiLanguage()));

    OpenAtStart(*theApp.MainFrame(), options.file);

    if (options.quitAfterShow) {
        WhenShown(theApp.MainFrame(), [] {
            std::fputs("window shown\n", stdout);
            std::fflush(stdout);
            QCoreApplication::exit(0); // no close events: nothing asks
        });
    }
    return app.exec();
}

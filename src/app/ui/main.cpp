// The program: parses the command line, installs the real message box and file dialog,
// starts the application and runs the event loop.
#include "app/ui/CPM3200_ProjectApp.h"
#include "app/ui/CScreenshotRun.h"
#include "app/ui/CommandLine.h"
#include "app/ui/QtSeams.h"
#include "app/ui/WhenShown.h"
#include "app/ui/CMainFrame.h"

#include <QApplication>
#include <QFileInfo>
#include <cstdio>
#include <memory>

int main(int argc, char** argv) {
    QApplication app(argc, argv);

    const CommandLineOptions options = ParseCommandLine(QCoreApplication::arguments());
    switch (options.action) {
    case CommandLineOptions::Action::Help:
        std::fputs(qPrintable(CommandLineHelpText(
                       QFileInfo(QCoreApplication::arguments().value(0)).fileName())),
                   stdout);
        return 0;
    case CommandLineOptions::Action::Error:
        std::fprintf(stderr, "%s\n", qPrintable(options.message));
        return 2;
    case CommandLineOptions::Action::Run:
        break;
    }
    SetUserNamedPorts(options.ports);

    InstallQtSeams();
    CPM3200_ProjectApp theApp;
    if (!theApp.InitInstance())
        return 1;

    if (options.quitAfterShow) {
        WhenShown(theApp.MainFrame(), [] {
            std::fputs("window shown\n", stdout);
            std::fflush(stdout);
            QCoreApplication::exit(0); // no close events: nothing asks
        });
    }
    std::unique_ptr<CScreenshotRun> screenshot;
    if (!options.screenshotPath.isEmpty()) {
        screenshot = std::make_unique<CScreenshotRun>(theApp, options.screenshotPath);
        QObject::connect(screenshot.get(), &CScreenshotRun::Finished, &app,
                         [](int code) { QCoreApplication::exit(code); });
        CScreenshotRun* run = screenshot.get();
        WhenShown(theApp.MainFrame(), [run] { run->Start(); });
    }
    return app.exec();
}

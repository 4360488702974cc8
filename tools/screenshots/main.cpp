// pm3200-screenshot: the program's main window at work, for the user guide. Starts the program's
// application like the program does (the language comes from config.ini beside this tool),
// with a named meter or the built-in demo meter, and saves the pictures asked for.
//
//   pm3200-screenshot (--demo | --port PATH...) --window PNG [--report-pdf PDF]
//                     [--chart PNG --real-time-file REF]
#include "CScreenshotRun.h"

#include "app/ui/CMainFrame.h"
#include "app/ui/CPM3200_ProjectApp.h"
#include "app/ui/CommandLine.h"
#include "app/ui/DemoMeter.h"
#include "app/ui/QtSeams.h"
#include "app/ui/WhenShown.h"

#include <QApplication>
#include <QCommandLineParser>
#include <cstdio>
#include <memory>

// Returns 2 for unusable arguments, 1 when the demo meter or the application does not start, 0
// after printing the help, and otherwise the code that the run reports. The locals are destroyed
// in reverse order, so the run goes before the application it refers to, and the demo meter
// outlives both.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Pictures of the program at work."));
    parser.addHelpOption();
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("The meter's device."),
                                  QStringLiteral("PATH"));
    const QCommandLineOption demo(QStringLiteral("demo"), QStringLiteral("Use the demo meter."));
    const QCommandLineOption window(
        QStringLiteral("window"), QStringLiteral("Picture of the main window after the download."),
        QStringLiteral("PNG"));
    const QCommandLineOption report(QStringLiteral("report-pdf"),
                                    QStringLiteral("Print the downloaded table to this PDF."),
                                    QStringLiteral("PDF"));
    const QCommandLineOption chart(QStringLiteral("chart"),
                                   QStringLiteral("Picture of the chart of a real-time file."),
                                   QStringLiteral("PNG"));
    const QCommandLineOption realTime(QStringLiteral("real-time-file"),
                                      QStringLiteral("Where the real-time file is written."),
                                      QStringLiteral("REF"));
    parser.addOptions({port, demo, window, report, chart, realTime});
    // Unlike process(), parse() does not end the program on an error or on --help, so both are
    // handled here and a bad option gives exit code 2.
    if (!parser.parse(QCoreApplication::arguments())) {
        std::fprintf(stderr, "%s\n", qPrintable(parser.errorText()));
        return 2;
    }
    if (parser.isSet(QStringLiteral("help"))) {
        std::fputs(qPrintable(parser.helpText()), stdout);
        return 0;
    }
    ScreenshotPlan plan{parser.value(window), parser.value(report), parser.value(chart),
                        parser.value(realTime)};
    // A window path of blanks counts as missing. Either --demo or --port is enough, and both may
    // be given; --chart a.png without --real-time-file is refused before anything starts.
    if (plan.windowPng.trimmed().isEmpty() || (!parser.isSet(demo) && !parser.isSet(port)) ||
        (!plan.chartPng.isEmpty() && plan.realTimeFile.isEmpty())) {
        std::fprintf(stderr, "needs --window PNG, a meter (--demo or --port PATH), and "
                             "--real-time-file with --chart\n");
        return 2;
    }

    // Declared outside the if so that the demo meter lives until main returns; it stays null
    // without --demo.
    std::unique_ptr<CDemoMeter> meter;
    QStringList ports = parser.values(port);
    if (parser.isSet(demo)) {
        meter = std::make_unique<CDemoMeter>();
        const Outcome started = meter->Start();
        if (!started) {
            std::fprintf(stderr, "the demo meter could not be started: %s\n",
                         qPrintable(started.Detail()));
            return 1;
        }
        // The port path is read only after a successful start, and is combined with any --port
        // values instead of dropping them.
        ports = DemoFirst(meter->PortPath(), ports);
    }
    SetUserNamedPorts(ports);

    InstallQtSeams();
    CPM3200_ProjectApp theApp;
    if (!theApp.InitInstance())
        return 1;
    CScreenshotRun run(theApp, plan);
    // Connected before the run can start, so its end is not missed; the code passed to exit()
    // becomes the result of app.exec() below.
    QObject::connect(&run, &CScreenshotRun::Finished, &app,
                     [](int code) { QCoreApplication::exit(code); });
    // Start() requires the main window to have been shown. Capturing run by reference works
    // because it stays in scope while exec() runs.
    WhenShown(theApp.MainFrame(), [&run] { run.Start(); });
    return app.exec();
}

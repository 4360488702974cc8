// The yardstick for the program's start-up: a bare Qt window (a QMainWindow with a status bar,
// shown maximised) that prints "window shown" and ends once it is on the screen, as
// `pm3200 --quit-after-show` does. Time both with farm-bench:
//   farm-bench --vs './bench/bench_bare_window_bench' -- ./bin/pm3200 --quit-after-show
#include "app/ui/WhenShown.h"

#include <QApplication>
#include <QMainWindow>
#include <QStatusBar>
#include <cstdio>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QMainWindow window;
    window.statusBar()->showMessage(QStringLiteral("ready"));
    window.showMaximized();
    // When the window is on the screen, as the program's --quit-after-show.
    WhenShown(&window, [] {
        std::fputs("window shown\n", stdout);
        std::fflush(stdout);
        QCoreApplication::exit(0);
    });
    return app.exec();
}

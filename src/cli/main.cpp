// pm3200-cli: the meter's jobs and the connection check from a terminal.
#include "cli/CliConsole.h"
#include "cli/CliRun.h"

#include <QCoreApplication>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("pm3200-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral(PM_VERSION));
    cli::CStdConsole console;
    cli::CliEnvironment env;
    env.console = &console;
    return cli::RunCli(QCoreApplication::arguments().mid(1), env);
}

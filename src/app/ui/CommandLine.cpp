#include "app/ui/CommandLine.h"

#include "common/UsageWords.h"

#include <QCommandLineParser>
#include <QFileInfo>

namespace {
QStringList& NamedPorts() {
    static QStringList ports;
    return ports;
}

CommandLineOptions Failure(const QString& message) {
    CommandLineOptions o;
    o.action = CommandLineOptions::Action::Error;
    o.message = message;
    return o;
}
} // namespace

CommandLineOptions ParseCommandLine(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this help and exit."));
    const QCommandLineOption port(QStringLiteral("port"),
                                  QStringLiteral("Serial device to try when searching for the "
                                                 "meter (may be repeated)."),
                                  QStringLiteral("PATH"));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Show the version and exit."));
    const QCommandLineOption demo(QStringLiteral("demo"),
                                  QStringLiteral("Start a simulated meter inside the program."));
    QCommandLineOption quitAfterShow(QStringLiteral("quit-after-show"),
                                     QStringLiteral("End once the main window is shown."));
    quitAfterShow.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOption(help);
    parser.addOption(version);
    parser.addOption(port);
    parser.addOption(demo);
    parser.addOption(quitAfterShow);

    const QString program = arguments.isEmpty() ? QStringLiteral("pm3200") : arguments.first();
    // The same words as pm3200-cli's: "pm3200: unknown option '--bogus'", then the help.
    const QString name = QFileInfo(program).fileName();
    const auto usageError = [&name](const QString& what) {
        return Failure(QStringLiteral("%1: %2\nRun '%1 --help' for the options.").arg(name, what));
    };
    if (!parser.parse(arguments.isEmpty() ? QStringList{program} : arguments))
        return usageError(UsageErrorText(parser));
    // One data file may be named (a file manager opens a file with the program this way).
    if (parser.positionalArguments().size() > 1)
        return usageError(UnexpectedArgumentText(parser.positionalArguments().at(1)));

    CommandLineOptions o;
    if (parser.isSet(help)) {
        o.action = CommandLineOptions::Action::Help;
        return o;
    }
    if (parser.isSet(version)) {
        o.action = CommandLineOptions::Action::Version;
        return o;
    }
    for (const QString& path : parser.values(port)) {
        if (path.trimmed().isEmpty())
            return usageError(QStringLiteral("option '--port' needs a device path"));
        if (!o.ports.contains(path))
            o.ports.append(path);
    }
    o.file = parser.positionalArguments().value(0);
    o.demo = parser.isSet(demo);
    o.quitAfterShow = parser.isSet(quitAfterShow);
    return o;
}

QString CommandLineHelpText(const QString& programName) {
    return QStringLiteral(
               "Usage: %1 [--demo] [--port PATH]... [FILE]\n"
               "Desktop management software for the handheld optical power meter.\n"
               "FILE, a data file (.hif, .ref, .syf), is opened as File > Open opens it.\n"
               "\n"
               "Options:\n"
               "  --port PATH    also try this serial device when searching for the\n"
               "                 meter (may be given several times)\n"
               "  --demo         start a simulated meter inside the program; Link\n"
               "                 finds it first\n"
               "  -v, --version  show the version and exit\n"
               "  -h, --help     show this help and exit\n"
               "\n"
               "The interface language is set in config.ini: the user's own\n"
               "~/.config/pm3200/config.ini when it exists, else the one beside the\n"
               "program (installed: /etc/pm3200/config.ini).\n")
        .arg(programName);
}

QString CommandLineVersionText(const QString& programName, const QString& version) {
    return QStringLiteral("%1 %2\n"
                          "Desktop management software for the handheld optical power meter.\n")
        .arg(programName, version);
}

void SetUserNamedPorts(const QStringList& ports) {
    NamedPorts() = ports;
}

const QStringList& UserNamedPorts() {
    return NamedPorts();
}

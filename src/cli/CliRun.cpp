#include "cli/CliRun.h"

#include "cli/CliCommon.h"
#include "cli/MeterSession.h"
#include "common/IniFile.h"
#include "common/MessageBoxSeam.h"
#include "text/GbkCodec.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>

namespace cli {
namespace {

const char kProgram[] = "pm3200-cli";

QString MainHelp() {
    return QStringLiteral(
        "Usage: pm3200-cli <command> [options]\n"
        "\n"
        "Talks to the PON optical power meter from a terminal.\n"
        "\n"
        "Commands:\n"
        "  ports                 list the serial devices and whether you may open them\n"
        "  download -o FILE      download the history into a .hif, .csv or .xlsx file\n"
        "  delete --all          delete every history record in the meter\n"
        "  delete --row N        delete the record in row N\n"
        "  set-clock             set the meter's clock (default: now)\n"
        "  convert IN OUT        convert a data file (.hif, .ref, .syf) to another kind\n"
        "  doctor                check why a meter cannot be found, and how to fix it\n"
        "  library export -o FILE  export records of the results library into a file\n"
        "  sync                  sync the results library with the team server\n"
        "  server init|add-team|add-technician  set up a team server (its administrator)\n"
        "\n"
        "Run 'pm3200-cli <command> --help' for the options of a command.\n"
        "\n"
        "Exit codes: 0 success, 1 usage error, 2 meter not found, 3 link lost during the job,\n"
        "4 file error, 5 the meter refused the setting, 6 the team server could not be reached\n"
        "(or did not answer in time), 7 the team server refused.\n");
}

// The link controller's message boxes have no window here: the subcommands say what happened
// to the link themselves; an error report of the port (a stop box) goes to standard error.
class ScopedSilentBoxes {
public:
    explicit ScopedSilentBoxes(IConsole& console)
        : m_previous(SetMessageBoxHandler([&console](const MessageBoxRequest& r) {
              if (r.icon == MsgIcon::Stop)
                  console.Err(QStringLiteral("%1: %2\n").arg(r.caption, r.text));
              return r.buttons == MsgButtons::YesNo ? MsgAnswer::No : MsgAnswer::Ok;
          })) {}
    ~ScopedSilentBoxes() { SetMessageBoxHandler(m_previous); }

private:
    MessageBoxHandler m_previous;
};

} // namespace

CSubcommandParser::CSubcommandParser(QString name, QString synopsis, QString description)
    : m_name(std::move(name)), m_synopsis(std::move(synopsis)),
      m_description(std::move(description)),
      m_help(QStringList{QStringLiteral("h"), QStringLiteral("help")},
             QStringLiteral("Show this help.")) {
    m_parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    m_parser.addOption(m_help);
}

void CSubcommandParser::AddPositional(const QString& name, const QString& description) {
    m_parser.addPositionalArgument(name, description);
    m_bTakesArguments = true;
}

QString CSubcommandParser::HelpText() const {
    // QCommandLineParser's own help names the running program; this one names the subcommand.
    QString options;
    const QString raw = m_parser.helpText();
    const qsizetype at = raw.indexOf(QLatin1String("Options:"));
    if (at >= 0)
        options = raw.mid(at);
    return QStringLiteral("Usage: %1 %2 %3\n\n%4\n\n%5")
        .arg(QLatin1String(kProgram), m_name, m_synopsis, m_description, options);
}

std::optional<int> CSubcommandParser::Parse(const QStringList& args, IConsole& console) {
    QStringList withProgram = args;
    withProgram.prepend(QLatin1String(kProgram));
    if (!m_parser.parse(withProgram))
        return UsageError(console, m_parser.errorText());
    if (m_parser.isSet(m_help)) {
        console.Out(HelpText());
        return EXIT_OK;
    }
    // A subcommand without positional arguments refuses any, rather than ignoring a typo.
    if (!m_bTakesArguments && !m_parser.positionalArguments().isEmpty())
        return UsageError(
            console,
            QStringLiteral("unexpected argument '%1'").arg(m_parser.positionalArguments().first()));
    return std::nullopt;
}

int CSubcommandParser::UsageError(IConsole& console, const QString& message) const {
    console.Err(QStringLiteral("%1 %2: %3\nRun '%1 %2 --help' for its options.\n")
                    .arg(QLatin1String(kProgram), m_name, message));
    return EXIT_USAGE;
}

QCommandLineOption PortOption() {
    return QCommandLineOption(QStringList{QStringLiteral("p"), QStringLiteral("port")},
                              QStringLiteral("The meter's serial device (may be repeated); "
                                             "without it the ports are searched."),
                              QStringLiteral("PATH"));
}

QString ConfigPath(const CliEnvironment& env) {
    return env.configPath.isEmpty() ? GetConfigFilePath() : env.configPath;
}

UiLanguage Language(const CliEnvironment& env) {
    if (env.configPath.isEmpty())
        return ReadUiLanguage();
    return ClassifyLanguage(CIniFile(env.configPath).ReadString("config", "language", ""));
}

PortCandidateSources CandidateSources(const QStringList& ports, const CliEnvironment& env) {
    PortCandidateSources sources;
    if (!ports.isEmpty()) {
        sources.commandLinePorts = ports;
        sources.systemPorts = false;
        return sources;
    }
    sources.configPath = ConfigPath(env);
    sources.systemPorts = env.systemPorts;
    return sources;
}

Connection ConnectToMeter(const QStringList& ports, CliEnvironment& env) {
    Connection c;
    c.session = std::make_unique<CMeterSession>(Language(env));
    CMeterSession& s = *c.session;
    s.SetManualTimers(env.manualTimers);
    const PortCandidateSources sources = CandidateSources(ports, env);
    const QStringList candidates = PortCandidates(sources);

    QEventLoop loop;
    bool connected = false;
    QObject::connect(&s, &CMeterSession::Connected, &loop, [&] {
        connected = true;
        loop.quit();
    });
    QObject::connect(&s, &CMeterSession::NotFound, &loop, &QEventLoop::quit);
    s.Connect(sources, env.probeWait);
    loop.exec();
    if (connected)
        return c;

    IConsole& out = *env.console;
    if (candidates.isEmpty()) {
        out.Err(QStringLiteral("No serial port was found. Plug in the meter's cable and switch "
                               "the meter on, or name its port with --port; 'pm3200-cli doctor' "
                               "shows what this machine lists.\n"));
    } else {
        QString text = QStringLiteral("No meter answered on %1.\n").arg(candidates.join(", "));
        for (const QString& path : candidates) {
            if (!QFileInfo::exists(path))
                text += QStringLiteral("%1 does not exist.\n").arg(path);
        }
        const QByteArray hint =
            DiscoveryFailureHint(s.Link().LastDiscovery().refused, LANG_EN_GENERIC);
        if (!hint.isEmpty())
            text += gbk::ToUnicode(hint) + QLatin1Char('\n');
        text += QStringLiteral("Switch the meter on and check its cable; 'pm3200-cli doctor' "
                               "tells why a port cannot be used.\n");
        out.Err(text);
    }
    c.session.reset();
    c.exitCode = EXIT_NOT_FOUND;
    return c;
}

int RunCli(const QStringList& args, CliEnvironment& env) {
    IConsole& console = *env.console;
    if (args.isEmpty()) {
        console.Err(MainHelp());
        return EXIT_USAGE;
    }
    const QString command = args.first();
    const QStringList rest = args.mid(1);
    if (command == QLatin1String("--help") || command == QLatin1String("-h") ||
        command == QLatin1String("help")) {
        console.Out(MainHelp());
        return EXIT_OK;
    }
    if (command == QLatin1String("--version")) {
        console.Out(QStringLiteral("pm3200-cli %1\n").arg(QCoreApplication::applicationVersion()));
        return EXIT_OK;
    }
    ScopedSilentBoxes boxes(console);
    if (command == QLatin1String("ports"))
        return RunPorts(rest, env);
    if (command == QLatin1String("download"))
        return RunDownload(rest, env);
    if (command == QLatin1String("delete"))
        return RunDelete(rest, env);
    if (command == QLatin1String("set-clock"))
        return RunSetClock(rest, env);
    if (command == QLatin1String("convert"))
        return RunConvert(rest, env);
    if (command == QLatin1String("doctor"))
        return RunDoctor(rest, env);
    if (command == QLatin1String("library"))
        return RunLibrary(rest, env);
    if (command == QLatin1String("sync"))
        return RunSync(rest, env);
    if (command == QLatin1String("server"))
        return RunServer(rest, env);
    console.Err(QStringLiteral("pm3200-cli: unknown command '%1'.\nRun 'pm3200-cli --help' for "
                               "the commands.\n")
                    .arg(command));
    return EXIT_USAGE;
}

} // namespace cli

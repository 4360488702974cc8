#include "cli/CliRun.h"

#include "cli/CliCommon.h"
#include "cli/CommandResult.h"
#include "cli/PortTrouble.h"
#include "common/IniFile.h"
#include "common/MessageBoxSeam.h"
#include "common/UsageWords.h"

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
        "Run 'pm3200-cli help <command>' or 'pm3200-cli <command> --help' for the options of a\n"
        "command; 'pm3200-cli -v' (--version) prints the version.\n"
        "\n"
        "Exit codes:\n"
        "  0  success\n"
        "  1  no meter found (none answered, or its port is missing, not yours to open or held\n"
        "     by another program); the record to delete does not exist; doctor found problems\n"
        "  2  usage error (also a declined confirmation)\n"
        "  3  the link to the meter was lost during the job\n"
        "  4  a file could not be read or written\n"
        "  5  the meter refused the setting\n"
        "  6  the results library could not be opened, read or written (records that arrived\n"
        "     were not kept there; the message says how many)\n"
        "  7  the team server could not be reached (or did not answer in time); sync again\n"
        "  8  the team server refused (certificate or host name, login, permission)\n"
        "  129, 130, 143  a download ended by SIGHUP, SIGINT (Ctrl-C) or SIGTERM: what arrived\n"
        "     is kept in the library and written to the file, said to be partial\n");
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

// Runs a command that reports a result: its messages are kept, and with --json the result is
// printed when it has ended.
int WithResult(const QString& name, const QStringList& args, CliEnvironment& env,
               int (*run)(const QStringList&, CliEnvironment&)) {
    IConsole* outer = env.console;
    CRecordingConsole recording(*outer);
    CCommandResult result(name, recording);
    env.console = &recording;
    env.result = &result;
    const int code = run(args, env);
    env.console = outer;
    env.result = nullptr;
    return result.Finish(code);
}

int UnknownCommand(IConsole& console, const QString& command) {
    console.Err(QStringLiteral("pm3200-cli: unknown command '%1'\nRun 'pm3200-cli --help' for the "
                               "commands.\n")
                    .arg(command));
    return EXIT_USAGE;
}

} // namespace

CSubcommandParser::CSubcommandParser(QString name, QString synopsis, QString description)
    : m_name(std::move(name)), m_synopsis(std::move(synopsis)),
      m_description(std::move(description)),
      m_help(QStringList{QStringLiteral("h"), QStringLiteral("help")},
             QStringLiteral("Show this help.")) {
    // "-ofile" is -o with the value "file", as with other programs.
    m_parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsCompactedShortOptions);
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
        return UsageError(console, UsageErrorText(m_parser));
    if (m_parser.isSet(m_help)) {
        console.Out(HelpText());
        return EXIT_OK;
    }
    // A subcommand without positional arguments refuses any, rather than ignoring a typo.
    if (!m_bTakesArguments && !m_parser.positionalArguments().isEmpty())
        return UsageError(console, UnexpectedArgumentText(m_parser.positionalArguments().first()));
    return std::nullopt;
}

int CSubcommandParser::UsageError(IConsole& console, const QString& message) const {
    console.Err(QStringLiteral("%1 %2: %3\nRun '%1 %2 --help' for its options.\n")
                    .arg(QLatin1String(kProgram), m_name, message));
    return EXIT_USAGE;
}

QCommandLineOption JsonOption() {
    return QCommandLineOption(QStringLiteral("json"),
                              QStringLiteral("Print the result as one JSON object on standard "
                                             "output (messages still go to standard error)."));
}

QCommandLineOption QuietOption() {
    return QCommandLineOption(QStringList{QStringLiteral("q"), QStringLiteral("quiet")},
                              QStringLiteral("Print nothing but errors."));
}

void ConfigureResult(CSubcommandParser& parser, CliEnvironment& env) {
    if (env.result)
        env.result->Configure(parser.Parser().isSet(QStringLiteral("json")),
                              parser.Parser().isSet(QStringLiteral("quiet")));
}

QString RecordCount(qsizetype n) {
    return n == 1 ? QStringLiteral("1 record") : QStringLiteral("%1 records").arg(n);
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

std::unique_ptr<CMeterSession> NewMeterSession(CliEnvironment& env) {
    const UiLanguage language = Language(env);
    auto session = std::make_unique<CMeterSession>(LoadMainTexts(language), language);
    session->SetManualTimers(env.manualTimers);
    session->SetReplyTimeout(true);
    return session;
}

Connection ConnectToMeter(const QStringList& ports, CliEnvironment& env) {
    Connection c;
    c.session = NewMeterSession(env);
    CMeterSession& s = *c.session;
    // Before anything is sent: a port another program reads would take the meter's answers
    // (the job would wait out its watchdog); it is left out and named.
    QStringList candidates = PortCandidates(CandidateSources(ports, env));
    const QList<HeldPort> held = HeldPorts(candidates);
    for (const HeldPort& h : held)
        candidates.removeAll(h.port);
    PortCandidateSources sources;
    sources.commandLinePorts = candidates;
    sources.systemPorts = false;

    bool connected = false;
    if (!candidates.isEmpty()) {
        QEventLoop loop;
        QObject::connect(&s, &CMeterSession::Connected, &loop, [&] {
            connected = true;
            loop.quit();
        });
        QObject::connect(&s, &CMeterSession::NotFound, &loop, &QEventLoop::quit);
        s.Connect(sources, env.probeWait);
        loop.exec();
    }
    if (connected) {
        if (env.onConnected)
            env.onConnected(s);
        return c;
    }
    env.console->Err(NotFoundText(candidates, s.Link().LastDiscovery(), held));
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
        (command == QLatin1String("help") && rest.isEmpty())) {
        console.Out(MainHelp());
        return EXIT_OK;
    }
    // "help download" is "download --help" (its own help, or the error of an unknown command).
    if (command == QLatin1String("help")) {
        if (rest.size() > 1)
            return UnknownCommand(console, rest.join(QLatin1Char(' ')));
        return RunCli(QStringList{rest.first(), QStringLiteral("--help")}, env);
    }
    if (command == QLatin1String("--version") || command == QLatin1String("-v")) {
        console.Out(QStringLiteral("pm3200-cli %1\n").arg(QCoreApplication::applicationVersion()));
        return EXIT_OK;
    }
    ScopedSilentBoxes boxes(console);
    if (command == QLatin1String("ports"))
        return RunPorts(rest, env);
    if (command == QLatin1String("download"))
        return WithResult(command, rest, env, RunDownload);
    if (command == QLatin1String("delete"))
        return WithResult(command, rest, env, RunDelete);
    if (command == QLatin1String("set-clock"))
        return WithResult(command, rest, env, RunSetClock);
    if (command == QLatin1String("convert"))
        return WithResult(command, rest, env, RunConvert);
    if (command == QLatin1String("doctor"))
        return RunDoctor(rest, env);
    if (command == QLatin1String("library"))
        return WithResult(command + QLatin1Char(' ') + rest.value(0), rest, env, RunLibrary);
    if (command == QLatin1String("sync"))
        return RunSync(rest, env);
    if (command == QLatin1String("server"))
        return RunServer(rest, env);
    if (command.startsWith(QLatin1Char('-'))) {
        console.Err(QStringLiteral("pm3200-cli: unknown option '%1' (name a command first)\nRun "
                                   "'pm3200-cli --help' for the commands.\n")
                        .arg(command));
        return EXIT_USAGE;
    }
    return UnknownCommand(console, command);
}

} // namespace cli

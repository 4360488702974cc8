#pragma once
// What the subcommands of pm3200-cli share: their argument parsing with --help, the candidate
// ports, and running a meter session until the job ends.
//
// Thread ownership: UI thread only.
#include "cli/CliRun.h"
#include "cli/CommandResult.h"
#include "cli/ExitCodes.h"
#include "link/PortCandidates.h"
#include "session/CMeterSession.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QList>
#include <memory>
#include <optional>

namespace cli {

// One subcommand's parser: its options, the --help option, and the usage texts.
class CSubcommandParser {
public:
    CSubcommandParser(QString name, QString synopsis, QString description);
    void Add(const QCommandLineOption& option) { m_parser.addOption(option); }
    void AddPositional(const QString& name, const QString& description);
    // Parses; on --help prints the help (exit 0), on an error prints it with the next step
    // (exit 1); positional arguments are an error unless AddPositional declared some.
    // Empty optional: go on.
    std::optional<int> Parse(const QStringList& args, IConsole& console);
    // A usage error found after parsing: the message and where the help is. Returns 1.
    int UsageError(IConsole& console, const QString& message) const;
    QCommandLineParser& Parser() { return m_parser; }
    QString HelpText() const;

private:
    QString m_name;
    QString m_synopsis;
    QString m_description;
    QCommandLineParser m_parser;
    QCommandLineOption m_help;
    bool m_bTakesArguments = false;
};

// --json and -q/--quiet of the commands that report a result (cli/CommandResult.h), and
// passing them on to the result once parsed.
QCommandLineOption JsonOption();
QCommandLineOption QuietOption();
void ConfigureResult(CSubcommandParser& parser, CliEnvironment& env);
// "1 record", "2 records".
QString RecordCount(qsizetype n);
// The output path that stands for standard output (written as CSV).
inline const QString kStdoutPath = QStringLiteral("-");

// The --port option of the meter subcommands.
QCommandLineOption PortOption();
// The candidates: the --port options alone when given, else the discovery's full list (the
// "ports" key of config.ini, then the system's devices).
PortCandidateSources CandidateSources(const QStringList& ports, const CliEnvironment& env);
// config.ini of the environment.
QString ConfigPath(const CliEnvironment& env);
UiLanguage Language(const CliEnvironment& env);

// A session connected to the meter, or the exit code and the message given when none answered.
struct Connection {
    std::unique_ptr<CMeterSession> session;
    int exitCode = EXIT_OK;
};
// A session of the command line: its texts in the language of config.ini, delete and clock
// answers awaited CMeterSession::kReplyTimeoutMs, the timers driven by hand when env says so.
std::unique_ptr<CMeterSession> NewMeterSession(CliEnvironment& env);
Connection ConnectToMeter(const QStringList& ports, CliEnvironment& env);

int RunDownload(const QStringList& args, CliEnvironment& env);
int RunDelete(const QStringList& args, CliEnvironment& env);
int RunSetClock(const QStringList& args, CliEnvironment& env);
int RunConvert(const QStringList& args, CliEnvironment& env);
int RunPorts(const QStringList& args, CliEnvironment& env);
int RunDoctor(const QStringList& args, CliEnvironment& env);
int RunLibrary(const QStringList& args, CliEnvironment& env);
int RunSync(const QStringList& args, CliEnvironment& env);
int RunServer(const QStringList& args, CliEnvironment& env);

} // namespace cli

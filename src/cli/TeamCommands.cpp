// pm3200-cli sync and pm3200-cli server (init, add-team, add-technician): the results library's
// team server (docs/team-server.md).
#include "cli/CliCommon.h"
#include "library/ResultsLibrary.h"
#include "teamsync/LibraryLocalSide.h"
#include "teamsync/PasswordStore.h"
#include "teamsync/PgConnection.h"
#include "teamsync/ServerAdmin.h"
#include "teamsync/ServerSettings.h"
#include "teamsync/SyncEngine.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace cli {
namespace {

using namespace teamsync;

const QCommandLineOption kServer(QStringLiteral("server"),
                                 QStringLiteral("The server: a libpq connection string or URI "
                                                "('host=... port=... dbname=... user=...')."),
                                 QStringLiteral("CONNINFO"));
const QCommandLineOption kCa(QStringLiteral("ca"),
                             QStringLiteral("The CA certificate that signed the server's "
                                            "(sslrootcert)."),
                             QStringLiteral("FILE"));
const QCommandLineOption kTlsOff(QStringLiteral("tls-off"),
                                 QStringLiteral("Connect without TLS (only to a server on this "
                                                "machine)."));
const QCommandLineOption kTimeout(QStringLiteral("timeout"),
                                  QStringLiteral("Seconds to wait for the server (default 30)."),
                                  QStringLiteral("SECONDS"));

int ExitCodeOf(const SyncOutcome& o) {
    switch (o.Kind()) {
    case SyncFailure::None:
        return EXIT_OK;
    case SyncFailure::Unreachable:
        return EXIT_SERVER_UNREACHABLE;
    case SyncFailure::Settings:
        return EXIT_USAGE;
    case SyncFailure::Library:
        return EXIT_FILE;
    case SyncFailure::Tls:
    case SyncFailure::Refused:
    case SyncFailure::Server:
        return EXIT_SERVER_REFUSED;
    }
    return EXIT_SERVER_REFUSED;
}

QString Why(const SyncOutcome& o) {
    switch (o.Kind()) {
    case SyncFailure::Unreachable:
        return QStringLiteral("The team server could not be reached (%1). Nothing is lost; sync "
                              "again later.\n")
            .arg(o.Detail());
    case SyncFailure::Tls:
        return QStringLiteral("The team server's certificate or host name did not check out "
                              "(%1).\n")
            .arg(o.Detail());
    case SyncFailure::Refused:
        return QStringLiteral("The team server refused: %1\n").arg(o.Detail());
    case SyncFailure::Library:
        return QStringLiteral("The results library failed: %1\n").arg(o.Detail());
    default:
        return QStringLiteral("%1\n").arg(o.Detail());
    }
}

// The settings from the options, else the ones set for this user.
bool SettingsFrom(CSubcommandParser& p, ServerSettings* s, bool fallBackToUser) {
    QCommandLineParser& a = p.Parser();
    if (fallBackToUser && !a.isSet(kServer))
        *s = ReadServerSettings(DefaultSettingsPath());
    if (a.isSet(kServer))
        s->conninfo = a.value(kServer);
    if (a.isSet(kCa))
        s->caFile = a.value(kCa);
    if (a.isSet(kTlsOff))
        s->tlsOff = true;
    if (a.isSet(kTimeout)) {
        bool ok = false;
        const int t = a.value(kTimeout).toInt(&ok);
        if (!ok || t <= 0)
            return false;
        s->timeoutSeconds = t;
    }
    return true;
}

void AddConnectionOptions(CSubcommandParser& p) {
    p.Add(kServer);
    p.Add(kCa);
    p.Add(kTlsOff);
    p.Add(kTimeout);
}

// The stored password, if any (nothing stored, or no secret store: libpq's ~/.pgpass).
QByteArray StoredPassword(const ServerSettings& s) {
    const PasswordResult r = ReadStoredPassword(ServerKey(s));
    return r.ok ? r.password : QByteArray();
}

} // namespace

int RunSync(const QStringList& args, CliEnvironment& env) {
    CSubcommandParser p(
        QStringLiteral("sync"), QStringLiteral("[--server CONNINFO] [--json]"),
        QStringLiteral("Pushes this library's new and changed records, edits and deletions to the "
                       "team server, then pulls the team's records from other devices. Without "
                       "--server it uses the server set for this user (Set -> Team server...)."));
    AddConnectionOptions(p);
    const QCommandLineOption json(QStringLiteral("json"), QStringLiteral("Write JSON."));
    p.Add(json);
    if (auto code = p.Parse(args, *env.console))
        return *code;
    ServerSettings s;
    if (!SettingsFrom(p, &s, true))
        return p.UsageError(*env.console, QStringLiteral("--timeout takes a number of seconds"));
    if (!s.IsSet())
        return p.UsageError(*env.console,
                            QStringLiteral("no team server is set: give --server CONNINFO, or set "
                                           "one in the window (Set -> Team server...)"));
    CLibraryLocalSide local(library::CResultsLibrary::DefaultPath());
    SyncReport report;
    const SyncOutcome o = teamsync::RunSync(local, s, StoredPassword(s), &report);
    if (p.Parser().isSet(json)) {
        QJsonObject j{
            {QStringLiteral("ok"), o.Ok()},
            {QStringLiteral("team"), report.team},
            {QStringLiteral("technician"), report.technician},
            {QStringLiteral("pushed"), report.pushed},
            {QStringLiteral("pushed_new"), report.pushedNew},
            {QStringLiteral("pulled"), report.pulled},
            {QStringLiteral("added"), report.applied.added},
            {QStringLiteral("seen"), report.applied.seen},
            {QStringLiteral("edited"), report.applied.edited},
            {QStringLiteral("removed"), report.applied.removed},
            {QStringLiteral("marked_deleted_in_meter"), report.applied.marked},
            {QStringLiteral("cursor"), static_cast<double>(report.cursor)},
        };
        if (!o)
            j.insert(QStringLiteral("error"), o.Detail());
        env.console->Out(QString::fromUtf8(QJsonDocument(j).toJson(QJsonDocument::Compact)) +
                         QLatin1Char('\n'));
    } else if (o) {
        env.console->Out(
            QStringLiteral("Synced with team %1 as %2: pushed %3 changes (%4 new on the server), "
                           "pulled %5 (%6 records added, %7 also seen elsewhere, %8 edits, %9 "
                           "removed, %10 marked deleted in the meter).\n")
                .arg(report.team, report.technician)
                .arg(report.pushed)
                .arg(report.pushedNew)
                .arg(report.pulled)
                .arg(report.applied.added)
                .arg(report.applied.seen)
                .arg(report.applied.edited)
                .arg(report.applied.removed)
                .arg(report.applied.marked));
    }
    if (!o)
        env.console->Err(Why(o));
    return ExitCodeOf(o);
}

int RunServer(const QStringList& args, CliEnvironment& env) {
    IConsole& console = *env.console;
    const QString what = args.value(0);
    const QStringList rest = args.mid(1);
    QString synopsis;
    QString description;
    if (what == QLatin1String("init")) {
        synopsis = QStringLiteral("--server CONNINFO");
        description = QStringLiteral(
            "Creates or upgrades the team server's schema, its sync functions and the group role "
            "pm3200_technician in that database (run as the database's owner; running it again "
            "changes nothing).");
    } else if (what == QLatin1String("add-team")) {
        synopsis = QStringLiteral("NAME --server CONNINFO");
        description = QStringLiteral("Adds a team.");
    } else if (what == QLatin1String("add-technician")) {
        synopsis = QStringLiteral("LOGIN --team NAME --server CONNINFO [--password-stdin]");
        description = QStringLiteral(
            "Adds a technician's login role to a team (or, with --password-stdin, sets the "
            "password of one the team has). The password is read from the first line of "
            "standard input and reaches the server only as a SCRAM-SHA-256 verifier.");
    } else {
        console.Err(QStringLiteral(
            "Usage: pm3200-cli server init|add-team|add-technician [options]\nRun 'pm3200-cli "
            "server <command> --help' for the options of a command.\n"));
        return what == QLatin1String("--help") || what == QLatin1String("-h") ? EXIT_OK
                                                                              : EXIT_USAGE;
    }
    CSubcommandParser p(QStringLiteral("server ") + what, synopsis, description);
    AddConnectionOptions(p);
    const QCommandLineOption team(QStringLiteral("team"), QStringLiteral("The technician's team."),
                                  QStringLiteral("NAME"));
    const QCommandLineOption passwordStdin(
        QStringLiteral("password-stdin"), QStringLiteral("Read the password from standard input."));
    if (what == QLatin1String("add-technician")) {
        p.Add(team);
        p.Add(passwordStdin);
    }
    if (what != QLatin1String("init"))
        p.AddPositional(what == QLatin1String("add-team") ? QStringLiteral("NAME")
                                                          : QStringLiteral("LOGIN"),
                        QString());
    if (auto code = p.Parse(rest, console))
        return *code;
    ServerSettings s;
    if (!SettingsFrom(p, &s, false))
        return p.UsageError(console, QStringLiteral("--timeout takes a number of seconds"));
    if (!s.IsSet())
        return p.UsageError(console, QStringLiteral("--server CONNINFO is needed"));
    const QStringList names = p.Parser().positionalArguments();
    if (what != QLatin1String("init") && names.size() != 1)
        return p.UsageError(console, QStringLiteral("give exactly one name"));
    if (what == QLatin1String("add-technician") && !p.Parser().isSet(team))
        return p.UsageError(console, QStringLiteral("--team NAME is needed"));
    QByteArray password;
    if (what == QLatin1String("add-technician") && p.Parser().isSet(passwordStdin)) {
        const std::optional<QString> line = console.ReadLine();
        if (!line || line->isEmpty())
            return p.UsageError(console, QStringLiteral("no password on standard input"));
        password = line->toUtf8();
    }

    CPgConnection db;
    SyncOutcome o = ConnectTo(db, s, StoredPassword(s));
    bool created = false;
    if (o) {
        if (what == QLatin1String("init"))
            o = InitServer(db);
        else if (what == QLatin1String("add-team"))
            o = AddTeam(db, names.first(), &created);
        else
            o = AddTechnician(db, names.first(), p.Parser().value(team), password, &created);
    }
    if (!o) {
        console.Err(Why(o));
        return ExitCodeOf(o);
    }
    if (what == QLatin1String("init"))
        console.Out(QStringLiteral("The team server's schema is up to date.\n"));
    else if (what == QLatin1String("add-team"))
        console.Out(created ? QStringLiteral("Team '%1' added.\n").arg(names.first())
                            : QStringLiteral("Team '%1' exists already.\n").arg(names.first()));
    else
        console.Out(created ? QStringLiteral("Technician '%1' added to team '%2'.\n")
                                  .arg(names.first(), p.Parser().value(team))
                            : QStringLiteral("Technician '%1' of team '%2' %3.\n")
                                  .arg(names.first(), p.Parser().value(team),
                                       password.isEmpty() ? QStringLiteral("exists already")
                                                          : QStringLiteral("has a new password")));
    return EXIT_OK;
}

} // namespace cli

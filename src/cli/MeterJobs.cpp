// The subcommands that talk to the meter: download, delete and set-clock.
#include "cli/CliCommon.h"
#include "cli/DeleteSelection.h"
#include "cli/OutputFiles.h"
#include "cli/ProfileInEffect.h"
#include "common/ProgramState.h"
#include "library/LibraryRecorder.h"
#include "library/ResultsLibrary.h"
#include "link/Protocol.h"
#include "text/GbkCodec.h"
#include "text/GbkText.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonObject>
#include <memory>

namespace cli {
namespace {

constexpr int kDefaultTimeoutSeconds = 180;

const QString kLinkLostAdvice = QStringLiteral(
    "Check that the meter is switched on and its cable is plugged in, then run the command "
    "again.");

QString LinkLostText(const QString& job, bool byTimeout) {
    if (byTimeout)
        return QStringLiteral("The meter did not answer the %1 command within %2 s. %3\n")
            .arg(job)
            .arg(CMeterSession::kReplyTimeoutMs / 1000)
            .arg(kLinkLostAdvice);
    return QStringLiteral("The link to the meter was lost during the %1 (the meter stopped "
                          "sending or the port went away). %2\n")
        .arg(job, kLinkLostAdvice);
}

void ProgressLine(IConsole& console, CMeterSession& s) {
    console.Err(QStringLiteral("\rDownloading: %1, %2 bytes, %3 s ")
                    .arg(RecordCount(s.Store().RowCount()))
                    .arg(s.ReplyBytes())
                    .arg(QString::number(double(s.ElapsedMs()) / 1000.0, 'f', 1)));
}

// Inside the job's event loop, as the meter's answer would be.
void NotifySent(CliEnvironment& env, CMeterSession& s, QEventLoop& loop) {
    if (env.onCommandSent)
        QMetaObject::invokeMethod(
            &loop, [&env, &s] { env.onCommandSent(s); }, Qt::QueuedConnection);
}

// The --timeout option of the commands that download.
QCommandLineOption TimeoutOption() {
    return QCommandLineOption(
        QStringLiteral("timeout"),
        QStringLiteral("How long the download waits for the meter before the link counts as "
                       "lost (default 180)."),
        QStringLiteral("SECONDS"));
}

// The watchdog's limit from --timeout; empty optional after a usage error (printed).
std::optional<int> TimeoutSeconds(CSubcommandParser& p, IConsole& console, int* code) {
    if (!p.Parser().isSet(QStringLiteral("timeout")))
        return kDefaultTimeoutSeconds;
    bool ok = false;
    const QString text = p.Parser().value(QStringLiteral("timeout"));
    const int seconds = text.trimmed().toInt(&ok);
    if (!ok || seconds < 1 || seconds > 86400) {
        *code = p.UsageError(console, QStringLiteral("--timeout takes whole seconds from 1 to "
                                                     "86400, not '%1'")
                                          .arg(text));
        return std::nullopt;
    }
    return seconds;
}

// Where the records of a download are kept besides the file: the results library.
struct LibraryKeeping {
    bool asked = true; // not --no-library
    Outcome stored = Outcome::Success();
    qint64 before = 0; // records in the library before the download
    qint64 after = 0;
    int kept = 0; // rows of the download that have a record in the library
};

// Runs the history download on a connected session to its end, the records kept in the
// library as they arrive (as the window keeps what it shows, also what arrived before a lost
// link). Returns the exit code; a lost link is told.
int DownloadHistory(CMeterSession& s, CliEnvironment& env, library::CResultsLibrary& lib,
                    LibraryKeeping& keeping, int timeoutSeconds, const QString& nothingWritten) {
    IConsole& console = *env.console;
    const bool showProgress = console.ErrIsTerminal() && !env.result->Silent();
    s.Link().SetWatchdogLimit(std::chrono::seconds(timeoutSeconds));
    int code = EXIT_OK;
    QEventLoop loop;
    QElapsedTimer sinceLine;
    QObject::connect(&s, &CMeterSession::Progress, &loop, [&] {
        if (showProgress && (!sinceLine.isValid() || sinceLine.elapsed() >= 100)) {
            ProgressLine(console, s);
            sinceLine.start();
        }
    });
    QObject::connect(&s, &CMeterSession::HistoryDone, &loop, &QEventLoop::quit);
    QObject::connect(&s, &CMeterSession::LinkLost, &loop, [&](bool) {
        code = EXIT_LINK_LOST;
        if (showProgress)
            console.Err(QStringLiteral("\n"));
        console.Err(QStringLiteral("The link to the meter was lost during the download: nothing "
                                   "came from the meter for %1 s (--timeout), or the port went "
                                   "away. %2\n")
                        .arg(timeoutSeconds)
                        .arg(kLinkLostAdvice) +
                    nothingWritten);
        loop.quit();
    });
    // By the session's recorder, as in the window.
    if (keeping.asked) {
        if (!lib.IsOpen())
            keeping.stored = lib.Open(library::CResultsLibrary::DefaultPath());
        if (keeping.stored) {
            keeping.before = lib.RecordCount();
            s.AttachLibrary(lib);
        }
    }
    s.StartDownload();
    NotifySent(env, s, loop);
    loop.exec();
    if (library::CLibraryRecorder* recorder = s.Recorder()) {
        keeping.stored = recorder->Flush();
        keeping.after = lib.RecordCount();
        for (int row = 0; row < s.Store().RowCount(); ++row) {
            if (recorder->RecordId(row))
                ++keeping.kept;
        }
    }
    if (!keeping.stored)
        console.Err(QStringLiteral("The records could not be kept in the results library: %1.\n")
                        .arg(Clause(keeping.stored)));
    if (code == EXIT_OK && showProgress) {
        ProgressLine(console, s);
        console.Err(QStringLiteral("\n"));
    }
    return code;
}

void SetLibraryResult(CCommandResult& result, const LibraryKeeping& keeping) {
    result.Set(QStringLiteral("library"),
               QJsonObject{{QStringLiteral("asked"), keeping.asked},
                           {QStringLiteral("stored"), keeping.asked && keeping.stored.Ok()},
                           {QStringLiteral("path"),
                            keeping.asked ? library::CResultsLibrary::DefaultPath() : QString()},
                           {QStringLiteral("kept"), keeping.kept},
                           {QStringLiteral("new"), keeping.after - keeping.before}});
}

// "; 4 kept in the results library (2 new)" and the like.
QString LibraryClause(const LibraryKeeping& keeping) {
    if (!keeping.asked)
        return QStringLiteral("; not kept in the results library (--no-library)");
    if (!keeping.stored)
        return QStringLiteral("; the results library could not keep them");
    const qint64 added = keeping.after - keeping.before;
    return QStringLiteral("; %1 in the results library %2 (%3 new)")
        .arg(keeping.kept == 1 ? QStringLiteral("1 is")
                               : QStringLiteral("%1 are").arg(keeping.kept))
        .arg(library::CResultsLibrary::DefaultPath())
        .arg(added);
}

// Asks on a terminal; true when the user agreed. Not called without one.
bool Confirmed(IConsole& console, const QString& question) {
    console.Err(question + QStringLiteral(" [y/N] "));
    const std::optional<QString> answer = console.ReadLine();
    if (!answer)
        console.Err(QStringLiteral("\n"));
    const QString a = answer.value_or(QString()).toLower();
    return a == QLatin1String("y") || a == QLatin1String("yes");
}

} // namespace

int RunDownload(const QStringList& args, CliEnvironment& env) {
    CSubcommandParser p(
        QStringLiteral("download"),
        QStringLiteral("[--port PATH] [--profile NAME] [--timeout SECONDS] [--no-library] "
                       "[--json] [--quiet] -o FILE"),
        QStringLiteral("Downloads the meter's history records into FILE: a history data file "
                       "(.hif), a CSV file (.csv) or an Excel workbook (.xlsx), chosen by the "
                       "extension; - writes CSV to standard output. The bytes are those the "
                       "window's Save or Export writes for the same records: with a limit "
                       "profile in effect (the one named with --profile, else the one chosen in "
                       "the window's \"Pass/fail limits...\") a workbook has a second sheet "
                       "\"Summary\" with the pass/fail counts. The records are kept in the "
                       "results library too, unless --no-library is given.\n"
                       "Ports that other programs hold are named before anything is sent. "
                       "Progress is shown on standard error when it is a terminal."));
    const QCommandLineOption output(QStringList{QStringLiteral("o"), QStringLiteral("output")},
                                    QStringLiteral("The file to write (.hif, .csv, .xlsx; - for "
                                                   "standard output)."),
                                    QStringLiteral("FILE"));
    const QCommandLineOption noLibrary(
        QStringLiteral("no-library"),
        QStringLiteral("Do not keep the records in the results library."));
    const QCommandLineOption profileOption = ProfileOption(
        QStringLiteral("The limit profile the workbook's \"Summary\" sheet judges by: a built-in "
                       "or a user profile (default: the one chosen in the window)."));
    p.Add(PortOption());
    p.Add(output);
    p.Add(noLibrary);
    p.Add(profileOption);
    p.Add(TimeoutOption());
    p.Add(JsonOption());
    p.Add(QuietOption());
    if (const std::optional<int> done = p.Parse(args, *env.console))
        return *done;
    ConfigureResult(p, env);
    QCommandLineParser& parser = p.Parser();
    if (!parser.isSet(output))
        return p.UsageError(*env.console, QStringLiteral("name the output file with -o FILE"));
    const QString path = parser.value(output);
    const FileKind kind = KindOfPath(path);
    if (kind != FileKind::History && kind != FileKind::Csv && kind != FileKind::Xlsx)
        return p.UsageError(*env.console,
                            QStringLiteral("the output file must end in .hif, .csv or .xlsx"));
    if (path == kStdoutPath && env.result->Json())
        return p.UsageError(*env.console, QStringLiteral("--json and the output - both want "
                                                         "standard output; name an output file"));
    int code = EXIT_OK;
    const std::optional<int> timeout = TimeoutSeconds(p, *env.console, &code);
    if (!timeout)
        return code;
    const std::optional<QString> named =
        parser.isSet(profileOption) ? std::optional(parser.value(profileOption)) : std::nullopt;
    if (named && kind != FileKind::Xlsx)
        return p.UsageError(*env.console, QStringLiteral("--profile adds the pass/fail summary of "
                                                         "a workbook; the output must end in "
                                                         ".xlsx"));
    // The profile before the meter is asked: an unknown name starts no download. The library
    // holds the user's profiles and the chosen one; it is read, never made, for them (also
    // with --no-library, which keeps no records there).
    library::CResultsLibrary lib;
    std::optional<WorkbookSummary> summary;
    if (kind == FileKind::Xlsx) {
        bool exists = false;
        const Outcome opened = OpenExistingLibrary(lib, &exists);
        std::optional<limits::LimitProfile> profile;
        if (const std::optional<int> stop =
                FindProfileInEffect(p, *env.console, named, exists && opened ? &lib : nullptr,
                                    opened ? QString() : Clause(opened), &profile))
            return *stop;
        if (profile)
            summary = WorkbookSummary{std::move(*profile), Language(env)};
    }
    // Before the meter is asked: a download that cannot be kept is not started.
    if (const QString reason = CannotWriteReason(path); !reason.isEmpty()) {
        env.console->Err(
            QStringLiteral("Cannot write %1: %2. Choose another output file.\n").arg(path, reason));
        return EXIT_FILE;
    }
    env.result->Set(QStringLiteral("file"), path);

    Connection c = ConnectToMeter(parser.values(QStringLiteral("port")), env);
    if (!c.session)
        return c.exitCode;
    CMeterSession& s = *c.session;
    IConsole& console = *env.console;
    env.result->Set(QStringLiteral("port"), s.Link().LastDiscovery().port);
    LibraryKeeping keeping;
    keeping.asked = !parser.isSet(noLibrary);
    code = DownloadHistory(s, env, lib, keeping, *timeout,
                           path == kStdoutPath
                               ? QStringLiteral("Nothing was written to standard output.\n")
                               : QStringLiteral("Nothing was written to %1.\n").arg(path));
    const int rows = s.Store().RowCount();
    env.result->Set(QStringLiteral("records"), rows);
    env.result->Set(QStringLiteral("seconds"), double(s.ElapsedMs()) / 1000.0);
    SetLibraryResult(*env.result, keeping);
    if (code != EXIT_OK)
        return code;

    if (const Outcome written =
            WriteOutput(s.Store(), kind, path, console, summary ? &*summary : nullptr);
        !written) {
        console.Err(QStringLiteral("Cannot write %1: %2. The downloaded records were not saved "
                                   "in it; choose another output file and download again.\n")
                        .arg(path, Clause(written)));
        return EXIT_FILE;
    }
    const QString where = path == kStdoutPath ? QStringLiteral("standard output") : path;
    const QString kept = LibraryClause(keeping);
    // On standard output the records stand alone.
    if (path == kStdoutPath)
        return EXIT_OK;
    if (rows == 0)
        env.result->Say(
            QStringLiteral("The meter holds no history records; %1 holds none.\n").arg(where));
    else
        env.result->Say(
            QStringLiteral("%1 written to %2%3.\n").arg(RecordCount(rows), where, kept));
    return EXIT_OK;
}

int RunDelete(const QStringList& args, CliEnvironment& env) {
    CSubcommandParser p(
        QStringLiteral("delete"),
        QStringLiteral("(--all | --row N | --no NO | --test-time TIME) [--yes] [--dry-run] "
                       "[--port PATH] [--timeout SECONDS] [--json] [--quiet]"),
        QStringLiteral("Deletes history records in the meter: all of them, or one record, named "
                       "by its row in the list a download gives (the first row is 1), by its "
                       "No., or by its test time. It downloads the list first (kept in the "
                       "results library), shows the record(s) it will delete as the download "
                       "numbered them, and refuses a record that does not exist or is not one "
                       "record (exit code 1). The meter deletes by its own position, in which "
                       "empty slots count: the record shown is the one deleted.\n"
                       "It asks first when standard input is a terminal, unless --yes is given; "
                       "without a terminal --yes is required. --dry-run shows what would be "
                       "deleted and sends no delete command."));
    const QCommandLineOption all(QStringLiteral("all"), QStringLiteral("Delete every record."));
    const QCommandLineOption row(
        QStringLiteral("row"), QStringLiteral("Delete the record in row N."), QStringLiteral("N"));
    const QCommandLineOption no(QStringLiteral("no"),
                                QStringLiteral("Delete the record with this No."),
                                QStringLiteral("NO"));
    const QCommandLineOption testTime(
        QStringLiteral("test-time"),
        QStringLiteral("Delete the record tested at TIME, \"YYYY-MM-DD HH:MM:SS\"."),
        QStringLiteral("TIME"));
    const QCommandLineOption yes(QStringList{QStringLiteral("y"), QStringLiteral("yes")},
                                 QStringLiteral("Do not ask for confirmation."));
    const QCommandLineOption dryRun(
        QStringLiteral("dry-run"),
        QStringLiteral("Show what would be deleted; send no delete command."));
    for (const QCommandLineOption* o : {&all, &row, &no, &testTime, &yes, &dryRun})
        p.Add(*o);
    p.Add(PortOption());
    p.Add(TimeoutOption());
    p.Add(JsonOption());
    p.Add(QuietOption());
    if (const std::optional<int> done = p.Parse(args, *env.console))
        return *done;
    ConfigureResult(p, env);
    QCommandLineParser& parser = p.Parser();
    IConsole& console = *env.console;
    DeleteRequest request;
    int given = 0;
    for (const auto& [option, by] :
         {std::pair{&all, DeleteRequest::By::All}, std::pair{&row, DeleteRequest::By::Row},
          std::pair{&no, DeleteRequest::By::No},
          std::pair{&testTime, DeleteRequest::By::TestTime}}) {
        if (!parser.isSet(*option))
            continue;
        ++given;
        request.by = by;
        if (by != DeleteRequest::By::All)
            request.value = parser.value(*option);
    }
    if (given != 1)
        return p.UsageError(
            console, QStringLiteral("give one of --all, --row N, --no NO or --test-time TIME"));
    if (const QString wrong = CheckDeleteRequest(request); !wrong.isEmpty())
        return p.UsageError(console, wrong);
    const bool dry = parser.isSet(dryRun);
    // Without a terminal nobody can be asked: a script must say so.
    if (!dry && !parser.isSet(yes) && !console.InIsTerminal())
        return p.UsageError(console, QStringLiteral("standard input is no terminal to ask on; "
                                                    "give --yes to delete without asking (or "
                                                    "--dry-run to see what would be deleted)"));
    int code = EXIT_OK;
    const std::optional<int> timeout = TimeoutSeconds(p, console, &code);
    if (!timeout)
        return code;
    env.result->Set(QStringLiteral("dryRun"), dry);

    Connection c = ConnectToMeter(parser.values(QStringLiteral("port")), env);
    if (!c.session)
        return c.exitCode;
    CMeterSession& s = *c.session;
    env.result->Set(QStringLiteral("port"), s.Link().LastDiscovery().port);
    // The list first, as a download gives it; the meter is told nothing else until it is shown.
    library::CResultsLibrary lib;
    LibraryKeeping keeping;
    code =
        DownloadHistory(s, env, lib, keeping, *timeout, QStringLiteral("Nothing was deleted.\n"));
    env.result->Set(QStringLiteral("records"), s.Store().RowCount());
    SetLibraryResult(*env.result, keeping);
    if (code != EXIT_OK)
        return code;
    const DeleteSelection selection =
        SelectForDelete(request, s.Store(), s.Parser().HistorySlots());
    env.result->Set(QStringLiteral("all"), selection.all);
    env.result->Set(QStringLiteral("targets"), TargetsJson(selection));
    env.result->Set(QStringLiteral("deleted"), 0);
    if (selection.exitCode != EXIT_OK) {
        console.Err(selection.error + QLatin1Char('\n'));
        return selection.exitCode;
    }
    if (selection.command.isEmpty()) {
        env.result->Say(QStringLiteral("The meter holds no history records; nothing to delete.\n"));
        return EXIT_OK;
    }
    const QString what = DescribeSelection(selection);
    if (dry) {
        env.result->Say(
            QStringLiteral("Would delete %1.\nNothing was sent (--dry-run).\n").arg(what));
        return EXIT_OK;
    }
    if (!parser.isSet(yes)) {
        console.Err(QStringLiteral("To be deleted: %1\n").arg(what));
        if (!Confirmed(console, selection.all ? QStringLiteral("Delete all history records in "
                                                               "the meter?")
                                              : QStringLiteral("Delete this record in the "
                                                               "meter?"))) {
            console.Err(QStringLiteral("Nothing was deleted.\n"));
            return EXIT_USAGE;
        }
    }

    QEventLoop loop;
    QObject::connect(&s, &CMeterSession::DeletionDone, &loop, &QEventLoop::quit);
    QObject::connect(&s, &CMeterSession::LinkLost, &loop, [&](bool byTimeout) {
        code = EXIT_LINK_LOST;
        console.Err(LinkLostText(QStringLiteral("delete"), byTimeout) +
                    QStringLiteral("The records may or may not have been deleted; download "
                                   "the history to see.\n"));
        loop.quit();
    });
    // Through the session as the window's delete (the records kept in the library first), but
    // at the meter's own position of the record.
    const Outcome guarded = selection.all ? s.DeleteAll()
                                          : s.DeleteRecord(selection.targets.first().row - 1,
                                                           selection.targets.first().slot);
    if (!guarded) {
        console.Err(QStringLiteral("The records to be deleted could not be kept in the results "
                                   "library first: %1. Nothing was deleted.\n")
                        .arg(Clause(guarded)));
        return EXIT_FILE;
    }
    NotifySent(env, s, loop);
    loop.exec();
    if (code != EXIT_OK)
        return code;
    env.result->Set(QStringLiteral("deleted"),
                    selection.all ? selection.allCount : int(selection.targets.size()));
    env.result->Say(QStringLiteral("Deleted %1.\n").arg(what));
    return EXIT_OK;
}

int RunSetClock(const QStringList& args, CliEnvironment& env) {
    CSubcommandParser p(QStringLiteral("set-clock"),
                        QStringLiteral("[--time \"YYYY-MM-DD HH:MM:SS\"] [--port PATH] [--json] "
                                       "[--quiet]"),
                        QStringLiteral("Sets the meter's clock to the time given, or to this "
                                       "computer's local time, and prints the meter's answer. "
                                       "Exit code 5 when the meter answers that it did not set "
                                       "it."));
    const QCommandLineOption time(QStringList{QStringLiteral("t"), QStringLiteral("time")},
                                  QStringLiteral("The time to set, \"YYYY-MM-DD HH:MM:SS\" "
                                                 "(years 2000 on)."),
                                  QStringLiteral("TIME"));
    p.Add(time);
    p.Add(PortOption());
    p.Add(JsonOption());
    p.Add(QuietOption());
    if (const std::optional<int> done = p.Parse(args, *env.console))
        return *done;
    ConfigureResult(p, env);
    QCommandLineParser& parser = p.Parser();
    QDateTime when = QDateTime::currentDateTime();
    if (parser.isSet(time)) {
        when = QDateTime::fromString(parser.value(time).trimmed(),
                                     QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        if (!when.isValid())
            return p.UsageError(*env.console,
                                QStringLiteral("'%1' is no time of the form \"YYYY-MM-DD "
                                               "HH:MM:SS\"")
                                    .arg(parser.value(time)));
    }
    const QDate d = when.date();
    const QTime t = when.time();
    if (d.year() < 2000)
        return p.UsageError(*env.console, QStringLiteral("the meter's clock starts in 2000"));
    const QByteArray command =
        protocol::SetClockCommand(d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second());
    env.result->Set(QStringLiteral("time"), when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));

    Connection c = ConnectToMeter(parser.values(QStringLiteral("port")), env);
    if (!c.session)
        return c.exitCode;
    CMeterSession& s = *c.session;
    env.result->Set(QStringLiteral("port"), s.Link().LastDiscovery().port);
    int code = EXIT_OK;
    QByteArray answer;
    QEventLoop loop;
    QObject::connect(&s, &CMeterSession::ClockAnswered, &loop, [&](const QByteArray& reply) {
        answer = reply;
        loop.quit();
    });
    QObject::connect(&s, &CMeterSession::LinkLost, &loop, [&](bool byTimeout) {
        code = EXIT_LINK_LOST;
        env.console->Err(LinkLostText(QStringLiteral("clock"), byTimeout));
        loop.quit();
    });
    s.SendClock(command);
    NotifySent(env, s, loop);
    loop.exec();
    if (code != EXIT_OK)
        return code;
    QByteArray shown = answer;
    if (shown.endsWith(protocol::kReplyEnd))
        shown.chop(1);
    const QString meterSaid = gbk::ToUnicode(shown).trimmed();
    const bool set = gbk::Contains(answer, protocol::SuccessMarker());
    env.result->Set(QStringLiteral("answer"), meterSaid);
    env.result->Set(QStringLiteral("set"), set);
    env.result->Say(QStringLiteral("Meter: %1\n").arg(meterSaid));
    if (!set) {
        env.console->Err(QStringLiteral("The meter did not set its clock. Check the time given "
                                        "and run the command again.\n"));
        return EXIT_REFUSED;
    }
    return EXIT_OK;
}

} // namespace cli

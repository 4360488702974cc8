// The subcommands that talk to the meter: download, delete and set-clock.
#include "cli/CliCommon.h"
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
#include <memory>

namespace cli {
namespace {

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
    console.Err(QStringLiteral("\rDownloading: %1 records, %2 bytes, %3 s ")
                    .arg(s.Store().RowCount())
                    .arg(s.ReplyBytes())
                    .arg(QString::number(double(s.ElapsedMs()) / 1000.0, 'f', 1)));
}

// Asks on a terminal; true when the user agreed or no question was due.
bool Confirmed(IConsole& console, bool yes, const QString& question) {
    if (yes || !console.InIsTerminal())
        return true;
    console.Err(question + QStringLiteral(" [y/N] "));
    const std::optional<QString> answer = console.ReadLine();
    if (!answer)
        console.Err(QStringLiteral("\n"));
    const QString a = answer.value_or(QString()).toLower();
    return a == QLatin1String("y") || a == QLatin1String("yes");
}

// Inside the job's event loop, as the meter's answer would be.
void NotifySent(CliEnvironment& env, CMeterSession& s, QEventLoop& loop) {
    if (env.onCommandSent)
        QMetaObject::invokeMethod(
            &loop, [&env, &s] { env.onCommandSent(s); }, Qt::QueuedConnection);
}

} // namespace

int RunDownload(const QStringList& args, CliEnvironment& env) {
    CSubcommandParser p(
        QStringLiteral("download"), QStringLiteral("[--port PATH] [--profile NAME] -o FILE"),
        QStringLiteral("Downloads the meter's history records into FILE: a history data file "
                       "(.hif), a CSV file (.csv) or an Excel workbook (.xlsx), chosen by the "
                       "extension. The bytes are those the window's Save or Export writes for the "
                       "same records: with a limit profile in effect (the one named with "
                       "--profile, else the one chosen in the window's \"Pass/fail limits...\") "
                       "a workbook has a second sheet \"Summary\" with the pass/fail counts.\n"
                       "Progress is shown on standard error when it is a terminal."));
    const QCommandLineOption output(QStringList{QStringLiteral("o"), QStringLiteral("output")},
                                    QStringLiteral("The file to write (.hif, .csv, .xlsx)."),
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
    if (const std::optional<int> done = p.Parse(args, *env.console))
        return *done;
    QCommandLineParser& parser = p.Parser();
    if (!parser.isSet(output))
        return p.UsageError(*env.console, QStringLiteral("name the output file with -o FILE"));
    const QString path = parser.value(output);
    const FileKind kind = KindOfPath(path);
    if (kind != FileKind::History && kind != FileKind::Csv && kind != FileKind::Xlsx)
        return p.UsageError(*env.console,
                            QStringLiteral("the output file must end in .hif, .csv or .xlsx"));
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
                                    opened ? QString() : opened.Detail(), &profile))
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

    Connection c = ConnectToMeter(parser.values(QStringLiteral("port")), env);
    if (!c.session)
        return c.exitCode;
    CMeterSession& s = *c.session;
    IConsole& console = *env.console;
    const bool showProgress = console.ErrIsTerminal();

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
    QObject::connect(&s, &CMeterSession::LinkLost, &loop, [&](bool byTimeout) {
        code = EXIT_LINK_LOST;
        if (showProgress)
            console.Err(QStringLiteral("\n"));
        console.Err(LinkLostText(QStringLiteral("download"), byTimeout) +
                    QStringLiteral("Nothing was written to %1.\n").arg(path));
        loop.quit();
    });
    // The records are kept in the results library as they arrive, by the session's recorder as
    // in the window (also what arrived before a lost link); a library that cannot be written is
    // told, and the file is written all the same.
    Outcome stored = Outcome::Success();
    if (!parser.isSet(noLibrary)) {
        if (!lib.IsOpen())
            stored = lib.Open(library::CResultsLibrary::DefaultPath());
        if (stored)
            s.AttachLibrary(lib);
    }
    s.StartDownload();
    NotifySent(env, s, loop);
    loop.exec();
    if (library::CLibraryRecorder* recorder = s.Recorder())
        stored = recorder->Flush();
    if (!stored)
        console.Err(QStringLiteral("The records could not be kept in the results library: %1\n")
                        .arg(stored.Detail()));
    if (code != EXIT_OK)
        return code;
    if (showProgress) {
        ProgressLine(console, s);
        console.Err(QStringLiteral("\n"));
    }

    if (const Outcome written = WriteRows(s.Store(), kind, path, summary ? &*summary : nullptr);
        !written) {
        const QString error = written.Detail();
        console.Err(QStringLiteral("Cannot write %1: %2. The downloaded records were not saved; "
                                   "choose another output file and download again.\n")
                        .arg(path, error));
        return EXIT_FILE;
    }
    const int rows = s.Store().RowCount();
    if (rows == 0)
        console.Out(
            QStringLiteral("The meter holds no history records; %1 holds none.\n").arg(path));
    else
        console.Out(QStringLiteral("%1 records written to %2.\n").arg(rows).arg(path));
    return EXIT_OK;
}

int RunDelete(const QStringList& args, CliEnvironment& env) {
    CSubcommandParser p(QStringLiteral("delete"),
                        QStringLiteral("(--all | --row N) [--yes] [--port PATH]"),
                        QStringLiteral("Deletes history records in the meter: all of them, or the "
                                       "record in row N, counting rows as the window's list after "
                                       "a download does (the first row is 1). Asks first when "
                                       "standard input is a terminal, unless --yes is given."));
    const QCommandLineOption all(QStringLiteral("all"), QStringLiteral("Delete every record."));
    const QCommandLineOption row(
        QStringLiteral("row"), QStringLiteral("Delete the record in row N."), QStringLiteral("N"));
    const QCommandLineOption yes(QStringList{QStringLiteral("y"), QStringLiteral("yes")},
                                 QStringLiteral("Do not ask for confirmation."));
    p.Add(all);
    p.Add(row);
    p.Add(yes);
    p.Add(PortOption());
    if (const std::optional<int> done = p.Parse(args, *env.console))
        return *done;
    QCommandLineParser& parser = p.Parser();
    if (parser.isSet(all) == parser.isSet(row))
        return p.UsageError(*env.console, QStringLiteral("give either --all or --row N"));
    bool deleteAll = false;
    int meterRow = -1;
    QString question;
    QString done;
    if (parser.isSet(all)) {
        deleteAll = true;
        question = QStringLiteral("Delete all history records in the meter?");
        done = QStringLiteral("All history records in the meter were deleted.\n");
    } else {
        bool ok = false;
        const int n = parser.value(row).toInt(&ok);
        if (!ok || n < 1)
            return p.UsageError(*env.console,
                                QStringLiteral("the row must be a whole number from 1 on, not '%1'")
                                    .arg(parser.value(row)));
        meterRow = n - 1;
        question = QStringLiteral("Delete the history record in row %1 of the meter?").arg(n);
        done = QStringLiteral("The history record in row %1 was deleted.\n").arg(n);
    }
    if (!Confirmed(*env.console, parser.isSet(yes), question)) {
        env.console->Err(QStringLiteral("Nothing was deleted.\n"));
        return EXIT_USAGE;
    }

    Connection c = ConnectToMeter(parser.values(QStringLiteral("port")), env);
    if (!c.session)
        return c.exitCode;
    CMeterSession& s = *c.session;
    int code = EXIT_OK;
    QEventLoop loop;
    QObject::connect(&s, &CMeterSession::DeletionDone, &loop, &QEventLoop::quit);
    QObject::connect(&s, &CMeterSession::LinkLost, &loop, [&](bool byTimeout) {
        code = EXIT_LINK_LOST;
        env.console->Err(LinkLostText(QStringLiteral("delete"), byTimeout) +
                         QStringLiteral("The records may or may not have been deleted; download "
                                        "the history to see.\n"));
        loop.quit();
    });
    // Through the session as the window's delete: the receive buffer is emptied first.
    (void)(deleteAll ? s.DeleteAll() : s.DeleteRecord(meterRow));
    NotifySent(env, s, loop);
    loop.exec();
    if (code == EXIT_OK)
        env.console->Out(done);
    return code;
}

int RunSetClock(const QStringList& args, CliEnvironment& env) {
    CSubcommandParser p(QStringLiteral("set-clock"),
                        QStringLiteral("[--time \"YYYY-MM-DD HH:MM:SS\"] [--port PATH]"),
                        QStringLiteral("Sets the meter's clock to the time given, or to this "
                                       "computer's local time, and prints the meter's answer."));
    const QCommandLineOption time(QStringList{QStringLiteral("t"), QStringLiteral("time")},
                                  QStringLiteral("The time to set, \"YYYY-MM-DD HH:MM:SS\" "
                                                 "(years 2000 on)."),
                                  QStringLiteral("TIME"));
    p.Add(time);
    p.Add(PortOption());
    if (const std::optional<int> done = p.Parse(args, *env.console))
        return *done;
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

    Connection c = ConnectToMeter(parser.values(QStringLiteral("port")), env);
    if (!c.session)
        return c.exitCode;
    CMeterSession& s = *c.session;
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
    env.console->Out(QStringLiteral("Meter: %1\n").arg(gbk::ToUnicode(shown).trimmed()));
    if (!gbk::Contains(answer, protocol::SuccessMarker())) {
        env.console->Err(QStringLiteral("The meter did not set its clock. Check the time given "
                                        "and run the command again.\n"));
        return EXIT_REFUSED;
    }
    return EXIT_OK;
}

} // namespace cli

// The library subcommand: export stored records, chosen by test time, wavelength and verdict,
// into any of the files the program writes.
#include "cli/CliCommon.h"
#include "cli/OutputFiles.h"
#include "cli/ProfileInEffect.h"
#include "common/MessageTexts.h"
#include "data/RecordStore.h"
#include "library/LibraryQuery.h"
#include "library/LibraryRows.h"
#include "library/ResultsLibrary.h"

#include <QFileInfo>
#include <optional>

namespace cli {
namespace {

QString LibraryHelp() {
    return QStringLiteral("Usage: pm3200-cli library export [options] -o FILE\n"
                          "\n"
                          "Works on the results library, where the window and 'pm3200-cli "
                          "download' keep every record.\n"
                          "\n"
                          "Commands:\n"
                          "  export -o FILE        write stored records into a file\n"
                          "\n"
                          "Run 'pm3200-cli library export --help' for its options.\n");
}

// "YYYY-MM-DD" or "YYYY-MM-DD HH:MM:SS". A day alone stands for its first second, or for its
// last one when `endOfDay` (so that --to covers the whole day).
std::optional<QDateTime> ParseWhen(const QString& text, bool endOfDay) {
    const QString t = text.trimmed();
    const QDateTime exact = QDateTime::fromString(t, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (exact.isValid())
        return exact;
    const QDate day = QDate::fromString(t, QStringLiteral("yyyy-MM-dd"));
    if (!day.isValid())
        return std::nullopt;
    return QDateTime(day, endOfDay ? QTime(23, 59, 59) : QTime(0, 0, 0));
}

} // namespace

int RunLibrary(const QStringList& args, CliEnvironment& env) {
    IConsole& console = *env.console;
    const QString sub = args.value(0);
    if (sub == QLatin1String("--help") || sub == QLatin1String("-h")) {
        console.Out(LibraryHelp());
        return EXIT_OK;
    }
    if (sub != QLatin1String("export")) {
        console.Err((sub.isEmpty()
                         ? QStringLiteral("pm3200-cli library: name what to do\n")
                         : QStringLiteral("pm3200-cli library: unknown command '%1'\n").arg(sub)) +
                    LibraryHelp());
        return EXIT_USAGE;
    }

    CSubcommandParser p(
        QStringLiteral("library export"),
        QStringLiteral("[--from DATE] [--to DATE] [--wavelength NM] [--fail] [--profile NAME] "
                       "[--json] [--quiet] -o FILE"),
        QStringLiteral("Writes the records of the results library that pass the filters into "
                       "FILE: a history data file (.hif), a real-time data file (.ref), a CSV "
                       "file (.csv) or an Excel workbook (.xlsx), chosen by the extension, with "
                       "the bytes the window's Save or Export writes for the same rows. Records "
                       "are in test-time order. With a limit profile in effect (the one named "
                       "with --profile, else the one chosen in the window's \"Pass/fail "
                       "limits...\") a workbook has a second sheet \"Summary\" with the "
                       "pass/fail counts of its records.\n"
                       "DATE is YYYY-MM-DD (the whole day) or \"YYYY-MM-DD HH:MM:SS\", both "
                       "inclusive. With no record selected the file is written empty and "
                       "standard error says so. FILE may be - for standard output (CSV)."));
    const QCommandLineOption from(QStringLiteral("from"),
                                  QStringLiteral("Records tested at or after DATE."),
                                  QStringLiteral("DATE"));
    const QCommandLineOption to(QStringLiteral("to"),
                                QStringLiteral("Records tested at or before DATE."),
                                QStringLiteral("DATE"));
    const QCommandLineOption wavelength(QStringLiteral("wavelength"),
                                        QStringLiteral("Records at this wavelength (nm)."),
                                        QStringLiteral("NM"));
    const QCommandLineOption fail(
        QStringLiteral("fail"),
        QStringLiteral("Only the records that fail the limit profile chosen in the window's "
                       "pass/fail limits (or the one named with --profile)."));
    const QCommandLineOption profileOption = ProfileOption(
        QStringLiteral("The limit profile --fail and a workbook's \"Summary\" sheet judge by: a "
                       "built-in or a user profile (default: the one chosen in the window)."));
    const QCommandLineOption output(QStringList{QStringLiteral("o"), QStringLiteral("output")},
                                    QStringLiteral("The file to write (.hif, .ref, .csv, "
                                                   ".xlsx; - for standard output)."),
                                    QStringLiteral("FILE"));
    const QCommandLineOption json = JsonOption();
    for (const QCommandLineOption* o :
         {&from, &to, &wavelength, &fail, &profileOption, &output, &json})
        p.Add(*o);
    p.Add(QuietOption());
    if (const std::optional<int> done = p.Parse(args.mid(1), console))
        return *done;
    ConfigureResult(p, env);
    QCommandLineParser& parser = p.Parser();
    if (!parser.isSet(output))
        return p.UsageError(console, QStringLiteral("name the output file with -o FILE"));
    const QString path = parser.value(output);
    if (path == kStdoutPath && parser.isSet(json))
        return p.UsageError(console, QStringLiteral("--json and the output - both want standard "
                                                    "output; name an output file"));
    env.result->Set(QStringLiteral("output"), path);
    const FileKind kind = KindOfPath(path);
    if (kind != FileKind::History && kind != FileKind::RealTime && kind != FileKind::Csv &&
        kind != FileKind::Xlsx)
        return p.UsageError(
            console, QStringLiteral("the output file must end in .hif, .ref, .csv or .xlsx"));

    library::LibraryFilter filter;
    for (const auto& [option, endOfDay] : {std::pair{&from, false}, std::pair{&to, true}}) {
        if (!parser.isSet(*option))
            continue;
        const std::optional<QDateTime> when = ParseWhen(parser.value(*option), endOfDay);
        if (!when)
            return p.UsageError(console, QStringLiteral("--%1 '%2' is no date; write YYYY-MM-DD or "
                                                        "\"YYYY-MM-DD HH:MM:SS\"")
                                             .arg(option->names().first(), parser.value(*option)));
        (endOfDay ? filter.testTo : filter.testFrom) = *when;
    }
    if (filter.testFrom && filter.testTo && *filter.testFrom > *filter.testTo)
        return p.UsageError(console, QStringLiteral("--from is later than --to; swap them"));
    if (parser.isSet(wavelength)) {
        bool ok = false;
        const int nm = parser.value(wavelength).trimmed().toInt(&ok);
        if (!ok || nm <= 0)
            return p.UsageError(console, QStringLiteral("--wavelength '%1' is no wavelength; "
                                                        "give whole nanometres, e.g. 1490")
                                             .arg(parser.value(wavelength)));
        filter.wavelengthNm = nm;
    }
    const std::optional<QString> named =
        parser.isSet(profileOption) ? std::optional(parser.value(profileOption)) : std::nullopt;
    if (named && !parser.isSet(fail) && kind != FileKind::Xlsx)
        return p.UsageError(console,
                            QStringLiteral("--profile is used with --fail or an .xlsx output"));
    if (const QString reason = CannotWriteReason(path); !reason.isEmpty()) {
        console.Err(
            QStringLiteral("Cannot write %1: %2. Choose another output file.\n").arg(path, reason));
        return EXIT_FILE;
    }

    // A library that does not exist yet holds no records; it is not made by an export.
    library::CResultsLibrary lib;
    const QString libraryPath = library::CResultsLibrary::DefaultPath();
    const bool haveLibrary = QFileInfo::exists(libraryPath);
    if (haveLibrary) {
        if (const Outcome opened = lib.Open(libraryPath); !opened) {
            console.Err(QStringLiteral("Cannot open the results library %1: %2. Close programs "
                                       "that may hold it and run the command again.\n")
                            .arg(libraryPath, Clause(opened)));
            return EXIT_FILE;
        }
    }
    const limits::IProfileStore* store = haveLibrary ? &lib : nullptr;

    std::optional<limits::LimitProfile> profile;
    if (parser.isSet(fail) || kind == FileKind::Xlsx) {
        if (const std::optional<int> stop =
                FindProfileInEffect(p, console, named, store, QString(), &profile))
            return *stop;
    }
    if (parser.isSet(fail)) {
        if (!profile)
            return p.UsageError(
                console,
                QStringLiteral("--fail needs a limit profile, and none is chosen. Choose one "
                               "in the window (Set menu, \"Pass/fail limits...\") or name one "
                               "with --profile NAME; the profiles are %1")
                    .arg(ProfileNamesText(store)));
        filter.verdict = library::VerdictFilter::Fail;
        filter.profile = profile;
    }

    std::vector<library::LibraryRecord> records;
    if (haveLibrary) {
        std::vector<qint64> ids;
        Outcome read = library::FetchIds(lib, filter, library::LibrarySort{}, &ids);
        if (read)
            read = lib.ReadRecords(ids, &records);
        if (!read) {
            console.Err(QStringLiteral("Cannot read the results library %1: %2. Run the command "
                                       "again; if it keeps failing, check the disk.\n")
                            .arg(libraryPath, Clause(read)));
            return EXIT_FILE;
        }
    }

    // The rows as the window shows records of the library on its text page.
    CRecordStore rows;
    (void)library::ListAsHistory(rows, LoadMainTexts(Language(env)), records);
    const std::optional<WorkbookSummary> summary =
        profile ? std::optional(WorkbookSummary{*profile, Language(env)}) : std::nullopt;
    if (const Outcome written =
            WriteOutput(rows, kind, path, console, summary ? &*summary : nullptr);
        !written) {
        console.Err(QStringLiteral("Cannot write %1: %2. Nothing was written; choose another "
                                   "output file and run the command again.\n")
                        .arg(path, Clause(written)));
        return EXIT_FILE;
    }
    env.result->Set(QStringLiteral("records"), qint64(records.size()));
    if (records.empty())
        console.Err(QStringLiteral("No stored record matches the filters; %1 holds no records. "
                                   "Widen the filters, or download the meter first.\n")
                        .arg(path == kStdoutPath ? QStringLiteral("the output") : path));
    else if (path != kStdoutPath)
        env.result->Say(QStringLiteral("%1 written to %2.\n")
                            .arg(RecordCount(qsizetype(records.size())), path));
    return EXIT_OK;
}

} // namespace cli

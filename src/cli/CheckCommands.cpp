// The subcommands that need no meter (ports, convert) and the connection check (doctor).
#include "cli/CliCommon.h"
#include "cli/OutputFiles.h"
#include "cli/ProfileInEffect.h"
#include "doctor/DoctorReport.h"
#include "doctor/MachineProbe.h"
#include "link/PortCandidates.h"

#include <QEventLoop>
#include <QFileInfo>

namespace cli {
namespace {

const QCommandLineOption kJson(QStringLiteral("json"), QStringLiteral("Write JSON."));

// The words of a port that could not be opened, as the probe reports them.
QString OpenFailureWords(FailureKind kind) {
    switch (kind) {
    case FailureKind::NotFound:
        return QStringLiteral("no such device");
    case FailureKind::PermissionDenied:
        return QStringLiteral("permission denied");
    case FailureKind::Busy:
        return QStringLiteral("another program holds it");
    case FailureKind::NotSerialDevice:
        return QStringLiteral("not a terminal device");
    default:
        return QStringLiteral("it could not be opened");
    }
}

// Sends the link probe on one port (the discovery on it alone) and tells what came back.
doctor::ProbeFacts ProbePort(const QString& path, CliEnvironment& env) {
    doctor::ProbeFacts probe;
    probe.port = path;
    if (!QFileInfo::exists(path)) {
        probe.error = OpenFailureWords(FailureKind::NotFound);
        return probe;
    }
    const std::unique_ptr<CMeterSession> owned = NewMeterSession(env);
    CMeterSession& session = *owned;
    QEventLoop loop;
    bool connected = false;
    QObject::connect(&session, &CMeterSession::Connected, &loop, [&] {
        connected = true;
        loop.quit();
    });
    QObject::connect(&session, &CMeterSession::NotFound, &loop, &QEventLoop::quit);
    PortCandidateSources sources;
    sources.commandLinePorts = {path};
    sources.systemPorts = false;
    session.Connect(sources, env.probeWait);
    loop.exec();
    probe.opened = true;
    probe.answered = connected;
    const DiscoveryResult& result = session.Link().LastDiscovery();
    for (const auto* list : {&result.refused, &result.unopened}) {
        for (const CandidateRefusal& r : *list) {
            probe.opened = false;
            probe.error = OpenFailureWords(r.error);
        }
    }
    return probe;
}

// Probes every candidate the search tries, as the Link button would, but each one to its end
// (a meter found stops nothing): which answered and why the others did not. A port that
// another program holds is not probed, so as not to talk into its conversation.
QList<doctor::ProbeFacts> ScanPorts(const QStringList& candidates,
                                    const QList<doctor::DeviceFacts>& devices,
                                    CliEnvironment& env) {
    QList<doctor::ProbeFacts> scan;
    for (const QString& port : candidates) {
        const doctor::DeviceFacts* facts = nullptr;
        for (const doctor::DeviceFacts& d : devices) {
            if (QFileInfo(d.path).canonicalFilePath() == QFileInfo(port).canonicalFilePath() &&
                d.exists)
                facts = &d;
        }
        if (facts && !facts->holders.isEmpty()) {
            doctor::ProbeFacts held;
            held.port = port;
            QStringList names;
            for (const doctor::ProcessRef& h : facts->holders)
                names.append(QStringLiteral("%1 (pid %2)").arg(h.name).arg(h.pid));
            held.error = QStringLiteral("held by %1").arg(names.join(QStringLiteral(", ")));
            scan.append(held);
            continue;
        }
        scan.append(ProbePort(port, env));
    }
    return scan;
}

} // namespace

int RunPorts(const QStringList& args, CliEnvironment& env) {
    CSubcommandParser p(QStringLiteral("ports"), QStringLiteral("[--json] [--port PATH]"),
                        QStringLiteral("Lists every serial device of this machine with its "
                                       "description, USB vendor and product id, and whether you "
                                       "may open it. Devices named with --port are listed too."));
    p.Add(kJson);
    p.Add(PortOption());
    if (const std::optional<int> done = p.Parse(args, *env.console))
        return *done;
    const QStringList named = p.Parser().values(QStringLiteral("port"));
    const QStringList candidates = PortCandidates(CandidateSources(named, env));
    doctor::MachineFacts facts = doctor::CollectMachineFacts(named + candidates);
    // (Tests search their own ports alone; the system's devices are then no candidates.)
    if (env.systemPorts)
        doctor::MarkCandidates(facts, candidates);
    if (p.Parser().isSet(kJson))
        env.console->Out(QString::fromUtf8(doctor::FormatPortsJson(facts)));
    else
        env.console->Out(doctor::FormatPortsText(facts));
    return EXIT_OK;
}

int RunDoctor(const QStringList& args, CliEnvironment& env) {
    CSubcommandParser p(
        QStringLiteral("doctor"), QStringLiteral("[--json] [--port PATH] [--probe PATH | --scan]"),
        QStringLiteral("Checks why a meter may not be found: the serial devices and which of them "
                       "the port search tries, whether you may open them (and which group you "
                       "need), which programs hold them, and whether ModemManager or brltty "
                       "runs; prints a checklist, then the fix for each problem. It writes to no "
                       "port unless asked: --probe sends the link probe on one port, --scan on "
                       "every port the search tries (as the window's Link button and the "
                       "commands do), and says on which the meter was found.\n"
                       "Exit code 0 when no problem was found, 1 when one was."));
    const QCommandLineOption probe(QStringLiteral("probe"),
                                   QStringLiteral("Send the link probe on this port."),
                                   QStringLiteral("PATH"));
    const QCommandLineOption scan(
        QStringLiteral("scan"),
        QStringLiteral("Send the link probe on every port the search tries."));
    p.Add(kJson);
    p.Add(PortOption());
    p.Add(probe);
    p.Add(scan);
    if (const std::optional<int> done = p.Parse(args, *env.console))
        return *done;
    QCommandLineParser& parser = p.Parser();
    if (parser.isSet(probe) && parser.isSet(scan))
        return p.UsageError(*env.console, QStringLiteral("give either --probe PATH or --scan"));
    const QStringList named = parser.values(QStringLiteral("port"));
    const QStringList candidates = PortCandidates(CandidateSources(named, env));
    QStringList extra = named + candidates;
    if (parser.isSet(probe))
        extra.append(parser.value(probe));
    doctor::MachineFacts facts = doctor::CollectMachineFacts(extra);
    if (env.systemPorts)
        doctor::MarkCandidates(facts, candidates);
    if (parser.isSet(probe))
        facts.probe = ProbePort(parser.value(probe), env);
    if (parser.isSet(scan)) {
        facts.scanned = true;
        facts.scan = ScanPorts(candidates, facts.devices, env);
    }
    const doctor::DoctorReport report = doctor::BuildDoctorReport(facts);
    if (parser.isSet(kJson))
        env.console->Out(QString::fromUtf8(doctor::FormatReportJson(report)));
    else
        env.console->Out(doctor::FormatReportText(report));
    return report.problems.isEmpty() ? EXIT_OK : EXIT_NOT_FOUND;
}

int RunConvert(const QStringList& args, CliEnvironment& env) {
    CSubcommandParser p(
        QStringLiteral("convert"), QStringLiteral("[--profile NAME] [--json] [--quiet] IN OUT"),
        QStringLiteral("Converts a data file into another kind, both chosen by the extension. IN: "
                       ".hif (history), .ref (real-time), .syf (system parameters). OUT: .hif, "
                       ".ref, .csv, .xlsx (a .syf file only to .csv or .xlsx). The bytes are those "
                       "the window writes after opening IN: with a limit profile in effect (the "
                       "one named with --profile, else the one chosen in the window's "
                       "\"Pass/fail limits...\") a workbook of records has a second sheet "
                       "\"Summary\" with the pass/fail counts. OUT may be - for standard "
                       "output (CSV). A file without records that is not the empty file the "
                       "program writes is refused (exit code 4)."));
    const QCommandLineOption profileOption = ProfileOption(
        QStringLiteral("The limit profile the workbook's \"Summary\" sheet judges by: a built-in "
                       "or a user profile (default: the one chosen in the window)."));
    p.Add(profileOption);
    p.Add(JsonOption());
    p.Add(QuietOption());
    p.AddPositional(QStringLiteral("IN"), QStringLiteral("The data file to read."));
    p.AddPositional(QStringLiteral("OUT"), QStringLiteral("The file to write (- for standard "
                                                          "output)."));
    if (const std::optional<int> done = p.Parse(args, *env.console))
        return *done;
    ConfigureResult(p, env);
    const QStringList files = p.Parser().positionalArguments();
    if (files.size() != 2)
        return p.UsageError(*env.console, QStringLiteral("name the input and the output file"));
    if (files[1] == kStdoutPath && p.Parser().isSet(QStringLiteral("json")))
        return p.UsageError(*env.console, QStringLiteral("--json and the output - both want "
                                                         "standard output; name an output file"));
    env.result->Set(QStringLiteral("input"), files[0]);
    env.result->Set(QStringLiteral("output"), files[1]);
    const FileKind in = KindOfPath(files[0]);
    const FileKind out = KindOfPath(files[1]);
    if (in != FileKind::History && in != FileKind::RealTime && in != FileKind::SystemParams)
        return p.UsageError(*env.console,
                            QStringLiteral("the input file must end in .hif, .ref or .syf"));
    if (out == FileKind::Unknown || out == FileKind::SystemParams)
        return p.UsageError(
            *env.console, QStringLiteral("the output file must end in .hif, .ref, .csv or .xlsx"));
    if (in == FileKind::SystemParams && out != FileKind::Csv && out != FileKind::Xlsx)
        return p.UsageError(*env.console, QStringLiteral("a system parameter file converts only "
                                                         "to .csv or .xlsx"));
    if (QFileInfo(files[0]).absoluteFilePath() == QFileInfo(files[1]).absoluteFilePath())
        return p.UsageError(*env.console, QStringLiteral("the output must be another file"));
    const std::optional<QString> named = p.Parser().isSet(profileOption)
                                             ? std::optional(p.Parser().value(profileOption))
                                             : std::nullopt;
    if (named && out != FileKind::Xlsx)
        return p.UsageError(*env.console, QStringLiteral("--profile adds the pass/fail summary of "
                                                         "a workbook; the output must end in "
                                                         ".xlsx"));
    if (named && in == FileKind::SystemParams)
        return p.UsageError(*env.console, QStringLiteral("a system parameter file holds no "
                                                         "powers to judge; --profile needs a "
                                                         ".hif or .ref file"));
    // A workbook of records is summarised under the profile in effect; the library holds the
    // user's profiles and the chosen one, and is read, never made, for them.
    std::optional<WorkbookSummary> summary;
    if (out == FileKind::Xlsx && in != FileKind::SystemParams) {
        library::CResultsLibrary lib;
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
    if (const QString reason = CannotWriteReason(files[1]); !reason.isEmpty()) {
        env.console->Err(QStringLiteral("Cannot write %1: %2. Choose another output file.\n")
                             .arg(files[1], reason));
        return EXIT_FILE;
    }

    const UiLanguage language = Language(env);
    const CMainTexts texts = LoadMainTexts(language);
    CRecordStore store;
    qsizetype read = 0;
    if (const Outcome opened = ReadDataFile(files[0], in, texts, language, store, &read); !opened) {
        env.console->Err(QStringLiteral("Cannot read %1: %2. Nothing was written.\n")
                             .arg(files[0], Clause(opened)));
        return EXIT_FILE;
    }
    if (const Outcome written =
            WriteOutput(store, out, files[1], *env.console, summary ? &*summary : nullptr);
        !written) {
        env.console->Err(QStringLiteral("Cannot write %1: %2. Choose another output file.\n")
                             .arg(files[1], Clause(written)));
        return EXIT_FILE;
    }
    env.result->Set(QStringLiteral("records"), qint64(read));
    env.result->Set(QStringLiteral("kind"), KindName(in));
    // A summary on standard output would mix with the records written there.
    if (files[1] != kStdoutPath)
        env.result->Say(QStringLiteral("%1 of the %2 written to %3.\n")
                            .arg(RecordCount(read), KindName(in), files[1]));
    return EXIT_OK;
}

} // namespace cli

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

// Sends the link probe on one port (the discovery on it alone) and tells what came back.
doctor::ProbeFacts ProbePort(const QString& path, CliEnvironment& env) {
    doctor::ProbeFacts probe;
    probe.port = path;
    if (!QFileInfo::exists(path)) {
        probe.error = QStringLiteral("no such device");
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
    for (const CandidateRefusal& r : session.Link().LastDiscovery().refused) {
        probe.opened = false;
        probe.error = r.error == FailureKind::PermissionDenied
                          ? QStringLiteral("permission denied")
                          : QStringLiteral("another program holds it");
    }
    return probe;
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
    const doctor::MachineFacts facts =
        doctor::CollectMachineFacts(p.Parser().values(QStringLiteral("port")));
    if (p.Parser().isSet(kJson))
        env.console->Out(QString::fromUtf8(doctor::FormatPortsJson(facts)));
    else
        env.console->Out(doctor::FormatPortsText(facts));
    return EXIT_OK;
}

int RunDoctor(const QStringList& args, CliEnvironment& env) {
    CSubcommandParser p(QStringLiteral("doctor"),
                        QStringLiteral("[--json] [--port PATH] [--probe PATH]"),
                        QStringLiteral("Checks why a meter may not be found: the serial devices, "
                                       "whether you may open them (and which group you need), "
                                       "which programs hold them, and whether ModemManager or "
                                       "brltty runs; prints the fix for each problem. It writes "
                                       "to no port unless --probe names one: then it sends the "
                                       "link probe there and reports the answer.\n"
                                       "Exit code 2 when the probe found no meter."));
    const QCommandLineOption probe(QStringLiteral("probe"),
                                   QStringLiteral("Send the link probe on this port."),
                                   QStringLiteral("PATH"));
    p.Add(kJson);
    p.Add(PortOption());
    p.Add(probe);
    if (const std::optional<int> done = p.Parse(args, *env.console))
        return *done;
    QCommandLineParser& parser = p.Parser();
    QStringList extra = parser.values(QStringLiteral("port"));
    extra += ConfiguredPorts(ConfigPath(env));
    if (parser.isSet(probe))
        extra.append(parser.value(probe));
    doctor::MachineFacts facts = doctor::CollectMachineFacts(extra);
    if (parser.isSet(probe))
        facts.probe = ProbePort(parser.value(probe), env);
    const doctor::DoctorReport report = doctor::BuildDoctorReport(facts);
    if (parser.isSet(kJson))
        env.console->Out(QString::fromUtf8(doctor::FormatReportJson(report)));
    else
        env.console->Out(doctor::FormatReportText(report));
    return facts.probe && !facts.probe->answered ? EXIT_NOT_FOUND : EXIT_OK;
}

int RunConvert(const QStringList& args, CliEnvironment& env) {
    CSubcommandParser p(
        QStringLiteral("convert"), QStringLiteral("[--profile NAME] IN OUT"),
        QStringLiteral("Converts a data file into another kind, both chosen by the extension. IN: "
                       ".hif (history), .ref (real-time), .syf (system parameters). OUT: .hif, "
                       ".ref, .csv, .xlsx (a .syf file only to .csv or .xlsx). The bytes are those "
                       "the window writes after opening IN: with a limit profile in effect (the "
                       "one named with --profile, else the one chosen in the window's "
                       "\"Pass/fail limits...\") a workbook of records has a second sheet "
                       "\"Summary\" with the pass/fail counts."));
    const QCommandLineOption profileOption = ProfileOption(
        QStringLiteral("The limit profile the workbook's \"Summary\" sheet judges by: a built-in "
                       "or a user profile (default: the one chosen in the window)."));
    p.Add(profileOption);
    p.AddPositional(QStringLiteral("IN"), QStringLiteral("The data file to read."));
    p.AddPositional(QStringLiteral("OUT"), QStringLiteral("The file to write."));
    if (const std::optional<int> done = p.Parse(args, *env.console))
        return *done;
    const QStringList files = p.Parser().positionalArguments();
    if (files.size() != 2)
        return p.UsageError(*env.console, QStringLiteral("name the input and the output file"));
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
                                    opened ? QString() : opened.Detail(), &profile))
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
        const QString error = opened.Detail();
        env.console->Err(
            QStringLiteral("Cannot read %1: %2. Nothing was written.\n").arg(files[0], error));
        return EXIT_FILE;
    }
    if (const Outcome written = WriteRows(store, out, files[1], summary ? &*summary : nullptr);
        !written) {
        const QString error = written.Detail();
        env.console->Err(QStringLiteral("Cannot write %1: %2. Choose another output file.\n")
                             .arg(files[1], error));
        return EXIT_FILE;
    }
    env.console->Out(QStringLiteral("%1 records of the %2 written to %3.\n")
                         .arg(read)
                         .arg(KindName(in), files[1]));
    return EXIT_OK;
}

} // namespace cli

// pm3200-cli's arguments: usage errors, --help of every subcommand, convert between the kinds,
// and the program itself run as a process.
#include "CliFixture.h"
#include "OtherUser.h"

#include "cli/ExitCodes.h"
#include "data/CsvExport.h"
#include "data/DataFiles.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <grp.h>
#include <pty.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace clitest {
namespace {

class Usage : public CliFixture {};

TEST_F(Usage, WrongArgumentsAreUsageErrorsThatNameTheHelp) {
    QFile hif(Path("in.hif"));
    ASSERT_TRUE(hif.open(QIODevice::WriteOnly));
    hif.write(QByteArray(1, '\0'));
    hif.close();
    struct Case {
        QStringList args;
        const char* says;
    };
    const Case cases[] = {
        {{}, "Usage: pm3200-cli <command>"},
        {{"frobnicate"}, "unknown command 'frobnicate'"},
        {{"download"}, "name the output file with -o FILE"},
        {{"download", "-o", "x.txt"}, "must end in .hif, .csv or .xlsx"},
        {{"download", "-o", "x.ref"}, "must end in .hif, .csv or .xlsx"},
        {{"download", "--bogus", "-o", "x.hif"}, "download: unknown option '--bogus'"},
        {{"download", "-o"}, "option '-o' needs a value"},
        {{"download", "--no-library=yes", "-o", "x.hif"}, "option '--no-library' takes no value"},
        {{"--bogus"}, "pm3200-cli: unknown option '--bogus' (name a command first)"},
        {{"help", "frobnicate"}, "unknown command 'frobnicate'"},
        {{"download", "-o", "x.hif", "extra"}, "unexpected argument 'extra'"},
        {{"delete"}, "give one of --all, --row N, --no NO or --test-time TIME"},
        {{"delete", "--all", "--row", "2"}, "give one of --all, --row N"},
        {{"delete", "--all"}, "standard input is no terminal to ask on; give --yes"},
        {{"delete", "--test-time", "noon", "--yes"}, "'noon' is no test time"},
        {{"delete", "--all", "--yes", "--timeout", "0"}, "--timeout takes whole seconds"},
        {{"download", "-o", "x.hif", "--timeout", "soon"}, "not 'soon'"},
        {{"download", "-o", "-", "--json"}, "both want standard output"},
        {{"delete", "--row", "0"}, "from 1 on, not '0'"},
        {{"delete", "--row", "two"}, "from 1 on, not 'two'"},
        {{"set-clock", "--time", "yesterday"}, "'yesterday' is no time"},
        {{"set-clock", "--time", "2012-13-01 00:00:00"}, "is no time"},
        {{"set-clock", "--time", "1999-12-31 23:59:59"}, "starts in 2000"},
        {{"convert", "in.hif"}, "name the input and the output file"},
        {{"convert", "a.csv", "b.hif"}, "input file must end in .hif, .ref or .syf"},
        {{"convert", "in.hif", "b.syf"}, "output file must end in .hif, .ref, .csv or .xlsx"},
        {{"convert", "a.syf", "b.hif"}, "converts only to .csv or .xlsx"},
        {{"download", "--profile", "GPON class B+ ONU receive", "-o", "x.hif"},
         "the output must end in .xlsx"},
        {{"download", "--profile", "no such", "-o", "x.xlsx"}, "no limit profile is named"},
        {{"convert", "--profile", "GPON class B+ ONU receive", "in.hif", "b.csv"},
         "the output must end in .xlsx"},
        {{"convert", "--profile", "GPON class B+ ONU receive", "a.syf", "b.xlsx"},
         "holds no powers to judge"},
        {{"convert", "--profile", "no such", "in.hif", "b.xlsx"}, "no limit profile is named"},
        {{"ports", "extra"}, "unexpected argument 'extra'"},
        {{"doctor", "--bogus"}, "unknown option '--bogus'"},
        {{"doctor", "--scan", "--probe", "x"}, "give either --probe PATH or --scan"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        EXPECT_EQ(Run(c.args), cli::EXIT_USAGE);
        EXPECT_TRUE(m_console.err.contains(QString::fromUtf8(c.says)))
            << m_console.err.toStdString();
        // With --json the result tells the same; else standard output stays empty.
        if (c.args.contains(QStringLiteral("--json"))) {
            const QJsonObject result = QJsonDocument::fromJson(m_console.out.toUtf8()).object();
            EXPECT_EQ(result.value("exitCode").toInt(), cli::EXIT_USAGE);
            EXPECT_TRUE(result.value("messages")
                            .toArray()
                            .first()
                            .toString()
                            .contains(QString::fromUtf8(c.says)));
        } else {
            EXPECT_TRUE(m_console.out.isEmpty());
        }
    }
    EXPECT_TRUE(m_sim->Commands().empty());
}

TEST_F(Usage, EverySubcommandHasItsHelp) {
    for (const char* command : {"ports", "download", "delete", "set-clock", "convert", "doctor"}) {
        SCOPED_TRACE(command);
        EXPECT_EQ(Run({command, "--help"}), cli::EXIT_OK);
        EXPECT_TRUE(m_console.out.startsWith(QStringLiteral("Usage: pm3200-cli %1 ").arg(command)))
            << m_console.out.toStdString();
        EXPECT_TRUE(m_console.out.contains(QStringLiteral("--help")));
    }
    EXPECT_EQ(Run({"--help"}), cli::EXIT_OK);
    for (const char* command : {"ports", "download", "delete", "set-clock", "convert", "doctor"})
        EXPECT_TRUE(m_console.out.contains(QString::fromLatin1(command))) << command;
    EXPECT_TRUE(m_console.out.contains(QStringLiteral("2  usage error")));
    // "help <command>" is that command's help.
    EXPECT_EQ(Run({"help", "download"}), cli::EXIT_OK);
    EXPECT_TRUE(m_console.out.startsWith(QStringLiteral("Usage: pm3200-cli download ")));
    // The commands that write workbooks tell how a profile adds the summary sheet.
    for (const char* command : {"download", "convert"}) {
        SCOPED_TRACE(command);
        EXPECT_EQ(Run({command, "--help"}), cli::EXIT_OK);
        EXPECT_TRUE(m_console.out.contains(QStringLiteral("--profile <NAME>")))
            << m_console.out.toStdString();
        EXPECT_TRUE(m_console.out.contains(QStringLiteral("\"Summary\"")));
    }
}

TEST_F(Usage, ConvertReadsEachKindAndWritesWhatTheWindowWritesAfterOpeningIt) {
    const QString fixtures = QStringLiteral(PM_TEST_SOURCE_DIR "/data/fixtures/");
    struct Case {
        const char* in;
        const char* out;
        int code;
    };
    const Case cases[] = {
        {"realtime_3.ref", "r.ref", cli::EXIT_OK},  {"realtime_3.ref", "r.csv", cli::EXIT_OK},
        {"history_3.hif", "h.ref", cli::EXIT_OK},   {"sysparam_2.syf", "s.csv", cli::EXIT_OK},
        {"sysparam_2.syf", "s.xlsx", cli::EXIT_OK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.out);
        EXPECT_EQ(Run({"convert", fixtures + c.in, Path(c.out)}), c.code)
            << m_console.err.toStdString();
        EXPECT_TRUE(QFileInfo::exists(Path(c.out)));
    }
    // A real-time file read and written again stays the same.
    EXPECT_EQ(ReadAll(Path("r.ref")), ReadAll(fixtures + "realtime_3.ref"));
    // The parameter export has the ten parameter columns under English titles.
    const QByteArray csv = ReadAll(Path("s.csv"));
    const QList<QByteArray> lines = csv.split('\n');
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines[0].count(','), SYSTEM_PARAM_COLUMNS);
    EXPECT_TRUE(lines[0].startsWith(LoadMainTexts(LANG_EN_BRANDED).m_strColWavelength + ','));

    // A file that is missing or no file: a file error, and nothing written.
    EXPECT_EQ(Run({"convert", Path("none.hif"), Path("n.csv")}), cli::EXIT_FILE);
    EXPECT_TRUE(m_console.err.contains(QStringLiteral("Cannot read %1").arg(Path("none.hif"))));
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("dir.hif")));
    EXPECT_EQ(Run({"convert", Path("dir.hif"), Path("n.csv")}), cli::EXIT_FILE);
    EXPECT_FALSE(QFileInfo::exists(Path("n.csv")));
}

// A file in which no record begins is no data file: a file error, nothing written. The file the
// program writes of no rows converts to an empty table.
TEST_F(Usage, ConvertRefusesAFileWithoutRecords) {
    const struct {
        const char* in;
        QByteArray content;
    } cases[] = {
        {"empty.hif", QByteArray()},
        {"random.ref", QByteArray("\x93\x01garbage bytes\xFF\xFE no record here\r\n")},
        {"text.syf", QByteArray("[config]\r\nlanguage=1\r\n")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        QFile file(Path(c.in));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.content);
        file.close();
        m_console.err.clear();
        EXPECT_EQ(Run({"convert", Path(c.in), Path("n.csv")}), cli::EXIT_FILE);
        EXPECT_TRUE(m_console.err.contains(
            QStringLiteral("Cannot read %1: it holds no record; it is not a data file.")
                .arg(Path(c.in))))
            << m_console.err.toStdString();
        EXPECT_FALSE(QFileInfo::exists(Path("n.csv")));
    }
    QFile none(Path("none.hif"));
    ASSERT_TRUE(none.open(QIODevice::WriteOnly));
    none.write(QByteArray(1, '\0'));
    none.close();
    EXPECT_EQ(Run({"convert", Path("none.hif"), Path("n.csv")}), cli::EXIT_OK);
    EXPECT_TRUE(QFileInfo::exists(Path("n.csv")));
}

// The program as a process: its exit codes and JSON.
class Program : public CliFixture {
protected:
    int Start(const QStringList& args, QByteArray* out = nullptr, QByteArray* err = nullptr) {
        QProcess p;
        p.setProgram(QStringLiteral(PM_BIN_DIR "/pm3200-cli"));
        p.setArguments(args);
        p.setStandardInputFile(QProcess::nullDevice());
        p.start();
        EXPECT_TRUE(p.waitForFinished(60000));
        if (out)
            *out = p.readAllStandardOutput();
        if (err)
            *err = p.readAllStandardError();
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }
};

TEST_F(Program, ExitCodesOfThePrograms) {
    QByteArray out;
    QByteArray err;
    EXPECT_EQ(Start({}, &out, &err), cli::EXIT_USAGE);
    EXPECT_TRUE(err.contains("Usage: pm3200-cli"));
    EXPECT_EQ(Start({"download", "--help"}, &out), cli::EXIT_OK);
    EXPECT_TRUE(out.startsWith("Usage: pm3200-cli download"));
    EXPECT_EQ(Start({"download", "--port", Path("none"), "-o", Path("x.hif")}, &out, &err),
              cli::EXIT_NOT_FOUND);
    EXPECT_TRUE(err.contains("does not exist")) << err.toStdString();
    EXPECT_EQ(Start({"download", "--port", Port(), "-o", Path("x.csv")}, &out, &err), cli::EXIT_OK)
        << err.toStdString();
    // The title line and one line per record.
    const QByteArray csv = ReadAll(Path("x.csv"));
    EXPECT_EQ(csv.count("\r\n"), 1 + m_sim->Records().size());
}

TEST_F(Program, BothProgramsShareTheUsageExitCodeTheWordsAndTheVersionFlags) {
    struct Tool {
        const char* program;
        QStringList bogus;
    };
    for (const Tool& tool : {Tool{PM_BIN_DIR "/pm3200", {"--bogus"}},
                             Tool{PM_BIN_DIR "/pm3200-cli", {"download", "--bogus"}}}) {
        SCOPED_TRACE(tool.program);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        const auto run = [&](const QStringList& args, QByteArray* out, QByteArray* err) {
            QProcess p;
            p.setProcessEnvironment(environment);
            p.setStandardInputFile(QProcess::nullDevice());
            p.start(QString::fromLatin1(tool.program), args);
            EXPECT_TRUE(p.waitForFinished(60000));
            *out = p.readAllStandardOutput();
            *err = p.readAllStandardError();
            return p.exitCode();
        };
        QByteArray out;
        QByteArray err;
        EXPECT_EQ(run(tool.bogus, &out, &err), 2);
        EXPECT_TRUE(err.contains(": unknown option '--bogus'\nRun '")) << err.toStdString();
        EXPECT_FALSE(err.contains("Unknown option"));
        for (const char* flag : {"-v", "--version"}) {
            EXPECT_EQ(run({QString::fromLatin1(flag)}, &out, &err), 0) << flag;
            const QByteArray name =
                QFileInfo(QString::fromLatin1(tool.program)).fileName().toLatin1();
            EXPECT_TRUE(QRegularExpression(QStringLiteral("^%1 \\d+\\.\\d+").arg(name))
                            .match(QString::fromLatin1(out))
                            .hasMatch())
                << out.toStdString();
        }
    }
}

TEST_F(Program, OnATerminalDeleteAsksAndADeclineSendsNothing) {
    // Standard input is a pseudo-terminal of its own with the answer waiting in it.
    int master = -1;
    int slave = -1;
    char name[256] = {};
    ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
    ASSERT_EQ(write(master, "n\n", 2), 2);
    QProcess p;
    p.setProgram(QStringLiteral(PM_BIN_DIR "/pm3200-cli"));
    p.setArguments({"delete", "--all", "--port", Port()});
    p.setStandardInputFile(QString::fromLocal8Bit(name));
    p.start();
    ASSERT_TRUE(p.waitForFinished(30000));
    ::close(slave);
    ::close(master);
    EXPECT_EQ(p.exitCode(), cli::EXIT_USAGE);
    const QByteArray err = p.readAllStandardError();
    EXPECT_TRUE(err.contains("Delete all history records in the meter? [y/N] "))
        << err.toStdString();
    EXPECT_TRUE(err.contains("Nothing was deleted."));
    // The list was downloaded to show what would go; no delete command was sent.
    EXPECT_EQ(m_sim->Commands(), (std::vector<QByteArray>{"?", "H"}));
}

TEST_F(Program, AnUnprivilegedUserCannotWriteIntoADirectoryOfRoot) {
    if (getuid() != 0)
        GTEST_SKIP() << "needs root to run the program as another user";
    const passwd* nobody = getpwnam("nobody");
    if (!nobody)
        GTEST_SKIP() << "no user nobody";
    const uid_t uid = nobody->pw_uid;
    const gid_t gid = nobody->pw_gid;
    // The build may sit where the user cannot go (a clone under /root): the user runs a copy.
    const testsupport::ProgramCopy program(QStringLiteral(PM_BIN_DIR "/pm3200-cli"), uid, gid);
    if (program.Path().isEmpty())
        GTEST_SKIP() << "the program cannot be put where user nobody may run it: "
                     << program.Why().toStdString();
    if (!testsupport::UserCanReach(QFileInfo(m_dir.path()).path(), uid, gid))
        GTEST_SKIP() << "user nobody cannot reach the test's temporary directory "
                     << m_dir.path().toStdString();
    // A directory the user can see into but not write; the meter's port is open to all.
    ASSERT_TRUE(QFile::setPermissions(m_dir.path(), QFile::ReadOwner | QFile::WriteOwner |
                                                        QFile::ExeOwner | QFile::ReadOther |
                                                        QFile::ExeOther));
    ASSERT_EQ(chmod(m_sim->SlavePath().toLocal8Bit().constData(), 0666), 0);
    QProcess p;
    p.setProgram(program.Path());
    p.setArguments({"download", "--port", m_sim->SlavePath(), "-o", Path("out.xlsx")});
    p.setStandardInputFile(QProcess::nullDevice());
    p.setChildProcessModifier([uid, gid] {
        if (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0)
            _exit(99);
    });
    p.start();
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), cli::EXIT_FILE) << p.readAllStandardError().toStdString();
    EXPECT_TRUE(p.readAllStandardError().contains("is not writable"));
    EXPECT_TRUE(Leftovers().isEmpty());
    EXPECT_TRUE(m_sim->Commands().empty());
}

TEST_F(Program, PortsAndDoctorWriteJsonThatParses) {
    for (const char* command : {"ports", "doctor"}) {
        SCOPED_TRACE(command);
        QByteArray out;
        ASSERT_EQ(Start({command, "--json", "--port", Port()}, &out), cli::EXIT_OK);
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(out, &error);
        ASSERT_EQ(error.error, QJsonParseError::NoError) << out.toStdString();
        const QJsonArray devices =
            doc.object()
                .value(QString::fromLatin1(command) == "ports" ? "ports" : "devices")
                .toArray();
        bool listed = false;
        for (const QJsonValue& d : devices)
            listed = listed || d.toObject().value("path").toString() == Port();
        EXPECT_TRUE(listed) << out.toStdString();
    }
}

} // namespace
} // namespace clitest

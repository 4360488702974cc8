// pm3200-cli's arguments: usage errors, --help of every subcommand, convert between the kinds,
// and the program itself run as a process.
#include "CliFixture.h"

#include "cli/ExitCodes.h"
#include "data/CsvExport.h"
#include "data/DataFiles.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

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
        {{"download", "--bogus", "-o", "x.hif"}, "Unknown option 'bogus'"},
        {{"download", "-o"}, "Missing value after '-o'"},
        {{"download", "-o", "x.hif", "extra"}, "unexpected argument 'extra'"},
        {{"delete"}, "give either --all or --row N"},
        {{"delete", "--all", "--row", "2"}, "give either --all or --row N"},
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
        {{"doctor", "--bogus"}, "Unknown option 'bogus'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        EXPECT_EQ(Run(c.args), cli::EXIT_USAGE);
        EXPECT_TRUE(m_console.err.contains(QString::fromUtf8(c.says)))
            << m_console.err.toStdString();
        EXPECT_TRUE(m_console.out.isEmpty());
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
    EXPECT_TRUE(m_console.out.contains(QStringLiteral("2 meter not found")));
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
    EXPECT_TRUE(m_sim->Commands().empty());
}

TEST_F(Program, AnUnprivilegedUserCannotWriteIntoADirectoryOfRoot) {
    if (getuid() != 0)
        GTEST_SKIP() << "needs root to run the program as another user";
    const passwd* nobody = getpwnam("nobody");
    if (!nobody)
        GTEST_SKIP() << "no user nobody";
    const uid_t uid = nobody->pw_uid;
    const gid_t gid = nobody->pw_gid;
    // A directory the user can see into but not write; the meter's port is open to all.
    ASSERT_TRUE(QFile::setPermissions(m_dir.path(), QFile::ReadOwner | QFile::WriteOwner |
                                                        QFile::ExeOwner | QFile::ReadOther |
                                                        QFile::ExeOther));
    ASSERT_EQ(chmod(m_sim->SlavePath().toLocal8Bit().constData(), 0666), 0);
    QProcess p;
    p.setProgram(QStringLiteral(PM_BIN_DIR "/pm3200-cli"));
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

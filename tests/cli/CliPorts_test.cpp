// Why pm3200-cli finds no meter, told per kind of failure with its own cause and fix and the
// exit code; a second reader on the port is named before anything is sent; doctor --scan
// probes every candidate against a live, a silent and a busy pseudo-terminal.
#include "CliFixture.h"
#include "OtherUser.h"

#include "cli/ExitCodes.h"

#include <QThread>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace clitest {
namespace {

QJsonObject ParseJson(const QString& text) {
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << text.toStdString();
    return doc.object();
}

// A process that holds the port open and reads nothing (as a terminal program left running
// would); ended when the test ends.
class SecondReader {
public:
    explicit SecondReader(const QString& port) {
        m_process.setStandardInputFile(port);
        m_process.start(QStringLiteral("sleep"), {QStringLiteral("60")});
        m_process.waitForStarted();
        // Until it has exec'd, the child is still called as the test is.
        for (int i = 0; i < 200 && Name() != QLatin1String("sleep"); ++i)
            QThread::msleep(10);
    }
    ~SecondReader() {
        m_process.kill();
        m_process.waitForFinished();
    }
    qint64 Pid() const { return m_process.processId(); }

private:
    QString Name() const {
        return QString::fromLatin1(ReadAll(QStringLiteral("/proc/%1/comm").arg(Pid()))).trimmed();
    }
    QProcess m_process;
};

class PortFailures : public CliFixture {};

TEST_F(PortFailures, EachKindHasItsOwnCauseAndFix) {
    QFile plain(Path("plain-file"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    struct Case {
        const char* name;
        QString port;
        std::vector<const char*> says;
        std::vector<const char*> saysNot;
    };
    const Case cases[] = {
        {"missing device",
         Path("no-such-tty"),
         {"no-such-tty does not exist.", "ls -l /dev/ttyUSB*", "doctor --scan"},
         {"No meter answered", "Switch the meter on"}},
        {"not a terminal device",
         Path("plain-file"),
         {"plain-file is not a terminal device", "for example /dev/ttyUSB0"},
         {"No meter answered", "does not exist"}},
        {"not a terminal device, though a character device",
         QStringLiteral("/dev/null"),
         {"/dev/null is not a terminal device"},
         {"No meter answered"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Run({"set-clock", "--port", c.port}), cli::EXIT_NOT_FOUND);
        for (const char* part : c.says)
            EXPECT_TRUE(m_console.err.contains(QString::fromUtf8(part)))
                << part << "\n"
                << m_console.err.toStdString();
        for (const char* part : c.saysNot)
            EXPECT_FALSE(m_console.err.contains(QString::fromUtf8(part)))
                << part << "\n"
                << m_console.err.toStdString();
        // No window words in a terminal.
        EXPECT_FALSE(m_console.err.contains(QStringLiteral("press Link")));
    }
    EXPECT_TRUE(m_sim->Commands().empty());
}

class SilentPort : public CliFixture {
protected:
    metersim::Options SimOptions() const override {
        metersim::Options o;
        o.silent = true;
        return o;
    }
};

TEST_F(SilentPort, IsASilentMeterWithItsFix) {
    m_env.probeWait = std::chrono::milliseconds(30);
    EXPECT_EQ(Run({"download", "--port", Port(), "-o", Path("x.hif")}), cli::EXIT_NOT_FOUND);
    EXPECT_TRUE(m_console.err.contains(
        QStringLiteral("No meter answered on %1. Switch the meter on").arg(Port())))
        << m_console.err.toStdString();
    EXPECT_FALSE(m_console.err.contains(QStringLiteral("does not exist")));
}

TEST_F(PortFailures, ASecondReaderIsNamedBeforeAnythingIsSent) {
    SecondReader reader(Port());
    const QString fix = QStringLiteral("kill %1").arg(reader.Pid());
    // No watchdog to drive: the download never starts.
    EXPECT_EQ(Run({"download", "--port", Port(), "-o", Path("x.hif")}), cli::EXIT_NOT_FOUND);
    EXPECT_TRUE(m_console.err.contains(
        QStringLiteral("%1 is held by sleep (pid %2)").arg(Port()).arg(reader.Pid())))
        << m_console.err.toStdString();
    EXPECT_TRUE(m_console.err.contains(fix));
    EXPECT_TRUE(m_sim->Commands().empty());
    EXPECT_TRUE(Leftovers().isEmpty());

    // The scan names it too, and does not talk into that program's conversation.
    EXPECT_EQ(Run({"doctor", "--json", "--scan", "--port", Port()}), cli::EXIT_NOT_FOUND);
    const QJsonObject report = ParseJson(m_console.out);
    const QJsonArray scan = report.value("scan").toArray();
    ASSERT_EQ(scan.size(), 1);
    EXPECT_FALSE(scan[0].toObject().value("opened").toBool(true));
    EXPECT_TRUE(scan[0].toObject().value("error").toString().startsWith("held by sleep"));
    EXPECT_TRUE(m_sim->Commands().empty());
}

TEST_F(PortFailures, APortTheUserMayNotOpenSaysWhichGroupToJoin) {
    // The pseudo-terminal as a serial adapter comes: root:dialout, 0660; run as nobody.
    if (getuid() != 0)
        GTEST_SKIP() << "needs root to run the program as another user";
    const passwd* nobody = getpwnam("nobody");
    const group* dialout = getgrnam("dialout");
    if (!nobody || !dialout)
        GTEST_SKIP() << "no user nobody or group dialout";
    const uid_t uid = nobody->pw_uid;
    const gid_t gid = nobody->pw_gid;
    const testsupport::ProgramCopy program(QStringLiteral(PM_BIN_DIR "/pm3200-cli"), uid, gid);
    if (program.Path().isEmpty())
        GTEST_SKIP() << "the program cannot be put where user nobody may run it: "
                     << program.Why().toStdString();
    const QByteArray native = m_sim->SlavePath().toLocal8Bit();
    ASSERT_EQ(chown(native.constData(), 0, dialout->gr_gid), 0);
    ASSERT_EQ(chmod(native.constData(), 0660), 0);
    QProcess p;
    p.setProgram(program.Path());
    p.setArguments({"set-clock", "--port", m_sim->SlavePath()});
    p.setStandardInputFile(QProcess::nullDevice());
    p.setChildProcessModifier([uid, gid] {
        if (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0)
            _exit(99);
    });
    p.start();
    ASSERT_TRUE(p.waitForFinished(30000));
    const QByteArray err = p.readAllStandardError();
    EXPECT_EQ(p.exitCode(), cli::EXIT_NOT_FOUND) << err.toStdString();
    EXPECT_TRUE(err.contains("No permission to open")) << err.toStdString();
    EXPECT_TRUE(err.contains("sudo usermod -aG dialout $USER"));
    EXPECT_FALSE(err.contains("No meter answered"));
    EXPECT_FALSE(err.contains("Switch the meter on"));
    EXPECT_EQ(m_sim->BytesReceived(), 0u);
}

TEST_F(PortFailures, DoctorScanFindsTheMeterAndSaysWhyNotElsewhere) {
    metersim::Options silentOptions;
    silentOptions.silent = true;
    metersim::MeterSimulator silent(silentOptions);
    ASSERT_TRUE(silent.Start());
    m_env.probeWait = std::chrono::milliseconds(30);
    // Live and silent: found on the live one; the silent one is no problem then.
    ASSERT_EQ(Run({"doctor", "--scan", "--port", silent.PortPath(), "--port", Port()}),
              cli::EXIT_OK)
        << m_console.out.toStdString();
    EXPECT_TRUE(m_console.out.contains(QStringLiteral("[ ok ] Meter: found on %1").arg(Port())))
        << m_console.out.toStdString();
    EXPECT_TRUE(m_console.out.contains(QStringLiteral("  %1: no answer").arg(silent.PortPath())));
    EXPECT_TRUE(m_console.out.contains(QStringLiteral("  %1: the meter answered").arg(Port())));
    EXPECT_EQ(m_sim->Commands(), std::vector<QByteArray>{"?"});

    // Silent alone: not found, exit 1, the problem with its fix.
    ASSERT_EQ(Run({"doctor", "--json", "--scan", "--port", silent.PortPath()}),
              cli::EXIT_NOT_FOUND);
    const QJsonObject report = ParseJson(m_console.out);
    EXPECT_EQ(report.value("meterFoundOn").toString(), QString());
    QStringList kinds;
    for (const QJsonValue& p : report.value("problems").toArray())
        kinds << p.toObject().value("kind").toString();
    EXPECT_EQ(kinds, QStringList{"no-answer"});
    EXPECT_FALSE(report.contains("exitCode")); // the report, not a command result
}

} // namespace
} // namespace clitest

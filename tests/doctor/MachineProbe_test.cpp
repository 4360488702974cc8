// The connection check on this machine: a healthy pseudo-terminal, one held by another process,
// and one the user may not open (the check run as an unprivileged user).
#include "OtherUser.h"
#include "doctor/DoctorReport.h"
#include "doctor/MachineProbe.h"

#include <MeterSim.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace doctor {
namespace {

QList<Problem> ProblemsOf(const DoctorReport& r, const QString& device) {
    QList<Problem> found;
    for (const Problem& p : r.problems) {
        if (p.device == device)
            found.append(p);
    }
    return found;
}

class MachineCheck : public ::testing::Test {
protected:
    void SetUp() override {
        metersim::Options o;
        o.records = 1;
        m_sim = std::make_unique<metersim::MeterSimulator>(o);
        ASSERT_TRUE(m_sim->Start());
        m_port = m_sim->SlavePath();
    }

    std::unique_ptr<metersim::MeterSimulator> m_sim;
    QString m_port;
};

TEST_F(MachineCheck, AHealthyPortHasNoProblems) {
    const MachineFacts facts = CollectMachineFacts({m_port});
    const DeviceFacts* device = nullptr;
    for (const DeviceFacts& d : facts.devices) {
        if (d.path == m_port)
            device = &d;
    }
    ASSERT_NE(device, nullptr);
    EXPECT_TRUE(device->exists);
    EXPECT_TRUE(device->isCharDevice);
    EXPECT_EQ(device->canOpen, access(m_port.toLocal8Bit().constData(), R_OK | W_OK) == 0);
    EXPECT_TRUE(device->holders.isEmpty()); // this process does not count
    EXPECT_FALSE(facts.user.name.isEmpty());
    EXPECT_FALSE(facts.user.groupsNow.isEmpty());
    if (device->canOpen) {
        EXPECT_TRUE(ProblemsOf(BuildDoctorReport(facts), m_port).isEmpty());
    }
    // Named twice, listed once.
    EXPECT_EQ(CollectMachineFacts({m_port, m_port}).devices.size(), facts.devices.size());
}

TEST_F(MachineCheck, APortHeldByAnotherProcessNamesItAndHowToEndIt) {
    QProcess holder;
    holder.setStandardInputFile(m_port);
    holder.start(QStringLiteral("sleep"), {QStringLiteral("30")});
    ASSERT_TRUE(holder.waitForStarted());
    const qint64 pid = holder.processId();
    // Until the child has exec'd, its name is still ours.
    MachineFacts facts;
    for (int i = 0; i < 200; ++i) {
        facts = CollectMachineFacts({m_port});
        if (!facts.devices.isEmpty() && !facts.devices.back().holders.isEmpty() &&
            facts.devices.back().holders[0].name == QLatin1String("sleep"))
            break;
        QThread::msleep(10);
    }
    ASSERT_FALSE(facts.devices.isEmpty());
    const DeviceFacts& d = facts.devices.back();
    ASSERT_EQ(d.path, m_port);
    EXPECT_EQ(d.holders, (QList<ProcessRef>{{pid, QStringLiteral("sleep")}}));
    const QList<Problem> problems = ProblemsOf(BuildDoctorReport(facts), m_port);
    ASSERT_EQ(problems.size(), 1);
    EXPECT_EQ(problems[0].kind, ProblemKind::Held);
    EXPECT_EQ(problems[0].message,
              QStringLiteral("%1 is held by sleep (pid %2).").arg(m_port).arg(pid));
    EXPECT_TRUE(problems[0].fix.contains(QStringLiteral("kill %1").arg(pid)));
    holder.kill();
    holder.waitForFinished();
    EXPECT_TRUE(CollectMachineFacts({m_port}).devices.back().holders.isEmpty());
}

TEST_F(MachineCheck, TheMetersSideOfAPseudoTerminalIsItsPeerAndALinkNamesItsDevice) {
    // Seen from another process, this one (the simulator: the master, and the slave kept open)
    // is the line's other end: no holder to end.
    QTemporaryDir dir;
    const QString link = dir.filePath(QStringLiteral("meter"));
    ASSERT_TRUE(QFile::link(m_port, link));
    QProcess check;
    check.start(
        QStringLiteral(PM_BIN_DIR "/pm3200-cli"),
        {QStringLiteral("doctor"), QStringLiteral("--json"), QStringLiteral("--port"), link});
    ASSERT_TRUE(check.waitForFinished(30000));
    const QJsonObject report = QJsonDocument::fromJson(check.readAllStandardOutput()).object();
    QJsonObject device;
    for (const QJsonValue& d : report.value("devices").toArray()) {
        if (d.toObject().value("path").toString() == link)
            device = d.toObject();
    }
    ASSERT_FALSE(device.isEmpty());
    EXPECT_EQ(device.value("realPath").toString(), m_port);
    EXPECT_TRUE(device.value("holders").toArray().isEmpty());
    const QJsonArray peers = device.value("peers").toArray();
    ASSERT_EQ(peers.size(), 1);
    EXPECT_EQ(peers[0].toObject().value("pid").toInteger(), qint64(getpid()));
    for (const QJsonValue& p : report.value("problems").toArray())
        EXPECT_NE(p.toObject().value("kind").toString(), QStringLiteral("held"));

    // A process that holds the slave alone is a holder.
    QProcess reader;
    reader.setStandardInputFile(m_port);
    reader.start(QStringLiteral("sleep"), {QStringLiteral("30")});
    ASSERT_TRUE(reader.waitForStarted());
    QList<DeviceFacts> facts;
    for (int i = 0; i < 200; ++i) {
        facts = CollectPortFacts({link});
        if (!facts[0].holders.isEmpty() && facts[0].holders[0].name == QLatin1String("sleep"))
            break;
        QThread::msleep(10);
    }
    EXPECT_EQ(facts[0].holders, (QList<ProcessRef>{{reader.processId(), QStringLiteral("sleep")}}));
    reader.kill();
    reader.waitForFinished();
}

TEST_F(MachineCheck, AProcessThatEndedDuringTheScanIsNotAnUnseenOne) {
    // A /proc of its own: one process whose entries are gone (it ended), none hidden.
    QTemporaryDir proc;
    ASSERT_TRUE(QDir(proc.path()).mkpath(QStringLiteral("4711")));
    ProbeRoots roots;
    roots.proc = proc.path();
    const MachineFacts facts = CollectMachineFacts({m_port}, roots);
    EXPECT_EQ(facts.uninspectedProcesses, 0);
    EXPECT_TRUE(facts.devices.back().holders.isEmpty());
}

TEST_F(MachineCheck, APortTheUserMayNotOpenNamesTheGroupAndTheFix) {
    if (getuid() != 0)
        GTEST_SKIP() << "needs root to run the check as another user";
    const passwd* nobody = getpwnam("nobody");
    const group* dialout = getgrnam("dialout");
    if (!nobody || !dialout)
        GTEST_SKIP() << "no user nobody or group dialout";
    const uid_t uid = nobody->pw_uid;
    const gid_t gid = nobody->pw_gid;
    // The build may sit where the user cannot go (a clone under /root): the user runs a copy.
    const testsupport::ProgramCopy program(QStringLiteral(PM_BIN_DIR "/pm3200-cli"), uid, gid);
    if (program.Path().isEmpty())
        GTEST_SKIP() << "the program cannot be put where user nobody may run it: "
                     << program.Why().toStdString();
    // The pseudo-terminal as a serial adapter comes: root:dialout, 0660.
    const QByteArray native = m_port.toLocal8Bit();
    ASSERT_EQ(chown(native.constData(), 0, dialout->gr_gid), 0);
    ASSERT_EQ(chmod(native.constData(), 0660), 0);

    struct Run {
        QStringList args;
        int code;
    };
    // Problems found: exit code 1 (the probe's failure among them).
    for (const Run& run : {Run{{"doctor", "--json", "--port", m_port}, 1},
                           Run{{"doctor", "--json", "--probe", m_port}, 1}}) {
        SCOPED_TRACE(run.args.join(' ').toStdString());
        QProcess check;
        check.setProgram(program.Path());
        check.setArguments(run.args);
        check.setChildProcessModifier([uid, gid] {
            // Between fork and exec: only plain system calls.
            if (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0)
                _exit(99);
        });
        check.start();
        ASSERT_TRUE(check.waitForFinished(30000));
        ASSERT_EQ(check.exitCode(), run.code) << check.readAllStandardError().toStdString();
        QJsonParseError error;
        const QJsonObject report =
            QJsonDocument::fromJson(check.readAllStandardOutput(), &error).object();
        ASSERT_EQ(error.error, QJsonParseError::NoError);
        EXPECT_EQ(report.value("user").toObject().value("name").toString(),
                  QStringLiteral("nobody"));
        QJsonObject device;
        for (const QJsonValue& d : report.value("devices").toArray()) {
            if (d.toObject().value("path").toString() == m_port)
                device = d.toObject();
        }
        EXPECT_FALSE(device.value("canOpen").toBool(true));
        EXPECT_EQ(device.value("group").toString(), QStringLiteral("dialout"));
        EXPECT_FALSE(device.value("inGroup").toBool(true));
        QStringList kinds;
        QString fixes;
        for (const QJsonValue& p : report.value("problems").toArray()) {
            if (p.toObject().value("device").toString() != m_port)
                continue;
            kinds << p.toObject().value("kind").toString();
            fixes += p.toObject().value("fix").toString();
        }
        QStringList expected{QStringLiteral("not-in-group")};
        if (run.args.contains(QStringLiteral("--probe"))) {
            expected << QStringLiteral("probe-not-opened");
            EXPECT_EQ(report.value("probe").toObject().value("error").toString(),
                      QStringLiteral("permission denied"));
        }
        EXPECT_EQ(kinds, expected);
        EXPECT_TRUE(fixes.contains(QStringLiteral("sudo usermod -aG dialout $USER")));
    }
    // The probe never wrote to the port it could not open.
    EXPECT_EQ(m_sim->BytesReceived(), 0u);
}

} // namespace
} // namespace doctor

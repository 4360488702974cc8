// pm3200-cli server init / add-team / add-technician and pm3200-cli sync, as processes.
#include "TeamSyncSupport.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>

using namespace teamtest;

namespace {

struct CliRun {
    int code = -1;
    QString out, err;
};

class TeamCliTest : public TeamServerTest {
protected:
    CliRun Cli(const QStringList& args, const QByteArray& input = {}) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_DATA_HOME"), m_home.path());
        env.insert(QStringLiteral("PGPASSFILE"), m_pg.Dir() + QStringLiteral("/pgpass"));
        // No desktop secret store in the test: the password comes from libpq's password file.
        env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(PM_BIN_DIR "/pm3200-cli"), args);
        p.write(input);
        p.closeWriteChannel();
        CliRun r;
        if (!p.waitForFinished(60000))
            return r;
        r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.out = QString::fromUtf8(p.readAllStandardOutput());
        r.err = QString::fromUtf8(p.readAllStandardError());
        return r;
    }
    QStringList Admin() const {
        return {QStringLiteral("--server"), m_pg.Admin().conninfo, QStringLiteral("--tls-off")};
    }
    QTemporaryDir m_home;
};

TEST_F(TeamCliTest, AnAdministratorSetsUpTheServerAndATechnicianSyncs) {
    CliRun r = Cli(QStringList{QStringLiteral("server"), QStringLiteral("init")} + Admin());
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    r = Cli(QStringList{QStringLiteral("server"), QStringLiteral("init")} + Admin());
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    r = Cli(
        QStringList{QStringLiteral("server"), QStringLiteral("add-team"), QStringLiteral("east")} +
        Admin());
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QLatin1String("added"))) << r.out.toStdString();
    r = Cli(QStringList{QStringLiteral("server"), QStringLiteral("add-technician"),
                        QStringLiteral("dana"), QStringLiteral("--team"), QStringLiteral("east"),
                        QStringLiteral("--password-stdin")} +
                Admin(),
            "s3cret-dana\n");
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_FALSE((r.out + r.err).contains(QLatin1String("s3cret")));
    QFile pass(m_pg.Dir() + QStringLiteral("/pgpass"));
    ASSERT_TRUE(pass.open(QIODevice::Append));
    pass.write("*:*:*:dana:s3cret-dana\n");
    pass.close();
    pass.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    // dana's library: one download.
    {
        library::CResultsLibrary lib;
        ASSERT_TRUE(lib.Open(m_home.filePath(QStringLiteral("pm3200/library.sqlite"))));
        library::Source s;
        qint64 source = 0;
        ASSERT_TRUE(lib.AddSource(s, &source));
        const std::vector<MeasurementRecord> records{Rec(1), Rec(2), Rec(3)};
        ASSERT_TRUE(lib.StoreRecords(source, records, QDateTime::currentDateTimeUtc(), nullptr));
    }
    const QString dana = m_pg.Technician(QStringLiteral("dana")).conninfo;
    r = Cli({QStringLiteral("sync"), QStringLiteral("--server"), dana, QStringLiteral("--ca"),
             m_pg.CaFile(), QStringLiteral("--json")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QJsonObject j = QJsonDocument::fromJson(r.out.toUtf8()).object();
    EXPECT_EQ(j.value(QStringLiteral("team")).toString(), QStringLiteral("east"));
    EXPECT_EQ(j.value(QStringLiteral("pushed_new")).toInt(), 3);
    EXPECT_EQ(ServerCount("records"), 3);
    EXPECT_TRUE(
        m_pg.Scalar(QStringLiteral("SELECT rolpassword FROM pg_authid WHERE rolname = 'dana'"))
            .startsWith(QLatin1String("SCRAM-SHA-256$")));

    // The server set for this user, as the window saves it.
    teamsync::ServerSettings saved = m_pg.Technician(QStringLiteral("dana"));
    ASSERT_TRUE(teamsync::WriteServerSettings(
        m_home.filePath(QStringLiteral("pm3200/teamserver.ini")), saved));
    r = Cli({QStringLiteral("sync")});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QLatin1String("Synced with team east as dana")))
        << r.out.toStdString();
}

TEST_F(TeamCliTest, ExitCodesTellUnreachableFromRefusedFromWrongUse) {
    AddTechnician(QStringLiteral("alice"));
    const auto alice = m_pg.Technician(QStringLiteral("alice"));
    struct Case {
        QStringList args;
        int code;
    } cases[] = {
        {{QStringLiteral("sync")}, 2}, // no server set
        {{QStringLiteral("sync"), QStringLiteral("--server"),
          QStringLiteral("host=localhost port=%1 user=alice").arg(pgtest::FreePort()),
          QStringLiteral("--ca"), m_pg.CaFile()},
         7},
        {{QStringLiteral("sync"), QStringLiteral("--server"),
          QStringLiteral("host=127.0.0.1 port=%1 user=alice dbname=postgres").arg(m_pg.Port()),
          QStringLiteral("--ca"), m_pg.CaFile()},
         8},
        {{QStringLiteral("sync"), QStringLiteral("--server"),
          alice.conninfo + QStringLiteral(" sslmode=require")},
         2},
        {{QStringLiteral("sync"), QStringLiteral("--server"),
          QStringLiteral("host=localhost port=%1 user=nobody dbname=postgres").arg(m_pg.Port()),
          QStringLiteral("--ca"), m_pg.CaFile()},
         8},
        {{QStringLiteral("server"), QStringLiteral("add-technician"), QStringLiteral("x")}, 2},
        {{QStringLiteral("server"), QStringLiteral("frobnicate")}, 2},
    };
    for (const Case& c : cases) {
        const CliRun r = Cli(c.args);
        EXPECT_EQ(r.code, c.code) << c.args.join(QLatin1Char(' ')).toStdString() << "\n"
                                  << r.err.toStdString();
    }
}

} // namespace

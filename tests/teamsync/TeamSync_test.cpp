// Syncing results libraries through a real PostgreSQL server that the test starts.
#include "TeamSyncSupport.h"

#include "teamsync/PgConnection.h"
#include "teamsync/ServerAdmin.h"

#include <QThread>
#include <QUuid>

using namespace teamtest;
using teamsync::SyncFailure;
using teamsync::SyncOutcome;
using teamsync::SyncReport;

namespace {

#define ASSERT_SYNCED(expr)                                                                        \
    do {                                                                                           \
        const SyncOutcome synced_ = (expr);                                                        \
        ASSERT_TRUE(synced_) << synced_.Detail().toStdString();                                    \
    } while (0)

TEST_F(TeamServerTest, TwoLibrariesWithDistinctRecordsSyncToTheUnionOnBoth) {
    AddTechnician(QStringLiteral("alice"));
    AddTechnician(QStringLiteral("bob"));
    Laptop a, b;
    a.Download(0, 50);
    b.Download(1000, 30);
    SyncReport ra, rb;
    ASSERT_SYNCED(a.Sync(m_pg.Technician(QStringLiteral("alice")), &ra));
    EXPECT_EQ(ra.team, QStringLiteral("north"));
    EXPECT_EQ(ra.pushedNew, 50);
    ASSERT_SYNCED(b.Sync(m_pg.Technician(QStringLiteral("bob")), &rb));
    EXPECT_EQ(rb.applied.added, 50);
    ASSERT_SYNCED(a.Sync(m_pg.Technician(QStringLiteral("alice")), &ra));
    EXPECT_EQ(ra.applied.added, 30);
    EXPECT_EQ(a.Count(), 80);
    EXPECT_EQ(b.Count(), 80);
    EXPECT_EQ(ServerCount("records"), 80);
    // bob's copy of alice's record says where it came from.
    std::vector<library::Source> sources;
    ASSERT_TRUE(b.Lib().SourcesOf(b.Find(7).id, &sources));
    ASSERT_EQ(sources.size(), 1u);
    EXPECT_EQ(sources[0].kind, library::SourceKind::TeamServer);
    EXPECT_EQ(sources[0].port, QStringLiteral("alice"));
    EXPECT_EQ(sources[0].path,
              QUuid::fromRfc4122(a.Side().DeviceId()).toString(QUuid::WithoutBraces));
    // Records received are not pushed back, and nothing new is nothing moved.
    ASSERT_SYNCED(b.Sync(m_pg.Technician(QStringLiteral("bob")), &rb));
    EXPECT_EQ(rb.pushed, 0);
    EXPECT_EQ(rb.pulled, 0);
    ExpectGapFree();
}

TEST_F(TeamServerTest, ARetriedPushAddsNothing) {
    AddTechnician(QStringLiteral("alice"));
    Laptop a;
    a.Download(0, 25);
    const auto alice = m_pg.Technician(QStringLiteral("alice"));
    ASSERT_SYNCED(a.Sync(alice));
    // The reply of that push was lost: the library sends it all again.
    QSqlQuery q(a.Lib().Database());
    ASSERT_TRUE(
        q.exec(QStringLiteral("UPDATE sync_state SET value = '0' WHERE key LIKE 'push:%'")));
    ASSERT_TRUE(q.exec(QStringLiteral("DELETE FROM sync_pushed")));
    SyncReport r;
    ASSERT_SYNCED(a.Sync(alice, &r));
    EXPECT_EQ(r.pushed, 25);
    EXPECT_EQ(r.pushedNew, 0);
    EXPECT_EQ(ServerCount("records"), 25);
    EXPECT_EQ(ServerCount("sightings"), 25);
    EXPECT_EQ(m_pg.Scalar(QStringLiteral("SELECT last_seq FROM pm3200.team_counters")),
              QStringLiteral("25"));
    ExpectGapFree();
}

TEST_F(TeamServerTest, TheSameRecordFromTwoDevicesIsOneRecordWithTwoSightings) {
    AddTechnician(QStringLiteral("alice"));
    AddTechnician(QStringLiteral("bob"));
    Laptop a, b;
    a.Download(0, 10);
    b.Download(5, 10); // 5..9 in both
    ASSERT_SYNCED(a.Sync(m_pg.Technician(QStringLiteral("alice"))));
    SyncReport rb;
    ASSERT_SYNCED(b.Sync(m_pg.Technician(QStringLiteral("bob")), &rb));
    EXPECT_EQ(rb.applied.added, 5);
    EXPECT_EQ(rb.applied.seen, 5);
    ASSERT_SYNCED(a.Sync(m_pg.Technician(QStringLiteral("alice"))));
    EXPECT_EQ(ServerCount("records"), 15);
    EXPECT_EQ(ServerCount("sightings"), 20);
    EXPECT_EQ(a.Count(), 15);
    EXPECT_EQ(b.Count(), 15);
    std::vector<library::Source> sources;
    ASSERT_TRUE(a.Lib().SourcesOf(a.Find(7).id, &sources));
    EXPECT_EQ(sources.size(), 2u); // its own download and bob's
    ExpectGapFree();
}

TEST_F(TeamServerTest, TwoIdenticalReadingsOfOneDownloadAreTwoRecordsEverywhere) {
    AddTechnician(QStringLiteral("alice"));
    AddTechnician(QStringLiteral("bob"));
    Laptop a, b;
    a.DownloadOf({1, 1, 2}); // reading 1 twice: its first and second copy
    b.DownloadOf({1});       // bob has the first copy himself
    ASSERT_SYNCED(a.Sync(m_pg.Technician(QStringLiteral("alice"))));
    SyncReport rb;
    ASSERT_SYNCED(b.Sync(m_pg.Technician(QStringLiteral("bob")), &rb));
    ASSERT_SYNCED(a.Sync(m_pg.Technician(QStringLiteral("alice"))));
    EXPECT_EQ(ServerCount("records"), 3);
    EXPECT_EQ(ServerCount("sightings"), 4); // bob's first copy is alice's first copy
    EXPECT_EQ(a.Count(), 3);
    EXPECT_EQ(b.Count(), 3);
    QSqlQuery q(b.Lib().Database());
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT group_concat(occurrence) FROM (SELECT occurrence "
                                      "FROM records ORDER BY test_time, occurrence)")));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("1,2,1"));
    ExpectGapFree();
}

TEST_F(TeamServerTest, EditsRemovalsAndMeterDeletionsTravelAndTheLatestEditWins) {
    AddTechnician(QStringLiteral("alice"));
    AddTechnician(QStringLiteral("bob"));
    const auto alice = m_pg.Technician(QStringLiteral("alice"));
    const auto bob = m_pg.Technician(QStringLiteral("bob"));
    Laptop a, b;
    a.Download(0, 6);
    ASSERT_SYNCED(a.Sync(alice));
    ASSERT_SYNCED(b.Sync(bob));
    ASSERT_EQ(b.Count(), 6);

    ASSERT_TRUE(a.Lib().UpdateCell(a.Find(1).id, COL_DESCRIPTION, gbk::FromUtf8("阿里斯")));
    ASSERT_TRUE(a.Lib().UpdateCell(a.Find(2).id, COL_NO, "A-2"));
    QThread::msleep(5); // bob's edit of record 1 is the later one
    ASSERT_TRUE(b.Lib().UpdateCell(b.Find(1).id, COL_DESCRIPTION, "bob was here"));
    const qint64 removed[] = {a.Find(3).id};
    ASSERT_TRUE(a.Lib().RemoveRecords(removed));
    const qint64 marked[] = {a.Find(4).id};
    const QDateTime when = QDateTime(QDate(2026, 2, 3), QTime(4, 5, 6), Qt::UTC);
    ASSERT_TRUE(a.Lib().MarkDeletedInMeter(marked, when));

    ASSERT_SYNCED(a.Sync(alice));
    SyncReport rb;
    ASSERT_SYNCED(b.Sync(bob, &rb));
    EXPECT_EQ(rb.applied.removed, 1);
    EXPECT_EQ(rb.applied.marked, 1);
    SyncReport ra;
    ASSERT_SYNCED(a.Sync(alice, &ra));
    EXPECT_EQ(ra.applied.edited, 1);

    for (Laptop* l : {&a, &b}) {
        EXPECT_EQ(l->Find(1).cells[COL_DESCRIPTION], QByteArray("bob was here"));
        EXPECT_EQ(l->Find(2).cells[COL_NO], QByteArray("A-2"));
        EXPECT_EQ(l->Find(3).id, 0);
        EXPECT_EQ(l->Find(4).deletedInMeter, when);
        EXPECT_EQ(l->Count(), 5);
    }
    // The edits are kept, not overwritten.
    EXPECT_EQ(ServerCount("edits"), 3);
    ExpectGapFree();
}

TEST_F(TeamServerTest, ATeamSeesNothingOfAnotherTeam) {
    AddTechnician(QStringLiteral("alice"), QStringLiteral("north"));
    AddTechnician(QStringLiteral("zoe"), QStringLiteral("south"));
    Laptop a, z;
    a.Download(0, 10);
    z.Download(0, 4); // the same records in another team are that team's own
    ASSERT_SYNCED(a.Sync(m_pg.Technician(QStringLiteral("alice"))));
    SyncReport rz;
    ASSERT_SYNCED(z.Sync(m_pg.Technician(QStringLiteral("zoe")), &rz));
    EXPECT_EQ(rz.team, QStringLiteral("south"));
    EXPECT_EQ(rz.pulled, 0);
    EXPECT_EQ(z.Count(), 4);
    SyncReport ra;
    ASSERT_SYNCED(a.Sync(m_pg.Technician(QStringLiteral("alice")), &ra));
    EXPECT_EQ(ra.pulled, 0);
    EXPECT_EQ(ServerCount("records"), 14);
}

// Statements a technician tries on their own connection.
SyncOutcome AsTechnician(pgtest::CPgCluster& pg, const QString& login, const char* sql,
                         const teamsync::PgParams& params = {}) {
    teamsync::CPgConnection db;
    SyncOutcome o = teamsync::ConnectTo(db, pg.Technician(login), QByteArray());
    if (!o)
        return o;
    return db.Exec(sql, params);
}

TEST_F(TeamServerTest, ATechnicianCannotPushAsAnotherDeviceNorTouchTheTables) {
    AddTechnician(QStringLiteral("alice"));
    AddTechnician(QStringLiteral("mallory"));
    Laptop a;
    a.Download(0, 3);
    ASSERT_SYNCED(a.Sync(m_pg.Technician(QStringLiteral("alice"))));

    // alice's device, pushed by mallory: refused, nothing stored.
    teamsync::PgParams p;
    p.AddUuid(a.Side().DeviceId());
    p.AddSmallintArray({1}, {});
    p.AddArray(teamsync::OID_BYTEA, {QByteArray(32, 'x')});
    p.AddBigintArray({1});
    for (int i = 0; i < 6; ++i)
        p.AddArray(teamsync::OID_BYTEA, {QByteArray("c")});
    p.AddSmallintArray({0}, {true});
    p.AddArray(teamsync::OID_BYTEA, {QByteArray()});
    p.AddIntArray({1});
    p.AddArray(teamsync::OID_TEXT, {QByteArray("uid")});
    SyncOutcome o = AsTechnician(
        m_pg, QStringLiteral("mallory"),
        "SELECT pm3200.push($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $13, $14)", p);
    EXPECT_EQ(o.Kind(), SyncFailure::Refused) << o.Detail().toStdString();
    EXPECT_EQ(o.SqlState(), QStringLiteral("42501"));
    EXPECT_EQ(ServerCount("records"), 3);

    const char* const forbidden[] = {
        "SELECT * FROM pm3200.records",
        "INSERT INTO pm3200.teams (name) VALUES ('mine')",
        "UPDATE pm3200.team_counters SET last_seq = 0",
        "DELETE FROM pm3200.sightings",
        "SELECT pm3200.add_technician('eve', 'north', NULL)",
        "SELECT pm3200.add_team('mine')",
        "CREATE TABLE pm3200.mine (x int)",
    };
    for (const char* sql : forbidden) {
        o = AsTechnician(m_pg, QStringLiteral("mallory"), sql);
        EXPECT_EQ(o.Kind(), SyncFailure::Refused) << sql << ": " << o.Detail().toStdString();
    }
    EXPECT_EQ(m_pg.Scalar(QStringLiteral("SELECT last_seq FROM pm3200.team_counters")),
              QStringLiteral("3"));
}

TEST_F(TeamServerTest, TlsChecksTheHostNameAndIsNeverWeakenedQuietly) {
    AddTechnician(QStringLiteral("alice"));
    Laptop a;
    a.Download(0, 2);
    auto s = m_pg.Technician(QStringLiteral("alice"));
    // The certificate is for "localhost"; 127.0.0.1 is the same server under another name.
    s.conninfo.replace(QStringLiteral("host=localhost"), QStringLiteral("host=127.0.0.1"));
    SyncOutcome o = a.Sync(s);
    EXPECT_EQ(o.Kind(), SyncFailure::Tls) << o.Detail().toStdString();

    struct Case {
        const char* conninfo;
        bool tlsOff;
    } refused[] = {
        {"host=localhost port=1 user=alice sslmode=require", false},
        {"host=localhost port=1 user=alice sslmode=prefer", false},
        {"postgresql://alice@localhost:1/postgres?sslmode=verify-ca", false},
        {"host=db.example.org port=1 user=alice", true},
        {"host=localhost port=1 user=alice password=hunter2", false},
        {"host=localhost port=1 user=alice dbname='unterminated", false},
    };
    for (const Case& c : refused) {
        teamsync::ServerSettings bad;
        bad.conninfo = QString::fromLatin1(c.conninfo);
        bad.tlsOff = c.tlsOff;
        o = a.Sync(bad);
        EXPECT_EQ(o.Kind(), SyncFailure::Settings) << c.conninfo;
        EXPECT_FALSE(o.Detail().contains(QLatin1String("hunter2"))) << c.conninfo;
    }
    // Without the CA, the server's certificate is not trusted.
    s = m_pg.Technician(QStringLiteral("alice"));
    s.caFile = m_pg.Dir() + QStringLiteral("/server.crt");
    o = a.Sync(s);
    EXPECT_EQ(o.Kind(), SyncFailure::Tls) << o.Detail().toStdString();
    EXPECT_EQ(ServerCount("records"), 0);
}

TEST_F(TeamServerTest, AServerNobodyAnswersOnIsUnreachableAndTheLibraryKeepsItsChanges) {
    AddTechnician(QStringLiteral("alice"));
    Laptop a;
    a.Download(0, 5);
    SyncOutcome o = a.Sync(m_pg.Technician(QStringLiteral("alice"), pgtest::FreePort()));
    EXPECT_EQ(o.Kind(), SyncFailure::Unreachable) << o.Detail().toStdString();
    SyncReport r;
    ASSERT_SYNCED(a.Sync(m_pg.Technician(QStringLiteral("alice")), &r));
    EXPECT_EQ(r.pushedNew, 5);
}

TEST_F(TeamServerTest, InitAgainChangesNothingAndKeepsTheData) {
    AddTechnician(QStringLiteral("alice"));
    Laptop a;
    a.Download(0, 4);
    ASSERT_SYNCED(a.Sync(m_pg.Technician(QStringLiteral("alice"))));
    teamsync::CPgConnection db;
    ASSERT_SYNCED(teamsync::ConnectTo(db, m_pg.Admin(), QByteArray()));
    ASSERT_SYNCED(teamsync::InitServer(db));
    ASSERT_SYNCED(teamsync::InitServer(db));
    EXPECT_EQ(ServerCount("records"), 4);
    bool created = true;
    ASSERT_SYNCED(teamsync::AddTeam(db, QStringLiteral("north"), &created));
    EXPECT_FALSE(created);
    // A login in another team, or a role that is no technician, is refused.
    SyncOutcome o =
        teamsync::AddTechnician(db, QStringLiteral("alice"), QStringLiteral("south"), {}, &created);
    EXPECT_FALSE(o);
    ASSERT_SYNCED(teamsync::AddTeam(db, QStringLiteral("south"), &created));
    o = teamsync::AddTechnician(db, QStringLiteral("alice"), QStringLiteral("south"), {}, &created);
    EXPECT_FALSE(o);
    o = teamsync::AddTechnician(db, QStringLiteral("postgres"), QStringLiteral("south"), {},
                                &created);
    EXPECT_FALSE(o);
    // A name that needs quoting is a name, not SQL.
    const QString odd = QStringLiteral("o'brien\"; DROP TABLE pm3200.records; --");
    ASSERT_SYNCED(teamsync::AddTechnician(db, odd, QStringLiteral("south"), "pw", &created));
    EXPECT_TRUE(created);
    EXPECT_EQ(ServerCount("records"), 4);
    // Only the verifier reached the server.
    EXPECT_TRUE(
        m_pg.Scalar(QStringLiteral("SELECT rolpassword FROM pg_authid WHERE rolname = 'alice'"))
            .startsWith(QLatin1String("SCRAM-SHA-256$")));
}

} // namespace

#pragma once
// What the team server's tests share: a cluster per test, laptops (a results library each, with
// the sync's local side), records made from a number, and counts on the server.
#include "PgCluster.h"
#include "library/ResultsLibrary.h"
#include "teamsync/LibraryLocalSide.h"
#include "teamsync/SyncEngine.h"
#include "text/GbkCodec.h"

#include <QDateTime>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace teamtest {

// Record number i: distinct cells for every i.
inline MeasurementRecord Rec(int i, const char* description = "") {
    MeasurementRecord r;
    const QDateTime t = QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC).addSecs(i);
    r[COL_NO] = QByteArray::number(i % 1000 + 1);
    r[COL_WAVELENGTH] = (i % 3 == 0) ? QByteArray("1310") : QByteArray("1550");
    r[COL_LINEAR] = QByteArray::number(10.0 + (i % 97) * 0.01, 'f', 2) + "uW";
    r[COL_LOG] = QByteArray::number(-20.0 - (i % 89) * 0.01, 'f', 2);
    r[COL_TEST_TIME] = t.toString(QStringLiteral("yyyy/MM/dd hh:mm:ss")).toLatin1();
    r[COL_DESCRIPTION] = gbk::FromUtf8(description);
    return r;
}

// One technician's laptop: a library in a folder of its own.
class Laptop {
public:
    Laptop() : m_side(m_dir.filePath(QStringLiteral("library.sqlite"))) {
        const teamsync::SyncOutcome o = m_side.Prepare();
        EXPECT_TRUE(o) << o.Detail().toStdString();
    }
    library::CResultsLibrary& Lib() { return m_side.Library(); }
    teamsync::CLibraryLocalSide& Side() { return m_side; }
    QString Path() const { return m_dir.filePath(QStringLiteral("library.sqlite")); }

    // A history download of these records (Rec(i) of each number, repeats allowed).
    void DownloadOf(std::initializer_list<int> numbers) {
        library::Source s;
        s.kind = library::SourceKind::HistoryDownload;
        s.port = QStringLiteral("/dev/ttyUSB0");
        qint64 source = 0;
        EXPECT_TRUE(Lib().AddSource(s, &source));
        std::vector<MeasurementRecord> records;
        for (int i : numbers)
            records.push_back(Rec(i));
        EXPECT_TRUE(Lib().StoreRecords(source, records, QDateTime::currentDateTimeUtc(), nullptr));
    }
    // A history download of records first..first+count-1.
    std::vector<qint64> Download(int first, int count, const char* description = "") {
        library::Source s;
        s.kind = library::SourceKind::HistoryDownload;
        s.port = QStringLiteral("/dev/ttyUSB0");
        s.startedAt = QDateTime::currentDateTimeUtc();
        qint64 source = 0;
        EXPECT_TRUE(Lib().AddSource(s, &source));
        std::vector<MeasurementRecord> records;
        for (int i = first; i < first + count; ++i)
            records.push_back(Rec(i, description));
        std::vector<qint64> ids;
        const Outcome o =
            Lib().StoreRecords(source, records, QDateTime::currentDateTimeUtc(), &ids);
        EXPECT_TRUE(o) << o.Detail().toStdString();
        return ids;
    }
    // The record with the cells of Rec(i), or an invalid one.
    library::LibraryRecord Find(int i) {
        const MeasurementRecord want = Rec(i);
        QSqlQuery q(Lib().Database());
        q.prepare(QStringLiteral("SELECT id FROM records WHERE test_time = ? AND wavelength = ?"));
        q.addBindValue(want[COL_TEST_TIME]);
        q.addBindValue(want[COL_WAVELENGTH]);
        std::vector<library::LibraryRecord> found;
        if (q.exec() && q.next()) {
            const qint64 id[] = {q.value(0).toLongLong()};
            EXPECT_TRUE(Lib().ReadRecords(id, &found));
        }
        return found.empty() ? library::LibraryRecord() : found.front();
    }
    qint64 Count() { return Lib().RecordCount(); }

    teamsync::SyncOutcome Sync(const teamsync::ServerSettings& s,
                               teamsync::SyncReport* report = nullptr,
                               const teamsync::SyncLimits& limits = {}) {
        teamsync::SyncReport r;
        const teamsync::SyncOutcome o = teamsync::RunSync(m_side, s, QByteArray(), &r, limits);
        if (report)
            *report = r;
        return o;
    }

private:
    QTemporaryDir m_dir;
    teamsync::CLibraryLocalSide m_side;
};

class TeamServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        const QString why = pgtest::CPgCluster::Unavailable();
        if (!why.isEmpty())
            GTEST_SKIP() << why.toStdString();
        QString error;
        ASSERT_TRUE(m_pg.Start(&error)) << error.toStdString();
    }
    void AddTechnician(const QString& login, const QString& team = QStringLiteral("north")) {
        QString error;
        ASSERT_TRUE(m_pg.AddTechnician(login, team, &error)) << error.toStdString();
    }
    qint64 ServerCount(const char* table) {
        return m_pg
            .Scalar(QStringLiteral("SELECT count(*) FROM pm3200.%1").arg(QLatin1String(table)))
            .toLongLong();
    }
    // Every sequence number of the team given once, none missing: 1..n.
    void ExpectGapFree() {
        const QString all = QStringLiteral(
            "SELECT seq, team_id FROM pm3200.sightings UNION ALL SELECT seq, team_id FROM "
            "pm3200.edits UNION ALL SELECT seq, team_id FROM pm3200.removals");
        EXPECT_EQ(m_pg.Scalar(QStringLiteral("SELECT count(*) FROM (%1) a WHERE seq < 1 OR seq > "
                                             "(SELECT last_seq FROM pm3200.team_counters c WHERE "
                                             "c.team_id = a.team_id)")
                                  .arg(all)),
                  QStringLiteral("0"));
        EXPECT_EQ(m_pg.Scalar(
                      QStringLiteral("SELECT count(DISTINCT (team_id, seq)) FROM (%1) a").arg(all)),
                  m_pg.Scalar(QStringLiteral(
                      "SELECT coalesce(sum(last_seq), 0) FROM pm3200.team_counters")));
        EXPECT_EQ(m_pg.Scalar(QStringLiteral("SELECT count(*) FROM (%1) a").arg(all)),
                  m_pg.Scalar(QStringLiteral(
                      "SELECT coalesce(sum(last_seq), 0) FROM pm3200.team_counters")));
    }

    pgtest::CPgCluster m_pg;
};

} // namespace teamtest

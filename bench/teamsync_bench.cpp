// The team server on loopback (a throwaway cluster, TLS verify-full, as the tests start it):
// push of 100k records from one library, pull of them into another, each next to psql's \copy
// of the same rows (in and out of a table of the same columns), and a sync with nothing new.
// Reported per iteration; each push starts from a fresh library with records new to the server.
#include "CoreBenchMain.h"

#include "PgCluster.h"
#include "library/ResultsLibrary.h"
#include "teamsync/LibraryLocalSide.h"
#include "teamsync/LocalSide.h"
#include "teamsync/SyncEngine.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

namespace {

constexpr int kRecords = 100000;

MeasurementRecord Rec(int i) {
    MeasurementRecord r;
    r[COL_NO] = QByteArray::number(i % 1000 + 1);
    r[COL_WAVELENGTH] = (i % 3 == 0) ? QByteArray("1310") : QByteArray("1550");
    r[COL_LINEAR] = QByteArray::number(10.0 + (i % 97) * 0.01, 'f', 2) + "uW";
    r[COL_LOG] = QByteArray::number(-20.0 - (i % 89) * 0.01, 'f', 2);
    r[COL_TEST_TIME] = QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC)
                           .addSecs(i)
                           .toString(QStringLiteral("yyyy/MM/dd hh:mm:ss"))
                           .toLatin1();
    return r;
}

pgtest::CPgCluster& Cluster() {
    static std::unique_ptr<pgtest::CPgCluster> pg = [] {
        auto c = std::make_unique<pgtest::CPgCluster>();
        QString error;
        if (!c->Start(&error) ||
            !c->AddTechnician(QStringLiteral("alice"), QStringLiteral("north")) ||
            !c->AddTechnician(QStringLiteral("bob"), QStringLiteral("north"))) {
            std::fprintf(stderr, "no cluster: %s\n", qPrintable(error));
            std::exit(1);
        }
        return c;
    }();
    return *pg;
}

struct Laptop {
    QTemporaryDir dir;
    teamsync::CLibraryLocalSide side{dir.filePath(QStringLiteral("library.sqlite"))};
    void Download(int first, int count) {
        (void)side.Prepare();
        library::Source s;
        qint64 source = 0;
        (void)side.Library().AddSource(s, &source);
        std::vector<MeasurementRecord> records;
        for (int i = first; i < first + count; ++i)
            records.push_back(Rec(i));
        (void)side.Library().StoreRecords(source, records, QDateTime::currentDateTimeUtc(),
                                          nullptr);
    }
};

int g_nextFirst = 0;

void BM_Push100k(benchmark::State& state) {
    pgtest::CPgCluster& pg = Cluster();
    int team = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // A team of its own: the sync pushes, and has nothing to pull.
        const QString login = QStringLiteral("pusher%1").arg(team);
        (void)pg.AddTechnician(login, QStringLiteral("push%1").arg(team++));
        Laptop a;
        a.Download(g_nextFirst, kRecords);
        g_nextFirst += kRecords;
        state.ResumeTiming();
        teamsync::SyncReport r;
        const teamsync::SyncOutcome o = teamsync::RunSync(a.side, pg.Technician(login), {}, &r);
        if (!o || r.pushedNew < kRecords)
            state.SkipWithError(qPrintable(o.Detail()));
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_Push100k)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_Pull100k(benchmark::State& state) {
    pgtest::CPgCluster& pg = Cluster();
    // Another device's 100k records on the server (pushed once, before the iterations).
    static bool pushed = [&] {
        Laptop a;
        a.Download(50000000, kRecords);
        teamsync::SyncReport r;
        return static_cast<bool>(
            teamsync::RunSync(a.side, pg.Technician(QStringLiteral("alice")), {}, &r));
    }();
    if (!pushed)
        state.SkipWithError("push failed");
    const qint64 before =
        pg.Scalar(QStringLiteral("SELECT last_seq FROM pm3200.team_counters")).toLongLong();
    for (auto _ : state) {
        state.PauseTiming();
        Laptop b;
        (void)b.side.Prepare();
        // Start at the 100k of the other device: the pull reads exactly them.
        QSqlQuery q(b.side.Library().Database());
        q.prepare(QStringLiteral("INSERT OR REPLACE INTO sync_state VALUES (?, ?)"));
        q.addBindValue(QStringLiteral("pull:") +
                       teamsync::ServerKey(pg.Technician(QStringLiteral("bob"))));
        q.addBindValue(QString::number(before - kRecords));
        (void)q.exec();
        state.ResumeTiming();
        teamsync::SyncReport r;
        const teamsync::SyncOutcome o =
            teamsync::RunSync(b.side, pg.Technician(QStringLiteral("bob")), {}, &r);
        if (!o || r.applied.added != kRecords)
            state.SkipWithError(o ? "not all pulled" : qPrintable(o.Detail()));
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_Pull100k)->Unit(benchmark::kMillisecond)->Iterations(2);

// psql's \copy of the same 100k rows (ident, cells, device, time) into a table of those columns
// and out of it again: what the client's work is measured against.
QString CsvOfRows(const QString& dir) {
    const QString path = dir + QStringLiteral("/rows.csv");
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return QString();
    for (int i = 0; i < kRecords; ++i) {
        const MeasurementRecord r = Rec(70000000 + i);
        f.write("\\\\x" + teamsync::RecordIdent(r, 1).toHex() + "," + r[COL_NO] + "," +
                r[COL_WAVELENGTH] + "," + r[COL_LINEAR] + "," + r[COL_LOG] + "," +
                r[COL_TEST_TIME] + ",,1,6f1c0b44-5c1e-4a39-9d0e-1a2b3c4d5e6f," +
                QByteArray::number(1767225600000LL + i) + "\n");
    }
    return path;
}

void BM_PsqlCopyIn100k(benchmark::State& state) {
    pgtest::CPgCluster& pg = Cluster();
    QTemporaryDir dir;
    const QString csv = CsvOfRows(dir.path());
    for (auto _ : state) {
        state.PauseTiming();
        pg.Psql({QStringLiteral("-c"),
                 QStringLiteral("DROP TABLE IF EXISTS copy_rows; CREATE TABLE copy_rows (ident "
                                "bytea PRIMARY KEY, no bytea, wavelength bytea, linear_power "
                                "bytea, log_power bytea, test_time bytea, description bytea, "
                                "occurrence integer, device uuid, seen_at_ms bigint)")});
        state.ResumeTiming();
        if (pg.Psql({QStringLiteral("-c"),
                     QStringLiteral("\\copy copy_rows FROM '%1' WITH (FORMAT csv)").arg(csv)}) != 0)
            state.SkipWithError("psql \\copy failed");
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_PsqlCopyIn100k)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_PsqlCopyOut100k(benchmark::State& state) {
    pgtest::CPgCluster& pg = Cluster();
    QTemporaryDir dir;
    for (auto _ : state) {
        if (pg.Psql({QStringLiteral("-c"),
                     QStringLiteral("\\copy copy_rows TO '%1/out.csv' WITH (FORMAT csv)")
                         .arg(dir.path())}) != 0)
            state.SkipWithError("psql \\copy failed");
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_PsqlCopyOut100k)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_SyncNothingNew(benchmark::State& state) {
    pgtest::CPgCluster& pg = Cluster();
    Laptop a;
    a.Download(90000000, 1000);
    const auto alice = pg.Technician(QStringLiteral("alice"));
    teamsync::SyncReport r;
    (void)teamsync::RunSync(a.side, alice, {}, &r);
    for (auto _ : state) {
        const teamsync::SyncOutcome o = teamsync::RunSync(a.side, alice, {}, &r);
        if (!o || r.pushed != 0)
            state.SkipWithError(qPrintable(o.Detail()));
    }
}
BENCHMARK(BM_SyncNothingNew)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

PM_CORE_BENCHMARK_MAIN();

#include "teamsync/SyncEngine.h"

#include "teamsync/PgConnection.h"

#include <span>

namespace teamsync {
namespace {

const char kPushSql[] =
    "SELECT pm3200.push($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $13, $14)";
const char kPullSql[] =
    "SELECT seq, kind, ident, device_id, technician, at_ms, no, wavelength, linear_power, "
    "log_power, test_time, description, col, text, occurrence, uid FROM pm3200.pull($1, $2, $3)";

SyncOutcome Push(CPgConnection& db, const QByteArray& device, std::span<const LocalChange> changes,
                 int* newOnServer) {
    std::vector<int> kinds, cols, occurrences;
    std::vector<bool> colNull;
    std::vector<qint64> at;
    std::vector<QByteArray> idents, texts, uids;
    std::array<std::vector<QByteArray>, MEASUREMENT_COLUMNS> cells;
    for (const LocalChange& c : changes) {
        if (c.kind == 0)
            continue;
        kinds.push_back(c.kind);
        idents.push_back(c.ident);
        at.push_back(c.atMs);
        const bool stored = c.kind == CHANGE_STORED;
        for (int col = 0; col < MEASUREMENT_COLUMNS; ++col) {
            // A byte string that is empty but not null stays empty (not NULL) on the server.
            QByteArray v = stored ? c.cells[col] : QByteArray();
            if (stored && v.isNull())
                v = QByteArray("");
            cells[static_cast<size_t>(col)].push_back(v);
        }
        cols.push_back(c.kind == CHANGE_EDIT ? c.column : 0);
        colNull.push_back(c.kind != CHANGE_EDIT);
        texts.push_back(c.kind == CHANGE_EDIT ? (c.text.isNull() ? QByteArray("") : c.text)
                                              : QByteArray());
        occurrences.push_back(stored ? c.occurrence : 1);
        uids.push_back(stored && !c.uid.isEmpty() ? c.uid.toUtf8() : QByteArray());
    }
    *newOnServer = 0;
    if (kinds.empty())
        return SyncOutcome::Success();
    PgParams p;
    p.AddUuid(device);
    p.AddSmallintArray(kinds, {});
    p.AddArray(OID_BYTEA, idents);
    p.AddBigintArray(at);
    p.AddArray(OID_BYTEA, cells[COL_NO]);
    p.AddArray(OID_BYTEA, cells[COL_WAVELENGTH]);
    p.AddArray(OID_BYTEA, cells[COL_LINEAR]);
    p.AddArray(OID_BYTEA, cells[COL_LOG]);
    p.AddArray(OID_BYTEA, cells[COL_TEST_TIME]);
    p.AddArray(OID_BYTEA, cells[COL_DESCRIPTION]);
    p.AddSmallintArray(cols, colNull);
    p.AddArray(OID_BYTEA, texts);
    p.AddIntArray(occurrences);
    p.AddArray(OID_TEXT, uids);
    PgRows rows;
    SyncOutcome o = db.Exec(kPushSql, p, &rows);
    if (o && rows.Rows() == 1)
        *newOnServer = static_cast<int>(rows.Bigint(0, 0));
    return o;
}

} // namespace

SyncOutcome ConnectTo(CPgConnection& db, const ServerSettings& settings,
                      const QByteArray& password) {
    PgKeywords keywords;
    SyncOutcome o = ConnectionKeywords(settings, password, &keywords);
    if (!o)
        return o;
    const std::chrono::milliseconds timeout(qMax(2, settings.timeoutSeconds) * 1000);
    db.SetStatementTimeout(timeout);
    return db.Connect(keywords, timeout);
}

SyncOutcome RunSync(ILocalSide& local, const ServerSettings& settings, const QByteArray& password,
                    SyncReport* report, const SyncLimits& limits) {
    // The library first: a download is never held up by a server that cannot be reached.
    SyncOutcome prepared = local.Prepare();
    if (!prepared)
        return prepared;
    CPgConnection db;
    db.SetStopFlag(limits.stop);
    SyncOutcome connected = ConnectTo(db, settings, password);
    if (!connected)
        return connected;
    return RunSyncOn(db, local, ServerKey(settings), report, limits);
}

SyncOutcome RunSyncOn(CPgConnection& db, ILocalSide& local, const QString& serverKey,
                      SyncReport* report, const SyncLimits& limits) {
    SyncReport r;
    SyncOutcome o = local.Prepare();
    if (!o)
        return o;
    {
        PgRows who;
        o = db.Exec("SELECT team, technician FROM pm3200.whoami()", PgParams(), &who);
        if (!o)
            return o;
        if (who.Rows() == 1) {
            r.team = QString::fromUtf8(who.Bytes(0, 0));
            r.technician = QString::fromUtf8(who.Bytes(0, 1));
        }
    }
    const QByteArray device = local.DeviceId();
    std::vector<LocalChange> changes;
    for (;;) {
        o = local.Pending(serverKey, qMax(1, limits.pushBatch), &changes);
        if (!o)
            break;
        if (changes.empty())
            break;
        // One local transaction may hold more changes than a push carries.
        const size_t batch = static_cast<size_t>(qMax(1, limits.pushBatch));
        for (size_t at = 0; at < changes.size() && o; at += batch) {
            const auto part =
                std::span<const LocalChange>(changes).subspan(at, qMin(batch, changes.size() - at));
            int added = 0;
            o = Push(db, device, part, &added);
            if (o) {
                for (const LocalChange& c : part)
                    r.pushed += c.kind != 0 ? 1 : 0;
                r.pushedNew += added;
            }
        }
        if (!o)
            break;
        o = local.Pushed(serverKey);
        if (!o)
            break;
    }
    if (!o) {
        *report = r;
        return o;
    }

    qint64 cursor = local.PullCursor(serverKey);
    std::vector<RemoteChange> page;
    for (;;) {
        PgParams p;
        p.AddUuid(device);
        p.AddBigint(cursor);
        p.AddInt(qMax(1, limits.pullPage));
        PgRows rows;
        o = db.Exec(kPullSql, p, &rows);
        if (!o)
            break;
        page.clear();
        page.reserve(static_cast<size_t>(rows.Rows()));
        qint64 next = cursor;
        for (int i = 0; i < rows.Rows(); ++i) {
            const int kind = rows.Smallint(i, 1);
            if (kind == 0) {
                next = rows.Bigint(i, 0);
                continue;
            }
            RemoteChange c;
            c.seq = rows.Bigint(i, 0);
            c.kind = kind;
            c.ident = rows.Bytes(i, 2);
            c.device = rows.Bytes(i, 3);
            c.technician = QString::fromUtf8(rows.Bytes(i, 4));
            c.atMs = rows.Bigint(i, 5);
            c.hasCells = !rows.IsNull(i, 7);
            c.cells[COL_NO] = rows.Bytes(i, 6);
            c.cells[COL_WAVELENGTH] = rows.Bytes(i, 7);
            c.cells[COL_LINEAR] = rows.Bytes(i, 8);
            c.cells[COL_LOG] = rows.Bytes(i, 9);
            c.cells[COL_TEST_TIME] = rows.Bytes(i, 10);
            c.cells[COL_DESCRIPTION] = rows.Bytes(i, 11);
            c.column = rows.IsNull(i, 12) ? -1 : rows.Smallint(i, 12);
            c.text = rows.Bytes(i, 13);
            c.occurrence = rows.IsNull(i, 14) ? 1 : rows.Int(i, 14);
            c.uid = QString::fromUtf8(rows.Bytes(i, 15));
            page.push_back(std::move(c));
        }
        if (next <= cursor && page.empty())
            break;
        o = local.Apply(serverKey, page, next, &r.applied);
        if (!o)
            break;
        r.pulled += static_cast<int>(page.size());
        cursor = next;
        if (static_cast<int>(page.size()) < limits.pullPage)
            break;
    }
    r.cursor = cursor;
    *report = r;
    return o;
}

} // namespace teamsync

#include "teamsync/LibraryLocalSide.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <QVariant>

namespace teamsync {
namespace {

// Milliseconds since 1970 UTC, in SQLite.
#define NOW_MS                                                                                     \
    "(CAST(strftime('%s','now') AS INTEGER) * 1000 + CAST(substr(strftime('%f','now'), 4) AS "     \
    "INTEGER))"
#define QUIET "NOT EXISTS (SELECT 1 FROM sync_state WHERE key = 'applying')"
#define DEVICE "(SELECT value FROM sync_state WHERE key = 'device_id')"

const char* const kSchema[] = {
    "CREATE TABLE IF NOT EXISTS sync_state (key TEXT PRIMARY KEY, value TEXT NOT NULL)",
    "CREATE TABLE IF NOT EXISTS sync_log (seq INTEGER PRIMARY KEY AUTOINCREMENT, "
    "kind INTEGER NOT NULL, record_id INTEGER NOT NULL, col INTEGER, text BLOB, "
    "at INTEGER NOT NULL, wavelength BLOB, linear_power BLOB, log_power BLOB, test_time BLOB)",
    "CREATE TABLE IF NOT EXISTS sync_idents (ident BLOB PRIMARY KEY, record_id INTEGER NOT NULL)",
    "CREATE INDEX IF NOT EXISTS sync_idents_record ON sync_idents (record_id)",
    "CREATE TABLE IF NOT EXISTS sync_cells (record_id INTEGER NOT NULL, col INTEGER NOT NULL, "
    "at INTEGER NOT NULL, device TEXT NOT NULL, PRIMARY KEY (record_id, col)) WITHOUT ROWID",
    "CREATE TRIGGER IF NOT EXISTS sync_stored AFTER INSERT ON sightings WHEN " QUIET " BEGIN "
    "INSERT INTO sync_log (kind, record_id, at, wavelength, linear_power, log_power, test_time) "
    "SELECT 1, r.id, NEW.seen_at, r.wavelength, r.linear_power, r.log_power, r.test_time "
    "FROM records r WHERE r.id = NEW.record_id; END",
    "CREATE TRIGGER IF NOT EXISTS sync_edit_no AFTER UPDATE OF no ON records "
    "WHEN " QUIET " AND OLD.no IS NOT NEW.no BEGIN "
    "INSERT INTO sync_log (kind, record_id, col, text, at, wavelength, linear_power, log_power, "
    "test_time) VALUES (2, NEW.id, 0, NEW.no, " NOW_MS ", NEW.wavelength, NEW.linear_power, "
    "NEW.log_power, NEW.test_time); "
    "INSERT OR REPLACE INTO sync_cells VALUES (NEW.id, 0, " NOW_MS ", " DEVICE "); END",
    "CREATE TRIGGER IF NOT EXISTS sync_edit_description AFTER UPDATE OF description ON records "
    "WHEN " QUIET " AND OLD.description IS NOT NEW.description BEGIN "
    "INSERT INTO sync_log (kind, record_id, col, text, at, wavelength, linear_power, log_power, "
    "test_time) VALUES (2, NEW.id, 5, NEW.description, " NOW_MS ", NEW.wavelength, "
    "NEW.linear_power, NEW.log_power, NEW.test_time); "
    "INSERT OR REPLACE INTO sync_cells VALUES (NEW.id, 5, " NOW_MS ", " DEVICE "); END",
    "CREATE TRIGGER IF NOT EXISTS sync_marked AFTER UPDATE OF deleted_in_meter_at ON records "
    "WHEN " QUIET " AND NEW.deleted_in_meter_at IS NOT NULL "
    "AND OLD.deleted_in_meter_at IS NOT NEW.deleted_in_meter_at BEGIN "
    "INSERT INTO sync_log (kind, record_id, at, wavelength, linear_power, log_power, test_time) "
    "VALUES (4, NEW.id, NEW.deleted_in_meter_at, NEW.wavelength, NEW.linear_power, "
    "NEW.log_power, NEW.test_time); END",
    "CREATE TRIGGER IF NOT EXISTS sync_removed AFTER DELETE ON records BEGIN "
    "INSERT INTO sync_log (kind, record_id, at, wavelength, linear_power, log_power, test_time) "
    "SELECT 3, OLD.id, " NOW_MS ", OLD.wavelength, OLD.linear_power, OLD.log_power, "
    "OLD.test_time WHERE " QUIET "; "
    "DELETE FROM sync_idents WHERE record_id = OLD.id; "
    "DELETE FROM sync_cells WHERE record_id = OLD.id; END",
};

MeasurementRecord CellsOf(const QSqlQuery& q, int first) {
    MeasurementRecord r;
    r[COL_WAVELENGTH] = q.value(first).toByteArray();
    r[COL_LINEAR] = q.value(first + 1).toByteArray();
    r[COL_LOG] = q.value(first + 2).toByteArray();
    r[COL_TEST_TIME] = q.value(first + 3).toByteArray();
    return r;
}

QString DeviceText(const QByteArray& sixteen) {
    return QUuid::fromRfc4122(sixteen).toString(QUuid::WithoutBraces);
}

} // namespace

CLibraryLocalSide::CLibraryLocalSide(QString libraryPath) : m_path(std::move(libraryPath)) {}
CLibraryLocalSide::~CLibraryLocalSide() = default;

SyncOutcome CLibraryLocalSide::Fail(const QString& what, const QString& error) const {
    return SyncOutcome::Failure(SyncFailure::Library,
                                QStringLiteral("%1 %2: %3").arg(what, m_path, error));
}

QString CLibraryLocalSide::State(const QString& key) const {
    QSqlQuery q(m_library.Database());
    q.prepare(QStringLiteral("SELECT value FROM sync_state WHERE key = ?"));
    q.addBindValue(key);
    if (q.exec() && q.next())
        return q.value(0).toString();
    return QString();
}

bool CLibraryLocalSide::SetState(const QString& key, const QString& value) {
    QSqlQuery q(m_library.Database());
    q.prepare(QStringLiteral("INSERT OR REPLACE INTO sync_state (key, value) VALUES (?, ?)"));
    q.addBindValue(key);
    q.addBindValue(value);
    return q.exec();
}

SyncOutcome CLibraryLocalSide::Prepare() {
    if (!m_library.IsOpen()) {
        Outcome opened = m_library.Open(m_path);
        if (!opened)
            return SyncOutcome::Failure(SyncFailure::Library, opened.Detail());
        m_library.SetBusyTimeout(5000);
    }
    if (!m_device.isEmpty())
        return SyncOutcome::Success();
    Outcome begun = m_library.Begin();
    if (!begun)
        return SyncOutcome::Failure(SyncFailure::Library, begun.Detail());
    QSqlQuery q(m_library.Database());
    const bool fresh = !q.exec(QStringLiteral("SELECT 1 FROM sync_state LIMIT 1"));
    for (const char* sql : kSchema) {
        if (!q.exec(QString::fromLatin1(sql))) {
            m_library.Rollback();
            return Fail(QStringLiteral("preparing the sync in"), q.lastError().text());
        }
    }
    QString device = State(QStringLiteral("device_id"));
    if (device.isEmpty()) {
        device = QUuid::createUuid().toString(QUuid::WithoutBraces);
        if (!SetState(QStringLiteral("device_id"), device)) {
            m_library.Rollback();
            return Fail(QStringLiteral("writing the device id to"), q.lastError().text());
        }
    }
    // The records stored before the sync existed are changes to push, too.
    if (fresh &&
        (!q.exec(QStringLiteral(
             "INSERT INTO sync_log (kind, record_id, at, wavelength, linear_power, log_power, "
             "test_time) SELECT 1, id, stored_at, wavelength, linear_power, log_power, test_time "
             "FROM records ORDER BY id")) ||
         !q.exec(QStringLiteral(
             "INSERT INTO sync_log (kind, record_id, at, wavelength, linear_power, log_power, "
             "test_time) SELECT 4, id, deleted_in_meter_at, wavelength, linear_power, log_power, "
             "test_time FROM records WHERE deleted_in_meter_at IS NOT NULL ORDER BY id")))) {
        m_library.Rollback();
        return Fail(QStringLiteral("preparing the sync in"), q.lastError().text());
    }
    Outcome committed = m_library.Commit();
    if (!committed)
        return SyncOutcome::Failure(SyncFailure::Library, committed.Detail());
    m_device = QUuid::fromString(device).toRfc4122();
    return SyncOutcome::Success();
}

SyncOutcome CLibraryLocalSide::Pending(const QString& server, int max,
                                       std::vector<LocalChange>* changes) {
    changes->clear();
    const qint64 after = State(QStringLiteral("push:") + server).toLongLong();
    QSqlQuery q(m_library.Database());
    q.setForwardOnly(true);
    q.prepare(QStringLiteral(
        "SELECT l.seq, l.kind, l.record_id, l.col, l.text, l.at, l.wavelength, l.linear_power, "
        "l.log_power, l.test_time, r.no, r.description, r.id IS NOT NULL "
        "FROM sync_log l LEFT JOIN records r ON r.id = l.record_id "
        "AND r.wavelength IS l.wavelength AND r.linear_power IS l.linear_power "
        "AND r.log_power IS l.log_power AND r.test_time IS l.test_time "
        "WHERE l.seq > ? ORDER BY l.seq LIMIT ?"));
    q.addBindValue(after);
    q.addBindValue(max);
    if (!q.exec())
        return Fail(QStringLiteral("reading the changes of"), q.lastError().text());
    std::vector<std::pair<QByteArray, qint64>> idents;
    while (q.next()) {
        LocalChange c;
        c.localSeq = q.value(0).toLongLong();
        c.kind = q.value(1).toInt();
        c.cells = CellsOf(q, 6);
        c.atMs = q.value(5).toLongLong();
        const bool present = q.value(12).toBool();
        if (c.kind == CHANGE_STORED) {
            if (!present) {
                // Removed before it was pushed: its tombstone follows. An empty change keeps the
                // cursor moving.
                c.kind = 0;
            } else {
                c.cells[COL_NO] = q.value(10).toByteArray();
                c.cells[COL_DESCRIPTION] = q.value(11).toByteArray();
            }
        } else if (c.kind == CHANGE_EDIT) {
            c.column = q.value(3).toInt();
            c.text = q.value(4).toByteArray();
            if (c.text.isNull())
                c.text = QByteArray("");
        }
        c.ident = RecordIdent(c.cells);
        if (c.kind == CHANGE_STORED)
            idents.emplace_back(c.ident, q.value(2).toLongLong());
        changes->push_back(std::move(c));
    }
    if (!idents.empty()) {
        // Which record each pushed identity stands for (for the team's later edits and removals).
        Outcome begun = m_library.Begin();
        if (!begun)
            return SyncOutcome::Failure(SyncFailure::Library, begun.Detail());
        QSqlQuery m(m_library.Database());
        m.prepare(
            QStringLiteral("INSERT OR REPLACE INTO sync_idents (ident, record_id) VALUES (?, ?)"));
        for (const auto& [ident, id] : idents) {
            m.addBindValue(ident);
            m.addBindValue(id);
            if (!m.exec()) {
                m_library.Rollback();
                return Fail(QStringLiteral("writing to"), m.lastError().text());
            }
        }
        Outcome committed = m_library.Commit();
        if (!committed)
            return SyncOutcome::Failure(SyncFailure::Library, committed.Detail());
    }
    return SyncOutcome::Success();
}

SyncOutcome CLibraryLocalSide::Pushed(const QString& server, qint64 throughLocalSeq) {
    if (!SetState(QStringLiteral("push:") + server, QString::number(throughLocalSeq)))
        return Fail(QStringLiteral("writing the sync state to"),
                    m_library.Database().lastError().text());
    return SyncOutcome::Success();
}

qint64 CLibraryLocalSide::PullCursor(const QString& server) const {
    return State(QStringLiteral("pull:") + server).toLongLong();
}

qint64 CLibraryLocalSide::SourceFor(const QByteArray& device, const QString& technician) {
    const QString key = DeviceText(device) + QLatin1Char('|') + technician;
    if (auto it = m_sources.constFind(key); it != m_sources.constEnd())
        return *it;
    QSqlQuery q(m_library.Database());
    q.prepare(QStringLiteral("SELECT id FROM sources WHERE kind = ? AND port = ? AND path = ?"));
    q.addBindValue(static_cast<int>(library::SourceKind::TeamServer));
    q.addBindValue(technician);
    q.addBindValue(DeviceText(device));
    qint64 id = 0;
    if (q.exec() && q.next()) {
        id = q.value(0).toLongLong();
    } else {
        library::Source s;
        s.kind = library::SourceKind::TeamServer;
        s.port = technician;
        s.path = DeviceText(device);
        s.startedAt = QDateTime::currentDateTimeUtc();
        if (!m_library.AddSource(s, &id))
            return 0;
    }
    m_sources.insert(key, id);
    return id;
}

qint64 CLibraryLocalSide::LocalId(const QByteArray& ident) {
    QSqlQuery q(m_library.Database());
    q.prepare(QStringLiteral("SELECT record_id FROM sync_idents WHERE ident = ?"));
    q.addBindValue(ident);
    if (q.exec() && q.next())
        return q.value(0).toLongLong();
    return 0;
}

SyncOutcome CLibraryLocalSide::ApplyStored(std::span<const RemoteChange> run, ApplyCounts* counts) {
    const qint64 source = SourceFor(run.front().device, run.front().technician);
    if (source == 0)
        return Fail(QStringLiteral("adding a source to"), m_library.Database().lastError().text());
    std::vector<MeasurementRecord> records;
    records.reserve(run.size());
    qint64 seenAt = 0;
    const qint64 before = m_library.RecordCount();
    for (const RemoteChange& c : run) {
        records.push_back(c.cells);
        seenAt = std::max(seenAt, c.atMs);
    }
    std::vector<qint64> ids;
    Outcome stored = m_library.StoreRecords(source, records, library::FromStamp(seenAt), &ids);
    if (!stored)
        return SyncOutcome::Failure(SyncFailure::Library, stored.Detail());
    const qint64 added = m_library.RecordCount() - before;
    counts->added += static_cast<int>(added);
    counts->seen += static_cast<int>(run.size() - added);
    QSqlQuery m(m_library.Database());
    m.prepare(
        QStringLiteral("INSERT OR REPLACE INTO sync_idents (ident, record_id) VALUES (?, ?)"));
    for (size_t i = 0; i < run.size() && i < ids.size(); ++i) {
        m.addBindValue(run[i].ident);
        m.addBindValue(ids[i]);
        if (!m.exec())
            return Fail(QStringLiteral("writing to"), m.lastError().text());
    }
    return SyncOutcome::Success();
}

SyncOutcome CLibraryLocalSide::Apply(const QString& server, std::span<const RemoteChange> changes,
                                     qint64 cursor, ApplyCounts* counts) {
    Outcome begun = m_library.Begin();
    if (!begun)
        return SyncOutcome::Failure(SyncFailure::Library, begun.Detail());
    auto fail = [this](SyncOutcome o) {
        m_library.Rollback();
        m_sources.clear();
        return o;
    };
    if (!SetState(QStringLiteral("applying"), QStringLiteral("1")))
        return fail(Fail(QStringLiteral("writing to"), m_library.Database().lastError().text()));
    size_t i = 0;
    while (i < changes.size()) {
        const RemoteChange& c = changes[i];
        if (c.kind == CHANGE_STORED) {
            // A run of records another device stored, from one source.
            size_t end = i;
            while (end < changes.size() && changes[end].kind == CHANGE_STORED &&
                   changes[end].hasCells && changes[end].device == c.device &&
                   changes[end].technician == c.technician)
                ++end;
            if (end == i) {
                ++i; // the server lost the cells: nothing to store
                continue;
            }
            SyncOutcome o = ApplyStored(changes.subspan(i, end - i), counts);
            if (!o)
                return fail(o);
            i = end;
            continue;
        }
        ++i;
        const qint64 id = LocalId(c.ident);
        if (id == 0)
            continue; // a record this library never had
        QSqlQuery q(m_library.Database());
        if (c.kind == CHANGE_EDIT && (c.column == COL_NO || c.column == COL_DESCRIPTION)) {
            // The latest edit wins: by time, then by device id.
            q.prepare(QStringLiteral(
                "SELECT at, device FROM sync_cells WHERE record_id = ? AND col = ?"));
            q.addBindValue(id);
            q.addBindValue(c.column);
            if (!q.exec())
                return fail(Fail(QStringLiteral("reading"), q.lastError().text()));
            const QString device = DeviceText(c.device);
            if (q.next()) {
                const qint64 at = q.value(0).toLongLong();
                const QString by = q.value(1).toString();
                if (c.atMs < at || (c.atMs == at && device <= by))
                    continue;
            }
            Outcome u = m_library.UpdateCell(id, c.column, c.text);
            if (!u)
                return fail(SyncOutcome::Failure(SyncFailure::Library, u.Detail()));
            q.prepare(QStringLiteral("INSERT OR REPLACE INTO sync_cells VALUES (?, ?, ?, ?)"));
            q.addBindValue(id);
            q.addBindValue(c.column);
            q.addBindValue(c.atMs);
            q.addBindValue(device);
            if (!q.exec())
                return fail(Fail(QStringLiteral("writing to"), q.lastError().text()));
            ++counts->edited;
        } else if (c.kind == CHANGE_REMOVED) {
            const qint64 ids[] = {id};
            Outcome r = m_library.RemoveRecords(ids);
            if (!r)
                return fail(SyncOutcome::Failure(SyncFailure::Library, r.Detail()));
            ++counts->removed;
        } else if (c.kind == CHANGE_DELETED_IN_METER) {
            q.prepare(QStringLiteral("UPDATE records SET deleted_in_meter_at = ? WHERE id = ? AND "
                                     "deleted_in_meter_at IS NULL"));
            q.addBindValue(c.atMs);
            q.addBindValue(id);
            if (!q.exec())
                return fail(Fail(QStringLiteral("writing to"), q.lastError().text()));
            counts->marked += q.numRowsAffected() > 0 ? 1 : 0;
        }
    }
    QSqlQuery q(m_library.Database());
    if (!q.exec(QStringLiteral("DELETE FROM sync_state WHERE key = 'applying'")) ||
        !SetState(QStringLiteral("pull:") + server, QString::number(cursor)))
        return fail(Fail(QStringLiteral("writing to"), q.lastError().text()));
    Outcome committed = m_library.Commit();
    if (!committed)
        return fail(SyncOutcome::Failure(SyncFailure::Library, committed.Detail()));
    return SyncOutcome::Success();
}

} // namespace teamsync

#include "teamsync/LibraryLocalSide.h"

#include "library/RecordStatements.h"
#include "library/RecordValues.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <QVariant>
#include <algorithm>

namespace teamsync {
namespace {

const char* const kSchema[] = {
    "CREATE TABLE IF NOT EXISTS sync_state (key TEXT PRIMARY KEY, value TEXT NOT NULL)",
    "CREATE TABLE IF NOT EXISTS sync_pushed (ident BLOB PRIMARY KEY, record_id INTEGER NOT NULL, "
    "uid TEXT NOT NULL, no BLOB, description BLOB, marked_at INTEGER, no_at INTEGER, "
    "no_by TEXT, description_at INTEGER, description_by TEXT)",
    "CREATE INDEX IF NOT EXISTS sync_pushed_record ON sync_pushed (record_id)",
    "CREATE INDEX IF NOT EXISTS sync_pushed_uid ON sync_pushed (uid)",
};

QString DeviceText(const QByteArray& sixteen) {
    return QUuid::fromRfc4122(sixteen).toString(QUuid::WithoutBraces);
}

// What this library notes of a record the server has (from a pull): its ident and its row.
const char kRemember[] =
    "INSERT OR IGNORE INTO sync_pushed (ident, record_id, uid, no, description, marked_at) "
    "SELECT ?, id, uid, coalesce(no, x''), coalesce(description, x''), deleted_in_meter_at "
    "FROM records WHERE id = ?";

QByteArray NotNull(const QByteArray& b) {
    return b.isNull() ? QByteArray("") : b;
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
    }
    if (!m_device.isEmpty())
        return SyncOutcome::Success();
    QSqlQuery q(m_library.Database());
    for (const char* sql : kSchema) {
        if (!q.exec(QString::fromLatin1(sql)))
            return Fail(QStringLiteral("preparing the sync in"), q.lastError().text());
    }
    const QUuid device = QUuid::fromString(m_library.DeviceId());
    if (device.isNull())
        return Fail(QStringLiteral("reading the device id of"), QStringLiteral("none"));
    m_device = device.toRfc4122();
    m_deviceText = DeviceText(m_device);
    return SyncOutcome::Success();
}

SyncOutcome CLibraryLocalSide::Pending(const QString& server, int max,
                                       std::vector<LocalChange>* changes) {
    changes->clear();
    m_planned.clear();
    const qint64 after = State(QStringLiteral("push:") + server).toLongLong();
    // Whole local transactions: up to the one that holds the max-th change.
    QSqlQuery q(m_library.Database());
    q.setForwardOnly(true);
    q.prepare(QStringLiteral(
        "SELECT change_seq FROM (SELECT change_seq FROM records WHERE change_seq > ? "
        "UNION ALL SELECT change_seq FROM tombstones WHERE kind = 1 AND change_seq > ?) "
        "ORDER BY change_seq LIMIT 1 OFFSET ?"));
    q.addBindValue(after);
    q.addBindValue(after);
    q.addBindValue(qMax(1, max) - 1);
    if (!q.exec())
        return Fail(QStringLiteral("reading the changes of"), q.lastError().text());
    const qint64 through = q.next() ? q.value(0).toLongLong() : m_library.LastChangeSeq();
    q.finish();
    if (through <= after)
        return SyncOutcome::Success();
    m_plannedThrough = through;

    q.prepare(QStringLiteral(
        "SELECT r.id, r.uid, r.no, r.wavelength, r.linear_power, r.log_power, r.test_time, "
        "r.description, r.occurrence, r.stored_at, r.updated_at, r.deleted_in_meter_at, "
        "p.ident, p.no, p.description, p.marked_at FROM records r "
        "LEFT JOIN sync_pushed p ON p.record_id = r.id AND p.uid = r.uid "
        "WHERE r.change_seq > ? AND r.change_seq <= ? ORDER BY r.change_seq, r.id"));
    q.addBindValue(after);
    q.addBindValue(through);
    if (!q.exec())
        return Fail(QStringLiteral("reading the changes of"), q.lastError().text());
    while (q.next()) {
        Planned p;
        p.recordId = q.value(0).toLongLong();
        p.uid = q.value(1).toString();
        const QByteArray no = NotNull(q.value(2).toByteArray());
        const QByteArray description = NotNull(q.value(7).toByteArray());
        const qint64 updatedAt = q.value(10).toLongLong();
        const qint64 marked = q.value(11).isNull() ? 0 : q.value(11).toLongLong();
        if (q.value(12).isNull()) {
            LocalChange c;
            c.kind = CHANGE_STORED;
            c.cells[COL_NO] = no;
            c.cells[COL_WAVELENGTH] = NotNull(q.value(3).toByteArray());
            c.cells[COL_LINEAR] = NotNull(q.value(4).toByteArray());
            c.cells[COL_LOG] = NotNull(q.value(5).toByteArray());
            c.cells[COL_TEST_TIME] = NotNull(q.value(6).toByteArray());
            c.cells[COL_DESCRIPTION] = description;
            c.occurrence = q.value(8).toInt();
            c.uid = p.uid;
            c.atMs = q.value(9).toLongLong();
            c.ident = RecordIdent(c.cells, c.occurrence);
            p.kind = CHANGE_STORED;
            p.ident = c.ident;
            p.no = no;
            p.description = description;
            m_planned.push_back(p);
            changes->push_back(c);
            if (marked) {
                LocalChange m;
                m.kind = CHANGE_DELETED_IN_METER;
                m.ident = c.ident;
                m.atMs = marked;
                changes->push_back(m);
                p.kind = CHANGE_DELETED_IN_METER;
                p.markedAt = marked;
                m_planned.push_back(p);
            }
            continue;
        }
        p.ident = q.value(12).toByteArray();
        const std::pair<int, QByteArray> cells[] = {{COL_NO, no}, {COL_DESCRIPTION, description}};
        const QByteArray known[] = {NotNull(q.value(13).toByteArray()),
                                    NotNull(q.value(14).toByteArray())};
        for (int i = 0; i < 2; ++i) {
            if (cells[i].second == known[i])
                continue;
            LocalChange e;
            e.kind = CHANGE_EDIT;
            e.ident = p.ident;
            e.column = cells[i].first;
            e.text = cells[i].second;
            e.atMs = updatedAt;
            changes->push_back(e);
            Planned pe = p;
            pe.kind = CHANGE_EDIT;
            pe.column = e.column;
            pe.text = e.text;
            pe.atMs = updatedAt;
            m_planned.push_back(pe);
        }
        if (marked && q.value(15).isNull()) {
            LocalChange m;
            m.kind = CHANGE_DELETED_IN_METER;
            m.ident = p.ident;
            m.atMs = marked;
            changes->push_back(m);
            p.kind = CHANGE_DELETED_IN_METER;
            p.markedAt = marked;
            m_planned.push_back(p);
        }
    }
    q.finish();
    // Records removed with "Delete from library" that the server has.
    q.prepare(QStringLiteral(
        "SELECT p.ident, t.deleted_at, p.uid FROM tombstones t JOIN sync_pushed p ON p.uid = t.uid "
        "WHERE t.kind = 1 AND t.change_seq > ? AND t.change_seq <= ? ORDER BY t.change_seq"));
    q.addBindValue(after);
    q.addBindValue(through);
    if (!q.exec())
        return Fail(QStringLiteral("reading the changes of"), q.lastError().text());
    while (q.next()) {
        LocalChange c;
        c.kind = CHANGE_REMOVED;
        c.ident = q.value(0).toByteArray();
        c.atMs = q.value(1).toLongLong();
        changes->push_back(c);
        Planned p;
        p.kind = CHANGE_REMOVED;
        p.ident = c.ident;
        m_planned.push_back(p);
    }
    if (changes->empty()) {
        // Only changes the server has already (applied from it): move on.
        LocalChange none;
        none.kind = 0;
        changes->push_back(none);
    }
    for (LocalChange& c : *changes)
        c.localSeq = through;
    return SyncOutcome::Success();
}

SyncOutcome CLibraryLocalSide::Pushed(const QString& server) {
    Outcome begun = m_library.Begin();
    if (!begun)
        return SyncOutcome::Failure(SyncFailure::Library, begun.Detail());
    QSqlQuery edit(m_library.Database());
    QSqlQuery mark(m_library.Database());
    mark.prepare(QStringLiteral("UPDATE sync_pushed SET marked_at = ? WHERE ident = ?"));
    QSqlQuery removed(m_library.Database());
    removed.prepare(QStringLiteral("DELETE FROM sync_pushed WHERE ident = ?"));
    for (size_t i = 0; i < m_planned.size(); ++i) {
        const Planned& p = m_planned[i];
        bool ok = true;
        switch (p.kind) {
        case CHANGE_STORED: {
            // A run of stored records (most of a push): one prepared statement for all of them.
            size_t end = i;
            while (end < m_planned.size() && m_planned[end].kind == CHANGE_STORED)
                ++end;
            // In the order of the table's key (random bytes): SQLite then fills its pages one
            // after the other. The same ident twice keeps its order (the later one wins).
            std::vector<size_t> order(end - i);
            for (size_t k = 0; k < order.size(); ++k)
                order[k] = i + k;
            std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
                return m_planned[a].ident < m_planned[b].ident;
            });
            Outcome written = library::ExecEach(
                m_library.Database(), m_path, m_library.NativeStatements(),
                QStringLiteral("INSERT OR REPLACE INTO sync_pushed (ident, record_id, uid, no, "
                               "description) VALUES (?, ?, ?, ?, ?)"),
                end - i, [&](size_t k, QVariantList* v) {
                    const Planned& s = m_planned[order[k]];
                    *v = {s.ident, s.recordId, s.uid, s.no, s.description};
                });
            if (!written) {
                m_library.Rollback();
                return SyncOutcome::Failure(SyncFailure::Library, written.Detail());
            }
            i = end - 1;
            break;
        }
        case CHANGE_EDIT:
            edit.prepare(p.column == COL_NO
                             ? QStringLiteral("UPDATE sync_pushed SET no = ?, no_at = ?, no_by = ? "
                                              "WHERE ident = ?")
                             : QStringLiteral("UPDATE sync_pushed SET description = ?, "
                                              "description_at = ?, description_by = ? WHERE "
                                              "ident = ?"));
            edit.addBindValue(p.text);
            edit.addBindValue(p.atMs);
            edit.addBindValue(m_deviceText);
            edit.addBindValue(p.ident);
            ok = edit.exec();
            break;
        case CHANGE_DELETED_IN_METER:
            mark.addBindValue(p.markedAt);
            mark.addBindValue(p.ident);
            ok = mark.exec();
            break;
        case CHANGE_REMOVED:
            removed.addBindValue(p.ident);
            ok = removed.exec();
            break;
        }
        if (!ok) {
            m_library.Rollback();
            return Fail(QStringLiteral("writing the sync state to"),
                        m_library.Database().lastError().text());
        }
    }
    if (!SetState(QStringLiteral("push:") + server, QString::number(m_plannedThrough))) {
        m_library.Rollback();
        return Fail(QStringLiteral("writing the sync state to"),
                    m_library.Database().lastError().text());
    }
    Outcome committed = m_library.Commit();
    if (!committed)
        return SyncOutcome::Failure(SyncFailure::Library, committed.Detail());
    m_planned.clear();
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
    qint64 lastId = 0;
    {
        QSqlQuery top(m_library.Database());
        if (top.exec(QStringLiteral("SELECT coalesce(max(id), 0) FROM records")) && top.next())
            lastId = top.value(0).toLongLong();
    }
    std::vector<qint64> ids;
    Outcome stored = m_library.StoreRecords(source, records, library::FromStamp(seenAt), &ids);
    if (!stored)
        return SyncOutcome::Failure(SyncFailure::Library, stored.Detail());
    if (ids.size() != run.size())
        return Fail(QStringLiteral("storing records in"), QStringLiteral("ids missing"));
    // The library gives a source its n-th copy of the same cells in order, so a first copy is
    // the server's first copy; a later copy is checked.
    std::vector<qint64> later;
    for (size_t i = 0; i < run.size(); ++i)
        if (run[i].occurrence != 1)
            later.push_back(ids[i]);
    std::vector<library::LibraryRecord> laterRead;
    if (!later.empty()) {
        Outcome read = m_library.ReadRecords(later, &laterRead);
        if (!read || laterRead.size() != later.size())
            return Fail(QStringLiteral("reading"), read.Detail());
    }
    size_t nextLater = 0;
    QSqlQuery copy(m_library.Database());
    copy.prepare(QStringLiteral(
        "SELECT id FROM records WHERE test_time_s IS ? AND same_key = ? AND wavelength = ? AND "
        "linear_power = ? AND log_power = ? AND test_time = ? AND occurrence = ?"));
    // The ids the records get here (written after the loop, each in one prepared statement).
    std::vector<std::pair<qint64, QString>> uids;
    std::vector<std::pair<QByteArray, qint64>> remembered;
    uids.reserve(run.size());
    remembered.reserve(run.size());
    for (size_t i = 0; i < run.size(); ++i) {
        const RemoteChange& c = run[i];
        qint64 id = ids[i];
        const int occurrence = c.occurrence == 1 ? 1 : laterRead[nextLater++].occurrence;
        if (occurrence != c.occurrence) {
            // The library matched another copy of these cells: find the copy the server means,
            // or store copies until it exists.
            const MeasurementRecord& r = c.cells;
            const std::optional<qint64> seconds = library::TestTimeSeconds(r[COL_TEST_TIME]);
            copy.addBindValue(seconds ? QVariant(*seconds) : QVariant());
            copy.addBindValue(library::SameRecordKey(r[COL_WAVELENGTH], r[COL_LINEAR], r[COL_LOG],
                                                     r[COL_TEST_TIME]));
            copy.addBindValue(r[COL_WAVELENGTH]);
            copy.addBindValue(r[COL_LINEAR]);
            copy.addBindValue(r[COL_LOG]);
            copy.addBindValue(r[COL_TEST_TIME]);
            copy.addBindValue(c.occurrence);
            if (!copy.exec())
                return Fail(QStringLiteral("reading"), copy.lastError().text());
            if (copy.next()) {
                id = copy.value(0).toLongLong();
            } else {
                for (int guard = 0; guard < c.occurrence; ++guard) {
                    std::vector<qint64> one;
                    const MeasurementRecord single[] = {r};
                    Outcome again =
                        m_library.StoreRecords(source, single, library::FromStamp(c.atMs), &one);
                    std::vector<library::LibraryRecord> rec;
                    if (!again || one.empty() || !m_library.ReadRecords(one, &rec) || rec.empty())
                        return SyncOutcome::Failure(SyncFailure::Library, again.Detail());
                    id = one.front();
                    if (rec.front().occurrence >= c.occurrence)
                        break;
                }
            }
            copy.finish();
        }
        // A record new here keeps the id it was given where it was measured.
        if (!c.uid.isEmpty() && id > lastId)
            uids.emplace_back(id, c.uid);
        remembered.emplace_back(c.ident, id);
    }
    // The notes in the order of their key, as a push writes them (the first of an ident stays).
    std::stable_sort(remembered.begin(), remembered.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    const bool native = m_library.NativeStatements();
    Outcome written = library::ExecEach(m_library.Database(), m_path, native,
                                        QStringLiteral("UPDATE records SET uid = ? WHERE id = ?"),
                                        uids.size(), [&](size_t k, QVariantList* v) {
                                            *v = {uids[k].second, uids[k].first};
                                        });
    if (written)
        written =
            library::ExecEach(m_library.Database(), m_path, native, QString::fromLatin1(kRemember),
                              remembered.size(), [&](size_t k, QVariantList* v) {
                                  *v = {remembered[k].first, remembered[k].second};
                              });
    if (!written)
        return SyncOutcome::Failure(SyncFailure::Library, written.Detail());
    const qint64 added = m_library.RecordCount() - before;
    counts->added += static_cast<int>(added);
    counts->seen += static_cast<int>(run.size()) - static_cast<int>(added);
    return SyncOutcome::Success();
}

SyncOutcome CLibraryLocalSide::ApplyEdit(const RemoteChange& c, qint64 id, qint64 pushCursor,
                                         ApplyCounts* counts) {
    const bool isNo = c.column == COL_NO;
    QSqlQuery q(m_library.Database());
    q.prepare(isNo ? QStringLiteral("SELECT p.no_at, p.no_by, r.no, p.no, r.change_seq, "
                                    "r.updated_at FROM sync_pushed p JOIN records r ON r.id = "
                                    "p.record_id WHERE p.ident = ?")
                   : QStringLiteral("SELECT p.description_at, p.description_by, r.description, "
                                    "p.description, r.change_seq, r.updated_at FROM sync_pushed p "
                                    "JOIN records r ON r.id = p.record_id WHERE p.ident = ?"));
    q.addBindValue(c.ident);
    if (!q.exec())
        return Fail(QStringLiteral("reading"), q.lastError().text());
    if (!q.next())
        return SyncOutcome::Success();
    const QString device = DeviceText(c.device);
    // The latest edit wins: by time, then by device id.
    if (!q.value(0).isNull()) {
        const qint64 at = q.value(0).toLongLong();
        const QString by = q.value(1).toString();
        if (c.atMs < at || (c.atMs == at && device <= by))
            return SyncOutcome::Success();
    }
    // An edit made here after this one and not pushed yet wins too.
    const bool unpushedHere =
        q.value(4).toLongLong() > pushCursor &&
        NotNull(q.value(2).toByteArray()) != NotNull(q.value(3).toByteArray());
    if (unpushedHere && (q.value(5).toLongLong() > c.atMs ||
                         (q.value(5).toLongLong() == c.atMs && m_deviceText > device)))
        return SyncOutcome::Success();
    q.finish();
    Outcome u = m_library.UpdateCell(id, c.column, c.text);
    if (!u)
        return SyncOutcome::Failure(SyncFailure::Library, u.Detail());
    q.prepare(isNo ? QStringLiteral("UPDATE sync_pushed SET no = ?, no_at = ?, no_by = ? WHERE "
                                    "ident = ?")
                   : QStringLiteral("UPDATE sync_pushed SET description = ?, description_at = ?, "
                                    "description_by = ? WHERE ident = ?"));
    q.addBindValue(NotNull(c.text));
    q.addBindValue(c.atMs);
    q.addBindValue(device);
    q.addBindValue(c.ident);
    if (!q.exec())
        return Fail(QStringLiteral("writing to"), q.lastError().text());
    ++counts->edited;
    return SyncOutcome::Success();
}

SyncOutcome CLibraryLocalSide::Apply(const QString& server, std::span<const RemoteChange> changes,
                                     qint64 cursor, ApplyCounts* counts) {
    const qint64 pushCursor = State(QStringLiteral("push:") + server).toLongLong();
    Outcome begun = m_library.Begin();
    if (!begun)
        return SyncOutcome::Failure(SyncFailure::Library, begun.Detail());
    auto fail = [this](SyncOutcome o) {
        m_library.Rollback();
        m_sources.clear();
        return o;
    };
    QSqlQuery find(m_library.Database());
    find.prepare(QStringLiteral("SELECT p.record_id FROM sync_pushed p JOIN records r ON r.id = "
                                "p.record_id AND r.uid = p.uid WHERE p.ident = ?"));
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
        find.addBindValue(c.ident);
        if (!find.exec())
            return fail(Fail(QStringLiteral("reading"), find.lastError().text()));
        const qint64 id = find.next() ? find.value(0).toLongLong() : 0;
        find.finish();
        if (id == 0)
            continue; // a record this library does not have
        if (c.kind == CHANGE_EDIT && (c.column == COL_NO || c.column == COL_DESCRIPTION)) {
            if (SyncOutcome o = ApplyEdit(c, id, pushCursor, counts); !o)
                return fail(o);
        } else if (c.kind == CHANGE_REMOVED) {
            const qint64 ids[] = {id};
            Outcome r = m_library.RemoveRecords(ids);
            QSqlQuery forget(m_library.Database());
            forget.prepare(QStringLiteral("DELETE FROM sync_pushed WHERE ident = ?"));
            forget.addBindValue(c.ident);
            if (!r || !forget.exec())
                return fail(SyncOutcome::Failure(SyncFailure::Library, r.Detail()));
            ++counts->removed;
        } else if (c.kind == CHANGE_DELETED_IN_METER) {
            // Marked as the meter's confirmation is, on whichever copy this library has.
            QSqlQuery q(m_library.Database());
            q.prepare(QStringLiteral("UPDATE records SET deleted_in_meter_at = ? WHERE id = ? AND "
                                     "deleted_in_meter_at IS NULL"));
            q.addBindValue(c.atMs);
            q.addBindValue(id);
            if (!q.exec())
                return fail(Fail(QStringLiteral("writing to"), q.lastError().text()));
            counts->marked += q.numRowsAffected() > 0 ? 1 : 0;
            q.prepare(QStringLiteral("UPDATE sync_pushed SET marked_at = ? WHERE ident = ?"));
            q.addBindValue(c.atMs);
            q.addBindValue(c.ident);
            if (!q.exec())
                return fail(Fail(QStringLiteral("writing to"), q.lastError().text()));
        }
    }
    if (!SetState(QStringLiteral("pull:") + server, QString::number(cursor)))
        return fail(Fail(QStringLiteral("writing to"), m_library.Database().lastError().text()));
    Outcome committed = m_library.Commit();
    if (!committed)
        return fail(SyncOutcome::Failure(SyncFailure::Library, committed.Detail()));
    return SyncOutcome::Success();
}

} // namespace teamsync

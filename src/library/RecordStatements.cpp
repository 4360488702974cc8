#include "library/RecordStatements.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <sqlite3.h>

namespace library {
namespace {

// One text per statement, with the same values in the same order in both forms. A record is
// looked up by the test-time index, which holds the same-record key next to the time.
const char kFindSql[] =
    "SELECT id, occurrence, description = x'', EXISTS (SELECT 1 FROM sightings WHERE record_id = "
    "records.id AND source_id = ?) FROM records INDEXED BY records_time WHERE test_time_s IS ? "
    "AND same_key = ? AND wavelength = ? AND linear_power = ? AND log_power = ? AND test_time = ? "
    "ORDER BY occurrence";
const char kInsertSql[] =
    "INSERT INTO records (no, wavelength, linear_power, log_power, test_time, description, "
    "wavelength_nm, log_power_dbm, test_time_s, same_key, first_source_id, stored_at, "
    "occurrence, change_seq, updated_at, uid) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, " PM_LIBRARY_NEW_UID ")";
const char kFillSql[] =
    "UPDATE records SET description = ?, updated_at = ?, change_seq = ? WHERE id = ?";
const char kSightSql[] =
    "INSERT OR IGNORE INTO sightings (record_id, source_id, seen_at) VALUES (?, ?, ?)";
const char kSightRangeSql[] = "INSERT OR IGNORE INTO sightings (record_id, source_id, seen_at) "
                              "SELECT id, ?, ? FROM records WHERE id BETWEEN ? AND ?";

Outcome Failed(const QString& path, int code, const QString& text) {
    return Outcome::Failure(FailureKindOfSqlite(code),
                            QStringLiteral("writing to the library (%1): %2").arg(path, text),
                            code);
}

sqlite3* HandleOf(const QSqlDatabase& db) {
    if (!db.isOpen() || !db.driver())
        return nullptr;
    const QVariant v = db.driver()->handle();
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(v.constData());
}

// SQLite's own interface.
class CNativeStatements final : public IRecordStatements {
public:
    CNativeStatements(sqlite3* db, QString path) : m_db(db), m_path(std::move(path)) {}
    ~CNativeStatements() override {
        for (sqlite3_stmt* s : {m_find, m_insert, m_fill, m_sight, m_sightRange})
            sqlite3_finalize(s);
    }

    Outcome Prepare() {
        const std::pair<const char*, sqlite3_stmt**> all[] = {{kFindSql, &m_find},
                                                              {kInsertSql, &m_insert},
                                                              {kFillSql, &m_fill},
                                                              {kSightSql, &m_sight},
                                                              {kSightRangeSql, &m_sightRange}};
        for (const auto& [sql, stmt] : all)
            if (sqlite3_prepare_v2(m_db, sql, -1, stmt, nullptr) != SQLITE_OK)
                return Error();
        return Outcome::Success();
    }

    Outcome Find(const MeasurementRecord& r, const RecordNumbers& n, qint64 sourceId,
                 std::vector<StoredCopy>* copies) override {
        copies->clear();
        sqlite3_bind_int64(m_find, 1, sourceId);
        BindOptional(m_find, 2, n.testTimeSeconds);
        sqlite3_bind_int64(m_find, 3, n.sameKey);
        BindBlob(m_find, 4, r[COL_WAVELENGTH]);
        BindBlob(m_find, 5, r[COL_LINEAR]);
        BindBlob(m_find, 6, r[COL_LOG]);
        BindBlob(m_find, 7, r[COL_TEST_TIME]);
        int rc = SQLITE_ROW;
        while ((rc = sqlite3_step(m_find)) == SQLITE_ROW)
            copies->push_back({sqlite3_column_int64(m_find, 0), sqlite3_column_int(m_find, 1),
                               sqlite3_column_int(m_find, 2) != 0,
                               sqlite3_column_int(m_find, 3) != 0});
        return Done(m_find, rc);
    }

    Outcome Insert(const MeasurementRecord& r, const RecordNumbers& n, int occurrence,
                   qint64 sourceId, qint64 storedAt, qint64 changeSeq, qint64* id) override {
        for (int c = 0; c < MEASUREMENT_COLUMNS; ++c)
            BindBlob(m_insert, 1 + c, r[c]);
        if (n.wavelengthNm)
            sqlite3_bind_int(m_insert, 7, *n.wavelengthNm);
        else
            sqlite3_bind_null(m_insert, 7);
        if (n.logPowerDbm)
            sqlite3_bind_double(m_insert, 8, *n.logPowerDbm);
        else
            sqlite3_bind_null(m_insert, 8);
        BindOptional(m_insert, 9, n.testTimeSeconds);
        sqlite3_bind_int64(m_insert, 10, n.sameKey);
        sqlite3_bind_int64(m_insert, 11, sourceId);
        sqlite3_bind_int64(m_insert, 12, storedAt);
        sqlite3_bind_int(m_insert, 13, occurrence);
        sqlite3_bind_int64(m_insert, 14, changeSeq);
        sqlite3_bind_int64(m_insert, 15, storedAt);
        const Outcome done = Done(m_insert, sqlite3_step(m_insert));
        *id = done ? sqlite3_last_insert_rowid(m_db) : 0;
        return done;
    }

    Outcome FillDescription(qint64 id, const QByteArray& description, qint64 updatedAt,
                            qint64 changeSeq) override {
        BindBlob(m_fill, 1, description);
        sqlite3_bind_int64(m_fill, 2, updatedAt);
        sqlite3_bind_int64(m_fill, 3, changeSeq);
        sqlite3_bind_int64(m_fill, 4, id);
        return Done(m_fill, sqlite3_step(m_fill));
    }

    Outcome Sight(qint64 id, qint64 sourceId, qint64 seenAt) override {
        sqlite3_bind_int64(m_sight, 1, id);
        sqlite3_bind_int64(m_sight, 2, sourceId);
        sqlite3_bind_int64(m_sight, 3, seenAt);
        return Done(m_sight, sqlite3_step(m_sight));
    }

protected:
    Outcome SightRange(qint64 firstId, qint64 lastId, qint64 sourceId, qint64 seenAt) override {
        sqlite3_bind_int64(m_sightRange, 1, sourceId);
        sqlite3_bind_int64(m_sightRange, 2, seenAt);
        sqlite3_bind_int64(m_sightRange, 3, firstId);
        sqlite3_bind_int64(m_sightRange, 4, lastId);
        return Done(m_sightRange, sqlite3_step(m_sightRange));
    }

private:
    static void BindBlob(sqlite3_stmt* s, int i, const QByteArray& bytes) {
        // A null pointer would bind NULL: an empty cell is an empty blob.
        if (bytes.isEmpty())
            sqlite3_bind_zeroblob(s, i, 0);
        else
            sqlite3_bind_blob(s, i, bytes.constData(), static_cast<int>(bytes.size()),
                              SQLITE_STATIC);
    }
    static void BindOptional(sqlite3_stmt* s, int i, const std::optional<qint64>& v) {
        if (v)
            sqlite3_bind_int64(s, i, *v);
        else
            sqlite3_bind_null(s, i);
    }
    // The statement ran (a row or done) or failed; either way it is made ready for the next
    // record, and the cells it pointed at are let go.
    Outcome Done(sqlite3_stmt* s, int rc) {
        const bool ok = rc == SQLITE_ROW || rc == SQLITE_DONE;
        const Outcome outcome = ok ? Outcome::Success() : Error();
        sqlite3_reset(s);
        sqlite3_clear_bindings(s);
        return outcome;
    }
    Outcome Error() const {
        return Failed(m_path, sqlite3_extended_errcode(m_db),
                      QString::fromUtf8(sqlite3_errmsg(m_db)));
    }

    sqlite3* m_db;
    QString m_path;
    sqlite3_stmt* m_find = nullptr;
    sqlite3_stmt* m_insert = nullptr;
    sqlite3_stmt* m_fill = nullptr;
    sqlite3_stmt* m_sight = nullptr;
    sqlite3_stmt* m_sightRange = nullptr;
};

// Qt SQL.
class CQtStatements final : public IRecordStatements {
public:
    CQtStatements(const QSqlDatabase& db, QString path)
        : m_find(db), m_insert(db), m_fill(db), m_sight(db), m_sightRange(db),
          m_path(std::move(path)) {}

    Outcome Prepare() {
        for (auto [q, sql] : {std::pair{&m_find, kFindSql}, std::pair{&m_insert, kInsertSql},
                              std::pair{&m_fill, kFillSql}, std::pair{&m_sight, kSightSql},
                              std::pair{&m_sightRange, kSightRangeSql}}) {
            q->setForwardOnly(true);
            if (!q->prepare(QString::fromLatin1(sql)))
                return Error(*q);
        }
        return Outcome::Success();
    }

    Outcome Find(const MeasurementRecord& r, const RecordNumbers& n, qint64 sourceId,
                 std::vector<StoredCopy>* copies) override {
        copies->clear();
        m_find.addBindValue(sourceId);
        m_find.addBindValue(Optional(n.testTimeSeconds));
        m_find.addBindValue(n.sameKey);
        m_find.addBindValue(Blob(r[COL_WAVELENGTH]));
        m_find.addBindValue(Blob(r[COL_LINEAR]));
        m_find.addBindValue(Blob(r[COL_LOG]));
        m_find.addBindValue(Blob(r[COL_TEST_TIME]));
        if (!m_find.exec())
            return Error(m_find);
        while (m_find.next())
            copies->push_back({m_find.value(0).toLongLong(), m_find.value(1).toInt(),
                               m_find.value(2).toInt() != 0, m_find.value(3).toInt() != 0});
        m_find.finish();
        return Outcome::Success();
    }

    Outcome Insert(const MeasurementRecord& r, const RecordNumbers& n, int occurrence,
                   qint64 sourceId, qint64 storedAt, qint64 changeSeq, qint64* id) override {
        for (int c = 0; c < MEASUREMENT_COLUMNS; ++c)
            m_insert.addBindValue(Blob(r[c]));
        m_insert.addBindValue(n.wavelengthNm ? QVariant(*n.wavelengthNm)
                                             : QVariant(QMetaType(QMetaType::Int)));
        m_insert.addBindValue(n.logPowerDbm ? QVariant(*n.logPowerDbm)
                                            : QVariant(QMetaType(QMetaType::Double)));
        m_insert.addBindValue(Optional(n.testTimeSeconds));
        m_insert.addBindValue(n.sameKey);
        m_insert.addBindValue(sourceId);
        m_insert.addBindValue(storedAt);
        m_insert.addBindValue(occurrence);
        m_insert.addBindValue(changeSeq);
        m_insert.addBindValue(storedAt);
        *id = 0;
        if (!m_insert.exec())
            return Error(m_insert);
        *id = m_insert.lastInsertId().toLongLong();
        return Outcome::Success();
    }

    Outcome FillDescription(qint64 id, const QByteArray& description, qint64 updatedAt,
                            qint64 changeSeq) override {
        m_fill.addBindValue(Blob(description));
        m_fill.addBindValue(updatedAt);
        m_fill.addBindValue(changeSeq);
        m_fill.addBindValue(id);
        return m_fill.exec() ? Outcome::Success() : Error(m_fill);
    }

    Outcome Sight(qint64 id, qint64 sourceId, qint64 seenAt) override {
        m_sight.addBindValue(id);
        m_sight.addBindValue(sourceId);
        m_sight.addBindValue(seenAt);
        return m_sight.exec() ? Outcome::Success() : Error(m_sight);
    }

protected:
    Outcome SightRange(qint64 firstId, qint64 lastId, qint64 sourceId, qint64 seenAt) override {
        m_sightRange.addBindValue(sourceId);
        m_sightRange.addBindValue(seenAt);
        m_sightRange.addBindValue(firstId);
        m_sightRange.addBindValue(lastId);
        return m_sightRange.exec() ? Outcome::Success() : Error(m_sightRange);
    }

private:
    static QVariant Blob(const QByteArray& bytes) {
        return QVariant(bytes.isNull() ? QByteArray("") : bytes);
    }
    static QVariant Optional(const std::optional<qint64>& v) {
        return v ? QVariant(*v) : QVariant(QMetaType(QMetaType::LongLong));
    }
    Outcome Error(const QSqlQuery& q) const {
        bool ok = false;
        const int code = q.lastError().nativeErrorCode().toInt(&ok);
        return Failed(m_path, ok ? code : SQLITE_IOERR, q.lastError().text());
    }

    QSqlQuery m_find;
    QSqlQuery m_insert;
    QSqlQuery m_fill;
    QSqlQuery m_sight;
    QSqlQuery m_sightRange;
    QString m_path;
};

void BindValues(sqlite3_stmt* stmt, const QVariantList& values) {
    for (int i = 0; i < values.size(); ++i) {
        const QVariant& v = values[i];
        const int at = i + 1;
        switch (v.isNull() ? QMetaType::UnknownType : v.typeId()) {
        case QMetaType::UnknownType:
            sqlite3_bind_null(stmt, at);
            break;
        case QMetaType::Double:
            sqlite3_bind_double(stmt, at, v.toDouble());
            break;
        case QMetaType::QByteArray: {
            const QByteArray bytes = v.toByteArray();
            sqlite3_bind_blob(stmt, at, bytes.constData(), static_cast<int>(bytes.size()),
                              SQLITE_TRANSIENT);
            break;
        }
        case QMetaType::QString: {
            const QByteArray utf8 = v.toString().toUtf8();
            sqlite3_bind_text(stmt, at, utf8.constData(), static_cast<int>(utf8.size()),
                              SQLITE_TRANSIENT);
            break;
        }
        default:
            sqlite3_bind_int64(stmt, at, v.toLongLong());
            break;
        }
    }
}

// SQLite's last error on this connection as a failure of "<doing> the library (<path>)".
Outcome NativeFailure(sqlite3* handle, const char* doing, const QString& path) {
    const int code = sqlite3_extended_errcode(handle);
    return Outcome::Failure(
        FailureKindOfSqlite(code),
        QStringLiteral("%1 the library (%2): %3")
            .arg(QLatin1String(doing), path, QString::fromUtf8(sqlite3_errmsg(handle))),
        code);
}

using NativeStatement = std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)>;

// The statement prepared on this connection; empty when SQLite refused it.
NativeStatement PrepareNative(sqlite3* handle, const QString& sql) {
    sqlite3_stmt* stmt = nullptr;
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(handle, text.constData(), static_cast<int>(text.size()), &stmt,
                           nullptr) != SQLITE_OK) {
        sqlite3_finalize(stmt);
        stmt = nullptr;
    }
    return NativeStatement(stmt, sqlite3_finalize);
}

} // namespace

Outcome IRecordStatements::SightNew(std::span<const qint64> ids, qint64 sourceId, qint64 seenAt) {
    size_t i = 0;
    while (i < ids.size()) {
        size_t j = i + 1;
        while (j < ids.size() && ids[j] == ids[j - 1] + 1)
            ++j;
        if (Outcome sighted = SightRange(ids[i], ids[j - 1], sourceId, seenAt); !sighted)
            return sighted;
        i = j;
    }
    return Outcome::Success();
}

bool NativeStatementsUsable(const QSqlDatabase& db) {
    if (!HandleOf(db))
        return false;
    // The same source id is the same SQLite: a driver that carries its own copy gives its own.
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT sqlite_source_id()")) || !q.next())
        return false;
    return q.value(0).toString() == QString::fromLatin1(sqlite3_sourceid());
}

bool ConnectionIsReadOnly(const QSqlDatabase& db) {
    sqlite3* handle = HandleOf(db);
    return handle && sqlite3_db_readonly(handle, "main") == 1;
}

Outcome PrepareRecordStatements(const QSqlDatabase& db, const QString& path, bool native,
                                std::unique_ptr<IRecordStatements>* statements) {
    statements->reset();
    if (native) {
        if (sqlite3* handle = HandleOf(db)) {
            auto s = std::make_unique<CNativeStatements>(handle, path);
            if (Outcome prepared = s->Prepare(); !prepared)
                return prepared;
            *statements = std::move(s);
            return Outcome::Success();
        }
    }
    auto s = std::make_unique<CQtStatements>(db, path);
    if (Outcome prepared = s->Prepare(); !prepared)
        return prepared;
    *statements = std::move(s);
    return Outcome::Success();
}

Outcome SelectIdsNative(const QSqlDatabase& db, const QString& path, const QString& sql,
                        const QVariantList& values, std::vector<qint64>* ids) {
    ids->clear();
    sqlite3* handle = HandleOf(db);
    auto failed = [&] { return NativeFailure(handle, "reading", path); };
    if (!handle)
        return Outcome::Failure(
            FailureKind::Io,
            QStringLiteral("reading the library (%1): not an SQLite connection").arg(path));
    const NativeStatement owner = PrepareNative(handle, sql);
    if (!owner)
        return failed();
    sqlite3_stmt* stmt = owner.get();
    BindValues(stmt, values);
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
        ids->push_back(sqlite3_column_int64(stmt, 0));
    if (rc != SQLITE_DONE) {
        ids->clear();
        return failed();
    }
    return Outcome::Success();
}

Outcome SelectCellsNative(
    const QSqlDatabase& db, const QString& path, const QString& sql, const QVariantList& values,
    const std::function<bool(const std::array<QByteArrayView, MEASUREMENT_COLUMNS>&)>& visit) {
    sqlite3* handle = HandleOf(db);
    if (!handle)
        return Outcome::Failure(
            FailureKind::Io,
            QStringLiteral("reading the library (%1): not an SQLite connection").arg(path));
    auto failed = [&] { return NativeFailure(handle, "reading", path); };
    const NativeStatement owner = PrepareNative(handle, sql);
    if (!owner)
        return failed();
    sqlite3_stmt* stmt = owner.get();
    BindValues(stmt, values);
    std::array<QByteArrayView, MEASUREMENT_COLUMNS> cells;
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        for (int c = 0; c < MEASUREMENT_COLUMNS; ++c) {
            const auto* bytes = static_cast<const char*>(sqlite3_column_blob(stmt, c));
            cells[c] = QByteArrayView(bytes, sqlite3_column_bytes(stmt, c));
        }
        if (!visit(cells))
            return Outcome::Success();
    }
    if (rc != SQLITE_DONE)
        return failed();
    return Outcome::Success();
}

FailureKind FailureKindOfSqlite(int code) {
    switch (code & 0xFF) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return FailureKind::Busy;
    case SQLITE_PERM:
    case SQLITE_READONLY:
    case SQLITE_AUTH:
        return FailureKind::PermissionDenied;
    case SQLITE_CANTOPEN:
        return FailureKind::NotFound;
    default:
        return FailureKind::Io; // SQLITE_FULL, SQLITE_IOERR, SQLITE_CORRUPT, ...
    }
}

Outcome ExecEach(const QSqlDatabase& db, const QString& path, bool native, const QString& sql,
                 size_t count, const std::function<void(size_t, QVariantList*)>& bind) {
    if (count == 0)
        return Outcome::Success();
    QVariantList values;
    sqlite3* handle = native ? HandleOf(db) : nullptr;
    if (!handle) {
        QSqlQuery q(db);
        if (!q.prepare(sql))
            return Outcome::Failure(
                FailureKind::Io,
                QStringLiteral("writing to the library (%1): %2").arg(path, q.lastError().text()));
        for (size_t i = 0; i < count; ++i) {
            values.clear();
            bind(i, &values);
            for (const QVariant& v : values)
                q.addBindValue(v);
            if (!q.exec())
                return Outcome::Failure(FailureKind::Io,
                                        QStringLiteral("writing to the library (%1): %2")
                                            .arg(path, q.lastError().text()));
        }
        return Outcome::Success();
    }
    auto failed = [&] { return NativeFailure(handle, "writing to", path); };
    const NativeStatement owner = PrepareNative(handle, sql);
    if (!owner)
        return failed();
    sqlite3_stmt* stmt = owner.get();
    for (size_t i = 0; i < count; ++i) {
        values.clear();
        bind(i, &values);
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
        BindValues(stmt, values);
        int rc = SQLITE_ROW;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        }
        if (rc != SQLITE_DONE)
            return failed();
    }
    return Outcome::Success();
}

} // namespace library

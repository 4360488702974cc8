#include "library/ResultsLibrary.h"

#include "library/RecordStatements.h"
#include "library/RecordValues.h"

#include <QAtomicInt>
#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QVariant>

namespace library {
namespace {

constexpr int kSchemaVersion = 2;

// From schema 1: every sort column had an index of its own, which made storing a download
// several times slower; the records stay as they are.
const char* const kFromSchema1[] = {
    "DROP INDEX IF EXISTS records_same",        "DROP INDEX IF EXISTS records_no",
    "DROP INDEX IF EXISTS records_linear",      "DROP INDEX IF EXISTS records_dbm",
    "DROP INDEX IF EXISTS records_source",      "DROP INDEX IF EXISTS records_time",
    "DROP INDEX IF EXISTS records_description",
};

// The tables; docs/library.md describes them column by column.
const char* const kSchema[] = {
    "CREATE TABLE IF NOT EXISTS records ("
    " id INTEGER PRIMARY KEY,"
    " no BLOB NOT NULL,"
    " wavelength BLOB NOT NULL,"
    " linear_power BLOB NOT NULL,"
    " log_power BLOB NOT NULL,"
    " test_time BLOB NOT NULL,"
    " description BLOB NOT NULL,"
    " wavelength_nm INTEGER,"
    " log_power_dbm REAL,"
    " test_time_s INTEGER,"
    " same_key INTEGER NOT NULL,"
    " first_source_id INTEGER NOT NULL,"
    " stored_at INTEGER NOT NULL,"
    " deleted_in_meter_at INTEGER)",
    "CREATE TABLE IF NOT EXISTS sources ("
    " id INTEGER PRIMARY KEY,"
    " kind INTEGER NOT NULL,"
    " port TEXT NOT NULL DEFAULT '',"
    " path TEXT NOT NULL DEFAULT '',"
    " started_at INTEGER NOT NULL)",
    "CREATE TABLE IF NOT EXISTS sightings ("
    " record_id INTEGER NOT NULL REFERENCES records(id) ON DELETE CASCADE,"
    " source_id INTEGER NOT NULL REFERENCES sources(id) ON DELETE CASCADE,"
    " seen_at INTEGER NOT NULL,"
    " PRIMARY KEY (record_id, source_id)) WITHOUT ROWID",
    // The test-time index also finds a record seen again (it holds the same-record key); the
    // description index holds only described records (a download's records have none).
    "CREATE INDEX IF NOT EXISTS records_time ON records(test_time_s, same_key)",
    "CREATE INDEX IF NOT EXISTS records_wavelength ON records(wavelength_nm, test_time_s)",
    "CREATE INDEX IF NOT EXISTS records_description ON records(description) "
    "WHERE description > x''",
    "CREATE TABLE IF NOT EXISTS limit_profiles ("
    " name TEXT PRIMARY KEY,"
    " position INTEGER NOT NULL)",
    "CREATE TABLE IF NOT EXISTS profile_limits ("
    " profile TEXT NOT NULL REFERENCES limit_profiles(name) ON DELETE CASCADE,"
    " wavelength_nm INTEGER NOT NULL,"
    " lowest_dbm REAL NOT NULL,"
    " highest_dbm REAL NOT NULL,"
    " PRIMARY KEY (profile, wavelength_nm)) WITHOUT ROWID",
    "CREATE TABLE IF NOT EXISTS settings ("
    " key TEXT PRIMARY KEY,"
    " value TEXT NOT NULL) WITHOUT ROWID",
};

const char kSelectedProfileKey[] = "selected_limit_profile";

FailureKind KindOf(const QSqlError& error) {
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok);
    return ok ? FailureKindOfSqlite(code) : FailureKind::Io;
}

QVariant Blob(const QByteArray& bytes) {
    // An empty cell is an empty blob, never NULL.
    return QVariant(bytes.isNull() ? QByteArray("") : bytes);
}

QString NewConnectionName() {
    static QAtomicInt counter;
    return QStringLiteral("pm3200-library-%1").arg(counter.fetchAndAddRelaxed(1));
}

} // namespace

qint64 ToStamp(const QDateTime& t) {
    return t.isValid() ? t.toMSecsSinceEpoch() : 0;
}

QDateTime FromStamp(qint64 ms) {
    return QDateTime::fromMSecsSinceEpoch(ms);
}

QString CResultsLibrary::DefaultPath() {
    // The program's data directory, shared by the window and the command-line program.
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return QDir(dir).filePath(QStringLiteral("pm3200/") + QString::fromLatin1(kFileName));
}

CResultsLibrary::CResultsLibrary() : m_connection(NewConnectionName()) {}

CResultsLibrary::~CResultsLibrary() {
    Close();
}

QSqlDatabase CResultsLibrary::Database() const {
    return QSqlDatabase::database(m_connection, false);
}

bool CResultsLibrary::IsOpen() const {
    return QSqlDatabase::contains(m_connection) && Database().isOpen();
}

void CResultsLibrary::SetBusyTimeout(int ms) {
    m_nBusyTimeoutMs = ms < 0 ? 0 : ms;
    if (IsOpen()) {
        QSqlQuery q(Database());
        q.exec(QStringLiteral("PRAGMA busy_timeout = %1").arg(m_nBusyTimeoutMs));
    }
}

void CResultsLibrary::AllowNativeStatements(bool allow) {
    m_bAllowNative = allow;
    m_bNativeStatements = allow && IsOpen() && NativeStatementsUsable(Database());
}

Outcome CResultsLibrary::Fail(const QString& what, const QSqlError& error) const {
    return Outcome::Failure(KindOf(error),
                            QStringLiteral("%1 (%2): %3").arg(what, m_path, error.text()),
                            error.nativeErrorCode().toInt());
}

Outcome CResultsLibrary::Open(const QString& path) {
    m_openOutcome = OpenFile(path);
    return m_openOutcome;
}

Outcome CResultsLibrary::OpenFile(const QString& path) {
    Close();
    m_path = path;
    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath()))
        return Outcome::Failure(FailureKind::PermissionDenied,
                                QStringLiteral("the folder %1 cannot be made")
                                    .arg(QDir::toNativeSeparators(info.absolutePath())));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
        if (!db.isValid())
            return Outcome::Failure(FailureKind::WriterUnavailable,
                                    QStringLiteral("the SQLite driver of Qt SQL is missing"));
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(m_nBusyTimeoutMs));
        if (!db.open()) {
            const Outcome failed = Fail(QStringLiteral("opening the library"), db.lastError());
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(m_connection);
            return failed;
        }
    }
    QSqlQuery q(Database());
    // WAL: readers (the library window, a second program) never wait for the recorder.
    if (!q.exec(QStringLiteral("PRAGMA journal_mode = WAL"))) {
        const Outcome failed = Fail(QStringLiteral("opening the library"), q.lastError());
        Close();
        return failed;
    }
    // With WAL, NORMAL never corrupts the file; a power cut may lose only the last commit.
    q.exec(QStringLiteral("PRAGMA synchronous = NORMAL"));
    // The indexes of a large library stay in memory: writes and sorted pages read no file.
    q.exec(QStringLiteral("PRAGMA cache_size = -65536"));
    q.exec(QStringLiteral("PRAGMA mmap_size = 268435456"));
    // Sorting a large library by a column without an index uses helper threads.
    q.exec(QStringLiteral("PRAGMA threads = 4"));
    q.exec(QStringLiteral("PRAGMA foreign_keys = ON"));
    const Outcome schema = CreateSchema();
    if (!schema) {
        Close();
        return schema;
    }
    m_bNativeStatements = m_bAllowNative && NativeStatementsUsable(Database());
    return Outcome::Success();
}

void CResultsLibrary::Close() {
    m_bNativeStatements = false;
    m_openOutcome =
        Outcome::Failure(FailureKind::NotFound, QStringLiteral("the library is not open"));
    if (!QSqlDatabase::contains(m_connection))
        return;
    if (m_bInTransaction)
        Rollback();
    {
        QSqlDatabase db = QSqlDatabase::database(m_connection, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_connection);
}

Outcome CResultsLibrary::CreateSchema() {
    QSqlQuery q(Database());
    if (!q.exec(QStringLiteral("PRAGMA user_version")) || !q.next())
        return Fail(QStringLiteral("reading the library"), q.lastError());
    const int version = q.value(0).toInt();
    q.finish(); // a statement still reading would lock the tables that change below
    if (version > kSchemaVersion)
        return Outcome::Failure(FailureKind::Io,
                                QStringLiteral("the library %1 was made by a newer program "
                                               "(schema %2)")
                                    .arg(m_path)
                                    .arg(version));
    if (version == kSchemaVersion)
        return Outcome::Success();
    return Write([&]() -> Outcome {
        QSqlQuery s(Database());
        if (version == 1)
            for (const char* statement : kFromSchema1)
                if (!s.exec(QString::fromLatin1(statement)))
                    return Fail(QStringLiteral("updating the library"), s.lastError());
        for (const char* statement : kSchema)
            if (!s.exec(QString::fromLatin1(statement)))
                return Fail(QStringLiteral("creating the library"), s.lastError());
        if (!s.exec(QStringLiteral("PRAGMA user_version = %1").arg(kSchemaVersion)))
            return Fail(QStringLiteral("creating the library"), s.lastError());
        return Outcome::Success();
    });
}

Outcome CResultsLibrary::Begin() {
    if (!IsOpen())
        return Outcome::Failure(FailureKind::NotFound, QStringLiteral("the library is not open"));
    if (m_bInTransaction)
        return Outcome::Success();
    QSqlQuery q(Database());
    // IMMEDIATE takes the write lock now, so that a locked library fails here, before any work.
    if (!q.exec(QStringLiteral("BEGIN IMMEDIATE")))
        return Fail(QStringLiteral("writing to the library"), q.lastError());
    m_bInTransaction = true;
    return Outcome::Success();
}

Outcome CResultsLibrary::Commit() {
    if (!m_bInTransaction)
        return Outcome::Success();
    QSqlQuery q(Database());
    if (!q.exec(QStringLiteral("COMMIT"))) {
        const Outcome failed = Fail(QStringLiteral("writing to the library"), q.lastError());
        Rollback();
        return failed;
    }
    m_bInTransaction = false;
    return Outcome::Success();
}

void CResultsLibrary::Rollback() {
    if (!m_bInTransaction)
        return;
    QSqlQuery q(Database());
    q.exec(QStringLiteral("ROLLBACK"));
    m_bInTransaction = false;
}

template <typename Fn> Outcome CResultsLibrary::Write(Fn&& fn) {
    if (m_bInTransaction)
        return fn();
    if (Outcome begun = Begin(); !begun)
        return begun;
    Outcome done = fn();
    if (!done) {
        Rollback();
        return done;
    }
    return Commit();
}

Outcome CResultsLibrary::AddSource(const Source& source, qint64* id) {
    return Write([&]() -> Outcome {
        QSqlQuery q(Database());
        q.prepare(QStringLiteral(
            "INSERT INTO sources (kind, port, path, started_at) VALUES (?, ?, ?, ?)"));
        q.addBindValue(static_cast<int>(source.kind));
        q.addBindValue(source.port.isNull() ? QStringLiteral("") : source.port);
        q.addBindValue(source.path.isNull() ? QStringLiteral("") : source.path);
        q.addBindValue(ToStamp(source.startedAt.isValid() ? source.startedAt
                                                          : QDateTime::currentDateTimeUtc()));
        if (!q.exec())
            return Fail(QStringLiteral("writing to the library"), q.lastError());
        if (id)
            *id = q.lastInsertId().toLongLong();
        return Outcome::Success();
    });
}

Outcome CResultsLibrary::StoreRecords(qint64 sourceId, std::span<const MeasurementRecord> records,
                                      const QDateTime& seenAt, std::vector<qint64>* ids) {
    if (ids)
        ids->clear();
    if (records.empty())
        return Outcome::Success();
    const qint64 seen = ToStamp(seenAt.isValid() ? seenAt : QDateTime::currentDateTimeUtc());
    return Write([&]() -> Outcome {
        std::unique_ptr<IRecordStatements> st;
        if (Outcome prepared =
                PrepareRecordStatements(Database(), m_path, m_bNativeStatements, &st);
            !prepared)
            return prepared;
        std::vector<qint64> newIds;
        for (const MeasurementRecord& r : records) {
            RecordNumbers n;
            n.wavelengthNm = WavelengthNm(r[COL_WAVELENGTH]);
            n.logPowerDbm = PowerDbm(r[COL_LOG]);
            n.testTimeSeconds = TestTimeSeconds(r[COL_TEST_TIME]);
            n.sameKey =
                SameRecordKey(r[COL_WAVELENGTH], r[COL_LINEAR], r[COL_LOG], r[COL_TEST_TIME]);
            qint64 id = 0;
            bool emptyDescription = false;
            if (Outcome found = st->Find(r, n, &id, &emptyDescription); !found)
                return found;
            if (id == 0) {
                if (Outcome inserted = st->Insert(r, n, sourceId, seen, &id); !inserted)
                    return inserted;
                newIds.push_back(id);
            } else {
                // Seen before: it keeps its cells, an empty description is filled, and it
                // remembers this source too.
                if (emptyDescription && !r[COL_DESCRIPTION].isEmpty())
                    if (Outcome filled = st->FillDescription(id, r[COL_DESCRIPTION]); !filled)
                        return filled;
                if (Outcome sighted = st->Sight(id, sourceId, seen); !sighted)
                    return sighted;
            }
            if (ids)
                ids->push_back(id);
        }
        // The new records' sightings of this source, in one statement.
        return st->SightNew(newIds, sourceId, seen);
    });
}

Outcome CResultsLibrary::UpdateCell(qint64 id, int column, const QByteArray& text) {
    QString statement;
    if (column == COL_NO)
        statement = QStringLiteral("UPDATE records SET no = ? WHERE id = ?");
    else if (column == COL_DESCRIPTION)
        statement = QStringLiteral("UPDATE records SET description = ? WHERE id = ?");
    else
        return Outcome::Success(); // the other cells are never edited
    return Write([&]() -> Outcome {
        QSqlQuery q(Database());
        q.prepare(statement);
        q.addBindValue(Blob(text));
        q.addBindValue(id);
        if (!q.exec())
            return Fail(QStringLiteral("writing to the library"), q.lastError());
        return Outcome::Success();
    });
}

Outcome CResultsLibrary::MarkDeletedInMeter(std::span<const qint64> ids, const QDateTime& when) {
    const qint64 stamp = ToStamp(when.isValid() ? when : QDateTime::currentDateTimeUtc());
    return Write([&]() -> Outcome {
        QSqlQuery q(Database());
        q.prepare(
            QStringLiteral("UPDATE records SET deleted_in_meter_at = ? WHERE id = ? AND EXISTS ("
                           "SELECT 1 FROM sightings s JOIN sources o ON o.id = s.source_id "
                           "WHERE s.record_id = records.id AND o.kind IN (1, 2))"));
        for (qint64 id : ids) {
            q.addBindValue(stamp);
            q.addBindValue(id);
            if (!q.exec())
                return Fail(QStringLiteral("writing to the library"), q.lastError());
        }
        return Outcome::Success();
    });
}

Outcome CResultsLibrary::RemoveRecords(std::span<const qint64> ids) {
    return Write([&]() -> Outcome {
        QSqlQuery q(Database());
        q.prepare(QStringLiteral("DELETE FROM records WHERE id = ?"));
        for (qint64 id : ids) {
            q.addBindValue(id);
            if (!q.exec())
                return Fail(QStringLiteral("removing records from the library"), q.lastError());
        }
        return Outcome::Success();
    });
}

Outcome CResultsLibrary::ReadRecords(std::span<const qint64> ids,
                                     std::vector<LibraryRecord>* records) const {
    records->clear();
    if (!IsOpen())
        return Outcome::Failure(FailureKind::NotFound, QStringLiteral("the library is not open"));
    QSqlQuery q(Database());
    q.setForwardOnly(true);
    q.prepare(QStringLiteral(
        "SELECT id, no, wavelength, linear_power, log_power, test_time, description, stored_at, "
        "deleted_in_meter_at, (SELECT COUNT(*) FROM sightings WHERE record_id = records.id) "
        "FROM records WHERE id = ?"));
    for (qint64 id : ids) {
        q.addBindValue(id);
        if (!q.exec())
            return Fail(QStringLiteral("reading the library"), q.lastError());
        if (!q.next())
            continue;
        LibraryRecord r;
        r.id = q.value(0).toLongLong();
        for (int c = 0; c < MEASUREMENT_COLUMNS; ++c)
            r.cells[c] = q.value(1 + c).toByteArray();
        r.storedAt = FromStamp(q.value(7).toLongLong());
        if (!q.value(8).isNull())
            r.deletedInMeter = FromStamp(q.value(8).toLongLong());
        r.sightings = q.value(9).toInt();
        records->push_back(std::move(r));
        q.finish();
    }
    return Outcome::Success();
}

qint64 CResultsLibrary::RecordCount() const {
    if (!IsOpen())
        return -1;
    QSqlQuery q(Database());
    if (!q.exec(QStringLiteral("SELECT COUNT(*) FROM records")) || !q.next())
        return -1;
    return q.value(0).toLongLong();
}

Outcome CResultsLibrary::SourcesOf(qint64 id, std::vector<Source>* sources) const {
    sources->clear();
    QSqlQuery q(Database());
    q.prepare(QStringLiteral(
        "SELECT o.kind, o.port, o.path, o.started_at FROM sightings s JOIN sources o ON "
        "o.id = s.source_id WHERE s.record_id = ? ORDER BY o.started_at, o.id"));
    q.addBindValue(id);
    if (!q.exec())
        return Fail(QStringLiteral("reading the library"), q.lastError());
    while (q.next()) {
        Source s;
        s.kind = static_cast<SourceKind>(q.value(0).toInt());
        s.port = q.value(1).toString();
        s.path = q.value(2).toString();
        s.startedAt = FromStamp(q.value(3).toLongLong());
        sources->push_back(s);
    }
    return Outcome::Success();
}

QList<limits::LimitProfile> CResultsLibrary::UserProfiles() const {
    QList<limits::LimitProfile> profiles;
    if (!IsOpen())
        return profiles;
    QSqlQuery q(Database());
    if (!q.exec(QStringLiteral(
            "SELECT p.name, l.wavelength_nm, l.lowest_dbm, l.highest_dbm FROM limit_profiles p "
            "LEFT JOIN profile_limits l ON l.profile = p.name "
            "ORDER BY p.position, p.name, l.wavelength_nm")))
        return profiles;
    while (q.next()) {
        const QString name = q.value(0).toString();
        if (profiles.isEmpty() || profiles.back().name != name) {
            limits::LimitProfile p;
            p.name = name;
            p.builtIn = false;
            profiles.append(p);
        }
        if (!q.value(1).isNull())
            profiles.back().limits.append(
                {q.value(1).toInt(), q.value(2).toDouble(), q.value(3).toDouble()});
    }
    return profiles;
}

Outcome CResultsLibrary::SaveUserProfile(const limits::LimitProfile& profile) {
    if (profile.name.trimmed().isEmpty())
        return Outcome::Failure(FailureKind::Io, QStringLiteral("a profile needs a name"));
    return Write([&]() -> Outcome {
        QSqlQuery q(Database());
        q.prepare(QStringLiteral("INSERT INTO limit_profiles (name, position) VALUES (?, "
                                 "(SELECT COALESCE(MAX(position), 0) + 1 FROM limit_profiles)) "
                                 "ON CONFLICT(name) DO NOTHING"));
        q.addBindValue(profile.name);
        if (!q.exec())
            return Fail(QStringLiteral("saving the limit profile"), q.lastError());
        q.prepare(QStringLiteral("DELETE FROM profile_limits WHERE profile = ?"));
        q.addBindValue(profile.name);
        if (!q.exec())
            return Fail(QStringLiteral("saving the limit profile"), q.lastError());
        q.prepare(QStringLiteral(
            "INSERT OR REPLACE INTO profile_limits (profile, wavelength_nm, lowest_dbm, "
            "highest_dbm) VALUES (?, ?, ?, ?)"));
        for (const limits::WavelengthLimit& l : profile.limits) {
            q.addBindValue(profile.name);
            q.addBindValue(l.wavelengthNm);
            q.addBindValue(l.lowestDbm);
            q.addBindValue(l.highestDbm);
            if (!q.exec())
                return Fail(QStringLiteral("saving the limit profile"), q.lastError());
        }
        return Outcome::Success();
    });
}

Outcome CResultsLibrary::RemoveUserProfile(const QString& name) {
    return Write([&]() -> Outcome {
        QSqlQuery q(Database());
        q.prepare(QStringLiteral("DELETE FROM limit_profiles WHERE name = ?"));
        q.addBindValue(name);
        if (!q.exec())
            return Fail(QStringLiteral("removing the limit profile"), q.lastError());
        return Outcome::Success();
    });
}

QString CResultsLibrary::SelectedProfileName() const {
    if (!IsOpen())
        return {};
    QSqlQuery q(Database());
    q.prepare(QStringLiteral("SELECT value FROM settings WHERE key = ?"));
    q.addBindValue(QString::fromLatin1(kSelectedProfileKey));
    if (!q.exec() || !q.next())
        return {};
    return q.value(0).toString();
}

Outcome CResultsLibrary::SelectProfile(const QString& name) {
    return Write([&]() -> Outcome {
        QSqlQuery q(Database());
        if (name.isEmpty()) {
            q.prepare(QStringLiteral("DELETE FROM settings WHERE key = ?"));
            q.addBindValue(QString::fromLatin1(kSelectedProfileKey));
        } else {
            q.prepare(QStringLiteral("INSERT OR REPLACE INTO settings (key, value) VALUES (?, ?)"));
            q.addBindValue(QString::fromLatin1(kSelectedProfileKey));
            q.addBindValue(name);
        }
        if (!q.exec())
            return Fail(QStringLiteral("choosing the limit profile"), q.lastError());
        return Outcome::Success();
    });
}

} // namespace library

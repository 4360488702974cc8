#include "library/ResultsLibrary.h"

#include "library/RecordStatements.h"
#include "library/RecordValues.h"

#include <QAtomicInt>
#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QVariant>
#include <algorithm>
#include <cerrno>
#include <sqlite3.h>
#include <sys/stat.h>

namespace library {
namespace {

constexpr int kSchemaVersion = 3;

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
    " deleted_in_meter_at INTEGER,"
    " occurrence INTEGER NOT NULL DEFAULT 1,"
    " uid TEXT,"
    " updated_at INTEGER NOT NULL DEFAULT 0,"
    " change_seq INTEGER NOT NULL DEFAULT 0,"
    " delete_requested_at INTEGER)",
    "CREATE TABLE IF NOT EXISTS sources ("
    " id INTEGER PRIMARY KEY,"
    " kind INTEGER NOT NULL,"
    " port TEXT NOT NULL DEFAULT '',"
    " path TEXT NOT NULL DEFAULT '',"
    " started_at INTEGER NOT NULL,"
    " uid TEXT)",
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
    " position INTEGER NOT NULL,"
    " uid TEXT,"
    " updated_at INTEGER NOT NULL DEFAULT 0,"
    " change_seq INTEGER NOT NULL DEFAULT 0)",
    "CREATE TABLE IF NOT EXISTS profile_limits ("
    " profile TEXT NOT NULL REFERENCES limit_profiles(name) ON DELETE CASCADE,"
    " wavelength_nm INTEGER NOT NULL,"
    " lowest_dbm REAL NOT NULL,"
    " highest_dbm REAL NOT NULL,"
    " PRIMARY KEY (profile, wavelength_nm)) WITHOUT ROWID",
    "CREATE TABLE IF NOT EXISTS settings ("
    " key TEXT PRIMARY KEY,"
    " value TEXT NOT NULL) WITHOUT ROWID",
    // What a team server needs: the changes since a sequence number, and what was removed.
    "CREATE INDEX IF NOT EXISTS records_change ON records(change_seq)",
    "CREATE TABLE IF NOT EXISTS tombstones ("
    " uid TEXT PRIMARY KEY,"
    " kind INTEGER NOT NULL,"
    " deleted_at INTEGER NOT NULL,"
    " change_seq INTEGER NOT NULL) WITHOUT ROWID",
    "CREATE INDEX IF NOT EXISTS tombstones_change ON tombstones(change_seq)",
};

// From schema 2: identity by occurrence, ids for a team server, delete requests. The records
// stored so far are each the first of their kind; they all belong to change 1.
const char* const kFromSchema2[] = {
    "ALTER TABLE records ADD COLUMN occurrence INTEGER NOT NULL DEFAULT 1",
    "ALTER TABLE records ADD COLUMN uid TEXT",
    "ALTER TABLE records ADD COLUMN updated_at INTEGER NOT NULL DEFAULT 0",
    "ALTER TABLE records ADD COLUMN change_seq INTEGER NOT NULL DEFAULT 0",
    "ALTER TABLE records ADD COLUMN delete_requested_at INTEGER",
    "ALTER TABLE sources ADD COLUMN uid TEXT",
    "ALTER TABLE limit_profiles ADD COLUMN uid TEXT",
    "ALTER TABLE limit_profiles ADD COLUMN updated_at INTEGER NOT NULL DEFAULT 0",
    "ALTER TABLE limit_profiles ADD COLUMN change_seq INTEGER NOT NULL DEFAULT 0",
    "UPDATE records SET uid = " PM_LIBRARY_NEW_UID ", updated_at = stored_at, change_seq = 1",
    "UPDATE sources SET uid = " PM_LIBRARY_NEW_UID,
    "UPDATE limit_profiles SET uid = " PM_LIBRARY_NEW_UID ", change_seq = 1",
    "INSERT OR REPLACE INTO settings (key, value) SELECT 'last_change_seq', '1' "
    "WHERE EXISTS (SELECT 1 FROM records) OR EXISTS (SELECT 1 FROM limit_profiles)",
};

const char kSelectedProfileKey[] = "selected_limit_profile";
const char kDeviceIdKey[] = "device_id";
const char kLastChangeKey[] = "last_change_seq";

// The columns a read-only reader (an export) needs of a library of any schema.
const char kReadableProbe[] =
    "SELECT id, no, wavelength, linear_power, log_power, test_time, description, test_time_s, "
    "wavelength_nm, log_power_dbm, first_source_id, stored_at FROM records LIMIT 0";

int CodeOf(const QSqlError& error) {
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok);
    return ok ? code : 0;
}

FailureKind KindOf(const QSqlError& error) {
    const int code = CodeOf(error);
    return code != 0 ? FailureKindOfSqlite(code) : FailureKind::Io;
}

QVariant Blob(const QByteArray& bytes) {
    // An empty cell is an empty blob, never NULL.
    return QVariant(bytes.isNull() ? QByteArray("") : bytes);
}

QString NewConnectionName() {
    static QAtomicInt counter;
    return QStringLiteral("pm3200-library-%1").arg(counter.fetchAndAddRelaxed(1));
}

QString Native(const QString& path) {
    return QDir::toNativeSeparators(path);
}

} // namespace

LibraryFault FaultOf(const Outcome& outcome) {
    if (outcome)
        return LibraryFault::None;
    switch (outcome.SystemError()) {
    case kFaultCodeNotOpen:
        return LibraryFault::NotOpen;
    case kFaultCodeForeign:
        return LibraryFault::Foreign;
    case kFaultCodeNewer:
        return LibraryFault::Newer;
    case kFaultCodeFolder:
        return LibraryFault::Folder;
    case kFaultCodeSymlinkLoop:
        return LibraryFault::SymlinkLoop;
    case 0:
        switch (outcome.Kind()) {
        case FailureKind::Busy:
            return LibraryFault::Locked;
        case FailureKind::PermissionDenied:
            return LibraryFault::ReadOnly;
        case FailureKind::NotFound:
            return LibraryFault::CannotOpen;
        default:
            return LibraryFault::Io;
        }
    default:
        break;
    }
    switch (outcome.SystemError() & 0xFF) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return LibraryFault::Locked;
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return LibraryFault::ReadOnly;
    case SQLITE_FULL:
        return LibraryFault::DiskFull;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return LibraryFault::Corrupt;
    case SQLITE_CANTOPEN:
        return LibraryFault::CannotOpen;
    default:
        return LibraryFault::Io;
    }
}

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

int CResultsLibrary::SchemaVersion() {
    return kSchemaVersion;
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
    // SQLite's own words; Qt's part of the text ("Unable to fetch row") says nothing more.
    const QString text =
        error.databaseText().isEmpty() ? error.driverText() : error.databaseText();
    return Outcome::Failure(KindOf(error), QStringLiteral("%1 (%2): %3").arg(what, m_path, text),
                            CodeOf(error));
}

Outcome CResultsLibrary::Fault(int code, const QString& detail) const {
    FailureKind kind = FailureKind::Io;
    if (code == kFaultCodeNotOpen)
        kind = FailureKind::NotFound;
    else if (code == kFaultCodeFolder || code == kFaultCodeSymlinkLoop)
        kind = FailureKind::NotRegularFile;
    return Outcome::Failure(kind, detail, code);
}

Outcome CResultsLibrary::Open(const QString& path, OpenMode mode) {
    m_openOutcome = OpenFile(path, mode);
    return m_openOutcome;
}

Outcome CResultsLibrary::OpenFile(const QString& path, OpenMode mode) {
    Close();
    m_path = path;
    m_bReadOnly = mode == OpenMode::ReadOnly;
    const QFileInfo info(path);
    struct stat st {};
    const QByteArray local = QFile::encodeName(path);
    if (::stat(local.constData(), &st) != 0) {
        if (errno == ELOOP)
            return Fault(kFaultCodeSymlinkLoop,
                         QStringLiteral("%1 is a symbolic link that leads to itself")
                             .arg(Native(path)));
        if (m_bReadOnly)
            return Outcome::Failure(FailureKind::NotFound,
                                    QStringLiteral("%1 does not exist").arg(Native(path)),
                                    SQLITE_CANTOPEN);
    } else if (S_ISDIR(st.st_mode)) {
        return Fault(kFaultCodeFolder, QStringLiteral("%1 is a folder").arg(Native(path)));
    }
    if (!m_bReadOnly && !QDir().mkpath(info.absolutePath()))
        return Fault(kFaultCodeFolder, QStringLiteral("the folder %1 cannot be made")
                                           .arg(Native(info.absolutePath())));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
        if (!db.isValid())
            return Outcome::Failure(FailureKind::WriterUnavailable,
                                    QStringLiteral("the SQLite driver of Qt SQL is missing"));
        db.setDatabaseName(path);
        QString options = QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(m_nBusyTimeoutMs);
        if (m_bReadOnly)
            options += QStringLiteral(";QSQLITE_OPEN_READONLY");
        db.setConnectOptions(options);
        if (!db.open()) {
            const Outcome failed = Fail(QStringLiteral("opening the library"), db.lastError());
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(m_connection);
            return failed;
        }
    }
    // Nothing is written before the file is known to be a library of this program.
    if (const Outcome own = CheckOwnFile(); !own) {
        Close();
        return own;
    }
    QSqlQuery q(Database());
    if (!m_bReadOnly) {
        // WAL: readers (the library window, a second program) never wait for the recorder.
        if (!q.exec(QStringLiteral("PRAGMA journal_mode = WAL"))) {
            const Outcome failed = Fail(QStringLiteral("opening the library"), q.lastError());
            Close();
            return failed;
        }
        // The log never grows past 64 MiB once it has been copied into the file.
        q.exec(QStringLiteral("PRAGMA journal_size_limit = 67108864"));
    }
    // With WAL, NORMAL never corrupts the file; a power cut may lose only the last commits.
    // The commit before a delete in the meter is synced (CommitDurably).
    q.exec(QStringLiteral("PRAGMA synchronous = NORMAL"));
    // The indexes of a large library stay in memory: writes and sorted pages read no file.
    q.exec(QStringLiteral("PRAGMA cache_size = -65536"));
    q.exec(QStringLiteral("PRAGMA mmap_size = 268435456"));
    // Sorting a large library by a column without an index uses helper threads.
    q.exec(QStringLiteral("PRAGMA threads = 4"));
    q.exec(QStringLiteral("PRAGMA foreign_keys = ON"));
    if (!m_bReadOnly) {
        const Outcome schema = CreateSchema();
        if (!schema) {
            Close();
            return schema;
        }
        m_nFileVersion = kSchemaVersion;
    }
    m_bNativeStatements = m_bAllowNative && NativeStatementsUsable(Database());
    return Outcome::Success();
}

Outcome CResultsLibrary::CheckOwnFile() {
    QSqlQuery q(Database());
    q.setForwardOnly(true);
    auto number = [&](const QString& sql, qint64* value) -> Outcome {
        if (!q.exec(sql) || !q.next())
            return Fail(QStringLiteral("reading the library"), q.lastError());
        *value = q.value(0).toLongLong();
        q.finish();
        return Outcome::Success();
    };
    qint64 applicationId = 0, version = 0, objects = 0, libraryTables = 0;
    for (const auto& [sql, value] :
         {std::pair{QStringLiteral("PRAGMA application_id"), &applicationId},
          std::pair{QStringLiteral("PRAGMA user_version"), &version},
          std::pair{QStringLiteral("SELECT COUNT(*) FROM sqlite_schema"), &objects},
          std::pair{QStringLiteral("SELECT COUNT(*) FROM sqlite_schema WHERE type = 'table' AND "
                                   "name IN ('records', 'sources', 'sightings')"),
                    &libraryTables}})
        if (Outcome read = number(sql, value); !read)
            return read;
    m_nFileVersion = static_cast<int>(version);
    // Ours: our id; an empty file; or a library of the first schemas, made before the id.
    const bool ours = applicationId == kApplicationId ||
                      (applicationId == 0 && objects == 0 && version == 0) ||
                      (applicationId == 0 && (version == 1 || version == 2) && libraryTables == 3);
    if (!ours)
        return Fault(kFaultCodeForeign,
                     QStringLiteral("%1 is an SQLite file of another program").arg(Native(m_path)));
    if (objects == 0 && m_bReadOnly)
        return Outcome::Failure(FailureKind::NotFound,
                                QStringLiteral("%1 holds no library yet").arg(Native(m_path)),
                                SQLITE_CANTOPEN);
    if (version > kSchemaVersion) {
        // Read-only, when the columns the readers use are still there.
        if (m_bReadOnly && q.exec(QString::fromLatin1(kReadableProbe)))
            return Outcome::Success();
        return Fault(kFaultCodeNewer,
                     QStringLiteral("%1 was made by a newer version of the program (schema %2)")
                         .arg(Native(m_path))
                         .arg(version));
    }
    return Outcome::Success();
}

void CResultsLibrary::Close() {
    m_bNativeStatements = false;
    m_nChangeSeq = 0;
    m_openOutcome = Fault(kFaultCodeNotOpen, QStringLiteral("the library is not open"));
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
    const int version = m_nFileVersion;
    if (version == kSchemaVersion)
        return Outcome::Success();
    return Write([&]() -> Outcome {
        QSqlQuery s(Database());
        auto run = [&](const char* statement, const char* what) -> Outcome {
            if (!s.exec(QString::fromLatin1(statement)))
                return Fail(QString::fromLatin1(what), s.lastError());
            return Outcome::Success();
        };
        if (version == 1)
            for (const char* statement : kFromSchema1)
                if (Outcome done = run(statement, "updating the library"); !done)
                    return done;
        if (version == 1 || version == 2)
            for (const char* statement : kFromSchema2)
                if (Outcome done = run(statement, "updating the library"); !done)
                    return done;
        for (const char* statement : kSchema)
            if (Outcome done = run(statement, "creating the library"); !done)
                return done;
        if (Outcome done = run("INSERT OR IGNORE INTO settings (key, value) VALUES "
                               "('device_id', " PM_LIBRARY_NEW_UID ")",
                               "creating the library");
            !done)
            return done;
        if (!s.exec(QStringLiteral("PRAGMA application_id = %1").arg(kApplicationId)) ||
            !s.exec(QStringLiteral("PRAGMA user_version = %1").arg(kSchemaVersion)))
            return Fail(QStringLiteral("creating the library"), s.lastError());
        return Outcome::Success();
    });
}

QString CResultsLibrary::DeviceId() const {
    if (!IsOpen())
        return {};
    QSqlQuery q(Database());
    q.prepare(QStringLiteral("SELECT value FROM settings WHERE key = ?"));
    q.addBindValue(QString::fromLatin1(kDeviceIdKey));
    if (!q.exec() || !q.next())
        return {};
    return q.value(0).toString();
}

qint64 CResultsLibrary::LastChangeSeq() const {
    if (!IsOpen())
        return 0;
    QSqlQuery q(Database());
    q.prepare(QStringLiteral("SELECT value FROM settings WHERE key = ?"));
    q.addBindValue(QString::fromLatin1(kLastChangeKey));
    if (!q.exec() || !q.next())
        return 0;
    return q.value(0).toLongLong();
}

Outcome CResultsLibrary::ChangeSeq(qint64* seq) {
    if (m_nChangeSeq == 0) {
        // Writers take the write lock first (BEGIN IMMEDIATE), so two never get the same number.
        QSqlQuery q(Database());
        q.prepare(QStringLiteral("INSERT INTO settings (key, value) VALUES (?, '1') ON "
                                 "CONFLICT(key) DO UPDATE SET value = CAST(value AS INTEGER) + 1 "
                                 "RETURNING value"));
        q.addBindValue(QString::fromLatin1(kLastChangeKey));
        if (!q.exec() || !q.next())
            return Fail(QStringLiteral("writing to the library"), q.lastError());
        m_nChangeSeq = q.value(0).toLongLong();
        q.finish();
    }
    *seq = m_nChangeSeq;
    return Outcome::Success();
}

Outcome CResultsLibrary::Begin() {
    if (!IsOpen())
        return m_openOutcome;
    if (m_bReadOnly)
        return Outcome::Failure(FailureKind::PermissionDenied,
                                QStringLiteral("%1 is open for reading only").arg(Native(m_path)),
                                m_nFileVersion > kSchemaVersion ? kFaultCodeNewer
                                                                : SQLITE_READONLY);
    if (m_bInTransaction)
        return Outcome::Success();
    QSqlQuery q(Database());
    // IMMEDIATE takes the write lock now, so that a locked library fails here, before any work.
    if (!q.exec(QStringLiteral("BEGIN IMMEDIATE")))
        return Fail(QStringLiteral("writing to the library"), q.lastError());
    m_bInTransaction = true;
    m_nChangeSeq = 0;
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
    m_nChangeSeq = 0;
    return Outcome::Success();
}

Outcome CResultsLibrary::CommitDurably() {
    if (!m_bInTransaction)
        return Outcome::Success();
    // FULL syncs the write-ahead log as this commit ends; the other commits stay NORMAL.
    QSqlQuery q(Database());
    if (!q.exec(QStringLiteral("PRAGMA synchronous = FULL"))) {
        const Outcome failed = Fail(QStringLiteral("writing to the library"), q.lastError());
        Rollback();
        return failed;
    }
    const Outcome committed = Commit();
    q.exec(QStringLiteral("PRAGMA synchronous = NORMAL"));
    return committed;
}

void CResultsLibrary::Rollback() {
    if (!m_bInTransaction)
        return;
    QSqlQuery q(Database());
    q.exec(QStringLiteral("ROLLBACK"));
    m_bInTransaction = false;
    m_nChangeSeq = 0;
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
        q.prepare(QStringLiteral("INSERT INTO sources (kind, port, path, started_at, uid) VALUES "
                                 "(?, ?, ?, ?, " PM_LIBRARY_NEW_UID ")"));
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
        qint64 change = 0;
        if (Outcome numbered = ChangeSeq(&change); !numbered)
            return numbered;
        std::unique_ptr<IRecordStatements> st;
        if (Outcome prepared =
                PrepareRecordStatements(Database(), m_path, m_bNativeStatements, &st);
            !prepared)
            return prepared;
        std::vector<qint64> newIds; // increasing: each new row gets the next id
        std::vector<StoredCopy> copies;
        for (const MeasurementRecord& r : records) {
            RecordNumbers n;
            n.wavelengthNm = WavelengthNm(r[COL_WAVELENGTH]);
            n.logPowerDbm = PowerDbm(r[COL_LOG]);
            n.testTimeSeconds = TestTimeSeconds(r[COL_TEST_TIME]);
            n.sameKey =
                SameRecordKey(r[COL_WAVELENGTH], r[COL_LINEAR], r[COL_LOG], r[COL_TEST_TIME]);
            if (Outcome found = st->Find(r, n, sourceId, &copies); !found)
                return found;
            // This record is the first stored copy this source has not brought yet (the new
            // ones of this batch get their sighting at the end), else a new copy.
            const StoredCopy* match = nullptr;
            int highest = 0;
            for (const StoredCopy& c : copies) {
                highest = std::max(highest, c.occurrence);
                if (!match && !c.seenFromSource &&
                    !std::binary_search(newIds.begin(), newIds.end(), c.id))
                    match = &c;
            }
            qint64 id = 0;
            if (!match) {
                if (Outcome inserted = st->Insert(r, n, highest + 1, sourceId, seen, change, &id);
                    !inserted)
                    return inserted;
                if (!newIds.empty() && id < newIds.back())
                    std::sort(newIds.begin(), newIds.end());
                newIds.push_back(id);
            } else {
                // Seen before: it keeps its cells, an empty description is filled, and it
                // remembers this source too.
                id = match->id;
                if (match->emptyDescription && !r[COL_DESCRIPTION].isEmpty())
                    if (Outcome filled = st->FillDescription(id, r[COL_DESCRIPTION], seen, change);
                        !filled)
                        return filled;
                if (Outcome sighted = st->Sight(id, sourceId, seen); !sighted)
                    return sighted;
            }
            if (ids)
                ids->push_back(id);
        }
        // The new records' sightings of this source, in one statement.
        std::sort(newIds.begin(), newIds.end());
        return st->SightNew(newIds, sourceId, seen);
    });
}

Outcome CResultsLibrary::UpdateCell(qint64 id, int column, const QByteArray& text) {
    QString statement;
    if (column == COL_NO)
        statement = QStringLiteral(
            "UPDATE records SET no = ?, updated_at = ?, change_seq = ? WHERE id = ?");
    else if (column == COL_DESCRIPTION)
        statement = QStringLiteral(
            "UPDATE records SET description = ?, updated_at = ?, change_seq = ? WHERE id = ?");
    else
        return Outcome::Success(); // the other cells are never edited
    return Write([&]() -> Outcome {
        qint64 change = 0;
        if (Outcome numbered = ChangeSeq(&change); !numbered)
            return numbered;
        QSqlQuery q(Database());
        q.prepare(statement);
        q.addBindValue(Blob(text));
        q.addBindValue(ToStamp(QDateTime::currentDateTimeUtc()));
        q.addBindValue(change);
        q.addBindValue(id);
        if (!q.exec())
            return Fail(QStringLiteral("writing to the library"), q.lastError());
        return Outcome::Success();
    });
}

Outcome CResultsLibrary::Mark(const char* column, std::span<const qint64> ids,
                              const QDateTime& when) {
    const qint64 stamp = ToStamp(when.isValid() ? when : QDateTime::currentDateTimeUtc());
    if (ids.empty())
        return Outcome::Success();
    return Write([&]() -> Outcome {
        qint64 change = 0;
        if (Outcome numbered = ChangeSeq(&change); !numbered)
            return numbered;
        // Only records that came from the meter were ever in it.
        QSqlQuery q(Database());
        q.prepare(QStringLiteral("UPDATE records SET %1 = ?, updated_at = ?, change_seq = ? "
                                 "WHERE id = ? AND EXISTS (SELECT 1 FROM sightings s JOIN "
                                 "sources o ON o.id = s.source_id WHERE s.record_id = records.id "
                                 "AND o.kind IN (1, 2))")
                      .arg(QLatin1String(column)));
        for (qint64 id : ids) {
            q.addBindValue(stamp);
            q.addBindValue(stamp);
            q.addBindValue(change);
            q.addBindValue(id);
            if (!q.exec())
                return Fail(QStringLiteral("writing to the library"), q.lastError());
        }
        return Outcome::Success();
    });
}

Outcome CResultsLibrary::MarkDeleteRequested(std::span<const qint64> ids, const QDateTime& when) {
    return Mark("delete_requested_at", ids, when);
}

Outcome CResultsLibrary::MarkDeletedInMeter(std::span<const qint64> ids, const QDateTime& when) {
    return Mark("deleted_in_meter_at", ids, when);
}

Outcome CResultsLibrary::RemoveRecords(std::span<const qint64> ids) {
    return Write([&]() -> Outcome {
        qint64 change = 0;
        if (Outcome numbered = ChangeSeq(&change); !numbered)
            return numbered;
        QSqlQuery tomb(Database());
        tomb.prepare(QStringLiteral("INSERT OR REPLACE INTO tombstones (uid, kind, deleted_at, "
                                    "change_seq) SELECT uid, 1, ?, ? FROM records WHERE id = ? "
                                    "AND uid IS NOT NULL"));
        QSqlQuery q(Database());
        q.prepare(QStringLiteral("DELETE FROM records WHERE id = ?"));
        const qint64 now = ToStamp(QDateTime::currentDateTimeUtc());
        for (qint64 id : ids) {
            tomb.addBindValue(now);
            tomb.addBindValue(change);
            tomb.addBindValue(id);
            if (!tomb.exec())
                return Fail(QStringLiteral("removing records from the library"),
                            tomb.lastError());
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
        return m_openOutcome;
    QSqlQuery q(Database());
    q.setForwardOnly(true);
    q.prepare(QStringLiteral(
        "SELECT id, no, wavelength, linear_power, log_power, test_time, description, stored_at, "
        "deleted_in_meter_at, (SELECT COUNT(*) FROM sightings WHERE record_id = records.id), "
        "delete_requested_at, occurrence, uid FROM records WHERE id = ?"));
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
        if (!q.value(10).isNull())
            r.deleteRequested = FromStamp(q.value(10).toLongLong());
        r.occurrence = q.value(11).toInt();
        r.uid = q.value(12).toString();
        records->push_back(std::move(r));
        q.finish();
    }
    return Outcome::Success();
}

Outcome CResultsLibrary::Backup(const QString& target) const {
    if (!IsOpen())
        return m_openOutcome;
    if (QFileInfo::exists(target))
        return Outcome::Failure(FailureKind::Io,
                                QStringLiteral("%1 exists already").arg(Native(target)));
    // One consistent copy, made in a read transaction while others may write.
    QSqlQuery q(Database());
    q.prepare(QStringLiteral("VACUUM INTO ?"));
    q.addBindValue(target);
    if (!q.exec()) {
        const QSqlError error = q.lastError();
        const QString text =
            error.databaseText().isEmpty() ? error.driverText() : error.databaseText();
        return Outcome::Failure(KindOf(error),
                                QStringLiteral("copying the library to %1: %2")
                                    .arg(Native(target), text),
                                CodeOf(error));
    }
    return Outcome::Success();
}

Outcome CResultsLibrary::QuickCheck(QStringList* problems) const {
    problems->clear();
    if (!IsOpen())
        return m_openOutcome;
    QSqlQuery q(Database());
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("PRAGMA quick_check")))
        return Fail(QStringLiteral("checking the library"), q.lastError());
    while (q.next()) {
        const QString line = q.value(0).toString();
        if (line != QLatin1String("ok"))
            problems->append(line);
    }
    if (q.lastError().isValid())
        return Fail(QStringLiteral("checking the library"), q.lastError());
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
    if (!IsOpen())
        return m_openOutcome;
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
        qint64 change = 0;
        if (Outcome numbered = ChangeSeq(&change); !numbered)
            return numbered;
        const qint64 now = ToStamp(QDateTime::currentDateTimeUtc());
        QSqlQuery q(Database());
        q.prepare(QStringLiteral(
            "INSERT INTO limit_profiles (name, position, uid, updated_at, change_seq) VALUES (?, "
            "(SELECT COALESCE(MAX(position), 0) + 1 FROM limit_profiles), " PM_LIBRARY_NEW_UID
            ", ?, ?) ON CONFLICT(name) DO UPDATE SET updated_at = excluded.updated_at, "
            "change_seq = excluded.change_seq"));
        q.addBindValue(profile.name);
        q.addBindValue(now);
        q.addBindValue(change);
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
        qint64 change = 0;
        if (Outcome numbered = ChangeSeq(&change); !numbered)
            return numbered;
        QSqlQuery q(Database());
        q.prepare(QStringLiteral("INSERT OR REPLACE INTO tombstones (uid, kind, deleted_at, "
                                 "change_seq) SELECT uid, 2, ?, ? FROM limit_profiles WHERE "
                                 "name = ? AND uid IS NOT NULL"));
        q.addBindValue(ToStamp(QDateTime::currentDateTimeUtc()));
        q.addBindValue(change);
        q.addBindValue(name);
        if (!q.exec())
            return Fail(QStringLiteral("removing the limit profile"), q.lastError());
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

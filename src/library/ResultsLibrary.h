#pragma once
// The results library: every record the program has shown, kept in one SQLite file
// (library.sqlite in the user's data directory, WAL journal), with where each one came from and
// when. The cells are kept exactly as shown (GBK bytes); next to them the numbers that filters
// and sorting use. A record is known by its occurrence: the n-th copy of the same cells
// (wavelength, powers, test time) within one source. Two identical readings of one download are
// two records; a later source that brings them again adds none and is remembered as a source of
// both (the library holds, per set of cells, as many copies as the most any one source held).
// The schema is described in docs/library.md.
//
// The file carries the program's application id; a file of another program is never changed
// (no WAL, no tables). A library of a newer schema is opened read-only, when at all.
//
// It is also where the pass/fail limit profiles the user made, and the chosen one, are kept.
//
// Every statement binds its values; no SQL is ever built from user text.
//
// Thread ownership: one thread (the thread that opened it) uses an object; a second thread opens
// its own object on the same file.
#include "base/Outcome.h"
#include "data/Records.h"
#include "library/RecordStatements.h"
#include "limits/LimitProfile.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <span>
#include <vector>

namespace library {

// Where records came from.
enum class SourceKind : int {
    HistoryDownload = 1, // the meter's history ("H"), with the port and when it began
    RealTime = 2,        // real-time readings from the meter, with the port
    DataFile = 3,        // a data file that was opened, with its path
    TeamServer = 4,      // another device of the team, through the team server: port holds the
                         // technician's login, path the device id
};

struct Source {
    SourceKind kind = SourceKind::HistoryDownload;
    QString port; // meter sources
    QString path; // data files
    QDateTime startedAt;
};

// A stored record as the library holds it.
struct LibraryRecord {
    qint64 id = 0;
    MeasurementRecord cells;
    QDateTime storedAt;        // first stored
    QDateTime deleteRequested; // invalid unless a delete command for it was sent to the meter
    QDateTime deletedInMeter;  // invalid unless the meter confirmed such a delete command
    int sightings = 0;         // how many sources it came from
    int occurrence = 1;        // the how-manieth copy of its cells in a source
    QString uid;               // stable random id (UUID text)
};

// What went wrong with the library, for the message the user gets. Read from an Outcome of the
// library by FaultOf.
enum class LibraryFault {
    None,
    NotOpen,     // never opened, or closed
    Locked,      // another program holds the write lock for longer than the busy timeout
    ReadOnly,    // the file or its folder may not be written
    DiskFull,    // no space left
    Corrupt,     // the file is damaged or no SQLite file at all
    Foreign,     // an SQLite file of another program
    Newer,       // made by a newer version of this program: read-only
    Folder,      // the path names a folder (or the folder cannot be made)
    SymlinkLoop, // the path is a symbolic link that leads to itself
    CannotOpen,  // the file cannot be opened for another reason
    Io,          // reading or writing failed otherwise
};
LibraryFault FaultOf(const Outcome& outcome);

// Outcome::SystemError() of a library failure: SQLite's extended result code, or one of these
// for the faults the library finds itself.
inline constexpr int kFaultCodeNotOpen = 0x100001;
inline constexpr int kFaultCodeForeign = 0x100002;
inline constexpr int kFaultCodeNewer = 0x100003;
inline constexpr int kFaultCodeFolder = 0x100004;
inline constexpr int kFaultCodeSymlinkLoop = 0x100005;

class CResultsLibrary : public limits::IProfileStore {
public:
    // The file name inside the data directory.
    static constexpr const char* kFileName = "library.sqlite";
    // The path of a library in memory only (a demo run's): gone when it is closed.
    static constexpr const char* kInMemory = ":memory:";
    // The library of this user: library.sqlite in the program's data directory ("pm3200" in
    // QStandardPaths::GenericDataLocation, which is the window's AppDataLocation), shared by
    // the window and the command-line program.
    static QString DefaultPath();

    CResultsLibrary();
    ~CResultsLibrary() override;
    CResultsLibrary(const CResultsLibrary&) = delete;
    CResultsLibrary& operator=(const CResultsLibrary&) = delete;

    // The program's SQLite application id ("PM32"), in every library it makes.
    static constexpr int kApplicationId = 0x504D3332;
    // The schema this program writes.
    static int SchemaVersion();

    enum class OpenMode {
        ReadWrite, // creates the file, its directory and its tables when needed
        ReadOnly,  // an existing library only; nothing in the file changes (export, check)
    };
    // Opens the library at path. ReadWrite refuses a library of a newer schema (Newer);
    // ReadOnly opens one when its records can still be read.
    Outcome Open(const QString& path, OpenMode mode = OpenMode::ReadWrite);
    void Close();
    bool IsOpen() const;
    bool IsReadOnly() const { return m_bReadOnly; }
    bool IsInMemory() const { return m_path == QLatin1String(kInMemory); }
    // Open, and a write would not fail for the file's permission (the file may have become
    // writable since: the next write opens it anew).
    bool CanWrite() const;
    // The schema version of the open file.
    int FileSchemaVersion() const { return m_nFileVersion; }
    // The random id of this library (UUID text), made with it; a team server tells devices apart
    // by it. Empty when closed.
    QString DeviceId() const;
    // The last change sequence number given out (0: none yet).
    qint64 LastChangeSeq() const;
    QString Path() const { return m_path; }
    // How the last Open went (why the library is closed, when it is).
    const Outcome& OpenOutcome() const { return m_openOutcome; }
    // The connection (for the library window's queries, on the same thread).
    QSqlDatabase Database() const;
    // How long a write waits for another connection's lock before it fails.
    static constexpr int kDefaultBusyTimeoutMs = 5000;
    void SetBusyTimeout(int ms);
    // Records are stored, and long id lists read, through SQLite's own interface on this
    // connection when Qt's driver runs on the same SQLite as the program, else through Qt SQL.
    // Not allowed: always Qt SQL (to compare both).
    bool NativeStatements() const { return m_bNativeStatements; }
    void AllowNativeStatements(bool allow);

    // Transactions: the write operations below run inside the one opened here, or each in its
    // own when none is open.
    Outcome Begin();
    // A transaction whose commit is synced to the disk before Commit returns (a delete in the
    // meter follows it): synchronous = FULL for it, which syncs the write-ahead log, and with it
    // every commit before, at its commit.
    Outcome BeginDurable();
    Outcome Commit();
    void Rollback();
    bool InTransaction() const { return m_bInTransaction; }

    // A new source; its id.
    Outcome AddSource(const Source& source, qint64* id);
    // Stores records that came from a source at a time. ids (when given) receives each record's
    // id in the library: the existing one for a record stored before. A record seen again keeps
    // its No. and Description; an empty description is filled from the new one. The n-th copy
    // of the same cells from one source (also over several calls) is the n-th stored copy.
    Outcome StoreRecords(qint64 sourceId, std::span<const MeasurementRecord> records,
                         const QDateTime& seenAt, std::vector<qint64>* ids);
    // The user edited a cell (COL_NO or COL_DESCRIPTION) of a stored record.
    Outcome UpdateCell(qint64 id, int column, const QByteArray& text);
    // A delete command for these records is about to be sent to the meter.
    Outcome MarkDeleteRequested(std::span<const qint64> ids, const QDateTime& when);
    // Notes in the library when the last delete command was requested (a write of its own in
    // the transaction a delete's durable commit ends).
    Outcome NoteDeleteRequest(const QDateTime& when);
    // The meter confirmed that a delete command removed these records at `when`.
    Outcome MarkDeletedInMeter(std::span<const qint64> ids, const QDateTime& when);
    // Removes records (and their sightings) from the library; a tombstone keeps each one's id.
    Outcome RemoveRecords(std::span<const qint64> ids);

    // A copy of the library in one file at target (which must not exist), made while others
    // may write.
    Outcome Backup(const QString& target) const;
    // SQLite's quick check; *problems receives what it found (empty: none).
    Outcome QuickCheck(QStringList* problems) const;

    // Reads records by id, in the order given; ids that do not exist are left out.
    Outcome ReadRecords(std::span<const qint64> ids, std::vector<LibraryRecord>* records) const;
    // Number of records; -1 when closed.
    qint64 RecordCount() const;
    // The sources a record came from, oldest first.
    Outcome SourcesOf(qint64 id, std::vector<Source>* sources) const;

    // limits::IProfileStore.
    QList<limits::LimitProfile> UserProfiles() const override;
    Outcome SaveUserProfile(const limits::LimitProfile& profile) override;
    Outcome RemoveUserProfile(const QString& name) override;
    QString SelectedProfileName() const override;
    Outcome SelectProfile(const QString& name) override;

private:
    Outcome OpenFile(const QString& path, OpenMode mode);
    Outcome CheckOwnFile();
    void EndDurable();
    Outcome CreateSchema();
    Outcome Fail(const QString& what, const class QSqlError& error) const;
    Outcome Fault(int code, const QString& detail) const;
    // Runs fn inside the open transaction, or a transaction of its own.
    template <typename Fn> Outcome Write(Fn&& fn);
    // The change sequence number of the open transaction (given out on first use).
    Outcome ChangeSeq(qint64* seq);
    Outcome Mark(const char* column, std::span<const qint64> ids, const QDateTime& when);

    QString m_connection;
    QString m_path;
    Outcome m_openOutcome =
        Outcome::Failure(FailureKind::NotFound, QStringLiteral("the library is not open"));
    bool m_bInTransaction = false;
    bool m_bDurable = false; // the open transaction is synced at its commit
    bool m_bAllowNative = true;
    bool m_bNativeStatements = false;
    bool m_bNativeUsable = false; // the driver runs on the SQLite this program calls
    bool m_bReadOnly = false;
    int m_nFileVersion = 0;
    qint64 m_nChangeSeq = 0; // of the open transaction; 0 until given out
    int m_nBusyTimeoutMs = kDefaultBusyTimeoutMs;
};

// Time stamps in the library: milliseconds since 1970 UTC.
qint64 ToStamp(const QDateTime& t);
QDateTime FromStamp(qint64 ms);

} // namespace library

#pragma once
// The results library: every record the program has shown, kept in one SQLite file
// (library.sqlite in the user's data directory, WAL journal), with where each one came from and
// when. The cells are kept exactly as shown (GBK bytes); next to them the numbers that filters
// and sorting use. The same record seen again (same wavelength, powers and test time) is kept
// once and remembers every source it came from. The schema is described in docs/library.md.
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
    QDateTime storedAt;       // first stored
    QDateTime deletedInMeter; // invalid unless a delete command removed it from the meter
    int sightings = 0;        // how many sources it came from
};

class CResultsLibrary : public limits::IProfileStore {
public:
    // The file name inside the data directory.
    static constexpr const char* kFileName = "library.sqlite";
    // The library of this user: library.sqlite in the program's data directory ("pm3200" in
    // QStandardPaths::GenericDataLocation, which is the window's AppDataLocation), shared by
    // the window and the command-line program.
    static QString DefaultPath();

    CResultsLibrary();
    ~CResultsLibrary() override;
    CResultsLibrary(const CResultsLibrary&) = delete;
    CResultsLibrary& operator=(const CResultsLibrary&) = delete;

    // Opens (creating the file, its directory and its tables when needed) the library at path.
    Outcome Open(const QString& path);
    void Close();
    bool IsOpen() const;
    QString Path() const { return m_path; }
    // How the last Open went (why the library is closed, when it is).
    const Outcome& OpenOutcome() const { return m_openOutcome; }
    // The connection (for the library window's queries, on the same thread).
    QSqlDatabase Database() const;
    // How long a write waits for another connection's lock before it fails (default 250 ms).
    void SetBusyTimeout(int ms);
    // Records are stored, and long id lists read, through SQLite's own interface on this
    // connection when Qt's driver runs on the same SQLite as the program, else through Qt SQL.
    // Not allowed: always Qt SQL (to compare both).
    bool NativeStatements() const { return m_bNativeStatements; }
    void AllowNativeStatements(bool allow);

    // Transactions: the write operations below run inside the one opened here, or each in its
    // own when none is open.
    Outcome Begin();
    Outcome Commit();
    void Rollback();
    bool InTransaction() const { return m_bInTransaction; }

    // A new source; its id.
    Outcome AddSource(const Source& source, qint64* id);
    // Stores records that came from a source at a time. ids (when given) receives each record's
    // id in the library: the existing one for a record stored before. A record seen again keeps
    // its No. and Description; an empty description is filled from the new one.
    Outcome StoreRecords(qint64 sourceId, std::span<const MeasurementRecord> records,
                         const QDateTime& seenAt, std::vector<qint64>* ids);
    // The user edited a cell (COL_NO or COL_DESCRIPTION) of a stored record.
    Outcome UpdateCell(qint64 id, int column, const QByteArray& text);
    // A delete command removed these records from the meter at `when`; only records that came
    // from the meter are marked.
    Outcome MarkDeletedInMeter(std::span<const qint64> ids, const QDateTime& when);
    // Removes records (and their sightings) from the library.
    Outcome RemoveRecords(std::span<const qint64> ids);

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
    Outcome OpenFile(const QString& path);
    Outcome CreateSchema();
    Outcome Fail(const QString& what, const class QSqlError& error) const;
    // Runs fn inside the open transaction, or a transaction of its own.
    template <typename Fn> Outcome Write(Fn&& fn);

    QString m_connection;
    QString m_path;
    Outcome m_openOutcome =
        Outcome::Failure(FailureKind::NotFound, QStringLiteral("the library is not open"));
    bool m_bInTransaction = false;
    bool m_bAllowNative = true;
    bool m_bNativeStatements = false;
    int m_nBusyTimeoutMs = 250;
};

// Time stamps in the library: milliseconds since 1970 UTC.
qint64 ToStamp(const QDateTime& t);
QDateTime FromStamp(qint64 ms);

} // namespace library

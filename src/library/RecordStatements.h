#pragma once
// The statements that store a batch of records: find a stored record by its identifying cells,
// insert a new one, fill an empty description, note a sighting. They run once per record, so
// they come in two forms behind one interface:
//
// - SQLite's own interface on the connection Qt SQL opened (same transaction, same file). A
//   record binds a dozen values; through Qt SQL each one costs more than SQLite's work for the
//   whole record, so this is the form a download uses.
// - Qt SQL, for a Qt whose SQLite driver carries its own copy of SQLite (a handle from one copy
//   must never be used with the other's functions).
//
// Thread ownership: the thread that owns the library's connection.
#include "base/Outcome.h"
#include "data/Records.h"

#include <QSqlDatabase>
#include <QString>
#include <QVariantList>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace library {

// A new random id (UUID version 4 text, lower case) as an SQL expression, from SQLite's own
// random generator: records, sources and profiles get theirs as they are inserted.
#define PM_LIBRARY_NEW_UID                                                                         \
    "(lower(hex(randomblob(4))) || '-' || lower(hex(randomblob(2))) || '-4' || "                   \
    "substr(lower(hex(randomblob(2))), 2) || '-' || substr('89ab', 1 + (abs(random()) % 4), 1) "   \
    "|| substr(lower(hex(randomblob(2))), 2) || '-' || lower(hex(randomblob(6))))"

// What the library keeps of a record besides its cells.
struct RecordNumbers {
    std::optional<int> wavelengthNm;
    std::optional<double> logPowerDbm;
    std::optional<qint64> testTimeSeconds;
    qint64 sameKey = 0;
};

// A stored record with the same identifying cells as one being stored.
struct StoredCopy {
    qint64 id = 0;
    int occurrence = 1; // the how-manieth copy of these cells it is
    bool emptyDescription = false;
    bool seenFromSource = false; // the source being stored already brought it
};

class IRecordStatements {
public:
    virtual ~IRecordStatements() = default;
    // The stored copies of a record with these identifying cells, first occurrence first.
    virtual Outcome Find(const MeasurementRecord& r, const RecordNumbers& n, qint64 sourceId,
                         std::vector<StoredCopy>* copies) = 0;
    // A new record, the how-manieth copy of its cells `occurrence` says, stored at `storedAt`
    // in change `changeSeq`.
    virtual Outcome Insert(const MeasurementRecord& r, const RecordNumbers& n, int occurrence,
                           qint64 sourceId, qint64 storedAt, qint64 changeSeq, qint64* id) = 0;
    virtual Outcome FillDescription(qint64 id, const QByteArray& description, qint64 updatedAt,
                                    qint64 changeSeq) = 0;
    // A record stored before was seen again from this source.
    virtual Outcome Sight(qint64 id, qint64 sourceId, qint64 seenAt) = 0;
    // The records just inserted (ids in increasing order) were seen from this source: one
    // statement for each run of consecutive ids (a batch's new records are one run).
    Outcome SightNew(std::span<const qint64> ids, qint64 sourceId, qint64 seenAt);

protected:
    virtual Outcome SightRange(qint64 firstId, qint64 lastId, qint64 sourceId, qint64 seenAt) = 0;
};

// Whether the driver's SQLite is the library this program calls: then the native form can be
// used on this connection.
bool NativeStatementsUsable(const QSqlDatabase& db);

// Whether SQLite opened the connection's file read-only (it does so silently when the file may
// not be written). Only where NativeStatementsUsable(db).
bool ConnectionIsReadOnly(const QSqlDatabase& db);

// The statements on db, native when `native` (and usable), else through Qt SQL. `path` names
// the library in messages. Failure: why they could not be prepared.
Outcome PrepareRecordStatements(const QSqlDatabase& db, const QString& path, bool native,
                                std::unique_ptr<IRecordStatements>* statements);

// Runs a query whose first column is an id, through SQLite's own interface (one value per row
// through Qt SQL costs more than SQLite's sorting of it), binding `values` in order: integers,
// reals, byte arrays (blobs), strings (text), null. Only where NativeStatementsUsable(db).
Outcome SelectIdsNative(const QSqlDatabase& db, const QString& path, const QString& sql,
                        const QVariantList& values, std::vector<qint64>* ids);

// Runs a query whose columns are a record's cells (MEASUREMENT_COLUMNS blobs) through SQLite's
// own interface, handing each row to visit as it is stepped (the views point into SQLite's
// row). visit returns false to stop. Only where NativeStatementsUsable(db).
Outcome SelectCellsNative(
    const QSqlDatabase& db, const QString& path, const QString& sql, const QVariantList& values,
    const std::function<bool(const std::array<QByteArrayView, MEASUREMENT_COLUMNS>&)>& visit);

// Runs one statement `count` times in a row, with the values bind(i, &values) gives for the
// i-th run (bound in order as SelectIdsNative binds them), prepared once: through SQLite's own
// interface when `native` (and usable), else through Qt SQL. Rows it selects are ignored. For
// writes of many rows in the caller's transaction. Failure: the first run that failed.
Outcome ExecEach(const QSqlDatabase& db, const QString& path, bool native, const QString& sql,
                 size_t count, const std::function<void(size_t, QVariantList*)>& bind);

// The kind of failure an SQLite result code stands for.
FailureKind FailureKindOfSqlite(int code);

} // namespace library

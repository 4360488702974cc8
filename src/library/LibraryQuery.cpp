#include "library/LibraryQuery.h"

#include "library/RecordStatements.h"
#include "library/RecordValues.h"
#include "text/GbkCodec.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <unordered_map>

namespace library {
namespace {

// The WHERE clause of a filter: fixed clauses joined by AND, and their values in order.
struct Where {
    QStringList clauses;
    QVariantList values;
    // The table as the queries name it: a filter may tell SQLite which index to read.
    QString from = QStringLiteral("records");

    QString Text() const {
        return clauses.isEmpty()
                   ? QString()
                   : QStringLiteral(" WHERE ") + clauses.join(QStringLiteral(" AND "));
    }
};

// "(wavelength_nm = ? AND log_power_dbm BETWEEN ? AND ?) OR ...", one group per limit.
QString PassClause(const limits::LimitProfile& profile, QVariantList* values) {
    QStringList groups;
    for (const limits::WavelengthLimit& l : profile.limits) {
        groups << QStringLiteral(
            "(wavelength_nm = ? AND log_power_dbm >= ? AND log_power_dbm <= ?)");
        values->append(l.wavelengthNm);
        values->append(l.lowestDbm);
        values->append(l.highestDbm);
    }
    return groups.isEmpty() ? QStringLiteral("0") : QLatin1Char('(') + groups.join(" OR ") + ')';
}

Where WhereOf(const LibraryFilter& f) {
    Where w;
    if (f.testFrom) {
        w.clauses << QStringLiteral("test_time_s >= ?");
        w.values << WallClockSeconds(*f.testFrom);
    }
    if (f.testTo) {
        w.clauses << QStringLiteral("test_time_s <= ?");
        w.values << WallClockSeconds(*f.testTo);
    }
    if (f.wavelengthNm) {
        w.clauses << QStringLiteral("wavelength_nm = ?");
        w.values << *f.wavelengthNm;
    }
    if (!f.descriptionContains.isEmpty()) {
        // Only a described record can match. The range reads just those from the description
        // index; without the hint a page sorted by another column walks every record, as few
        // described ones match.
        w.clauses << QStringLiteral("description > x'' AND instr(description, ?) > 0");
        w.from = QStringLiteral("records INDEXED BY records_description");
        w.values << QVariant(gbk::FromUnicode(f.descriptionContains));
    }
    if (f.sourceKind || !f.sourceContains.isEmpty()) {
        QString clause =
            QStringLiteral("EXISTS (SELECT 1 FROM sightings s JOIN sources o ON o.id = s.source_id "
                           "WHERE s.record_id = records.id");
        if (f.sourceKind) {
            clause += QStringLiteral(" AND o.kind = ?");
            w.values << static_cast<int>(*f.sourceKind);
        }
        if (!f.sourceContains.isEmpty()) {
            clause += QStringLiteral(" AND (instr(o.port, ?) > 0 OR instr(o.path, ?) > 0)");
            w.values << f.sourceContains << f.sourceContains;
        }
        w.clauses << clause + QLatin1Char(')');
    }
    if (f.profile && f.verdict != VerdictFilter::Any) {
        // A value that is not a number (NULL) is never a pass and never a fail.
        if (f.verdict == VerdictFilter::Pass) {
            w.clauses << QStringLiteral("log_power_dbm IS NOT NULL AND ") +
                             PassClause(*f.profile, &w.values);
        } else {
            QStringList wavelengths;
            for (const limits::WavelengthLimit& l : f.profile->limits) {
                wavelengths << QStringLiteral("?");
                w.values << l.wavelengthNm;
            }
            if (wavelengths.isEmpty()) {
                w.clauses << QStringLiteral("0");
            } else {
                w.clauses << QStringLiteral("log_power_dbm IS NOT NULL AND wavelength_nm IN (") +
                                 wavelengths.join(',') + QStringLiteral(") AND NOT ") +
                                 PassClause(*f.profile, &w.values);
            }
        }
    }
    return w;
}

// The ORDER BY clause; `table` qualifies the columns ("records." where a join makes names
// ambiguous).
QString OrderOf(const LibrarySort& sort, const QString& table = QString()) {
    const QString direction = sort.descending ? QStringLiteral(" DESC") : QString();
    QString key;
    switch (sort.column) {
    case LIB_COL_NO:
        key = QStringLiteral("no");
        break;
    case LIB_COL_WAVELENGTH:
        // Within a wavelength by test time: the order of the wavelength index.
        key = QStringLiteral("wavelength_nm") + direction + QStringLiteral(", ") + table +
              QStringLiteral("test_time_s");
        break;
    case LIB_COL_LINEAR:
        key = QStringLiteral("linear_power");
        break;
    case LIB_COL_LOG:
        key = QStringLiteral("log_power_dbm");
        break;
    case LIB_COL_TEST_TIME:
        key = QStringLiteral("test_time_s");
        break;
    case LIB_COL_DESCRIPTION:
        key = QStringLiteral("description");
        break;
    case LIB_COL_SOURCE:
        key = QStringLiteral("first_source_id");
        break;
    case LIB_COL_DELETED:
        // Deleted, or only requested: by when.
        return QStringLiteral(" ORDER BY COALESCE(") + table +
               QStringLiteral("deleted_in_meter_at, ") + table +
               QStringLiteral("delete_requested_at)") + direction + QStringLiteral(", ") + table +
               QStringLiteral("id") + direction;
    case LIB_COL_STORED:
    default:
        key.clear();
        break;
    }
    if (key.isEmpty())
        return QStringLiteral(" ORDER BY ") + table + QStringLiteral("id") + direction;
    return QStringLiteral(" ORDER BY ") + table + key + direction + QStringLiteral(", ") + table +
           QStringLiteral("id") + direction;
}

Outcome Failed(const CResultsLibrary& library, const QSqlQuery& q) {
    // SQLite's words and code, never the driver's ("Unable to fetch row").
    const QSqlError error = q.lastError();
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok);
    return Outcome::Failure(ok ? FailureKindOfSqlite(code) : FailureKind::Io,
                            QStringLiteral("reading the library (%1): %2")
                                .arg(library.Path(), error.databaseText().isEmpty()
                                                         ? error.driverText()
                                                         : error.databaseText()),
                            ok ? code : 0);
}

// The columns of a window row, read by RowOf.
const char kRowColumns[] =
    "records.id, no, wavelength, linear_power, log_power, test_time, description, o.kind, o.port, "
    "o.path, stored_at, deleted_in_meter_at, delete_requested_at";

LibraryRow RowOf(const QSqlQuery& q) {
    LibraryRow r;
    r.id = q.value(0).toLongLong();
    for (int c = 0; c < MEASUREMENT_COLUMNS; ++c)
        r.cells[c] = q.value(1 + c).toByteArray();
    r.sourceKind = static_cast<SourceKind>(q.value(7).toInt());
    r.sourceWhere =
        r.sourceKind == SourceKind::DataFile ? q.value(9).toString() : q.value(8).toString();
    r.storedAt = FromStamp(q.value(10).toLongLong());
    if (!q.value(11).isNull())
        r.deletedInMeter = FromStamp(q.value(11).toLongLong());
    if (!q.value(12).isNull())
        r.deleteRequested = FromStamp(q.value(12).toLongLong());
    return r;
}

void Bind(QSqlQuery& q, const QVariantList& values) {
    for (const QVariant& v : values)
        q.addBindValue(v);
}

// A forward-only read of sql with these values bound; false when it could not run.
bool ExecRead(QSqlQuery& q, const QString& sql, const QVariantList& values) {
    q.setForwardOnly(true);
    q.prepare(sql);
    Bind(q, values);
    return q.exec();
}

Outcome NotOpen() {
    return Outcome::Failure(FailureKind::NotFound, QStringLiteral("the library is not open"));
}

} // namespace

bool SortIsIndexed(const LibrarySort& sort) {
    switch (sort.column) {
    case LIB_COL_TEST_TIME:
    case LIB_COL_WAVELENGTH:
    case LIB_COL_STORED:
        return true;
    default:
        return false;
    }
}

Outcome CountRecords(const CResultsLibrary& library, const LibraryFilter& filter, qint64* count) {
    *count = 0;
    if (!library.IsOpen())
        return NotOpen();
    const Where w = WhereOf(filter);
    QSqlQuery q(library.Database());
    if (!ExecRead(q, QStringLiteral("SELECT COUNT(*) FROM ") + w.from + w.Text(), w.values) ||
        !q.next())
        return Failed(library, q);
    *count = q.value(0).toLongLong();
    return Outcome::Success();
}

Outcome FetchRows(const CResultsLibrary& library, const LibraryFilter& filter,
                  const LibrarySort& sort, qint64 offset, int limit,
                  std::vector<LibraryRow>* rows) {
    rows->clear();
    if (!library.IsOpen())
        return NotOpen();
    const Where w = WhereOf(filter);
    QSqlQuery q(library.Database());
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT ") + QLatin1String(kRowColumns) +
              QStringLiteral(" FROM (SELECT * FROM ") + w.from + w.Text() + OrderOf(sort) +
              QStringLiteral(" LIMIT ? OFFSET ?) AS records "
                             "LEFT JOIN sources o ON o.id = records.first_source_id") +
              OrderOf(sort, QStringLiteral("records.")));
    Bind(q, w.values);
    q.addBindValue(limit);
    q.addBindValue(offset);
    if (!q.exec())
        return Failed(library, q);
    rows->reserve(static_cast<size_t>(limit));
    while (q.next())
        rows->push_back(RowOf(q));
    return Outcome::Success();
}

Outcome FetchRowsById(const CResultsLibrary& library, std::span<const qint64> ids,
                      std::vector<LibraryRow>* rows) {
    rows->clear();
    if (!library.IsOpen())
        return NotOpen();
    if (ids.empty())
        return Outcome::Success();
    // One statement for the whole page; its rows come back in id order and are put in the
    // order asked for.
    QStringList marks;
    marks.reserve(static_cast<qsizetype>(ids.size()));
    for (size_t i = 0; i < ids.size(); ++i)
        marks << QStringLiteral("?");
    QSqlQuery q(library.Database());
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT ") + QLatin1String(kRowColumns) +
              QStringLiteral(" FROM records LEFT JOIN sources o ON o.id = records.first_source_id "
                             "WHERE records.id IN (") +
              marks.join(',') + QLatin1Char(')'));
    for (qint64 id : ids)
        q.addBindValue(id);
    if (!q.exec())
        return Failed(library, q);
    std::unordered_map<qint64, LibraryRow> byId;
    while (q.next()) {
        LibraryRow r = RowOf(q);
        byId.emplace(r.id, std::move(r));
    }
    rows->reserve(ids.size());
    for (qint64 id : ids)
        if (auto it = byId.find(id); it != byId.end())
            rows->push_back(std::move(it->second));
    return Outcome::Success();
}

Outcome FetchIds(const CResultsLibrary& library, const LibraryFilter& filter,
                 const LibrarySort& sort, std::vector<qint64>* ids) {
    ids->clear();
    if (!library.IsOpen())
        return NotOpen();
    const Where w = WhereOf(filter);
    const QString sql = QStringLiteral("SELECT id FROM ") + w.from + w.Text() + OrderOf(sort);
    if (library.NativeStatements())
        return SelectIdsNative(library.Database(), library.Path(), sql, w.values, ids);
    QSqlQuery q(library.Database());
    if (!ExecRead(q, sql, w.values))
        return Failed(library, q);
    while (q.next())
        ids->push_back(q.value(0).toLongLong());
    return Outcome::Success();
}

Outcome VisitRecords(const CResultsLibrary& library, const LibraryFilter& filter,
                     const LibrarySort& sort, const CellsVisitor& visit) {
    if (!library.IsOpen())
        return NotOpen();
    const Where w = WhereOf(filter);
    const QString sql = QStringLiteral("SELECT no, wavelength, linear_power, log_power, "
                                       "test_time, description FROM ") +
                        w.from + w.Text() + OrderOf(sort);
    if (library.NativeStatements())
        return SelectCellsNative(library.Database(), library.Path(), sql, w.values, visit);
    QSqlQuery q(library.Database());
    if (!ExecRead(q, sql, w.values))
        return Failed(library, q);
    std::array<QByteArray, MEASUREMENT_COLUMNS> cells;
    std::array<QByteArrayView, MEASUREMENT_COLUMNS> views;
    while (q.next()) {
        for (int c = 0; c < MEASUREMENT_COLUMNS; ++c) {
            cells[c] = q.value(c).toByteArray();
            views[c] = cells[c];
        }
        if (!visit(views))
            break;
    }
    if (q.lastError().isValid())
        return Failed(library, q);
    return Outcome::Success();
}

Outcome StoredWavelengths(const CResultsLibrary& library, std::vector<int>* wavelengths) {
    wavelengths->clear();
    if (!library.IsOpen())
        return NotOpen();
    QSqlQuery q(library.Database());
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral(
            "WITH RECURSIVE w(nm) AS (SELECT MIN(wavelength_nm) FROM records UNION ALL "
            "SELECT (SELECT MIN(wavelength_nm) FROM records WHERE wavelength_nm > w.nm) FROM w "
            "WHERE w.nm IS NOT NULL) SELECT nm FROM w WHERE nm IS NOT NULL")))
        return Failed(library, q);
    while (q.next())
        wavelengths->push_back(q.value(0).toInt());
    return Outcome::Success();
}

} // namespace library

#pragma once
// Queries of the library window and of exports: which stored records pass a filter, how many,
// and one page of them in a sort order. The SQL is fixed text with bound values; a filter only
// chooses which fixed clauses take part.
//
// Thread ownership: none (values); the functions run on the thread that owns the library.
#include "base/Outcome.h"
#include "library/ResultsLibrary.h"
#include "limits/LimitProfile.h"

#include <QByteArrayView>
#include <QDateTime>
#include <QString>
#include <array>
#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace library {

// Columns of the library's table, in the window's order.
enum LibraryColumn : int {
    LIB_COL_NO = 0,
    LIB_COL_WAVELENGTH,
    LIB_COL_LINEAR,
    LIB_COL_LOG,
    LIB_COL_TEST_TIME,
    LIB_COL_DESCRIPTION,
    LIB_COL_SOURCE,  // kind of the first source, and its port or file
    LIB_COL_STORED,  // when first stored
    LIB_COL_DELETED, // when the meter confirmed a delete command, or that one was requested
    LIBRARY_COLUMNS,
};

enum class VerdictFilter { Any, Pass, Fail };

struct LibraryFilter {
    std::optional<QDateTime> testFrom; // test time at or after (wall clock of the meter)
    std::optional<QDateTime> testTo;   // test time at or before
    std::optional<int> wavelengthNm;
    QString descriptionContains; // compared as GBK bytes
    std::optional<SourceKind> sourceKind;
    QString sourceContains; // in the port or the file path of a source
    VerdictFilter verdict = VerdictFilter::Any;
    // The chosen limit profile; without one the verdict filter does nothing.
    std::optional<limits::LimitProfile> profile;
};

struct LibrarySort {
    int column = LIB_COL_TEST_TIME;
    bool descending = false;
};

// One row of the window.
struct LibraryRow {
    qint64 id = 0;
    MeasurementRecord cells;
    SourceKind sourceKind = SourceKind::HistoryDownload;
    QString sourceWhere; // port or path of the first source
    QDateTime storedAt;
    QDateTime deletedInMeter;
    QDateTime deleteRequested; // a delete command was sent; no reply (yet) when not deleted
};

// Whether the library keeps an index in this order, so that a page anywhere costs one index
// walk (test time, wavelength, when stored). Other orders are sorted when asked for.
bool SortIsIndexed(const LibrarySort& sort);

// Number of records that pass the filter.
Outcome CountRecords(const CResultsLibrary& library, const LibraryFilter& filter, qint64* count);
// Up to `limit` rows from `offset` in the sort order (id breaks ties).
Outcome FetchRows(const CResultsLibrary& library, const LibraryFilter& filter,
                  const LibrarySort& sort, qint64 offset, int limit, std::vector<LibraryRow>* rows);
// The rows of these records, in the order given; ids that do not exist are left out.
Outcome FetchRowsById(const CResultsLibrary& library, std::span<const qint64> ids,
                      std::vector<LibraryRow>* rows);
// The ids of every record that passes the filter, in the sort order.
Outcome FetchIds(const CResultsLibrary& library, const LibraryFilter& filter,
                 const LibrarySort& sort, std::vector<qint64>* ids);

// The cells of every record that passes the filter, in the sort order, handed to `visit` one
// record at a time as one statement reads them (nothing is collected: memory stays flat however
// many records there are). The views are valid during the call only. visit returns false to
// stop early.
using CellsVisitor =
    std::function<bool(const std::array<QByteArrayView, MEASUREMENT_COLUMNS>& cells)>;
Outcome VisitRecords(const CResultsLibrary& library, const LibraryFilter& filter,
                     const LibrarySort& sort, const CellsVisitor& visit);

// The distinct wavelengths (nm) of the stored records, smallest first; one index step each.
Outcome StoredWavelengths(const CResultsLibrary& library, std::vector<int>* wavelengths);

} // namespace library

#pragma once
// Stored records of the results library written into a file, with the bytes the window's Save
// or Export writes for the same rows. The data files and CSV are written as the library's one
// statement reads the records (memory stays flat however many there are), a workbook too (its
// writer keeps one row; the "Summary" sheet's counts are taken as the rows go by).
//
// Thread ownership: the thread that owns the library.
#include "base/Outcome.h"
#include "cli/CliConsole.h"
#include "cli/OutputFiles.h"
#include "library/LibraryQuery.h"

struct CMainTexts;

namespace cli {

struct LibraryFileResult {
    Outcome outcome;
    bool libraryFailed = false; // the failure was reading the library (else writing the file)
    qint64 written = 0;         // records written
};

// Writes the records that pass `filter`, in test-time order, into `path` as `kind`
// (History, RealTime, Csv, Xlsx), atomically; the path "-" (kStdoutPath) is standard output
// (written as the records are read). A library that is not open holds no records.
LibraryFileResult WriteLibraryRecords(const library::CResultsLibrary& library,
                                      const library::LibraryFilter& filter, FileKind kind,
                                      const QString& path, const CMainTexts& texts,
                                      const WorkbookSummary* summary, IConsole& console);

} // namespace cli

#pragma once
// The files the command-line program writes and reads, chosen by extension: the data files the
// window saves and opens, and the spreadsheet formats it exports. The bytes are those of the
// window's Save and Export for the same rows.
//
// Thread ownership: none (functions).
#include "base/Outcome.h"
#include "cli/CliConsole.h"
#include "common/UiLanguage.h"
#include "limits/LimitProfile.h"

#include <QString>

class CRecordStore;
struct CMainTexts;

namespace cli {

enum class FileKind { Unknown, RealTime, History, SystemParams, Csv, Xlsx };

// By the path's extension, ignoring case (".ref", ".hif", ".syf", ".csv", ".xlsx"); "-"
// (standard output) is CSV.
FileKind KindOfPath(const QString& path);
QString KindName(FileKind kind);

// Empty when the file can be made there (its directory exists and is writable), else why not.
QString CannotWriteReason(const QString& path);

// What a workbook's "Summary" sheet judges by: the limit profile in effect, and the language of
// the sheet's texts.
struct WorkbookSummary {
    limits::LimitProfile profile;
    UiLanguage language = LANG_UNSET;
};

// Writes the rows of the store as `kind` to `path`, atomically (nothing partial is left behind
// on failure). With `summary`, a workbook of measurement records gets the window's second sheet
// "Summary" after "TestSheet"; other kinds and other rows are written as without it.
Outcome WriteRows(const CRecordStore& store, FileKind kind, const QString& path,
                  const WorkbookSummary* summary = nullptr);

// WriteRows, or to standard output for the path "-" (KindOfPath gives CSV for it).
Outcome WriteOutput(const CRecordStore& store, FileKind kind, const QString& path,
                    IConsole& console, const WorkbookSummary* summary = nullptr);

// The outcome's detail as a clause to follow "Cannot read X: " (no capital, no full stop).
QString Clause(const Outcome& outcome);

// Reads a data file into the store under the window's layout for it; `read` gets the number of
// records. A file with more records than a file may give is refused (TooLarge).
Outcome ReadDataFile(const QString& path, FileKind kind, const CMainTexts& texts,
                     UiLanguage language, CRecordStore& store, qsizetype* read);

} // namespace cli

#pragma once
// Workbook export of the record list as shown, written with libxlsxwriter: one sheet named
// "TestSheet"; row 1 holds the column titles, row j + 2 the cells of list row j; every column is
// 20 wide and every cell aligned left and top. The GBK texts are converted to Unicode.
//
// With a pass/fail summary given, a second sheet "Summary" follows: the profile, one row per
// wavelength with its limit and the counts of each verdict, a total row, and the numbers of the
// failed rows and of the rows without a value. "TestSheet" is the same with or without it.
//
// The workbook is built in a temporary file and then put in place atomically, so a failure
// leaves an existing file at the chosen path untouched.
//
// Thread ownership: none (pure functions apart from the files they write).
#include "base/Outcome.h"
#include "limits/LimitSummary.h"
#include "limits/LimitTexts.h"

#include <QString>

class ITableSource;

namespace xlsxexport {

inline constexpr char kSheetName[] = "TestSheet";
inline constexpr double kColumnWidth = 20;
inline constexpr char kSummarySheetName[] = "Summary";

// What the summary sheet shows, in the texts of the interface language.
struct SummarySheet {
    limits::LimitSummary summary;
    limits::LimitTexts texts;
};

// Fails with WriterUnavailable when the workbook writer could not be created at all, otherwise
// with the kind of the step that failed (building or saving the workbook).
// `summary`: the pass/fail summary sheet, or null for none.
Outcome ExportXlsx(const ITableSource& table, const QString& path,
                   const SummarySheet* summary = nullptr);

// The file name: the chosen path with ".xlsx" appended when it does not contain ".xlsx".
QString XlsxPath(const QString& chosen);

} // namespace xlsxexport

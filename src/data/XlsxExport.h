#pragma once
// Workbook export of the record list as shown, written with libxlsxwriter: one sheet named
// "TestSheet"; row 1 holds the column titles, row j + 2 the cells of list row j; every column is
// 20 wide and every cell aligned left and top. The GBK texts are converted to Unicode.
//
// The workbook is built in a temporary file and then put in place atomically, so a failure
// leaves an existing file at the chosen path untouched.
//
// Thread ownership: none (pure functions apart from the files they write).
#include "common/Outcome.h"

#include <QString>

class ITableSource;

namespace xlsxexport {

inline constexpr char kSheetName[] = "TestSheet";
inline constexpr double kColumnWidth = 20;

// Fails with WriterUnavailable when the workbook writer could not be created at all, otherwise
// with the kind of the step that failed (building or saving the workbook).
Outcome ExportXlsx(const ITableSource& table, const QString& path);

// The file name: the chosen path with ".xlsx" appended when it does not contain ".xlsx".
QString XlsxPath(const QString& chosen);

} // namespace xlsxexport

#pragma once
// Workbook export of the record list as shown, written with libxlsxwriter: one sheet named
// "TestSheet"; row 1 holds the column titles, row j + 2 the cells of list row j; every column is
// 20 wide and every cell aligned left and top. The GBK texts are converted to Unicode.
//
// With a pass/fail summary given, a second sheet "Summary" follows: the profile, one row per
// wavelength with its limit and the counts of each verdict, a total row, and the numbers of the
// failed rows and of the rows without a value. "TestSheet" is the same with or without it.
//
// The writer runs in its constant-memory mode: each row goes to a temporary file as soon as the
// next one begins (texts are written in the cells, not in a shared table), so a workbook of any
// number of rows is written with flat memory. The workbook is built in a temporary file and
// then copied into place atomically, so a failure leaves an existing file at the chosen path
// untouched.
//
// Thread ownership: none (the writer belongs to the thread that uses it).
#include "base/Outcome.h"
#include "limits/LimitSummary.h"
#include "limits/LimitTexts.h"

#include <QString>
#include <QTemporaryFile>
#include <span>

class ITableSource;
struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

namespace xlsxexport {

inline constexpr char kSheetName[] = "TestSheet";
inline constexpr double kColumnWidth = 20;
inline constexpr char kSummarySheetName[] = "Summary";

// What the summary sheet shows, in the texts of the interface language.
struct SummarySheet {
    limits::LimitSummary summary;
    limits::LimitTexts texts;
};

// A workbook written one row of "TestSheet" at a time: Begin, a WriteRow per row, Finish.
// After a failure the later calls do nothing and Finish reports the first failure.
class CXlsxWriter {
public:
    explicit CXlsxWriter(QString path);
    ~CXlsxWriter();
    CXlsxWriter(const CXlsxWriter&) = delete;
    CXlsxWriter& operator=(const CXlsxWriter&) = delete;

    // Creates the workbook and writes the column titles (GBK).
    Outcome Begin(std::span<const QByteArray> titles);
    // The cells of the next row (GBK); false once something failed.
    bool WriteRow(std::span<const QByteArrayView> cells);
    // Adds the summary sheet (or none for null), saves the workbook and puts it in place.
    Outcome Finish(const SummarySheet* summary);

private:
    bool Put(int row, int col, QByteArrayView gbkText);
    bool Check(int error); // records the writer's error (lxw_error) of m_step; false for one

    QString m_path;
    QTemporaryFile m_temp;
    lxw_workbook* m_book = nullptr;
    lxw_worksheet* m_sheet = nullptr;
    lxw_format* m_format = nullptr;
    int m_nextRow = 0;
    const char* m_step = "";
    Outcome m_failure = Outcome::Success(); // the first failure
};

// Fails with WriterUnavailable when the workbook writer could not be created at all, otherwise
// with the kind of the step that failed (building or saving the workbook).
// `summary`: the pass/fail summary sheet, or null for none.
Outcome ExportXlsx(const ITableSource& table, const QString& path,
                   const SummarySheet* summary = nullptr);

// The file name: the chosen path with ".xlsx" appended when it does not contain ".xlsx".
QString XlsxPath(const QString& chosen);

} // namespace xlsxexport

#include "data/XlsxExport.h"

#include "common/AtomicFile.h"
#include "data/TableSource.h"
#include "text/GbkCodec.h"

#include <QDir>
#include <QFile>
#include <QTemporaryFile>
#include <xlsxwriter.h>

namespace xlsxexport {
namespace {

Outcome Failure(const QString& what) {
    return Outcome::Failure(FailureKind::Io, what);
}

QString LibraryError(const char* step, lxw_error error) {
    return QStringLiteral("%1: %2").arg(QLatin1String(step),
                                        QString::fromUtf8(lxw_strerror(error)));
}

// Fills the sheet; returns the first error.
lxw_error FillSheet(lxw_workbook* book, const ITableSource& table, const char** step) {
    *step = "add the sheet";
    lxw_worksheet* sheet = workbook_add_worksheet(book, kSheetName);
    if (!sheet)
        return LXW_ERROR_MEMORY_MALLOC_FAILED;
    *step = "add the cell format";
    lxw_format* format = workbook_add_format(book);
    if (!format)
        return LXW_ERROR_MEMORY_MALLOC_FAILED;
    format_set_align(format, LXW_ALIGN_LEFT);
    format_set_align(format, LXW_ALIGN_VERTICAL_TOP);

    *step = "set the column width";
    if (const lxw_error e = worksheet_set_column(sheet, 0, LXW_COL_MAX - 1, kColumnWidth, format))
        return e;
    const auto put = [&](int row, int col, const QByteArray& gbkText) {
        const QByteArray utf8 = gbk::ToUnicode(gbkText).toUtf8();
        return worksheet_write_string(sheet, static_cast<lxw_row_t>(row),
                                      static_cast<lxw_col_t>(col), utf8.constData(), format);
    };
    const int cols = table.ColumnCount();
    const int rows = table.RowCount();
    *step = "write the titles";
    for (int c = 0; c < cols; ++c)
        if (const lxw_error e = put(0, c, table.ColumnTitle(c)))
            return e;
    *step = "write the cells";
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            if (const lxw_error e = put(r + 1, c, table.CellText(r, c)))
                return e;
    return LXW_NO_ERROR;
}

// Fills the summary sheet; returns the first error.
lxw_error FillSummarySheet(lxw_workbook* book, const SummarySheet& sheetData, const char** step) {
    const limits::LimitSummary& s = sheetData.summary;
    const limits::LimitTexts& t = sheetData.texts;
    *step = "add the summary sheet";
    lxw_worksheet* sheet = workbook_add_worksheet(book, kSummarySheetName);
    if (!sheet)
        return LXW_ERROR_MEMORY_MALLOC_FAILED;
    lxw_format* format = workbook_add_format(book);
    lxw_format* bold = workbook_add_format(book);
    if (!format || !bold)
        return LXW_ERROR_MEMORY_MALLOC_FAILED;
    for (lxw_format* f : {format, bold}) {
        format_set_align(f, LXW_ALIGN_LEFT);
        format_set_align(f, LXW_ALIGN_VERTICAL_TOP);
    }
    format_set_bold(bold);
    if (const lxw_error e = worksheet_set_column(sheet, 0, LXW_COL_MAX - 1, kColumnWidth, format))
        return e;

    lxw_error error = LXW_NO_ERROR;
    const auto text = [&](int row, int col, const QString& value, lxw_format* f) {
        if (error)
            return;
        const QByteArray utf8 = value.toUtf8();
        error = worksheet_write_string(sheet, static_cast<lxw_row_t>(row),
                                       static_cast<lxw_col_t>(col), utf8.constData(), f);
    };
    const auto number = [&](int row, int col, double value) {
        if (!error)
            error = worksheet_write_number(sheet, static_cast<lxw_row_t>(row),
                                           static_cast<lxw_col_t>(col), value, format);
    };
    const auto counts = [&](int row, const limits::VerdictCounts& c) {
        number(row, 3, c.pass);
        number(row, 4, c.fail);
        number(row, 5, c.noLimit);
        number(row, 6, c.noValue);
        number(row, 7, c.Total());
    };

    *step = "write the summary";
    int row = 0;
    text(row, 0, t.profileLabel, bold);
    text(row, 1, s.profileName, format);
    row += 2;
    const QString titles[] = {t.colWavelength, t.colLowest, t.colHighest, t.pass,
                              t.fail,          t.noLimit,   t.noValue,    t.colRows};
    for (int c = 0; c < 8; ++c)
        text(row, c, titles[c], bold);
    ++row;
    for (const limits::WavelengthTally& w : s.wavelengths) {
        bool numeric = false;
        const int nm = w.wavelength.toInt(&numeric);
        if (numeric)
            number(row, 0, nm);
        else
            text(row, 0, gbk::ToUnicode(w.wavelength), format);
        if (w.limit) {
            number(row, 1, w.limit->lowestDbm);
            number(row, 2, w.limit->highestDbm);
        }
        counts(row, w.counts);
        ++row;
    }
    text(row, 0, t.total, bold);
    counts(row, s.totals);
    row += 2;
    text(row, 0, t.failedRows, bold);
    text(row, 1, t.noValueRows, bold);
    for (int i = 0; i < s.failedRows.size(); ++i)
        text(row + 1 + i, 0, gbk::ToUnicode(s.failedRows[i]), format);
    for (int i = 0; i < s.noValueRows.size(); ++i)
        text(row + 1 + i, 1, gbk::ToUnicode(s.noValueRows[i]), format);
    return error;
}

} // namespace

Outcome ExportXlsx(const ITableSource& table, const QString& path, const SummarySheet* summary) {
    QTemporaryFile temp(QDir::tempPath() + QStringLiteral("/pm3200-export-XXXXXX.xlsx"));
    if (!temp.open())
        return Failure(QStringLiteral("temporary file: ") + temp.errorString());
    const QByteArray tempName = QFile::encodeName(temp.fileName());
    temp.close(); // the writer opens the file by name; the object removes it at the end

    lxw_workbook* book = workbook_new(tempName.constData());
    if (!book)
        return Outcome::Failure(FailureKind::WriterUnavailable,
                                QStringLiteral("the workbook writer could not be created"));
    const char* step = "";
    lxw_error fillError = FillSheet(book, table, &step);
    if (!fillError && summary)
        fillError = FillSummarySheet(book, *summary, &step);
    // Closing frees the workbook in every case; after a fill error its file is discarded.
    const lxw_error closeError = workbook_close(book);
    if (fillError)
        return Failure(LibraryError(step, fillError));
    if (closeError)
        return Failure(LibraryError("save the workbook", closeError));

    QFile built(temp.fileName());
    if (!built.open(QIODevice::ReadOnly))
        return Failure(QStringLiteral("temporary file: ") + built.errorString());
    const QByteArray bytes = built.readAll();
    if (built.error() != QFileDevice::NoError || bytes.isEmpty())
        return Failure(QStringLiteral("temporary file: ") + built.errorString());
    built.close();
    return WriteFileAtomically(path, bytes);
}

QString XlsxPath(const QString& chosen) {
    return chosen.contains(QLatin1String(".xlsx")) ? chosen : chosen + QLatin1String(".xlsx");
}

} // namespace xlsxexport

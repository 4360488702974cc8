#include "data/XlsxExport.h"

#include "data/TableSource.h"
#include "text/GbkCodec.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <vector>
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

// Copies the built workbook to `path` a piece at a time, atomically: either the whole new file
// is there or the old one is untouched.
Outcome CopyIntoPlace(const QString& built, const QString& path) {
    QFile from(built);
    if (!from.open(QIODevice::ReadOnly))
        return Failure(QStringLiteral("temporary file: ") + from.errorString());
    if (from.size() == 0)
        return Failure(QStringLiteral("temporary file: the workbook is empty"));
    QSaveFile to(path);
    // Unbuffered, so that a short write (a full disk, a file size limit) is seen here.
    if (!to.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return Outcome::Failure(to.error() == QFileDevice::PermissionsError
                                    ? FailureKind::PermissionDenied
                                    : FailureKind::Io,
                                to.errorString());
    const auto fail = [&to](const QString& fallback) {
        const QString error = to.errorString().isEmpty() ? fallback : to.errorString();
        const FailureKind kind = to.error() == QFileDevice::PermissionsError
                                     ? FailureKind::PermissionDenied
                                     : FailureKind::Io;
        to.cancelWriting();
        return Outcome::Failure(kind, error);
    };
    constexpr qint64 kPiece = 256 * 1024;
    std::vector<char> piece(kPiece);
    qint64 copied = 0;
    for (;;) {
        const qint64 n = from.read(piece.data(), kPiece);
        if (n < 0) {
            to.cancelWriting();
            return Failure(QStringLiteral("temporary file: ") + from.errorString());
        }
        if (n == 0)
            break;
        for (qint64 done = 0; done < n;) {
            const qint64 w = to.write(piece.data() + done, n - done);
            if (w <= 0)
                return fail(QStringLiteral("write error"));
            done += w;
        }
        copied += n;
    }
    if (to.size() != copied)
        return fail(QStringLiteral("the file was not written completely"));
    if (!to.commit())
        return Outcome::Failure(to.error() == QFileDevice::PermissionsError
                                    ? FailureKind::PermissionDenied
                                    : FailureKind::Io,
                                to.errorString());
    return Outcome::Success();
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
    // Row by row: the writer keeps only the current row.
    for (qsizetype i = 0; i < std::max(s.failedRows.size(), s.noValueRows.size()); ++i) {
        if (i < s.failedRows.size())
            text(row + 1 + int(i), 0, gbk::ToUnicode(s.failedRows[i]), format);
        if (i < s.noValueRows.size())
            text(row + 1 + int(i), 1, gbk::ToUnicode(s.noValueRows[i]), format);
    }
    // Last, as on "TestSheet" (see CXlsxWriter::Finish).
    if (!error)
        error = worksheet_set_column(sheet, 0, LXW_COL_MAX - 1, kColumnWidth, format);
    return error;
}

} // namespace

CXlsxWriter::CXlsxWriter(QString path)
    : m_path(std::move(path)),
      m_temp(QDir::tempPath() + QStringLiteral("/pm3200-export-XXXXXX.xlsx")) {}

CXlsxWriter::~CXlsxWriter() {
    if (m_book)
        (void)workbook_close(m_book); // frees it; the temporary file is removed with m_temp
}

bool CXlsxWriter::Check(int error) {
    if (error == LXW_NO_ERROR)
        return true;
    if (m_failure)
        m_failure = Failure(LibraryError(m_step, static_cast<lxw_error>(error)));
    return false;
}

Outcome CXlsxWriter::Begin(std::span<const QByteArray> titles) {
    if (!m_temp.open())
        return m_failure = Failure(QStringLiteral("temporary file: ") + m_temp.errorString());
    const QByteArray tempName = QFile::encodeName(m_temp.fileName());
    m_temp.close(); // the writer opens the file by name; the object removes it at the end

    // The rows wait in temporary files beside the others the program makes.
    const QByteArray tempDir = QFile::encodeName(QDir::tempPath());
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    options.tmpdir = const_cast<char*>(tempDir.constData());
    m_book = workbook_new_opt(tempName.constData(), &options);
    if (!m_book)
        return m_failure = Outcome::Failure(FailureKind::WriterUnavailable,
                                            QStringLiteral("the workbook writer could not be "
                                                           "created"));
    m_step = "add the sheet";
    m_sheet = workbook_add_worksheet(m_book, kSheetName);
    if (!m_sheet && !Check(LXW_ERROR_MEMORY_MALLOC_FAILED))
        return m_failure;
    m_step = "add the cell format";
    m_format = workbook_add_format(m_book);
    if (!m_format && !Check(LXW_ERROR_MEMORY_MALLOC_FAILED))
        return m_failure;
    format_set_align(m_format, LXW_ALIGN_LEFT);
    format_set_align(m_format, LXW_ALIGN_VERTICAL_TOP);
    m_step = "write the titles";
    for (int c = 0; c < static_cast<int>(titles.size()); ++c)
        if (!Put(0, c, titles[static_cast<size_t>(c)]))
            return m_failure;
    m_nextRow = 1;
    m_step = "write the cells";
    return m_failure;
}

bool CXlsxWriter::Put(int row, int col, QByteArrayView gbkText) {
    const QByteArray utf8 = gbk::ToUnicode(gbkText.toByteArray()).toUtf8();
    return Check(worksheet_write_string(m_sheet, static_cast<lxw_row_t>(row),
                                        static_cast<lxw_col_t>(col), utf8.constData(), m_format));
}

bool CXlsxWriter::WriteRow(std::span<const QByteArrayView> cells) {
    if (!m_failure || !m_sheet)
        return false;
    const int row = m_nextRow++;
    for (int c = 0; c < static_cast<int>(cells.size()); ++c)
        if (!Put(row, c, cells[static_cast<size_t>(c)]))
            return false;
    return true;
}

Outcome CXlsxWriter::Finish(const SummarySheet* summary) {
    if (!m_book)
        return m_failure.Ok() ? Failure(QStringLiteral("the workbook was not begun")) : m_failure;
    // The widths go in last: the writer keeps them until it saves, and a sheet whose columns
    // all have a format would otherwise have every row walk all of its columns.
    m_step = "set the column width";
    if (m_failure)
        Check(worksheet_set_column(m_sheet, 0, LXW_COL_MAX - 1, kColumnWidth, m_format));
    if (m_failure && summary) {
        const char* step = m_step;
        if (const lxw_error e = FillSummarySheet(m_book, *summary, &step); e) {
            m_step = step;
            Check(e);
        }
    }
    // Closing frees the workbook in every case; after a failure its file is discarded.
    const lxw_error closeError = workbook_close(m_book);
    m_book = nullptr;
    m_sheet = nullptr;
    if (!m_failure)
        return m_failure;
    m_step = "save the workbook";
    if (!Check(closeError))
        return m_failure;
    return m_failure = CopyIntoPlace(m_temp.fileName(), m_path);
}

Outcome ExportXlsx(const ITableSource& table, const QString& path, const SummarySheet* summary) {
    CXlsxWriter writer(path);
    const int cols = table.ColumnCount();
    std::vector<QByteArray> titles;
    titles.reserve(static_cast<size_t>(cols));
    for (int c = 0; c < cols; ++c)
        titles.push_back(table.ColumnTitle(c));
    if (Outcome begun = writer.Begin(titles); !begun) {
        (void)writer.Finish(nullptr);
        return begun;
    }
    std::vector<QByteArray> texts(static_cast<size_t>(cols));
    std::vector<QByteArrayView> cells(static_cast<size_t>(cols));
    const int rows = table.RowCount();
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            texts[static_cast<size_t>(c)] = table.CellText(r, c);
            cells[static_cast<size_t>(c)] = texts[static_cast<size_t>(c)];
        }
        if (!writer.WriteRow(cells))
            break;
    }
    return writer.Finish(summary);
}

QString XlsxPath(const QString& chosen) {
    return chosen.contains(QLatin1String(".xlsx")) ? chosen : chosen + QLatin1String(".xlsx");
}

} // namespace xlsxexport

#include "PrintTestSupport.h"

#include "print/PrintLayout.h"
#include "print/ui/CPrintEngine.h"
#include "print/ui/PrintDialogSeam.h"
#include "text/GbkCodec.h"

#include <QFontMetrics>
#include <QTemporaryDir>

FakeTable::FakeTable(const QStringList& titles, std::vector<QStringList> rows) {
    for (const QString& t : titles)
        m_titles.push_back(gbk::FromUnicode(t));
    for (const QStringList& row : rows) {
        std::vector<QByteArray> cells;
        for (const QString& c : row)
            cells.push_back(gbk::FromUnicode(c));
        m_rows.push_back(std::move(cells));
    }
}

QByteArray FakeTable::ColumnTitle(int col) const {
    return col >= 0 && col < ColumnCount() ? m_titles[size_t(col)] : QByteArray();
}

QByteArray FakeTable::CellText(int row, int col) const {
    if (row < 0 || row >= RowCount() || col < 0)
        return QByteArray();
    const auto& cells = m_rows[size_t(row)];
    // A row may have fewer cells than there are titles; the missing ones read as empty.
    return col < int(cells.size()) ? cells[size_t(col)] : QByteArray();
}

QStringList EnglishTitles() {
    return {"No.",       "Wavelength", "Linear power", "Logarithm power(dBm)",
            "Test time", "Description"};
}

void SetUpPdfPrinter(QPrinter& printer, const QString& path) {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    // Zero margins let the printer's width and height cover the whole sheet.
    printer.setPageLayout(
        QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
}

ScopedPdfDialog::ScopedPdfDialog(const QString& path, bool accept)
    : m_path(path), m_bAccept(accept) {
    // The handler captures `this`, so the object must stay in place while it is installed.
    m_previous = SetPrintDialogHandler([this](QPrinter& printer, QWidget*) {
        ++m_nCalls;
        // The printer is set up even when the dialog is to be refused.
        SetUpPdfPrinter(printer, m_path);
        return m_bAccept;
    });
}

ScopedPdfDialog::~ScopedPdfDialog() {
    // Nested instances must end in reverse order, or an older handler would be put back too early.
    SetPrintDialogHandler(std::move(m_previous));
}

std::vector<int> ReportGeometry::RowsPerPage(int rows) const {
    // Starts with one page, so a report without rows still has a page, holding 0 rows.
    std::vector<int> pages{0};
    int y = FirstRowTop();
    for (int r = 0; r < rows; ++r) {
        // A row that ends exactly on the limit stays. With a gap of 42, a height of 75 and a limit
        // of 1000, a row at 883 fits and one at 884 opens a new page.
        if (y + gap + rowH > limit) {
            pages.push_back(0);
            // Later pages have no heading; their rows start right at the top margin.
            y = top;
        }
        ++pages.back();
        y += RowStep();
    }
    return pages;
}

ReportGeometry MeasureReportGeometry() {
    QTemporaryDir dir;
    QPrinter printer(QPrinter::HighResolution);
    SetUpPdfPrinter(printer, dir.filePath("geometry.pdf"));
    PrepareReportPrinter(printer);
    CPrintEngine engine;
    engine.AttachPrinter(printer);
    const QString face = QString::fromUtf8("宋体");
    const int small = engine.AddFont(face, 9, 9);
    const int large = engine.AddFont(face, 16, 16);
    ReportGeometry g;
    g.pageWidth = printer.width();
    g.pageHeight = printer.height();
    g.top = print::Points(40, 600);
    g.gap = print::Points(5, 600);
    g.titleH = QFontMetrics(engine.Font(large, PFV_BOLD), &printer).height();
    g.headerH = QFontMetrics(engine.Font(small, PFV_BOLD), &printer).height();
    g.rowH = QFontMetrics(engine.Font(small, PFV_NORMAL), &printer).height();
    // The bottom margin of 160 is in device units, unlike the top margin and the gap, which are
    // converted from points.
    g.limit = g.pageHeight - 160;
    return g;
}

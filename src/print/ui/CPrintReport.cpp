#include "print/ui/CPrintReport.h"

#include "print/PrintLayout.h"
#include "print/ui/CPrintEngine.h"
#include "text/GbkCodec.h"

#include <vector>

namespace {

// The report's face: fixed pitch; where it is not installed the font matching and the
// fallback fonts of the system stand in (Chinese still prints as Chinese).
QString ReportFace() {
    return QString::fromUtf8("\xE5\xAE\x8B\xE4\xBD\x93");
}

constexpr int kPortrait = 1;

} // namespace

CPrintReport::CPrintReport(CPrintEngine& engine) : m_engine(engine) {}

int CPrintReport::Print(const ITableSource& list, const QByteArray& gbkTitle, QWidget* parent,
                        const QStringList* summaryLines) {
    if (m_engine.OpenPrinter(parent) == -1)
        return -1;
    SetUpAndPrint(list, gbkTitle, summaryLines);
    return 0;
}

int CPrintReport::PrintOn(QPrinter& printer, const ITableSource& list, const QByteArray& gbkTitle,
                          const QStringList* summaryLines) {
    PrepareReportPrinter(printer);
    if (m_engine.AttachPrinter(printer) == -1)
        return -1;
    SetUpAndPrint(list, gbkTitle, summaryLines);
    return 0;
}

void CPrintReport::SetUpPage() {
    m_engine.SetMargins(REPORT_TOP_MARGIN_POINTS, REPORT_BOTTOM_MARGIN, REPORT_LEFT_MARGIN,
                        REPORT_RIGHT_MARGIN);
    m_engine.SetLineSpacing(REPORT_LINE_SPACING_POINTS);
}

void CPrintReport::SetUpAndPrint(const ITableSource& list, const QByteArray& gbkTitle,
                                 const QStringList* summaryLines) {
    m_engine.SetOrientation(kPortrait);
    m_nSmallFont =
        m_engine.AddFont(ReportFace(), REPORT_SMALL_FONT_POINTS, REPORT_SMALL_FONT_POINTS);
    m_nLargeFont =
        m_engine.AddFont(ReportFace(), REPORT_LARGE_FONT_POINTS, REPORT_LARGE_FONT_POINTS);
    SetUpPage();
    // The report runs to its end whatever the printer answers; a refused job draws nothing.
    m_engine.StartDocument();
    SetUpPage();
    m_engine.StartNewPage();

    m_engine.SelectFontVariant(m_nLargeFont, PFV_BOLD);
    m_engine.PrintText(m_nLargeFont, gbk::ToUnicode(gbkTitle), PT_CENTER, 0);
    m_engine.PrintText(m_nLargeFont, QString(), PT_CENTER, 0);
    m_engine.DrawRule(Qt::SolidLine);
    m_engine.PrintText(m_nLargeFont, QString(), PT_CENTER, 0);
    PrintListControl(list, true);
    if (summaryLines && !summaryLines->isEmpty())
        PrintSummary(*summaryLines);

    m_engine.EndCurrentPage();
    m_engine.EndDocument();
}

void CPrintReport::PrintSummary(const QStringList& lines) {
    // Below the table, flush left in the table's font; a text wider than the page wraps.
    m_engine.SelectFontVariant(m_nSmallFont, PFV_NORMAL);
    m_engine.PrintText(m_nSmallFont, QString(), PT_LEFT, 0);
    // A summary that runs onto another page starts that page with its title again.
    m_engine.SetPageBreakHook([this, &lines] {
        const int variant = m_engine.CurrentVariant(m_nSmallFont);
        m_engine.SelectFontVariant(m_nSmallFont, PFV_BOLD);
        m_engine.PrintText(m_nSmallFont, lines.value(0), PT_LEFT, 0);
        m_engine.SelectFontVariant(m_nSmallFont, variant);
    });
    for (qsizetype i = 0; i < lines.size(); ++i) {
        m_engine.SelectFontVariant(m_nSmallFont, i == 0 ? PFV_BOLD : PFV_NORMAL);
        m_engine.PrintText(m_nSmallFont, lines[i], PT_LEFT, 0);
    }
    m_engine.SetPageBreakHook({});
}

void CPrintReport::PrintListControl(const ITableSource& list, bool bWithHeader) {
    const int n = list.ColumnCount();
    m_engine.ResetTableFormat();
    // One column more than the list has: every row text ends with "|", so its last cell is
    // always empty.
    m_engine.SetColumns(print::ReportColumnWidths(n + 1));
    m_engine.SetColumnGap(REPORT_COLUMN_GAP);

    m_engine.SelectFontVariant(m_nSmallFont, PFV_BOLD);
    if (bWithHeader) {
        std::vector<QByteArray> titles;
        titles.reserve(size_t(std::max(n, 0)));
        for (int col = 0; col < n; ++col)
            titles.push_back(list.ColumnTitle(col));
        m_engine.PrintTableRow(m_nSmallFont, gbk::ToUnicode(print::BuildReportHeaderText(titles)),
                               PT_LEFT);
    }

    m_engine.SelectFontVariant(m_nSmallFont, PFV_NORMAL);
    std::vector<QByteArray> cells(size_t(std::max(n, 0)));
    const int rows = list.RowCount();
    for (int row = 0; row < rows; ++row) {
        for (int col = 0; col < n; ++col)
            cells[size_t(col)] = list.CellText(row, col);
        const QByteArray text = print::BuildReportRowText(cells);
        if (!text.isEmpty())
            m_engine.PrintTableRow(m_nSmallFont, gbk::ToUnicode(text), PT_LEFT);
    }
}

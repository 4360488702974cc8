#pragma once
// Shared pieces of the print tests: a table of GBK texts, a scripted print dialog that sends
// the job to a PDF file, and the report's geometry in device units.
#include "data/TableSource.h"

#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

// A table given as UTF-8 texts, read back as GBK like the record store.
class FakeTable : public ITableSource {
public:
    FakeTable(const QStringList& titles, std::vector<QStringList> rows);
    int ColumnCount() const override { return int(m_titles.size()); }
    QByteArray ColumnTitle(int col) const override;
    int RowCount() const override { return int(m_rows.size()); }
    QByteArray CellText(int row, int col) const override;

private:
    std::vector<QByteArray> m_titles;
    std::vector<std::vector<QByteArray>> m_rows;
};

// The six English column titles of a history list.
QStringList EnglishTitles();

// Sets a printer up as the tests print: PDF to path, A4 portrait, no page margins (so that
// device unit x of the report is x * 72 / 600 points on the page).
void SetUpPdfPrinter(QPrinter& printer, const QString& path);

// Installs a print dialog handler for its lifetime that sets the printer up for PDF output
// and answers with `accept`.
class ScopedPdfDialog {
public:
    ScopedPdfDialog(const QString& path, bool accept = true);
    ~ScopedPdfDialog();
    ScopedPdfDialog(const ScopedPdfDialog&) = delete;
    ScopedPdfDialog& operator=(const ScopedPdfDialog&) = delete;
    int Calls() const { return m_nCalls; }

private:
    QString m_path;
    bool m_bAccept;
    int m_nCalls = 0;
    std::function<bool(QPrinter&, QWidget*)> m_previous;
};

// The report's vertical geometry on the test printer, in device units, from the heights of
// the report's fonts as the engine makes them.
struct ReportGeometry {
    int pageWidth = 0, pageHeight = 0;
    int top = 0;     // points(40)
    int gap = 0;     // points(5)
    int titleH = 0;  // a 16-pt bold line
    int headerH = 0; // a 9-pt bold line
    int rowH = 0;    // a 9-pt line
    int limit = 0;   // page height - 160
    int HeaderTop() const { return top + 3 * (gap + titleH) + gap; }
    int FirstRowTop() const { return HeaderTop() + gap + headerH; }
    int RowStep() const { return gap + rowH; }
    // Rows on each page for a list of `rows` rows, by the page-break rule.
    std::vector<int> RowsPerPage(int rows) const;
};
ReportGeometry MeasureReportGeometry();

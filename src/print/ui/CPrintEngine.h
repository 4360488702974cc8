#pragma once
// A small engine that prints lines of text, horizontal rules and table rows on a printer, page
// after page. It keeps a vertical cursor, starts a new page by itself when the next line would
// pass the bottom margin, holds up to ten fonts of four variants each and clips every table
// cell to its own rectangle. Device units are pixels of the printer; points(p) is
// p x dpiY / 72 rounded. Operations that can fail return 0 or -1; the engine shows no messages.
//
// One engine serves one job, on the UI thread (the print dialog is modal).
#include "print/PrintLayout.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QString>
#include <functional>

#include <array>
#include <memory>
#include <optional>
#include <span>

class QPrinter;
class QWidget;

// The name of every print job: the application title, the same in every language.
QString PrintDocumentName();

// Sets a printer up for the report's device units: PDF output at 600 dots per inch, the
// resolution of the office printers the layout was made for. Other printers stay as they are.
void PrepareReportPrinter(QPrinter& printer);

class CPrintEngine {
public:
    CPrintEngine();
    ~CPrintEngine();
    CPrintEngine(const CPrintEngine&) = delete;
    CPrintEngine& operator=(const CPrintEngine&) = delete;

    // Shows the print dialog (through the print dialog seam) and takes the printer chosen
    // there; -1 when the user cancels, the printer is not usable or a document is running.
    int OpenPrinter(QWidget* parent = nullptr);
    // Takes a printer set up elsewhere (the print preview's); it must outlive the engine's job.
    int AttachPrinter(QPrinter& printer);
    // 1 portrait, 2 landscape; other values are ignored.
    void SetOrientation(int orientation);
    // A slot of face at size and small size in points, fixed pitch; its variant 0 is selected.
    // Returns the slot 0..9, or -1 when ten slots are in use. A face that is not installed is
    // stood in for by an installed Simplified Chinese face, condensed so that its Latin
    // characters are half an em wide like those of the Chinese fixed-pitch faces.
    int AddFont(const QString& face, int sizePoints, int smallPoints);
    // Top in points, the others in device units; -1 keeps a value. The cursor goes to
    // points(top).
    void SetMargins(int top, int bottom, int left, int right);
    void SetLineSpacing(int points);
    // Starts the print job and reads the page size; -1 when it cannot be started.
    int StartDocument();
    // Starts a page, cursor at points(top); -1 when the page cannot be started.
    int StartNewPage();
    // Selects the slot's current variant; a slot not in use changes nothing.
    void SelectFont(int slot);
    // Selects a variant 0..3 of the slot and records it as the slot's current one.
    void SelectFontVariant(int slot, int variant);
    // Prints the text as one line (or, when wider than the printable width, as several lines
    // broken at spaces or, without spaces, anywhere) and moves the cursor down unless
    // PT_SAMELINE is set. An empty text is an empty line as high as "A".
    void PrintText(int slot, const QString& text, unsigned flags, int xOffset);
    // A horizontal line of the given style across the printable width at the cursor, then the
    // cursor moves down by the line gap. No page-break test.
    void DrawRule(Qt::PenStyle style);
    // Column gap back to 50.
    void ResetTableFormat();
    // The column widths; more than PRINT_MAX_COLUMNS are ignored.
    void SetColumns(std::span<const int> widths);
    void SetColumnGap(int gap);
    // Prints one row: the cells between "|" separators, each clipped to its column's rectangle.
    // Cells past the columns in use are not printed.
    void PrintTableRow(int slot, const QString& rowText, unsigned flags);
    void EndCurrentPage();
    // Called when the engine has broken to a new page by itself (a line that does not fit),
    // before the line is printed there; it may print (a heading). Empty: none.
    void SetPageBreakHook(std::function<void()> hook) { m_pageBreakHook = std::move(hook); }
    // Ends the job (the output is complete) and lets go of the printer.
    void EndDocument();

    // State, for the report and for tests.
    int CursorY() const { return m_nCursorY; }
    int PageWidth() const { return m_nPageWidth; }
    int PageHeight() const { return m_nPageHeight; }
    int DpiY() const;
    int FontCount() const { return m_fonts.Count(); }
    int CurrentVariant(int slot) const { return m_fonts.CurrentVariant(slot); }
    // The font of a slot's variant as it is drawn; a default font for one that does not exist.
    QFont Font(int slot, int variant) const;
    bool HasPrinter() const { return m_pPrinter != nullptr; }
    bool IsPrinting() const { return m_painter.isActive(); }

private:
    int Points(int points) const { return print::Points(points, DpiY()); }
    int PrintableWidth() const { return m_nPageWidth - m_nLeftMargin - m_nRightMargin; }
    int PageLimit() const { return m_nPageHeight - m_nBottomMargin; }
    int LineGap() const { return Points(m_nLineSpacing); }
    void Select(int slot, int variant);
    const QFontMetrics& Metrics();
    int Measure(QStringView text);
    // Applies the page-break rule for a line of height h at the cursor.
    void BreakPageIfNeeded(int lineHeight);
    void BreakPage();
    void DrawTextAt(int x, int y, const QString& text);

    enum class PageState { None, Pending, Open, Ended };

    std::unique_ptr<QPrinter> m_ownedPrinter;
    QPrinter* m_pPrinter = nullptr;
    QPainter m_painter;
    PageState m_pageState = PageState::None;
    bool m_bPageHasContent = false;
    std::function<void()> m_pageBreakHook;

    print::FontSlotTable m_fonts;
    std::array<std::array<QFont, PRINT_FONT_VARIANTS>, PRINT_MAX_FONTS> m_qfonts;
    QFont m_selected;
    bool m_bFontChanged = true; // the painter and the metrics do not have m_selected yet
    std::optional<QFontMetrics> m_metrics;

    int m_nPageWidth = 0;
    int m_nPageHeight = 0;
    int m_nTopMargin = 0; // points
    int m_nBottomMargin = 0;
    int m_nLeftMargin = 0;
    int m_nRightMargin = 0;
    int m_nCursorY = 0;
    int m_nLineSpacing = 0; // points
    print::ColumnTable m_columns;
    int m_nColumnGap = PRINT_DEFAULT_COLUMN_GAP;
};

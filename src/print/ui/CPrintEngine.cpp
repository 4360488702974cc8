#include "print/ui/CPrintEngine.h"

#include <utility>

#include "print/ui/PrintDialogSeam.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPen>
#include <QPrinter>

#include <algorithm>

namespace {

constexpr int kReportPdfResolution = 600;
constexpr int kDpiWithoutPrinter = 72;

// Advance of a character at a 1000-pixel font: widths in thousandths of the em.
qreal AdvancePerMille(const QString& family, QChar c) {
    QFont font;
    font.setFamilies({family});
    font.setPixelSize(1000);
    return QFontMetricsF(font).horizontalAdvance(c);
}

// The installed face that stands in for a face that is not installed (the report asks for a
// Chinese fixed-pitch face): a Simplified Chinese face whose Latin characters are fixed pitch
// if the system has one, else its first Simplified Chinese face; empty when there is none.
QString ChineseStandInFace() {
    static const QString face = [] {
        const QStringList families = QFontDatabase::families(QFontDatabase::SimplifiedChinese);
        for (const QString& family : families) {
            if (qFuzzyCompare(AdvancePerMille(family, QLatin1Char('i')),
                              AdvancePerMille(family, QLatin1Char('W'))))
                return family;
        }
        return families.isEmpty() ? QString() : families.first();
    }();
    return face;
}

// Chinese fixed-pitch faces draw Latin characters half an em wide, and the report's columns
// are made for that. A stand-in with wider Latin characters is condensed to the same width.
int HalfWidthStretch(const QString& family) {
    const qreal advance = AdvancePerMille(family, QLatin1Char('0'));
    if (advance <= 505)
        return 100;
    return std::clamp(qRound(100 * 500 / advance), 50, 100);
}

QFont MakeFont(const print::FontDescription& desc) {
    QFont font;
    QStringList families{desc.face};
    if (!QFontDatabase::hasFamily(desc.face)) {
        // Characters the stand-in lacks still come from the system's fallback fonts.
        const QString standIn = ChineseStandInFace();
        if (!standIn.isEmpty()) {
            families << standIn;
            font.setStretch(HalfWidthStretch(standIn));
        }
    }
    font.setFamilies(families);
    font.setPixelSize(std::max(1, desc.pixelHeight));
    font.setWeight(desc.weight >= 700 ? QFont::Bold : QFont::Normal);
    font.setItalic(false);
    font.setUnderline(false);
    font.setStrikeOut(false);
    font.setFixedPitch(true);
    font.setStyleHint(QFont::TypeWriter);
    return font;
}

} // namespace

QString PrintDocumentName() {
    return QString::fromUtf8("\xE5\x8D\xA1\xE6\x96\x87PON\xE5\x85\x89\xE5\x8A\x9F\xE7\x8E\x87"
                             "\xE8\xAE\xA1\xE7\xAE\xA1\xE7\x90\x86\xE8\xBD\xAF\xE4\xBB\xB6 V1.0");
}

void PrepareReportPrinter(QPrinter& printer) {
    if (printer.outputFormat() == QPrinter::PdfFormat &&
        printer.resolution() != kReportPdfResolution)
        printer.setResolution(kReportPdfResolution);
}

CPrintEngine::CPrintEngine() = default;

CPrintEngine::~CPrintEngine() {
    // A job left running still gets a complete output.
    if (m_painter.isActive())
        m_painter.end();
}

int CPrintEngine::OpenPrinter(QWidget* parent) {
    if (m_painter.isActive())
        return -1;
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    // The dialog proposes a file name from the document name when printing to a file.
    printer->setDocName(PrintDocumentName());
    if (!ShowPrintDialog(*printer, parent))
        return -1;
    if (!printer->isValid())
        return -1;
    PrepareReportPrinter(*printer);
    m_ownedPrinter = std::move(printer);
    m_pPrinter = m_ownedPrinter.get();
    m_metrics.reset();
    return 0;
}

int CPrintEngine::AttachPrinter(QPrinter& printer) {
    if (m_painter.isActive() || !printer.isValid())
        return -1;
    m_ownedPrinter.reset();
    m_pPrinter = &printer;
    m_metrics.reset();
    return 0;
}

void CPrintEngine::SetOrientation(int orientation) {
    if (!m_pPrinter)
        return;
    if (orientation == 1)
        m_pPrinter->setPageOrientation(QPageLayout::Portrait);
    else if (orientation == 2)
        m_pPrinter->setPageOrientation(QPageLayout::Landscape);
}

int CPrintEngine::DpiY() const {
    return m_pPrinter ? m_pPrinter->logicalDpiY() : kDpiWithoutPrinter;
}

int CPrintEngine::AddFont(const QString& face, int sizePoints, int smallPoints) {
    const int slot = m_fonts.Add(face, sizePoints, smallPoints, DpiY());
    if (slot < 0)
        return -1;
    for (int v = 0; v < PRINT_FONT_VARIANTS; ++v)
        m_qfonts[size_t(slot)][size_t(v)] = MakeFont(*m_fonts.Description(slot, v));
    Select(slot, PFV_NORMAL);
    return slot;
}

void CPrintEngine::SetMargins(int top, int bottom, int left, int right) {
    if (top != -1)
        m_nTopMargin = top;
    if (bottom != -1)
        m_nBottomMargin = bottom;
    if (left != -1)
        m_nLeftMargin = left;
    if (right != -1)
        m_nRightMargin = right;
    m_nCursorY = Points(m_nTopMargin);
}

void CPrintEngine::SetLineSpacing(int points) {
    m_nLineSpacing = points;
}

int CPrintEngine::StartDocument() {
    if (!m_pPrinter || m_painter.isActive())
        return -1;
    m_pPrinter->setDocName(PrintDocumentName());
    const bool started = m_painter.begin(m_pPrinter);
    // The page size is read even when the job refused to start, so that the calls that follow
    // keep sane arithmetic while they draw nothing.
    m_nPageWidth = m_pPrinter->width();
    m_nPageHeight = m_pPrinter->height();
    if (!started)
        return -1;
    m_pageState = PageState::Pending;
    m_painter.setPen(QPen(Qt::black));
    m_painter.setFont(m_selected);
    return 0;
}

int CPrintEngine::StartNewPage() {
    if (!m_painter.isActive())
        return -1;
    if (m_pageState != PageState::Pending) {
        // Qt opens the first page when the job starts and ends a page only by opening the next.
        if (!m_pPrinter->newPage())
            return -1;
    }
    m_pageState = PageState::Open;
    m_bPageHasContent = false;
    m_nCursorY = Points(m_nTopMargin);
    return 0;
}

void CPrintEngine::SelectFont(int slot) {
    if (m_fonts.IsValid(slot))
        Select(slot, m_fonts.CurrentVariant(slot));
}

void CPrintEngine::SelectFontVariant(int slot, int variant) {
    if (m_fonts.SetCurrentVariant(slot, variant))
        Select(slot, variant);
}

void CPrintEngine::Select(int slot, int variant) {
    const QFont& font = m_qfonts[size_t(slot)][size_t(variant)];
    if (m_metrics && font == m_selected)
        return;
    m_selected = font;
    m_metrics.reset();
    if (m_painter.isActive())
        m_painter.setFont(m_selected);
}

QFont CPrintEngine::Font(int slot, int variant) const {
    if (!m_fonts.Description(slot, variant))
        return QFont();
    return m_qfonts[size_t(slot)][size_t(variant)];
}

const QFontMetrics& CPrintEngine::Metrics() {
    if (!m_metrics)
        m_metrics.emplace(m_selected, m_pPrinter);
    return *m_metrics;
}

int CPrintEngine::Measure(QStringView text) {
    return Metrics().horizontalAdvance(text.isEmpty() ? QStringLiteral("A") : text.toString());
}

void CPrintEngine::BreakPageIfNeeded(int lineHeight) {
    if (print::NeedsPageBreak(m_nCursorY, LineGap(), lineHeight, PageLimit(), m_bPageHasContent))
        BreakPage();
}

void CPrintEngine::BreakPage() {
    EndCurrentPage();
    StartNewPage();
    // Also when no page could be started: the calls that follow keep the arithmetic of a job.
    m_nCursorY = Points(m_nTopMargin);
    m_bPageHasContent = false;
    if (m_pageBreakHook) {
        // Taken out while it runs: what it prints starts no further break of its own.
        const std::function<void()> hook = std::exchange(m_pageBreakHook, nullptr);
        hook();
        m_pageBreakHook = hook;
    }
}

void CPrintEngine::DrawTextAt(int x, int y, const QString& text) {
    if (m_painter.isActive() && !text.isEmpty())
        m_painter.drawText(QPoint(x, y + Metrics().ascent()), text);
}

void CPrintEngine::PrintText(int slot, const QString& text, unsigned flags, int xOffset) {
    SelectFont(slot);
    const int width = PrintableWidth();
    const int h = Metrics().height();
    const int cx = Measure(text);
    const QStringList lines =
        cx <= width ? QStringList{text}
                    : print::WrapText(text, width, [this](QStringView s) { return Measure(s); });
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString& line = lines[i];
        const int lineWidth = lines.size() == 1 ? cx : Measure(line);
        const int x = print::LineX(m_nLeftMargin, width, lineWidth, xOffset, flags);
        BreakPageIfNeeded(h);
        DrawTextAt(x, m_nCursorY, line);
        m_bPageHasContent = true;
        // Wrapped lines always go below each other; PT_SAMELINE keeps the cursor on the last.
        if (i + 1 < lines.size() || !(flags & PT_SAMELINE))
            m_nCursorY += LineGap() + h;
    }
}

void CPrintEngine::DrawRule(Qt::PenStyle style) {
    if (m_painter.isActive()) {
        const QPen previous = m_painter.pen();
        m_painter.setPen(QPen(QBrush(Qt::black), 0, style)); // width 0: the thinnest line
        m_painter.drawLine(QPoint(m_nLeftMargin, m_nCursorY),
                           QPoint(m_nPageWidth - m_nRightMargin, m_nCursorY));
        m_painter.setPen(previous);
    }
    m_bPageHasContent = true;
    m_nCursorY += LineGap();
}

void CPrintEngine::ResetTableFormat() {
    m_nColumnGap = PRINT_DEFAULT_COLUMN_GAP;
}

void CPrintEngine::SetColumns(std::span<const int> widths) {
    m_columns.Set(widths);
}

void CPrintEngine::SetColumnGap(int gap) {
    m_nColumnGap = gap;
}

void CPrintEngine::PrintTableRow(int slot, const QString& rowText, unsigned flags) {
    SelectFont(slot);
    const QStringList cells = print::SplitRowCells(rowText);
    const int h = Metrics().height();
    const int gap = LineGap();
    // All cells share the cursor and the font, so the first cell decides the page break.
    BreakPageIfNeeded(h);
    const bool aligned = flags & (PT_CENTER | PT_RIGHT);
    const int count = std::min<int>(int(cells.size()), m_columns.Count());
    int left = m_nLeftMargin;
    for (int k = 0; k < count; ++k) {
        const QString& cell = cells[k];
        const int width = m_columns.Width(k);
        if (m_painter.isActive() && !cell.isEmpty()) {
            const int cx = Measure(cell);
            const int x = aligned ? print::CellTextX(left, width, cx, flags) : left;
            // Only a text wider than its cell reaches past it; clipping the others would change
            // nothing on the page but grow the output.
            if (cx <= width) {
                DrawTextAt(x, m_nCursorY, cell);
            } else {
                m_painter.save();
                m_painter.setClipRect(QRect(left, m_nCursorY, width, gap + h), Qt::IntersectClip);
                DrawTextAt(x, m_nCursorY, cell);
                m_painter.restore();
            }
        }
        left += width + m_nColumnGap;
    }
    m_bPageHasContent = true;
    if (!(flags & PT_SAMELINE))
        m_nCursorY += gap + h;
}

void CPrintEngine::EndCurrentPage() {
    if (m_pageState == PageState::Open || m_pageState == PageState::Pending)
        m_pageState = PageState::Ended;
}

void CPrintEngine::EndDocument() {
    if (m_painter.isActive())
        m_painter.end();
    m_pageState = PageState::None;
    m_pPrinter = nullptr;
    m_ownedPrinter.reset();
    m_metrics.reset();
}

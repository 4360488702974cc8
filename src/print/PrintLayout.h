#pragma once
// The arithmetic of the print engine and the test report, free of any painting: unit
// conversion, line and cell placement, the page-break decision, row texts, cell splitting,
// line wrapping and the font slot table. The engine (print/ui) draws what these decide.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>
#include <functional>
#include <span>
#include <vector>

// Capacities of the engine.
constexpr int PRINT_MAX_FONTS = 10;
constexpr int PRINT_MAX_COLUMNS = 20;
constexpr int PRINT_FONT_VARIANTS = 4;
constexpr int PRINT_DEFAULT_COLUMN_GAP = 50;

// Text placement flags (combinable bits). PT_LEFT adds nothing to the default placement.
enum PrintTextFlag : unsigned {
    PT_CENTER = 1,
    PT_LEFT = 2,
    PT_RIGHT = 4,
    PT_SAMELINE = 8,
};

// Font variants of a slot.
enum PrintFontVariant : int {
    PFV_NORMAL = 0,
    PFV_BOLD = 1,
    PFV_SMALL = 2,
    PFV_SMALL_BOLD = 3,
};

// Page set-up and table of the test report.
constexpr int REPORT_TOP_MARGIN_POINTS = 40;
constexpr int REPORT_BOTTOM_MARGIN = 160;
constexpr int REPORT_LEFT_MARGIN = 200;
constexpr int REPORT_RIGHT_MARGIN = 200;
constexpr int REPORT_LINE_SPACING_POINTS = 5;
constexpr int REPORT_COLUMN_GAP = 100;
constexpr int REPORT_SMALL_FONT_POINTS = 9;
constexpr int REPORT_LARGE_FONT_POINTS = 16;
constexpr std::array<int, 6> REPORT_COLUMN_WIDTHS = {400, 400, 480, 800, 800, 1000};

namespace print {

// number * numerator / denominator rounded to the nearest integer, halves away from zero,
// computed without overflow; -1 when denominator is 0 or the result does not fit an int.
int MulDiv(int number, int numerator, int denominator);

// A length in typographic points as device units at dpiY dots per inch: points(p).
inline int Points(int points, int dpiY) {
    return MulDiv(points, dpiY, 72);
}

// A line of height lineHeight at cursor y needs a new page first when y + gap + lineHeight
// passes the page limit. A page that holds nothing yet is never left for another one: the
// line would not fit there either, and breaking would only add empty pages.
bool NeedsPageBreak(int y, int lineGap, int lineHeight, int pageLimit, bool pageHasContent = true);

// x of a line of text of width textWidth in the printable width starting at leftMargin:
// flush left, centred (PT_CENTER, which wins over PT_RIGHT) or flush right (PT_RIGHT), plus
// xOffset. Halves drop their fraction.
int LineX(int leftMargin, int printableWidth, int textWidth, int xOffset, unsigned flags);

// x of a cell's text: the cell's left edge, or centred / flush right inside the cell when the
// text is narrower than the cell.
int CellTextX(int cellLeft, int cellWidth, int textWidth, unsigned flags);

// Left edges of the cells: the first at leftMargin, each next one after the width of the one
// before and the gap.
std::vector<int> CellLefts(int leftMargin, std::span<const int> widths, int gap);

// The cells of a row text: the pieces between "|" separators, the piece after the last one
// included (empty when the text ends with "|"). Never empty: "" is one empty cell.
QStringList SplitRowCells(const QString& rowText);

// The column widths of a table: up to PRINT_MAX_COLUMNS; widths past that are ignored.
class ColumnTable {
public:
    void Set(std::span<const int> widths);
    int Count() const { return m_nCount; }
    int Width(int column) const; // 0 for a column that is not in use
    std::span<const int> Widths() const { return {m_widths.data(), size_t(m_nCount)}; }

private:
    std::array<int, PRINT_MAX_COLUMNS> m_widths{};
    int m_nCount = 0;
};

// Width of a text in device units, in the font selected at the time.
using TextMeasure = std::function<int(QStringView)>;

// The lines of a text printed in maxWidth: the whole text when it fits, otherwise lines broken
// at spaces (the spaces at a break are dropped), or at any character where no space gives a
// fitting, non-empty line. Every line holds at least one character, so a width too small for
// any character still ends. An empty text is one empty line.
QStringList WrapText(const QString& text, int maxWidth, const TextMeasure& measure);

// One font variant: face, character height in device units (without internal leading) and
// weight (400 normal, 700 bold).
struct FontDescription {
    QString face;
    int pixelHeight = 0;
    int weight = 400;
    friend bool operator==(const FontDescription&, const FontDescription&) = default;
};

// The engine's font slots: up to PRINT_MAX_FONTS, four variants each, and the variant last
// chosen per slot.
class FontSlotTable {
public:
    // A new slot of face at size / small size in points, sized for dpiY; its variant 0 becomes
    // its current one. Returns the slot index, or -1 when all slots are in use.
    int Add(const QString& face, int sizePoints, int smallPoints, int dpiY);
    int Count() const { return m_nCount; }
    bool IsValid(int slot) const { return slot >= 0 && slot < m_nCount; }
    // The variant last chosen for a slot, -1 for a slot not in use.
    int CurrentVariant(int slot) const;
    // Records a variant as the slot's current one; false (nothing changes) for a slot not in
    // use or a variant outside 0..3.
    bool SetCurrentVariant(int slot, int variant);
    // The description of a variant; nullptr for a slot or variant that does not exist.
    const FontDescription* Description(int slot, int variant) const;

private:
    std::array<std::array<FontDescription, PRINT_FONT_VARIANTS>, PRINT_MAX_FONTS> m_variants;
    std::array<int, PRINT_MAX_FONTS> m_current{-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    int m_nCount = 0;
};

// Report row texts (GBK bytes).
// A cell as the report prints it: every CR LF pair made one space, then leading and trailing
// white space removed.
QByteArray CleanReportCell(const QByteArray& cell);
// A whole row: each cleaned cell followed by "|", then every "Ethernet" made "Eth".
QByteArray BuildReportRowText(std::span<const QByteArray> cells);
// The header row: every title followed by "|", as they are.
QByteArray BuildReportHeaderText(std::span<const QByteArray> titles);
// The widths for a table of columnCount columns: REPORT_COLUMN_WIDTHS in order; columns past
// the listed ones take the last listed width.
std::vector<int> ReportColumnWidths(int columnCount);

} // namespace print

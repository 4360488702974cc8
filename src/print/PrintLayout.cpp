/*
 * Computes where printed text goes and prepares the report's row texts; the drawing is left to the
 * caller, and text widths come in through a measuring callback. Report rows are built as GBK bytes
 * with a "|" after each cell, the same separator at which SplitRowCells later cuts a row. Most
 * functions keep nothing between calls. ColumnTable and FontSlotTable do hold state: Set or Add
 * has to come first, since until then lookups answer 0, -1 or nullptr.
 */
#include "print/PrintLayout.h"

#include "text/GbkText.h"

#include <QTextBoundaryFinder>

#include <algorithm>
#include <cstdint>
#include <limits>

namespace print {

int MulDiv(int number, int numerator, int denominator) {
    if (denominator == 0)
        return -1;
    // Widening one factor first makes the multiplication 64-bit, where the product of two ints
    // fits and can be negated.
    const std::int64_t product = std::int64_t(number) * numerator;
    const bool negative = (product < 0) != (denominator < 0);
    const std::int64_t a = product < 0 ? -product : product;
    const std::int64_t d = denominator < 0 ? -std::int64_t(denominator) : denominator;
    // Half the divisor is added to magnitudes because integer division truncates: 5 / 2 becomes (5
    // + 1) / 2 = 3, and the sign put back afterwards turns -5 / 2 into -3.
    const std::int64_t q = (a + d / 2) / d;
    const std::int64_t result = negative ? -q : q;
    if (result > std::numeric_limits<int>::max() || result < std::numeric_limits<int>::min())
        return -1;
    return int(result);
}

bool NeedsPageBreak(int y, int lineGap, int lineHeight, int pageLimit, bool pageHasContent) {
    if (!pageHasContent)
        return false;
    // The cast makes the whole sum 64-bit. A line ending exactly on the limit still fits: with gap
    // 20, height 80 and limit 1000, y = 900 stays and y = 901 breaks.
    return std::int64_t(y) + lineGap + lineHeight > pageLimit;
}

int LineX(int leftMargin, int printableWidth, int textWidth, int xOffset, unsigned flags) {
    // Each width is halved on its own, so odd widths matter: 100 and 51 give 50 - 25 = 25, while
    // halving the difference would give 24. Text wider than the printable width starts left of the
    // margin.
    if (flags & PT_CENTER)
        return leftMargin + printableWidth / 2 - textWidth / 2 + xOffset;
    if (flags & PT_RIGHT)
        return leftMargin + printableWidth - textWidth + xOffset;
    return leftMargin + xOffset;
}

int CellTextX(int cellLeft, int cellWidth, int textWidth, unsigned flags) {
    // Text that fills or exceeds its cell fails both width tests and starts at the left edge, so
    // its beginning stays inside the cell.
    if ((flags & PT_CENTER) && textWidth < cellWidth)
        return cellLeft + cellWidth / 2 - textWidth / 2;
    if ((flags & PT_RIGHT) && textWidth < cellWidth)
        return cellLeft + cellWidth - textWidth;
    return cellLeft;
}

std::vector<int> CellLefts(int leftMargin, std::span<const int> widths, int gap) {
    std::vector<int> lefts;
    lefts.reserve(widths.size());
    int left = leftMargin;
    for (size_t k = 0; k < widths.size(); ++k) {
        // Margin 200, widths 400, 400, 480 and gap 100 give 200, 700, 1200; the last width moves
        // nothing.
        if (k > 0)
            left += widths[k - 1] + gap;
        lefts.push_back(left);
    }
    return lefts;
}

QStringList SplitRowCells(const QString& rowText) {
    // A built row ends with "|", so it yields one extra empty piece: "a|b|" gives "a", "b" and "".
    return rowText.split(QLatin1Char('|'));
}

void ColumnTable::Set(std::span<const int> widths) {
    // The clamp keeps the copy inside the fixed array. Entries left from a longer earlier table
    // remain stored, but the count hides them.
    m_nCount = int(std::min<size_t>(widths.size(), PRINT_MAX_COLUMNS));
    std::copy_n(widths.begin(), m_nCount, m_widths.begin());
}

int ColumnTable::Width(int column) const {
    return column >= 0 && column < m_nCount ? m_widths[size_t(column)] : 0;
}

namespace {

// Positions after each grapheme of text (the last is text.size()).
std::vector<qsizetype> GraphemeEnds(const QString& text) {
    std::vector<qsizetype> ends;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    while (finder.toNextBoundary() > 0)
        ends.push_back(finder.position());
    return ends;
}

bool HasNonSpace(QStringView s) {
    return std::any_of(s.begin(), s.end(), [](QChar c) { return c != QLatin1Char(' '); });
}

qsizetype LeadingSpaces(QStringView s) {
    qsizetype n = 0;
    while (n < s.size() && s[n] == QLatin1Char(' '))
        ++n;
    return n;
}

QString WithoutTrailingSpaces(QStringView s) {
    qsizetype n = s.size();
    while (n > 0 && s[n - 1] == QLatin1Char(' '))
        --n;
    return s.left(n).toString();
}

} // namespace

QStringList WrapText(const QString& text, int maxWidth, const TextMeasure& measure) {
    // Works along the text with a start offset and never measures much more than twice the
    // line it is looking for, so that a long text costs about linear time.
    QStringList lines;
    const std::vector<qsizetype> ends = GraphemeEnds(text);
    const qsizetype n = text.size();
    qsizetype start = 0;
    size_t first = 0; // index in ends of the first character after start
    while (start < n) {
        const size_t available = ends.size() - first;
        auto endOf = [&](size_t count) { return ends[first + count - 1]; };
        auto fits = [&](size_t count) {
            return measure(QStringView(text).sliced(start, endOf(count) - start)) <= maxWidth;
        };
        // The longest run of characters that fits: doubling, then halving the gap.
        size_t good = 0;
        // From here good characters are known to fit and bad are known not to, or lie past the
        // end. If 13 of 100 fit, probes 1, 2, 4, 8 pass and 16 fails; halving then tries 12, 14,
        // 13.
        size_t bad = available + 1;
        for (size_t probe = 1;; probe = std::min(probe * 2, available)) {
            if (!fits(probe)) {
                bad = probe;
                break;
            }
            good = probe;
            if (probe == available)
                break;
        }
        if (good == available) {
            lines << text.sliced(start);
            break;
        }
        while (bad - good > 1) {
            const size_t mid = good + (bad - good) / 2;
            (fits(mid) ? good : bad) = mid;
        }
        // Without the minimum of one, a width too small for a character would leave start unmoved
        // and the loop endless.
        const qsizetype cut = endOf(std::max<size_t>(good, 1)); // at least one character
        // Prefer the last space at or right after the cut that leaves a non-empty line.
        qsizetype space = std::min(cut, n - 1);
        while (space > start && text[space] != QLatin1Char(' '))
            --space;
        qsizetype next = cut;
        // A stretch of spaces alone would trim to an empty line, so it is cut by width instead.
        // With "ab cd" and four fitting characters, the search goes back from index 4 to the space
        // at 2: the line is "ab" and the next starts at 3.
        if (space > start && HasNonSpace(QStringView(text).sliced(start, space - start))) {
            lines << WithoutTrailingSpaces(QStringView(text).sliced(start, space - start));
            next = space + LeadingSpaces(QStringView(text).sliced(space));
        } else {
            lines << text.sliced(start, cut - start);
        }
        start = next;
        // Skipped spaces can pass several boundaries; first must again name the first end beyond
        // start, or endOf would measure from the wrong place.
        while (first < ends.size() && ends[first] <= start)
            ++first;
    }
    if (lines.isEmpty())
        lines << QString();
    return lines;
}

int FontSlotTable::Add(const QString& face, int sizePoints, int smallPoints, int dpiY) {
    if (m_nCount >= PRINT_MAX_FONTS)
        return -1;
    const int size = Points(sizePoints, dpiY);
    const int small = Points(smallPoints, dpiY);
    const int slot = m_nCount;
    // The order must match PrintFontVariant, whose values index this array. At 600 dpi, 9 points
    // become 75 units.
    m_variants[size_t(slot)] = {FontDescription{face, size, 400}, FontDescription{face, size, 700},
                                FontDescription{face, small, 400},
                                FontDescription{face, small, 700}};
    m_current[size_t(slot)] = PFV_NORMAL;
    ++m_nCount;
    return slot;
}

int FontSlotTable::CurrentVariant(int slot) const {
    return IsValid(slot) ? m_current[size_t(slot)] : -1;
}

bool FontSlotTable::SetCurrentVariant(int slot, int variant) {
    if (!IsValid(slot) || variant < 0 || variant >= PRINT_FONT_VARIANTS)
        return false;
    m_current[size_t(slot)] = variant;
    return true;
}

const FontDescription* FontSlotTable::Description(int slot, int variant) const {
    if (!IsValid(slot) || variant < 0 || variant >= PRINT_FONT_VARIANTS)
        return nullptr;
    // Points into the table itself, so it is good for as long as the table lives; a later Add
    // fills another slot.
    return &m_variants[size_t(slot)][size_t(variant)];
}

namespace {

// Every occurrence of from (at a GBK character start) replaced by to.
QByteArray ReplaceAll(const QByteArray& text, QByteArrayView from, QByteArrayView to) {
    qsizetype pos = gbk::Find(text, from);
    if (pos < 0)
        return text;
    QByteArray out;
    out.reserve(text.size());
    qsizetype done = 0;
    while (pos >= 0) {
        out.append(QByteArrayView(text).sliced(done, pos - done));
        out.append(to);
        // The search resumes after the match, so inserted text is not searched again. An empty
        // from would never advance.
        done = pos + from.size();
        // `done` is a character start, so counting boundaries from there is exact.
        pos = gbk::Find(text, from, done);
    }
    out.append(QByteArrayView(text).sliced(done));
    return out;
}

} // namespace

QByteArray CleanReportCell(const QByteArray& cell) {
    // Replacing before trimming lets line breaks at the ends vanish too: "\r\nOK\r\n" becomes " OK
    // " and then "OK".
    return gbk::Trimmed(ReplaceAll(cell, "\r\n", " "));
}

QByteArray BuildReportRowText(std::span<const QByteArray> cells) {
    QByteArray row;
    for (const QByteArray& cell : cells) {
        row.append(CleanReportCell(cell));
        row.append('|');
    }
    // Cells "Ethernet1" and " 5 " give "Eth1|5|". The "|" between cells keeps a match from
    // spanning two of them.
    return ReplaceAll(row, "Ethernet", "Eth");
}

QByteArray BuildReportHeaderText(std::span<const QByteArray> titles) {
    QByteArray row;
    for (const QByteArray& title : titles) {
        row.append(title);
        row.append('|');
    }
    return row;
}

std::vector<int> ReportColumnWidths(int columnCount) {
    std::vector<int> widths;
    // Eight columns get 400, 400, 480, 800, 800, 1000, 1000, 1000; a count of zero or less gives
    // an empty list.
    for (int k = 0; k < columnCount; ++k)
        widths.push_back(
            REPORT_COLUMN_WIDTHS[std::min<size_t>(size_t(k), REPORT_COLUMN_WIDTHS.size() - 1)]);
    return widths;
}

} // namespace print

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
    const std::int64_t product = std::int64_t(number) * numerator;
    const bool negative = (product < 0) != (denominator < 0);
    const std::int64_t a = product < 0 ? -product : product;
    const std::int64_t d = denominator < 0 ? -std::int64_t(denominator) : denominator;
    const std::int64_t q = (a + d / 2) / d;
    const std::int64_t result = negative ? -q : q;
    if (result > std::numeric_limits<int>::max() || result < std::numeric_limits<int>::min())
        return -1;
    return int(result);
}

bool NeedsPageBreak(int y, int lineGap, int lineHeight, int pageLimit, bool pageHasContent) {
    if (!pageHasContent)
        return false;
    return std::int64_t(y) + lineGap + lineHeight > pageLimit;
}

int LineX(int leftMargin, int printableWidth, int textWidth, int xOffset, unsigned flags) {
    if (flags & PT_CENTER)
        return leftMargin + printableWidth / 2 - textWidth / 2 + xOffset;
    if (flags & PT_RIGHT)
        return leftMargin + printableWidth - textWidth + xOffset;
    return leftMargin + xOffset;
}

int CellTextX(int cellLeft, int cellWidth, int textWidth, unsigned flags) {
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
        if (k > 0)
            left += widths[k - 1] + gap;
        lefts.push_back(left);
    }
    return lefts;
}

QStringList SplitRowCells(const QString& rowText) {
    return rowText.split(QLatin1Char('|'));
}

void ColumnTable::Set(std::span<const int> widths) {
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
    QStringList lines;
    QString rest = text;
    while (!rest.isEmpty() && measure(rest) > maxWidth) {
        const std::vector<qsizetype> ends = GraphemeEnds(rest);
        if (ends.size() < 2)
            break; // one character: it cannot be split further
        // The longest prefix that fits, at least one character. Only ends before the last are
        // candidates: the whole rest does not fit.
        size_t lo = 0;
        size_t hi = ends.size() - 2;
        size_t best = 0;
        while (lo <= hi) {
            const size_t mid = lo + (hi - lo) / 2;
            if (measure(QStringView(rest).left(ends[mid])) <= maxWidth) {
                best = mid;
                lo = mid + 1;
            } else {
                if (mid == 0)
                    break;
                hi = mid - 1;
            }
        }
        const qsizetype cut = ends[best];
        // Prefer the last space at or right after the cut that leaves a non-empty line.
        const qsizetype space = rest.lastIndexOf(QLatin1Char(' '), cut);
        if (space > 0 && HasNonSpace(QStringView(rest).left(space))) {
            lines << WithoutTrailingSpaces(QStringView(rest).left(space));
            const QStringView after = QStringView(rest).mid(space);
            rest = after.mid(LeadingSpaces(after)).toString();
        } else {
            lines << rest.left(cut);
            rest = rest.mid(cut);
        }
    }
    if (!rest.isEmpty() || lines.isEmpty())
        lines << rest;
    return lines;
}

int FontSlotTable::Add(const QString& face, int sizePoints, int smallPoints, int dpiY) {
    if (m_nCount >= PRINT_MAX_FONTS)
        return -1;
    const int size = Points(sizePoints, dpiY);
    const int small = Points(smallPoints, dpiY);
    const int slot = m_nCount;
    m_specs[size_t(slot)] = {FontSpec{face, size, 400}, FontSpec{face, size, 700},
                             FontSpec{face, small, 400}, FontSpec{face, small, 700}};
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

const FontSpec* FontSlotTable::Spec(int slot, int variant) const {
    if (!IsValid(slot) || variant < 0 || variant >= PRINT_FONT_VARIANTS)
        return nullptr;
    return &m_specs[size_t(slot)][size_t(variant)];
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
        done = pos + from.size();
        // `done` is a character start, so counting boundaries from there is exact.
        pos = gbk::Find(text, from, done);
    }
    out.append(QByteArrayView(text).sliced(done));
    return out;
}

} // namespace

QByteArray CleanReportCell(const QByteArray& cell) {
    return gbk::Trimmed(ReplaceAll(cell, "\r\n", " "));
}

QByteArray BuildReportRowText(std::span<const QByteArray> cells) {
    QByteArray row;
    for (const QByteArray& cell : cells) {
        row.append(CleanReportCell(cell));
        row.append('|');
    }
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
    for (int k = 0; k < columnCount; ++k)
        widths.push_back(
            REPORT_COLUMN_WIDTHS[std::min<size_t>(size_t(k), REPORT_COLUMN_WIDTHS.size() - 1)]);
    return widths;
}

} // namespace print

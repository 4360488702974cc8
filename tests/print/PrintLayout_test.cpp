/*
 * Checks the arithmetic and text handling behind a printed page without a printer: unit
 * conversion, positions of cells and lines, page breaks, column and font tables, report rows and
 * line wrapping. Expected values are worked out in tables next to their inputs. Rows travel as one
 * string with a "|" after each cell, written by the report builders and taken apart by
 * SplitRowCells. Wrapping gets its text measure as a callback, so a fixed width per character
 * replaces real fonts.
 */
#include "print/PrintLayout.h"

#include "TestBytes.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using testsupport::Bytes;

// A point is 1/72 inch, so the result is points * dpi / 72: 40 * 600 / 72 = 333.33 gives 333, and
// 3 * 300 / 72 = 12.5 gives 13.
TEST(PrintUnits, PointsRoundLikeMulDiv) {
    struct Case {
        int points, dpi, want;
    };
    const Case cases[] = {
        {40, 600, 333}, // 333.33
        {5, 600, 42},   // 41.67
        {9, 600, 75},   {16, 600, 133}, {72, 600, 600},
        {0, 600, 0},    {3, 300, 13}, // 12.5: halves go away from zero
        {-3, 300, -13}, {1, 300, 4},    {-1, 300, -4},
    };
    for (const Case& c : cases)
        EXPECT_EQ(print::Points(c.points, c.dpi), c.want) << c.points << " pt at " << c.dpi;
}

// A zero divisor or a result too large for int gives -1. The product alone may pass int:
// 2000000000 * 3 / 4 is fine because 1500000000 fits. 7 / -2 = -3.5 rounds away from zero to -4.
TEST(PrintUnits, MulDivFailsWithoutOverflowing) {
    EXPECT_EQ(print::MulDiv(5, 7, 0), -1);
    EXPECT_EQ(print::MulDiv(2000000000, 2000000000, 1), -1);
    EXPECT_EQ(print::MulDiv(2000000000, 3, 4), 1500000000); // the product passes int
    EXPECT_EQ(print::MulDiv(7, 1, -2), -4);
}

TEST(PrintLayoutCells, ReportColumnsStartAtTheirPositions) {
    const std::vector<int> lefts =
        print::CellLefts(REPORT_LEFT_MARGIN, REPORT_COLUMN_WIDTHS, REPORT_COLUMN_GAP);
    EXPECT_EQ(lefts, (std::vector<int>{200, 700, 1200, 1780, 2680, 3580}));
}

TEST(PrintLayoutCells, GapSeparatesCells) {
    const int widths[] = {400, 480};
    // Each cell starts one width and one gap after the cell before it: 200 + 400 + 100 = 700. The
    // right edge of the last cell is not in the list, so two widths give two positions.
    EXPECT_EQ(print::CellLefts(200, widths, 100), (std::vector<int>{200, 700}));
    // The same sum shows a default gap of 50: 200 + 400 + 50 = 650.
    EXPECT_EQ(print::CellLefts(200, widths, PRINT_DEFAULT_COLUMN_GAP),
              (std::vector<int>{200, 650}));
    EXPECT_TRUE(print::CellLefts(200, {}, 100).empty());
}

TEST(PrintLayoutCells, TextPlacementInsideACell) {
    struct Case {
        int width, text;
        unsigned flags;
        int want;
    };
    // The cell starts at 1000. Centring halves the two widths separately: for 400 and 101 that is
    // 200 - 50 = 150, where halving the difference of 299 would give 149. No flag means left, and
    // centre wins over right.
    const Case cases[] = {
        {400, 100, PT_LEFT, 1000},
        {400, 100, 0, 1000},
        {400, 100, PT_CENTER, 1150},
        {401, 100, PT_CENTER, 1150}, // halves drop their fraction
        {400, 101, PT_CENTER, 1150},
        {400, 100, PT_RIGHT, 1300},
        {400, 400, PT_CENTER, 1000}, // as wide as the cell: flush left
        {400, 400, PT_RIGHT, 1000},
        {400, 900, PT_RIGHT, 1000}, // wider: flush left, the clip cuts the rest
        {400, 100, PT_CENTER | PT_RIGHT, 1150},
    };
    for (const Case& c : cases)
        EXPECT_EQ(print::CellTextX(1000, c.width, c.text, c.flags), c.want)
            << "width " << c.width << " text " << c.text << " flags " << c.flags;
}

// The offset is added after the alignment, whichever that is. A centred line of 1001 starts at 200
// + 2280 - 500 = 1980, with both halves rounded down. PT_SAMELINE does not affect the position,
// and centre wins over right.
TEST(PrintLayoutLines, LinePlacement) {
    struct Case {
        int text, offset;
        unsigned flags;
        int want;
    };
    // Left margin 200, printable width 4561.
    const Case cases[] = {
        {1000, 0, 0, 200},
        {1000, 30, PT_LEFT, 230},
        {1001, 0, PT_CENTER, 200 + 2280 - 500},
        {1000, -7, PT_CENTER, 200 + 2280 - 500 - 7},
        {1000, 0, PT_RIGHT, 200 + 4561 - 1000},
        {1000, 5, PT_RIGHT | PT_SAMELINE, 200 + 4561 - 1000 + 5},
        {1000, 0, PT_CENTER | PT_RIGHT, 200 + 2280 - 500},
    };
    for (const Case& c : cases)
        EXPECT_EQ(print::LineX(200, 4561, c.text, c.offset, c.flags), c.want)
            << "text " << c.text << " flags " << c.flags;
}

// A break is needed when y + gap + h passes the limit and the page has content: 6000 + 42 + 88 =
// 6130 still fits, 6001 gives 6131 and does not. Breaking on an empty page would not help, as the
// next page offers no more room. The last row's sum is beyond the range of int.
TEST(PrintLayoutPages, PageBreakDecision) {
    struct Case {
        int y, gap, h, limit;
        bool hasContent, want;
    };
    const Case cases[] = {
        {6000, 42, 88, 6130, true, false}, // ends exactly on the limit: fits
        {6001, 42, 88, 6130, true, true},          {333, 42, 88, 6130, true, false},
        {6001, 0, 88, 6130, true, false},          // the gap counts
        {9000, 42, 88, 6130, false, false},        // an empty page is never left for another
        {2147483000, 42000, 88, 6130, true, true}, // no overflow
    };
    for (const Case& c : cases)
        EXPECT_EQ(print::NeedsPageBreak(c.y, c.gap, c.h, c.limit, c.hasContent), c.want)
            << "y " << c.y << " gap " << c.gap << " h " << c.h << " limit " << c.limit;
}

// There is always one cell more than there are separators, so even an empty row gives one empty
// cell and never an empty list.
TEST(PrintLayoutCells, SplitAtEverySeparator) {
    struct Case {
        QString row;
        QStringList want;
    };
    const Case cases[] = {
        {"1|1310nm|", {"1", "1310nm", ""}}, // a trailing "|" gives an empty last cell
        {"a|b", {"a", "b"}},
        {"", {""}},
        {"|", {"", ""}},
        {"||x", {"", "", "x"}},
        {QString::fromUtf8("波长|线性功率|"),
         {QString::fromUtf8("波长"), QString::fromUtf8("线性功率"), ""}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(print::SplitRowCells(c.row), c.want) << c.row.toStdString();
}

TEST(PrintLayoutCells, ColumnTableKeepsAtMostTwentyWidths) {
    print::ColumnTable table;
    EXPECT_EQ(table.Count(), 0);
    std::vector<int> widths;
    for (int k = 0; k < 25; ++k)
        widths.push_back(100 + k);
    // Of the 25 widths, 100 to 124, the first twenty are kept and the others dropped without an
    // error. An index outside the table reads as 0.
    table.Set(widths);
    EXPECT_EQ(table.Count(), PRINT_MAX_COLUMNS);
    EXPECT_EQ(table.Width(0), 100);
    EXPECT_EQ(table.Width(19), 119);
    EXPECT_EQ(table.Width(20), 0);
    EXPECT_EQ(table.Width(-1), 0);
    const int fewer[] = {7, 8};
    // Set replaces the table and does not add to it: index 2 held 102 before and now reads 0.
    table.Set(fewer);
    EXPECT_EQ(table.Count(), 2);
    EXPECT_EQ(table.Width(2), 0);
    EXPECT_EQ(std::vector<int>(table.Widths().begin(), table.Widths().end()),
              (std::vector<int>{7, 8}));
}

TEST(PrintFonts, TenSlotsOfFourVariants) {
    print::FontSlotTable fonts;
    // A slot without a font has no current variant, which -1 stands for.
    EXPECT_EQ(fonts.CurrentVariant(0), -1);
    for (int k = 0; k < PRINT_MAX_FONTS; ++k)
        EXPECT_EQ(fonts.Add("F" + QString::number(k), 9, 7, 600), k);
    // A full table refuses the font and leaves the ten slots as they are.
    EXPECT_EQ(fonts.Add("eleventh", 9, 7, 600), -1);
    EXPECT_EQ(fonts.Count(), PRINT_MAX_FONTS);
    EXPECT_EQ(fonts.Description(10, 0), nullptr);

    // The variants run normal and bold at the first size, then normal and bold at the second. At
    // 600 dpi, 9 points give 75 and 7 points give 58 (58.33).
    const print::FontDescription want[] = {
        {"F3", 75, 400}, {"F3", 75, 700}, {"F3", 58, 400}, {"F3", 58, 700}};
    for (int v = 0; v < PRINT_FONT_VARIANTS; ++v) {
        // Asserted because the pointer is dereferenced on the next line.
        ASSERT_NE(fonts.Description(3, v), nullptr);
        EXPECT_EQ(*fonts.Description(3, v), want[v]) << "variant " << v;
    }
    EXPECT_EQ(fonts.Description(3, 4), nullptr);
    EXPECT_EQ(fonts.Description(3, -1), nullptr);
}

TEST(PrintFonts, CurrentVariantPerSlot) {
    print::FontSlotTable fonts;
    ASSERT_EQ(fonts.Add("A", 9, 9, 600), 0);
    ASSERT_EQ(fonts.Add("B", 16, 16, 600), 1);
    EXPECT_EQ(fonts.CurrentVariant(0), 0);
    EXPECT_EQ(fonts.CurrentVariant(1), 0);
    EXPECT_TRUE(fonts.SetCurrentVariant(1, PFV_BOLD));
    EXPECT_EQ(fonts.CurrentVariant(1), 1);
    EXPECT_EQ(fonts.CurrentVariant(0), 0);
    // Neither a variant outside 0 to 3 nor an unused or negative slot is accepted, and a refused
    // call leaves the choice made before in place.
    EXPECT_FALSE(fonts.SetCurrentVariant(1, 4));
    EXPECT_FALSE(fonts.SetCurrentVariant(2, 0));
    EXPECT_FALSE(fonts.SetCurrentVariant(-1, 0));
    EXPECT_EQ(fonts.CurrentVariant(1), 1);
    EXPECT_EQ(fonts.CurrentVariant(2), -1);
}

// Each CR LF pair becomes one space and the ends are trimmed, so two pairs in a row leave two
// spaces. A single CR or LF inside the text stays.
TEST(ReportRows, CellCleaning) {
    struct Case {
        QByteArray cell, want;
    };
    const Case cases[] = {
        {"plain", "plain"},
        {"  -12.34  ", "-12.34"},
        {"two\r\nlines", "two lines"},
        {"a\r\n\r\nb", "a  b"},
        {"\r\nedge\r\n", "edge"},
        {"lone\nfeed\rreturn", "lone\nfeed\rreturn"},
        {"\t x \t", "x"},
        {"", ""},
        // A CR that is the trail byte of a double-byte character is no pair start.
        {Bytes({0x81, '\r', '\n', 'x'}), Bytes({0x81, '\r', '\n', 'x'})},
        {Bytes({0xB2, 0xA8, '\r', '\n', 0xB3, 0xA4}), Bytes({0xB2, 0xA8, ' ', 0xB3, 0xA4})},
    };
    for (const Case& c : cases)
        EXPECT_EQ(print::CleanReportCell(c.cell), c.want) << c.cell.toHex().toStdString();
}

// Every cell is cleaned, has "Ethernet" shortened to "Eth" wherever it stands, even inside a word,
// and is followed by "|". An empty cell therefore still leaves its separator, and a row without
// cells is empty text.
TEST(ReportRows, RowText) {
    struct Case {
        std::vector<QByteArray> cells;
        QByteArray want;
    };
    const Case cases[] = {
        {{"1", "1310nm", "0.123uW", "-9.10", "2024-01-02 03:04", ""},
         "1|1310nm|0.123uW|-9.10|2024-01-02 03:04||"},
        {{" 7 ", "a\r\nb", "  "}, "7|a b||"},
        {{"Ethernet port"}, "Eth port|"},
        {{"Ethernet+Ethernet", "xEthernetsy"}, "Eth+Eth|xEthsy|"},
        {{"Ether", "net"}, "Ether|net|"}, // the separator is in between
        {{"ethernet"}, "ethernet|"},      // case matters
        {{}, ""},
        // "E" here is the trail byte of a double-byte character: no "Ethernet" starts there.
        {{Bytes({0x81, 'E', 't', 'h', 'e', 'r', 'n', 'e', 't'})},
         Bytes({0x81, 'E', 't', 'h', 'e', 'r', 'n', 'e', 't', '|'})},
    };
    for (const Case& c : cases)
        EXPECT_EQ(print::BuildReportRowText(c.cells), c.want) << c.want.toStdString();
}

// Unlike row cells, titles are neither trimmed nor shortened; they only get the "|" after each
// one.
TEST(ReportRows, HeaderTextKeepsTitlesAsTheyAre) {
    const std::vector<QByteArray> titles = {"No.", " Wave length ", "Ethernet"};
    EXPECT_EQ(print::BuildReportHeaderText(titles), "No.| Wave length |Ethernet|");
    EXPECT_EQ(print::BuildReportHeaderText({}), "");
}

// Gives the widths of the first columns up to the count asked for; zero or a negative count gives
// an empty list.
TEST(ReportRows, ColumnWidths) {
    EXPECT_EQ(print::ReportColumnWidths(7),
              (std::vector<int>{400, 400, 480, 800, 800, 1000, 1000}));
    EXPECT_EQ(print::ReportColumnWidths(1), (std::vector<int>{400}));
    EXPECT_TRUE(print::ReportColumnWidths(0).empty());
    EXPECT_TRUE(print::ReportColumnWidths(-3).empty());
}

// Ten units per UTF-16 unit: a simple, monotonic measure.
int TenPerUnit(QStringView s) {
    return int(s.size()) * 10;
}

TEST(PrintWrap, BreaksAtSpacesOrAnywhere) {
    struct Case {
        QString text;
        int width;
        QStringList want;
    };
    // At width 65 six characters fit, "aaa bb", so the break goes back to the space and leaves
    // "aaa". For "   abcdef" at 50 the only spaces are leading ones; breaking there would give an
    // empty line, so the word is cut after five characters. Empty text still gives one line.
    const Case cases[] = {
        {"fits", 40, {"fits"}},
        {"", 0, {""}},
        {"aaa bbb ccc", 110, {"aaa bbb ccc"}},
        {"aaa bbb ccc", 65, {"aaa", "bbb", "ccc"}},
        {"aaa bbb ccc", 70, {"aaa bbb", "ccc"}}, // the space right after the cut is a break
        {"aaa bbb ccc", 30, {"aaa", "bbb", "ccc"}},
        {"aa    bb", 50, {"aa", "bb"}}, // the spaces at a break go
        {"abcdefghij", 35, {"abc", "def", "ghi", "j"}},
        {"ab cdefghijkl", 40, {"ab", "cdef", "ghij", "kl"}}, // a long word breaks anywhere
        {"   abcdef", 50, {"   ab", "cdef"}},                // no empty first line
        {"abc", 0, {"a", "b", "c"}},                         // at least one character a line
        {"abc", -100, {"a", "b", "c"}},
        {QString::fromUtf8("光功率计测试报告"),
         30,
         {QString::fromUtf8("光功率"), QString::fromUtf8("计测试"), QString::fromUtf8("报告")}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(print::WrapText(c.text, c.width, TenPerUnit), c.want)
            << c.text.toStdString() << " in " << c.width;
}

// The two units of a surrogate pair must stay together: with room for only one unit, cutting at
// one would leave half a character on each line.
TEST(PrintWrap, NeverSplitsACharacter) {
    // U+1F600 takes two UTF-16 units (20 units wide here): wider than the line, still whole.
    const QString smile = QString::fromUtf8("\xF0\x9F\x98\x80");
    EXPECT_EQ(print::WrapText(smile + smile + "a", 15, TenPerUnit),
              (QStringList{smile, smile, "a"}));
}

TEST(PrintWrap, EveryLineFitsAndNothingIsLost) {
    const QString text =
        "The quick brown fox jumps over the lazy dog and a remarkablylongwordwithoutany"
        "spacesatallthatgoesonandon then short words again";
    for (int width : {10, 55, 100, 230, 400}) {
        const QStringList lines = print::WrapText(text, width, TenPerUnit);
        QString joined;
        for (const QString& line : lines) {
            EXPECT_FALSE(line.isEmpty());
            // A line of one unit is exempt, because each line takes at least one character even if
            // that is too wide.
            if (line.size() > 1) {
                EXPECT_LE(TenPerUnit(line), width) << line.toStdString();
            }
            joined += line;
        }
        QString withoutSpaces = text;
        // Spaces at a break are dropped, so both sides are compared without any; all other
        // characters must come back in order.
        withoutSpaces.remove(' ');
        joined.remove(' ');
        EXPECT_EQ(joined, withoutSpaces) << "width " << width;
    }
}

} // namespace

namespace {

TEST(PrintWrap, LongTextCostsAboutLinearWork) {
    // A long text is measured piece by piece near the line length, not as a whole per line.
    for (const QString& text :
         {QString(20000, QLatin1Char('x')), QString("abcdefg ").repeated(2500)}) {
        qsizetype measured = 0;
        const QStringList lines = print::WrapText(text, 800, [&](QStringView s) {
            measured += s.size();
            return int(s.size()) * 10;
        });
        // Both texts have 20000 characters and 80 of them fit on a line, which makes 250 lines.
        EXPECT_EQ(lines.size(), 250);
        for (const QString& line : lines)
            EXPECT_LE(line.size(), 80);
        // The bound is 800000 measured characters. Measuring the whole remaining text once per
        // line would take 20000 + 19920 + ... + 80, about 2.5 million, and fail.
        EXPECT_LT(measured, 40 * text.size());
    }
}

} // namespace

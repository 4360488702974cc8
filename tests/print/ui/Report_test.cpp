// The test report printed to PDF and read back: positions, pages, texts.
#include "PdfProbe.h"
#include "PrintTestSupport.h"

#include "common/ProgramState.h"
#include "print/ui/CPrintEngine.h"
#include "print/ui/CPrintReport.h"
#include "print/ui/PrintCommand.h"
#include "print/ui/PrintDialogSeam.h"
#include "text/GbkCodec.h"

#include <QFile>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QRawFont>
#include <QTemporaryDir>
#include <QTextLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace {

using pdfprobe::DevToPt;
using pdfprobe::Word;

// Prints tables to PDF through the print command, the preview or the report class itself, then
// checks the words read back against computed places. The fixture measures the report's geometry
// in device units before each test, and DevToPt turns those units into the points of the PDF.
// PrintAndRead makes the document, Find picks a single word out of it, and ExpectRow checks a
// whole line column by column. Where text alone cannot show the result, as with cut cells and the
// rule, the page is rendered and its dark pixels are counted.
constexpr double kTol = 0.6; // points; one device unit is 0.12 pt
// Left edges of the six columns in device units, indexed by column number. The first is also the
// left margin: 200 units are 24 points.
const int kCellX[] = {200, 700, 1200, 1780, 2680, 3580};

class ReportTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!pdfprobe::ToolsAvailable())
            GTEST_SKIP() << "pdftotext (poppler-utils) is not installed; the PDF output cannot "
                            "be read back";
        ASSERT_TRUE(m_dir.isValid());
        g_bParaFileShown = false;
        // Measured rather than written down, because line heights depend on the fonts found on the
        // machine.
        m_geometry = MeasureReportGeometry();
    }
    // Runs after a failed assertion too, so the test that sets the global flag cannot leave it set
    // for those that follow.
    void TearDown() override { g_bParaFileShown = false; }

    QString Path(const QString& name) const { return m_dir.filePath(name); }

    // Prints the report of the table through the Print command into a PDF and reads it back.
    pdfprobe::Document PrintAndRead(const ITableSource& table, const QString& title,
                                    const QString& name = "report.pdf") {
        // The handler is installed only while this object lives, so it has to stay in scope until
        // the command has returned.
        ScopedPdfDialog dialog(Path(name));
        RunPrintCommand(table, gbk::FromUnicode(title), nullptr);
        EXPECT_EQ(dialog.Calls(), 1);
        pdfprobe::Document doc = pdfprobe::ReadWords(Path(name));
        // An assertion that returns early is not possible in a function with a result, so each
        // caller checks doc.ok before relying on the words.
        EXPECT_TRUE(doc.ok) << doc.error.toStdString();
        return doc;
    }

    // Compares whole words and returns the first match, or null. A negative page searches all
    // pages. The pointer leads into doc.words, so the document has to outlive it.
    static const Word* Find(const pdfprobe::Document& doc, const QString& text, int page = -1) {
        for (const Word& w : doc.words)
            if (w.text == text && (page < 0 || w.page == page))
                return &w;
        return nullptr;
    }

    QTemporaryDir m_dir;
    ReportGeometry m_geometry;
};

// The text of the words on the line whose top is at topPt, starting in [x0, x1) (device units),
// left to right; words that touch are joined without a space.
struct BoxText {
    QString text;
    // Both stay 0 when no word lies in the box.
    double xMin = 0, xMax = 0;
};
BoxText TextInBox(const pdfprobe::Document& doc, int page, double topPt, int x0, int x1) {
    std::vector<Word> words;
    // The left bound has a tolerance, the right one has none: for 700 to 1100, words starting from
    // just above 83.4 up to below 132 points are taken. Only the start counts, so a word that runs
    // out of its column is still collected and its xMax can give it away.
    for (const Word& w : doc.words)
        if (w.page == page && std::abs(w.yMin - topPt) < kTol && w.xMin > DevToPt(x0) - kTol &&
            w.xMin < DevToPt(x1))
            words.push_back(w);
    std::sort(words.begin(), words.end(),
              [](const Word& a, const Word& b) { return a.xMin < b.xMin; });
    BoxText box;
    for (size_t i = 0; i < words.size(); ++i) {
        // The reader may split one cell text into several words. Pieces 0.3 points apart are
        // joined as they are, pieces 2 points apart get a space.
        if (i == 0)
            box.xMin = words[i].xMin;
        else if (words[i].xMin - words[i - 1].xMax > 0.5)
            box.text += ' ';
        box.text += words[i].text;
        box.xMax = words[i].xMax;
    }
    return box;
}

// Checks that the line at topPt holds `cells` in the report's columns, each starting at its
// column and ending inside it.
void ExpectRow(const pdfprobe::Document& doc, int page, double topPt, const QStringList& cells) {
    // Each width ends 100 units before the next column starts: 200 + 400 = 600, and the next
    // column is at 700. There are six entries, so cells may hold at most six texts.
    const int widths[] = {400, 400, 480, 800, 800, 1000};
    for (int k = 0; k < int(cells.size()); ++k) {
        const BoxText box = TextInBox(doc, page, topPt, kCellX[k], kCellX[k] + widths[k]);
        EXPECT_EQ(box.text, cells[k]) << "column " << k << " at " << topPt;
        // An empty cell has been checked by its text already; its xMin of 0 would fail the
        // position check.
        if (cells[k].isEmpty())
            continue;
        EXPECT_NEAR(box.xMin, DevToPt(kCellX[k]), kTol) << cells[k].toStdString();
        EXPECT_LE(box.xMax, DevToPt(kCellX[k] + widths[k]) + 0.1) << cells[k].toStdString();
    }
}

// Each cell text occurs once in the list, such as "c3r17" for column 3 of row 17, so a cell can be
// found on whatever page it landed. Only the first column is a plain number.
std::vector<QStringList> MakeRows(int count) {
    std::vector<QStringList> rows;
    for (int n = 1; n <= count; ++n) {
        QStringList row{QString::number(n)};
        for (int k = 1; k < 6; ++k)
            row << QString("c%1r%2").arg(k).arg(n);
        rows.push_back(row);
    }
    return rows;
}

TEST_F(ReportTest, ThreeRowsAtTheirPlaces) {
    // Texts as wide as the meter's: the test time fits its column.
    const std::vector<QStringList> rows = {
        {"1", "1310", "0.123uW", "-9.10", "2012/05/06 12:30:45", "fiber A"},
        {"2", "1490", "1.5mW", "1.76", "2012/05/06 12:31:02", "fiber B"},
        {"3", "1550", "20nW", "-46.99", "2012/05/07 08:00:00", ""}};
    const FakeTable table(EnglishTitles(), rows);
    const pdfprobe::Document doc = PrintAndRead(table, "Optical Power Meter Test  Report");
    ASSERT_TRUE(doc.ok);
    EXPECT_EQ(doc.pageCount, 1);
    EXPECT_EQ(pdfprobe::Info(Path("report.pdf"), "Pages"), "1");
    const ReportGeometry& g = m_geometry;

    // Title: bold, centred in the printable width, its top at points(40).
    double left = 1e9, right = -1e9;
    QStringList titleWords;
    for (const Word& w : doc.words) {
        // Title words are recognised by their top alone; the spread of left and right then gives
        // the line's centre.
        if (std::abs(w.yMin - DevToPt(g.top)) < kTol) {
            left = std::min(left, w.xMin);
            right = std::max(right, w.xMax);
            titleWords << w.text;
        }
    }
    // The title is compared word by word, so its double space does not matter.
    EXPECT_EQ(titleWords, (QStringList{"Optical", "Power", "Meter", "Test", "Report"}));
    // The centre of the printable width is also that of the page: for a width of 4900 units it is
    // 200 + 2250 = 2450, or 294 points.
    EXPECT_NEAR((left + right) / 2, DevToPt(200 + (g.pageWidth - 400) / 2.0), 1.0);

    // Header row below title, empty line, rule and empty line; each title at its column and
    // inside it; then the rows, one line step apart.
    ExpectRow(doc, 0, DevToPt(g.HeaderTop()), EnglishTitles());
    for (int r = 0; r < 3; ++r)
        ExpectRow(doc, 0, DevToPt(g.FirstRowTop() + r * g.RowStep()), rows[size_t(r)]);
    // Date and time count as two words, and so does "fiber A". The third row has no remark, hence
    // 6 instead of 8. Any stray text on the page would raise the sum of 36.
    EXPECT_EQ(doc.words.size(), size_t(5 + 9 + 8 + 8 + 6)); // title, header, rows: nothing else
}

TEST_F(ReportTest, FourHundredRowsBreakBetweenRows) {
    const int kRows = 400;
    const FakeTable table(EnglishTitles(), MakeRows(kRows));
    const pdfprobe::Document doc = PrintAndRead(table, "Optical Power Meter Test  Report");
    ASSERT_TRUE(doc.ok);
    const ReportGeometry& g = m_geometry;
    const std::vector<int> perPage = g.RowsPerPage(kRows);
    // With more than three pages there are full pages between the first, which also holds title
    // and header, and the last, which may be short.
    ASSERT_GT(perPage.size(), 3u);
    EXPECT_EQ(doc.pageCount, int(perPage.size()));
    EXPECT_EQ(pdfprobe::Info(Path("report.pdf"), "Pages"), QString::number(perPage.size()));

    // Nothing below the bottom margin.
    for (const Word& w : doc.words)
        EXPECT_LE(w.yMax, DevToPt(g.limit) + 0.1) << w.text.toStdString() << " page " << w.page;

    // Every row once, whole on one line of one page, in list order, pages filled by the rule.
    std::map<int, const Word*> first; // row number -> its No. cell
    for (const Word& w : doc.words) {
        bool ok = false;
        const int n = w.text.toInt(&ok);
        // A row's number cell is known by two signs: it reads as an integer and it starts at the
        // first column.
        if (ok && std::abs(w.xMin - DevToPt(200)) < kTol) {
            EXPECT_EQ(first.count(n), 0u) << "row " << n << " twice";
            first[n] = &w;
        }
    }
    // With 400 distinct numbers here and each of 1 to 400 looked up below, no row is missing and
    // no foreign number is in the map.
    ASSERT_EQ(first.size(), size_t(kRows));
    int row = 1;
    for (size_t page = 0; page < perPage.size(); ++page) {
        // i restarts on each page while row runs on, which checks order and page filling together.
        for (int i = 0; i < perPage[page]; ++i, ++row) {
            // Looking up a missing number inserts a null pointer, so it is tested before use.
            const Word* no = first[row];
            ASSERT_NE(no, nullptr);
            EXPECT_EQ(no->page, int(page)) << "row " << row;
            // The first page starts its rows below title and header. Later pages have no header,
            // so their first row sits at the top margin and the third one two steps lower.
            const int topDev =
                page == 0 ? g.FirstRowTop() + i * g.RowStep() : g.top + i * g.RowStep();
            EXPECT_NEAR(no->yMin, DevToPt(topDev), kTol) << "row " << row;
            for (int k = 1; k < 6; ++k) {
                // The search covers all pages, so a cell that slipped to the next page is reported
                // as a split row instead of a missing cell.
                const Word* cell = Find(doc, QString("c%1r%2").arg(k).arg(row));
                ASSERT_NE(cell, nullptr) << "row " << row << " cell " << k;
                EXPECT_EQ(cell->page, no->page) << "row " << row << " split";
                // Cells of one row are compared with each other more strictly than with the
                // computed place: 0.2 points is less than two device units.
                EXPECT_NEAR(cell->yMin, no->yMin, 0.2) << "row " << row;
                EXPECT_NEAR(cell->xMin, DevToPt(kCellX[k]), kTol);
            }
        }
    }
    // The header is printed once, on the first page only.
    int headers = 0;
    for (const Word& w : doc.words)
        headers += w.text == "Wavelength";
    EXPECT_EQ(headers, 1);
}

TEST_F(ReportTest, ChineseTitleAndHeadersPrintAsChinese) {
    const QString title = QString::fromUtf8("卡文光功率计测试报告");
    const QStringList titles = {"No.",
                                QString::fromUtf8("波长"),
                                QString::fromUtf8("线性功率"),
                                QString::fromUtf8("对数功率(dBm)"),
                                QString::fromUtf8("测试时间"),
                                QString::fromUtf8("备注")};
    const FakeTable table(
        titles, {{"1", "1310nm", "0.1uW", "-10.00", "2024", QString::fromUtf8("机房一")}});
    const pdfprobe::Document doc = PrintAndRead(table, title);
    ASSERT_TRUE(doc.ok);
    const ReportGeometry& g = m_geometry;

    // All words ending above the header belong to the title. They are joined without spaces, since
    // the reader may cut a run of Chinese characters into several words.
    QString titleLine;
    for (const Word& w : doc.words)
        if (w.yMax < DevToPt(g.HeaderTop()))
            titleLine += w.text;
    EXPECT_EQ(titleLine, title);
    ExpectRow(doc, 0, DevToPt(g.HeaderTop()), titles);
    ExpectRow(doc, 0, DevToPt(g.FirstRowTop()),
              {"1", "1310nm", "0.1uW", "-10.00", "2024", QString::fromUtf8("机房一")});

    // The characters come from a real font, not from boxes: every glyph of the report's
    // font for these characters exists.
    QTemporaryDir dir;
    // Text read back correctly does not prove that the glyphs were drawn, so the report's font is
    // examined on a second printer, prepared as for a report.
    QPrinter printer(QPrinter::HighResolution);
    SetUpPdfPrinter(printer, dir.filePath("fonts.pdf"));
    PrepareReportPrinter(printer);
    CPrintEngine engine;
    ASSERT_EQ(engine.AttachPrinter(printer), 0);
    const int slot = engine.AddFont(QString::fromUtf8("宋体"), 16, 16);
    const QString sample = title + titles.join(QString()) + QString::fromUtf8("机房一");
    // Each variant may resolve to a different font, so each one is checked for all the characters.
    for (int variant = 0; variant < 4; ++variant) {
        QTextLayout layout(sample, engine.Font(slot, variant), &printer);
        // The layout has glyph runs only once a line has been created. If characters come from
        // fallback fonts, there are several runs.
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        int glyphs = 0;
        for (const QGlyphRun& run : layout.glyphRuns()) {
            for (quint32 index : run.glyphIndexes()) {
                // Glyph index 0 is the font's placeholder for a character it does not have.
                EXPECT_NE(index, 0u)
                    << "missing glyph in " << run.rawFont().familyName().toStdString();
                ++glyphs;
            }
        }
        // One glyph for each character; this also shows that the loops above had something to
        // check.
        EXPECT_EQ(glyphs, sample.size());
    }
}

TEST_F(ReportTest, DocumentNameIsTheApplicationTitle) {
    const FakeTable table(EnglishTitles(), MakeRows(1));
    PrintAndRead(table, "T");
    // The PDF's title entry comes from the document name, not from the report title "T" printed on
    // the page.
    EXPECT_EQ(pdfprobe::Info(Path("report.pdf"), "Title"),
              QString::fromUtf8("卡文PON光功率计管理软件 V1.0"));
}

TEST_F(ReportTest, CellsAreCleanedAndEthernetShortened) {
    // Each cell tests one rule: outer blanks and tabs go, a line break inside a text does not
    // start a new line, and "Ethernet" becomes "Eth".
    const FakeTable table(
        EnglishTitles(), {{" 17 ", "two\r\nlines", "\t0.5uW  ", "-3.01", "2024", "Ethernet port"}});
    const pdfprobe::Document doc = PrintAndRead(table, "T");
    ASSERT_TRUE(doc.ok);
    const double top = DevToPt(m_geometry.FirstRowTop());
    struct Expect {
        QString word;
        int column;
    };
    const Expect expects[] = {{"17", 0}, {"two", 1}, {"0.5uW", 2}, {"Eth", 5}};
    for (const Expect& e : expects) {
        const Word* w = Find(doc, e.word);
        ASSERT_NE(w, nullptr) << e.word.toStdString();
        EXPECT_NEAR(w->xMin, DevToPt(kCellX[e.column]), kTol) << e.word.toStdString();
        EXPECT_NEAR(w->yMin, top, kTol) << e.word.toStdString();
    }
    // This word follows "two" inside its cell and has no column edge of its own, so only its
    // height is checked.
    const Word* lines = Find(doc, "lines");
    ASSERT_NE(lines, nullptr);
    EXPECT_NEAR(lines->yMin, top, kTol); // on the same line
    EXPECT_EQ(Find(doc, "Ethernet"), nullptr);
    // Only the one word is shortened; the rest of the text is still printed.
    EXPECT_NE(Find(doc, "port"), nullptr);
}

// Dark pixels in a box of a grey page image.
int Ink(const QImage& image, int x0, int y0, int x1, int y1) {
    // The box is clamped to the image, and its right and bottom edges are exclusive. A pixel
    // counts as dark below half of the grey scale.
    int n = 0;
    for (int y = std::max(0, y0); y < std::min(image.height(), y1); ++y)
        for (int x = std::max(0, x0); x < std::min(image.width(), x1); ++x)
            n += qGray(image.pixel(x, y)) < 128;
    return n;
}

TEST_F(ReportTest, CellTextIsCutAtTheColumnEdgeAndTheRuleSpansThePage) {
    // The text is far wider than its 400 units. The other cells are empty, so ink to the right of
    // the column can only come from this one.
    const FakeTable table(EnglishTitles(), {{"WWWWWWWWWWWWWWWWWWWWWWWW", "", "", "", "", ""}});
    PrintAndRead(table, "T");
    const int dpi = 150; // a quarter of the device units
    const QImage page = pdfprobe::RenderPage(Path("report.pdf"), 0, dpi);
    ASSERT_FALSE(page.isNull());
    const ReportGeometry& g = m_geometry;
    const int rowTop = g.FirstRowTop() / 4, rowBottom = (g.FirstRowTop() + g.rowH) / 4;
    EXPECT_GT(Ink(page, 200 / 4 + 2, rowTop, 600 / 4 - 2, rowBottom), 100); // the cell's text
    // The box runs from pixel 151 to 214, across the gap and 40 pixels into the next column, and
    // not one dark pixel is allowed.
    EXPECT_EQ(Ink(page, 600 / 4 + 1, rowTop - 2, 700 / 4 + 40, rowBottom + 2), 0); // cut

    // The rule: at y0 + 2 (G + H), from the left margin to the right margin.
    const int ruleY = (g.top + 2 * (g.gap + g.titleH)) / 4;
    const int ruleEnd = (g.pageWidth - 200) / 4;
    // The box is ruleEnd - 52 pixels wide, exactly the count asked for, so a line one pixel thick
    // has to be unbroken over the whole width. The three rows allow for rounding of its height.
    EXPECT_GE(Ink(page, 200 / 4 + 1, ruleY - 1, ruleEnd - 1, ruleY + 2), ruleEnd - 200 / 4 - 2);
    // Neither margin may hold ink at the rule's height; two pixels next to each end are left out
    // for smoothed edges.
    EXPECT_EQ(Ink(page, 0, ruleY - 1, 200 / 4 - 2, ruleY + 2), 0);
    EXPECT_EQ(Ink(page, ruleEnd + 2, ruleY - 1, page.width(), ruleY + 2), 0);
}

TEST_F(ReportTest, EmptyListAndEmptyTitle) {
    const FakeTable table(EnglishTitles(), {});
    const pdfprobe::Document doc = PrintAndRead(table, "");
    ASSERT_TRUE(doc.ok);
    EXPECT_EQ(doc.pageCount, 1);
    // Only the header row; the empty title still took its height.
    ExpectRow(doc, 0, DevToPt(m_geometry.HeaderTop()), EnglishTitles());
    // These are the nine words of the six column titles.
    EXPECT_EQ(doc.words.size(), 9u);
}

TEST_F(ReportTest, CancelPrintsNothing) {
    const FakeTable table(EnglishTitles(), MakeRows(3));
    // The dialog is asked once and answers no. The path is set all the same, so a file there would
    // show that printing had started.
    ScopedPdfDialog dialog(Path("cancelled.pdf"), false);
    RunPrintCommand(table, "T", nullptr);
    EXPECT_EQ(dialog.Calls(), 1);
    EXPECT_FALSE(QFile::exists(Path("cancelled.pdf")));
}

TEST_F(ReportTest, NothingWhileASystemParameterFileIsShown) {
    const FakeTable table(EnglishTitles(), MakeRows(3));
    ScopedPdfDialog dialog(Path("refused.pdf"));
    // Set after the fixture has cleared it. The command has to refuse before it asks for a
    // printer, hence no dialog call.
    g_bParaFileShown = true;
    RunPrintCommand(table, "T", nullptr);
    RunPrintPreviewCommand(table, "T", nullptr);
    EXPECT_EQ(dialog.Calls(), 0);
    EXPECT_FALSE(QFile::exists(Path("refused.pdf")));
}

TEST_F(ReportTest, RefusedDocumentRunsToItsEndQuietly) {
    const FakeTable table(EnglishTitles(), MakeRows(100));
    // The temporary directory has no such subdirectory, so the PDF file cannot be created.
    const QString path = Path("no-such-dir/report.pdf");
    ScopedPdfDialog dialog(path);
    // The report is driven directly here, so that its return value and the engine's state
    // afterwards can be seen. Print still gives 0, and the engine must not believe that a document
    // is open.
    CPrintEngine engine;
    CPrintReport report(engine);
    EXPECT_EQ(report.Print(table, "T", nullptr), 0);
    EXPECT_EQ(dialog.Calls(), 1);
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_FALSE(engine.IsPrinting());
}

TEST_F(ReportTest, PreviewDrawsTheSameReport) {
    const FakeTable table(EnglishTitles(), MakeRows(120));
    const QString path = Path("preview.pdf");
    int previews = 0;
    auto previous =
        SetPrintPreviewHandler([&](QPrinter& printer, const PrintPaintFunction& paint, QWidget*) {
            ++previews;
            EXPECT_EQ(printer.docName(), PrintDocumentName());
            // Print the preview's pages into a file instead of showing them.
            SetUpPdfPrinter(printer, path);
            paint(&printer);
        });
    RunPrintPreviewCommand(table, gbk::FromUnicode("Optical Power Meter Test  Report"), nullptr);
    // The handler refers to local variables, so the previous one is put back before the test can
    // return; no assertion that returns early may stand above this line.
    SetPrintPreviewHandler(std::move(previous));
    EXPECT_EQ(previews, 1);
    const pdfprobe::Document doc = pdfprobe::ReadWords(path);
    ASSERT_TRUE(doc.ok) << doc.error.toStdString();
    EXPECT_EQ(doc.pageCount, int(m_geometry.RowsPerPage(120).size()));
    // The last cell of the last row shows that the preview painted the list to its end.
    const Word* last = Find(doc, "c5r120");
    ASSERT_NE(last, nullptr);
    EXPECT_NEAR(last->xMin, DevToPt(kCellX[5]), kTol);
}

} // namespace

// The print engine on a PDF printer: cursor, page breaks, fonts, wrapping, table cells.
#include "PdfProbe.h"
#include "PrintTestSupport.h"

#include "print/ui/CPrintEngine.h"
#include "print/ui/PrintDialogSeam.h"

#include <QFile>
#include <QFontMetrics>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using pdfprobe::DevToPt;
using pdfprobe::Word;

// 0.6 points are 5 device units at 600 dpi (0.6 * 600 / 72), enough for rounding but far less than
// a line step.
constexpr double kTol = 0.6; // points

// Prints through the engine into a PDF in a temporary directory and reads the words back. A test
// calls Begin(), prints, then calls End() and compares word boxes with positions computed in
// device units. Settings that must precede the document, such as the orientation, go before
// Begin().
class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip in SetUp() also keeps the test body from running.
        if (!pdfprobe::ToolsAvailable())
            GTEST_SKIP() << "pdftotext (poppler-utils) is not installed; the PDF output cannot "
                            "be read back";
        ASSERT_TRUE(m_dir.isValid());
        SetUpPdfPrinter(m_printer, Path());
        PrepareReportPrinter(m_printer);
        ASSERT_EQ(m_engine.AttachPrinter(m_printer), 0);
    }

    QString Path() const { return m_dir.filePath("engine.pdf"); }

    // A font, margins top 40 pt, bottom 160, left and right 200, spacing 5 pt, first page.
    void Begin() {
        m_slot = m_engine.AddFont(QString::fromUtf8("宋体"), 9, 9);
        // A failed ASSERT leaves only Begin(), not the test that called it.
        ASSERT_EQ(m_slot, 0);
        // Only the top margin is in points; the other three are device units. That is why the
        // tests compare with 200 directly, but with 333 for the top.
        m_engine.SetMargins(40, 160, 200, 200);
        m_engine.SetLineSpacing(5);
        ASSERT_EQ(m_engine.StartDocument(), 0);
        ASSERT_EQ(m_engine.StartNewPage(), 0);
        // Measured against the printer, so the height is in its 600 dpi units and can be added to
        // cursor positions.
        m_h = QFontMetrics(m_engine.Font(m_slot, 0), &m_printer).height();
    }

    pdfprobe::Document End() {
        // The page and the document must be closed before reading, because the PDF is complete
        // only then.
        m_engine.EndCurrentPage();
        m_engine.EndDocument();
        pdfprobe::Document doc = pdfprobe::ReadWords(Path());
        EXPECT_TRUE(doc.ok) << doc.error.toStdString();
        return doc;
    }

    // Returns the first word whose whole text matches, or null. The pointer leads into `doc`, so
    // the document must outlive it.
    static const Word* Find(const pdfprobe::Document& doc, const QString& text) {
        for (const Word& w : doc.words)
            if (w.text == text)
                return &w;
        return nullptr;
    }

    // Members are destroyed in reverse order: the engine goes before the printer it draws on, and
    // the directory with the PDF goes last.
    QTemporaryDir m_dir;
    QPrinter m_printer{QPrinter::HighResolution};
    CPrintEngine m_engine;
    int m_slot = -1;
    int m_h = 0;           // height of a line of the font
    const int m_top = 333; // points(40) at 600 dpi
    // 5 * 600 / 72 = 41.67, rounded to 42; the 333 above is 333.33 rounded the same way.
    const int m_gap = 42;  // points(5)
};

TEST_F(EngineTest, EmptyTextIsALineAsHighAsA) {
    Begin();
    EXPECT_EQ(m_engine.CursorY(), m_top);
    m_engine.PrintText(m_slot, QString(), 0, 0);
    // Text is drawn at the cursor, which then moves down by one line step: the gap plus the line
    // height.
    EXPECT_EQ(m_engine.CursorY(), m_top + m_gap + m_h);
    m_engine.PrintText(m_slot, "A", 0, 0);
    EXPECT_EQ(m_engine.CursorY(), m_top + 2 * (m_gap + m_h));
    // With PT_SAMELINE the cursor stays put, so both words share one line and the cursor check
    // below repeats the earlier value.
    m_engine.PrintText(m_slot, "left", PT_SAMELINE, 0);
    m_engine.PrintText(m_slot, "right", PT_RIGHT | PT_SAMELINE, 0);
    EXPECT_EQ(m_engine.CursorY(), m_top + 2 * (m_gap + m_h));
    const pdfprobe::Document doc = End();
    const Word* left = Find(doc, "left");
    const Word* right = Find(doc, "right");
    ASSERT_TRUE(left && right);
    EXPECT_NEAR(left->yMin, right->yMin, 0.1);
    EXPECT_NEAR(left->xMin, DevToPt(200), kTol);
    EXPECT_NEAR(right->xMax, DevToPt(m_printer.width() - 200), kTol);
}

TEST_F(EngineTest, LineThatDoesNotFitStartsANewPageAtTheTop) {
    Begin();
    // Three lines fit exactly above the page limit; the fourth does not.
    const int bottom = m_engine.PageHeight() - (m_top + 3 * (m_gap + m_h));
    // The bottom margin is chosen so that the limit lies exactly at the end of the third line
    // step. This tests the boundary: a line that ends on the limit still fits.
    m_engine.SetMargins(-1, bottom, -1, -1);
    for (const char* text : {"L1", "L2", "L3"})
        m_engine.PrintText(m_slot, text, 0, 0);
    EXPECT_EQ(m_engine.CursorY(), m_top + 3 * (m_gap + m_h));
    m_engine.PrintText(m_slot, "L4", 0, 0);
    EXPECT_EQ(m_engine.CursorY(), m_top + m_gap + m_h);
    // The page is full again; a rule makes no page-break test and goes below the limit.
    for (int i = 0; i < 2; ++i)
        m_engine.PrintText(m_slot, "fill", PT_CENTER, 0);
    m_engine.DrawRule(Qt::DashLine);
    m_engine.DrawRule(Qt::SolidLine);
    // L4 and two fills make three line steps, and each rule adds only a gap. The cursor is now two
    // gaps below the limit, still on the second page.
    EXPECT_EQ(m_engine.CursorY(), m_top + 3 * (m_gap + m_h) + 2 * m_gap);
    const pdfprobe::Document doc = End();
    EXPECT_EQ(doc.pageCount, 2);
    // A second opinion on the page count, taken from pdfinfo and not from the parsed word list.
    EXPECT_EQ(pdfprobe::Info(Path(), "Pages"), "2");
    struct Expect {
        const char* text;
        int page, top;
    };
    const Expect expects[] = {
        {"L1", 0, m_top}, {"L3", 0, m_top + 2 * (m_gap + m_h)}, {"L4", 1, m_top}};
    for (const Expect& e : expects) {
        const Word* w = Find(doc, e.text);
        ASSERT_NE(w, nullptr) << e.text;
        EXPECT_EQ(w->page, e.page) << e.text;
        EXPECT_NEAR(w->yMin, DevToPt(e.top), kTol) << e.text;
    }
}

TEST_F(EngineTest, WrappedTextStaysInsideTheMarginsAndBreaksPages) {
    Begin();
    QStringList words;
    // Zero padding gives w001 to w120, all different, so a lost, doubled or misplaced word shows
    // up in the comparison below.
    for (int i = 1; i <= 120; ++i)
        words << QString("w%1").arg(i, 3, 10, QLatin1Char('0'));
    // Eight lines fit on a page.
    m_engine.SetMargins(-1, m_engine.PageHeight() - (m_top + 8 * (m_gap + m_h)), -1, -1);
    m_engine.PrintText(m_slot, words.join(' '), PT_CENTER, 0);
    // With no space to break at, this run has to be split inside the word.
    const QString unbroken(400, QLatin1Char('x'));
    m_engine.PrintText(m_slot, unbroken, 0, 0);
    const int afterWrap = m_engine.CursorY();
    const pdfprobe::Document doc = End();

    const double left = DevToPt(200), right = DevToPt(m_printer.width() - 200);
    QStringList seen;
    QString xs;
    std::vector<std::pair<int, double>> lineTops; // page, top
    for (const Word& w : doc.words) {
        EXPECT_GE(w.xMin, left - kTol) << w.text.toStdString();
        EXPECT_LE(w.xMax, right + kTol) << w.text.toStdString();
        // The numbered words start with 'w'; the rest are pieces of the long run, glued back
        // together in reading order.
        if (w.text.startsWith('w'))
            seen << w.text;
        else
            xs += w.text;
        // A new line begins when the page changes or the top moves by more than the tolerance;
        // words on the same line add nothing.
        if (lineTops.empty() || lineTops.back().first != w.page ||
            std::abs(lineTops.back().second - w.yMin) > kTol)
            lineTops.emplace_back(w.page, w.yMin);
    }
    EXPECT_EQ(seen, words); // every word once, in order
    EXPECT_EQ(xs, unbroken);
    // With eight lines to a page, more than eight lines prove that the text went on to another
    // page.
    ASSERT_GT(lineTops.size(), 8u);
    // Lines follow each other by one line step and continue at the top of the next page.
    int line = 0;
    for (const auto& [page, top] : lineTops) {
        EXPECT_EQ(page, line / 8);
        EXPECT_NEAR(top, DevToPt(m_top + (line % 8) * (m_gap + m_h)), kTol) << "line " << line;
        ++line;
    }
    // The cursor stands below the last line of its page: after 21 lines, for instance, it would be
    // five steps below the top margin.
    EXPECT_EQ(afterWrap, m_top + (int(lineTops.size()) % 8) * (m_gap + m_h));
    // Centred lines are centred each.
    double lineLeft = 1e9, lineRight = -1e9;
    // Takes the outer edges of all words on the first line of the first page; their midpoint must
    // be the middle between the margins.
    for (const Word& w : doc.words)
        if (w.page == 0 && std::abs(w.yMin - DevToPt(m_top)) < kTol) {
            lineLeft = std::min(lineLeft, w.xMin);
            lineRight = std::max(lineRight, w.xMax);
        }
    EXPECT_NEAR((lineLeft + lineRight) / 2, (left + right) / 2, 1.0);
}

TEST_F(EngineTest, TableCells) {
    Begin();
    m_engine.SetColumnGap(100);
    const int widths[] = {1000, 1000, 300};
    // With the left margin at 200 and a gap of 100, the columns start at 200, 1300 and 2400.
    m_engine.SetColumns(widths);
    m_engine.PrintTableRow(m_slot, "ab|cd|WWWWWWWWWWWWWWW", PT_CENTER);
    // The closing separator here and the missing third cell in the next row do not change the
    // height: the cursor check counts one line step for each of the four rows.
    m_engine.PrintTableRow(m_slot, "ef|gh|WWWWWWWWWWWWWWW|", PT_RIGHT);
    m_engine.PrintTableRow(m_slot, "ij|kl", PT_LEFT);
    // More than twenty columns: the widths past twenty are ignored, so are their cells.
    std::vector<int> many(25, 150);
    m_engine.SetColumns(many);
    // The reset changes the gap but keeps the widths just set. Columns are then 150 + 50 = 200
    // apart, so c0 starts at 200, c1 at 400 and c19 at 4000.
    m_engine.ResetTableFormat(); // gap 50
    QStringList cells;
    for (int k = 0; k < 25; ++k)
        cells << QString("c%1").arg(k);
    m_engine.PrintTableRow(m_slot, cells.join('|'), PT_LEFT);
    EXPECT_EQ(m_engine.CursorY(), m_top + 4 * (m_gap + m_h));
    const pdfprobe::Document doc = End();

    auto center = [](const Word* w) { return (w->xMin + w->xMax) / 2; };
    const Word* ab = Find(doc, "ab");
    const Word* cd = Find(doc, "cd");
    const Word* ef = Find(doc, "ef");
    const Word* gh = Find(doc, "gh");
    const Word* ij = Find(doc, "ij");
    const Word* kl = Find(doc, "kl");
    ASSERT_TRUE(ab && cd && ef && gh && ij && kl);
    EXPECT_NEAR(center(ab), DevToPt(200 + 500), kTol);
    EXPECT_NEAR(center(cd), DevToPt(1300 + 500), kTol);
    // Right-aligned text ends at the column's right edge: 200 + 1000 here, 1300 + 1000 for the
    // next cell.
    EXPECT_NEAR(ef->xMax, DevToPt(1200), kTol);
    EXPECT_NEAR(gh->xMax, DevToPt(2300), kTol);
    EXPECT_NEAR(ij->xMin, DevToPt(200), kTol);
    EXPECT_NEAR(kl->xMin, DevToPt(1300), kTol);
    // A text wider than its cell starts at the cell's left edge whatever the placement.
    int wide = 0;
    for (const Word& w : doc.words)
        if (w.text.startsWith("WWW")) {
            EXPECT_NEAR(w.xMin, DevToPt(2400), kTol);
            ++wide;
        }
    // Only the first two rows have a third cell. The count also makes sure that the position check
    // in the loop ran at all.
    EXPECT_EQ(wide, 2);
    for (int k = 0; k < 25; ++k) {
        const Word* w = Find(doc, QString("c%1").arg(k));
        if (k < PRINT_MAX_COLUMNS) {
            ASSERT_NE(w, nullptr) << k;
            EXPECT_NEAR(w->xMin, DevToPt(200 + k * 200), kTol) << k;
        } else {
            // Find() compares whole words, so c2 cannot be mistaken for c20.
            EXPECT_EQ(w, nullptr) << k;
        }
    }
}

TEST_F(EngineTest, FontSlotsAndVariants) {
    Begin();
    // Begin() has taken slot 0. Each new font gets the next index until the table is full, and
    // then AddFont() returns -1.
    for (int k = 1; k < PRINT_MAX_FONTS; ++k)
        EXPECT_EQ(m_engine.AddFont("F", 10 + k, 8), k);
    EXPECT_EQ(m_engine.AddFont("F", 30, 30), -1);
    EXPECT_EQ(m_engine.FontCount(), PRINT_MAX_FONTS);

    EXPECT_EQ(m_engine.CurrentVariant(m_slot), PFV_NORMAL);
    m_engine.SelectFontVariant(m_slot, PFV_SMALL_BOLD);
    EXPECT_EQ(m_engine.CurrentVariant(m_slot), PFV_SMALL_BOLD);
    m_engine.SelectFontVariant(m_slot, 4); // no such variant: nothing changes
    EXPECT_EQ(m_engine.CurrentVariant(m_slot), PFV_SMALL_BOLD);
    // The valid slots end at PRINT_MAX_FONTS - 1, so this is the first index out of range.
    EXPECT_EQ(m_engine.CurrentVariant(PRINT_MAX_FONTS), -1);

    struct Expect {
        int variant, pixels;
        bool bold;
    };
    // Odd variants are bold. All four have 75 pixels because Begin() gave the slot 9 points for
    // both sizes: 9 * 600 / 72 = 75. Slot 3, with 13 and 8 points, tells the sizes apart below.
    const Expect expects[] = {{0, 75, false}, {1, 75, true}, {2, 75, false}, {3, 75, true}};
    for (const Expect& e : expects) {
        const QFont font = m_engine.Font(m_slot, e.variant);
        EXPECT_EQ(font.pixelSize(), e.pixels);
        EXPECT_EQ(font.bold(), e.bold);
        EXPECT_TRUE(font.fixedPitch());
    }
    const QFont small = m_engine.Font(3, PFV_SMALL);
    EXPECT_EQ(small.pixelSize(), 67);                         // 8 pt at 600 dpi
    EXPECT_EQ(m_engine.Font(3, PFV_NORMAL).pixelSize(), 108); // 13 pt
    // Printing with a slot that is not in use keeps the font selected.
    m_engine.PrintText(42, "still", 0, 0);
    // The step equals the height of the small bold variant selected earlier, so the unused slot 42
    // did not change the font.
    EXPECT_EQ(m_engine.CursorY(),
              m_top + m_gap +
                  QFontMetrics(m_engine.Font(m_slot, PFV_SMALL_BOLD), &m_printer).height());
    const pdfprobe::Document doc = End();
    EXPECT_NE(Find(doc, "still"), nullptr);
}

TEST_F(EngineTest, MarginsKeptWithMinusOne) {
    Begin();
    m_engine.SetMargins(10, -1, -1, -1);
    // The new top margin moves the cursor at once, from 333 to 83, without waiting for the next
    // page.
    EXPECT_EQ(m_engine.CursorY(), 83); // points(10)
    m_engine.PrintText(m_slot, "kept", PT_RIGHT, 0);
    // Starting a page while another is open is allowed, and the new one also begins at the changed
    // margin.
    ASSERT_EQ(m_engine.StartNewPage(), 0);
    EXPECT_EQ(m_engine.CursorY(), 83);
    const pdfprobe::Document doc = End();
    const Word* w = Find(doc, "kept");
    ASSERT_NE(w, nullptr);
    EXPECT_NEAR(w->xMax, DevToPt(m_printer.width() - 200), kTol);
    EXPECT_NEAR(w->yMin, DevToPt(83), kTol);
    EXPECT_EQ(doc.pageCount, 2);
}

TEST_F(EngineTest, OrientationBeforeTheDocument) {
    m_engine.SetOrientation(7); // ignored
    EXPECT_EQ(m_printer.pageLayout().orientation(), QPageLayout::Portrait);
    // Set before Begin(), which starts the document; the value 2 gives landscape, as the page
    // sizes below show.
    m_engine.SetOrientation(2);
    Begin();
    EXPECT_GT(m_engine.PageWidth(), m_engine.PageHeight());
    m_engine.PrintText(m_slot, "wide", 0, 0);
    // The words are not needed here, but the file must be finished before pdfinfo reads it.
    End();
    // A4 on its side in points. Only the start is compared because pdfinfo writes more after the
    // numbers.
    EXPECT_TRUE(pdfprobe::Info(Path(), "Page size").startsWith("842 x 595"))
        << pdfprobe::Info(Path(), "Page size").toStdString();
}

TEST_F(EngineTest, JobLeftRunningIsStillComplete) {
    {
        // The engine goes out of scope with its page and document still open, so its destructor
        // has to finish the job. The PDF is therefore read only after the block.
        CPrintEngine engine;
        ASSERT_EQ(engine.AttachPrinter(m_printer), 0);
        const int slot = engine.AddFont("F", 12, 12);
        ASSERT_EQ(engine.StartDocument(), 0);
        ASSERT_EQ(engine.StartNewPage(), 0);
        engine.PrintText(slot, "abandoned", 0, 0);
    }
    const pdfprobe::Document doc = pdfprobe::ReadWords(Path());
    ASSERT_TRUE(doc.ok) << doc.error.toStdString();
    EXPECT_NE(Find(doc, "abandoned"), nullptr);
}

TEST(EngineWithoutPrinter, FailsQuietly) {
    CPrintEngine engine;
    EXPECT_EQ(engine.StartDocument(), -1);
    EXPECT_EQ(engine.StartNewPage(), -1);
    // Fonts can be registered without a printer, so the drawing calls below get a valid slot and
    // are stopped only by the lack of a printer.
    const int slot = engine.AddFont("F", 9, 9);
    EXPECT_EQ(slot, 0);
    engine.SetMargins(40, 160, 200, 200);
    engine.PrintText(slot, "nothing", PT_CENTER, 0);
    engine.DrawRule(Qt::SolidLine);
    engine.PrintTableRow(slot, "a|b|", PT_LEFT);
    engine.EndCurrentPage();
    engine.EndDocument();
    EXPECT_FALSE(engine.HasPrinter());

    // Without a dialog handler, and with one that cancels, there is no printer.
    auto previous = SetPrintDialogHandler({});
    EXPECT_EQ(engine.OpenPrinter(), -1);
    int calls = 0;
    // The comma expression counts the call and then returns false, as a cancelled dialog does.
    SetPrintDialogHandler([&](QPrinter&, QWidget*) { return ++calls, false; });
    EXPECT_EQ(engine.OpenPrinter(), -1);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(engine.HasPrinter());
    SetPrintDialogHandler(std::move(previous));
}

TEST(EngineOpenPrinter, PdfOutputGetsTheReportResolution) {
    QTemporaryDir dir;
    QString docName;
    auto previous = SetPrintDialogHandler([&](QPrinter& printer, QWidget*) {
        // Copied inside the handler, which proves that OpenPrinter() sets the name before it asks
        // for the printer.
        docName = printer.docName(); // offered to the dialog for its file name
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(dir.filePath("r.pdf"));
        return true;
    });
    CPrintEngine engine;
    EXPECT_EQ(engine.OpenPrinter(), 0);
    SetPrintDialogHandler(std::move(previous));
    EXPECT_TRUE(engine.HasPrinter());
    // The handler switched the printer to PDF while OpenPrinter() was running; the resolution must
    // be 600 dpi all the same.
    EXPECT_EQ(engine.DpiY(), 600);
    EXPECT_EQ(docName, PrintDocumentName());
    EXPECT_EQ(engine.StartDocument(), 0);
    EXPECT_EQ(engine.OpenPrinter(), -1); // not while a document runs
    engine.EndDocument();
    // The document had no StartNewPage() call, yet ending it leaves a file.
    EXPECT_TRUE(QFile::exists(dir.filePath("r.pdf")));
}

} // namespace

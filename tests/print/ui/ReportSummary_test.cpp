// The pass/fail summary after the report's table, read back from the PDF; without a summary
// the report is the one printed today.
#include "PdfProbe.h"
#include "PrintTestSupport.h"

#include "common/ProgramState.h"
#include "print/ui/PrintCommand.h"
#include "text/GbkCodec.h"

#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

namespace {

using pdfprobe::Word;

// Prints one small table through the print command into PDF files in a temporary directory and
// compares what is read back. Print sends the job through a scripted dialog and returns the words
// with their places, and Lines groups them into text lines for the comparison. The tests set a
// report with summary lines against one without, an empty summary against none, and check a
// summary too long for one line. Each comparison uses the same table for both files, so that the
// summary is the only difference.
class ReportSummary : public ::testing::Test {
protected:
    void SetUp() override {
        if (!pdfprobe::ToolsAvailable())
            GTEST_SKIP() << "pdftotext (poppler-utils) is not installed; the PDF output cannot "
                            "be read back";
        ASSERT_TRUE(m_dir.isValid());
        // The flag is global and the print command does nothing while it is set, so a value left
        // by another test would stop the dialog from being called.
        g_bParaFileShown = false;
    }

    QString Path(const QString& name) const { return m_dir.filePath(name); }

    // A null lines prints no summary. Each call within a test needs its own name, because the
    // files are compared or rendered after both are printed. Failures here do not end the test, so
    // callers assert doc.ok before they use the words.
    pdfprobe::Document Print(const ITableSource& table, const QString& name,
                             const QStringList* lines) {
        ScopedPdfDialog dialog(Path(name));
        RunPrintCommand(table, gbk::FromUnicode(QStringLiteral("Test Report")), nullptr, lines);
        EXPECT_EQ(dialog.Calls(), 1);
        pdfprobe::Document doc = pdfprobe::ReadWords(Path(name));
        EXPECT_TRUE(doc.ok) << doc.error.toStdString();
        return doc;
    }

    // The lines of a page, top to bottom: words whose tops agree joined by spaces.
    static std::vector<std::pair<double, QString>> Lines(const pdfprobe::Document& doc, int page) {
        // The key is the top in quarter points, rounded: tops of 100.02 and 100.10 both give 400
        // and share a line, 100.30 gives 401. The map's order then puts the lines from top to
        // bottom.
        std::map<int, std::vector<Word>> byTop;
        for (const Word& w : doc.words)
            if (w.page == page)
                byTop[int(std::lround(w.yMin * 4))].push_back(w);
        std::vector<std::pair<double, QString>> lines;
        for (auto& [top, words] : byTop) {
            std::sort(words.begin(), words.end(),
                      [](const Word& a, const Word& b) { return a.xMin < b.xMin; });
            QStringList texts;
            for (const Word& w : words)
                texts << w.text;
            lines.emplace_back(words.front().yMin, texts.join(' '));
        }
        return lines;
    }

    QTemporaryDir m_dir;
};

// The values fit the summary texts of the first test: -27.00 lies on the lower limit and counts as
// a pass, -27.01 is a fail, and the 1310 row has no limit.
const std::vector<QStringList> kRows = {
    {"1", "1490", "1.00uW", "-27.00", "2023/05/06 10:11:12", "ok"},
    {"2", "1490", "1.00uW", "-27.01", "2023/05/06 10:11:13", "far"},
    {"3", "1310", "1.00uW", "-10.00", "2023/05/06 10:11:14", ""},
};

TEST_F(ReportSummary, SummaryLinesFollowTheTableWhichStaysInPlace) {
    const FakeTable table(EnglishTitles(), kRows);
    const QStringList summary = {
        "Pass/fail limits: GPON class B+ ONU receive",
        "1310 nm: 1 rows, no limit for this wavelength",
        "1490 nm (-27.00 to -8.00 dBm): 1 pass, 1 fail, 0 no value",
        "Total: 1 pass, 1 fail, 1 no limit, 0 no value",
        "Failed rows (No.): 2",
    };
    const pdfprobe::Document with = Print(table, "with.pdf", &summary);
    const pdfprobe::Document without = Print(table, "without.pdf", nullptr);
    ASSERT_TRUE(with.ok && without.ok);

    // The whole report fits on page 0: five lines without a summary, ten with it. The size check
    // comes first because the loops below index both lists by line.
    const auto lines = Lines(with, 0);
    const auto plain = Lines(without, 0);
    // Title, header and three rows as without a summary, at the same places.
    ASSERT_EQ(lines.size(), plain.size() + summary.size());
    for (size_t i = 0; i < plain.size(); ++i) {
        EXPECT_EQ(lines[i].second, plain[i].second) << i;
        EXPECT_NEAR(lines[i].first, plain[i].first, 0.01) << i;
    }
    // Then the summary, line by line, flush with the table's left edge, after an empty line.
    for (size_t i = 0; i < size_t(summary.size()); ++i)
        EXPECT_EQ(lines[plain.size() + i].second, summary[qsizetype(i)]) << i;
    // One step is the distance between the last two rows. A summary right under the table would
    // give a gap of one step, an empty line between gives about two, so 1.5 tells them apart.
    const double rowStep = plain[plain.size() - 1].first - plain[plain.size() - 2].first;
    const double gapToSummary = lines[plain.size()].first - plain.back().first;
    EXPECT_GT(gapToSummary, 1.5 * rowStep);
    for (const Word& w : with.words) {
        // The match is on the whole word, so the "fail," of the count lines is passed over and
        // only the last summary line is measured.
        if (w.text == "Failed") {
            EXPECT_NEAR(w.xMin, pdfprobe::DevToPt(200), 0.6);
        }
    }
}

TEST_F(ReportSummary, WithoutASummaryTheReportIsTodays) {
    const FakeTable table(EnglishTitles(), kRows);
    const QStringList none;
    const pdfprobe::Document today = Print(table, "today.pdf", nullptr);
    const pdfprobe::Document empty = Print(table, "empty.pdf", &none);
    ASSERT_TRUE(today.ok && empty.ok);
    EXPECT_EQ(empty.pageCount, today.pageCount);
    ASSERT_EQ(empty.words.size(), today.words.size());
    for (size_t i = 0; i < today.words.size(); ++i) {
        EXPECT_EQ(empty.words[i].text, today.words[i].text);
        // No tolerance here: an empty list has to take the same path to the same coordinates as a
        // null one.
        EXPECT_DOUBLE_EQ(empty.words[i].xMin, today.words[i].xMin);
        EXPECT_DOUBLE_EQ(empty.words[i].yMin, today.words[i].yMin);
    }
    // And the page looks the same, pixel for pixel.
    const QImage a = pdfprobe::RenderPage(Path("today.pdf"), 0, 72);
    const QImage b = pdfprobe::RenderPage(Path("empty.pdf"), 0, 72);
    // Two failed renderings would be null images and compare equal, so one of them has to be shown
    // to exist.
    ASSERT_FALSE(a.isNull());
    EXPECT_EQ(a, b);
}

TEST_F(ReportSummary, ALongListOfFailedRowsWrapsAndBreaksPages) {
    std::vector<QStringList> rows;
    QStringList failed;
    // The other cells hold no number from 1 to 120, so they cannot disturb the counts below.
    for (int n = 1; n <= 120; ++n) {
        rows.push_back({QString::number(n), "1490", "1.00uW", "-40.00", "", ""});
        failed << QString::number(n);
    }
    const FakeTable table(EnglishTitles(), rows);
    // The joined numbers make about 500 characters, far more than a page's width holds, so the
    // second entry has to wrap.
    const QStringList summary = {"Pass/fail limits: GPON class B+ ONU receive",
                                 "Failed rows (No.): " + failed.join(", ")};
    const pdfprobe::Document doc = Print(table, "long.pdf", &summary);
    ASSERT_TRUE(doc.ok);
    // Every failed row's number is printed once in the table and once in the summary.
    std::map<QString, int> seen;
    // In the summary a number is read back as "17,", in the table as "17"; without the comma both
    // count under one key. A number lost at a wrap or page break would show as 1, a repeated one
    // as 3.
    for (const Word& w : doc.words)
        ++seen[QString(w.text).remove(',')];
    for (const QString& n : failed)
        EXPECT_EQ(seen[n], 2) << n.toStdString();
    // Nothing is printed past the page's width.
    for (const Word& w : doc.words)
        EXPECT_LE(w.xMax, doc.pageWidth - pdfprobe::DevToPt(200) + 0.6) << w.text.toStdString();
}

// A summary that runs onto the next page starts it with the summary's title again, so that the
// page says what its lines are; the page the table alone fills has no such heading.
TEST_F(ReportSummary, AContinuedSummaryPageStartsWithTheTitle) {
    std::vector<QStringList> rows;
    QStringList failed;
    for (int n = 1; n <= 60; ++n) {
        rows.push_back({QString::number(n), "1490", "1.00uW", "-40.00", "", ""});
        failed << QString::number(n);
    }
    const FakeTable table(EnglishTitles(), rows);
    QStringList summary = {QStringLiteral("Pass/fail limits: GPON class B+ ONU receive")};
    for (int n = 0; n < 80; ++n)
        summary << QStringLiteral("1490 nm: line %1").arg(n);
    const pdfprobe::Document doc = Print(table, "continued.pdf", &summary);
    ASSERT_TRUE(doc.ok);
    std::set<int> summaryPages;
    for (const Word& w : doc.words)
        if (w.text == "line")
            summaryPages.insert(w.page);
    ASSERT_GE(summaryPages.size(), 2u) << "the summary runs onto another page";
    int titles = 0;
    for (int page : summaryPages) {
        const auto lines = Lines(doc, page);
        for (const auto& line : lines)
            titles += line.second == summary[0];
        if (page != *summaryPages.begin()) {
            EXPECT_EQ(lines.front().second, summary[0]) << "page " << page;
        }
    }
    // The title once where the summary begins, and once on every page it continues on.
    EXPECT_EQ(titles, int(summaryPages.size()));
}

} // namespace

// The graphic page's decisions without the window: point buffer, row count, row labels, the
// header and what a clear or plot message leaves plotted.
#include "graph/GraphData.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {

class ShownFile : public IShownFile {
public:
    bool FileShown() const override { return shown; }
    QString FilePath() const override { return path; }
    bool shown = false;
    QString path;
};

// The file loader's side for a real-time file of n records with the value v per record, then
// the messages as they arrive: two clears, one plot.
void LoadFile(CGraphData& g, const ShownFile& file, int n, int v = -16) {
    g.ClearPoints();
    for (int i = 0; i < n; ++i)
        g.SetPoint(i, v);
    g.SetRowCount(CGraphData::RowCountForRecords(n));
    g.SetFileRecordCount(n);
    g.OnClearChart(&file);
    g.OnClearChart(&file);
    g.OnPlotData(&file);
}

QStringList Labels(int rows) {
    QStringList shown;
    for (int r = 1; r <= rows; ++r)
        if (CGraphData::RowLabel(r, rows) != " ")
            shown << CGraphData::RowLabel(r, rows);
    return shown;
}

TEST(GraphData, StartsWithThreeHundredEmptyRows) {
    CGraphData g;
    EXPECT_EQ(g.RowCount(), GRAPH_MIN_ROWS);
    EXPECT_TRUE(g.Resetting());
    for (int slot = 0; slot < GRAPH_MAX_POINTS; ++slot)
        ASSERT_EQ(g.Point(slot), GRAPH_NO_POINT);
    g.RebuildChart(nullptr);
    EXPECT_TRUE(g.Plotted().empty());
    EXPECT_TRUE(g.Header().isEmpty());
}

TEST(GraphData, RowLabelsOnEveryTenthRowAndTheLast) {
    struct Case {
        int row, rows;
        const char* label;
    };
    const Case cases[] = {{1, 300, " "},     {9, 300, " "},       {10, 300, "10"},
                          {300, 300, "300"}, {301, 305, " "},     {305, 305, "305"},
                          {1, 1, "1"},       {1000, 1000, "1000"}};
    for (const Case& c : cases)
        EXPECT_EQ(CGraphData::RowLabel(c.row, c.rows), c.label) << c.row << "/" << c.rows;
    EXPECT_EQ(Labels(300).size(), 30);
    EXPECT_EQ(Labels(300).last(), "300");
    EXPECT_EQ(Labels(305).mid(29), (QStringList{"300", "305"}));
}

TEST(GraphData, DenseRowsAreLabelledLessOften) {
    EXPECT_EQ(CGraphData::LabelledRows(300), [] {
        std::vector<int> rows;
        for (int r = 10; r <= 300; r += 10)
            rows.push_back(r);
        return rows;
    }());
    EXPECT_EQ(CGraphData::LabelledRows(25), (std::vector<int>{10, 20, 25}));
    EXPECT_EQ(CGraphData::LabelledRows(1000, 50).back(), 1000);
    EXPECT_EQ(CGraphData::LabelledRows(1000, 50).size(), 20u);
    EXPECT_EQ(CGraphData::LabelledRows(305, 20).back(), 305);
    EXPECT_TRUE(CGraphData::LabelledRows(0).empty());
    // With 20 pixels needed per label: 300 rows on 900 pixels have room every 10 rows.
    struct Case {
        int rows;
        double pixels;
        int step;
    };
    const Case cases[] = {{300, 900, 10},   {300, 400, 20},   {1000, 900, 50},
                          {1000, 2200, 10}, {1000, 30, 1000}, {0, 900, 10}};
    for (const Case& c : cases)
        EXPECT_EQ(CGraphData::LabelStep(c.rows, c.pixels, 20), c.step) << c.rows << " " << c.pixels;
}

TEST(GraphData, RowCountForRecords) {
    const std::pair<int, int> cases[] = {{0, 300},   {250, 300},   {300, 300},   {305, 305},
                                         {400, 400}, {1000, 1000}, {1001, 1000}, {50000, 1000}};
    for (auto [records, rows] : cases)
        EXPECT_EQ(CGraphData::RowCountForRecords(records), rows) << records;
}

TEST(GraphData, NoSlotOutsideTheBuffer) {
    CGraphData g;
    EXPECT_FALSE(g.SetPoint(-1, 5));
    EXPECT_FALSE(g.SetPoint(GRAPH_MAX_POINTS, 5));
    EXPECT_TRUE(g.SetPoint(GRAPH_MAX_POINTS - 1, 5));
    EXPECT_EQ(g.Point(GRAPH_MAX_POINTS), GRAPH_NO_POINT);
    g.SetRowCount(70000);
    EXPECT_EQ(g.RowCount(), GRAPH_MAX_POINTS);
    g.SetRowCount(-3);
    EXPECT_EQ(g.RowCount(), 0);
}

TEST(GraphData, FilesOfDifferentLengths) {
    struct Case {
        int records;
        int rows;
        size_t plotted;
    };
    const Case cases[] = {
        {0, 300, 0}, {1, 300, 1}, {300, 300, 300}, {305, 305, 305}, {1000, 1000, 1000}};
    for (const Case& c : cases) {
        CGraphData g;
        ShownFile file;
        file.shown = true;
        file.path = "/data/run.ref";
        LoadFile(g, file, c.records, -12);
        EXPECT_EQ(g.RowCount(), c.rows) << c.records;
        EXPECT_EQ(g.Plotted(), std::vector<int>(c.plotted, -12)) << c.records;
        EXPECT_EQ(g.Header(), "Current Open file:   /data/run.ref") << c.records;
    }
}

TEST(GraphData, MoreRecordsThanTheBufferHolds) {
    CGraphData g;
    ShownFile file{};
    file.shown = true;
    file.path = "big.ref";
    g.ClearPoints();
    for (int i = 0; i < 1500; ++i)
        g.SetPoint(i, i % 50); // the loader writes only the first 1000; the rest are refused
    g.SetRowCount(CGraphData::RowCountForRecords(1500));
    g.SetFileRecordCount(1500);
    g.OnClearChart(&file);
    g.OnPlotData(&file);
    EXPECT_EQ(g.RowCount(), 1000);
    ASSERT_EQ(g.Plotted().size(), 1000u);
    EXPECT_EQ(g.Plotted().back(), 999 % 50);
    EXPECT_EQ(g.Header(), "Current Open file:   big.ref   (the first 1000 of 1500 records are "
                          "plotted)");
}

TEST(GraphData, ShorterFileAfterALongerOne) {
    CGraphData g;
    ShownFile file;
    file.shown = true;
    file.path = "a.ref";
    LoadFile(g, file, 250, -20);
    LoadFile(g, file, 120, -30);
    EXPECT_EQ(g.RowCount(), 300);
    EXPECT_EQ(g.Plotted(), std::vector<int>(120, -30)); // rows 121 to 300 stay empty
}

TEST(GraphData, PlotEndsAtTheFirstEmptySlot) {
    CGraphData g;
    ShownFile file;
    file.shown = true;
    g.SetPoint(0, 1);
    g.SetPoint(1, 2);
    g.SetPoint(3, 4); // after the gap: never plotted
    g.OnPlotData(&file);
    EXPECT_EQ(g.Plotted(), (std::vector<int>{1, 2}));
}

TEST(GraphData, ClearMessages) {
    CGraphData g;
    ShownFile file;
    // Before any file: every row emptied, the header stays empty.
    g.SetPoint(0, 3);
    g.OnClearChart(&file);
    EXPECT_TRUE(g.Plotted().empty());
    EXPECT_TRUE(g.Header().isEmpty());
    EXPECT_FALSE(g.Resetting());
    g.OnClearChart(nullptr);
    EXPECT_TRUE(g.Plotted().empty());

    // Once a file has been shown, a clear plots the buffer again with an empty header; the next
    // plot brings the header back.
    file.shown = true;
    file.path = "b.ref";
    LoadFile(g, file, 5, 7);
    g.OnClearChart(&file);
    EXPECT_EQ(g.Plotted(), std::vector<int>(5, 7));
    EXPECT_TRUE(g.Header().isEmpty());
    g.OnPlotData(&file);
    EXPECT_EQ(g.Header(), "Current Open file:   b.ref");
}

TEST(GraphData, AxisTitles) {
    EXPECT_EQ(CGraphData::CategoryAxisTitle(LANG_CN_BRANDED), QString::fromUtf8("测试时长(秒)"));
    EXPECT_EQ(CGraphData::CategoryAxisTitle(LANG_CN_GENERIC), QString::fromUtf8("测试时长(秒)"));
    EXPECT_EQ(CGraphData::CategoryAxisTitle(LANG_EN_BRANDED), "Test time duration(s)");
    EXPECT_EQ(CGraphData::CategoryAxisTitle(LANG_EN_GENERIC), "Test time duration(s)");
    EXPECT_EQ(CGraphData::CategoryAxisTitle(LANG_UNSET), "");
    EXPECT_EQ(CGraphData::ValueAxisTitle(), "Logarithm power (dBm)");
}

} // namespace

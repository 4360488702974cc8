// The graphic data page read back from its chart objects, fed the way the program feeds it: the
// file commands open a real-time file, write the page's buffer and post the two messages.
#include "common/FileDialogSeam.h"
#include "common/MessageBoxSeam.h"
#include "common/MessageTexts.h"
#include "common/ProgramState.h"
#include "data/DataFileCommands.h"
#include "data/RecordStore.h"
#include "graph/ui/CPage2.h"

#include "ScriptedSeams.h"
#include <QApplication>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QClipboard>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineSeries>
#include <QMenu>
#include <QTemporaryDir>
#include <QValueAxis>

#include <gtest/gtest.h>

namespace {

QByteArray RefFile(int records, const QByteArray& log) {
    QByteArray out;
    for (int i = 1; i <= records; ++i)
        out += QByteArray("\xB2\xE2\xCA\xD4\xCA\xB1\xBC\xE4:2023/05/06 10:11:12       No.:") +
               QByteArray::number(i) +
               "       \xB1\xB8\xD7\xA2:        \xB2\xA8\xB3\xA4:1310 nm     "
               "\xCF\xDF\xD0\xD4\xB9\xA6\xC2\xCA:1uW     \xB6\xD4\xCA\xFD\xB9\xA6\xC2\xCA:" +
               log + " dBm     \r\n";
    return out + QByteArray(1, '\0');
}

// The text data page's side: the file commands with effects that reach the real graphic page.
class TextPage : public IDataPageEffects {
public:
    explicit TextPage(CRecordStore& store) : m_store(store) {}
    const CMainTexts& MainTexts() const override { return m_main; }
    const CPageTexts& PageTexts() const override { return m_page; }
    const CFileTexts& FileTexts() const override { return m_files; }
    CFileTexts m_files = LoadFileTexts(LANG_EN_BRANDED);
    void ShowStatusText(const QByteArray&) override {}
    int TabCount() const override { return m_tabs; }
    void DeleteTab(int i) override {
        if (i < m_tabs)
            --m_tabs;
    }
    void InsertTab(int, const QByteArray&) override { ++m_tabs; }
    void SelectTab(int) override {}
    void ApplyRecordsLayout() override {
        m_store.DeleteAllRows();
        for (int i = 0; i < 10; ++i)
            m_store.DeleteColumn(0);
        for (int c = 0; c < MEASUREMENT_COLUMNS; ++c)
            m_store.InsertColumn(c, "c", 100);
    }
    void ApplySystemParamLayout() override {}
    CGraphData* GraphData() override { return g_pPage2 ? &g_pPage2->Data() : nullptr; }
    void PostClearChart() override { ::PostClearChart(); }
    void PostPlotData() override { ::PostPlotData(); }
    void SetWaitCursor(bool) override {}
    QObject* DialogOwner() const override { return nullptr; }

private:
    CRecordStore& m_store;
    CMainTexts m_main;
    CPageTexts m_page;
    int m_tabs = 1;
};

class Page2Test : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        g_nReadMode = READ_IDLE;
        g_nRecordCount = 0;
        page.SetShownFile(&files);
        page.resize(900, 600);
        page.show(); // delivers the size: the labels follow the page's width
        m_previousDialog = SetFileDialogHandler([this](const FileDialogRequest& request) {
            requests.push_back(request);
            return FileDialogResult{!chosen.isEmpty(), chosen, 0};
        });
    }
    void TearDown() override { SetFileDialogHandler(m_previousDialog); }

    // Opens a real-time file of `records` records through the file commands and lets the
    // posted messages arrive.
    QString OpenFile(const QString& name, int records, const QByteArray& log = "-16.88") {
        const QString path = m_dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(RefFile(records, log));
        f.close();
        chosen = path;
        files.OnOpenData();
        // Posted, not sent: nothing has reached the page yet.
        EXPECT_EQ(page.Series()->count(), seriesBefore);
        QCoreApplication::processEvents();
        return path;
    }

    QStringList CategoryLabels() const { return page.CategoryAxis()->categoriesLabels(); }

    QTemporaryDir m_dir;
    CPage2 page{LANG_EN_BRANDED};
    CRecordStore store;
    TextPage text{store};
    CDataFileCommands files{store, text};
    QString chosen;
    int seriesBefore = 0;
    std::vector<FileDialogRequest> requests;
    testsupport::ScriptedBoxes m_boxes;
    std::vector<MessageBoxRequest>& boxes = m_boxes.boxes;
    MsgAnswer& boxAnswer = m_boxes.question; // the answer to a question (No unless set)
    FileDialogHandler m_previousDialog;
};

TEST_F(Page2Test, ChartSetUp) {
    EXPECT_EQ(g_pPage2, &page);
    QValueAxis* y = page.ValueAxis();
    EXPECT_EQ(y->min(), -50);
    EXPECT_EQ(y->max(), 50);
    EXPECT_EQ(y->tickCount(), 11);     // a major division every 10 dBm
    EXPECT_EQ(y->minorTickCount(), 9); // a minor one every 1 dBm
    EXPECT_EQ(y->titleText(), "Logarithm power (dBm)");
    EXPECT_EQ(page.CategoryAxis()->titleText(), "Test time duration(s)");
    EXPECT_EQ(page.XTitle(), "Test time duration(s)");
    EXPECT_EQ(page.Chart()->series().size(), 1);
    EXPECT_EQ(page.Series()->pen().color(), QColor(255, 0, 0));
    EXPECT_FALSE(page.Series()->pointLabelsVisible());
    EXPECT_TRUE(page.Chart()->title().isEmpty());
    EXPECT_EQ(page.Chart()->backgroundBrush().color(), QColor(Qt::white));
    // 300 empty rows labelled 10, 20, ..., 300.
    EXPECT_EQ(page.Series()->count(), 0);
    const QStringList labels = CategoryLabels();
    ASSERT_EQ(labels.size(), 30);
    EXPECT_EQ(labels.first(), "10");
    EXPECT_EQ(labels.last(), "300");
    EXPECT_EQ(page.CategoryAxis()->endValue("300"), 300);
    EXPECT_EQ(page.CategoryAxis()->max(), 300);
    EXPECT_TRUE(page.HeaderText().isEmpty());
}

TEST(Page2Texts, CategoryTitleByLanguage) {
    EXPECT_EQ(CPage2(LANG_CN_GENERIC).CategoryAxis()->titleText(),
              QString::fromUtf8("测试时长(秒)"));
    EXPECT_EQ(CPage2(LANG_UNSET).CategoryAxis()->titleText(), "");
    EXPECT_EQ(CPage2(LANG_UNSET).ValueAxis()->titleText(), "Logarithm power (dBm)");
}

TEST(Page2Globals, RecordsItselfAndPostsAreSafeWithoutIt) {
    {
        CPage2 p(LANG_EN_GENERIC);
        EXPECT_EQ(g_pPage2, &p);
    }
    EXPECT_EQ(g_pPage2, nullptr);
    PostClearChart(); // no page: nothing happens
    PostPlotData();
    QCoreApplication::processEvents();
}

TEST_F(Page2Test, ClearBeforeAnyFileLeavesAnEmptyHeader) {
    PostClearChart();
    QCoreApplication::processEvents();
    EXPECT_EQ(page.Series()->count(), 0);
    EXPECT_TRUE(page.HeaderText().isEmpty());
    EXPECT_EQ(CategoryLabels().size(), 30);
}

TEST_F(Page2Test, FileWithoutRecords) {
    const QString path = OpenFile("empty.ref", 0);
    EXPECT_EQ(page.Series()->count(), 0);
    EXPECT_EQ(CategoryLabels().size(), 30);
    EXPECT_EQ(CategoryLabels().last(), "300");
    EXPECT_EQ(page.HeaderText(), "Current Open file:   " + path);
}

TEST_F(Page2Test, ThreeHundredAndThreeHundredAndFiveRecords) {
    OpenFile("300.ref", 300, "-12.7");
    ASSERT_EQ(page.Series()->count(), 300);
    EXPECT_EQ(page.Series()->at(0), QPointF(1, -12)); // truncated toward zero
    EXPECT_EQ(page.Series()->at(299), QPointF(300, -12));
    EXPECT_EQ(CategoryLabels().last(), "300");

    seriesBefore = 300;
    const QString path = OpenFile("305.ref", 305, "-16.88");
    ASSERT_EQ(page.Series()->count(), 305);
    EXPECT_EQ(page.Series()->at(304), QPointF(305, -16));
    const QStringList labels = CategoryLabels();
    ASSERT_EQ(labels.size(), 31);
    EXPECT_EQ(labels.mid(29), (QStringList{"300", "305"}));
    EXPECT_EQ(page.CategoryAxis()->endValue("305"), 305);
    EXPECT_EQ(page.CategoryAxis()->max(), 305);
    EXPECT_EQ(page.HeaderText(), "Current Open file:   " + path);
}

TEST_F(Page2Test, ValuesBeyondTheAxisDoNotWidenIt) {
    OpenFile("wide.ref", 10, "-75.3");
    EXPECT_EQ(page.Series()->at(0).y(), -75);
    EXPECT_EQ(page.ValueAxis()->min(), -50);
    EXPECT_EQ(page.ValueAxis()->max(), 50);
}

TEST_F(Page2Test, ShorterFileAfterALongerOne) {
    OpenFile("250.ref", 250, "-20");
    seriesBefore = 250;
    OpenFile("120.ref", 120, "-30");
    ASSERT_EQ(page.Series()->count(), 120); // rows 121 to 300 are empty
    EXPECT_EQ(page.Series()->at(119), QPointF(120, -30));
    EXPECT_EQ(page.CategoryAxis()->max(), 300);
}

TEST_F(Page2Test, MoreThanAThousandRecords) {
    const QString path = OpenFile("big.ref", 1250, "3");
    EXPECT_EQ(store.RowCount(), 1250); // the list shows them all
    EXPECT_EQ(page.Series()->count(), 1000);
    EXPECT_EQ(CategoryLabels().last(), "1000");
    EXPECT_EQ(page.HeaderText(),
              "Current Open file:   " + path + "   (the first 1000 of 1250 records are plotted)");
}

TEST_F(Page2Test, NarrowPagesLabelFewerRows) {
    OpenFile("a.ref", 400, "1");
    EXPECT_EQ(page.LabelStep(), 10);
    EXPECT_EQ(CategoryLabels().size(), 40);
    page.resize(300, 600); // too narrow for a label every tenth row
    EXPECT_GT(page.LabelStep(), 10);
    EXPECT_EQ(CategoryLabels().last(), "400");
    EXPECT_EQ(page.CategoryAxis()->max(), 400);
    page.resize(1600, 600);
    EXPECT_EQ(page.LabelStep(), 10);
    EXPECT_EQ(CategoryLabels().size(), 40);
}

TEST_F(Page2Test, LaterClearReplotsWithAnEmptyHeader) {
    OpenFile("a.ref", 40, "1");
    PostClearChart(); // as the read-history command does
    QCoreApplication::processEvents();
    EXPECT_EQ(page.Series()->count(), 40);
    EXPECT_TRUE(page.HeaderText().isEmpty());
}

TEST_F(Page2Test, PaintingLeavesTheClipboardAlone) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    ASSERT_NE(clipboard, nullptr);
    clipboard->setText("keep me");
    OpenFile("a.ref", 20, "-5");
    page.show();
    page.repaint();
    page.ChartView()->viewport()->repaint();
    (void)page.grab();
    QCoreApplication::processEvents();
    EXPECT_EQ(clipboard->text(), "keep me");

    page.CopyChart(); // on request only
    const QImage copied = clipboard->image();
    EXPECT_FALSE(copied.isNull());
    EXPECT_EQ(copied.size(), page.ChartImage().size());
}

TEST_F(Page2Test, ContextMenuOffersCopyAndSave) {
    std::unique_ptr<QMenu> menu(page.CreateContextMenu(nullptr));
    QStringList texts;
    for (QAction* a : menu->actions())
        texts << a->text();
    EXPECT_EQ(texts, (QStringList{"copy chart", "save chart as PNG"}));

    // In the Chinese interface the items are Chinese.
    for (UiLanguage chinese : {LANG_CN_BRANDED, LANG_CN_GENERIC}) {
        CPage2 other(chinese);
        std::unique_ptr<QMenu> items(other.CreateContextMenu(nullptr));
        QStringList shown;
        for (QAction* a : items->actions())
            shown << a->text();
        EXPECT_EQ(shown, (QStringList{QString::fromUtf8("复制图形"),
                                      QString::fromUtf8("将图形保存为 PNG")}));
    }
}

TEST_F(Page2Test, SaveChartAsPng) {
    OpenFile("a.ref", 20, "-5");
    page.show();
    chosen = m_dir.filePath("chart");
    ASSERT_TRUE(page.SaveChartAsPng());
    // The dialog sees the typed name only; the page asks on the name it writes.
    EXPECT_FALSE(requests.back().confirmOverwrite);
    QImage saved(m_dir.filePath("chart.png"));
    EXPECT_FALSE(saved.isNull());
    EXPECT_EQ(saved.size(), page.ChartImage().size());
    EXPECT_TRUE(boxes.empty());

    // chart.png exists now: typed with or without the extension, it is replaced only on Yes.
    const QString question = m_dir.filePath("chart.png") +
                             QStringLiteral(" already exists.\nDo you want to replace it?");
    for (const char* typed : {"chart", "chart.png"}) {
        SCOPED_TRACE(typed);
        QFile::remove(m_dir.filePath("chart.png"));
        {
            QFile old(m_dir.filePath("chart.png"));
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.write("old");
        }
        chosen = m_dir.filePath(QString::fromLatin1(typed));
        boxAnswer = MsgAnswer::No;
        EXPECT_FALSE(page.SaveChartAsPng());
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, question);
        EXPECT_EQ(boxes[0].buttons, MsgButtons::YesNo);
        QFile kept(m_dir.filePath("chart.png"));
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), "old");
        boxAnswer = MsgAnswer::Yes;
        EXPECT_TRUE(page.SaveChartAsPng());
        EXPECT_FALSE(QImage(m_dir.filePath("chart.png")).isNull());
        boxes.clear();
    }

    chosen = m_dir.filePath("missing/dir/chart.png");
    EXPECT_FALSE(page.SaveChartAsPng());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].text.contains(chosen));
    EXPECT_EQ(boxes[0].caption, "Massage prompt");

    chosen.clear(); // cancelled
    EXPECT_FALSE(page.SaveChartAsPng());
    EXPECT_EQ(boxes.size(), 1u);
}

TEST_F(Page2Test, ChartSaveFailureInThePagesLanguage) {
    const struct {
        UiLanguage language;
        const char* start;
        const char* caption;
    } cases[] = {
        {LANG_CN_BRANDED, "图形无法保存到 ", "信息提示"},
        {LANG_CN_GENERIC, "图形无法保存到 ", "信息提示"},
        {LANG_EN_GENERIC, "The chart could not be saved to ", "Massage prompt"},
    };
    chosen = m_dir.filePath("missing/dir/chart.png");
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.language));
        CPage2 other(c.language);
        boxes.clear();
        EXPECT_FALSE(other.SaveChartAsPng());
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text.left(QString::fromUtf8(c.start).size()),
                  QString::fromUtf8(c.start));
        EXPECT_EQ(boxes[0].caption, QString::fromUtf8(c.caption));
        EXPECT_EQ(boxes[0].icon, MsgIcon::Stop);
    }
}

} // namespace

#include "UiTestSupport.h"
#include "common/FileDialogSeam.h"
#include "common/MessageTexts.h"
#include "common/ProgramState.h"
#include "common/UiLanguage.h"
#include "data/ui/CPage1.h"
#include "text/GbkCodec.h"

#include <QFile>
#include <QScrollBar>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

using uitest::Drain;

// Every test points the language reader at a config.ini of its own.
class Page1Test : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        m_path = m_dir.filePath("config.ini");
        SetConfigFilePathOverride(m_path);
        g_nReadMode = READ_IDLE;
        g_nRecordCount = 0;
        g_bParaFileShown = false;
    }
    void TearDown() override {
        SetConfigFilePathOverride(QString());
        g_nReadMode = READ_IDLE;
        g_nRecordCount = 0;
    }
    void WriteLanguage(const QByteArray& value) {
        QFile file(m_path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("[config]\r\nlanguage=" + value + "\r\n");
    }
    std::unique_ptr<CPage1> NewPage(const QByteArray& language) {
        WriteLanguage(language);
        auto page = std::make_unique<CPage1>();
        EXPECT_TRUE(page->OnInitDialog());
        return page;
    }
    static void AddRows(CPage1& page, int n) {
        for (int i = 0; i < n; ++i)
            page.Store().InsertRow(page.Store().RowCount(), QByteArray::number(i + 1));
    }

    QTemporaryDir m_dir;
    QString m_path;
    uitest::RecordedBoxes m_boxes;
};

struct Columns {
    std::vector<QByteArray> titles;
    std::vector<int> widths;
};

Columns ColumnsOf(CPage1& page) {
    Columns c;
    for (int i = 0; i < page.Store().ColumnCount(); ++i) {
        c.titles.push_back(page.Store().ColumnTitle(i));
        c.widths.push_back(page.m_list.columnWidth(i));
        EXPECT_EQ(page.Store().ColumnWidth(i), page.m_list.columnWidth(i)) << i;
        EXPECT_EQ(page.Store()
                      .headerData(i, Qt::Horizontal, Qt::TextAlignmentRole)
                      .value<Qt::Alignment>(),
                  Qt::AlignLeft | Qt::AlignVCenter);
    }
    return c;
}

std::vector<QByteArray> RecordTitles(const CMainTexts& t) {
    return {t.m_strColNo,  t.m_strColWavelength, t.m_strColLinear,
            t.m_strColLog, t.m_strColTestTime,   t.m_strColDescription};
}

std::vector<QByteArray> SystemParamTitles(const CMainTexts& t) {
    std::vector<QByteArray> titles = {t.m_strColWavelength, t.m_strColWlCal};
    for (const QByteArray& r : t.m_strColRangeCal)
        titles.push_back(r);
    return titles;
}

TEST_F(Page1Test, RecordsItselfInTheGlobalPointer) {
    {
        CPage1 page;
        EXPECT_EQ(g_pPage1, &page);
    }
    EXPECT_EQ(g_pPage1, nullptr);
}

// The view constructs the page first and creates it inside its tab area later.
TEST_F(Page1Test, CreatedLaterAsAChild) {
    WriteLanguage("1");
    QWidget view;
    CPage1 page;
    EXPECT_EQ(page.Store().ColumnCount(), 0);
    ASSERT_TRUE(page.Create(&view));
    EXPECT_EQ(page.parentWidget(), &view);
    EXPECT_EQ(page.Store().ColumnCount(), 6);
    EXPECT_EQ(page.GetCurRow(), -1);
}

// Initialisation: the raw language text, the five texts and the Records layout by language.
TEST_F(Page1Test, InitialisationByLanguage) {
    const struct {
        QByteArray value;
        UiLanguage language;
    } cases[] = {
        {"0", LANG_CN_BRANDED}, {"1", LANG_EN_BRANDED}, {"2", LANG_CN_GENERIC},
        {"3", LANG_EN_GENERIC}, {"x", LANG_UNSET},      {"31", LANG_EN_BRANDED},
    };
    for (const auto& c : cases) {
        auto page = NewPage(c.value);
        EXPECT_EQ(page->m_strLanguage, c.value);
        const CPageTexts expected = LoadPageTexts(c.language);
        EXPECT_EQ(page->PageTexts().m_strMsgCaption, expected.m_strMsgCaption) << c.value.data();
        EXPECT_EQ(page->PageTexts().m_strMsgSetOk, expected.m_strMsgSetOk);
        EXPECT_EQ(page->PageTexts().m_strMsgHistoryEnd, expected.m_strMsgHistoryEnd);
        EXPECT_EQ(page->PageTexts().m_strMsgDeleted, expected.m_strMsgDeleted);
        EXPECT_EQ(page->PageTexts().m_strMsgNoData, expected.m_strMsgNoData);
        const Columns cols = ColumnsOf(*page);
        EXPECT_EQ(cols.titles, RecordTitles(LoadMainTexts(c.language))) << c.value.data();
        EXPECT_EQ(cols.widths, (std::vector<int>{150, 150, 100, 150, 150, 200}));
        EXPECT_EQ(page->Store().RowCount(), 0);
        EXPECT_EQ(page->Files().FilePath(), QString());
        EXPECT_FALSE(page->Files().FileShown());
    }
}

TEST_F(Page1Test, LoadPageTextsAgainGivesTheSame) {
    auto page = NewPage("1");
    const QByteArray caption = page->PageTexts().m_strMsgCaption;
    page->LoadPageTexts();
    EXPECT_EQ(page->PageTexts().m_strMsgCaption, caption);
    EXPECT_EQ(caption, "Massage prompt");
}

TEST_F(Page1Test, GivenMainTextsNameTheColumns) {
    WriteLanguage("1");
    CPage1 page;
    CMainTexts texts = LoadMainTexts(LANG_CN_BRANDED);
    texts.m_strColNo = "Nr";
    page.SetMainTexts(texts);
    ASSERT_TRUE(page.OnInitDialog());
    EXPECT_EQ(page.Store().ColumnTitle(0), "Nr");
    EXPECT_EQ(page.Store().ColumnTitle(1), texts.m_strColWavelength);
}

// Each layout empties the list and replaces every column, whichever layout was there.
TEST_F(Page1Test, ColumnLayouts) {
    using Apply = void (CPage1::*)();
    const std::vector<int> records = {150, 150, 100, 150, 150, 200};
    const std::vector<int> download = {150, 150, 100, 150, 150, 150};
    const auto sys = [](int first, int other) {
        std::vector<int> w(10, other);
        w[0] = first;
        return w;
    };
    const struct {
        const char* name;
        QByteArray language;
        UiLanguage variant;
        Apply before;
        Apply layout;
        bool systemParams;
        std::vector<int> widths;
    } cases[] = {
        {"records after system params", "1", LANG_EN_BRANDED, &CPage1::ApplySystemParamLayout,
         &CPage1::ApplyRecordsLayout, false, records},
        {"download after records", "0", LANG_CN_BRANDED, &CPage1::ApplyRecordsLayout,
         &CPage1::ApplyDownloadLayout, false, download},
        {"download after system params", "3", LANG_EN_GENERIC, &CPage1::ApplySystemParamLayout,
         &CPage1::ApplyDownloadLayout, false, download},
        {"system params, Chinese branded", "0", LANG_CN_BRANDED, &CPage1::ApplyRecordsLayout,
         &CPage1::ApplySystemParamLayout, true, sys(50, 100)},
        {"system params, English branded", "1", LANG_EN_BRANDED, &CPage1::ApplyRecordsLayout,
         &CPage1::ApplySystemParamLayout, true, sys(80, 200)},
        {"system params, Chinese generic", "2", LANG_CN_GENERIC, &CPage1::ApplyRecordsLayout,
         &CPage1::ApplySystemParamLayout, true, sys(50, 100)},
        {"system params, English generic", "3", LANG_EN_GENERIC, &CPage1::ApplyRecordsLayout,
         &CPage1::ApplySystemParamLayout, true, sys(80, 200)},
        {"system params, unset", "", LANG_UNSET, &CPage1::ApplyRecordsLayout,
         &CPage1::ApplySystemParamLayout, true, sys(80, 150)},
        {"system params twice", "1", LANG_EN_BRANDED, &CPage1::ApplySystemParamLayout,
         &CPage1::ApplySystemParamLayout, true, sys(80, 200)},
    };
    for (const auto& c : cases) {
        auto page = NewPage(c.language);
        (page.get()->*c.before)();
        AddRows(*page, 3);
        page->Store().SetCellText(0, 1, "x");
        (page.get()->*c.layout)();
        EXPECT_EQ(page->Store().RowCount(), 0) << c.name;
        Drain();
        EXPECT_EQ(page->Store().rowCount(), 0) << c.name;
        const CMainTexts texts = LoadMainTexts(c.variant);
        const Columns cols = ColumnsOf(*page);
        EXPECT_EQ(cols.titles, c.systemParams ? SystemParamTitles(texts) : RecordTitles(texts))
            << c.name;
        EXPECT_EQ(cols.widths, c.widths) << c.name;
    }
}

// After Read history replaces the rows, the current row keeps its old value.
TEST_F(Page1Test, CurrentRowSurvivesReplacedRows) {
    auto page = NewPage("1");
    page->resize(900, 500);
    ASSERT_TRUE(uitest::ShowAndActivate(page.get()));
    AddRows(*page, 6);
    page->Store().PublishPendingRows();
    Drain();
    const QRect cell = page->m_list.visualRect(page->Store().index(4, 2));
    uitest::Click(page->m_list.viewport(), cell.center());
    ASSERT_EQ(page->m_list.GetCurRow(), 4);
    page->ApplyDownloadLayout();
    EXPECT_EQ(page->m_list.GetCurRow(), 4);
    AddRows(*page, 2);
    Drain();
    EXPECT_EQ(page->m_list.GetCurRow(), 4);
}

// However often the last row is asked to be visible before the next event-loop turn, the list
// scrolls once, to the last row at that time.
TEST_F(Page1Test, LastRowScrollIsCoalesced) {
    auto page = NewPage("1");
    page->resize(900, 300);
    ASSERT_TRUE(uitest::ShowAndActivate(page.get()));
    for (int i = 0; i < 2000; ++i) {
        AddRows(*page, 1);
        page->EnsureLastRowVisible();
    }
    EXPECT_TRUE(page->LastRowScrollPending());
    EXPECT_EQ(page->LastRowScrollCount(), 0);
    Drain();
    EXPECT_FALSE(page->LastRowScrollPending());
    EXPECT_EQ(page->LastRowScrollCount(), 1);
    QScrollBar* bar = page->m_list.verticalScrollBar();
    EXPECT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), bar->maximum());
    const QRect last = page->m_list.visualRect(page->Store().index(1999, 0));
    EXPECT_TRUE(page->m_list.viewport()->rect().contains(last));
    // A later request scrolls again (within the stream frame at the latest).
    AddRows(*page, 1);
    page->EnsureLastRowVisible();
    ASSERT_TRUE(uitest::WaitUntil([&] { return page->LastRowScrollCount() == 2; }));
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_EQ(page->Store().rowCount(), 2001);
}

TEST_F(Page1Test, LastRowScrollOnEmptyListIsHarmless) {
    auto page = NewPage("1");
    page->EnsureLastRowVisible();
    Drain();
    EXPECT_EQ(page->LastRowScrollCount(), 1);
}

// The page's boxes: the text, caption m_strMsgCaption, OK, owned by the page.
TEST_F(Page1Test, PageMessageBoxes) {
    const struct {
        QByteArray language;
        QString caption;
    } cases[] = {
        {"0", QString::fromUtf8("信息提示")},
        {"1", "Massage prompt"},
        {"", ""},
    };
    for (const auto& c : cases) {
        auto page = NewPage(c.language);
        m_boxes.boxes.clear();
        page->ShowPageMessage(gbk::FromUtf8("数据已成功删除"));
        ASSERT_EQ(m_boxes.boxes.size(), 1u);
        EXPECT_EQ(m_boxes.boxes[0].text, QString::fromUtf8("数据已成功删除"));
        EXPECT_EQ(m_boxes.boxes[0].caption, c.caption);
        EXPECT_EQ(m_boxes.boxes[0].buttons, MsgButtons::Ok);
        EXPECT_EQ(m_boxes.boxes[0].owner, page.get());
    }
}

// The page's file commands word their own messages in the page's language.
TEST_F(Page1Test, FileMessagesInThePagesLanguage) {
    const struct {
        QByteArray language;
        const char* start;
    } cases[] = {
        {"0", "无法读取文件 "}, {"2", "无法读取文件 "}, {"1", "The file "}, {"3", "The file "}};
    const QString missing = m_dir.filePath(QStringLiteral("missing.hif"));
    const FileDialogHandler previous = SetFileDialogHandler([&](const FileDialogRequest&) {
        return FileDialogResult{true, missing, 0};
    });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language.constData());
        auto page = NewPage(c.language);
        m_boxes.boxes.clear();
        page->Files().OnOpenData();
        ASSERT_EQ(m_boxes.boxes.size(), 1u);
        EXPECT_TRUE(m_boxes.boxes[0].text.startsWith(QString::fromUtf8(c.start)))
            << m_boxes.boxes[0].text.toStdString();
    }
    SetFileDialogHandler(previous);
}

TEST_F(Page1Test, ClockResultGoesToTheHandler) {
    auto page = NewPage("1");
    page->HandleClockResult("ignored without a handler");
    std::vector<QByteArray> seen;
    page->SetClockResultHandler([&](const QByteArray& r) { seen.push_back(r); });
    page->HandleClockResult(gbk::FromUtf8("设置成功$"));
    EXPECT_EQ(seen, (std::vector<QByteArray>{gbk::FromUtf8("设置成功$")}));
}

// The file and export messages run the procedures the program connects, on the next
// event-loop turn when posted.
TEST_F(Page1Test, PostedMessagesRunTheirProcedures) {
    auto page = NewPage("1");
    std::vector<const char*> calls;
    g_nReadMode = READ_IDLE;
    page->OnSaveData(); // the page's own Save: an empty list in READ_IDLE, only a notice
    page->SetSaveDataProcedure([&] { calls.push_back("save"); });
    page->SetOpenDataProcedure([&] { calls.push_back("open"); });
    page->SetExportDataProcedure([&] { calls.push_back("export"); });
    EXPECT_TRUE(page->PostMessage(WM_SAVE_DATA));
    EXPECT_TRUE(page->PostMessage(WM_OPEN_DATA));
    EXPECT_TRUE(page->PostMessage(WM_EXPORT_DATA));
    // WM_REPLY_READY is the meter session's parser's, not the page's.
    EXPECT_FALSE(page->PostMessage(WM_REPLY_READY));
    EXPECT_FALSE(page->PostMessage(WM_SEND_COMMAND));
    EXPECT_TRUE(calls.empty());
    Drain();
    EXPECT_EQ(calls, (std::vector<const char*>{"save", "open", "export"}));
}

QByteArray RecordReply(const char* time) {
    return gbk::FromUtf8("波长:     1310nm\r\n线性功率: 12.34uW\r\n对数功率: -19.09dBm\r\n"
                         "时间:     ") +
           time + "\r\n$";
}

// A reply parser over the page's store with the page as its host, as the meter session wires
// them; OnReplyReady posted as the link controller's WM_REPLY_READY.
struct PageParser {
    explicit PageParser(CPage1& page) : page(page), parser(page.Store(), page, page.PageTexts()) {}
    void HandOver(const QByteArray& reply) { parser.HandOver(reply); }
    void PostReplyReady() {
        QMetaObject::invokeMethod(
            &page, [this] { parser.OnReplyReady(); }, Qt::QueuedConnection);
    }
    CPage1& page;
    CReplyParser parser;
};

// Replies handed over and posted are parsed in order into rows of the list shown on screen,
// and the list ends scrolled to its last row.
TEST_F(Page1Test, RepliesBecomeVisibleRows) {
    auto page = NewPage("1");
    page->resize(900, 300);
    ASSERT_TRUE(uitest::ShowAndActivate(page.get()));
    g_nReadMode = READ_REALTIME;
    PageParser parser(*page);
    constexpr int kReplies = 300;
    for (int i = 0; i < kReplies; ++i) {
        parser.HandOver(RecordReply(i % 2 ? "12/11/27 05:29:50" : "12/11/28 06:00:01"));
        parser.PostReplyReady();
    }
    EXPECT_EQ(page->Store().RowCount(), 0); // nothing parsed before the event loop runs
    ASSERT_TRUE(uitest::WaitUntil(
        [&] { return page->Store().rowCount() == kReplies && !page->LastRowScrollPending(); }));
    EXPECT_EQ(g_nRecordCount, kReplies);
    const CRecordStore& store = page->Store();
    EXPECT_EQ(store.CellText(0, 0), "1");
    EXPECT_EQ(store.CellText(0, 4), "2012/11/28 06:00:01");
    EXPECT_EQ(store.CellText(299, 0), "300");
    EXPECT_EQ(store.CellText(299, 1), "1310");
    EXPECT_EQ(store.CellText(299, 2), "12.34uW");
    EXPECT_EQ(store.CellText(299, 3), "-19.09");
    EXPECT_EQ(store.CellText(299, 4), "2012/11/27 05:29:50");
    EXPECT_EQ(store.CellText(299, 5), "");
    EXPECT_EQ(page->m_list.model()->data(page->Store().index(299, 2)).toString(), "12.34uW");
    QScrollBar* bar = page->m_list.verticalScrollBar();
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_GE(page->LastRowScrollCount(), 1);
    EXPECT_TRUE(m_boxes.boxes.empty());
}

// The parser's boxes are the page's: "no data" in a download shows m_strMsgNoData under
// m_strMsgCaption, owned by the page.
TEST_F(Page1Test, ParserMessagesAreThePageBoxes) {
    auto page = NewPage("0");
    g_nReadMode = READ_HISTORY;
    PageParser parser(*page);
    parser.HandOver("H");
    parser.parser.OnReplyReady();
    ASSERT_EQ(m_boxes.boxes.size(), 1u);
    EXPECT_EQ(m_boxes.boxes[0].text, QString::fromUtf8("无数据可下载"));
    EXPECT_EQ(m_boxes.boxes[0].caption, QString::fromUtf8("信息提示"));
    EXPECT_EQ(m_boxes.boxes[0].owner, page.get());
    EXPECT_EQ(page->Store().RowCount(), 0);
}

// In the clock mode a reply goes to the clock result handling.
TEST_F(Page1Test, ClockModeRepliesReachTheHandler) {
    auto page = NewPage("1");
    std::vector<QByteArray> seen;
    page->SetClockResultHandler([&](const QByteArray& r) { seen.push_back(r); });
    g_nReadMode = READ_CLOCK;
    PageParser parser(*page);
    parser.HandOver(gbk::FromUtf8("设置成功$"));
    parser.PostReplyReady();
    Drain();
    EXPECT_EQ(seen, (std::vector<QByteArray>{gbk::FromUtf8("设置成功$")}));
}

// The list fills the page and follows its size.
TEST_F(Page1Test, ListFollowsThePageSize) {
    auto page = NewPage("1");
    page->resize(800, 500);
    ASSERT_TRUE(uitest::ShowAndActivate(page.get()));
    Drain();
    EXPECT_EQ(page->m_list.geometry(), page->rect());
    page->resize(1200, 700);
    Drain();
    EXPECT_EQ(page->m_list.geometry(), page->rect());
}

} // namespace

// Every text of the main window and of the text data page, written out character for character
// in both languages and compared with what the program loads, so that a changed character in the
// program's tables fails here.
#include "common/MessageTexts.h"
#include "text/GbkCodec.h"

#include <gtest/gtest.h>

namespace {

// Ties a field of CMainTexts to its wording in both languages. The pointer to member lets one loop
// read every listed field, and the name only labels a failure.
struct MainLiteral {
    const char* name;
    QByteArray CMainTexts::*member;
    const char* chinese;
    const char* english;
};

// Holds the texts that depend on the language alone. The report title and the delete question also
// depend on the variant and stand in kVariants, and the range titles are an array with tables of
// their own. Nothing counts the rows, so a text added to CMainTexts is checked here only once it
// gets one. Wordings are compared exactly, so a change in the program needs the same change in
// this table.
const MainLiteral kMain[] = {
    {"caption", &CMainTexts::m_strCaption, "信息提示", "Massage prompt"},
    {"ask exit", &CMainTexts::m_strAskExit, "您确定退出应用程序",
     "Are you sure to exit the application?"},
    {"connect first", &CMainTexts::m_strConnectFirst, "请先建立连接", "Please connect first"},
    {"wait history", &CMainTexts::m_strWaitHistory, "请等待历史数据接收完毕",
     "Please wait till history data completely received"},
    {"receiving history", &CMainTexts::m_strReceivingHistory, "正在接收历史数据...",
     "Receiving history data"},
    {"history finished", &CMainTexts::m_strHistoryFinished, "历史数据读取结束",
     "History data reading finished"},
    {"no data", &CMainTexts::m_strNoData, "无数据可下载", "No data available for download"},
    {"ask delete all", &CMainTexts::m_strAskDeleteAll, "您确定要删除所有数据",
     "Are you sure to delete all History data?"},
    {"select item", &CMainTexts::m_strSelectItem, "请选择要删除的条目！",
     "Please select you want to delete Item"},
    {"nothing to delete", &CMainTexts::m_strNothingToDelete, "没有历史数据可删除",
     "There is no historical data can be deleted"},
    {"deleted", &CMainTexts::m_strDeleted, "数据已成功删除", "Deleted successfully"},
    {"please connect", &CMainTexts::m_strPleaseConnect, "请连接设备",
     "please connect the equipment first"},
    {"connect failed", &CMainTexts::m_strConnectFailed, "连接失败", "Connecting failed"},
    {"connected", &CMainTexts::m_strConnected, "设备已连接", "Equipment connected"},
    {"disconnected", &CMainTexts::m_strDisconnected, "设备已断开", "Equipment disconnected"},
    {"disconnected long", &CMainTexts::m_strDisconnectedLong,
     "设备已断开,请检查仪表是否自动关机后重新连接",
     "Equipment disconnected,Please check whether the equipment auto off and Re-connect"},
    {"tab text data", &CMainTexts::m_strTabTextData, "文本数据", "Text data"},
    {"tab real-time", &CMainTexts::m_strTabRealTime, "读取实时数据", "Read real-time data"},
    {"tab history", &CMainTexts::m_strTabHistory, "读取历史数据", "Read history data"},
    {"tab system parameters", &CMainTexts::m_strTabSysPara, "读取系统参数",
     "Read system parameters"},
    {"tab graphic", &CMainTexts::m_strTabGraphic, "图形数据", "Graphic data"},
    {"column no", &CMainTexts::m_strColNo, "No.", "No."},
    {"column wavelength", &CMainTexts::m_strColWavelength, "波长", "Wavelength"},
    {"column linear", &CMainTexts::m_strColLinear, "线性功率", "Linear power"},
    {"column log", &CMainTexts::m_strColLog, "对数功率(dBm)", "Logarithm power(dBm)"},
    {"column test time", &CMainTexts::m_strColTestTime, "测试时间", "Test time"},
    {"column description", &CMainTexts::m_strColDescription, "备注", "Description"},
    {"column wavelength calibration", &CMainTexts::m_strColWlCal, "波长校准值",
     "Wavelength calibration value"},
};

// The index is the range number, 0 to 7. The test loops over eight entries, so this table and the
// English one must keep that length and order.
const char* const kRangeChinese[] = {"量程0校准值", "量程1校准值", "量程2校准值", "量程3校准值",
                                     "量程4校准值", "量程5校准值", "量程6校准值", "量程7校准值"};
const char* const kRangeEnglish[] = {"Range 0 calibration value", "Range 1 calibration value",
                                     "Range 2 calibration value", "Range 3 calibration value",
                                     "Range 4 calibration value", "Range 5 calibration value",
                                     "Range 6 calibration value", "Range 7 calibration value"};

// The texts that differ between the branded and the generic variant of a language.
const struct {
    // Passed to both loaders. IsChinese turns it into the choice of column: LANG_CN_GENERIC reads
    // the Chinese literals and LANG_EN_BRANDED the English ones.
    UiLanguage language;
    const char* reportTitle;
    // The branded prefixes end in a full-width colon, in English too, and the generic ones in an
    // ASCII colon and a space. The two look alike in an editor, so take care when retyping them.
    const char* askDeleteItem;
} kVariants[] = {
    {LANG_CN_BRANDED, "卡文光功率计测试报告", "确定要删除数据条目："},
    {LANG_EN_BRANDED, "Kavrin Optical Power Meter Test  Report",
     "Are you sure to delete the item："},
    {LANG_CN_GENERIC, "光功率计测试报告", "确定要删除数据条目: "},
    {LANG_EN_GENERIC, "Optical Power Meter Test  Report", "Are you sure to delete the item: "},
};

// The same idea as MainLiteral. It needs its own type because a pointer to a member of CPageTexts
// cannot hold a member of CMainTexts.
struct PageLiteral {
    const char* name;
    QByteArray CPageTexts::*member;
    const char* chinese;
    const char* english;
};

// Several wordings repeat those of the main window. They are written out again and not shared, so
// a change in only one of the program's two tables is noticed.
const PageLiteral kPage[] = {
    {"caption", &CPageTexts::m_strMsgCaption, "信息提示", "Massage prompt"},
    {"set ok", &CPageTexts::m_strMsgSetOk, "设置成功", "Set up successful"},
    {"history end", &CPageTexts::m_strMsgHistoryEnd, "历史数据读取结束",
     "History data reading finished"},
    {"deleted", &CPageTexts::m_strMsgDeleted, "数据已成功删除", "Deleted successfully"},
    {"no data", &CPageTexts::m_strMsgNoData, "无数据可下载", "No data available for download"},
};

TEST(MessageTextLiterals, EveryMainTextInEveryLanguage) {
    for (const auto& v : kVariants) {
        // The cast prints the variant as a number. Together with the name traced in the inner
        // loop, a failure tells both the variant and the text.
        SCOPED_TRACE(static_cast<int>(v.language));
        const bool chinese = IsChinese(v.language);
        // Loaded once per variant, and all the checks in this pass read from this one object.
        const CMainTexts t = LoadMainTexts(v.language);
        for (const MainLiteral& l : kMain) {
            SCOPED_TRACE(l.name);
            // The expression reads as t.*(l.member), since the dot binds tighter. The loaded bytes
            // are GBK and the literals UTF-8, so both sides are turned into a QString first, which
            // also makes a failure readable.
            EXPECT_EQ(gbk::ToUnicode(t.*l.member),
                      QString::fromUtf8(chinese ? l.chinese : l.english));
        }
        for (int range = 0; range < 8; ++range)
            EXPECT_EQ(gbk::ToUnicode(t.m_strColRangeCal[range]),
                      QString::fromUtf8(chinese ? kRangeChinese[range] : kRangeEnglish[range]));
        // These two come from the variant's own row and not from the language column, because the
        // branded and the generic texts differ.
        EXPECT_EQ(gbk::ToUnicode(t.m_strReportTitle), QString::fromUtf8(v.reportTitle));
        EXPECT_EQ(gbk::ToUnicode(t.m_strAskDeleteItem), QString::fromUtf8(v.askDeleteItem));
    }
}

TEST(MessageTextLiterals, EveryPageTextInEveryLanguage) {
    for (const auto& v : kVariants) {
        SCOPED_TRACE(static_cast<int>(v.language));
        const CPageTexts t = LoadPageTexts(v.language);
        for (const PageLiteral& l : kPage) {
            SCOPED_TRACE(l.name);
            // Page texts do not vary between branded and generic, so the language alone picks the
            // literal and no extra columns are needed.
            EXPECT_EQ(gbk::ToUnicode(t.*l.member),
                      QString::fromUtf8(IsChinese(v.language) ? l.chinese : l.english));
        }
    }
}

} // namespace

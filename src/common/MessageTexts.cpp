#include "common/MessageTexts.h"

#include "text/GbkCodec.h"

#include <QString>

namespace {

// The texts shared by both variants of one language, as UTF-8 source text.
struct MainSource {
    const char* caption;
    const char* askExit;
    const char* connectFirst;
    const char* waitHistory;
    const char* receivingHistory;
    const char* historyFinished;
    const char* noData;
    const char* askDeleteAll;
    const char* selectItem;
    const char* nothingToDelete;
    const char* deleted;
    const char* pleaseConnect;
    const char* connectFailed;
    const char* connected;
    const char* disconnected;
    const char* disconnectedLong;
    const char* tabTextData;
    const char* tabRealTime;
    const char* tabHistory;
    const char* tabSysPara;
    const char* tabGraphic;
    const char* colNo;
    const char* colWavelength;
    const char* colLinear;
    const char* colLog;
    const char* colTestTime;
    const char* colDescription;
    const char* colWlCal;
    const char* colRangeCal; // "%1" stands for the range digit 0..7
};

constexpr MainSource kChineseMain{
    .caption = "信息提示",
    .askExit = "您确定退出应用程序",
    .connectFirst = "请先建立连接",
    .waitHistory = "请等待历史数据接收完毕",
    .receivingHistory = "正在接收历史数据...",
    .historyFinished = "历史数据读取结束",
    .noData = "无数据可下载",
    .askDeleteAll = "您确定要删除所有数据",
    .selectItem = "请选择要删除的条目！",
    .nothingToDelete = "没有历史数据可删除",
    .deleted = "数据已成功删除",
    .pleaseConnect = "请连接设备",
    .connectFailed = "连接失败",
    .connected = "设备已连接",
    .disconnected = "设备已断开",
    .disconnectedLong = "设备已断开,请检查仪表是否自动关机后重新连接",
    .tabTextData = "文本数据",
    .tabRealTime = "读取实时数据",
    .tabHistory = "读取历史数据",
    .tabSysPara = "读取系统参数",
    .tabGraphic = "图形数据",
    .colNo = "No.",
    .colWavelength = "波长",
    .colLinear = "线性功率",
    .colLog = "对数功率(dBm)",
    .colTestTime = "测试时间",
    .colDescription = "备注",
    .colWlCal = "波长校准值",
    .colRangeCal = "量程%1校准值",
};

constexpr MainSource kEnglishMain{
    .caption = "Massage prompt",
    .askExit = "Are you sure to exit the application?",
    .connectFirst = "Please connect first",
    .waitHistory = "Please wait till history data completely received",
    .receivingHistory = "Receiving history data",
    .historyFinished = "History data reading finished",
    .noData = "No data available for download",
    .askDeleteAll = "Are you sure to delete all History data?",
    .selectItem = "Please select you want to delete Item",
    .nothingToDelete = "There is no historical data can be deleted",
    .deleted = "Deleted successfully",
    .pleaseConnect = "please connect the equipment first",
    .connectFailed = "Connecting failed",
    .connected = "Equipment connected",
    .disconnected = "Equipment disconnected",
    .disconnectedLong =
        "Equipment disconnected,Please check whether the equipment auto off and Re-connect",
    .tabTextData = "Text data",
    .tabRealTime = "Read real-time data",
    .tabHistory = "Read history data",
    .tabSysPara = "Read system parameters",
    .tabGraphic = "Graphic data",
    .colNo = "No.",
    .colWavelength = "Wavelength",
    .colLinear = "Linear power",
    .colLog = "Logarithm power(dBm)",
    .colTestTime = "Test time",
    .colDescription = "Description",
    .colWlCal = "Wavelength calibration value",
    .colRangeCal = "Range %1 calibration value",
};

// The texts that differ between the branded and the generic variant.
struct VariantSource {
    const char* reportTitle;
    const char* askDeleteItem;
};

// Indexed by UiLanguage. The branded delete prefixes end with a full-width colon, the generic
// ones with an ASCII colon and a space; the English titles have two spaces before "Report".
constexpr VariantSource kVariants[] = {
    {"卡文光功率计测试报告", "确定要删除数据条目："},
    {"Kavrin Optical Power Meter Test  Report", "Are you sure to delete the item："},
    {"光功率计测试报告", "确定要删除数据条目: "},
    {"Optical Power Meter Test  Report", "Are you sure to delete the item: "},
};

struct PageSource {
    const char* caption;
    const char* setOk;
    const char* historyEnd;
    const char* deleted;
    const char* noData;
};

constexpr PageSource kChinesePage{"信息提示", "设置成功", "历史数据读取结束", "数据已成功删除",
                                  "无数据可下载"};
constexpr PageSource kEnglishPage{"Massage prompt", "Set up successful",
                                  "History data reading finished", "Deleted successfully",
                                  "No data available for download"};

bool IsKnown(UiLanguage language) {
    return IsChinese(language) || IsEnglish(language);
}

} // namespace

CMainTexts LoadMainTexts(UiLanguage language) {
    CMainTexts t;
    if (!IsKnown(language))
        return t;
    const MainSource& s = IsChinese(language) ? kChineseMain : kEnglishMain;
    t.m_strCaption = gbk::FromUtf8(s.caption);
    t.m_strAskExit = gbk::FromUtf8(s.askExit);
    t.m_strConnectFirst = gbk::FromUtf8(s.connectFirst);
    t.m_strWaitHistory = gbk::FromUtf8(s.waitHistory);
    t.m_strReceivingHistory = gbk::FromUtf8(s.receivingHistory);
    t.m_strHistoryFinished = gbk::FromUtf8(s.historyFinished);
    t.m_strNoData = gbk::FromUtf8(s.noData);
    t.m_strAskDeleteAll = gbk::FromUtf8(s.askDeleteAll);
    t.m_strSelectItem = gbk::FromUtf8(s.selectItem);
    t.m_strNothingToDelete = gbk::FromUtf8(s.nothingToDelete);
    t.m_strDeleted = gbk::FromUtf8(s.deleted);
    t.m_strPleaseConnect = gbk::FromUtf8(s.pleaseConnect);
    t.m_strConnectFailed = gbk::FromUtf8(s.connectFailed);
    t.m_strConnected = gbk::FromUtf8(s.connected);
    t.m_strDisconnected = gbk::FromUtf8(s.disconnected);
    t.m_strDisconnectedLong = gbk::FromUtf8(s.disconnectedLong);
    t.m_strTabTextData = gbk::FromUtf8(s.tabTextData);
    t.m_strTabRealTime = gbk::FromUtf8(s.tabRealTime);
    t.m_strTabHistory = gbk::FromUtf8(s.tabHistory);
    t.m_strTabSysPara = gbk::FromUtf8(s.tabSysPara);
    t.m_strTabGraphic = gbk::FromUtf8(s.tabGraphic);
    t.m_strColNo = gbk::FromUtf8(s.colNo);
    t.m_strColWavelength = gbk::FromUtf8(s.colWavelength);
    t.m_strColLinear = gbk::FromUtf8(s.colLinear);
    t.m_strColLog = gbk::FromUtf8(s.colLog);
    t.m_strColTestTime = gbk::FromUtf8(s.colTestTime);
    t.m_strColDescription = gbk::FromUtf8(s.colDescription);
    t.m_strColWlCal = gbk::FromUtf8(s.colWlCal);
    const QString rangeCal = QString::fromUtf8(s.colRangeCal);
    for (int range = 0; range < static_cast<int>(t.m_strColRangeCal.size()); ++range)
        t.m_strColRangeCal[range] = gbk::FromUnicode(rangeCal.arg(range));
    const VariantSource& v = kVariants[language];
    t.m_strReportTitle = gbk::FromUtf8(v.reportTitle);
    t.m_strAskDeleteItem = gbk::FromUtf8(v.askDeleteItem);
    return t;
}

CPageTexts LoadPageTexts(UiLanguage language) {
    CPageTexts t;
    if (!IsKnown(language))
        return t;
    const PageSource& s = IsChinese(language) ? kChinesePage : kEnglishPage;
    t.m_strMsgCaption = gbk::FromUtf8(s.caption);
    t.m_strMsgSetOk = gbk::FromUtf8(s.setOk);
    t.m_strMsgHistoryEnd = gbk::FromUtf8(s.historyEnd);
    t.m_strMsgDeleted = gbk::FromUtf8(s.deleted);
    t.m_strMsgNoData = gbk::FromUtf8(s.noData);
    return t;
}

// ---- The file commands' questions and notices ----

namespace {

struct FileSource {
    const char* askReplace;
    const char* nothingToSave;
    const char* paramsNotSaved;
};

constexpr FileSource kChineseFile{
    .askReplace = "%1 已存在。\n要替换它吗？",
    .nothingToSave = "没有可保存的数据。",
    .paramsNotSaved = "系统参数不能保存为数据文件，请使用导出保存。",
};

constexpr FileSource kEnglishFile{
    .askReplace = "%1 already exists.\nDo you want to replace it?",
    .nothingToSave = "There is no data to save.",
    .paramsNotSaved = "System parameters are not saved as a data file; use Export to keep them.",
};

} // namespace

CFileTexts LoadFileTexts(UiLanguage language) {
    const FileSource& s = IsChinese(language) ? kChineseFile : kEnglishFile;
    CFileTexts t;
    t.m_strAskReplace = gbk::FromUtf8(s.askReplace);
    t.m_strNothingToSave = gbk::FromUtf8(s.nothingToSave);
    t.m_strParamsNotSaved = gbk::FromUtf8(s.paramsNotSaved);
    return t;
}

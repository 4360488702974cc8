/*
 * Checks the texts loaded for the main window, the text data page and the file commands, for each
 * of the four variants and for an unset language. Lists of pointers to members let one loop visit
 * many texts, so rules such as "not empty" or "same in both variants" are applied field by field.
 * Expected words are written in UTF-8 and either converted to GBK or compared with decoded text,
 * while a few tests spell out the stored bytes. An unset language leaves main and page texts empty
 * but gives the file texts in English.
 */
#include "common/MessageTexts.h"
#include "text/GbkCodec.h"

#include "TestBytes.h"

#include <gtest/gtest.h>

namespace {

using testsupport::Bytes;

using MainMember = QByteArray CMainTexts::*;
using PageMember = QByteArray CPageTexts::*;

// Every single text of the main window (the eight range titles are checked on their own).
const MainMember kMainMembers[] = {
    &CMainTexts::m_strCaption,
    &CMainTexts::m_strAskExit,
    &CMainTexts::m_strConnectFirst,
    &CMainTexts::m_strWaitHistory,
    &CMainTexts::m_strReceivingHistory,
    &CMainTexts::m_strHistoryFinished,
    &CMainTexts::m_strNoData,
    &CMainTexts::m_strAskDeleteAll,
    &CMainTexts::m_strAskDeleteItem,
    &CMainTexts::m_strSelectItem,
    &CMainTexts::m_strNothingToDelete,
    &CMainTexts::m_strDeleted,
    &CMainTexts::m_strPleaseConnect,
    &CMainTexts::m_strConnectFailed,
    &CMainTexts::m_strConnected,
    &CMainTexts::m_strDisconnected,
    &CMainTexts::m_strDisconnectedLong,
    &CMainTexts::m_strTabTextData,
    &CMainTexts::m_strTabRealTime,
    &CMainTexts::m_strTabHistory,
    &CMainTexts::m_strTabSysPara,
    &CMainTexts::m_strTabGraphic,
    &CMainTexts::m_strColNo,
    &CMainTexts::m_strColWavelength,
    &CMainTexts::m_strColLinear,
    &CMainTexts::m_strColLog,
    &CMainTexts::m_strColTestTime,
    &CMainTexts::m_strColDescription,
    &CMainTexts::m_strColWlCal,
    &CMainTexts::m_strReportTitle,
};

// Used for the check that no page text is empty. A text added to CPageTexts needs an entry here to
// be covered by it.
const PageMember kPageMembers[] = {
    &CPageTexts::m_strMsgCaption, &CPageTexts::m_strMsgSetOk,  &CPageTexts::m_strMsgHistoryEnd,
    &CPageTexts::m_strMsgDeleted, &CPageTexts::m_strMsgNoData,
};

// The variants that have texts. LANG_UNSET is left out because the loops over this list demand
// texts that are not empty.
constexpr UiLanguage kVariants[] = {LANG_CN_BRANDED, LANG_EN_BRANDED, LANG_CN_GENERIC,
                                    LANG_EN_GENERIC};

// Picks texts where variants or languages differ or where punctuation is easily lost, such as the
// full-width colon and the double blank in the English report title.
TEST(MainTexts, SpotChecksByVariant) {
    const struct {
        UiLanguage language;
        MainMember member;
        const char* utf8;
    } cases[] = {
        {LANG_CN_BRANDED, &CMainTexts::m_strReportTitle, "卡文光功率计测试报告"},
        {LANG_CN_BRANDED, &CMainTexts::m_strAskDeleteItem, "确定要删除数据条目："},
        {LANG_CN_BRANDED, &CMainTexts::m_strCaption, "信息提示"},
        {LANG_CN_BRANDED, &CMainTexts::m_strDisconnectedLong,
         "设备已断开,请检查仪表是否自动关机后重新连接"},
        {LANG_CN_BRANDED, &CMainTexts::m_strReceivingHistory, "正在接收历史数据..."},
        {LANG_CN_BRANDED, &CMainTexts::m_strSelectItem, "请选择要删除的条目！"},
        {LANG_EN_BRANDED, &CMainTexts::m_strReportTitle, "Kavrin Optical Power Meter Test  Report"},
        {LANG_EN_BRANDED, &CMainTexts::m_strAskDeleteItem, "Are you sure to delete the item："},
        {LANG_EN_BRANDED, &CMainTexts::m_strCaption, "Massage prompt"},
        {LANG_EN_BRANDED, &CMainTexts::m_strPleaseConnect, "please connect the equipment first"},
        {LANG_EN_BRANDED, &CMainTexts::m_strDisconnectedLong,
         "Equipment disconnected,Please check whether the equipment auto off and Re-connect"},
        {LANG_CN_GENERIC, &CMainTexts::m_strReportTitle, "光功率计测试报告"},
        {LANG_CN_GENERIC, &CMainTexts::m_strAskDeleteItem, "确定要删除数据条目: "},
        {LANG_CN_GENERIC, &CMainTexts::m_strColLog, "对数功率(dBm)"},
        {LANG_CN_GENERIC, &CMainTexts::m_strColNo, "No."},
        {LANG_EN_GENERIC, &CMainTexts::m_strReportTitle, "Optical Power Meter Test  Report"},
        {LANG_EN_GENERIC, &CMainTexts::m_strAskDeleteItem, "Are you sure to delete the item: "},
        {LANG_EN_GENERIC, &CMainTexts::m_strCaption, "Massage prompt"},
        {LANG_EN_GENERIC, &CMainTexts::m_strColLog, "Logarithm power(dBm)"},
        {LANG_EN_GENERIC, &CMainTexts::m_strAskExit, "Are you sure to exit the application?"},
        {LANG_EN_GENERIC, &CMainTexts::m_strReceivingHistory, "Receiving history data"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.utf8);
        // The loaded object is a temporary that lives until the end of the whole statement, so
        // reading a member from it directly is fine. Expected words are converted to GBK, and the
        // comparison is of bytes.
        EXPECT_EQ(LoadMainTexts(c.language).*c.member, gbk::FromUtf8(c.utf8));
    }
}

TEST(MainTexts, DeleteQuestionForOneRecord) {
    // The question is the prefix, the record number and " ?".
    const CMainTexts en = LoadMainTexts(LANG_EN_GENERIC);
    // The blank before the 5 belongs to the generic prefix. Trimming the prefix would give "item:5
    // ?" and fail here.
    EXPECT_EQ(en.m_strAskDeleteItem + "5" + " ?",
              QByteArray("Are you sure to delete the item: 5 ?"));
    // The branded prefixes end in the full-width colon, A3 BA in GBK, with no space after it.
    for (UiLanguage l : {LANG_CN_BRANDED, LANG_EN_BRANDED}) {
        SCOPED_TRACE(l);
        // Checking the last two bytes settles both points at once: a blank after the colon would
        // itself be the last byte.
        EXPECT_TRUE(LoadMainTexts(l).m_strAskDeleteItem.endsWith(Bytes({0xA3, 0xBA})));
    }
}

TEST(MainTexts, RangeCalibrationTitles) {
    // One language is taken from the generic and the other from the branded variant. The test
    // further down that compares variants shows that the range titles do not depend on that
    // choice.
    const CMainTexts cn = LoadMainTexts(LANG_CN_GENERIC);
    const CMainTexts en = LoadMainTexts(LANG_EN_BRANDED);
    for (int range = 0; range < 8; ++range) {
        SCOPED_TRACE(range);
        // The expected title is built from the range number, so a title stored under the wrong
        // index fails even if all eight texts are present.
        EXPECT_EQ(cn.m_strColRangeCal[range],
                  gbk::FromUnicode(QStringLiteral("量程%1校准值").arg(range)));
        EXPECT_EQ(en.m_strColRangeCal[range],
                  QByteArray("Range ") + QByteArray::number(range) + " calibration value");
    }
    // GBK bytes of the first title: 量 程 0 校 准 值.
    EXPECT_EQ(cn.m_strColRangeCal[0],
              Bytes({0xC1, 0xBF, 0xB3, 0xCC, 0x30, 0xD0, 0xA3, 0xD7, 0xBC, 0xD6, 0xB5}));
}

// Spells the bytes out instead of converting the expected words. A mistake in the codec that
// affected the loaded and the expected text alike would cancel out in the other tests but shows
// here. Every character takes two bytes, so the caption of four characters has eight.
TEST(MainTexts, StoredAsGbk) {
    // 信息提示
    EXPECT_EQ(LoadMainTexts(LANG_CN_BRANDED).m_strCaption,
              Bytes({0xD0, 0xC5, 0xCF, 0xA2, 0xCC, 0xE1, 0xCA, 0xBE}));
    // 光功率计测试报告
    EXPECT_EQ(LoadMainTexts(LANG_CN_GENERIC).m_strReportTitle,
              Bytes({0xB9, 0xE2, 0xB9, 0xA6, 0xC2, 0xCA, 0xBC, 0xC6, 0xB2, 0xE2, 0xCA, 0xD4, 0xB1,
                     0xA8, 0xB8, 0xE6}));
    // Goes the other way, from the stored bytes back to characters.
    EXPECT_EQ(gbk::ToUnicode(LoadMainTexts(LANG_CN_GENERIC).m_strTabGraphic),
              QStringLiteral("图形数据"));
}

TEST(MainTexts, EveryTextSetForTheFourVariantsAndEmptyWhenUnset) {
    for (UiLanguage l : kVariants) {
        SCOPED_TRACE(l);
        const CMainTexts t = LoadMainTexts(l);
        for (MainMember m : kMainMembers)
            EXPECT_FALSE((t.*m).isEmpty());
        for (const QByteArray& title : t.m_strColRangeCal)
            EXPECT_FALSE(title.isEmpty());
    }
    // The numbers -1 and 7 get into the enum only by a cast. Like LANG_UNSET they must leave each
    // text empty and not fall back to some language.
    for (UiLanguage l : {LANG_UNSET, static_cast<UiLanguage>(-1), static_cast<UiLanguage>(7)}) {
        SCOPED_TRACE(l);
        const CMainTexts t = LoadMainTexts(l);
        for (MainMember m : kMainMembers)
            EXPECT_TRUE((t.*m).isEmpty());
        for (const QByteArray& title : t.m_strColRangeCal)
            EXPECT_TRUE(title.isEmpty());
    }
}

TEST(MainTexts, VariantsOfOneLanguageDifferOnlyInTitleAndDeletePrefix) {
    // Pairs the branded with the generic variant of the same language, so the differences found
    // below come from the variant alone.
    for (auto [branded, generic] : {std::pair{LANG_CN_BRANDED, LANG_CN_GENERIC},
                                    std::pair{LANG_EN_BRANDED, LANG_EN_GENERIC}}) {
        SCOPED_TRACE(branded);
        const CMainTexts a = LoadMainTexts(branded);
        const CMainTexts b = LoadMainTexts(generic);
        for (MainMember m : kMainMembers) {
            // Pointers to members compare equal only for the same member, so exactly these two
            // texts are held to be different and the others to be equal. A text that is to vary by
            // variant in future has to be added to this condition.
            if (m == &CMainTexts::m_strReportTitle || m == &CMainTexts::m_strAskDeleteItem)
                EXPECT_NE(a.*m, b.*m);
            else
                EXPECT_EQ(a.*m, b.*m);
        }
        EXPECT_EQ(a.m_strColRangeCal, b.m_strColRangeCal);
    }
    // Chinese and English share no text but the "No." column title.
    const CMainTexts cn = LoadMainTexts(LANG_CN_BRANDED);
    const CMainTexts en = LoadMainTexts(LANG_EN_BRANDED);
    for (MainMember m : kMainMembers) {
        // The exception is demanded and not just allowed: if the "No." title were translated, the
        // equality check would fail.
        if (m == &CMainTexts::m_strColNo)
            EXPECT_EQ(cn.*m, en.*m);
        else
            EXPECT_NE(cn.*m, en.*m);
    }
}

// Expects branded and generic to give the same page texts, and an unset language to give five
// empty ones.
TEST(PageTexts, ByLanguage) {
    const struct {
        UiLanguage language;
        const char* caption;
        const char* setOk;
        const char* historyEnd;
        const char* deleted;
        const char* noData;
    } cases[] = {
        {LANG_CN_BRANDED, "信息提示", "设置成功", "历史数据读取结束", "数据已成功删除",
         "无数据可下载"},
        {LANG_CN_GENERIC, "信息提示", "设置成功", "历史数据读取结束", "数据已成功删除",
         "无数据可下载"},
        {LANG_EN_BRANDED, "Massage prompt", "Set up successful", "History data reading finished",
         "Deleted successfully", "No data available for download"},
        {LANG_EN_GENERIC, "Massage prompt", "Set up successful", "History data reading finished",
         "Deleted successfully", "No data available for download"},
        {LANG_UNSET, "", "", "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        const CPageTexts t = LoadPageTexts(c.language);
        // The conversion also serves the unset row, where an empty literal has to match an empty
        // text.
        EXPECT_EQ(t.m_strMsgCaption, gbk::FromUtf8(c.caption));
        EXPECT_EQ(t.m_strMsgSetOk, gbk::FromUtf8(c.setOk));
        EXPECT_EQ(t.m_strMsgHistoryEnd, gbk::FromUtf8(c.historyEnd));
        EXPECT_EQ(t.m_strMsgDeleted, gbk::FromUtf8(c.deleted));
        EXPECT_EQ(t.m_strMsgNoData, gbk::FromUtf8(c.noData));
    }
    // The page and the main window show the same words for the same events.
    for (UiLanguage l : kVariants) {
        SCOPED_TRACE(l);
        const CPageTexts p = LoadPageTexts(l);
        const CMainTexts m = LoadMainTexts(l);
        // Compares the two loaders with each other and not with literals, so the same event cannot
        // be worded differently in the two places. The "set up successful" text has no partner in
        // this comparison and is covered by the table above and the check for empty texts.
        EXPECT_EQ(p.m_strMsgCaption, m.m_strCaption);
        EXPECT_EQ(p.m_strMsgHistoryEnd, m.m_strHistoryFinished);
        EXPECT_EQ(p.m_strMsgDeleted, m.m_strDeleted);
        EXPECT_EQ(p.m_strMsgNoData, m.m_strNoData);
        for (PageMember pm : kPageMembers)
            EXPECT_FALSE((p.*pm).isEmpty());
    }
}

// The file commands' questions and notices: Chinese for the Chinese variants, English for the
// English ones and for an unset language (a question is never blank).
TEST(FileTexts, BothLanguagesAsLiterals) {
    const struct {
        UiLanguage language;
        // The %1 is a placeholder that must survive in the loaded text, and so must the line break
        // after the first sentence. Both are part of the comparison.
        const char* askReplace;
        const char* nothingToSave;
        const char* paramsNotSaved;
    } cases[] = {
        {LANG_CN_BRANDED, "%1 已存在。\n要替换它吗？", "没有可保存的数据。",
         "系统参数不能保存为数据文件，请使用导出保存。"},
        {LANG_CN_GENERIC, "%1 已存在。\n要替换它吗？", "没有可保存的数据。",
         "系统参数不能保存为数据文件，请使用导出保存。"},
        {LANG_EN_BRANDED, "%1 already exists.\nDo you want to replace it?",
         "There is no data to save.",
         "System parameters are not saved as a data file; use Export to keep them."},
        {LANG_EN_GENERIC, "%1 already exists.\nDo you want to replace it?",
         "There is no data to save.",
         "System parameters are not saved as a data file; use Export to keep them."},
        {LANG_UNSET, "%1 already exists.\nDo you want to replace it?", "There is no data to save.",
         "System parameters are not saved as a data file; use Export to keep them."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        const CFileTexts t = LoadFileTexts(c.language);
        // Decoded before comparing, so that a failure prints readable words. The Chinese texts use
        // full-width punctuation, and an ASCII question mark in its place would not match.
        EXPECT_EQ(gbk::ToUnicode(t.m_strAskReplace), QString::fromUtf8(c.askReplace));
        EXPECT_EQ(gbk::ToUnicode(t.m_strNothingToSave), QString::fromUtf8(c.nothingToSave));
        EXPECT_EQ(gbk::ToUnicode(t.m_strParamsNotSaved), QString::fromUtf8(c.paramsNotSaved));
    }
}

} // namespace

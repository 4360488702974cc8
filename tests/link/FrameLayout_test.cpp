#include "link/FrameLayout.h"

#include <gtest/gtest.h>
#include <set>
#include <vector>

namespace {

std::vector<int> MenuIds(std::span<const MenuLayout> bar) {
    std::vector<int> ids;
    for (const MenuLayout& m : bar)
        for (const MenuItemLayout& item : m.items)
            ids.push_back(item.id);
    return ids;
}

TEST(FrameLayout, MenuBarsHaveTheirTitlesIdsAndKeyNames) {
    const std::span<const MenuLayout> cn = ChineseMenuBar();
    const std::span<const MenuLayout> en = EnglishMenuBar();
    ASSERT_EQ(cn.size(), 4u);
    ASSERT_EQ(en.size(), 4u);
    const char* cnTitles[] = {"文件(&F)", "读取(&R)", "设置(&V)", "帮助(&H)"};
    const char* enTitles[] = {"File(&F)", "Read(&R)", "Set(&V)", "Help(&H)"};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_STREQ(cn[i].title, cnTitles[i]);
        EXPECT_STREQ(en[i].title, enTitles[i]);
    }
    // The original items, the results library and the team sync after Print, and after Set
    // clock the added separator, Pass/fail limits and the team server.
    EXPECT_EQ(MenuIds(cn),
              (std::vector<int>{32794, 109, 32776, 32777, 32900, 32901, 0, 57665, 32803, 32806,
                                32807, 32800, 0, 32841, 32902, 32775, 32783, 32840}));
    EXPECT_EQ(MenuIds(en),
              (std::vector<int>{32794, 109, 32776, 32777, 32900, 32901, 0, 57665, 61454, 61455,
                                61456, 32800, 0, 32841, 32902, 32775, 32783, 32840}));
    EXPECT_STREQ(en[0].items[4].text, "Results library...(&L)");
    EXPECT_STREQ(cn[0].items[4].text, "测试结果库...(&L)");
    EXPECT_STREQ(en[2].items[2].text, "Pass/fail limits...");
    EXPECT_STREQ(cn[2].items[2].text, "合格判定门限(&L)...");

    // Texts exactly as they are shown, typos and key names included.
    EXPECT_STREQ(en[0].items[2].text, "Export.(&E)\tCtrl+E");
    EXPECT_STREQ(en[0].items[7].text, "Exit...(&E)\tCtrl+E");
    // The team server: File -> Sync with team server, Set -> Team server...
    EXPECT_STREQ(en[0].items[5].text, "Sync with team server");
    EXPECT_STREQ(cn[0].items[5].text, "与团队服务器同步(&T)");
    EXPECT_STREQ(en[2].items[3].text, "Team server...");
    EXPECT_STREQ(cn[2].items[3].text, "团队服务器(&T)...");
    EXPECT_STREQ(en[1].items[0].text, "ReadHistroyData(&W)\tCtrl+W");
    EXPECT_STREQ(en[3].items[1].text, "Help(&G)\tCtrl+G");
    EXPECT_STREQ(cn[1].items[0].text, "读取历史数据(&W)\tCtrl+W");
    EXPECT_STREQ(cn[3].items[1].text, "帮助内容(&G)\tCtrl+G");
    // The connection check closes both Help menus; it and the pass/fail limits name no key.
    EXPECT_STREQ(en[3].items[2].text, "Connection check(&C)");
    EXPECT_STREQ(cn[3].items[2].text, "连接检查(&C)");
    const std::set<int> added = {ID_HELP_CONNECTION_CHECK, ID_SET_LIMITS, ID_RESULTS_LIBRARY,
                                 ID_TEAM_SYNC, ID_TEAM_SERVER};
    for (auto bar : {cn, en})
        for (const MenuLayout& m : bar)
            for (const MenuItemLayout& item : m.items)
                EXPECT_EQ(item.id == ID_SEPARATOR || added.count(item.id) > 0,
                          QString::fromUtf8(item.text).indexOf('\t') < 0)
                    << item.text;
}

TEST(FrameLayout, MenusOfBothLanguagesLeadToTheSameCommands) {
    const std::vector<int> cn = MenuIds(ChineseMenuBar());
    const std::vector<int> en = MenuIds(EnglishMenuBar());
    ASSERT_EQ(cn.size(), en.size());
    for (size_t i = 0; i < cn.size(); ++i) {
        EXPECT_EQ(CommandForId(cn[i]), CommandForId(en[i])) << cn[i] << " " << en[i];
        EXPECT_EQ(cn[i] == ID_SEPARATOR, CommandForId(cn[i]) == FrameCommand::None);
    }
}

TEST(FrameLayout, ToolbarsHaveSeparatorsAtThreeFiveAndTen) {
    for (const auto* bar : {&ChineseToolbar(), &EnglishToolbar()}) {
        for (int i = 0; i < kToolbarPositions; ++i)
            EXPECT_EQ((*bar)[i].separator, i == 3 || i == 5 || i == 10) << i;
    }
}

TEST(FrameLayout, EnglishToolbarLabelsAndIds) {
    std::vector<std::string> labels;
    std::vector<int> ids;
    for (const ToolbarPosition& p : EnglishToolbar()) {
        if (p.separator)
            continue;
        labels.emplace_back(p.label);
        ids.push_back(p.id);
    }
    EXPECT_EQ(labels,
              (std::vector<std::string>{"HistroyData", "DelSelected", "DeleteAll", "SetClock",
                                        "Save", "Export", "Print", "Exit", "Link", "LinkStatus"}));
    EXPECT_EQ(ids, (std::vector<int>{61454, 61456, 61455, 61453, 61448, 32776, 32777, 61459, 61460,
                                     32795}));
}

TEST(FrameLayout, ChineseToolbarLabelsAndIds) {
    const auto& bar = ChineseToolbar();
    EXPECT_EQ(bar[0].id, 32803); // Read history
    EXPECT_EQ(bar[6].id, 109);   // Save
    EXPECT_EQ(bar[9].id, 57665); // Exit
    EXPECT_EQ(bar[11].id, 32808);
    EXPECT_STREQ(bar[0].label, "历史数据");
    EXPECT_STREQ(bar[1].label, "删除单项");
    EXPECT_STREQ(bar[2].label, "删除全部");
    EXPECT_STREQ(bar[4].label, "设置时钟");
    EXPECT_STREQ(bar[11].label, "设备连接");
    EXPECT_STREQ(bar[12].label, "连接状态");
}

TEST(FrameLayout, ToolbarsOfBothLanguagesLeadToTheSameCommandsAndImages) {
    const auto& cn = ChineseToolbar();
    const auto& en = EnglishToolbar();
    for (int i = 0; i < kToolbarPositions; ++i) {
        EXPECT_EQ(CommandForId(cn[i].id), CommandForId(en[i].id)) << i;
        EXPECT_EQ(cn[i].image, en[i].image) << i;
    }
    EXPECT_EQ(CommandForId(cn[kLinkStatusPosition].id), FrameCommand::LinkStatus);
}

TEST(FrameLayout, ButtonImagesComeFromTheirIconResources) {
    // Position -> icon resource of its image (0 for separators).
    const int expected[kToolbarPositions] = {150, 182, 156, 0, 148, 0,  157,
                                             178, 177, 155, 0, 161, 164};
    for (int i = 0; i < kToolbarPositions; ++i) {
        const ToolbarPosition& p = ChineseToolbar()[i];
        EXPECT_EQ(p.separator ? 0 : kImageListIcons.at(p.image), expected[i]) << i;
    }
    // The LinkStatus pictures: unknown, connected, disconnected.
    EXPECT_EQ(kImageListIcons.at(15), 164);
    EXPECT_EQ(kImageListIcons.at(17), 166);
    EXPECT_EQ(kImageListIcons.at(18), 167);
}

TEST(FrameLayout, CommandPromptsSplitIntoStatusTextAndToolTip) {
    struct Case {
        int id;
        const char* status;
        const char* tip;
    };
    const Case cases[] = {
        {109, "Save File", " Save"},
        {32794, "Open File ", " Open"},
        {32807, "删除单项", "删除单项"},
        {32808, "设备连接", "设备连接"},
        {57665, "Exit", " Exit"},
        {61448, "Save current data", "Save current data"},
        {61453, "Set clock", "Set clock"},
        {61454, "Read histroy data ", " Read Histroy Data"},
        {61455, "Delete All", "Delete All"},
        {61456, "Delete Selected", "Delete Selected"},
        {61459, "Exit", "Exit"},
        {61460, "Link the equipment", "Link the equipment"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(PromptStatusText(c.id), QString::fromUtf8(c.status));
        EXPECT_EQ(PromptToolTip(c.id), QString::fromUtf8(c.tip));
    }
    for (int id : {32803, 32806, 32800, 32776, 32777, 32795, 32775, 32783}) {
        EXPECT_TRUE(CommandPrompt(id).isEmpty()) << id;
        EXPECT_TRUE(PromptStatusText(id).isEmpty()) << id;
        EXPECT_TRUE(PromptToolTip(id).isEmpty()) << id;
    }
}

TEST(FrameLayout, EveryCommandIdOfBothLanguages) {
    struct Case {
        int id;
        FrameCommand command;
    };
    const Case cases[] = {
        {32803, FrameCommand::ReadHistory},    {61454, FrameCommand::ReadHistory},
        {32806, FrameCommand::DeleteAll},      {61455, FrameCommand::DeleteAll},
        {32807, FrameCommand::DeleteSelected}, {61456, FrameCommand::DeleteSelected},
        {32800, FrameCommand::SetClock},       {61453, FrameCommand::SetClock},
        {32794, FrameCommand::Open},           {109, FrameCommand::Save},
        {61448, FrameCommand::Save},           {32776, FrameCommand::Export},
        {32777, FrameCommand::Print},          {57665, FrameCommand::Exit},
        {61459, FrameCommand::Exit},           {32808, FrameCommand::Link},
        {61460, FrameCommand::Link},           {32795, FrameCommand::LinkStatus},
        {32783, FrameCommand::Help},           {32840, FrameCommand::ConnectionCheck},
        {32775, FrameCommand::About},          {32900, FrameCommand::ResultsLibrary},
        {32841, FrameCommand::PassFailLimits}, {0, FrameCommand::None},
        {61461, FrameCommand::None},           {12345, FrameCommand::None},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CommandForId(c.id), c.command) << c.id;

    // Every id that a menu or a toolbar uses is a command.
    std::set<int> used;
    for (auto bar : {ChineseMenuBar(), EnglishMenuBar()})
        for (int id : MenuIds(bar))
            used.insert(id);
    for (const auto* bar : {&ChineseToolbar(), &EnglishToolbar()})
        for (const ToolbarPosition& p : *bar)
            used.insert(p.id);
    used.erase(ID_SEPARATOR);
    for (int id : used)
        EXPECT_NE(CommandForId(id), FrameCommand::None) << id;
    EXPECT_EQ(used.size(), 25u); // the library, the connection check, the limits and the team
                                 // server included
}

TEST(FrameLayout, StatusBarIndicators) {
    EXPECT_EQ(kStatusIndicators, (std::array<int, 5>{0, 61461, 59137, 59138, 59139}));
    EXPECT_EQ(kStatusIndicators[kLinkPaneIndex], ID_INDICATOR_LINK);
    EXPECT_EQ(IndicatorText(ID_INDICATOR_LINK), QStringLiteral("注释"));
    EXPECT_EQ(IndicatorText(ID_INDICATOR_CAPS), QStringLiteral("CAPS"));
    EXPECT_EQ(IndicatorText(ID_INDICATOR_NUM), QStringLiteral("NUM"));
    EXPECT_EQ(IndicatorText(ID_INDICATOR_SCRL), QStringLiteral("滚动"));
}

TEST(FrameLayout, HelpFileByLanguage) {
    EXPECT_EQ(HelpFileName(LANG_CN_BRANDED), QStringLiteral("help_opm_c.chm"));
    EXPECT_EQ(HelpFileName(LANG_CN_GENERIC), QStringLiteral("help_opm_c.chm"));
    EXPECT_EQ(HelpFileName(LANG_EN_BRANDED), QStringLiteral("help_opm_e.chm"));
    EXPECT_EQ(HelpFileName(LANG_EN_GENERIC), QStringLiteral("help_opm_e.chm"));
    EXPECT_TRUE(HelpFileName(LANG_UNSET).isEmpty());
}

} // namespace

#include "link/FrameLayout.h"

namespace {

constexpr MenuItemLayout kCnFile[] = {
    {ID_FILE_OPEN, "打开(&O)\tCtrl+O"},
    {ID_FILE_SAVE, "保存(&S)\tCtrl+S"},
    {ID_FILE_EXPORT, "导出(&E)\tCtrl+E"},
    {ID_FILE_PRINT, "打印(&P)\tCtrl+P"},
    {ID_RESULTS_LIBRARY, "测试结果库...(&L)"},
    {ID_TEAM_SYNC, "与团队服务器同步(&T)"},
    {ID_SEPARATOR, ""},
    {ID_APP_EXIT, "退出(&E)\tCtrl+E"},
};
constexpr MenuItemLayout kCnRead[] = {
    {ID_CN_READ_HISTORY, "读取历史数据(&W)\tCtrl+W"},
    {ID_CN_DELETE_ALL, "删除全部(&X)\tCtrl+X"},
    {ID_CN_DELETE_SELECTED, "删除单项(&S)\tCtrl+S"},
};
constexpr MenuItemLayout kCnSet[] = {
    {ID_SET_CLOCK, "设置时钟(&Q)\tCtrl+Q"},
    {ID_SEPARATOR, ""},
    {ID_SET_LIMITS, "合格判定门限(&L)..."},
    {ID_TEAM_SERVER, "团队服务器(&T)..."},
};
constexpr MenuItemLayout kCnHelp[] = {
    {ID_APP_ABOUT, "关于(&A)\tCtrl+A"},
    {ID_HELP_CONTENTS, "帮助内容(&G)\tCtrl+G"},
    {ID_HELP_CONNECTION_CHECK, "连接检查(&C)"},
};
constexpr MenuLayout kCnMenuBar[] = {
    {"文件(&F)", kCnFile},
    {"读取(&R)", kCnRead},
    {"设置(&V)", kCnSet},
    {"帮助(&H)", kCnHelp},
};

constexpr MenuItemLayout kEnFile[] = {
    {ID_FILE_OPEN, "Open...(&O)\tCtrl+O"},
    {ID_FILE_SAVE, "Save...(&S)\tCtrl+S"},
    {ID_FILE_EXPORT, "Export.(&E)\tCtrl+E"},
    {ID_FILE_PRINT, "Print..(&P)\tCtrl+P"},
    {ID_RESULTS_LIBRARY, "Results library...(&L)"},
    {ID_TEAM_SYNC, "Sync with team server"},
    {ID_SEPARATOR, ""},
    {ID_APP_EXIT, "Exit...(&E)\tCtrl+E"},
};
constexpr MenuItemLayout kEnRead[] = {
    {ID_EN_READ_HISTORY, "ReadHistroyData(&W)\tCtrl+W"},
    {ID_EN_DELETE_ALL, "DeleteAll(&X)\tCtrl+X"},
    {ID_EN_DELETE_SELECTED, "DelSelected(&S)\tCtrl+S"},
};
constexpr MenuItemLayout kEnSet[] = {
    {ID_SET_CLOCK, "SetClock(&Q)\tCtrl+Q"},
    {ID_SEPARATOR, ""},
    {ID_SET_LIMITS, "Pass/fail limits..."},
    {ID_TEAM_SERVER, "Team server..."},
};
constexpr MenuItemLayout kEnHelp[] = {
    {ID_APP_ABOUT, "About(&A)\tCtrl+A"},
    {ID_HELP_CONTENTS, "Help(&G)\tCtrl+G"},
    {ID_HELP_CONNECTION_CHECK, "Connection check(&C)"},
};
constexpr MenuLayout kEnMenuBar[] = {
    {"File(&F)", kEnFile},
    {"Read(&R)", kEnRead},
    {"Set(&V)", kEnSet},
    {"Help(&H)", kEnHelp},
};

constexpr ToolbarPosition Button(int id, const char* label, int image) {
    return {false, id, label, image};
}
constexpr ToolbarPosition kSeparator = {true, ID_SEPARATOR, "", -1};

constexpr std::array<ToolbarPosition, kToolbarPositions> kCnToolbar = {
    Button(ID_CN_READ_HISTORY, "历史数据", 1),
    Button(ID_CN_DELETE_SELECTED, "删除单项", 21),
    Button(ID_CN_DELETE_ALL, "删除全部", 11),
    kSeparator,
    Button(ID_SET_CLOCK, "设置时钟", 6),
    kSeparator,
    Button(ID_FILE_SAVE, "保存", 10),
    Button(ID_FILE_EXPORT, "导出", 19),
    Button(ID_FILE_PRINT, "打印", 20),
    Button(ID_APP_EXIT, "退出", 12),
    kSeparator,
    Button(ID_CN_LINK, "设备连接", 13),
    Button(ID_LINK_STATUS, "连接状态", 15),
};

constexpr std::array<ToolbarPosition, kToolbarPositions> kEnToolbar = {
    Button(ID_EN_READ_HISTORY, "HistroyData", 1),
    Button(ID_EN_DELETE_SELECTED, "DelSelected", 21),
    Button(ID_EN_DELETE_ALL, "DeleteAll", 11),
    kSeparator,
    Button(ID_EN_SET_CLOCK, "SetClock", 6),
    kSeparator,
    Button(ID_EN_SAVE, "Save", 10),
    Button(ID_FILE_EXPORT, "Export", 19),
    Button(ID_FILE_PRINT, "Print", 20),
    Button(ID_EN_EXIT, "Exit", 12),
    kSeparator,
    Button(ID_EN_LINK, "Link", 13),
    Button(ID_LINK_STATUS, "LinkStatus", 15),
};

struct Prompt {
    int id;
    const char* text;
};
constexpr Prompt kPrompts[] = {
    {ID_FILE_SAVE, "Save File\n Save"},
    {ID_FILE_OPEN, "Open File \n Open"},
    {ID_CN_DELETE_SELECTED, "删除单项\n删除单项"},
    {ID_CN_LINK, "设备连接\n设备连接"},
    {ID_APP_EXIT, "Exit\n Exit"},
    {ID_EN_SAVE, "Save current data\nSave current data"},
    {ID_EN_SET_CLOCK, "Set clock\nSet clock"},
    {ID_EN_READ_HISTORY, "Read histroy data \n Read Histroy Data"},
    {ID_EN_DELETE_ALL, "Delete All\nDelete All"},
    {ID_EN_DELETE_SELECTED, "Delete Selected\nDelete Selected"},
    {ID_EN_EXIT, "Exit\nExit"},
    {ID_EN_LINK, "Link the equipment\nLink the equipment"},
};

} // namespace

QString IndicatorText(int indicatorId) {
    switch (indicatorId) {
    case ID_INDICATOR_LINK:
        return QStringLiteral("注释");
    case ID_INDICATOR_CAPS:
        return QStringLiteral("CAPS");
    case ID_INDICATOR_NUM:
        return QStringLiteral("NUM");
    case ID_INDICATOR_SCRL:
        return QStringLiteral("滚动");
    default:
        return {};
    }
}

FrameCommand CommandForId(int id) {
    switch (id) {
    case ID_CN_READ_HISTORY:
    case ID_EN_READ_HISTORY:
        return FrameCommand::ReadHistory;
    case ID_CN_DELETE_ALL:
    case ID_EN_DELETE_ALL:
        return FrameCommand::DeleteAll;
    case ID_CN_DELETE_SELECTED:
    case ID_EN_DELETE_SELECTED:
        return FrameCommand::DeleteSelected;
    case ID_SET_CLOCK:
    case ID_EN_SET_CLOCK:
        return FrameCommand::SetClock;
    case ID_FILE_OPEN:
        return FrameCommand::Open;
    case ID_FILE_SAVE:
    case ID_EN_SAVE:
        return FrameCommand::Save;
    case ID_FILE_EXPORT:
        return FrameCommand::Export;
    case ID_FILE_PRINT:
        return FrameCommand::Print;
    case ID_APP_EXIT:
    case ID_EN_EXIT:
        return FrameCommand::Exit;
    case ID_CN_LINK:
    case ID_EN_LINK:
        return FrameCommand::Link;
    case ID_LINK_STATUS:
        return FrameCommand::LinkStatus;
    case ID_HELP_CONTENTS:
        return FrameCommand::Help;
    case ID_APP_ABOUT:
        return FrameCommand::About;
    case ID_RESULTS_LIBRARY:
        return FrameCommand::ResultsLibrary;
    case ID_HELP_CONNECTION_CHECK:
        return FrameCommand::ConnectionCheck;
    case ID_SET_LIMITS:
        return FrameCommand::PassFailLimits;
    case ID_TEAM_SYNC:
        return FrameCommand::TeamSync;
    case ID_TEAM_SERVER:
        return FrameCommand::TeamServer;
    default:
        return FrameCommand::None;
    }
}

std::span<const MenuLayout> ChineseMenuBar() {
    return kCnMenuBar;
}
std::span<const MenuLayout> EnglishMenuBar() {
    return kEnMenuBar;
}

const std::array<ToolbarPosition, kToolbarPositions>& ChineseToolbar() {
    return kCnToolbar;
}
const std::array<ToolbarPosition, kToolbarPositions>& EnglishToolbar() {
    return kEnToolbar;
}

QString CommandPrompt(int id) {
    for (const Prompt& p : kPrompts)
        if (p.id == id)
            return QString::fromUtf8(p.text);
    return {};
}

QString PromptStatusText(int id) {
    const QString prompt = CommandPrompt(id);
    return prompt.section(QLatin1Char('\n'), 0, 0);
}

QString PromptToolTip(int id) {
    const QString prompt = CommandPrompt(id);
    const qsizetype nl = prompt.indexOf(QLatin1Char('\n'));
    return nl < 0 ? QString() : prompt.mid(nl + 1);
}

QString HelpFileName(UiLanguage language) {
    if (IsChinese(language))
        return QStringLiteral("help_opm_c.chm");
    if (IsEnglish(language))
        return QStringLiteral("help_opm_e.chm");
    return {};
}

QString HelpMissingText(UiLanguage language) {
    if (IsChinese(language))
        return QStringLiteral("找不到帮助文件: ");
    return QStringLiteral("No help file was found: ");
}

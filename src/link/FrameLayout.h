#pragma once
// The main window's fixed layout: command ids, the two menu bars, the two toolbars, the image
// list, the command prompts and the status bar indicators. Window-free: the frame builds its
// widgets from these tables. Texts are UTF-8 (they are shown, never stored).
#include "common/UiLanguage.h"

#include <QString>
#include <array>
#include <span>

// Command ids of the Chinese and English menus and toolbars. Where both use the same id there
// is one constant.
enum FrameCommandId : int {
    ID_SEPARATOR = 0,
    ID_FILE_SAVE = 109,               // Save (menus, Chinese toolbar)
    ID_APP_ABOUT = 32775,             // About
    ID_FILE_EXPORT = 32776,           // Export
    ID_FILE_PRINT = 32777,            // Print
    ID_HELP_CONTENTS = 32783,         // Help
    ID_FILE_OPEN = 32794,             // Open
    ID_LINK_STATUS = 32795,           // LinkStatus (shows the link state only)
    ID_SET_CLOCK = 32800,             // Set clock (menus, Chinese toolbar)
    ID_CN_READ_HISTORY = 32803,       // Read history, Chinese
    ID_CN_DELETE_ALL = 32806,         // Delete all, Chinese
    ID_CN_DELETE_SELECTED = 32807,    // Delete selected, Chinese
    ID_CN_LINK = 32808,               // Link, Chinese toolbar
    ID_EN_SAVE = 61448,               // Save, English toolbar
    ID_EN_SET_CLOCK = 61453,          // Set clock, English toolbar
    ID_EN_READ_HISTORY = 61454,       // Read history, English
    ID_EN_DELETE_ALL = 61455,         // Delete all, English
    ID_EN_DELETE_SELECTED = 61456,    // Delete selected, English
    ID_EN_EXIT = 61459,               // Exit, English toolbar
    ID_EN_LINK = 61460,               // Link, English toolbar
    ID_APP_EXIT = 57665,              // Exit (menus, Chinese toolbar)
    ID_HELP_CONNECTION_CHECK = 32840, // Connection check, the last item of both Help menus
    ID_RESULTS_LIBRARY = 32900,       // Results library (File menus)
    ID_SET_LIMITS = 32841,            // Pass/fail limits (Set menu, both languages)
    ID_TEAM_SYNC = 32901,             // Sync with team server (File menus)
    ID_TEAM_SERVER = 32902,           // Team server settings (Set menus)
};

// Status bar indicators, pane 0 first.
enum FrameIndicatorId : int {
    ID_INDICATOR_LINK = 61461,
    ID_INDICATOR_CAPS = 59137,
    ID_INDICATOR_NUM = 59138,
    ID_INDICATOR_SCRL = 59139,
};
inline constexpr std::array<int, 5> kStatusIndicators = {
    ID_SEPARATOR, ID_INDICATOR_LINK, ID_INDICATOR_CAPS, ID_INDICATOR_NUM, ID_INDICATOR_SCRL};
inline constexpr int kLinkPaneIndex = 1;
// The text an indicator pane shows ("CAPS", "NUM", "滚动"; the link pane's initial "注释").
QString IndicatorText(int indicatorId);

// The command a command id stands for; several ids lead to one command.
enum class FrameCommand {
    None,
    ReadHistory,
    DeleteAll,
    DeleteSelected,
    SetClock,
    Open,
    Save,
    Export,
    Print,
    Exit,
    Link,
    LinkStatus,
    Help,
    About,
    ResultsLibrary,
    ConnectionCheck,
    PassFailLimits,
    TeamSync,
    TeamServer,
};
FrameCommand CommandForId(int id);

// Menus. An item with id ID_SEPARATOR is a separator. The text after "\t" names a key that is
// only shown; no key is bound to it. Items added to the original menus come after their
// original items and name no key.
struct MenuItemLayout {
    int id;
    const char* text;
};
struct MenuLayout {
    const char* title;
    std::span<const MenuItemLayout> items;
};
std::span<const MenuLayout> ChineseMenuBar();
std::span<const MenuLayout> EnglishMenuBar();

// Toolbar: 13 positions, separators at 3, 5 and 10. `image` indexes the image list.
struct ToolbarPosition {
    bool separator;
    int id;
    const char* label;
    int image;
};
inline constexpr int kToolbarPositions = 13;
inline constexpr int kLinkStatusPosition = 12;
inline constexpr int kToolbarImageSize = 32;
inline constexpr int kToolbarButtonMinWidth = 65;
inline constexpr int kToolbarButtonMaxWidth = 80;
const std::array<ToolbarPosition, kToolbarPositions>& ChineseToolbar();
const std::array<ToolbarPosition, kToolbarPositions>& EnglishToolbar();

// The image list: 22 images of 32 x 32, loaded from these icon resources in this order.
inline constexpr std::array<int, 22> kImageListIcons = {150, 150, 151, 154, 153, 152, 148, 160,
                                                        159, 158, 157, 156, 155, 161, 163, 164,
                                                        165, 166, 167, 178, 177, 182};
// The application icon.
inline constexpr int kApplicationIconResource = 128;

// The prompt string of a command id ("status text\ntool tip"), empty when the id has none.
QString CommandPrompt(int id);
// The part before "\n": shown in pane 0 while the command is under the mouse.
QString PromptStatusText(int id);
// The part after "\n": the tool tip.
QString PromptToolTip(int id);

// Help files beside the program: "help_opm_c.chm" for Chinese, "help_opm_e.chm" for English,
// empty for LANG_UNSET (the program's directory itself is opened).
QString HelpFileName(UiLanguage language);
// The message shown when no help can be opened at all; the path that was looked for follows.
QString HelpMissingText(UiLanguage language);

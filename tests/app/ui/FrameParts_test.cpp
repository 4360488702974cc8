// The pieces the main window is built of, each on its own: the command actions, the menu bars,
// the toolbar, the status bar, the pass/fail limits it applies and the Help command. The window
// built of them is held by FrameBars, FrameStatus and FrameCommands.
#include "app/ui/CFrameLimits.h"
#include "app/ui/CFrameMenus.h"
#include "app/ui/CFrameStatusBar.h"
#include "app/ui/CFrameToolBar.h"
#include "app/ui/CommandAction.h"
#include "app/ui/HelpLauncher.h"
#include "common/ProgramState.h"
#include "link/FrameLayout.h"
#include "text/GbkCodec.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QToolBar>
#include <QUrl>
#include <gtest/gtest.h>
#include <vector>

namespace {

// Actions that record the command ids they run.
struct Commands {
    explicit Commands(QWidget* owner) : parent(owner) {}
    QWidget* parent;
    std::vector<int> run;
    CommandActionFactory Factory() {
        return [this](int id, const QString& text) {
            return NewCommandAction(id, text, parent,
                                    [this](int command) { run.push_back(command); });
        };
    }
};

TEST(FrameParts, ACommandActionCarriesItsIdItsPromptAndRunsItsCommand) {
    QWidget parent;
    Commands commands(&parent);
    // 61448 (Save) has a prompt, 32803 (the Chinese history button) has none.
    QAction* save = commands.Factory()(61448, QStringLiteral("Save"));
    QAction* history = commands.Factory()(32803, QStringLiteral("history"));
    EXPECT_EQ(save->parent(), &parent);
    EXPECT_EQ(save->data().toInt(), 61448);
    EXPECT_EQ(save->statusTip(), PromptStatusText(61448));
    EXPECT_EQ(save->toolTip(), PromptToolTip(61448));
    EXPECT_TRUE(history->statusTip().isEmpty());
    history->trigger();
    save->trigger();
    EXPECT_EQ(commands.run, (std::vector<int>{32803, 61448}));
}

TEST(FrameParts, MenusHoldBothLayoutsAndTheBarShowsOne) {
    QMainWindow window;
    Commands commands(&window);
    const CFrameMenus menus(window, commands.Factory());
    auto items = [](const QList<QMenu*>& bar) {
        std::vector<std::pair<int, QString>> all;
        for (const QMenu* menu : bar)
            for (const QAction* a : menu->actions())
                all.emplace_back(a->isSeparator() ? 0 : a->data().toInt(), a->text());
        return all;
    };
    auto layout = [](std::span<const MenuLayout> bar) {
        std::vector<std::pair<int, QString>> all;
        for (const MenuLayout& m : bar)
            for (const MenuItemLayout& i : m.items)
                all.emplace_back(i.id, QString::fromUtf8(i.text));
        return all;
    };
    EXPECT_EQ(items(menus.Chinese()), layout(ChineseMenuBar()));
    EXPECT_EQ(items(menus.English()), layout(EnglishMenuBar()));

    menus.Show(*window.menuBar(), false);
    ASSERT_EQ(window.menuBar()->actions().size(), menus.English().size());
    EXPECT_EQ(window.menuBar()->actions().first()->text(), QStringLiteral("File(&F)"));
    menus.Show(*window.menuBar(), true); // in place of the English ones
    ASSERT_EQ(window.menuBar()->actions().size(), menus.Chinese().size());
    EXPECT_EQ(window.menuBar()->actions().first()->text(), QStringLiteral("文件(&F)"));

    menus.English().last()->actions().first()->trigger();
    EXPECT_EQ(commands.run, std::vector<int>{EnglishMenuBar().back().items[0].id});
}

TEST(FrameParts, TheToolbarStandsAtTheTopOfItsWindowAndShowsTheLinkState) {
    QMainWindow window;
    Commands commands(&window);
    CFrameToolBar toolbar(window, EnglishToolbar(), commands.Factory());
    ASSERT_NE(toolbar.ToolBar(), nullptr);
    EXPECT_EQ(window.toolBarArea(toolbar.ToolBar()), Qt::TopToolBarArea);
    EXPECT_EQ(toolbar.ToolBar()->actions(), toolbar.Actions());
    ASSERT_EQ(toolbar.Actions().size(), kToolbarPositions);
    EXPECT_EQ(toolbar.LinkStatusAction(), toolbar.Actions().at(kLinkStatusPosition));
    EXPECT_EQ(toolbar.LinkImage(), EnglishToolbar()[kLinkStatusPosition].image);
    for (QAction* a : toolbar.Actions())
        if (!a->isSeparator())
            a->trigger();
    std::vector<int> ids;
    for (const ToolbarPosition& p : EnglishToolbar())
        if (!p.separator)
            ids.push_back(p.id);
    EXPECT_EQ(commands.run, ids);

    toolbar.SetLinkImage(LINK_IMAGE_CONNECTED);
    EXPECT_EQ(toolbar.LinkImage(), LINK_IMAGE_CONNECTED);
    EXPECT_EQ(toolbar.LinkStatusAction()->icon().pixmap(32, 32).toImage(),
              toolbar.ImageList().at(LINK_IMAGE_CONNECTED).pixmap(32, 32).toImage());
    toolbar.SetLinkImage(int(toolbar.ImageList().size()));
    EXPECT_EQ(toolbar.LinkImage(), LINK_IMAGE_CONNECTED);
}

TEST(FrameParts, TheStatusBarShowsTheLinkTextAndTheLimitsPaneWhenAsked) {
    QMainWindow window;
    auto* bar = new CFrameStatusBar(&window);
    window.setStatusBar(bar);
    EXPECT_EQ(bar->objectName(), QStringLiteral("statusBar"));
    bar->ShowLinkText(gbk::FromUtf8("设备已连接"));
    EXPECT_EQ(bar->LinkPane()->text(), QStringLiteral("设备已连接"));
    EXPECT_EQ(bar->LinkPane()->width(),
              bar->fontMetrics().horizontalAdvance(QStringLiteral("设备已连接")));

    // Hiding what was never shown creates nothing.
    bar->HideLimitsText();
    EXPECT_EQ(bar->LimitsPane(), nullptr);
    bar->ShowLimitsText(QStringLiteral("Pass 1 Fail 0"));
    QLabel* pane = bar->LimitsPane();
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->objectName(), QStringLiteral("limitsPane"));
    window.resize(900, 400);
    window.show();
    QApplication::processEvents();
    EXPECT_TRUE(pane->isVisible());
    EXPECT_LT(pane->x(), bar->LinkPane()->x()); // left of the link pane
    bar->HideLimitsText();
    EXPECT_FALSE(pane->isVisible());
    bar->ShowLimitsText(QStringLiteral("Pass 2 Fail 0"));
    EXPECT_EQ(bar->LimitsPane(), pane); // one pane, shown again
    EXPECT_EQ(pane->text(), QStringLiteral("Pass 2 Fail 0"));
    EXPECT_TRUE(pane->isVisible());
}

TEST(FrameParts, LimitsWithoutStoreOrPageChooseNothingAndShowNoPane) {
    QMainWindow window;
    auto* bar = new CFrameStatusBar(&window);
    CFrameLimits limits(LANG_EN_BRANDED, *bar);
    EXPECT_EQ(limits.Store(), nullptr);
    EXPECT_FALSE(limits.Chosen().has_value());
    limits.Apply();
    limits.SetStore(nullptr);
    EXPECT_EQ(bar->LimitsPane(), nullptr);
}

TEST(FrameParts, HelpOpensTheDirectoryWithoutLanguageAndFallsBackToTheHtmlHelp) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    std::vector<QUrl> opened;
    std::vector<QString> boxes;
    bool openSucceeds = true;
    const HelpDesktop desktop{[&](const QUrl& url) {
                                  opened.push_back(url);
                                  return openSucceeds;
                              },
                              [&] { return dir.path(); },
                              [&](const QString& text) { boxes.push_back(text); }};
    QWidget parent;
    QPointer<QWidget> window;

    RunHelpCommand(LANG_UNSET, desktop, window, &parent);
    EXPECT_EQ(opened, std::vector<QUrl>{QUrl::fromLocalFile(dir.path())});
    EXPECT_TRUE(window.isNull());

    // A compiled help file the desktop cannot open: the HTML help in the help window.
    QFile chm(QDir(dir.path()).filePath(HelpFileName(LANG_EN_BRANDED)));
    ASSERT_TRUE(chm.open(QIODevice::WriteOnly));
    chm.close();
    opened.clear();
    openSucceeds = false;
    RunHelpCommand(LANG_EN_BRANDED, desktop, window, &parent);
    EXPECT_EQ(opened, std::vector<QUrl>{QUrl::fromLocalFile(chm.fileName())});
    ASSERT_FALSE(window.isNull());
    EXPECT_EQ(window->parent(), &parent);
    EXPECT_TRUE(window->isVisible());
    QWidget* first = window;
    RunHelpCommand(LANG_EN_BRANDED, desktop, window, &parent);
    EXPECT_EQ(window.data(), first); // the same window, shown again
    EXPECT_TRUE(boxes.empty());
}

} // namespace

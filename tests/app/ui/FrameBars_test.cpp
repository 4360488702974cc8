#include "FrameFixture.h"

#include "app/ui/CFrameStatusBar.h"
#include "app/ui/CFrameToolBar.h"
#include "app/ui/CPM3200_ProjectView.h"
#include "app/ui/FrameImages.h"
#include "link/FrameLayout.h"
#include "text/GbkCodec.h"

#include <QAction>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>

namespace {

using FrameBars = FrameFixture;

struct MenuItem {
    int id;
    QString text;
    bool operator==(const MenuItem&) const = default;
};

QStringList MenuTitles(QMainWindow& w) {
    QStringList titles;
    for (QAction* a : w.menuBar()->actions())
        titles << a->text();
    return titles;
}

std::vector<MenuItem> MenuItems(QMainWindow& w) {
    std::vector<MenuItem> items;
    for (QAction* a : w.menuBar()->actions())
        for (QAction* item : a->menu()->actions())
            items.push_back({item->isSeparator() ? 0 : item->data().toInt(), item->text()});
    return items;
}

std::vector<MenuItem> LayoutItems(std::span<const MenuLayout> bar) {
    std::vector<MenuItem> items;
    for (const MenuLayout& m : bar)
        for (const MenuItemLayout& i : m.items)
            items.push_back({i.id, QString::fromUtf8(i.text)});
    return items;
}

const QStringList kChineseTitles = {"文件(&F)", "读取(&R)", "设置(&V)", "帮助(&H)"};
const QStringList kEnglishTitles = {"File(&F)", "Read(&R)", "Set(&V)", "Help(&H)"};

TEST_F(FrameBars, MenuBarByLanguage) {
    struct Case {
        const char* value;
        bool chinese;
    };
    for (const Case& c : {Case{"0", true}, Case{"1", false}, Case{"2", true}, Case{"3", false},
                          Case{"10", true}, Case{" 1 ", false}}) {
        SCOPED_TRACE(c.value);
        CMainFrame& frame = Make(c.value);
        EXPECT_EQ(frame.IsChineseMenu(), c.chinese);
        EXPECT_EQ(MenuTitles(frame), c.chinese ? kChineseTitles : kEnglishTitles);
        EXPECT_EQ(MenuItems(frame), LayoutItems(c.chinese ? ChineseMenuBar() : EnglishMenuBar()));
    }
}

TEST_F(FrameBars, EnglishMenuItemsExactly) {
    CMainFrame& frame = Make("3");
    const std::vector<MenuItem> expected = {
        {32794, "Open...(&O)\tCtrl+O"},
        {109, "Save...(&S)\tCtrl+S"},
        {32776, "Export.(&E)\tCtrl+E"},
        {32777, "Print..(&P)\tCtrl+P"},
        {32900, "Results library...(&L)"},
        {32901, "Sync with team server"}, // added: the team server
        {0, ""},
        {57665, "Exit...(&E)\tCtrl+E"},
        {61454, "ReadHistroyData(&W)\tCtrl+W"},
        {61455, "DeleteAll(&X)\tCtrl+X"},
        {61456, "DelSelected(&S)\tCtrl+S"},
        {32800, "SetClock(&Q)\tCtrl+Q"},
        {0, ""}, // added: the pass/fail limits and the team server
        {32841, "Pass/fail limits..."},
        {32902, "Team server..."},
        {32775, "About(&A)\tCtrl+A"},
        {32783, "Help(&G)\tCtrl+G"},
        {32840, "Connection check(&C)"},
    };
    EXPECT_EQ(MenuItems(frame), expected);
}

TEST_F(FrameBars, KeyNamesInTheMenusBindNoKeys) {
    CMainFrame& frame = Make("1");
    for (QAction* a : frame.findChildren<QAction*>())
        EXPECT_TRUE(a->shortcut().isEmpty()) << a->text().toStdString();
    frame.show();
    QApplication::setActiveWindow(&frame);
    g_bConnected = true;
    for (Qt::Key key : {Qt::Key_W, Qt::Key_S, Qt::Key_X, Qt::Key_Q, Qt::Key_E, Qt::Key_G}) {
        // As the window system delivers a key: shortcut override first, then press and release.
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &frame;
        QKeyEvent override(QEvent::ShortcutOverride, key, Qt::ControlModifier);
        QApplication::sendEvent(target, &override);
        QKeyEvent press(QEvent::KeyPress, key, Qt::ControlModifier);
        QApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::ControlModifier);
        QApplication::sendEvent(target, &release);
        Settle();
    }
    EXPECT_TRUE(m_calls.empty());
    EXPECT_TRUE(m_boxes.empty());
    EXPECT_TRUE(m_dialogs.empty());
    EXPECT_TRUE(m_pageMessages.empty());
    EXPECT_TRUE(frame.isVisible());
}

TEST_F(FrameBars, EnglishToolbarLabelsAndIds) {
    CMainFrame& frame = Make("3");
    QToolBar* bar = frame.FrameToolBar()->ToolBar();
    ASSERT_NE(bar, nullptr);
    const QList<QAction*> actions = frame.FrameToolBar()->Actions();
    ASSERT_EQ(actions.size(), kToolbarPositions);
    QStringList labels;
    for (int i = 0; i < actions.size(); ++i) {
        EXPECT_EQ(actions[i]->isSeparator(), i == 3 || i == 5 || i == 10) << i;
        if (!actions[i]->isSeparator()) {
            labels << actions[i]->text();
            EXPECT_EQ(actions[i]->data().toInt(), EnglishToolbar()[i].id) << i;
        }
    }
    EXPECT_EQ(labels, (QStringList{"HistroyData", "DelSelected", "DeleteAll", "SetClock", "Save",
                                   "Export", "Print", "Exit", "Link", "LinkStatus"}));
    EXPECT_EQ(bar->actions(), actions); // exactly these positions, in this order
}

TEST_F(FrameBars, ChineseToolbarIds) {
    CMainFrame& frame = Make("0");
    const QList<QAction*> actions = frame.FrameToolBar()->Actions();
    ASSERT_EQ(actions.size(), kToolbarPositions);
    EXPECT_EQ(actions[0]->data().toInt(), 32803);
    EXPECT_EQ(actions[0]->text(), QStringLiteral("历史数据"));
    EXPECT_EQ(actions[6]->data().toInt(), 109);
    EXPECT_EQ(actions[9]->data().toInt(), 57665);
    EXPECT_EQ(actions[11]->data().toInt(), 32808);
    EXPECT_EQ(actions[12]->data().toInt(), 32795);
}

TEST_F(FrameBars, ToolbarButtonsShowLabelsUnderImagesAtOneSize) {
    CMainFrame& frame = Make("1");
    frame.show();
    Settle();
    QToolBar* bar = frame.FrameToolBar()->ToolBar();
    EXPECT_EQ(bar->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
    EXPECT_EQ(bar->iconSize(), QSize(32, 32));
    QSize first;
    for (QAction* a : frame.FrameToolBar()->Actions()) {
        if (a->isSeparator())
            continue;
        auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(a));
        ASSERT_NE(button, nullptr);
        EXPECT_GE(button->width(), 65);
        EXPECT_LE(button->width(), 80);
        if (!first.isValid())
            first = button->size();
        EXPECT_EQ(button->size(), first) << a->text().toStdString();
        EXPECT_FALSE(a->icon().isNull());
    }
}

bool HasVisiblePixels(const QImage& image) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 0)
                return true;
    return false;
}

TEST(FrameImages, EveryPictureIsAFileNamedByWhatItShows) {
    struct Case {
        int id;
        const char* file;
    };
    for (const Case& c :
         {Case{150, ":/toolbar/history-data.png"}, Case{161, ":/toolbar/link.png"},
          Case{166, ":/toolbar/link-connected.png"}, Case{167, ":/toolbar/link-disconnected.png"},
          Case{151, ":/toolbar/spare-151.png"}})
        EXPECT_EQ(FrameImageFile(c.id), QString::fromLatin1(c.file)) << c.id;
    for (int id : kImageListIcons) {
        const QImage normal(FrameImageFile(id));
        QString twin = FrameImageFile(id);
        twin.replace(QStringLiteral(".png"), QStringLiteral("@2x.png"));
        const QImage large(twin);
        EXPECT_EQ(normal.size(), QSize(32, 32)) << id;
        EXPECT_EQ(large.size(), QSize(64, 64)) << id;
    }
    const QIcon app = ApplicationIcon();
    for (int size : {16, 32, 48, 64, 128, 256})
        EXPECT_EQ(app.pixmap(size, size).size(), QSize(size, size)) << size;
}

TEST_F(FrameBars, ImageListHoldsTwentyTwoPicturesNoneBlank) {
    CMainFrame& frame = Make("0");
    ASSERT_EQ(frame.FrameToolBar()->ImageList().size(), 22);
    for (int i = 0; i < 22; ++i) {
        const QPixmap pixmap = frame.FrameToolBar()->ImageList()[i].pixmap(32, 32);
        ASSERT_FALSE(pixmap.isNull()) << i;
        EXPECT_TRUE(HasVisiblePixels(pixmap.toImage())) << i;
    }
}

TEST_F(FrameBars, LinkStatusShowsThreeDifferentPictures) {
    CMainFrame& frame = Make("1");
    QAction* status = frame.FrameToolBar()->LinkStatusAction();
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(frame.LinkImage(), LINK_IMAGE_UNKNOWN);
    auto picture = [&] { return status->icon().pixmap(32, 32).toImage(); };
    const QImage unknown = picture();
    frame.SetLinkImage(LINK_IMAGE_CONNECTED);
    const QImage connected = picture();
    frame.SetLinkImage(LINK_IMAGE_DISCONNECTED);
    const QImage disconnected = picture();
    EXPECT_EQ(frame.LinkImage(), LINK_IMAGE_DISCONNECTED);
    EXPECT_NE(unknown, connected);
    EXPECT_NE(unknown, disconnected);
    EXPECT_NE(connected, disconnected);
    frame.SetLinkImage(LINK_IMAGE_UNKNOWN);
    EXPECT_EQ(picture(), unknown);

    // Indexes outside the list change nothing.
    frame.SetLinkImage(22);
    frame.SetLinkImage(-1);
    EXPECT_EQ(frame.LinkImage(), LINK_IMAGE_UNKNOWN);
    EXPECT_EQ(picture(), unknown);
}

TEST_F(FrameBars, WithoutLanguageNoToolbarTheChineseMenuAndEmptyTexts) {
    for (const char* value : {static_cast<const char*>(nullptr), "", "x", "language"}) {
        SCOPED_TRACE(value ? value : "no config.ini");
        CMainFrame& frame = Make(value);
        EXPECT_EQ(frame.Language(), LANG_UNSET);
        EXPECT_EQ(frame.FrameToolBar(), nullptr);
        EXPECT_TRUE(frame.findChildren<QToolBar*>().isEmpty());
        frame.SetLinkImage(LINK_IMAGE_CONNECTED); // nothing to change; must not fail
        EXPECT_EQ(frame.LinkImage(), -1);
        EXPECT_EQ(MenuTitles(frame), kChineseTitles);
        EXPECT_EQ(MenuItems(frame), LayoutItems(ChineseMenuBar()));
        const CMainTexts& t = frame.Texts();
        EXPECT_TRUE(t.m_strCaption.isEmpty());
        EXPECT_TRUE(t.m_strAskExit.isEmpty());
        EXPECT_TRUE(t.m_strPleaseConnect.isEmpty());
        EXPECT_TRUE(t.m_strTabTextData.isEmpty());
        EXPECT_TRUE(frame.FrameStatusBar().LinkPane()->text().isEmpty());
        EXPECT_EQ(frame.FrameStatusBar().LinkPane()->width(), 0);
    }
}

TEST_F(FrameBars, TextsComeFromTheLanguageReadAtCreation) {
    CMainFrame& frame = Make("1");
    EXPECT_EQ(frame.LanguageText(), QByteArray("1"));
    EXPECT_EQ(frame.Texts().m_strCaption, QByteArray("Massage prompt"));
    // A later change of config.ini leaves the window as it is.
    m_language->Change("0");
    EXPECT_EQ(frame.Texts().m_strCaption, QByteArray("Massage prompt"));
    EXPECT_EQ(MenuTitles(frame), kEnglishTitles);
}

TEST_F(FrameBars, FirstShowAddsExactlyOneTab) {
    for (const char* value : {"1", "2", static_cast<const char*>(nullptr)}) {
        SCOPED_TRACE(value ? value : "no config.ini");
        g_bFirstShow = true;
        CMainFrame& frame = Make(value);
        auto* view = new CPM3200_ProjectView(&frame, PageFactories{});
        frame.setCentralWidget(view);
        EXPECT_EQ(view->TabBar()->count(), 0);
        frame.show();
        ASSERT_EQ(view->TabBar()->count(), 1);
        EXPECT_EQ(view->TabBar()->tabText(0), gbk::ToUnicode(frame.Texts().m_strTabTextData));
        EXPECT_FALSE(g_bFirstShow);
        frame.hide();
        frame.show();
        frame.showMinimized();
        frame.showNormal();
        EXPECT_EQ(view->TabBar()->count(), 1);
    }
}

TEST_F(FrameBars, FirstTabTitleInEachLanguage) {
    struct Case {
        const char* value;
        const char* title;
    };
    for (const Case& c : {Case{"0", "文本数据"}, Case{"3", "Text data"}}) {
        g_bFirstShow = true;
        CMainFrame& frame = Make(c.value);
        auto* view = new CPM3200_ProjectView(&frame, PageFactories{});
        frame.setCentralWidget(view);
        frame.show();
        ASSERT_EQ(view->TabBar()->count(), 1);
        EXPECT_EQ(view->TabBar()->tabText(0), QString::fromUtf8(c.title));
    }
}

} // namespace

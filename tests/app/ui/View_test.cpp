#include "app/ui/CPM3200_ProjectView.h"
#include "common/ProgramState.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QTabBar>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

namespace {

class ViewTest : public ::testing::Test {
protected:
    void SetUp() override { g_bFirstShow = true; }

    // Placeholder pages that count how often they are made.
    PageFactories Factories() {
        return {[this](QWidget* parent) {
                    ++m_made1;
                    auto* page = new QLabel(QStringLiteral("text page"), parent);
                    page->setObjectName(QStringLiteral("page1"));
                    return page;
                },
                [this](QWidget* parent) {
                    ++m_made2;
                    auto* page = new QLabel(QStringLiteral("graphic page"), parent);
                    page->setObjectName(QStringLiteral("page2"));
                    return page;
                }};
    }

    // A left click at a point of a widget, as the window system delivers it.
    static void Click(QWidget* w, QPoint at) {
        const QPointF local(at);
        const QPointF global(w->mapToGlobal(at));
        QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(w, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(w, &release);
    }

    static void Settle() {
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
    }

    int m_made1 = 0;
    int m_made2 = 0;
};

TEST_F(ViewTest, PagesAreCreatedByTheSingleShotTimerOnly) {
    CPM3200_ProjectView view(nullptr, Factories());
    EXPECT_EQ(g_pView, &view);
    // Before the timer has fired the view shows no page.
    EXPECT_TRUE(view.PageTimer().isActive());
    EXPECT_TRUE(view.PageTimer().isSingleShot());
    EXPECT_EQ(view.PageTimer().interval(), 500);
    EXPECT_EQ(view.Page1(), nullptr);
    EXPECT_EQ(view.Page2(), nullptr);

    view.OnTimer(IDT_WATCHDOG); // another id: nothing happens
    EXPECT_FALSE(view.PagesCreated());
    EXPECT_TRUE(g_bFirstShow);

    view.OnTimer(IDT_PAGE_CREATION);
    ASSERT_NE(view.Page1(), nullptr);
    ASSERT_NE(view.Page2(), nullptr);
    EXPECT_TRUE(view.isAncestorOf(view.Page1()));
    EXPECT_TRUE(view.isAncestorOf(view.Page2()));
    EXPECT_TRUE(view.Page1()->isVisibleTo(&view));
    EXPECT_FALSE(view.Page2()->isVisibleTo(&view));
    EXPECT_FALSE(g_bFirstShow);
    EXPECT_FALSE(view.PageTimer().isActive());

    // The timer runs once: a second event creates nothing more.
    view.OnTimer(IDT_PAGE_CREATION);
    EXPECT_EQ(m_made1, 1);
    EXPECT_EQ(m_made2, 1);
}

// The real single-shot timer reaches the page creation: the pages come after half a second.
TEST_F(ViewTest, ThePageTimerCreatesThePagesWhenItExpires) {
    CPM3200_ProjectView view(nullptr, Factories());
    ASSERT_EQ(view.PageTimer().interval(), kPageCreationDelayMs);
    EXPECT_EQ(kPageCreationDelayMs, 500);
    QApplication::processEvents();
    EXPECT_FALSE(view.PagesCreated()) << "created before the timer expired";
    EXPECT_TRUE(QTest::qWaitFor([&] { return view.PagesCreated(); }, 5000));
    EXPECT_EQ(m_made1, 1);
    EXPECT_EQ(m_made2, 1);
    EXPECT_FALSE(view.PageTimer().isActive());
}

TEST_F(ViewTest, APageThatCannotBeMadeIsMissingAndTheOtherStillComes) {
    PageFactories f = Factories();
    f.page1 = [](QWidget*) -> QWidget* { return nullptr; };
    CPM3200_ProjectView view(nullptr, f);
    view.OnTimer(IDT_PAGE_CREATION);
    EXPECT_EQ(view.Page1(), nullptr);
    ASSERT_NE(view.Page2(), nullptr);
    EXPECT_FALSE(view.Page2()->isVisibleTo(&view));
    view.ShowPage(1);
    EXPECT_TRUE(view.Page2()->isVisibleTo(&view));
    view.ShowPage(0); // no text page: the graphic page is hidden, nothing else
    EXPECT_FALSE(view.Page2()->isVisibleTo(&view));
}

TEST_F(ViewTest, WithoutFactoriesTheViewStaysEmpty) {
    CPM3200_ProjectView view(nullptr, PageFactories{});
    view.OnTimer(IDT_PAGE_CREATION);
    EXPECT_TRUE(view.PagesCreated());
    EXPECT_EQ(view.Page1(), nullptr);
    view.ShowPage(1); // must not crash
}

TEST_F(ViewTest, DefaultFactoriesReachNewViews) {
    const PageFactories saved = CPM3200_ProjectView::DefaultPageFactories();
    CPM3200_ProjectView::SetDefaultPageFactories(Factories());
    {
        CPM3200_ProjectView view;
        view.OnTimer(IDT_PAGE_CREATION);
        EXPECT_EQ(m_made1, 1);
        EXPECT_EQ(m_made2, 1);
    }
    CPM3200_ProjectView::SetDefaultPageFactories(saved);
    EXPECT_EQ(g_pView, nullptr); // the view took itself out when it went
}

TEST_F(ViewTest, TheShownPageFollowsTheHighlightedTabWhoeverChangesIt) {
    CPM3200_ProjectView view(nullptr, Factories());
    view.resize(600, 400);
    view.show();
    QTabBar* tabs = view.TabBar();
    // A tab highlighted before the pages exist: they are created showing its page.
    tabs->insertTab(0, QStringLiteral("Text data"));
    tabs->insertTab(1, QStringLiteral("Graphic data"));
    tabs->setCurrentIndex(1);
    view.OnTimer(IDT_PAGE_CREATION);
    Settle();
    QWidget* text = view.Page1();
    QWidget* graphic = view.Page2();
    EXPECT_TRUE(graphic->isVisible());
    EXPECT_FALSE(text->isVisible());
    tabs->setCurrentIndex(0);
    EXPECT_TRUE(text->isVisible());
    EXPECT_FALSE(graphic->isVisible());

    // The user clicking the second tab shows the graphic page; the first shows the text again.
    Click(tabs, tabs->tabRect(1).center());
    EXPECT_EQ(tabs->currentIndex(), 1);
    EXPECT_TRUE(graphic->isVisible());
    EXPECT_FALSE(text->isVisible());
    Click(tabs, tabs->tabRect(0).center());
    EXPECT_TRUE(text->isVisible());
    EXPECT_FALSE(graphic->isVisible());

    // The program's tab operations move the highlight, and the page moves with it, also where
    // the tab bar moves its current index without telling (an insertion before it).
    struct Step {
        const char* name;
        std::function<void()> change;
        int current;
    };
    const Step steps[] = {
        {"select the graphic tab", [&] { tabs->setCurrentIndex(1); }, 1},
        {"remove the graphic tab", [&] { tabs->removeTab(1); }, 0},
        {"add it again", [&] { tabs->insertTab(1, QStringLiteral("Graphic data")); }, 0},
        {"select it", [&] { tabs->setCurrentIndex(1); }, 1},
        {"remove the first tab", [&] { tabs->removeTab(0); }, 0},
        {"insert before the highlight", [&] { tabs->insertTab(0, QStringLiteral("Read")); }, 1},
        {"select the first", [&] { tabs->setCurrentIndex(0); }, 0},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.change();
        EXPECT_EQ(tabs->currentIndex(), step.current);
        EXPECT_EQ(text->isVisible(), step.current == 0);
        EXPECT_EQ(graphic->isVisible(), step.current == 1);
    }
}

TEST_F(ViewTest, PagesFillTheAreaBelowTheTabStripAndFollowTheViewsSize) {
    CPM3200_ProjectView view(nullptr, Factories());
    view.resize(800, 600);
    view.show();
    view.TabBar()->insertTab(0, QStringLiteral("Text data"));
    view.OnTimer(IDT_PAGE_CREATION);
    Settle();

    auto expectFilled = [&](int width, int height) {
        const QRect strip = view.TabBar()->geometry();
        EXPECT_EQ(strip.top(), 0);
        EXPECT_GT(strip.height(), 0);
        const QRect page(view.Page1()->mapTo(&view, QPoint(0, 0)), view.Page1()->size());
        EXPECT_EQ(page, QRect(0, strip.bottom() + 1, width, height - strip.height()));
    };
    expectFilled(800, 600);

    view.resize(500, 350);
    Settle();
    expectFilled(500, 350);

    // The graphic page takes the same place when it is shown.
    view.ShowPage(1);
    Settle();
    EXPECT_EQ(view.Page2()->size(), QSize(500, 350 - view.TabBar()->height()));
}

} // namespace

namespace {

// Read history and records shown from the library end with the same strip and page, whatever
// the strip held and whichever tab was highlighted.
TEST_F(ViewTest, AHistoryListIsTheOneTabOfTheTextDataPage) {
    const QString history = QStringLiteral("History data");
    for (int highlighted : {-1, 0, 1}) {
        SCOPED_TRACE(highlighted);
        CPM3200_ProjectView view(nullptr, Factories());
        view.resize(600, 400);
        view.show();
        view.OnTimer(IDT_PAGE_CREATION);
        if (highlighted >= 0) {
            view.TabBar()->addTab(QStringLiteral("Text data"));
            view.TabBar()->addTab(QStringLiteral("Graphic data"));
            view.TabBar()->setCurrentIndex(highlighted);
        }
        Settle();
        view.ShowHistoryList(history);
        Settle();
        ASSERT_EQ(view.TabBar()->count(), 1);
        EXPECT_EQ(view.TabBar()->tabText(0), history);
        EXPECT_EQ(view.TabBar()->currentIndex(), 0);
        EXPECT_TRUE(view.Page1()->isVisible());
        EXPECT_FALSE(view.Page2()->isVisible());
    }
}

} // namespace

#pragma once
// The tabbed view: a tab strip and the two data pages below it, shown one at a time by tab
// index (0: text data page, 1: graphic data page). The pages are created half a second after
// the view, by a single-shot timer, through factories, so that the view does not depend on the
// page classes; they fill the area below the tab strip and follow the view's size. The main
// window, its commands and the text data page insert, rename and remove the tabs; whoever
// changes them, the page shown is always the page of the highlighted tab.
// UI thread only.
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>

class CTabStrip;
class QGridLayout;
class QTabBar;

// Creates a page as a child of `parent`; may return null (the page is then missing).
using PageFactory = std::function<QWidget*(QWidget* parent)>;

struct PageFactories {
    PageFactory page1; // the text data page
    PageFactory page2; // the graphic data page
};

class CPM3200_ProjectView : public QWidget {
    Q_OBJECT
public:
    // The factories the next views use (the program installs the real pages at start-up).
    static void SetDefaultPageFactories(PageFactories factories);
    static const PageFactories& DefaultPageFactories();

    explicit CPM3200_ProjectView(QWidget* parent = nullptr,
                                 PageFactories factories = DefaultPageFactories());
    ~CPM3200_ProjectView() override;

    // The tab strip: tabs are inserted, renamed and removed here.
    QTabBar* TabBar() const;
    QWidget* Page1() const { return m_page1; }
    QWidget* Page2() const { return m_page2; }
    bool PagesCreated() const { return m_bPagesCreated; }
    // The single-shot page creation timer (IDT_PAGE_CREATION).
    const QTimer& PageTimer() const { return m_pageTimer; }

    // Shows the page of a tab index and hides the other; an index without a page changes
    // nothing.
    void ShowPage(int tabIndex);
    // Shows the page of the highlighted tab (nothing while no tab is highlighted).
    void ShowCurrentPage();
    // Shows the text data page as a history list (Read history, records from the library): tab
    // 0 is selected and deleted, a tab titled `title` inserted at 0 and tab 1 deleted, so that
    // the strip holds that one tab; the text data page shows, the graphic data page hides.
    void ShowHistoryList(const QString& title);

    // The view's timer handler; IDT_PAGE_CREATION creates the pages (once), other ids are
    // ignored. Public so that tests can drive it.
    void OnTimer(int timerId);

private:
    void CreatePages();
    QWidget* CreatePage(const PageFactory& factory);

    PageFactories m_factories;
    CTabStrip* m_tab = nullptr;
    QWidget* m_pageArea = nullptr;
    QGridLayout* m_pageLayout = nullptr;
    QPointer<QWidget> m_page1;
    QPointer<QWidget> m_page2;
    QTimer m_pageTimer;
    bool m_bPagesCreated = false;
};

// The one tabbed view; recorded by its constructor.
extern CPM3200_ProjectView* g_pView;

#include "app/ui/CPM3200_ProjectView.h"

#include "app/ui/CTabStrip.h"
#include "common/ProgramState.h"
#include "data/ui/CPage1.h"

#include <QGridLayout>
#include <QVBoxLayout>

CPM3200_ProjectView* g_pView = nullptr;

namespace {
PageFactories& Defaults() {
    static PageFactories factories;
    return factories;
}
} // namespace

void CPM3200_ProjectView::SetDefaultPageFactories(PageFactories factories) {
    Defaults() = std::move(factories);
}

const PageFactories& CPM3200_ProjectView::DefaultPageFactories() {
    return Defaults();
}

CPM3200_ProjectView::CPM3200_ProjectView(QWidget* parent, PageFactories factories)
    : QWidget(parent), m_factories(std::move(factories)) {
    setObjectName(QStringLiteral("view"));
    g_pView = this;

    m_tab = new CTabStrip(this);
    g_pPageTabs = m_tab;
    m_pageArea = new QWidget(this);
    m_pageArea->setObjectName(QStringLiteral("pageArea"));
    // Both pages sit in the same cell: the visible one fills the area below the tab strip.
    m_pageLayout = new QGridLayout(m_pageArea);
    m_pageLayout->setContentsMargins(0, 0, 0, 0);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_tab);
    layout->addWidget(m_pageArea, 1);

    connect(m_tab, &CTabStrip::userSelected, this, &CPM3200_ProjectView::ShowPage);
    // Inserting or removing a tab can move the highlight (also without currentChanged): the
    // shown page follows it, so that tab and page never disagree and a click on the
    // highlighted tab is never needed to reach its page.
    connect(m_tab, &QTabBar::currentChanged, this, &CPM3200_ProjectView::ShowCurrentPage);
    connect(m_tab, &CTabStrip::tabsChanged, this, &CPM3200_ProjectView::ShowCurrentPage);

    m_pageTimer.setSingleShot(true);
    m_pageTimer.setInterval(kPageCreationDelayMs);
    connect(&m_pageTimer, &QTimer::timeout, this, [this] { OnTimer(IDT_PAGE_CREATION); });
    m_pageTimer.start();
}

CPM3200_ProjectView::~CPM3200_ProjectView() {
    if (g_pView == this)
        g_pView = nullptr;
    if (g_pPageTabs == m_tab)
        g_pPageTabs = nullptr;
}

QTabBar* CPM3200_ProjectView::TabBar() const {
    return m_tab;
}

void CPM3200_ProjectView::ShowPage(int tabIndex) {
    QWidget* show = nullptr;
    QWidget* hide = nullptr;
    if (tabIndex == 0) {
        show = m_page1;
        hide = m_page2;
    } else if (tabIndex == 1) {
        show = m_page2;
        hide = m_page1;
    } else {
        return;
    }
    if (show)
        show->show();
    if (hide)
        hide->hide();
}

void CPM3200_ProjectView::ShowCurrentPage() {
    ShowPage(m_tab->currentIndex());
}

void CPM3200_ProjectView::ShowHistoryList(const QString& title) {
    m_tab->setCurrentIndex(0);
    m_tab->removeTab(0);
    m_tab->insertTab(0, title);
    m_tab->setCurrentIndex(0);
    m_tab->removeTab(1);
    ShowPage(0);
}

void CPM3200_ProjectView::OnTimer(int timerId) {
    if (timerId != IDT_PAGE_CREATION)
        return;
    m_pageTimer.stop();
    if (!m_bPagesCreated)
        CreatePages();
}

QWidget* CPM3200_ProjectView::CreatePage(const PageFactory& factory) {
    if (!factory)
        return nullptr;
    QWidget* page = factory(m_pageArea);
    if (!page)
        return nullptr;
    if (page->parentWidget() != m_pageArea)
        page->setParent(m_pageArea);
    m_pageLayout->addWidget(page, 0, 0);
    return page;
}

void CPM3200_ProjectView::CreatePages() {
    m_bPagesCreated = true;
    m_page1 = CreatePage(m_factories.page1);
    if (m_page1)
        m_page1->show();
    m_page2 = CreatePage(m_factories.page2);
    if (m_page2)
        m_page2->hide();
    g_bFirstShow = false;
    ShowCurrentPage();
}

#include "app/ui/CPM3200_ProjectApp.h"

#include "app/AppTexts.h"
#include "app/QtTranslations.h"
#include "app/ui/CMainFrame.h"
#include "app/ui/CPM3200_ProjectView.h"
#include "app/ui/CommandLine.h"
#include "app/ui/FrameImages.h"
#include "app/ui/ProgramPages.h"
#include "common/UiLanguage.h"
#include "library/ResultsLibrary.h"
#include "limits/MemoryProfileStore.h"
#include "link/CLinkController.h"
#include "text/GbkCodec.h"

#include <QApplication>
#include <QDebug>

CPM3200_ProjectApp::CPM3200_ProjectApp() = default;

CPM3200_ProjectApp::~CPM3200_ProjectApp() = default;

bool CPM3200_ProjectApp::InitInstance() {
    QApplication::setWindowIcon(ApplicationIcon());
    // Qt's buttons and dialogs in the interface language, before any of them is made.
    InstallQtTranslations(ReadUiLanguage());

    // A new document: the main window and the view are created with it.
    if (!m_doc.OnNewDocument())
        return false;
    // The results library is opened once the window is on the screen; it then keeps the
    // pass/fail limit profiles and the choice (for this run only when it cannot be opened).
    CMainFrame::Services services = CMainFrame::DefaultServices();
    services.openLibraryWhenShown = true;
    m_pMainFrame = std::make_unique<CMainFrame>(nullptr, std::move(services));
    // Discovery tries the devices named on the command line first (config.ini's come next).
    m_pMainFrame->LinkController()->SetExplicitPorts(UserNamedPorts());
    // The view creates the program's pages unless others were installed.
    const PageFactories& factories = CPM3200_ProjectView::DefaultPageFactories();
    if (!factories.page1 && !factories.page2)
        CPM3200_ProjectView::SetDefaultPageFactories(ProgramPageFactories());
    m_pView = new CPM3200_ProjectView(m_pMainFrame.get());
    m_pMainFrame->setCentralWidget(m_pView);
    // The caption a window without its own shows: "<document> - <application>".
    m_pMainFrame->setWindowTitle(gbk::ToUnicode(
        app_texts::ComposedCaption(m_doc.GetTitle(), app_texts::ApplicationTitle())));

    m_pMainFrame->showMaximized();

    // The caption by language; without a language the composed caption stays.
    const UiLanguage language = ReadUiLanguage();
    if (language != LANG_UNSET)
        m_pMainFrame->setWindowTitle(gbk::ToUnicode(app_texts::MainWindowCaption(language)));
    return true;
}

limits::IProfileStore* CPM3200_ProjectApp::ProfileStore() const {
    return m_pMainFrame ? m_pMainFrame->ProfileStore() : nullptr;
}

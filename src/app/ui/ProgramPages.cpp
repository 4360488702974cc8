#include "app/ui/ProgramPages.h"

#include "app/ui/CMainFrame.h"
#include "common/UiLanguage.h"
#include "data/ui/CPage1.h"
#include "graph/ui/CPage2.h"
#include "session/CMeterSession.h"

PageFactories ProgramPageFactories() {
    PageFactories f;
    f.page1 = [](QWidget* parent) -> QWidget* {
        // The page shows the meter session's store and hosts its parser's boxes.
        auto* page = new CPage1(parent, g_pMainFrame ? &g_pMainFrame->Session().Store() : nullptr);
        // The column and tab titles are the main window's, in the language it was built with.
        if (g_pMainFrame)
            page->SetMainTexts(g_pMainFrame->Texts());
        page->Create(parent);
        page->SetClockResultHandler([](const QByteArray& reply) {
            if (g_pMainFrame)
                g_pMainFrame->OnClockResult(reply);
        });
        if (g_pMainFrame) {
            // The parser's boxes, the last-row scroll and the clock results come to the page.
            g_pMainFrame->Session().SetReplyHost(page, page);
            // The window's commands work on it; judged by the chosen pass/fail limits, its
            // counts in the main window's status bar.
            g_pMainFrame->AttachPage(*page);
        }
        return page;
    };
    f.page2 = [](QWidget* parent) -> QWidget* {
        const UiLanguage language = g_pMainFrame ? g_pMainFrame->Language() : ReadUiLanguage();
        auto* page = new CPage2(language, parent);
        // The page reads the file-shown flag and the path of the text data page's Open.
        if (CPage1* text = g_pMainFrame ? g_pMainFrame->TextPage() : nullptr)
            page->SetShownFile(&text->Files());
        return page;
    };
    return f;
}

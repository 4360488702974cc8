#pragma once
// The application: creates the document, the main window (with its link controller) and the
// tabbed view with the program's pages, shows the main window maximised and sets its caption by
// language. It runs on the QApplication that main() created. UI thread only.
#include "app/ui/CPM3200_ProjectDoc.h"

#include <memory>

class CMainFrame;
class CPM3200_ProjectView;
namespace limits {
class IProfileStore;
}

class CPM3200_ProjectApp {
public:
    CPM3200_ProjectApp();
    ~CPM3200_ProjectApp();
    CPM3200_ProjectApp(const CPM3200_ProjectApp&) = delete;
    CPM3200_ProjectApp& operator=(const CPM3200_ProjectApp&) = delete;

    // The start-up sequence; false when the document cannot be created.
    bool InitInstance();

    CPM3200_ProjectDoc& Document() { return m_doc; }
    CMainFrame* MainFrame() const { return m_pMainFrame.get(); }
    CPM3200_ProjectView* View() const { return m_pView; }
    // Where the pass/fail limit profiles and the choice are kept: the main window's results
    // library, or a store for this run only when the library cannot be opened.
    limits::IProfileStore* ProfileStore() const;

private:
    CPM3200_ProjectDoc m_doc;
    std::unique_ptr<CMainFrame> m_pMainFrame;
    CPM3200_ProjectView* m_pView = nullptr; // owned by the main window
};

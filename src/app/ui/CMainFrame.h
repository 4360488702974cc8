#pragma once
// The main window frames: it builds its pieces (the menus, the toolbar and the status bar in the
// language of config.ini, read once when the window is built; the meter session; the results
// library), routes the commands of the menus and the toolbar, and shows what the session
// reports: the LinkStatus image and the link pane. Commands carried out by other objects (the
// meter commands, the text data page, the report) go through hooks, which the window sets to the
// real ones when it is built; effects on the world outside the window (closing the port, ending
// the program, opening files on the desktop, running modal dialogs) go through services that
// tests replace. UI thread only.
#include "app/ui/CFrameLimits.h"
#include "app/ui/CFrameMenus.h"
#include "app/ui/CFrameToolBar.h"
#include "app/ui/CMeterCommands.h"
#include "app/ui/FrameServices.h"
#include "common/MessageBoxSeam.h"
#include "common/MessageTexts.h"
#include "common/ProgramState.h"
#include "common/UiLanguage.h"
#include "data/ui/CPage1.h"
#include "library/LibraryRecorder.h"
#include "library/ui/LibraryWiring.h"
#include "limits/LimitProfile.h"
#include "link/FrameLayout.h"
#include "session/CMeterSession.h"

#include <QByteArray>
#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>
#include <span>

class CFrameStatusBar;
class CPage1;
class CPM3200_ProjectView;
namespace limits {
class IProfileStore;
}
namespace teamsync {
class CTeamSync;
}

class CMainFrame : public QMainWindow, public IPageStatusPane {
    Q_OBJECT
public:
    // Effects outside the window. The defaults are the real ones.
    using Services = FrameServices;
    static Services DefaultServices() { return RealFrameServices(); }

    // Commands carried out elsewhere; each is called after this window's refusals passed. The
    // window starts with the real ones (DefaultHooks).
    struct Hooks {
        std::function<void()> readHistory;    // the link controller's Read history
        std::function<void()> deleteAll;      // ... Delete all
        std::function<void()> deleteSelected; // ... Delete selected
        // ... Link (port discovery / disconnect). It refuses itself during a download, after
        // its debounce; without this hook the window refuses it.
        std::function<void()> link;
        std::function<bool()> isReadingHistory; // the controller's m_bReadingHistory
        std::function<void()> print;            // the report (not while a parameter file shows)
        // Receives WM_OPEN_DATA, WM_SAVE_DATA and WM_EXPORT_DATA for the text data page,
        // posted: called from the event loop after the command has returned.
        std::function<void(PrivateMessage)> pageMessage;
        // The chosen pass/fail limit profile (nothing when none is chosen), for the library
        // window's filter.
        std::function<std::optional<limits::LimitProfile>()> currentProfile;
    };

    explicit CMainFrame(QWidget* parent = nullptr, Services services = DefaultServices());
    ~CMainFrame() override;

    void SetHooks(Hooks hooks) { m_hooks = std::move(hooks); }
    Hooks& GetHooks() { return m_hooks; }
    Services& GetServices() { return m_services; }
    // The real hooks: the link controller, the meter commands, the text data page's file
    // commands and the report.
    Hooks DefaultHooks();

    // The meter session (a child of the window) and its link controller.
    CMeterSession& Session() const { return *m_pSession; }
    CLinkController* LinkController() const { return &m_pSession->Link(); }

    // The results library (opened when the window is built; closed when it could not be) and
    // the session's recorder that keeps in it every record the text data page shows.
    library::CResultsLibrary& Library() { return m_pLibrary->Library(); }
    // Opens the results library (again); the status bar tells a failure.
    void OpenLibrary();
    library::CLibraryRecorder* Recorder() { return m_pSession->Recorder(); }
    // File menu, "Results library...": the library window (one, shown again when open).
    void OnResultsLibrary() { m_pLibrary->ShowWindow(); }
    library::CLibraryWindow* LibraryWindow() const { return m_pLibrary->Window(); }
    // Shows these library records in the text data page as a history list, as a history
    // download would; false (with the reason shown) when refused (during a download).
    bool ShowLibraryRecords(std::span<const qint64> ids) { return m_pLibrary->ShowRecords(ids); }

    // The language setting as read at creation, and its classification.
    const QByteArray& LanguageText() const { return m_strLanguage; }
    UiLanguage Language() const { return m_language; }
    // The message texts of the window (GBK), fixed at creation.
    const CMainTexts& Texts() const { return m_texts; }

    // Command dispatch: every menu and toolbar id of both languages leads here.
    void OnCommand(int id);
    void OnReadHistory();
    void OnDeleteAll();
    void OnDeleteSelected();
    void OnSetClock();
    void OnOpen();
    void OnSave();
    void OnExport();
    void OnPrint();
    void OnExit();
    void OnLink();
    void OnHelp();
    void OnAbout();
    // Help > Connection check: the report of the connection check in a dialog.
    void OnConnectionCheck();
    // Set -> Pass/fail limits: the limits dialog on the profile store; afterwards the text data
    // page is judged by the profile chosen (or not at all).
    void OnPassFailLimits();
    // File -> Sync with team server: a sync in the background (the status bar tells how it
    // went); Set -> Team server...: the server's settings. Without a server set, Sync says where
    // to set one.
    void OnTeamSync();
    void OnTeamServer();
    teamsync::CTeamSync* TeamSync() const { return m_pTeamSync; }

    // Pass/fail limits. The store keeps the user profiles and the chosen one (not owned; the
    // application creates it and keeps it longer than the window; null: only the built-in
    // profiles, none chosen). Setting it applies its chosen profile.
    void SetProfileStore(limits::IProfileStore* store) { m_pLimits->SetStore(store); }
    limits::IProfileStore* ProfileStore() const { return m_pLimits->Store(); }
    // The text data page, once it exists: the window's commands work on it, it is judged by the
    // chosen profile and its counts are shown in the limits pane.
    void AttachPage(CPage1& page);
    CPage1* TextPage() const { return m_pTextPage; }
    // The tabbed view (the central widget), when there is one.
    CPM3200_ProjectView* View() const;
    // Judges the text data page by the store's chosen profile, or not at all. The status pane
    // of the pass/fail counts (CFrameStatusBar::LimitsPane) exists only once a profile has been
    // chosen and shows only while the page's rows are judged.
    void ApplyLimitProfile() { m_pLimits->Apply(); }

    // The clock result handling, for each reply the text data page parses in READ_CLOCK: a
    // reply with "成功" shows m_strMsgSetOk in a box of the page and ends the clock command
    // (READ_IDLE); any other reply runs the Set clock command again.
    void OnClockResult(const QByteArray& reply);

    // The link pane: shows the text (GBK) at exactly its width; an empty text gives width 0.
    void OnStatusText(const QByteArray& gbkText);
    // The same, queued: handled by the event loop after the caller returns, in order.
    void PostStatusText(const QByteArray& gbkText) override;

    // The picture of the LinkStatus button: an image list index (15 unknown, 17 connected,
    // 18 disconnected). Out-of-range indexes and a window without toolbar are ignored; -1
    // without toolbar.
    void SetLinkImage(int image) {
        if (m_pToolBar)
            m_pToolBar->SetLinkImage(image);
    }
    int LinkImage() const { return m_pToolBar ? m_pToolBar->LinkImage() : -1; }

    // Puts the menu bar that m_bChineseMenu names on the window.
    void SwitchMenu();
    bool IsChineseMenu() const { return m_bChineseMenu == 1; }

    // The pieces of the frame: the toolbar (null without a language), the status bar and the
    // two menu bars; and the help window once Help showed it.
    CFrameToolBar* FrameToolBar() const { return m_pToolBar; }
    CFrameStatusBar& FrameStatusBar() const { return *m_wndStatusBar; }
    const CFrameMenus& Menus() const { return *m_pMenus; }
    QWidget* HelpWindow() const { return m_helpWindow; }

Q_SIGNALS:
    // The link pane now shows this text (GBK).
    void StatusTextShown(const QByteArray& gbkText);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    QMenu* createPopupMenu() override;

private:
    void ApplyLanguage();

    MsgAnswer Box(const QString& text, bool question);
    bool Refused(FrameCommand command);
    void PostToPage(PrivateMessage message);

    Services m_services;
    // Declared before everything that uses it, so that it goes last.
    std::unique_ptr<library::CLibraryWiring> m_pLibrary;
    Hooks m_hooks;
    CMeterSession* m_pSession = nullptr;        // child of the window
    teamsync::CTeamSync* m_pTeamSync = nullptr; // child of the window; none for a demo
    QString m_strTeamSettingsPath;              // the team server's settings (teamserver.ini)
    std::unique_ptr<CMeterCommands> m_pMeterCommands;

    QByteArray m_strLanguage;
    UiLanguage m_language = LANG_UNSET;
    CMainTexts m_texts;
    int m_bChineseMenu = 1;

    CFrameToolBar* m_pToolBar = nullptr;       // child; none without a language
    CFrameStatusBar* m_wndStatusBar = nullptr; // child
    std::unique_ptr<CFrameMenus> m_pMenus;

    QPointer<CPage1> m_pTextPage;
    CFrameLimits* m_pLimits = nullptr; // child
    // The profiles for this run only, when the library cannot be opened.
    std::unique_ptr<limits::IProfileStore> m_pFallbackProfileStore;

    QPointer<QWidget> m_helpWindow;
    bool m_bExitConfirmed = false;
};

// The one main window; recorded by its constructor.
extern CMainFrame* g_pMainFrame;

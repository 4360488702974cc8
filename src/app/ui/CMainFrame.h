#pragma once
// The main window: menu bar, toolbar and status bar in the language of config.ini (read once,
// when the window is built), and the commands of the menus and the toolbar. It owns the link
// controller and shows its effects (ILinkView): the LinkStatus image, the link pane, and the
// replies handed to the text data page. Commands carried out by other objects (the link
// controller, the text data page, the report) go through hooks, which the window sets to the
// real ones when it is built; effects on the world outside the window (closing the port, ending
// the program, opening files on the desktop, running modal dialogs) go through services that
// tests replace.
// UI thread only.
#include "app/ui/CMeterCommands.h"
#include "app/ui/LockKeys.h"
#include "common/MessageBoxSeam.h"
#include "common/MessageTexts.h"
#include "common/ProgramState.h"
#include "common/UiLanguage.h"
#include "data/ui/CPage1.h"
#include "dialogs/ui/CDialogSetTime.h"
#include "library/LibraryRecorder.h"
#include "library/ResultsLibrary.h"
#include "library/ui/CLibraryWindow.h"
#include "limits/LimitProfile.h"
#include "link/FrameLayout.h"
#include "link/LinkView.h"

#include <QByteArray>
#include <QIcon>
#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QSet>
#include <functional>
#include <memory>
#include <optional>
#include <span>

class CLinkController;
class CMeterCommands;
class CRecordStore;

class CPage1;
namespace limits {
class IProfileStore;
}
class QAction;
class QDialog;
class QLabel;
class QMenu;
class QStatusBar;
class QToolBar;
class QUrl;
struct HelpChoice;

namespace teamsync {
class CTeamSync;
}

class CMainFrame : public QMainWindow, public ILinkView, public IPageStatusPane {
    Q_OBJECT
public:
    // Effects outside the window. The defaults are the real ones.
    struct Services {
        std::function<void()> closePort;          // g_comPort.Close()
        std::function<void()> quit;               // ends the event loop
        std::function<bool(const QUrl&)> openUrl; // the desktop opens a file or folder
        std::function<int(QDialog&)> runDialog;   // runs a dialog modally
        std::function<QString()> programDir;      // the directory of the running program
        CDialogSetTime::Writer clockWriter;       // where the clock dialog writes its command
        std::function<QString()> libraryPath;     // the results library's file
    };
    static Services DefaultServices();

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

    // The link controller (a child of the window).
    CLinkController* LinkController() const { return m_pLink; }

    // The results library (opened when the window is built; closed when it could not be) and
    // the recorder that keeps in it every record the text data page shows (null before the
    // page exists).
    library::CResultsLibrary& Library() { return *m_pLibrary; }
    library::CLibraryRecorder* Recorder();
    // File menu, "Results library...": the library window (one, shown again when open).
    void OnResultsLibrary();
    library::CLibraryWindow* LibraryWindow() const { return m_pLibraryWindow; }
    // Shows these library records in the text data page as a history list, as a history
    // download would; false (with the reason shown) when refused (during a download).
    bool ShowLibraryRecords(std::span<const qint64> ids);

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
    QLabel* TeamPane() const { return m_teamPane; }

    // Pass/fail limits. The store keeps the user profiles and the chosen one (not owned; the
    // application creates it and keeps it longer than the window; null: only the built-in
    // profiles, none chosen). Setting it applies its chosen profile.
    void SetProfileStore(limits::IProfileStore* store);
    limits::IProfileStore* ProfileStore() const { return m_pProfileStore; }
    // The text data page, once it exists: it is judged by the chosen profile and its counts
    // are shown in the limits pane.
    void AttachPage(CPage1& page);
    // Judges the text data page by the store's chosen profile, or not at all.
    void ApplyLimitProfile();
    // The status pane of the pass/fail counts, left of the link pane; it exists only once a
    // profile has been chosen and shows only while the page's rows are judged.
    QLabel* LimitsPane() const { return m_limitsPane; }

    // The clock result handling, for each reply the text data page parses in READ_CLOCK: a
    // reply with "成功" shows m_strMsgSetOk in a box of the page and ends the clock command
    // (READ_IDLE); any other reply runs the Set clock command again.
    void OnClockResult(const QByteArray& reply);

    // The link pane: shows the text (GBK) at exactly its width; an empty text gives width 0.
    void OnStatusText(const QByteArray& gbkText);
    // The same, queued: handled by the event loop after the caller returns, in order.
    void PostStatusText(const QByteArray& gbkText) override;

    // The picture of the LinkStatus button: an image list index (15 unknown, 17 connected,
    // 18 disconnected). Out-of-range indexes and a window without toolbar are ignored.
    void SetLinkImage(int image) override;
    int LinkImage() const { return m_nLinkImage; }

    // ILinkView (SetLinkImage above). The replies go to the text data page; while it does not
    // exist yet they are dropped.
    void ShowStatusText(const QByteArray& gbkText) override { OnStatusText(gbkText); }
    void HandOverReply(const QByteArray& reply) override;
    void ReplyReady() override;
    QObject* MessageBoxOwner() override { return this; }

    // Puts the menu bar that m_bChineseMenu names on the window.
    void SwitchMenu();
    bool IsChineseMenu() const { return m_bChineseMenu == 1; }

    // The parts of the frame, for the link controller and for tests.
    QToolBar* ToolBar() const { return m_wndToolBar; }
    QList<QAction*> ToolbarActions() const { return m_toolbarActions; }
    QAction* LinkStatusAction() const { return m_linkStatusAction; }
    const QList<QIcon>& ImageList() const { return m_imageList; }
    const QList<QMenu*>& ChineseMenus() const { return m_menuChinese; }
    const QList<QMenu*>& EnglishMenus() const { return m_menuEnglish; }
    QLabel* LinkPane() const { return m_linkPane; }
    // Panes 2 to 4: CAPS, NUM, scroll lock.
    QLabel* IndicatorPane(int pane) const;
    void UpdateLockIndicators(const LockKeyStates& states);
    const LockKeyStates& LockStates() const { return m_lockStates; }
    QWidget* HelpWindow() const { return m_helpWindow; }

Q_SIGNALS:
    // The link pane now shows this text (GBK).
    void StatusTextShown(const QByteArray& gbkText);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    QMenu* createPopupMenu() override;

private:
    QList<QMenu*> BuildMenuBar(std::span<const MenuLayout> layout);
    int BuildToolBar(const std::array<ToolbarPosition, kToolbarPositions>& layout);
    QAction* NewCommandAction(int id, const QString& text);
    void BuildStatusBar();
    void ApplyLanguage();
    void FitLinkPane();
    void UpdateLimitsPane();

    MsgAnswer Box(const QString& text, bool question);
    bool Refused(FrameCommand command);
    void PostToPage(PrivateMessage message);
    void ShowHelp(const HelpChoice& choice);
    CMeterCommands::DeleteGuardResult GuardDelete(std::span<const int> rows);
    void RecordMeterRows();

    Services m_services;
    // Declared before everything that uses it, so that it goes last.
    std::unique_ptr<library::CResultsLibrary> m_pLibrary;
    std::unique_ptr<library::CLibraryRecorder> m_pRecorder;
    teamsync::CTeamSync* m_pTeamSync = nullptr; // child of the window
    QLabel* m_teamPane = nullptr;               // made by the first sync
    CRecordStore* m_pRecordedStore = nullptr;
    QMetaObject::Connection m_recordedStoreWatch; // the recorded store's destruction
    QPointer<library::CLibraryWindow> m_pLibraryWindow;
    bool m_bRecordingDownload = false;
    Hooks m_hooks;
    CLinkController* m_pLink = nullptr; // child of the window
    std::unique_ptr<CMeterCommands> m_pMeterCommands;

    QByteArray m_strLanguage;
    UiLanguage m_language = LANG_UNSET;
    CMainTexts m_texts;
    int m_bChineseMenu = 1;

    QList<QMenu*> m_menuEnglish;
    QList<QMenu*> m_menuChinese;
    QToolBar* m_wndToolBar = nullptr;
    QList<QAction*> m_toolbarActions;
    QAction* m_linkStatusAction = nullptr;
    QSet<QObject*> m_buttonsWithoutPrompt;
    QList<QIcon> m_imageList;
    int m_nLinkImage = -1;

    QStatusBar* m_wndStatusBar = nullptr;
    QLabel* m_linkPane = nullptr;
    QByteArray m_strLinkPaneText; // the text the link pane shows, GBK
    QLabel* m_capsPane = nullptr;
    QLabel* m_numPane = nullptr;
    QLabel* m_scrollPane = nullptr;
    LockKeyStates m_lockStates;

    limits::IProfileStore* m_pProfileStore = nullptr;
    QLabel* m_limitsPane = nullptr; // created when first needed

    QPointer<QWidget> m_helpWindow;
    bool m_bExitConfirmed = false;
};

// The one main window; recorded by its constructor.
extern CMainFrame* g_pMainFrame;

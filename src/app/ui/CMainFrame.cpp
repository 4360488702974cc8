#include "app/ui/CMainFrame.h"

#include "app/ui/CommandLine.h"

#include "app/ui/CDialogAbout.h"
#include "app/ui/CFrameStatusBar.h"
#include "app/ui/CFrameToolBar.h"
#include "app/ui/CMeterCommands.h"
#include "app/ui/CPM3200_ProjectView.h"
#include "app/ui/CommandAction.h"
#include "app/ui/FrameImages.h"
#include "app/ui/HelpLauncher.h"
#include "app/ui/PageCommands.h"
#include "app/ui/WhenShown.h"
#include "data/ui/CPage1.h"
#include "doctor/ui/CConnectionCheckDialog.h"
#include "limits/MemoryProfileStore.h"
#include "limits/ui/CDialogLimits.h"
#include "link/CLinkController.h"
#include "link/CommandRefusals.h"
#include "link/Protocol.h"
#include "session/CMeterSession.h"
#include "teamsync/CTeamSync.h"
#include "teamsync/SyncTexts.h"
#include "teamsync/ui/CTeamServerDialog.h"
#include "text/GbkCodec.h"
#include "text/GbkText.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QMenuBar>
#include <QTabBar>
#include <QTimer>

CMainFrame* g_pMainFrame = nullptr;

CMainFrame::CMainFrame(QWidget* parent, Services services)
    : QMainWindow(parent), m_services(std::move(services)) {
    setObjectName(QStringLiteral("mainFrame"));
    g_pMainFrame = this;
    g_pPageStatusPane = this;
    setWindowIcon(ApplicationIcon());

    // The language is read once; the menus, the toolbar and the texts keep it.
    m_strLanguage = ReadUiLanguageText();
    m_language = ClassifyLanguage(m_strLanguage);

    // The pieces of the frame; their items and buttons run OnCommand.
    const CommandActionFactory newAction = [this](int id, const QString& text) {
        return NewCommandAction(id, text, this, [this](int command) { OnCommand(command); });
    };
    if (IsChinese(m_language))
        m_pToolBar = new CFrameToolBar(*this, ChineseToolbar(), newAction);
    else if (IsEnglish(m_language))
        m_pToolBar = new CFrameToolBar(*this, EnglishToolbar(), newAction);
    m_wndStatusBar = new CFrameStatusBar(this);
    setStatusBar(m_wndStatusBar);
    m_pLimits = new CFrameLimits(m_language, *m_wndStatusBar, this);
    // The window starts with the Chinese menu bar; the texts' language may switch it.
    m_pMenus = std::make_unique<CFrameMenus>(*this, newAction);
    SwitchMenu();

    ApplyLanguage();

    OnStatusText(m_texts.m_strPleaseConnect);

    // The meter session uses the texts and the language fixed above. Replies that come before
    // the text data page exists are dropped.
    m_pSession = new CMeterSession(m_texts, m_language, this);
    m_pSession->SetMessageBoxOwner(this);
    m_pSession->SetRepliesNeedHost(true);
    connect(m_pSession, &CMeterSession::LinkImageChanged, this, &CMainFrame::SetLinkImage);
    connect(m_pSession, &CMeterSession::StatusText, this, &CMainFrame::OnStatusText);
    m_pMeterCommands = std::make_unique<CMeterCommands>(
        *m_pSession, m_texts,
        [this](const QByteArray& text, bool question) {
            return Box(gbk::ToUnicode(text), question);
        },
        CMeterCommands::Windows{[this] { return TextPage(); }, [this] { return View(); }});
    m_pMeterCommands->SetRefusalText(
        [this](const Outcome& refusal) { return m_pLibrary->DeleteRefusalText(refusal); });
    m_hooks = DefaultHooks();

    // The results library, and the session's recorder that keeps in it every record the text
    // data page shows.
    library::CLibraryWiring::Hooks libraryHooks;
    libraryHooks.isReadingHistory = [this] {
        return m_hooks.isReadingHistory && m_hooks.isReadingHistory();
    };
    libraryHooks.showAsHistory = [this](std::span<const library::LibraryRecord> records) {
        return m_pMeterCommands->ShowAsHistory(records);
    };
    libraryHooks.currentProfile = [this] {
        return m_hooks.currentProfile ? m_hooks.currentProfile()
                                      : std::optional<limits::LimitProfile>();
    };
    libraryHooks.box = [this](const QString& text) { Box(text, false); };
    m_pLibrary = std::make_unique<library::CLibraryWiring>(m_language, *m_wndStatusBar, *this,
                                                           std::move(libraryHooks));
    // The program opens the library once its window is on the screen (after the turn of the
    // event loop that shows it): SQLite is not on the start-up path.
    if (m_services.openLibraryWhenShown)
        WhenShown(this, [this] { QTimer::singleShot(0, this, [this] { OpenLibrary(); }); });
    else
        OpenLibrary();
    m_pSession->AttachLibrary(m_pLibrary->Library());
    m_pLibrary->Follow(Recorder());

    // The team server's syncs, in the background, with the settings beside the library: one
    // after each download, once the session has written its end to the library. A demo's
    // library in memory never syncs.
    const QString libraryPath =
        m_services.libraryPath ? m_services.libraryPath() : library::CResultsLibrary::DefaultPath();
    const bool inMemory = libraryPath == QLatin1String(library::CResultsLibrary::kInMemory);
    const QString settingsDir =
        QFileInfo(inMemory ? library::CResultsLibrary::DefaultPath() : libraryPath).dir().path();
    m_strTeamSettingsPath = QDir(settingsDir).filePath(QStringLiteral("teamserver.ini"));
    if (!inMemory) {
        m_pTeamSync = new teamsync::CTeamSync(libraryPath, m_strTeamSettingsPath, m_language, this);
        connect(m_pTeamSync, &teamsync::CTeamSync::StatusChanged, m_wndStatusBar,
                &CFrameStatusBar::ShowTeamText);
        connect(m_pSession, &CMeterSession::HistoryDone, m_pTeamSync,
                &teamsync::CTeamSync::SyncNow);
    }
}

CMainFrame::~CMainFrame() {
    // The commands go first, then the library window and the pages (they show the session's
    // store), then the session: its link stops a discovery and closes the port before the store
    // goes, and its recorder writes what it holds. No event is handled meanwhile, so no byte,
    // reply or box reaches the window while it is taken down.
    m_hooks = Hooks();
    m_pMeterCommands.reset();
    delete m_pLibrary->Window();
    delete takeCentralWidget();
    delete m_pSession;
    m_pSession = nullptr;
    if (g_pMainFrame == this)
        g_pMainFrame = nullptr;
    if (g_pPageStatusPane == this)
        g_pPageStatusPane = nullptr;
}

CMainFrame::Hooks CMainFrame::DefaultHooks() {
    Hooks h;
    h.readHistory = [this] { m_pMeterCommands->ReadHistory(); };
    h.deleteAll = [this] { m_pMeterCommands->DeleteAll(); };
    h.deleteSelected = [this] { m_pMeterCommands->DeleteSelected(); };
    h.link = [this] { m_pSession->OnLink(); };
    h.isReadingHistory = [this] { return m_pSession->Link().ReadingHistory(); };
    h.print = [this] {
        if (CPage1* page = TextPage())
            PrintPage(*page, m_texts.m_strReportTitle, m_language, this);
    };
    // The library window judges by the profile chosen for the program, built-in ones included.
    h.currentProfile = [this] { return m_pLimits->Chosen(); };
    h.pageMessage = [this](PrivateMessage message) {
        if (CPage1* page = TextPage())
            SendPageMessage(*page, message);
    };
    return h;
}

CPM3200_ProjectView* CMainFrame::View() const {
    return qobject_cast<CPM3200_ProjectView*>(centralWidget());
}

// ---- The commands: every menu item and toolbar button runs OnCommand with its id.

void CMainFrame::OnCommand(int id) {
    // LinkStatus has no handler: the button only shows the link state.
    static constexpr std::pair<FrameCommand, void (CMainFrame::*)()> kHandlers[] = {
        {FrameCommand::ReadHistory, &CMainFrame::OnReadHistory},
        {FrameCommand::DeleteAll, &CMainFrame::OnDeleteAll},
        {FrameCommand::DeleteSelected, &CMainFrame::OnDeleteSelected},
        {FrameCommand::SetClock, &CMainFrame::OnSetClock},
        {FrameCommand::Open, &CMainFrame::OnOpen},
        {FrameCommand::Save, &CMainFrame::OnSave},
        {FrameCommand::Export, &CMainFrame::OnExport},
        {FrameCommand::Print, &CMainFrame::OnPrint},
        {FrameCommand::Exit, &CMainFrame::OnExit},
        {FrameCommand::Link, &CMainFrame::OnLink},
        {FrameCommand::Help, &CMainFrame::OnHelp},
        {FrameCommand::About, &CMainFrame::OnAbout},
        {FrameCommand::ResultsLibrary, &CMainFrame::OnResultsLibrary},
        {FrameCommand::ConnectionCheck, &CMainFrame::OnConnectionCheck},
        {FrameCommand::PassFailLimits, &CMainFrame::OnPassFailLimits},
        {FrameCommand::TeamSync, &CMainFrame::OnTeamSync},
        {FrameCommand::TeamServer, &CMainFrame::OnTeamServer},
    };
    const FrameCommand command = CommandForId(id);
    for (const auto& [handled, handler] : kHandlers)
        if (handled == command) {
            (this->*handler)();
            return;
        }
}

MsgAnswer CMainFrame::Box(const QString& text, bool question) {
    MessageBoxRequest request;
    request.text = text;
    request.caption = gbk::ToUnicode(m_texts.m_strCaption);
    request.buttons = question ? MsgButtons::YesNo : MsgButtons::Ok;
    // No icon, like the link controller's boxes of the same texts.
    request.icon = MsgIcon::None;
    request.owner = this;
    return ShowMessageBox(request);
}

bool CMainFrame::Refused(FrameCommand command) {
    const bool reading = m_hooks.isReadingHistory && m_hooks.isReadingHistory();
    const Refusal refusal = CheckRefusal(command, g_bConnected.load(), reading);
    if (refusal == Refusal::None)
        return false;
    Box(gbk::ToUnicode(RefusalMessage(refusal, m_texts)), false);
    return true;
}

void CMainFrame::PostToPage(PrivateMessage message) {
    QMetaObject::invokeMethod(
        this,
        [this, message] {
            library::CLibraryRecorder* recorder = message == WM_OPEN_DATA ? Recorder() : nullptr;
            if (m_hooks.pageMessage)
                m_hooks.pageMessage(message);
            // The rows of an opened data file are stored at once.
            if (recorder && TextPage()) {
                recorder->RecordFileRows(TextPage()->Files().FilePath());
                (void)recorder->Flush();
            }
        },
        Qt::QueuedConnection);
}

void CMainFrame::OnReadHistory() {
    // Cleared first, also when the command is refused: printing becomes possible again.
    g_bParaFileShown = false;
    if (Refused(FrameCommand::ReadHistory))
        return;
    if (m_hooks.readHistory)
        m_hooks.readHistory();
}

void CMainFrame::OnDeleteAll() {
    if (Refused(FrameCommand::DeleteAll))
        return;
    if (m_hooks.deleteAll)
        m_hooks.deleteAll();
}

void CMainFrame::OnDeleteSelected() {
    if (Refused(FrameCommand::DeleteSelected))
        return;
    if (m_hooks.deleteSelected)
        m_hooks.deleteSelected();
}

void CMainFrame::OnLink() {
    // The link controller refuses Link during a download itself, after its debounce, so that a
    // refused Link keeps Link busy for its second like any other.
    if (m_hooks.link) {
        m_hooks.link();
        return;
    }
    Refused(FrameCommand::Link);
}

void CMainFrame::OnSetClock() {
    if (Refused(FrameCommand::SetClock))
        return;
    m_pSession->BeginClock();
    // The dialog writes the clock command itself on OK.
    CDialogSetTime dialog(this, m_services.clockWriter);
    if (m_services.runDialog)
        m_services.runDialog(dialog);
}

void CMainFrame::OnOpen() {
    if (Refused(FrameCommand::Open))
        return;
    PostToPage(WM_OPEN_DATA);
}

void CMainFrame::OnSave() {
    PostToPage(WM_SAVE_DATA);
}

void CMainFrame::OnExport() {
    PostToPage(WM_EXPORT_DATA);
}

void CMainFrame::OnPrint() {
    if (g_bParaFileShown)
        return; // a system parameter file is not printed; no message
    if (m_hooks.print)
        m_hooks.print();
}

void CMainFrame::OnExit() {
    if (Box(gbk::ToUnicode(m_texts.m_strAskExit), true) != MsgAnswer::Yes)
        return;
    if (m_services.closePort)
        m_services.closePort();
    m_bExitConfirmed = true;
    close();
    m_bExitConfirmed = false;
}

void CMainFrame::OnAbout() {
    CDialogAbout dialog(this);
    if (m_services.runDialog)
        m_services.runDialog(dialog);
}

void CMainFrame::OnConnectionCheck() {
    CConnectionCheckDialog dialog(
        m_language, [this] { return LinkPortsReport(LinkController()->PortSources(), m_language); },
        this);
    if (m_services.runDialog)
        m_services.runDialog(dialog);
}

void CMainFrame::OnHelp() {
    const HelpDesktop desktop{m_services.openUrl, m_services.programDir,
                              [this](const QString& text) { Box(text, false); }};
    RunHelpCommand(m_language, desktop, m_helpWindow, this);
}

void CMainFrame::OnPassFailLimits() {
    CDialogLimits dialog(ProfileStore(), m_language, this);
    if (m_services.runDialog)
        m_services.runDialog(dialog);
    // Also after Cancel: a profile saved in the dialog may be the chosen one.
    ApplyLimitProfile();
}

void CMainFrame::OnTeamSync() {
    if (!m_pTeamSync) {
        (void)Box(teamsync::LoadSyncTexts(m_language).demoNoSync, false);
        return;
    }
    if (!m_pTeamSync->IsSet()) {
        (void)Box(teamsync::LoadSyncTexts(m_language).notSet, false);
        return;
    }
    m_pTeamSync->SyncNow();
}

void CMainFrame::OnTeamServer() {
    teamsync::CTeamServerDialog dialog(m_strTeamSettingsPath, m_language, this);
    if (m_services.runDialog && m_services.runDialog(dialog) == QDialog::Accepted && m_pTeamSync)
        m_pTeamSync->SyncNow();
}

// ---- What the session and the text data page report.

void CMainFrame::OnStatusText(const QByteArray& gbkText) {
    // The link pane and LinkStatus never disagree: a pane that says the link is down comes with
    // the disconnected image, whichever way the link went down.
    if (!gbkText.isEmpty() && gbkText == m_texts.m_strDisconnected)
        SetLinkImage(LINK_IMAGE_DISCONNECTED);
    m_wndStatusBar->ShowLinkText(gbkText);
    Q_EMIT StatusTextShown(gbkText);
}

void CMainFrame::OpenLibrary() {
    const QString libraryPath =
        m_services.libraryPath ? m_services.libraryPath() : library::CResultsLibrary::DefaultPath();
    const Outcome opened = m_pLibrary->Open(libraryPath); // a failure shows in the status bar
    if (!m_services.openLibraryWhenShown)
        return;
    // The pass/fail limit profiles and the choice are kept in the results library; a library
    // that cannot be opened leaves them for this run only.
    if (opened) {
        SetProfileStore(&m_pLibrary->Library());
        return;
    }
    qWarning().noquote() << "pass/fail limit profiles are kept for this run only";
    m_pFallbackProfileStore = std::make_unique<limits::CMemoryProfileStore>();
    SetProfileStore(m_pFallbackProfileStore.get());
}

void CMainFrame::PostStatusText(const QByteArray& gbkText) {
    QMetaObject::invokeMethod(
        this, [this, gbkText] { OnStatusText(gbkText); }, Qt::QueuedConnection);
}

void CMainFrame::OnClockResult(const QByteArray& reply) {
    if (gbk::Contains(reply, protocol::SuccessMarker())) {
        if (CPage1* page = TextPage())
            page->ShowPageMessage(page->PageTexts().m_strMsgSetOk);
        m_pSession->GoIdle();
        return;
    }
    OnSetClock();
}

void CMainFrame::AttachPage(CPage1& page) {
    m_pTextPage = &page;
    m_pLimits->Attach(page);
}

// ---- The language, the menu bar and the window's own events.

void CMainFrame::ApplyLanguage() {
    if (m_language == LANG_UNSET)
        return; // the Chinese menu bar stays, every text stays empty
    m_bChineseMenu = IsChinese(m_language) ? 1 : 0;
    SwitchMenu();
    m_texts = LoadMainTexts(m_language);
}

void CMainFrame::SwitchMenu() {
    m_pMenus->Show(*menuBar(), m_bChineseMenu == 1);
}

void CMainFrame::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (g_bFirstShow) {
        // Position 1 of the empty strip is its first tab.
        if (CPM3200_ProjectView* view = View())
            view->TabBar()->insertTab(1, gbk::ToUnicode(m_texts.m_strTabTextData));
        g_bFirstShow = false;
    }
}

void CMainFrame::closeEvent(QCloseEvent* event) {
    if (!m_bExitConfirmed && Box(gbk::ToUnicode(m_texts.m_strAskExit), true) != MsgAnswer::Yes) {
        event->ignore();
        return;
    }
    m_bExitConfirmed = false;
    event->accept();
    if (m_services.quit)
        m_services.quit();
}

QMenu* CMainFrame::createPopupMenu() {
    return nullptr; // no menu for hiding the toolbar or the status bar
}

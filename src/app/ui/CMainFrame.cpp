#include "app/ui/CMainFrame.h"

#include "app/ui/CDialogAbout.h"
#include "app/ui/CMeterCommands.h"
#include "app/ui/CPM3200_ProjectView.h"
#include "app/ui/FrameImages.h"
#include "app/ui/HelpLauncher.h"
#include "data/ui/CPage1.h"
#include "doctor/MachineProbe.h"
#include "doctor/ui/CConnectionCheckDialog.h"
#include "graph/ui/CPage2.h"
#include "library/LibraryTexts.h"
#include "library/ui/CLibraryWindow.h"
#include "limits/LimitTexts.h"
#include "limits/ProfileChoice.h"
#include "limits/ui/CDialogLimits.h"
#include "link/CLinkController.h"
#include "link/CommandRefusals.h"
#include "link/PortCandidates.h"
#include "link/Protocol.h"
#include "print/ui/PrintCommand.h"
#include "serial/CComPort.h"
#include "teamsync/SyncTexts.h"
#include "teamsync/ui/CTeamServerDialog.h"
#include "teamsync/ui/CTeamSync.h"
#include "text/GbkCodec.h"
#include "text/GbkText.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDebug>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>
#include <QUrl>
#include <algorithm>

CMainFrame* g_pMainFrame = nullptr;

namespace {
bool FileExists(const QString& path) {
    const QFileInfo info(path);
    return info.exists() && info.isFile();
}
} // namespace

CMainFrame::Services CMainFrame::DefaultServices() {
    Services s;
    s.closePort = [] { g_comPort.Close(); };
    s.quit = [] { QCoreApplication::quit(); };
    s.openUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    s.runDialog = [](QDialog& dialog) { return dialog.exec(); };
    s.programDir = [] { return QCoreApplication::applicationDirPath(); };
    s.clockWriter = CDialogSetTime::PortWriter();
    s.libraryPath = [] { return library::CResultsLibrary::DefaultPath(); };
    return s;
}

CMainFrame::CMainFrame(QWidget* parent, Services services)
    : QMainWindow(parent), m_services(std::move(services)) {
    setObjectName(QStringLiteral("mainFrame"));
    g_pMainFrame = this;
    g_pPageStatusPane = this;
    g_bConnected = false;
    g_bLinkBusy = false;
    setWindowIcon(ApplicationIcon());

    // The language is read once; the menus, the toolbar and the texts keep it.
    m_strLanguage = ReadUiLanguageText();
    m_language = ClassifyLanguage(m_strLanguage);

    if (IsChinese(m_language))
        BuildToolBar(ChineseToolbar());
    else if (IsEnglish(m_language))
        BuildToolBar(EnglishToolbar());

    BuildStatusBar();

    // The window starts with the Chinese menu bar; the texts' language may switch it.
    m_menuChinese = BuildMenuBar(ChineseMenuBar());
    m_menuEnglish = BuildMenuBar(EnglishMenuBar());
    SwitchMenu();

    ApplyLanguage();

    OnStatusText(m_texts.m_strPleaseConnect);

    // The link controller uses the texts and the language fixed above.
    m_pLink = new CLinkController(*this, m_texts, m_language, this);
    m_pMeterCommands = std::make_unique<CMeterCommands>(
        *m_pLink, m_texts, [this](const QByteArray& text, bool question) {
            return Box(gbk::ToUnicode(text), question);
        });
    m_pMeterCommands->SetDeleteGuard(
        [this](std::span<const int> rows) { return GuardDelete(rows); });
    m_hooks = DefaultHooks();

    // The results library; a library that cannot be opened is told in the status bar, and the
    // delete commands then refuse with the reason.
    m_pLibrary = std::make_unique<library::CResultsLibrary>();
    const QString libraryPath =
        m_services.libraryPath ? m_services.libraryPath() : library::CResultsLibrary::DefaultPath();
    if (const Outcome opened = m_pLibrary->Open(libraryPath); !opened) {
        qWarning().noquote() << "results library:" << opened.Detail();
        m_wndStatusBar->showMessage(
            library::LoadLibraryTexts(m_language)
                .storeFailed.arg(library::FailureReason(m_language, opened)));
    }
    // The team server's syncs, in the background, with the settings beside the library.
    m_pTeamSync = new teamsync::CTeamSync(
        libraryPath, QFileInfo(libraryPath).dir().filePath(QStringLiteral("teamserver.ini")),
        m_language, this);
    connect(m_pTeamSync, &teamsync::CTeamSync::StatusChanged, this, [this](const QString& text) {
        if (!m_teamPane) {
            m_teamPane = new QLabel(m_wndStatusBar);
            m_teamPane->setObjectName(QStringLiteral("teamPane"));
            m_teamPane->setTextFormat(Qt::PlainText);
            m_wndStatusBar->addWidget(m_teamPane);
        }
        m_teamPane->setText(text);
    });
    connect(m_pLink, &CLinkController::LinkLost, this, [this] {
        if (library::CLibraryRecorder* recorder = Recorder())
            recorder->LinkDown();
    });

    // Key events tell the lock key states where the platform carries them.
    qApp->installEventFilter(this);
}

CMainFrame::~CMainFrame() {
    // The link goes first: a discovery is stopped and the port closed, so that no byte, reply
    // or box reaches the window while it is taken down. Then what the recorder holds is written.
    m_hooks = Hooks();
    m_pMeterCommands.reset();
    delete m_pLink;
    m_pLink = nullptr;
    if (m_pLibraryWindow)
        delete m_pLibraryWindow.data();
    // The pages are destroyed after this body, as children of the window: their store must not
    // call back into the part of the window that is gone by then.
    disconnect(m_recordedStoreWatch);
    m_pRecorder.reset();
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
    h.link = [this] { m_pLink->OnLink(); };
    h.isReadingHistory = [this] { return m_pLink->ReadingHistory(); };
    h.print = [this] {
        if (!g_pPage1)
            return;
        if (const std::optional<limits::LimitSummary> summary = g_pPage1->LimitSummary()) {
            const QStringList lines =
                limits::SummaryLines(limits::LoadLimitTexts(m_language), *summary);
            RunPrintCommand(g_pPage1->Store(), m_texts.m_strReportTitle, this, &lines);
            return;
        }
        RunPrintCommand(g_pPage1->Store(), m_texts.m_strReportTitle, this);
    };
    // The library window judges by the profile chosen for the program, built-in ones included.
    h.currentProfile = [this] { return limits::ChosenProfile(m_pProfileStore); };
    h.pageMessage = [](PrivateMessage message) {
        if (!g_pPage1)
            return;
        switch (message) {
        case WM_OPEN_DATA:
            g_pPage1->OnOpenData();
            break;
        case WM_SAVE_DATA:
            g_pPage1->OnSaveData();
            break;
        case WM_EXPORT_DATA:
            g_pPage1->OnExportData();
            break;
        default:
            break;
        }
    };
    return h;
}

void CMainFrame::HandOverReply(const QByteArray& reply) {
    if (g_pPage1)
        g_pPage1->HandOverReply(reply);
}

void CMainFrame::ReplyReady() {
    if (!g_pPage1)
        return;
    Recorder(); // follows the list from before the first row
    g_pPage1->OnReplyReady();
    RecordMeterRows();
}

void CMainFrame::RecordMeterRows() {
    library::CLibraryRecorder* recorder = Recorder();
    if (!recorder)
        return;
    recorder->RecordMeterRows(g_nReadMode == READ_HISTORY, g_comPort.PortName());
    // The end of a download is written at once, when its last reply has been parsed.
    if (m_bRecordingDownload && !(m_hooks.isReadingHistory && m_hooks.isReadingHistory()) &&
        g_pPage1->Parser().Pending() == 0) {
        m_bRecordingDownload = false;
        (void)recorder->Flush();
        m_pTeamSync->SyncNow();
    }
}

library::CLibraryRecorder* CMainFrame::Recorder() {
    if (!g_pPage1 || !m_pLibrary)
        return nullptr;
    CRecordStore* store = &g_pPage1->Store();
    if (m_pRecorder && m_pRecordedStore == store)
        return m_pRecorder.get();
    m_pRecorder = std::make_unique<library::CLibraryRecorder>(*m_pLibrary, *store);
    m_pRecordedStore = store;
    disconnect(m_recordedStoreWatch);
    m_recordedStoreWatch = connect(store, &QObject::destroyed, this, [this, store] {
        if (m_pRecordedStore != store)
            return;
        m_pRecorder.reset();
        m_pRecordedStore = nullptr;
    });
    connect(m_pRecorder.get(), &library::CLibraryRecorder::WriteFailed, this,
            [this](const Outcome& outcome) {
                qWarning().noquote() << "results library:" << outcome.Detail();
                m_wndStatusBar->showMessage(
                    library::LoadLibraryTexts(m_language)
                        .storeFailed.arg(library::FailureReason(m_language, outcome)));
            });
    connect(m_pRecorder.get(), &library::CLibraryRecorder::WriteRecovered, m_wndStatusBar,
            &QStatusBar::clearMessage);
    return m_pRecorder.get();
}

CMeterCommands::DeleteGuardResult CMainFrame::GuardDelete(std::span<const int> rows) {
    CMeterCommands::DeleteGuardResult result;
    library::CLibraryRecorder* recorder = Recorder();
    result.outcome = recorder
                         ? recorder->FlushBeforeDelete(rows)
                         : (m_pLibrary->IsOpen() ? Outcome::Success() : m_pLibrary->OpenOutcome());
    if (!result.outcome)
        result.gbkMessage = gbk::FromUnicode(
            library::LoadLibraryTexts(m_language)
                .refusedDelete.arg(library::FailureReason(m_language, result.outcome)));
    return result;
}

void CMainFrame::OnResultsLibrary() {
    if (!m_pLibraryWindow) {
        library::CLibraryWindow::Hooks hooks;
        hooks.currentProfile = [this] {
            return m_hooks.currentProfile ? m_hooks.currentProfile()
                                          : std::optional<limits::LimitProfile>();
        };
        hooks.showInTextPage = [this](std::span<const qint64> ids) {
            return ShowLibraryRecords(ids);
        };
        m_pLibraryWindow =
            new library::CLibraryWindow(*m_pLibrary, m_language, std::move(hooks), this);
        if (library::CLibraryRecorder* recorder = Recorder())
            connect(recorder, &library::CLibraryRecorder::Written, m_pLibraryWindow,
                    &library::CLibraryWindow::Refresh);
    }
    if (library::CLibraryRecorder* recorder = Recorder())
        (void)recorder->Flush(); // the window shows everything seen so far
    m_pLibraryWindow->Refresh();
    m_pLibraryWindow->show();
    m_pLibraryWindow->raise();
    m_pLibraryWindow->activateWindow();
}

bool CMainFrame::ShowLibraryRecords(std::span<const qint64> ids) {
    const library::LibraryTexts texts = library::LoadLibraryTexts(m_language);
    if (m_hooks.isReadingHistory && m_hooks.isReadingHistory()) {
        Box(texts.waitHistory, false);
        return false;
    }
    if (!g_pPage1)
        return false;
    std::vector<library::LibraryRecord> records;
    if (const Outcome read = m_pLibrary->ReadRecords(ids, &records); !read) {
        Box(texts.readFailed.arg(library::FailureReason(m_language, read)), false);
        return false;
    }
    library::CLibraryRecorder* recorder = Recorder();
    if (recorder)
        (void)recorder->Flush();

    // As a history download shows them: the history tab alone, the download's columns, history
    // mode; so Save, Export and Print work on them as after a download.
    g_bParaFileShown = false;
    g_nReadMode = READ_HISTORY;
    ::PostClearChart();
    if (g_pView) {
        QTabBar* tabs = g_pView->TabBar();
        if (tabs->count() > 0)
            tabs->removeTab(0);
        tabs->insertTab(0, gbk::ToUnicode(m_texts.m_strTabHistory));
        tabs->setCurrentIndex(0);
        if (tabs->count() > 1)
            tabs->removeTab(1);
    }
    g_pPage1->ApplyDownloadLayout();
    g_pPage1->show();
    if (g_pPage2)
        g_pPage2->hide();
    CRecordStore& store = g_pPage1->Store();
    g_nRecordCount = 0;
    std::vector<qint64> shown;
    shown.reserve(records.size());
    for (const library::LibraryRecord& r : records) {
        const int row = store.InsertRow(g_nRecordCount, r.cells[COL_NO]);
        for (int c = COL_WAVELENGTH; c < MEASUREMENT_COLUMNS; ++c)
            store.SetCellText(row, c, r.cells[c]);
        ++g_nRecordCount;
        shown.push_back(r.id);
    }
    if (recorder)
        recorder->AdoptLibraryRows(0, shown);
    return true;
}

void CMainFrame::OnClockResult(const QByteArray& reply) {
    if (gbk::Contains(reply, protocol::SuccessMarker())) {
        if (g_pPage1)
            g_pPage1->ShowPageMessage(g_pPage1->PageTexts().m_strMsgSetOk);
        g_nReadMode = READ_IDLE;
        return;
    }
    OnSetClock();
}

void CMainFrame::ApplyLanguage() {
    if (m_language == LANG_UNSET)
        return; // the Chinese menu bar stays, every text stays empty
    m_bChineseMenu = IsChinese(m_language) ? 1 : 0;
    SwitchMenu();
    m_texts = LoadMainTexts(m_language);
}

QAction* CMainFrame::NewCommandAction(int id, const QString& text) {
    auto* action = new QAction(text, this);
    action->setData(id);
    // The command prompt: the first part in the status bar, the second as tool tip.
    const QString prompt = CommandPrompt(id);
    if (!prompt.isEmpty()) {
        action->setStatusTip(PromptStatusText(id));
        action->setToolTip(PromptToolTip(id));
    }
    connect(action, &QAction::triggered, this, [this, id] { OnCommand(id); });
    return action;
}

QList<QMenu*> CMainFrame::BuildMenuBar(std::span<const MenuLayout> layout) {
    QList<QMenu*> menus;
    for (const MenuLayout& m : layout) {
        auto* menu = new QMenu(QString::fromUtf8(m.title), this);
        for (const MenuItemLayout& item : m.items) {
            if (item.id == ID_SEPARATOR) {
                menu->addSeparator();
                continue;
            }
            // The key name after "\t" is drawn in the menu's shortcut column; no key is bound.
            menu->addAction(NewCommandAction(item.id, QString::fromUtf8(item.text)));
        }
        menus.append(menu);
    }
    return menus;
}

void CMainFrame::SwitchMenu() {
    QMenuBar* bar = menuBar();
    bar->clear();
    for (QMenu* menu : (m_bChineseMenu == 1 ? m_menuChinese : m_menuEnglish))
        bar->addMenu(menu);
}

int CMainFrame::BuildToolBar(const std::array<ToolbarPosition, kToolbarPositions>& layout) {
    m_imageList = BuildFrameImageList();

    m_wndToolBar = new QToolBar(this);
    m_wndToolBar->setObjectName(QStringLiteral("toolBar"));
    m_wndToolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    m_wndToolBar->setIconSize(QSize(kToolbarImageSize, kToolbarImageSize));
    m_wndToolBar->setFloatable(false);
    m_wndToolBar->setAllowedAreas(Qt::TopToolBarArea);
    addToolBar(Qt::TopToolBarArea, m_wndToolBar);

    for (const ToolbarPosition& p : layout) {
        if (p.separator) {
            m_toolbarActions.append(m_wndToolBar->addSeparator());
            continue;
        }
        QAction* action = NewCommandAction(p.id, QString::fromUtf8(p.label));
        if (p.image >= 0 && p.image < m_imageList.size())
            action->setIcon(m_imageList.at(p.image));
        m_wndToolBar->addAction(action);
        m_toolbarActions.append(action);
        if (p.id == ID_LINK_STATUS) {
            m_linkStatusAction = action;
            m_nLinkImage = p.image;
        }
        if (CommandPrompt(p.id).isEmpty()) {
            // No prompt string: no tool tip either (Qt would show the label).
            if (QWidget* button = m_wndToolBar->widgetForAction(action)) {
                button->installEventFilter(this);
                m_buttonsWithoutPrompt.insert(button);
            }
        }
    }

    // Every button takes the size of the first one, its width kept within 65-80 pixels.
    QWidget* first = m_wndToolBar->widgetForAction(m_toolbarActions.value(0));
    if (!first)
        return -1;
    const QSize hint = first->sizeHint();
    const QSize size(std::clamp(hint.width(), kToolbarButtonMinWidth, kToolbarButtonMaxWidth),
                     hint.height());
    for (QAction* action : std::as_const(m_toolbarActions)) {
        if (action->isSeparator())
            continue;
        if (QWidget* button = m_wndToolBar->widgetForAction(action))
            button->setFixedSize(size);
    }
    return 1;
}

void CMainFrame::BuildStatusBar() {
    m_wndStatusBar = new QStatusBar(this);
    m_wndStatusBar->setObjectName(QStringLiteral("statusBar"));
    setStatusBar(m_wndStatusBar);

    // Pane 0 is the status bar's own message area (command prompts); panes 1 to 4 follow.
    auto newPane = [this](int id) {
        auto* pane = new QLabel(IndicatorText(id), m_wndStatusBar);
        pane->setObjectName(QStringLiteral("pane%1").arg(id));
        pane->setTextFormat(Qt::PlainText);
        pane->setAlignment(Qt::AlignCenter);
        m_wndStatusBar->addPermanentWidget(pane);
        return pane;
    };
    m_linkPane = newPane(ID_INDICATOR_LINK);
    m_linkPane->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_capsPane = newPane(ID_INDICATOR_CAPS);
    m_numPane = newPane(ID_INDICATOR_NUM);
    m_scrollPane = newPane(ID_INDICATOR_SCRL);
    const QFontMetrics metrics = m_wndStatusBar->fontMetrics();
    for (QLabel* pane : {m_capsPane, m_numPane, m_scrollPane})
        pane->setFixedWidth(metrics.horizontalAdvance(pane->text()) + 8);
    m_lockStates = QueryLockKeys();
    UpdateLockIndicators(m_lockStates);
}

QLabel* CMainFrame::IndicatorPane(int pane) const {
    switch (pane) {
    case 1:
        return m_linkPane;
    case 2:
        return m_capsPane;
    case 3:
        return m_numPane;
    case 4:
        return m_scrollPane;
    default:
        return nullptr;
    }
}

void CMainFrame::UpdateLockIndicators(const LockKeyStates& states) {
    m_lockStates = states;
    auto show = [](QLabel* pane, int id, const std::optional<bool>& on) {
        // Known on: the text; known off: blank; unknown: the text dimmed.
        const bool known = on.has_value();
        pane->setEnabled(known);
        pane->setText(known && !*on ? QString() : IndicatorText(id));
    };
    show(m_capsPane, ID_INDICATOR_CAPS, states.caps);
    show(m_numPane, ID_INDICATOR_NUM, states.num);
    show(m_scrollPane, ID_INDICATOR_SCRL, states.scroll);
}

void CMainFrame::OnStatusText(const QByteArray& gbkText) {
    m_strLinkPaneText = gbkText;
    FitLinkPane();
    Q_EMIT StatusTextShown(gbkText);
}

void CMainFrame::FitLinkPane() {
    const QString text = gbk::ToUnicode(m_strLinkPaneText);
    m_linkPane->setFixedWidth(m_wndStatusBar->fontMetrics().horizontalAdvance(text));
    m_linkPane->setText(text);
}

void CMainFrame::PostStatusText(const QByteArray& gbkText) {
    QMetaObject::invokeMethod(
        this, [this, gbkText] { OnStatusText(gbkText); }, Qt::QueuedConnection);
}

void CMainFrame::SetLinkImage(int image) {
    if (!m_linkStatusAction || image < 0 || image >= m_imageList.size())
        return;
    m_linkStatusAction->setIcon(m_imageList.at(image));
    m_nLinkImage = image;
}

void CMainFrame::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (g_bFirstShow) {
        // Position 1 of the empty strip is its first tab.
        if (g_pView)
            g_pView->TabBar()->insertTab(1, gbk::ToUnicode(m_texts.m_strTabTextData));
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

bool CMainFrame::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::ToolTip:
        if (m_buttonsWithoutPrompt.contains(watched)) {
            QToolTip::hideText();
            return true;
        }
        break;
    case QEvent::FontChange:
        if (watched == m_wndStatusBar)
            FitLinkPane(); // the pane stays exactly as wide as its text
        break;
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        const LockKeyStates news = LockKeysFromKeyEvent(*static_cast<QKeyEvent*>(event));
        const LockKeyStates merged = MergeLockKeys(m_lockStates, news);
        if (!(merged == m_lockStates))
            UpdateLockIndicators(merged);
        break;
    }
    default:
        break;
    }
    return QMainWindow::eventFilter(watched, event);
}

QMenu* CMainFrame::createPopupMenu() {
    return nullptr; // no menu for hiding the toolbar or the status bar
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
            if (recorder && recorder == Recorder() && g_pPage1) {
                recorder->RecordFileRows(g_pPage1->Files().FilePath());
                (void)recorder->Flush();
            }
        },
        Qt::QueuedConnection);
}

void CMainFrame::OnCommand(int id) {
    switch (CommandForId(id)) {
    case FrameCommand::ReadHistory:
        OnReadHistory();
        break;
    case FrameCommand::DeleteAll:
        OnDeleteAll();
        break;
    case FrameCommand::DeleteSelected:
        OnDeleteSelected();
        break;
    case FrameCommand::SetClock:
        OnSetClock();
        break;
    case FrameCommand::Open:
        OnOpen();
        break;
    case FrameCommand::Save:
        OnSave();
        break;
    case FrameCommand::Export:
        OnExport();
        break;
    case FrameCommand::Print:
        OnPrint();
        break;
    case FrameCommand::Exit:
        OnExit();
        break;
    case FrameCommand::Link:
        OnLink();
        break;
    case FrameCommand::Help:
        OnHelp();
        break;
    case FrameCommand::About:
        OnAbout();
        break;
    case FrameCommand::ResultsLibrary:
        OnResultsLibrary();
        break;
    case FrameCommand::ConnectionCheck:
        OnConnectionCheck();
        break;
    case FrameCommand::PassFailLimits:
        OnPassFailLimits();
        break;
    case FrameCommand::TeamSync:
        OnTeamSync();
        break;
    case FrameCommand::TeamServer:
        OnTeamServer();
        break;
    case FrameCommand::LinkStatus: // the button only shows the link state
    case FrameCommand::None:
        break;
    }
}

void CMainFrame::OnReadHistory() {
    // Cleared first, also when the command is refused: printing becomes possible again.
    g_bParaFileShown = false;
    if (Refused(FrameCommand::ReadHistory))
        return;
    if (library::CLibraryRecorder* recorder = Recorder()) {
        recorder->BeginDownload(g_comPort.PortName());
        m_bRecordingDownload = true;
    }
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
        const bool wasConnected = g_bConnected;
        m_hooks.link();
        if (wasConnected && !g_bConnected)
            if (library::CLibraryRecorder* recorder = Recorder())
                recorder->LinkDown();
        return;
    }
    Refused(FrameCommand::Link);
}

void CMainFrame::OnSetClock() {
    if (Refused(FrameCommand::SetClock))
        return;
    g_nReadMode = READ_CLOCK;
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
    // The ports the user named are checked too: pseudo-terminals and odd devices are not listed.
    CConnectionCheckDialog dialog(
        m_language,
        [this] {
            QStringList ports = m_pLink ? m_pLink->ExplicitPorts() : QStringList();
            if (m_pLink && !m_pLink->PortSources().configPath.isEmpty())
                ports += ConfiguredPorts(m_pLink->PortSources().configPath);
            return doctor::FormatReportText(doctor::CheckThisMachine(ports, m_language));
        },
        this);
    if (m_services.runDialog)
        m_services.runDialog(dialog);
}

void CMainFrame::OnHelp() {
    const QString dir = m_services.programDir ? m_services.programDir() : QString();
    HelpChoice choice = ChooseHelp(m_language, dir, FileExists);
    if (choice.kind == HelpChoice::Kind::OpenFile) {
        // A file the desktop cannot open (no viewer) falls back to the HTML help.
        if (m_services.openUrl && m_services.openUrl(QUrl::fromLocalFile(choice.path)))
            return;
        choice = HtmlOrMissing(m_language, dir, choice.path, FileExists);
    }
    ShowHelp(choice);
}

void CMainFrame::ShowHelp(const HelpChoice& choice) {
    switch (choice.kind) {
    case HelpChoice::Kind::OpenDirectory:
        // No language: the program's directory is opened; the result does not matter.
        if (m_services.openUrl)
            m_services.openUrl(QUrl::fromLocalFile(choice.path));
        break;
    case HelpChoice::Kind::ShowHtml:
        if (!m_helpWindow)
            m_helpWindow = CreateHelpWindow(choice.path, this);
        m_helpWindow->show();
        m_helpWindow->raise();
        m_helpWindow->activateWindow();
        break;
    case HelpChoice::Kind::Missing:
        Box(HelpMissingText(m_language) + QDir::toNativeSeparators(choice.path), false);
        break;
    case HelpChoice::Kind::OpenFile:
        break;
    }
}

void CMainFrame::OnPassFailLimits() {
    CDialogLimits dialog(m_pProfileStore, m_language, this);
    if (m_services.runDialog)
        m_services.runDialog(dialog);
    // Also after Cancel: a profile saved in the dialog may be the chosen one.
    ApplyLimitProfile();
}

void CMainFrame::OnTeamSync() {
    if (!m_pTeamSync->IsSet()) {
        (void)Box(teamsync::LoadSyncTexts(m_language).notSet, false);
        return;
    }
    m_pTeamSync->SyncNow();
}

void CMainFrame::OnTeamServer() {
    teamsync::CTeamServerDialog dialog(m_pTeamSync->SettingsPath(), m_language, this);
    if (m_services.runDialog && m_services.runDialog(dialog) == QDialog::Accepted)
        m_pTeamSync->SyncNow();
}

void CMainFrame::SetProfileStore(limits::IProfileStore* store) {
    m_pProfileStore = store;
    ApplyLimitProfile();
}

void CMainFrame::AttachPage(CPage1& page) {
    connect(&page.Verdicts(), &CRowVerdicts::Changed, this, &CMainFrame::UpdateLimitsPane);
    page.SetLimitProfile(limits::ChosenProfile(m_pProfileStore));
}

void CMainFrame::ApplyLimitProfile() {
    if (g_pPage1)
        g_pPage1->SetLimitProfile(limits::ChosenProfile(m_pProfileStore));
    UpdateLimitsPane();
}

void CMainFrame::UpdateLimitsPane() {
    const CRowVerdicts* verdicts = g_pPage1 ? &g_pPage1->Verdicts() : nullptr;
    if (!verdicts || !verdicts->Active()) {
        if (m_limitsPane)
            m_limitsPane->hide();
        return;
    }
    if (!m_limitsPane) {
        m_limitsPane = new QLabel(m_wndStatusBar);
        m_limitsPane->setObjectName(QStringLiteral("limitsPane"));
        m_limitsPane->setTextFormat(Qt::PlainText);
        m_wndStatusBar->insertPermanentWidget(0, m_limitsPane);
    }
    m_limitsPane->setText(limits::StatusText(limits::LoadLimitTexts(m_language),
                                             verdicts->Profile()->name, verdicts->Counts()));
    m_limitsPane->show();
}

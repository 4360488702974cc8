#pragma once
// The text data page: the record list (m_list) over the record store (the meter session's in the
// program, else one of its own), the page's message texts and the data file commands. It is the
// host of the meter session's reply parser: the parser's boxes, the last-row scroll and the clock
// results come here. It receives the page's private messages as the handlers OnSaveData,
// OnOpenData and OnExportData, which run the data file commands (Files()) unless other
// procedures are connected (SetSaveDataProcedure and friends).
//
// What the file commands do to the rest of the program goes to the windows around the page: the
// tab strip of the tabbed view (g_pPageTabs), the status pane of the main window
// (g_pPageStatusPane, as a posted status text) and the graphic data page (g_pPage2, its point
// buffer and its posted messages). The application sets the first two while its windows exist;
// each may be missing (before the pages exist, or in a page on its own), and its effect is then
// left out.
//
// Thread ownership: UI thread only.
#include "common/MessageTexts.h"
#include "common/ProgramState.h"
#include "data/DataFileCommands.h"
#include "data/RecordStore.h"
#include "data/ReplyParser.h"
#include "data/RowVerdicts.h"
#include "data/ui/CEditListCtrl.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <utility>

class CPage1;
class QTabBar;
// The one text data page; set by its constructor, cleared by its destructor.
extern CPage1* g_pPage1;

// The main window's status pane as the page sees it: a status text posted to it keeps its place
// among the link's status texts. UI thread only.
class IPageStatusPane {
public:
    virtual ~IPageStatusPane() = default;
    virtual void PostStatusText(const QByteArray& gbkText) = 0;
};
// Set by the main window while it exists, null otherwise.
extern IPageStatusPane* g_pPageStatusPane;
// The tab strip of the tabbed view; set by the view while it exists, null otherwise.
extern QTabBar* g_pPageTabs;

class CPage1 : public QWidget, public IReplyParserHost, public IDataPageEffects {
    Q_OBJECT
public:
    // store: the records the page shows and changes (must outlive the page); null: its own.
    explicit CPage1(QWidget* parent = nullptr, CRecordStore* store = nullptr);
    ~CPage1() override;

    // The page's initialisation: loads the page texts (and the main window's texts unless
    // SetMainTexts gave them) and inserts the Records columns. Returns true.
    bool OnInitDialog();
    // Creates the page as a child of `parent` (the view does this some time after
    // construction): reparents it, hidden, and runs OnInitDialog. Returns its result.
    bool Create(QWidget* parent);
    // Reads the language setting, keeps its raw text in m_strLanguage, sets the five texts.
    void LoadPageTexts();
    // The main window's texts, for the column titles; copied.
    void SetMainTexts(const CMainTexts& texts);
    const CMainTexts& MainTexts() const override { return m_mainTexts; }
    const CPageTexts& PageTexts() const override { return m_texts; }
    const CFileTexts& FileTexts() const override { return m_fileTexts; }

    // The records: rows, columns, titles and cells are read and changed through the store.
    CRecordStore& Store() { return m_store; }
    const CRecordStore& Store() const { return m_store; }
    // The row of the record list's current cell, -1 for none (Delete selected).
    int GetCurRow() const { return m_list.GetCurRow(); }
    // Makes a row of the record list entirely visible, scrolling if needed.
    void EnsureRowVisible(int row) { m_list.EnsureRowVisible(row); }

    // Pass/fail limits: the profile the rows are judged by (none, the default, judges nothing
    // and leaves the page as it is), the rows' verdicts, and the summary of the whole list
    // under the profile (nothing without a profile or while system parameters are shown).
    void SetLimitProfile(std::optional<limits::LimitProfile> profile);
    const CRowVerdicts& Verdicts() const { return m_verdicts; }
    std::optional<limits::LimitSummary> LimitSummary() const;

    // Column layouts; each deletes all rows, deletes column 0 ten times, then inserts its
    // left-aligned columns.
    void ApplyRecordsLayout() override;     // page start, Open of a real-time or history file
    void ApplyDownloadLayout();             // Read history: as Records, Description 150 wide
    void ApplySystemParamLayout() override; // Open of a system parameter file, by language
    // Widths of the system parameter layout: first column, every other column.
    static std::pair<int, int> SystemParamWidths(UiLanguage language);

    // Queues the handler of one of the page's messages (WM_SAVE_DATA, WM_OPEN_DATA,
    // WM_EXPORT_DATA) for the next event-loop turn; false for any other number (WM_REPLY_READY
    // goes to the meter session's parser).
    bool PostMessage(PrivateMessage message);

    // The data file commands (Save, Open, Export); also the file the graphic page shows.
    CDataFileCommands& Files() { return m_files; }
    const CDataFileCommands& Files() const { return m_files; }

    // Procedures behind the file and export messages (the data file commands unless set), and
    // the clock result handling (nothing unless set).
    void SetSaveDataProcedure(std::function<void()> procedure);
    void SetOpenDataProcedure(std::function<void()> procedure);
    void SetExportDataProcedure(std::function<void()> procedure);
    void SetClockResultHandler(std::function<void(const QByteArray&)> handler);

    // IReplyParserHost.
    // A modal box owned by the page: caption m_strMsgCaption, OK button.
    void ShowPageMessage(const QByteArray& gbkText) override;
    // Coalesced: however often it is asked before the next event-loop turn, the list scrolls
    // once, to its last row at that time. While records stream in, the list scrolls (and rows
    // are published to it) at most once per kStreamFrameMs, which bounds the repaints.
    void EnsureLastRowVisible() override;
    static constexpr int kStreamFrameMs = 40;
    void HandleClockResult(const QByteArray& reply) override;

    bool LastRowScrollPending() const { return m_scrollTimer.isActive(); }
    int LastRowScrollCount() const { return m_nScrollCount; }

    // IDataPageEffects (besides the texts and layouts above).
    void ShowStatusText(const QByteArray& gbkText) override;
    int TabCount() const override;
    void DeleteTab(int index) override;
    void InsertTab(int index, const QByteArray& gbkTitle) override;
    void SelectTab(int index) override;
    CGraphData* GraphData() override;
    void PostClearChart() override;
    void PostPlotData() override;
    void SetWaitCursor(bool on) override;
    QObject* DialogOwner() const override;

public Q_SLOTS:
    void OnSaveData();   // WM_SAVE_DATA
    void OnOpenData();   // WM_OPEN_DATA
    void OnExportData(); // WM_EXPORT_DATA

public:
    QByteArray m_strLanguage; // the raw language setting read at initialisation

private:
    void ScrollToLastRow();

    std::unique_ptr<CRecordStore> m_ownStore; // when no store was given
    CRecordStore& m_store;
    CRowVerdicts m_verdicts{m_store};
    CPageTexts m_texts;
    CFileTexts m_fileTexts = LoadFileTexts(LANG_UNSET);
    CMainTexts m_mainTexts;
    bool m_bMainTextsGiven = false;
    // m_strFilePath and m_bFileShown; uses m_store and this.
    CDataFileCommands m_files{m_store, *this};
    bool m_bWaitCursor = false;

public:
    CEditListCtrl m_list; // the record list; shows m_store

private:
    std::function<void()> m_fnSaveData;
    std::function<void()> m_fnOpenData;
    std::function<void()> m_fnExportData;
    std::function<void(const QByteArray&)> m_fnClockResult;
    QTimer m_scrollTimer; // single shot: the scheduled scroll to the last row
    QElapsedTimer m_sinceLastScroll;
    int m_nScrollCount = 0;
};

#pragma once
// The text data page's file commands, without the window: Save (WM_SAVE_DATA), Open
// (WM_OPEN_DATA) and Export (WM_EXPORT_DATA). They work on the record store, the link globals
// (g_nReadMode, g_nRecordCount, g_bParaFileShown), the file dialog and message box seams, and,
// for everything else they do to the program, on IDataPageEffects, which the page implements.
//
// How the page uses it:
//
//     class CPage1 : public QWidget, public IDataPageEffects {
//         CRecordStore m_store;
//         CDataFileCommands m_files{m_store, *this};
//         ...
//         void OnSaveData() { m_files.OnSaveData(); }     // WM_SAVE_DATA
//         void OnOpenData() { m_files.OnOpenData(); }     // WM_OPEN_DATA
//         void OnExportData() { m_files.OnExportData(); } // WM_EXPORT_DATA
//     };
//
// m_files is also the page's m_strFilePath / m_bFileShown (FilePath(), FileShown()), and as an
// IShownFile it is what the graphic data page reads for its header and plot.
//
// Thread ownership: UI thread only.
#include "common/MessageBoxSeam.h"
#include "common/ProgramState.h"
#include "common/UiLanguage.h"
#include "data/Records.h"
#include "data/XlsxExport.h"
#include "graph/GraphData.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class CRecordStore;
class QObject;
struct CFileTexts;
struct CMainTexts;
struct CPageTexts;

// What the file commands do outside the record store. Every call happens on the UI thread,
// inside the command, in the order the commands describe.
class IDataPageEffects {
public:
    virtual ~IDataPageEffects() = default;

    // The main window's texts (tab titles) and the page's texts (m_strMsgCaption, the caption
    // of the page's message boxes), as loaded for the language setting.
    virtual const CMainTexts& MainTexts() const = 0;
    virtual const CPageTexts& PageTexts() const = 0;
    // The file commands' own questions and notices, in the interface language.
    virtual const CFileTexts& FileTexts() const = 0;

    // The status pane of the main window (WM_STATUS_TEXT): show this GBK text, "" empties it.
    virtual void ShowStatusText(const QByteArray& gbkText) = 0;

    // The tab strip of the tabbed view, like the tab control's own operations: the number of
    // tabs; delete the tab at an index (nothing when there is none); insert a tab with a GBK
    // title at an index (clamped to 0..TabCount()); make a tab the selected one. Selecting a
    // tab by these calls does not switch the shown page by itself.
    virtual int TabCount() const = 0;
    virtual void DeleteTab(int index) = 0;
    virtual void InsertTab(int index, const QByteArray& gbkTitle) = 0;
    virtual void SelectTab(int index) = 0;

    // Column layouts of the record list: delete all rows, delete column 0 ten times, insert
    // the layout's columns (titles and widths of the page's language). Called with the store
    // that the commands were given; the commands add the rows after it.
    virtual void ApplyRecordsLayout() = 0;
    virtual void ApplySystemParamLayout() = 0;

    // The graphic data page: its point buffer and row count (null when there is no graphic
    // page; then nothing is written), and its two messages, posted: the page handles them on
    // the UI thread after the command has returned, so it sees the finished buffer.
    virtual CGraphData* GraphData() = 0;
    virtual void PostClearChart() = 0; // WM_CLEAR_CHART
    virtual void PostPlotData() = 0;   // WM_PLOT_DATA

    // The wait cursor while a workbook is written: true shows it, false restores the cursor.
    virtual void SetWaitCursor(bool on) = 0;

    // The window that owns the dialogs and the page's message boxes (may be null).
    virtual QObject* DialogOwner() const = 0;
};

class CDataFileCommands : public IShownFile {
public:
    // The files opened and saved at most this large; a larger file is refused with a message.
    static constexpr qint64 kMaxFileBytes = 256LL * 1024 * 1024;

    // Both must outlive the commands.
    CDataFileCommands(CRecordStore& list, IDataPageEffects& effects);

    // An empty list gets a notice in every read mode. Otherwise save the list by read mode:
    // READ_REALTIME a real-time file (".ref"), READ_HISTORY a history file (".hif"). In any
    // other mode the rows on screen are saved as the kind they are (RowsKind); system
    // parameters get a notice instead. The extension
    // is appended when the chosen path does not contain it. The file is replaced atomically; on
    // success the status pane shows the path; a file that cannot be written gets a message and
    // stays as it was.
    void OnSaveData();

    // Open a data file chosen in the open dialog; its kind is decided by the last four bytes of
    // the path (".ref", ".hif", ".syf"; case-sensitive). Never creates a file. The file is read
    // before anything changes: one that cannot be read, or in which no record begins (no bytes,
    // another program's file; see datafiles::IsMeasurementFile), gets a message and leaves the
    // rows, the graph and FilePath() as they were.
    void OnOpenData();
    // The next OnOpenData opens this file instead of asking the open dialog (once): a file named
    // on the command line is opened as Open opens the one chosen.
    void SetPathForNextOpen(const QString& path) { m_strNextOpenPath = path; }

    // Export the list as shown: a workbook (first filter entry) or CSV (the others). When the
    // file to be written (the chosen name with its extension) exists, the user is asked first;
    // No writes nothing. A workbook gets the summary sheet that the summary source gives, if any.
    void OnExportData();
    // Where the workbook's pass/fail summary comes from (none unless set).
    using SummarySource = std::function<std::optional<xlsxexport::SummarySheet>()>;
    void SetSummarySource(SummarySource source) { m_summarySource = std::move(source); }

    // What the measurement rows on screen are, READ_REALTIME or READ_HISTORY: Open sets it for
    // the file it shows, Read history for the rows it downloads. Save uses it when the read
    // mode names no file kind.
    int RowsKind() const { return m_nRowsKind; }
    void SetRowsKind(int readMode) { m_nRowsKind = readMode; }

    // m_strFilePath: the path last chosen in the Open dialog ("" before).
    QString FilePath() const override { return m_strFilePath; }
    // m_bFileShown: a real-time or history data file has been opened.
    bool FileShown() const override { return m_bFileShown; }

    // The most records Open takes from one file (datafiles::kMaxRecordsPerFile unless set);
    // a file with more gets a message, and its first records are shown.
    void SetMaxRecordsPerFile(qsizetype limit) { m_nMaxRecords = limit; }

    // The language of the messages the commands add to the page's texts (English until set).
    void SetLanguage(UiLanguage language) { m_language = language; }

    // The filter entries of the three dialogs, as the dialogs show them.
    static QStringList OpenFilters();
    static QStringList ExportFilters();

private:
    // The kinds of file: the effects on the program, then the rows. `read` gets the number of
    // records read, `truncated` whether the file held more than a file may give.
    void OpenRealTime(const QByteArray& content, qsizetype* read, bool* truncated);
    void OpenHistory(const QByteArray& content, qsizetype* read, bool* truncated);
    void OpenSystemParams(const QByteArray& content, qsizetype* read, bool* truncated);
    void AddMeasurementRow(const MeasurementRecord& rec);
    // A message box of the page: caption m_strMsgCaption, OK button, the error icon unless
    // told otherwise.
    void ShowPageError(const QString& text, MsgIcon icon = MsgIcon::Stop);
    // A notice of the page: caption m_strMsgCaption, OK button.
    void ShowPageNotice(const QByteArray& gbkText);
    // True when `path` does not exist, or the user agreed to replace it.
    bool ConfirmReplace(const QString& path);

    CRecordStore& m_list;
    IDataPageEffects& m_effects;
    QString m_strFilePath;
    QString m_strNextOpenPath;
    bool m_bFileShown = false;
    int m_nRowsKind = READ_HISTORY; // rows from the meter are history records
    qsizetype m_nMaxRecords;
    UiLanguage m_language = LANG_UNSET;
    SummarySource m_summarySource;
};

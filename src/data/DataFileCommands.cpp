#include "data/DataFileCommands.h"

#include "common/AtomicFile.h"
#include "common/FileDialogSeam.h"
#include "common/MessageBoxSeam.h"
#include "common/MessageTexts.h"
#include "common/ProgramMessages.h"
#include "common/ProgramState.h"
#include "data/CsvExport.h"
#include "data/DataFiles.h"
#include "data/RecordStore.h"
#include "data/XlsxExport.h"
#include "text/GbkCodec.h"

#include <QDebug>
#include <QFileInfo>
#include <utility>

namespace {

// Caption of the application's own message boxes: the application title.
QString ApplicationTitle() {
    return QString::fromUtf8("卡文PON光功率计管理软件 V1.0");
}

const char kExportFailed[] = "There is something wrong when the data is exported.";
const char kWriterUnavailable[] =
    "Create Excel service failure,Please make sure the computer is installed excel!";

// True unless the path names one of the three kinds and the content is no file of that kind
// (see datafiles::IsMeasurementFile); a path of another kind is left to Open as it is.
bool IsDataFileOfItsKind(const QString& path, const QByteArray& content) {
    if (path.endsWith(QLatin1String(".ref"), Qt::CaseSensitive))
        return datafiles::IsMeasurementFile(content, datafiles::MeasurementFileKind::RealTime);
    if (path.endsWith(QLatin1String(".hif"), Qt::CaseSensitive))
        return datafiles::IsMeasurementFile(content, datafiles::MeasurementFileKind::History);
    if (path.endsWith(QLatin1String(".syf"), Qt::CaseSensitive))
        return datafiles::IsSystemParamFile(content);
    return true;
}

// ShowStatusText takes GBK bytes, so a path is converted here and only for display; file access
// keeps the QString.
QByteArray StatusPath(const QString& path) {
    return gbk::FromUnicode(path);
}

} // namespace

// Only stores the references. The page passes itself while its own members are still being
// constructed, so no effect may be called from here.
CDataFileCommands::CDataFileCommands(CRecordStore& list, IDataPageEffects& effects)
    : m_list(list), m_effects(effects), m_nMaxRecords(datafiles::kMaxRecordsPerFile) {}

// The filter only narrows what the dialog lists; OnOpenData picks the reader from the path, so the
// order here has no effect on it.
QStringList CDataFileCommands::OpenFilters() {
    return {QStringLiteral("(*.hif)"), QStringLiteral("(*.ref)"), QStringLiteral("(*.syf)"),
            QStringLiteral("(*)")};
}

// The workbook entry must stay first: OnExportData takes filterIndex 0 as a workbook and any other
// index as CSV.
QStringList CDataFileCommands::ExportFilters() {
    return {QStringLiteral("Excel (*.xlsx)"), QStringLiteral("csv (*.csv)"),
            QStringLiteral(" (*.*)")};
}

void CDataFileCommands::ShowPageError(const QString& text, MsgIcon icon) {
    MessageBoxRequest box;
    box.text = text;
    box.caption = gbk::ToUnicode(m_effects.PageTexts().m_strMsgCaption);
    box.buttons = MsgButtons::Ok;
    box.icon = icon;
    box.owner = m_effects.DialogOwner();
    ShowMessageBox(box);
}

bool CDataFileCommands::ConfirmReplace(const QString& path) {
    const QFileInfo existing(path);
    // QFileInfo::exists() follows links and is false for a link whose target is gone. The second
    // test makes such a link count as existing, so the user is asked about it too.
    if (!existing.exists() && !existing.isSymLink())
        return true;
    MessageBoxRequest box;
    // The path is put in after the GBK conversion, so characters that GBK lacks still show
    // correctly in the question.
    box.text = gbk::ToUnicode(m_effects.FileTexts().m_strAskReplace).arg(path);
    box.caption = gbk::ToUnicode(m_effects.PageTexts().m_strMsgCaption);
    box.buttons = MsgButtons::YesNo;
    box.owner = m_effects.DialogOwner();
    // Any answer other than Yes counts as a refusal.
    return ShowMessageBox(box) == MsgAnswer::Yes;
}

void CDataFileCommands::ShowPageNotice(const QByteArray& gbkText) {
    MessageBoxRequest box;
    box.text = gbk::ToUnicode(gbkText);
    box.caption = gbk::ToUnicode(m_effects.PageTexts().m_strMsgCaption);
    box.buttons = MsgButtons::Ok;
    box.owner = m_effects.DialogOwner();
    ShowMessageBox(box);
}

void CDataFileCommands::OnSaveData() {
    // The read mode names the file kind while it is real-time or history. In any other mode
    // (the link was taken down, the clock was set) the rows on screen are saved as what they
    // are; system parameters are not saved.
    // No row is nothing to save in every read mode (an unplug during a download can leave the
    // history mode with no row).
    if (m_list.RowCount() == 0) {
        ShowPageNotice(m_effects.FileTexts().m_strNothingToSave);
        return;
    }
    int kind = g_nReadMode;
    if (kind != READ_REALTIME && kind != READ_HISTORY) {
        if (g_bParaFileShown) {
            ShowPageNotice(m_effects.FileTexts().m_strParamsNotSaved);
            return;
        }
        kind = m_nRowsKind;
    }
    const bool realTime = kind == READ_REALTIME;
    const QString extension = realTime ? QStringLiteral(".ref") : QStringLiteral(".hif");
    const QString filter = realTime ? QStringLiteral(" (*.ref)") : QStringLiteral(" (*.hif)");

    FileDialogRequest request;
    request.mode = FileDialogRequest::Mode::Save;
    request.filters = {filter};
    request.confirmOverwrite = false;
    request.owner = m_effects.DialogOwner();
    const FileDialogResult chosen = ShowFileDialog(request);
    if (!chosen.accepted || chosen.path.isEmpty()) {
        m_effects.ShowStatusText(QByteArray());
        return;
    }
    QString path = chosen.path;
    if (!path.contains(extension))
        path += extension;

    const QByteArray content =
        realTime ? datafiles::WriteRealTimeFile(m_list) : datafiles::WriteHistoryFile(m_list);
    if (const Outcome written = WriteFileAtomically(path, content); !written) {
        ShowPageError(program_messages::SaveFailed(m_language, path,
                                                   program_messages::Reason(m_language, written)));
        return;
    }
    m_effects.ShowStatusText(StatusPath(path));
}

void CDataFileCommands::OnOpenData() {
    FileDialogRequest request;
    request.mode = FileDialogRequest::Mode::Open;
    request.filters = OpenFilters();
    request.owner = m_effects.DialogOwner();
    FileDialogResult chosen;
    if (!m_strNextOpenPath.isEmpty()) {
        chosen.accepted = true;
        chosen.path = std::exchange(m_strNextOpenPath, QString());
    } else {
        chosen = ShowFileDialog(request);
    }
    if (!chosen.accepted || chosen.path.isEmpty()) {
        m_effects.ShowStatusText(StatusPath(m_strFilePath));
        return;
    }

    // The file is read first: one that cannot be read leaves the rows, the graph and the path
    // shown as they were.
    QByteArray content;
    if (const Outcome read = ReadWholeFile(chosen.path, kMaxFileBytes, &content); !read) {
        ShowPageError(program_messages::OpenFailed(m_language, chosen.path,
                                                   program_messages::Reason(m_language, read)));
        return;
    }

    // A file in which no record begins is no data file: the rows on screen stay.
    if (!IsDataFileOfItsKind(chosen.path, content)) {
        ShowPageError(program_messages::NotADataFile(m_language, chosen.path));
        return;
    }

    m_effects.PostClearChart();
    g_nRecordCount = 0;
    m_list.DeleteAllRows();
    m_strFilePath = chosen.path;

    // The kind is told by the last four bytes of the path, case-sensitive.
    qsizetype read = 0;
    bool truncated = false;
    if (m_strFilePath.endsWith(QLatin1String(".ref"), Qt::CaseSensitive)) {
        OpenRealTime(content, &read, &truncated);
    } else if (m_strFilePath.endsWith(QLatin1String(".hif"), Qt::CaseSensitive)) {
        OpenHistory(content, &read, &truncated);
    } else if (m_strFilePath.endsWith(QLatin1String(".syf"), Qt::CaseSensitive)) {
        OpenSystemParams(content, &read, &truncated);
    }
    m_effects.ShowStatusText(StatusPath(m_strFilePath));
    if (truncated) // a notice, not a failure: no icon
        ShowPageError(program_messages::RecordLimit(m_language, m_strFilePath, m_nMaxRecords),
                      MsgIcon::None);
}

// The count serves as the insert position and is raised last, so records keep their file order.
// The number cell goes in with the row itself; the other cells use the index InsertRow returns.
void CDataFileCommands::AddMeasurementRow(const MeasurementRecord& rec) {
    const int row = m_list.InsertRow(g_nRecordCount, rec[COL_NO]);
    m_list.SetCellText(row, COL_DESCRIPTION, rec[COL_DESCRIPTION]);
    m_list.SetCellText(row, COL_WAVELENGTH, rec[COL_WAVELENGTH]);
    m_list.SetCellText(row, COL_LINEAR, rec[COL_LINEAR]);
    m_list.SetCellText(row, COL_LOG, rec[COL_LOG]);
    m_list.SetCellText(row, COL_TEST_TIME, rec[COL_TEST_TIME]);
    ++g_nRecordCount;
}

void CDataFileCommands::OpenRealTime(const QByteArray& content, qsizetype* read, bool* truncated) {
    g_bParaFileShown = false;
    m_bFileShown = true;

    const CMainTexts& texts = m_effects.MainTexts();
    // Counted before the delete below, because the test for a missing graphic tab needs the old
    // number. From one tab, both are inserted; from two, only tab 0 is replaced and the graphic
    // tab moves back to index 1.
    const int tabs = m_effects.TabCount();
    m_effects.DeleteTab(0);
    m_effects.InsertTab(0, texts.m_strTabRealTime);
    if (tabs == 1)
        m_effects.InsertTab(1, texts.m_strTabGraphic);
    // The records of the file come first, as after opening the other kinds: without this the
    // highlight stays on the graphic tab when that tab was kept.
    m_effects.SelectTab(0);

    m_effects.PostClearChart();
    CGraphData* graph = m_effects.GraphData();
    if (graph)
        graph->ClearPoints();

    // The layout deletes all rows, so it has to run before the reader starts adding them.
    m_effects.ApplyRecordsLayout();
    *read = datafiles::ReadMeasurementRecords(
        content, datafiles::MeasurementFileKind::RealTime,
        [&](MeasurementRecord&& rec) {
            // Taken before AddMeasurementRow raises the count, so point and row share an index:
            // the first record uses slot 0 and leaves the count at 1. AtoiValue stops at the first
            // non-digit, so a log text "-12.34" is plotted as -12.
            const int slot = g_nRecordCount;
            AddMeasurementRow(rec);
            // Only the first records fit the point buffer; the header tells of the others.
            if (graph && slot < GRAPH_MAX_POINTS)
                graph->SetPoint(slot, datafiles::AtoiValue(rec[COL_LOG]));
        },
        m_nMaxRecords, truncated);
    // A file without a single record leaves the read mode as it was; OpenHistory sets it
    // regardless.
    if (*read > 0)
        g_nReadMode = READ_REALTIME;
    m_nRowsKind = READ_REALTIME;

    if (graph) {
        // Both numbers include the records beyond GRAPH_MAX_POINTS that got no point.
        graph->SetRowCount(CGraphData::RowCountForRecords(g_nRecordCount));
        graph->SetFileRecordCount(*read);
    }
    // Posted last, so it queues behind the clear messages posted earlier in this command.
    m_effects.PostPlotData();
}

void CDataFileCommands::OpenHistory(const QByteArray& content, qsizetype* read, bool* truncated) {
    g_bParaFileShown = false;
    g_nReadMode = READ_HISTORY;
    m_nRowsKind = READ_HISTORY;
    m_bFileShown = true;

    // Ends with one tab whether there were one or two: [records, graphic] becomes [graphic], then
    // [history, graphic], and deleting index 1 leaves [history]. With no second tab that delete
    // does nothing.
    m_effects.DeleteTab(0);
    m_effects.InsertTab(0, m_effects.MainTexts().m_strTabHistory);
    m_effects.SelectTab(0);
    m_effects.DeleteTab(1);

    m_effects.ApplyRecordsLayout();
    *read = datafiles::ReadMeasurementRecords(
        content, datafiles::MeasurementFileKind::History,
        [&](MeasurementRecord&& rec) { AddMeasurementRow(rec); }, m_nMaxRecords, truncated);
}

// Leaves g_nReadMode, m_nRowsKind and m_bFileShown untouched, since parameters are not measurement
// rows. g_bParaFileShown is what lets OnSaveData tell these rows apart when the read mode names no
// file kind.
void CDataFileCommands::OpenSystemParams(const QByteArray& content, qsizetype* read,
                                         bool* truncated) {
    g_bParaFileShown = true;

    m_effects.DeleteTab(0);
    m_effects.InsertTab(0, m_effects.MainTexts().m_strTabSysPara);
    m_effects.SelectTab(0);
    m_effects.DeleteTab(1);

    m_effects.ApplySystemParamLayout();
    *read = datafiles::ReadSystemParamRecords(
        content,
        [&](SystemParamRecord&& rec) {
            const int row = m_list.InsertRow(g_nRecordCount, rec[SYS_COL_WAVELENGTH]);
            // The wavelength went in with InsertRow, so the loop starts at the calibration column
            // and goes on through the eight ranges.
            for (int col = SYS_COL_WL_CAL; col < SYSTEM_PARAM_COLUMNS; ++col)
                m_list.SetCellText(row, col, rec[col]);
            ++g_nRecordCount;
        },
        m_nMaxRecords, truncated);

    m_effects.DeleteTab(1);
}

void CDataFileCommands::OnExportData() {
    FileDialogRequest request;
    request.mode = FileDialogRequest::Mode::Save;
    request.filters = ExportFilters();
    // The question is asked below, on the name that is written, extension included.
    request.confirmOverwrite = false;
    request.owner = m_effects.DialogOwner();
    const FileDialogResult chosen = ShowFileDialog(request);
    if (!chosen.accepted || chosen.path.isEmpty())
        return;

    const bool workbook = chosen.filterIndex == 0;
    const QString path =
        workbook ? xlsxexport::XlsxPath(chosen.path) : csvexport::CsvPath(chosen.path);
    // Asked on the final path: choosing "a" can write a file with an extension added, and that
    // file is the one that would be replaced.
    if (!ConfirmReplace(path))
        return;

    if (workbook) {
        m_effects.SetWaitCursor(true);
        // Calling an empty std::function throws, hence the test. The result is kept in a local
        // because ExportXlsx is given a pointer into it.
        const std::optional<xlsxexport::SummarySheet> summary =
            m_summarySource ? m_summarySource() : std::nullopt;
        const Outcome exported =
            xlsxexport::ExportXlsx(m_list, path, summary ? &*summary : nullptr);
        // Restored before any message box opens, so the user does not answer it under a wait
        // cursor.
        m_effects.SetWaitCursor(false);
        // Tested ahead of the general failure so that a missing writer gets its own text instead
        // of the export error.
        if (exported.Kind() == FailureKind::WriterUnavailable) {
            qWarning().noquote() << "workbook export:" << exported.Detail();
            MessageBoxRequest box;
            box.text = QString::fromLatin1(kWriterUnavailable);
            box.caption = ApplicationTitle();
            box.buttons = MsgButtons::Ok;
            box.icon = MsgIcon::None;
            box.owner = nullptr; // an application box
            ShowMessageBox(box);
        } else if (!exported) {
            qWarning().noquote() << "workbook export to" << path << "failed:" << exported.Detail();
            ShowPageError(QString::fromLatin1(kExportFailed));
        }
        return;
    }

    // Success is silent here as for a workbook: the status pane keeps what it showed.
    if (const Outcome exported = csvexport::ExportCsv(m_list, path); !exported) {
        qWarning().noquote() << "CSV export to" << path << "failed:" << exported.Detail();
        ShowPageError(QString::fromLatin1(kExportFailed));
    }
}

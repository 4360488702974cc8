#include "cli/OutputFiles.h"

#include "common/AtomicFile.h"
#include "data/CsvExport.h"
#include "data/DataFileCommands.h"
#include "data/DataFiles.h"
#include "data/RecordLayouts.h"
#include "data/RecordStore.h"
#include "data/RowVerdicts.h"
#include "data/XlsxExport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <unistd.h>

namespace cli {

FileKind KindOfPath(const QString& path) {
    if (path == QLatin1String("-"))
        return FileKind::Csv; // standard output: the text format
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("ref"))
        return FileKind::RealTime;
    if (suffix == QLatin1String("hif"))
        return FileKind::History;
    if (suffix == QLatin1String("syf"))
        return FileKind::SystemParams;
    if (suffix == QLatin1String("csv"))
        return FileKind::Csv;
    if (suffix == QLatin1String("xlsx"))
        return FileKind::Xlsx;
    return FileKind::Unknown;
}

QString KindName(FileKind kind) {
    switch (kind) {
    case FileKind::RealTime:
        return QStringLiteral("real-time data file");
    case FileKind::History:
        return QStringLiteral("history data file");
    case FileKind::SystemParams:
        return QStringLiteral("system parameter file");
    case FileKind::Csv:
        return QStringLiteral("CSV file");
    case FileKind::Xlsx:
        return QStringLiteral("Excel workbook");
    case FileKind::Unknown:
        break;
    }
    return QStringLiteral("unknown file");
}

QString CannotWriteReason(const QString& path) {
    if (path == QLatin1String("-"))
        return {};
    const QFileInfo file(path);
    if (file.isDir())
        return QStringLiteral("%1 is a directory").arg(path);
    const QString dir = file.absolutePath();
    const QFileInfo dirInfo(dir);
    if (!dirInfo.exists())
        return QStringLiteral("the directory %1 does not exist").arg(dir);
    if (!dirInfo.isDir())
        return QStringLiteral("%1 is no directory").arg(dir);
    // The file is made beside the target and renamed over it: the directory must be writable.
    if (access(QFile::encodeName(dir).constData(), W_OK | X_OK) != 0)
        return QStringLiteral("the directory %1 is not writable").arg(dir);
    return {};
}

Outcome WriteRows(const CRecordStore& store, FileKind kind, const QString& path,
                  const WorkbookSummary* summary) {
    switch (kind) {
    case FileKind::RealTime:
        return WriteFileAtomically(path, datafiles::WriteRealTimeFile(store));
    case FileKind::History:
        return WriteFileAtomically(path, datafiles::WriteHistoryFile(store));
    case FileKind::Csv:
        return csvexport::ExportCsv(store, path);
    case FileKind::Xlsx:
        // The window's Export: the summary of the rows under the profile, in its language.
        if (summary) {
            if (std::optional<limits::LimitSummary> s = SummariseTable(store, summary->profile)) {
                const xlsxexport::SummarySheet sheet{std::move(*s),
                                                     limits::LoadLimitTexts(summary->language)};
                return xlsxexport::ExportXlsx(store, path, &sheet);
            }
        }
        return xlsxexport::ExportXlsx(store, path);
    case FileKind::SystemParams:
    case FileKind::Unknown:
        break;
    }
    return Outcome::Failure(FailureKind::Io,
                            QStringLiteral("a %1 cannot be written").arg(KindName(kind)));
}

Outcome WriteOutput(const CRecordStore& store, FileKind kind, const QString& path,
                    IConsole& console, const WorkbookSummary* summary) {
    if (path != QLatin1String("-"))
        return WriteRows(store, kind, path, summary);
    // The writers make files: the bytes are made in a file of our own and then sent on.
    QTemporaryDir dir;
    if (!dir.isValid())
        return Outcome::Failure(FailureKind::Io,
                                QStringLiteral("no temporary file for standard output"));
    const QString file = dir.filePath(QStringLiteral("out"));
    if (Outcome written = WriteRows(store, kind, file, summary); !written)
        return written;
    QByteArray bytes;
    if (Outcome read = ReadWholeFile(file, qint64(1) << 40, &bytes); !read)
        return read;
    console.OutBytes(bytes);
    return Outcome::Success();
}

QString Clause(const Outcome& outcome) {
    QString text = outcome.Detail().trimmed();
    while (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    // "The file does not exist" -> "the file does not exist"; "QFile..." stays.
    if (text.size() > 1 && text[0].isUpper() && text[1].isLower())
        text[0] = text[0].toLower();
    return text;
}

Outcome ReadDataFile(const QString& path, FileKind kind, const CMainTexts& texts,
                     UiLanguage language, CRecordStore& store, qsizetype* read) {
    QByteArray content;
    if (Outcome outcome = ReadWholeFile(path, CDataFileCommands::kMaxFileBytes, &content); !outcome)
        return outcome;
    bool truncated = false;
    *read = 0;
    const bool dataFile =
        kind == FileKind::SystemParams
            ? datafiles::IsSystemParamFile(content)
            : datafiles::IsMeasurementFile(content, kind == FileKind::RealTime
                                                        ? datafiles::MeasurementFileKind::RealTime
                                                        : datafiles::MeasurementFileKind::History);
    if (!dataFile)
        return Outcome::Failure(FailureKind::Io,
                                QStringLiteral("it holds no record; it is not a data file"));
    if (kind == FileKind::SystemParams) {
        layouts::ApplySystemParamLayout(store, texts, language);
        *read = datafiles::ReadSystemParamRecords(
            content,
            [&](SystemParamRecord&& rec) {
                const int row = store.InsertRow(store.RowCount(), rec[SYS_COL_WAVELENGTH]);
                for (int col = SYS_COL_WL_CAL; col < SYSTEM_PARAM_COLUMNS; ++col)
                    store.SetCellText(row, col, rec[col]);
            },
            datafiles::kMaxRecordsPerFile, &truncated);
    } else {
        layouts::ApplyMeasurementLayout(store, texts, layouts::kFileDescriptionWidth);
        const auto fileKind = kind == FileKind::RealTime ? datafiles::MeasurementFileKind::RealTime
                                                         : datafiles::MeasurementFileKind::History;
        *read = datafiles::ReadMeasurementRecords(
            content, fileKind,
            [&](MeasurementRecord&& rec) {
                const int row = store.InsertRow(store.RowCount(), rec[COL_NO]);
                for (int col :
                     {COL_DESCRIPTION, COL_WAVELENGTH, COL_LINEAR, COL_LOG, COL_TEST_TIME})
                    store.SetCellText(row, col, rec[col]);
            },
            datafiles::kMaxRecordsPerFile, &truncated);
    }
    if (truncated)
        return Outcome::Failure(
            FailureKind::TooLarge,
            QStringLiteral("it holds more than %1 records").arg(datafiles::kMaxRecordsPerFile));
    return Outcome::Success();
}

} // namespace cli

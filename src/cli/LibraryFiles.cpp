#include "cli/LibraryFiles.h"

#include "cli/CliCommon.h"

#include "common/MessageTexts.h"
#include "data/CsvExport.h"
#include "data/DataFiles.h"
#include "data/RecordLayouts.h"
#include "data/RecordStore.h"
#include "data/XlsxExport.h"
#include "limits/LimitSummary.h"

#include <QSaveFile>
#include <optional>
#include <vector>

namespace cli {
namespace {

constexpr qsizetype kChunkBytes = 256 * 1024;
constexpr size_t kChunkRecords = 2048;

// A file written a piece at a time, replaced atomically when it is complete.
class CStreamedFile {
public:
    explicit CStreamedFile(const QString& path) : m_file(path) {}

    Outcome Open() {
        // Unbuffered: a short write (a full disk) is seen where it happens.
        if (!m_file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return Failure();
        return Outcome::Success();
    }
    bool Write(const QByteArray& bytes) {
        for (qsizetype done = 0; done < bytes.size();) {
            const qint64 n = m_file.write(bytes.constData() + done, bytes.size() - done);
            if (n <= 0)
                return false;
            done += n;
        }
        m_nWritten += bytes.size();
        return true;
    }
    Outcome Commit() {
        if (m_file.size() != m_nWritten) {
            m_file.cancelWriting();
            return Outcome::Failure(FailureKind::Io,
                                    QStringLiteral("the file was not written completely"));
        }
        if (!m_file.commit())
            return Failure();
        return Outcome::Success();
    }
    Outcome Cancel() {
        const Outcome failed = Failure();
        m_file.cancelWriting();
        return failed;
    }

private:
    Outcome Failure() const {
        return Outcome::Failure(
            m_file.error() == QFileDevice::PermissionsError ? FailureKind::PermissionDenied
                                                            : FailureKind::Io,
            m_file.errorString().isEmpty() ? QStringLiteral("write error") : m_file.errorString());
    }

    QSaveFile m_file;
    qint64 m_nWritten = 0;
};

MeasurementRecord RecordOf(const std::array<QByteArrayView, MEASUREMENT_COLUMNS>& cells) {
    MeasurementRecord r;
    for (int c = 0; c < MEASUREMENT_COLUMNS; ++c)
        r[c] = cells[c].toByteArray();
    return r;
}

// The workbook as the window's Export writes it for the same rows, written row by row as the
// records are read.
template <typename Visit>
LibraryFileResult WriteWorkbook(Visit& visit, const CRecordStore& layout, const QString& path,
                                const WorkbookSummary* summary) {
    LibraryFileResult result;
    const int columns = layout.ColumnCount();
    std::vector<QByteArray> titles;
    for (int c = 0; c < columns; ++c)
        titles.push_back(layout.ColumnTitle(c));
    xlsxexport::CXlsxWriter book(path);
    if (Outcome begun = book.Begin(titles); !begun) {
        (void)book.Finish(nullptr);
        result.outcome = std::move(begun);
        return result;
    }
    // The window judges only a table of the measurement columns.
    std::optional<limits::CSummaryBuilder> tally;
    if (summary && columns == MEASUREMENT_COLUMNS)
        tally.emplace(summary->profile);
    std::vector<QByteArrayView> row(static_cast<size_t>(columns));
    Outcome read = visit([&](const std::array<QByteArrayView, MEASUREMENT_COLUMNS>& cells) {
        for (int c = 0; c < columns; ++c)
            row[static_cast<size_t>(c)] = c < MEASUREMENT_COLUMNS ? cells[c] : QByteArrayView();
        if (tally)
            tally->Add(static_cast<int>(result.written), cells[COL_NO], cells[COL_WAVELENGTH],
                       cells[COL_LOG]);
        ++result.written;
        return book.WriteRow(row);
    });
    std::optional<xlsxexport::SummarySheet> sheet;
    if (tally)
        sheet.emplace(
            xlsxexport::SummarySheet{tally->Result(), limits::LoadLimitTexts(summary->language)});
    // A failed write stops the reading (it is the writer's failure that is reported then).
    Outcome finished = book.Finish(read && sheet ? &*sheet : nullptr);
    result.libraryFailed = !read;
    result.outcome = read ? std::move(finished) : std::move(read);
    return result;
}

} // namespace

LibraryFileResult WriteLibraryRecords(const library::CResultsLibrary& library,
                                      const library::LibraryFilter& filter, FileKind kind,
                                      const QString& path, const CMainTexts& texts,
                                      const WorkbookSummary* summary, IConsole& console) {
    LibraryFileResult result;
    const bool toStdout = path == kStdoutPath;
    qint64* written = &result.written;
    auto visit = [&](const library::CellsVisitor& visitor) {
        return library.IsOpen()
                   ? library::VisitRecords(library, filter, library::LibrarySort{}, visitor)
                   : Outcome::Success();
    };
    auto readFailed = [&](Outcome o) {
        result.outcome = std::move(o);
        result.libraryFailed = true;
        return result;
    };
    auto done = [&](Outcome o) {
        result.outcome = std::move(o);
        return result;
    };
    // The rows as the window shows records of the library on its text page.
    CRecordStore layout;
    layouts::ApplyMeasurementLayout(layout, texts, layouts::kDownloadDescriptionWidth);

    if (kind == FileKind::Xlsx) {
        // Test time, then as stored; the summary is counted as the rows go by.
        return WriteWorkbook(visit, layout, path, summary);
    }
    if (kind != FileKind::History && kind != FileKind::RealTime && kind != FileKind::Csv)
        return done(WriteOutput(layout, kind, path, console, summary)); // cannot be written

    CStreamedFile file(path);
    if (!toStdout)
        if (Outcome opened = file.Open(); !opened)
            return done(opened);
    QByteArray buffer;
    buffer.reserve(kChunkBytes + 4096);
    std::vector<MeasurementRecord> chunk;
    bool writeFailed = false;
    const int columns = layout.ColumnCount();
    // A data file's chunk as its writer makes it, without the zero byte that ends the file.
    auto flushChunk = [&] {
        if (chunk.empty())
            return;
        QByteArray bytes = kind == FileKind::History ? datafiles::WriteHistoryFile(chunk)
                                                     : datafiles::WriteRealTimeFile(chunk);
        bytes.chop(1);
        buffer.append(bytes);
        chunk.clear();
    };
    auto flushBuffer = [&] {
        if (toStdout)
            console.OutBytes(buffer);
        else if (!writeFailed && !file.Write(buffer))
            writeFailed = true;
        buffer.clear();
    };
    if (kind == FileKind::Csv) {
        for (int c = 0; c < columns; ++c)
            buffer.append(csvexport::Field(layout.ColumnTitle(c))).append(',');
        buffer.append("\r\n");
    }
    Outcome read = visit([&](const std::array<QByteArrayView, MEASUREMENT_COLUMNS>& cells) {
        ++*written;
        if (kind == FileKind::Csv) {
            for (int c = 0; c < columns; ++c)
                buffer
                    .append(csvexport::Field(c < MEASUREMENT_COLUMNS ? cells[c] : QByteArrayView()))
                    .append(',');
            buffer.append("\r\n");
        } else {
            chunk.push_back(RecordOf(cells));
            if (chunk.size() >= kChunkRecords)
                flushChunk();
        }
        if (buffer.size() >= kChunkBytes)
            flushBuffer();
        return !writeFailed;
    });
    if (!read) {
        if (!toStdout)
            (void)file.Cancel();
        return readFailed(read);
    }
    flushChunk();
    if (kind != FileKind::Csv)
        buffer.append('\0');
    flushBuffer();
    if (toStdout)
        return done(Outcome::Success());
    if (writeFailed)
        return done(file.Cancel());
    return done(file.Commit());
}

} // namespace cli

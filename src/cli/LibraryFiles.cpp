#include "cli/LibraryFiles.h"

#include "cli/CliCommon.h"

#include "common/MessageTexts.h"
#include "data/CsvExport.h"
#include "data/DataFiles.h"
#include "data/RecordLayouts.h"
#include "data/RecordStore.h"

#include <QSaveFile>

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
        // Test time, then as stored.
        Outcome read = visit([&](const std::array<QByteArrayView, MEASUREMENT_COLUMNS>& cells) {
            const int row = layout.InsertRow(layout.RowCount(), cells[COL_NO].toByteArray());
            for (int c = COL_WAVELENGTH; c < MEASUREMENT_COLUMNS; ++c)
                layout.SetCellText(row, c, cells[c].toByteArray());
            return true;
        });
        if (!read)
            return readFailed(read);
        *written = layout.RowCount();
        return done(WriteOutput(layout, kind, path, console, summary));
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

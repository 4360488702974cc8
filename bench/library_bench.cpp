// What keeping a download in the results library costs: 100k records appended to the record
// store as the reply parser appends them, without and with the recorder (which takes each row
// as it arrives and writes them to a fresh library file), and the same download a second time
// (every record found again). Reported: time per download and the library's size on disk per
// record. Then the commit before a delete in the meter, synced to the disk, against a commit of
// the same records that is not.
#include "CoreBenchMain.h"

#include "cli/CliConsole.h"
#include "cli/LibraryFiles.h"
#include "common/MessageTexts.h"
#include "data/RecordStore.h"
#include "library/LibraryRecorder.h"
#include "library/ResultsLibrary.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <malloc.h>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kRecords = 100000;

void Columns(CRecordStore& store) {
    for (int c = 0; c < MEASUREMENT_COLUMNS; ++c)
        store.InsertColumn(c, "c", 100);
}

// Record i of a download: distinct test times, a few wavelengths, varied powers.
void AppendRecord(CRecordStore& store, int i) {
    static const char* const kWavelengths[] = {"1310", "1490", "1550", "1577", "1625"};
    const int row = store.InsertRow(store.RowCount(), QByteArray::number(i + 1));
    store.SetCellText(row, COL_WAVELENGTH, kWavelengths[i % 5]);
    store.SetCellText(row, COL_LINEAR, QByteArray::number(1.0 + (i % 997) / 10.0, 'f', 2) + "uW");
    store.SetCellText(row, COL_LOG, QByteArray::number(-40.0 + (i % 3500) / 100.0, 'f', 2));
    const int s = i % 60, m = (i / 60) % 60, h = (i / 3600) % 24, d = 1 + (i / 86400) % 28;
    store.SetCellText(row, COL_TEST_TIME,
                      QString::asprintf("2024/03/%02d %02d:%02d:%02d", d, h, m, s).toLatin1());
}

qint64 LibraryBytes(const QString& path) {
    qint64 bytes = 0;
    for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
        bytes += QFileInfo(path + suffix).size();
    return bytes;
}

void BM_Download100kWithoutLibrary(benchmark::State& state) {
    for (auto _ : state) {
        CRecordStore store;
        Columns(store);
        for (int i = 0; i < kRecords; ++i)
            AppendRecord(store, i);
        benchmark::DoNotOptimize(store.RowCount());
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_Download100kWithoutLibrary)->Unit(benchmark::kMillisecond)->Iterations(3);

// repeat: the same download a second time into the same library (every record found again).
void Download100kWithLibrary(benchmark::State& state, bool repeat) {
    qint64 bytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        library::CResultsLibrary lib;
        const QString path = dir.filePath(QStringLiteral("library.sqlite"));
        if (!lib.Open(path)) {
            state.SkipWithError("library not opened");
            return;
        }
        if (repeat) {
            CRecordStore first;
            Columns(first);
            library::CLibraryRecorder recorder(lib, first);
            recorder.BeginDownload(QStringLiteral("ttyUSB0"));
            for (int i = 0; i < kRecords; ++i)
                AppendRecord(first, i);
            recorder.RecordMeterRows(true, QStringLiteral("ttyUSB0"));
            (void)recorder.Flush();
        }
        state.ResumeTiming();

        CRecordStore store;
        Columns(store);
        library::CLibraryRecorder recorder(lib, store);
        recorder.BeginDownload(QStringLiteral("ttyUSB0"));
        for (int i = 0; i < kRecords; ++i) {
            AppendRecord(store, i);
            recorder.RecordMeterRows(true, QStringLiteral("ttyUSB0"));
            // The recorder's timer writes every kFlushDelayMs in the program; here every 5000
            // records stands in for it.
            if (i % 5000 == 4999)
                (void)recorder.Flush();
        }
        if (!recorder.Flush()) {
            state.SkipWithError("flush failed");
            return;
        }
        state.PauseTiming();
        lib.Close();
        bytes = LibraryBytes(path);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
    state.counters["bytes_per_record"] = static_cast<double>(bytes) / kRecords;
}

void BM_Download100kWithLibrary(benchmark::State& state) {
    Download100kWithLibrary(state, false);
}
BENCHMARK(BM_Download100kWithLibrary)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SameDownload100kAgain(benchmark::State& state) {
    Download100kWithLibrary(state, true);
}
BENCHMARK(BM_SameDownload100kAgain)->Unit(benchmark::kMillisecond)->Iterations(3);

// The commit before a delete in the meter: what arrived since the last write (20 records) and
// the delete marks of a full list, synced to the disk (durable: true) or, for comparison, as
// every other commit (NORMAL: the log is not synced).
void CommitBeforeDelete(benchmark::State& state, bool durable) {
    QTemporaryDir dir;
    library::CResultsLibrary lib;
    if (!lib.Open(dir.filePath(QStringLiteral("library.sqlite")))) {
        state.SkipWithError("library not opened");
        return;
    }
    CRecordStore store;
    Columns(store);
    library::CLibraryRecorder recorder(lib, store);
    recorder.BeginDownload(QStringLiteral("ttyUSB0"));
    std::vector<int> rows;
    int next = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < 20; ++i)
            AppendRecord(store, next++);
        recorder.RecordMeterRows(true, QStringLiteral("ttyUSB0"));
        rows.resize(static_cast<size_t>(store.RowCount()));
        for (size_t i = 0; i < rows.size(); ++i)
            rows[i] = static_cast<int>(i);
        state.ResumeTiming();
        const Outcome done = durable ? recorder.FlushBeforeDelete(rows) : recorder.Flush();
        if (!done) {
            state.SkipWithError("write failed");
            return;
        }
    }
}

void BM_CommitBeforeDeleteDurable(benchmark::State& state) {
    CommitBeforeDelete(state, true);
}
BENCHMARK(BM_CommitBeforeDeleteDurable)->Unit(benchmark::kMillisecond)->Iterations(50);

void BM_CommitOfTwentyRecordsNormal(benchmark::State& state) {
    CommitBeforeDelete(state, false);
}
BENCHMARK(BM_CommitOfTwentyRecordsNormal)->Unit(benchmark::kMillisecond)->Iterations(50);

// The resident set now.
qint64 ResidentBytes() {
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.value(1).toLongLong() * sysconf(_SC_PAGESIZE);
}

// The peak resident set since the last ResetPeakResident (the kernel's high-water mark).
void ResetPeakResident() {
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}
qint64 PeakResidentBytes() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    return 0;
}

// Export of a library of kRecords records to CSV or a workbook through pm3200-cli's writer (one
// statement, rows written as they are read). With PM_BENCH_LIBRARY_DIR set the library is made
// there (as pm3200/library.sqlite, for XDG_DATA_HOME) and kept, for timing the whole pm3200-cli
// against the sqlite3 shell with farm-bench; PM_BENCH_RECORDS sets the number of records.
// Reported besides the time: how far the export raised the peak resident set.
void ExportLibrary(benchmark::State& state, cli::FileKind kind, const QString& fileName) {
    QTemporaryDir temp;
    const QByteArray keep = qgetenv("PM_BENCH_LIBRARY_DIR");
    const QString dir = keep.isEmpty() ? temp.path() : QString::fromLocal8Bit(keep);
    const int records = qEnvironmentVariableIsSet("PM_BENCH_RECORDS")
                            ? qEnvironmentVariableIntValue("PM_BENCH_RECORDS")
                            : kRecords;
    const QString path = QDir(dir).filePath(QStringLiteral("pm3200/library.sqlite"));
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile::remove(path);
    {
        library::CResultsLibrary lib;
        if (!lib.Open(path)) {
            state.SkipWithError("library not opened");
            return;
        }
        CRecordStore store;
        Columns(store);
        library::CLibraryRecorder recorder(lib, store);
        recorder.BeginDownload(QStringLiteral("ttyUSB0"));
        for (int i = 0; i < records; ++i)
            AppendRecord(store, i);
        recorder.RecordMeterRows(true, QStringLiteral("ttyUSB0"));
        if (!recorder.Flush()) {
            state.SkipWithError("flush failed");
            return;
        }
    }
    library::CResultsLibrary lib;
    if (!lib.Open(path, library::CResultsLibrary::OpenMode::ReadOnly)) {
        state.SkipWithError("library not opened");
        return;
    }
    const QString out = temp.filePath(fileName);
    struct : cli::IConsole {
        void Out(const QString&) override {}
        void OutBytes(const QByteArray&) override {}
        void Err(const QString&) override {}
        bool ErrIsTerminal() const override { return false; }
        bool InIsTerminal() const override { return false; }
        std::optional<QString> ReadLine() override { return std::nullopt; }
    } console;
    const CMainTexts texts = LoadMainTexts(LANG_EN_BRANDED);
    malloc_trim(0);
    const qint64 before = ResidentBytes();
    ResetPeakResident();
    for (auto _ : state) {
        const cli::LibraryFileResult result =
            cli::WriteLibraryRecords(lib, {}, kind, out, texts, nullptr, console);
        if (!result.outcome) {
            state.SkipWithError("export failed");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * records);
    state.counters["peak_resident_growth_MiB"] =
        static_cast<double>(PeakResidentBytes() - before) / (1024.0 * 1024.0);
}

void BM_Export100kToCsv(benchmark::State& state) {
    ExportLibrary(state, cli::FileKind::Csv, QStringLiteral("export.csv"));
}
BENCHMARK(BM_Export100kToCsv)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_Export100kToXlsx(benchmark::State& state) {
    ExportLibrary(state, cli::FileKind::Xlsx, QStringLiteral("export.xlsx"));
}
BENCHMARK(BM_Export100kToXlsx)->Unit(benchmark::kMillisecond)->Iterations(3);

// Resident memory per row of a 100k-record download: the rows alone, and the rows with the
// recorder keeping them in a library (written every 5000 rows as the timer would). The figure
// is the growth of the resident set (heap, SQLite's page cache, mapped pages of the file).

void ResidentPerRow(benchmark::State& state, bool withLibrary) {
    double perRow = 0;
    for (auto _ : state) {
        QTemporaryDir dir;
        malloc_trim(0);
        const qint64 before = ResidentBytes();
        {
            library::CResultsLibrary lib;
            if (withLibrary && !lib.Open(dir.filePath(QStringLiteral("library.sqlite")))) {
                state.SkipWithError("library not opened");
                return;
            }
            CRecordStore store;
            Columns(store);
            std::unique_ptr<library::CLibraryRecorder> recorder;
            if (withLibrary) {
                recorder = std::make_unique<library::CLibraryRecorder>(lib, store);
                recorder->BeginDownload(QStringLiteral("ttyUSB0"));
            }
            for (int i = 0; i < kRecords; ++i) {
                AppendRecord(store, i);
                if (recorder && i % 5000 == 4999) {
                    recorder->RecordMeterRows(true, QStringLiteral("ttyUSB0"));
                    (void)recorder->Flush();
                }
            }
            if (recorder) {
                recorder->RecordMeterRows(true, QStringLiteral("ttyUSB0"));
                (void)recorder->Flush();
            }
            perRow = static_cast<double>(ResidentBytes() - before) / kRecords;
        }
    }
    state.counters["resident_bytes_per_row"] = perRow;
}

void BM_ResidentPerRowWithoutLibrary(benchmark::State& state) {
    ResidentPerRow(state, false);
}
BENCHMARK(BM_ResidentPerRowWithoutLibrary)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ResidentPerRowWithLibrary(benchmark::State& state) {
    ResidentPerRow(state, true);
}
BENCHMARK(BM_ResidentPerRowWithLibrary)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

PM_CORE_BENCHMARK_MAIN();

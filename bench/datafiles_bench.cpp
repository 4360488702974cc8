// Open, save and export of 1k, 10k and 100k records: the file commands with the record store,
// the file system and no windows, and the pure readers and writers alone.
#include "CoreBenchMain.h"

#include "common/FileDialogSeam.h"
#include "common/MessageBoxSeam.h"
#include "common/MessageTexts.h"
#include "common/ProgramState.h"
#include "data/DataFileCommands.h"
#include "data/DataFiles.h"
#include "data/RecordStore.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// The file benchmarks drive the program's own save, open and export commands over a generated
// table. Setup fills a store laid out by this page, and installed handlers answer the file dialog
// and the message boxes, so a command runs to its end without a user. The page's display effects
// do nothing. The open benchmarks must save once before their loop, since that makes the file they
// read. The last two benchmarks leave all this out and turn bytes into records, or records into
// bytes, in memory.
class BenchPage : public IDataPageEffects {
public:
    explicit BenchPage(CRecordStore& store) : m_store(store) {}
    const CMainTexts& MainTexts() const override { return m_main; }
    const CPageTexts& PageTexts() const override { return m_page; }
    const CFileTexts& FileTexts() const override { return m_files; }
    CFileTexts m_files = LoadFileTexts(LANG_EN_BRANDED);
    void ShowStatusText(const QByteArray&) override {}
    int TabCount() const override { return 2; }
    void DeleteTab(int) override {}
    void InsertTab(int, const QByteArray&) override {}
    void SelectTab(int) override {}
    void ApplyRecordsLayout() override {
        m_store.DeleteAllRows();
        // Removing index 0 each time works because the columns behind it move down. Setup calls
        // this before any column has been inserted, so deleting from an empty layout must do no
        // harm.
        for (int i = 0; i < 10; ++i)
            m_store.DeleteColumn(0);
        for (int c = 0; c < MEASUREMENT_COLUMNS; ++c)
            m_store.InsertColumn(c, "title", 150);
    }
    void ApplySystemParamLayout() override {}
    CGraphData* GraphData() override { return &m_graph; }
    void PostClearChart() override {}
    void PostPlotData() override {}
    void SetWaitCursor(bool) override {}
    QObject* DialogOwner() const override { return nullptr; }

private:
    CRecordStore& m_store;
    CMainTexts m_main;
    CPageTexts m_page;
    CGraphData m_graph;
};

std::vector<MeasurementRecord> Records(int n) {
    std::vector<MeasurementRecord> rows(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        auto& r = rows[static_cast<size_t>(i)];
        r[COL_NO] = QByteArray::number(i + 1);
        r[COL_WAVELENGTH] = i % 2 ? "1310" : "1550";
        r[COL_LINEAR] = "23.45uW";
        // Runs from -10.00 at i = 0 to -49.90 at i = 399 and then repeats; i = 57 gives -15.70.
        r[COL_LOG] = QByteArray::number(-10.0 - (i % 400) / 10.0, 'f', 2);
        r[COL_TEST_TIME] = "2023/05/06 10:11:12";
        // Records 0, 7, 14 and so on carry a description with bytes above 0x7F; the others leave
        // it empty, so both cases are written and read.
        r[COL_DESCRIPTION] = i % 7 ? QByteArray() : QByteArray("\xB9\xE2\xCF\xCB A");
    }
    return rows;
}

// A store, its page, the commands and a folder; the file dialog answers with `path`.
struct Setup {
    explicit Setup(int records) {
        page.ApplyRecordsLayout();
        for (const auto& r : Records(records)) {
            const int row = store.InsertRow(store.RowCount(), r[COL_NO]);
            // Starts at 1 because InsertRow has already been given the text of the first column.
            for (int c = 1; c < MEASUREMENT_COLUMNS; ++c)
                store.SetCellText(row, c, r[c]);
        }
        g_nRecordCount = store.RowCount();
        // Every export after the first replaces its file: the question is answered Yes.
        SetMessageBoxHandler([](const MessageBoxRequest& box) {
            return box.buttons == MsgButtons::YesNo ? MsgAnswer::Yes : MsgAnswer::Ok;
        });
    }
    void Answer(const QString& name, int filter = 0) {
        const QString path = dir.filePath(name);
        // Path and filter are captured by value because the handler is called later, after Answer
        // has returned and its locals are gone.
        SetFileDialogHandler([path, filter](const FileDialogRequest&) {
            return FileDialogResult{true, path, filter};
        });
    }

    // The order matters: page and files are built from store, so store comes before them and is
    // destroyed after them. The folder is declared first, so it and its files are removed last.
    QTemporaryDir dir;
    CRecordStore store;
    BenchPage page{store};
    CDataFileCommands files{store, page};
};

void BM_OpenRealTimeFile(benchmark::State& state) {
    Setup setup(static_cast<int>(state.range(0)));
    g_nReadMode = READ_REALTIME;
    setup.Answer("data.ref");
    setup.files.OnSaveData();
    for (auto _ : state)
        setup.files.OnOpenData();
    // Each open must replace the rows. If it appended them, 1000 records and three passes would
    // leave 4000 rows.
    if (setup.store.RowCount() != state.range(0))
        state.SkipWithError("wrong row count");
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_OpenHistoryFile(benchmark::State& state) {
    Setup setup(static_cast<int>(state.range(0)));
    g_nReadMode = READ_HISTORY;
    setup.Answer("data.hif");
    // The mode is set before this save and stays the same for the opens, so the file is written
    // and read under one mode.
    setup.files.OnSaveData();
    for (auto _ : state)
        setup.files.OnOpenData();
    if (setup.store.RowCount() != state.range(0))
        state.SkipWithError("wrong row count");
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_SaveRealTimeFile(benchmark::State& state) {
    Setup setup(static_cast<int>(state.range(0)));
    g_nReadMode = READ_REALTIME;
    setup.Answer("data.ref");
    for (auto _ : state)
        setup.files.OnSaveData();
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_SaveHistoryFile(benchmark::State& state) {
    Setup setup(static_cast<int>(state.range(0)));
    g_nReadMode = READ_HISTORY;
    setup.Answer("data.hif");
    for (auto _ : state)
        setup.files.OnSaveData();
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_ExportCsv(benchmark::State& state) {
    Setup setup(static_cast<int>(state.range(0)));
    // The filter number goes with the suffix: 1 for the .csv name here, 0 for the .xlsx name
    // below.
    setup.Answer("data.csv", 1);
    for (auto _ : state)
        setup.files.OnExportData();
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_ExportXlsx(benchmark::State& state) {
    Setup setup(static_cast<int>(state.range(0)));
    setup.Answer("data.xlsx", 0);
    for (auto _ : state)
        setup.files.OnExportData();
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The pure functions alone: bytes in memory to records, records to bytes.
void BM_ReadMeasurementRecords(benchmark::State& state) {
    const QByteArray bytes = datafiles::WriteHistoryFile(Records(static_cast<int>(state.range(0))));
    for (auto _ : state) {
        auto result =
            datafiles::ReadMeasurementRecords(bytes, datafiles::MeasurementFileKind::History);
        benchmark::DoNotOptimize(result.records.data());
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

void BM_WriteRealTimeFile(benchmark::State& state) {
    const auto rows = Records(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        QByteArray bytes = datafiles::WriteRealTimeFile(rows);
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Expands after an arrow into a chain of calls, so each registration below gets the same three
// sizes and reports milliseconds.
#define SIZES Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)
BENCHMARK(BM_OpenRealTimeFile)->SIZES;
BENCHMARK(BM_OpenHistoryFile)->SIZES;
BENCHMARK(BM_SaveRealTimeFile)->SIZES;
BENCHMARK(BM_SaveHistoryFile)->SIZES;
BENCHMARK(BM_ExportCsv)->SIZES;
BENCHMARK(BM_ExportXlsx)->SIZES;
BENCHMARK(BM_ReadMeasurementRecords)->SIZES;
BENCHMARK(BM_WriteRealTimeFile)->SIZES;

} // namespace

PM_CORE_BENCHMARK_MAIN()

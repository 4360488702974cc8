// Pass/fail limits over 1k, 10k and 100k records: judging every row of the record list when a
// profile is chosen, following a stream of appended rows, and the summary that the report and
// the workbook take.
#include "CoreBenchMain.h"

#include "data/RecordStore.h"
#include "data/Records.h"
#include "data/RowVerdicts.h"
#include "limits/LimitProfile.h"

#include <benchmark/benchmark.h>

namespace {

const char* const kWavelengths[] = {"1310", "1490", "1550", "1577"};

void AddRows(CRecordStore& store, int rows) {
    for (int r = 0; r < rows; ++r) {
        const int at = store.InsertRow(store.RowCount(), QByteArray::number(r + 1));
        store.SetCellText(at, COL_WAVELENGTH, kWavelengths[r % 4]);
        store.SetCellText(at, COL_LINEAR, "12.34uW");
        const int hundredths = 500 + (r * 37) % 4001;
        store.SetCellText(at, COL_LOG,
                          "-" + QByteArray::number(hundredths / 100) + "." +
                              QByteArray::number(hundredths % 100).rightJustified(2, '0'));
        store.SetCellText(at, COL_TEST_TIME, "2023/05/06 10:11:12");
    }
}

void Columns(CRecordStore& store) {
    for (int c = 0; c < MEASUREMENT_COLUMNS; ++c)
        store.InsertColumn(c, "title", 150);
}

// Choosing a profile with the rows already shown: every row judged and counted.
void BM_ChooseProfile(benchmark::State& state) {
    CRecordStore store;
    Columns(store);
    AddRows(store, int(state.range(0)));
    store.PublishPendingRows();
    CRowVerdicts verdicts(store);
    const limits::LimitProfile profile = limits::BuiltInProfiles().at(0);
    for (auto _ : state) {
        verdicts.SetProfile(profile);
        benchmark::DoNotOptimize(verdicts.Counts().pass);
        state.PauseTiming();
        verdicts.SetProfile(std::nullopt);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Rows streamed into the list, published in batches of 100 as the page shows them; the second
// argument 1 judges them under a profile, 0 does not (what the stream costs without limits).
void BM_StreamIntoList(benchmark::State& state) {
    const limits::LimitProfile profile = limits::BuiltInProfiles().at(0);
    for (auto _ : state) {
        CRecordStore store;
        Columns(store);
        CRowVerdicts verdicts(store);
        if (state.range(1))
            verdicts.SetProfile(profile);
        const int rows = int(state.range(0));
        for (int done = 0; done < rows; done += 100) {
            AddRows(store, std::min(100, rows - done));
            store.PublishPendingRows();
        }
        benchmark::DoNotOptimize(verdicts.Counts().fail);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_Summary(benchmark::State& state) {
    CRecordStore store;
    Columns(store);
    AddRows(store, int(state.range(0)));
    const limits::LimitProfile profile = limits::BuiltInProfiles().at(0);
    for (auto _ : state) {
        const std::optional<limits::LimitSummary> summary = SummariseTable(store, profile);
        benchmark::DoNotOptimize(summary->failedRows.size());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_ChooseProfile)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StreamIntoList)
    ->ArgsProduct({{1000, 10000, 100000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Summary)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace

PM_CORE_BENCHMARK_MAIN();

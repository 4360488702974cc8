// The library window over a library of one million records (built once, through the library's
// own API, in a temporary folder): opening the window until its first screen is painted, and a
// filter until its first screen is painted, for a wavelength, a test-time range, a pass/fail
// verdict and a text in the description; sorting by a column. Reported: time per operation and the
// library's size on disk per record.
#include "library/LibraryRecorder.h"
#include "library/ResultsLibrary.h"
#include "library/ui/CLibraryWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFileInfo>
#include <QLineEdit>
#include <QTableView>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kRecords = 1000000;

struct BigLibrary {
    QTemporaryDir dir;
    library::CResultsLibrary lib;
    double bytesPerRecord = 0;

    BigLibrary() {
        const QString path = dir.filePath(QStringLiteral("library.sqlite"));
        (void)lib.Open(path);
        library::Source source;
        source.port = QStringLiteral("ttyUSB0");
        qint64 sourceId = 0;
        (void)lib.AddSource(source, &sourceId);
        static const char* const kWavelengths[] = {"1310", "1490", "1550", "1577", "1625"};
        std::vector<MeasurementRecord> batch;
        for (int i = 0; i < kRecords; ++i) {
            MeasurementRecord r;
            r[COL_NO] = QByteArray::number(i % 1000 + 1);
            r[COL_WAVELENGTH] = kWavelengths[i % 5];
            r[COL_LINEAR] = QByteArray::number(1.0 + (i % 997) / 10.0, 'f', 2) + "uW";
            r[COL_LOG] = QByteArray::number(-40.0 + (i % 3500) / 100.0, 'f', 2);
            const int day = i / 86400;
            r[COL_TEST_TIME] = QString::asprintf("20%02d/%02d/%02d %02d:%02d:%02d", 20 + day / 336,
                                                 1 + (day / 28) % 12, 1 + day % 28, (i / 3600) % 24,
                                                 (i / 60) % 60, i % 60)
                                   .toLatin1();
            r[COL_DESCRIPTION] =
                i % 100 == 0 ? QByteArray("splice ") + QByteArray::number(i) : QByteArray();
            batch.push_back(r);
            if (batch.size() == 20000) {
                (void)lib.StoreRecords(sourceId, batch, {}, nullptr);
                batch.clear();
            }
        }
        (void)lib.StoreRecords(sourceId, batch, {}, nullptr);
        lib.Close();
        qint64 bytes = 0;
        for (const QString& suffix : {QString(), QStringLiteral("-wal")})
            bytes += QFileInfo(path + suffix).size();
        bytesPerRecord = static_cast<double>(bytes) / kRecords;
        (void)lib.Open(path);
    }
};

BigLibrary& Library() {
    static BigLibrary big;
    return big;
}

limits::LimitProfile BPlus() {
    return {QStringLiteral("GPON B+"), true, {{1490, -27.0, -8.0}}};
}

std::unique_ptr<library::CLibraryWindow> NewWindow() {
    library::CLibraryWindow::Hooks hooks;
    hooks.currentProfile = [] { return std::optional<limits::LimitProfile>(BPlus()); };
    return std::make_unique<library::CLibraryWindow>(Library().lib, LANG_EN_BRANDED,
                                                     std::move(hooks));
}

// The first screen: the table paints its visible rows now.
void PaintFirstScreen(library::CLibraryWindow& window) {
    window.Table()->viewport()->repaint();
}

void BM_OpenWindowOn1M(benchmark::State& state) {
    Library();
    for (auto _ : state) {
        auto window = NewWindow();
        window->resize(1100, 650);
        window->show();
        QCoreApplication::processEvents();
        PaintFirstScreen(*window);
        benchmark::DoNotOptimize(window->Model().Count());
        state.PauseTiming();
        window.reset();
        state.ResumeTiming();
    }
    state.counters["bytes_per_record"] = Library().bytesPerRecord;
}
BENCHMARK(BM_OpenWindowOn1M)->Unit(benchmark::kMillisecond)->Iterations(5);

void Filter(benchmark::State& state, const std::function<void(library::CLibraryWindow&)>& set) {
    auto window = NewWindow();
    window->resize(1100, 650);
    window->show();
    QCoreApplication::processEvents();
    set(*window);
    qint64 count = 0;
    for (auto _ : state) {
        window->ApplyFilter();
        PaintFirstScreen(*window);
        count = window->Model().Count();
    }
    state.counters["matches"] = static_cast<double>(count);
}

void BM_FilterWavelengthOn1M(benchmark::State& state) {
    Filter(state, [](library::CLibraryWindow& w) {
        w.WavelengthBox()->setCurrentIndex(w.WavelengthBox()->findData(1490));
    });
}
BENCHMARK(BM_FilterWavelengthOn1M)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_FilterTimeRangeOn1M(benchmark::State& state) {
    Filter(state, [](library::CLibraryWindow& w) {
        w.FromEnabled()->setChecked(true);
        w.FromEdit()->setDateTime(QDateTime(QDate(2020, 1, 3), QTime(0, 0)));
        w.ToEnabled()->setChecked(true);
        w.ToEdit()->setDateTime(QDateTime(QDate(2020, 1, 5), QTime(12, 0)));
    });
}
BENCHMARK(BM_FilterTimeRangeOn1M)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_FilterFailOn1M(benchmark::State& state) {
    Filter(state, [](library::CLibraryWindow& w) { w.VerdictBox()->setCurrentIndex(2); });
}
BENCHMARK(BM_FilterFailOn1M)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_FilterDescriptionOn1M(benchmark::State& state) {
    Filter(state, [](library::CLibraryWindow& w) { w.DescriptionEdit()->setText("splice 5"); });
}
BENCHMARK(BM_FilterDescriptionOn1M)->Unit(benchmark::kMillisecond)->Iterations(10);

// A click on a column header the library keeps no index for (the ids are sorted once) and on one
// it does, until the first screen is painted.
void Sort(benchmark::State& state, int column) {
    auto window = NewWindow();
    window->resize(1100, 650);
    window->show();
    QCoreApplication::processEvents();
    bool descending = false;
    for (auto _ : state) {
        descending = !descending;
        window->Table()->sortByColumn(column,
                                      descending ? Qt::DescendingOrder : Qt::AscendingOrder);
        PaintFirstScreen(*window);
    }
}

void BM_SortByLogPowerOn1M(benchmark::State& state) {
    Sort(state, library::LIB_COL_LOG);
}
BENCHMARK(BM_SortByLogPowerOn1M)->Unit(benchmark::kMillisecond)->Iterations(4);

void BM_SortByWavelengthOn1M(benchmark::State& state) {
    Sort(state, library::LIB_COL_WAVELENGTH);
}
BENCHMARK(BM_SortByWavelengthOn1M)->Unit(benchmark::kMillisecond)->Iterations(4);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::benchmark::Initialize(&argc, argv);
    if (::benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    return 0;
}

// The test report of 1000, 5000 and 10000 rows printed to PDF through the Print command, the
// print dialog scripted. Target: 10000 rows in at most 5 s, growing linearly with the rows.
#include "data/TableSource.h"
#include "print/ui/PrintCommand.h"
#include "print/ui/PrintDialogSeam.h"
#include "text/GbkCodec.h"

#include <QApplication>
#include <QFile>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// History rows as the meter's records look.
class HistoryRows : public ITableSource {
public:
    explicit HistoryRows(int rows) {
        for (const char* t : {"No.", "Wavelength", "Linear power", "Logarithm power(dBm)",
                              "Test time", "Description"})
            m_titles.push_back(t);
        for (int n = 1; n <= rows; ++n) {
            m_rows.push_back({QByteArray::number(n), "1310", "0.123uW", "-9.10",
                              "2012/05/06 12:30:45", gbk::FromUtf8("机房 Ethernet 端口")});
        }
    }
    int ColumnCount() const override { return int(m_titles.size()); }
    QByteArray ColumnTitle(int col) const override { return m_titles[size_t(col)]; }
    int RowCount() const override { return int(m_rows.size()); }
    QByteArray CellText(int row, int col) const override {
        return m_rows[size_t(row)][size_t(col)];
    }

private:
    std::vector<QByteArray> m_titles;
    std::vector<std::vector<QByteArray>> m_rows;
};

void BM_PrintReportToPdf(benchmark::State& state) {
    const int rows = int(state.range(0));
    const HistoryRows table(rows);
    QTemporaryDir dir;
    const QString path = dir.filePath("report.pdf");
    auto previous = SetPrintDialogHandler([&](QPrinter& printer, QWidget*) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        printer.setPageLayout(
            QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
        return true;
    });
    const QByteArray title = gbk::FromUtf8("光功率计测试报告");
    qint64 bytes = 0;
    for (auto _ : state) {
        RunPrintCommand(table, title, nullptr);
        state.PauseTiming();
        bytes = QFile(path).size();
        QFile::remove(path);
        state.ResumeTiming();
    }
    SetPrintDialogHandler(std::move(previous));
    if (bytes <= 0)
        state.SkipWithError("no PDF was written");
    state.SetComplexityN(rows);
    state.counters["pdf_kB"] = double(bytes) / 1024.0;
    state.counters["rows_per_s"] =
        benchmark::Counter(double(rows), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_PrintReportToPdf)
    ->Arg(1000)
    ->Arg(5000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

} // namespace

// The report needs a GUI application for its fonts; offscreen when no platform is chosen.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

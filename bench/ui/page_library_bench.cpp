// What the results library costs the text data page per row: 100k records streamed into the
// page shown on screen (offscreen platform) as in page_bench, without and with the recorder
// keeping them in a library (told after every turn of the event loop, written every 5000 rows
// as its timer would). Reported: the growth of the resident set per row (heap, SQLite's cache,
// the window's rows), each case in a process of its own state (run one per invocation with
// --benchmark_filter for clean figures).
#include "common/ProgramState.h"
#include "common/UiLanguage.h"
#include "data/ui/CPage1.h"
#include "library/LibraryRecorder.h"
#include "library/ResultsLibrary.h"
#include "session/CMeterSession.h"
#include "text/GbkCodec.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <memory>
#include <unistd.h>

namespace {

constexpr int kRecords = 100000;

QByteArray Reply(int i) {
    return gbk::FromUnicode(QStringLiteral("波长:     1310nm\r\n"
                                           "线性功率: %1uW\r\n"
                                           "对数功率: -19.09dBm\r\n"
                                           "时间:     12/11/27 05:29:50\r\n"
                                           "$")
                                .arg(i));
}

qint64 ResidentBytes() {
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    return statm.readAll().split(' ').value(1).toLongLong() * sysconf(_SC_PAGESIZE);
}

void RowsInPage(benchmark::State& state, bool withLibrary) {
    double perRow = 0;
    for (auto _ : state) {
        QTemporaryDir dir;
        library::CResultsLibrary lib;
        if (withLibrary && !lib.Open(dir.filePath(QStringLiteral("library.sqlite")))) {
            state.SkipWithError("library not opened");
            return;
        }
        auto session =
            std::make_unique<CMeterSession>(LoadMainTexts(LANG_EN_GENERIC), LANG_EN_GENERIC);
        auto page = std::make_unique<CPage1>(nullptr, &session->Store());
        session->SetReplyHost(page.get(), page.get());
        page->OnInitDialog();
        page->resize(1000, 700);
        page->show();
        QCoreApplication::processEvents();
        g_nReadMode = READ_REALTIME;
        g_nRecordCount = 0;
        if (withLibrary)
            session->AttachLibrary(lib);
        library::CLibraryRecorder* recorder = session->Recorder();
        malloc_trim(0);
        const qint64 before = ResidentBytes();
        for (int i = 0; i < kRecords; ++i) {
            session->HandOverReply(Reply(i));
            CMeterSession* s = session.get();
            QMetaObject::invokeMethod(
                s, [s] { s->ReplyReady(); }, Qt::QueuedConnection);
            if ((i + 1) % 100 == 0) {
                QCoreApplication::processEvents(QEventLoop::AllEvents);
                if (recorder)
                    recorder->RecordMeterRows(false, QStringLiteral("ttyUSB0"));
            }
            if (recorder && (i + 1) % 5000 == 0)
                (void)recorder->Flush();
        }
        while (session->Parser().Pending() > 0 ||
               page->Store().PublishedRowCount() < page->Store().RowCount())
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (recorder) {
            recorder->RecordMeterRows(false, QStringLiteral("ttyUSB0"));
            if (!recorder->Flush() || lib.RecordCount() != kRecords)
                state.SkipWithError("not every record was stored");
        }
        page->m_list.viewport()->repaint();
        perRow = static_cast<double>(ResidentBytes() - before) / kRecords;
        page.reset();
        session.reset();
    }
    state.counters["resident_bytes_per_row"] = perRow;
}

void BM_RowsInPageWithoutLibrary(benchmark::State& state) {
    RowsInPage(state, false);
}
BENCHMARK(BM_RowsInPageWithoutLibrary)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_RowsInPageWithLibrary(benchmark::State& state) {
    RowsInPage(state, true);
}
BENCHMARK(BM_RowsInPageWithLibrary)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // An English configuration of its own, so the run does not depend on a file beside it.
    QTemporaryDir dir;
    QFile config(dir.filePath("config.ini"));
    if (config.open(QIODevice::WriteOnly))
        config.write("[config]\r\nlanguage=1\r\n");
    config.close();
    SetConfigFilePathOverride(config.fileName());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

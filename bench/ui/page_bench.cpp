// Streaming measurement records into the text data page shown on screen (offscreen platform):
// every reply handed over to the meter session (whose store the page shows and whose parser's
// host the page is, as in the program) and its WM_REPLY_READY posted, then the event loop runs
// until every reply is parsed, every row is in the view, the last row is scrolled into view and
// the view has painted. Reported: time per stream and the process's peak resident set.
#include "common/ProgramState.h"
#include "common/UiLanguage.h"
#include "data/ui/CPage1.h"
#include "session/CMeterSession.h"
#include "text/GbkCodec.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <memory>

namespace {

// The meter's real-time record reply (GBK).
QByteArray CanonicalReply() {
    return gbk::FromUtf8("波长:     1310nm\r\n"
                         "线性功率: 12.34uW\r\n"
                         "对数功率: -19.09dBm\r\n"
                         "时间:     12/11/27 05:29:50\r\n"
                         "$");
}

double PeakRssMiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0; // ru_maxrss is in KiB
}

// The page over a meter session's store, hosting its parser.
struct ShownSession {
    CMeterSession session{LoadMainTexts(LANG_EN_GENERIC), LANG_EN_GENERIC};
    CPage1 page{nullptr, &session.Store()};
};

std::unique_ptr<ShownSession> ShownPage() {
    auto shown = std::make_unique<ShownSession>();
    CPage1* page = &shown->page;
    shown->session.SetReplyHost(page, page);
    page->OnInitDialog();
    page->resize(1000, 700);
    page->show();
    QCoreApplication::processEvents();
    g_nReadMode = READ_REALTIME;
    g_nRecordCount = 0;
    return shown;
}

// Runs the event loop until the page has parsed, published, scrolled and painted everything.
void Settle(ShownSession& shown) {
    CPage1& page = shown.page;
    while (shown.session.Parser().Pending() > 0 || page.LastRowScrollPending() ||
           page.Store().PublishedRowCount() < page.Store().RowCount())
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    page.m_list.viewport()->repaint();
}

// range(0): records; range(1): replies posted between two event-loop turns (0 = all at once).
void BM_StreamThroughParser(benchmark::State& state) {
    const int records = static_cast<int>(state.range(0));
    const int perTurn = static_cast<int>(state.range(1));
    const QByteArray reply = CanonicalReply();
    for (auto _ : state) {
        state.PauseTiming();
        auto shown = ShownPage();
        CPage1* page = &shown->page;
        CMeterSession* session = &shown->session;
        state.ResumeTiming();
        for (int i = 0; i < records; ++i) {
            // Each reply is a buffer of its own, as the link controller assembles it.
            session->HandOverReply(QByteArray(reply.constData(), reply.size()));
            QMetaObject::invokeMethod(
                session, [session] { session->ReplyReady(); }, Qt::QueuedConnection);
            if (perTurn > 0 && (i + 1) % perTurn == 0)
                QCoreApplication::processEvents(QEventLoop::AllEvents);
        }
        Settle(*shown);
        state.PauseTiming();
        if (page->Store().RowCount() != records || page->Store().rowCount() != records)
            state.SkipWithError("not every record reached the view");
        state.counters["peak_rss_MiB"] = PeakRssMiB();
        shown.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * records);
}
BENCHMARK(BM_StreamThroughParser)
    ->Args({100000, 0})
    ->Args({100000, 100})
    ->Args({100000, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

// The same rows written through the store the way the parser writes them, for comparison.
void BM_StreamThroughStore(benchmark::State& state) {
    const int records = static_cast<int>(state.range(0));
    const int perTurn = static_cast<int>(state.range(1));
    for (auto _ : state) {
        state.PauseTiming();
        auto shown = ShownPage();
        CPage1* page = &shown->page;
        state.ResumeTiming();
        CRecordStore& store = page->Store();
        for (int i = 0; i < records; ++i) {
            const int row = store.InsertRow(g_nRecordCount, QByteArray::number(g_nRecordCount + 1));
            store.SetCellText(row, 1, "1310");
            store.SetCellText(row, 2, "12.34uW");
            store.SetCellText(row, 3, "-19.09");
            store.SetCellText(row, 4, "2012/11/27 05:29:50");
            ++g_nRecordCount;
            page->EnsureLastRowVisible();
            if (perTurn > 0 && (i + 1) % perTurn == 0)
                QCoreApplication::processEvents(QEventLoop::AllEvents);
        }
        Settle(*shown);
        state.PauseTiming();
        state.counters["peak_rss_MiB"] = PeakRssMiB();
        shown.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * records);
}
BENCHMARK(BM_StreamThroughStore)
    ->Args({100000, 0})
    ->Args({100000, 100})
    ->Args({100000, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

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

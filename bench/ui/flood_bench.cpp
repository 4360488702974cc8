// Memory under a flood of empty replies: a device that sends nothing but "$" makes a text reply
// of every byte. The bytes go through the link controller to the text data page as the port
// delivers them (runs of 4096 bytes, all delivered before the event loop turns, the worst
// case), then the event loop parses them all (the meter session's parser, the page as its host).
// Reported: heap bytes in use per reply while they wait (backlog_B_per_reply) and after they were
// parsed (kept_B_per_reply), and the peak resident set. Replies that give no row should cost
// nothing lasting and next to nothing while they wait.
#include "common/MessageTexts.h"
#include "common/ProgramState.h"
#include "data/ui/CPage1.h"
#include "link/CLinkController.h"
#include "session/CMeterSession.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>

#include <memory>

namespace {

double HeapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd);
}

double PeakRssMiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0; // ru_maxrss is in KiB
}

// range(0): "$" bytes sent; range(1): the read mode (READ_HISTORY or READ_IDLE).
void BM_DollarFlood(benchmark::State& state) {
    const qsizetype replies = state.range(0);
    const QByteArray run(4096, '$');
    for (auto _ : state) {
        // As in the program: the meter session's link and parser, the page over its store.
        auto session = std::make_unique<CMeterSession>(CMainTexts(), LANG_EN_GENERIC);
        CPage1 page(nullptr, &session->Store());
        session->SetReplyHost(&page, &page);
        page.OnInitDialog();
        CLinkController* controller = &session->Link();
        g_nReadMode = static_cast<int>(state.range(1));
        g_nRecordCount = 0;
        QCoreApplication::processEvents();
        malloc_trim(0);
        const double before = HeapInUse();
        for (qsizetype sent = 0; sent < replies; sent += run.size())
            controller->OnSerialBytes(run.constData(), std::min(run.size(), replies - sent));
        const double waiting = HeapInUse();
        while (session->Parser().Pending() > 0)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        QCoreApplication::processEvents();
        const double after = HeapInUse();
        state.counters["backlog_B_per_reply"] = (waiting - before) / double(replies);
        state.counters["kept_B_per_reply"] = (after - before) / double(replies);
        state.counters["rows"] = page.Store().RowCount();
    }
    state.counters["peak_rss_MiB"] = PeakRssMiB();
}
BENCHMARK(BM_DollarFlood)
    ->Args({1 << 20, READ_HISTORY})
    ->Args({1 << 20, READ_IDLE})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// Reply assembly and parsing over a generated history download, fed byte by byte (Feed) and in
// runs as the port delivers them (FeedRun over chunks of range(1) bytes, as the link controller
// does). Compares the assembler with a plain memchr scan for "$" over the same bytes, and
// reports how many times the line rate it reaches.
#include "CoreBenchMain.h"

#include "common/MessageTexts.h"
#include "common/ProgramState.h"
#include "data/RecordStore.h"
#include "data/Records.h"
#include "data/ReplyParser.h"
#include "link/ReplyAssembler.h"
#include "text/GbkCodec.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>

namespace {

// A generated download is built once for each size and kept, so the variants run over the same
// bytes. The assembler cuts the stream into replies, fed one byte or one run at a time, and the
// parsing variants pass each reply on to the parser, which fills a new store in each pass.
// FinishRates works out its ratios from the fastest pass, which the benchmarks time with their own
// clock. The read mode and the record count are program-wide, so the parsing variants set them
// before each pass.
constexpr double kLineBytesPerSecond = 960.0;

// A download of `records` records in the meter's format, then the end text.
QByteArray HistoryStream(int records) {
    const QByteArray wave = gbk::FromUtf8("波长:     ");
    const QByteArray linear = gbk::FromUtf8("线性功率: ");
    const QByteArray log = gbk::FromUtf8("对数功率: ");
    const QByteArray time = gbk::FromUtf8("时间:     ");
    const int wavelengths[] = {1310, 1490, 1550, 1625};
    // The fixed seed gives the same stream on each run, so results can be compared.
    std::mt19937 rng(20121127);
    QByteArray s;
    s.reserve(qsizetype(records) * 100 + 64);
    char value[64];
    for (int i = 0; i < records; ++i) {
        // Gives -5.00 to -44.99 dBm: a draw of 1234 makes -1734, written as -17.34. It is drawn
        // apart from the linear power, so the two do not agree with each other.
        const int dbmHundredths = -500 - int(rng() % 4000);
        // Varies the shape of the number as well as its value: 7.05uW, 312.4nW or 0.05uW.
        switch (rng() % 3) {
        case 0:
            std::snprintf(value, sizeof value, "%d.%02duW", int(rng() % 100), int(rng() % 100));
            break;
        case 1:
            std::snprintf(value, sizeof value, "%d.%dnW", int(rng() % 1000), int(rng() % 10));
            break;
        default:
            std::snprintf(value, sizeof value, "0.%02duW", int(rng() % 100));
            break;
        }
        s += wave + QByteArray::number(wavelengths[rng() % 4]) + "nm\r\n";
        s += linear + value + "\r\n";
        s += log + QByteArray::number(dbmHundredths / 100.0, 'f', 2) + "dBm\r\n";
        // The clock moves on one second per record while the day changes with each record: i =
        // 3661 gives 12/11/22 01:01:01.
        std::snprintf(value, sizeof value, "12/11/%02d %02d:%02d:%02d", 1 + i % 28, i / 3600 % 24,
                      i / 60 % 60, i % 60);
        s += time + value + "\r\n$";
    }
    // The end text is a reply of its own, so n records make n + 1 replies but must make only n
    // rows.
    s += gbk::FromUtf8("历史记录调阅结束") + "\r\n$";
    return s;
}

const QByteArray& Stream(int records) {
    // A map keeps its elements in place as it grows, so references returned earlier stay valid
    // when another size is added.
    static std::map<int, QByteArray> streams;
    auto it = streams.find(records);
    if (it == streams.end())
        it = streams.emplace(records, HistoryStream(records)).first;
    return it->second;
}

// Only counts what the parser asks of the page, so no display work is timed.
class CQuietHost : public IReplyParserHost {
public:
    void ShowPageMessage(const QByteArray&) override { ++messages; }
    void EnsureLastRowVisible() override { ++visible; }
    void HandleClockResult(const QByteArray&) override {}
    int messages = 0;
    int visible = 0;
};

// Seconds for one memchr scan of the bytes, the best of a few.
double MemchrSeconds(const QByteArray& s) {
    double best = 1e9;
    for (int run = 0; run < 5; ++run) {
        const auto start = std::chrono::steady_clock::now();
        const char* p = s.constData();
        const char* end = p + s.size();
        long count = 0;
        // The search goes on behind each hit. The stream ends with "$", so the last search has a
        // length of 0, finds nothing and ends the loop.
        while ((p = static_cast<const char*>(std::memchr(p, '$', size_t(end - p)))) != nullptr) {
            ++count;
            ++p;
        }
        benchmark::DoNotOptimize(count);
        best = std::min(
            best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

// bestSeconds is the time of a single pass. The line needs 100 s for 96,000 bytes, so a pass of 2
// ms gives an x_line_rate of 50,000; if memchr takes 0.5 ms, x_memchr is 4. The bytes per second
// come from the library's own time over all passes instead.
void FinishRates(benchmark::State& state, const QByteArray& s, double bestSeconds) {
    state.SetBytesProcessed(int64_t(state.iterations()) * s.size());
    // How many times longer than a bare memchr scan for "$" over the same bytes.
    state.counters["x_memchr"] = bestSeconds / MemchrSeconds(s);
    // How many times faster than the meter's line delivers the same bytes (9600 baud, 8N1:
    // 960 bytes a second). Anything above 20,000 is plenty.
    state.counters["x_line_rate"] = double(s.size()) / bestSeconds / kLineBytesPerSecond;
    state.counters["records"] = double(state.range(0));
}

void BM_Assemble(benchmark::State& state) {
    const QByteArray& s = Stream(int(state.range(0)));
    double best = 1e9;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        QByteArray buffer;
        CReplyAssembler assembler(buffer);
        qsizetype replyBytes = 0;
        for (char c : s) {
            // The cast keeps GBK bytes above 0x7F positive where char is signed.
            const ReplyEvents e = assembler.Feed(static_cast<unsigned char>(c));
            if (e.HasReply())
                replyBytes += e.reply.size();
        }
        benchmark::DoNotOptimize(replyBytes);
        best = std::min(
            best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    FinishRates(state, s, best);
}

void BM_AssembleAndParse(benchmark::State& state) {
    const QByteArray& s = Stream(int(state.range(0)));
    CPageTexts texts;
    CQuietHost host;
    double best = 1e9;
    for (auto _ : state) {
        state.PauseTiming();
        // Held by pointer so that its rows can be freed while the timing is paused below, rather
        // than at the end of the scope in timed code.
        auto store = std::make_unique<CRecordStore>();
        for (int c = 0; c < MEASUREMENT_COLUMNS; ++c)
            store->InsertColumn(c, "c", 80);
        g_nRecordCount = 0;
        g_nReadMode = READ_HISTORY;
        state.ResumeTiming();

        const auto start = std::chrono::steady_clock::now();
        QByteArray buffer;
        CReplyAssembler assembler(buffer);
        CReplyParser parser(*store, host, texts);
        for (char c : s) {
            const ReplyEvents e = assembler.Feed(static_cast<unsigned char>(c));
            if (e.HasReply()) {
                parser.HandOver(e.reply);
                parser.OnReplyReady();
            }
        }
        best = std::min(
            best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        // A lost reply, or the end text taken as a record, would show here.
        if (store->RowCount() != state.range(0))
            state.SkipWithError("not every record became a row");

        state.PauseTiming();
        store.reset();
        state.ResumeTiming();
    }
    // Left as they were, these values would carry over into whatever benchmark runs next in this
    // process.
    g_nReadMode = READ_IDLE;
    g_nRecordCount = 0;
    FinishRates(state, s, best);
}

// Feeds the stream in chunks of chunkSize bytes through FeedRun, calling onReply for each reply.
template <typename OnReply>
void FeedInRuns(CReplyAssembler& assembler, const QByteArray& s, qsizetype chunkSize,
                OnReply&& onReply) {
    // One object serves all calls, so HasReply below relies on FeedRun setting it anew each time.
    ReplyEvents e;
    for (qsizetype at = 0; at < s.size(); at += chunkSize) {
        const char* p = s.constData() + at;
        // The last chunk may be short: 10,000 bytes in chunks of 4096 give 4096, 4096 and 1808.
        qsizetype left = std::min(chunkSize, s.size() - at);
        while (left > 0) {
            // FeedRun may take less than the rest of the chunk, so it is called until nothing is
            // left. It must take at least one byte each time or this loop would not end. A reply
            // split between chunks is carried over by the assembler.
            const qsizetype taken = assembler.FeedRun(p, left, e);
            p += taken;
            left -= taken;
            if (e.HasReply())
                onReply(e.reply);
        }
    }
}

void BM_AssembleRuns(benchmark::State& state) {
    const QByteArray& s = Stream(int(state.range(0)));
    const qsizetype chunkSize = state.range(1);
    double best = 1e9;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        QByteArray buffer;
        CReplyAssembler assembler(buffer);
        qsizetype replyBytes = 0;
        FeedInRuns(assembler, s, chunkSize,
                   [&replyBytes](const QByteArray& reply) { replyBytes += reply.size(); });
        benchmark::DoNotOptimize(replyBytes);
        best = std::min(
            best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        // Holds only if the replies keep their "$" and none is lost or cut; the stream ends with a
        // complete reply, so nothing may be left over.
        if (replyBytes != s.size())
            state.SkipWithError("the replies do not add up to the stream");
    }
    FinishRates(state, s, best);
    state.counters["chunk"] = double(chunkSize);
}

void BM_AssembleRunsAndParse(benchmark::State& state) {
    const QByteArray& s = Stream(int(state.range(0)));
    const qsizetype chunkSize = state.range(1);
    CPageTexts texts;
    CQuietHost host;
    double best = 1e9;
    for (auto _ : state) {
        state.PauseTiming();
        auto store = std::make_unique<CRecordStore>();
        for (int c = 0; c < MEASUREMENT_COLUMNS; ++c)
            store->InsertColumn(c, "c", 80);
        g_nRecordCount = 0;
        g_nReadMode = READ_HISTORY;
        state.ResumeTiming();

        const auto start = std::chrono::steady_clock::now();
        QByteArray buffer;
        CReplyAssembler assembler(buffer);
        CReplyParser parser(*store, host, texts);
        FeedInRuns(assembler, s, chunkSize, [&parser](const QByteArray& reply) {
            parser.HandOver(reply);
            parser.OnReplyReady();
        });
        best = std::min(
            best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (store->RowCount() != state.range(0))
            state.SkipWithError("not every record became a row");

        state.PauseTiming();
        store.reset();
        state.ResumeTiming();
    }
    g_nReadMode = READ_IDLE;
    g_nRecordCount = 0;
    FinishRates(state, s, best);
    state.counters["chunk"] = double(chunkSize);
}

// Does the same scan as MemchrSeconds but as a row of its own, timed by the library, where that
// function takes the best of five.
void BM_MemchrScan(benchmark::State& state) {
    const QByteArray& s = Stream(int(state.range(0)));
    for (auto _ : state) {
        const char* p = s.constData();
        const char* end = p + s.size();
        long count = 0;
        while ((p = static_cast<const char*>(std::memchr(p, '$', size_t(end - p)))) != nullptr) {
            ++count;
            ++p;
        }
        benchmark::DoNotOptimize(count);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * s.size());
    state.counters["records"] = double(state.range(0));
}

BENCHMARK(BM_Assemble)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AssembleAndParse)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
// 4096: the chunks the port hands over when bytes pile up; 64: short runs.
BENCHMARK(BM_AssembleRuns)
    ->Args({1000, 4096})
    ->Args({10000, 4096})
    ->Args({100000, 4096})
    ->Args({10000, 64})
    ->Unit(benchmark::kMillisecond);
// The same sizes and chunks as above, so the difference in time is what the parser and the store
// cost.
BENCHMARK(BM_AssembleRunsAndParse)
    ->Args({1000, 4096})
    ->Args({10000, 4096})
    ->Args({100000, 4096})
    ->Args({10000, 64})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemchrScan)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace

PM_CORE_BENCHMARK_MAIN()

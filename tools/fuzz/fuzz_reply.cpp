// Received bytes through reply assembly, and every completed reply through the parser in every
// read mode. The first input byte steers how often a command empties the buffer between bytes.
// Small inputs are also checked against the whole-buffer rules, and every input is fed a second
// time in runs (FeedRun) alongside, which must give what feeding byte by byte gives; a difference
// aborts.
#include "common/MessageTexts.h"
#include "common/ProgramState.h"
#include "data/RecordStore.h"
#include "data/Records.h"
#include "data/ReplyParser.h"
#include "link/Protocol.h"
#include "link/ReplyAssembler.h"
#include "text/GbkText.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

class CFuzzHost : public IReplyParserHost {
public:
    void ShowPageMessage(const QByteArray& text) override { m_bytes += text.size(); }
    void EnsureLastRowVisible() override { ++m_bytes; }
    void HandleClockResult(const QByteArray& reply) override { m_bytes += reply.size(); }

private:
    qsizetype m_bytes = 0;
};

// The literal rules: the whole buffer is searched again after every byte.
ReplyEvents ReferenceFeed(QByteArray& buffer, unsigned char byte) {
    ReplyEvents e;
    buffer.append(byte == 0 ? ' ' : static_cast<char>(byte));
    if (gbk::Contains(buffer, "?")) {
        e.probeAnswer = true;
        buffer.clear();
        return e;
    }
    if (buffer == "E") {
        e.deletionDone = true;
        e.reply = buffer;
    }
    if (buffer == "H") {
        e.noHistory = true;
        e.reply = buffer;
    }
    if (gbk::Contains(buffer, "$")) {
        e.textReply = true;
        e.reply = buffer;
        e.success = gbk::Contains(buffer, protocol::SuccessMarker());
        e.historyEnd = gbk::Contains(buffer, protocol::HistoryEndMarker());
        buffer.clear();
    }
    return e;
}

bool Same(const ReplyEvents& a, const ReplyEvents& b) {
    return a.probeAnswer == b.probeAnswer && a.deletionDone == b.deletionDone &&
           a.noHistory == b.noHistory && a.textReply == b.textReply && a.success == b.success &&
           a.historyEnd == b.historyEnd && a.reply == b.reply;
}

bool Reports(const ReplyEvents& e) {
    return e.probeAnswer || e.HasReply() || e.success || e.historyEnd || !e.reply.isEmpty();
}

// Run lengths: mostly short, now and then as long as the port's reads.
class CRunLengths {
public:
    explicit CRunLengths(uint32_t seed) : m_state(seed | 1u) {}
    size_t Next() {
        m_state = m_state * 1664525u + 1013904223u;
        const uint32_t r = m_state >> 8;
        return r % 8 == 0 ? 4096 : 1 + r % 48;
    }

private:
    uint32_t m_state;
};

[[noreturn]] void RunMismatch(const char* what, size_t at) {
    std::fprintf(stderr, "reply assembly in runs differs from byte by byte: %s at byte %zu\n", what,
                 at);
    std::abort();
}

[[noreturn]] void Mismatch(const char* what, size_t at) {
    std::fprintf(stderr, "reply assembly differs from the whole-buffer rules: %s at byte %zu\n",
                 what, at);
    std::abort();
}

void ParseInEveryMode(CRecordStore& store, CReplyParser& parser, const QByteArray& reply) {
    static const int modes[] = {READ_REALTIME, READ_HISTORY, READ_CLOCK, READ_IDLE};
    for (int mode : modes) {
        if (store.RowCount() > 500) {
            store.DeleteAllRows();
            g_nRecordCount = 0;
        }
        g_nReadMode = mode;
        const int before = store.RowCount();
        parser.HandOver(reply);
        parser.OnReplyReady();
        const int added = store.RowCount() - before;
        if (added < 0 || added > 1 || g_nRecordCount != store.RowCount() ||
            ((mode == READ_CLOCK || mode == READ_IDLE) && added != 0) || parser.Pending() != 0) {
            std::fprintf(stderr, "reply parsing broke the record count in mode %d\n", mode);
            std::abort();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static CRecordStore store;
    static CFuzzHost host;
    static const CPageTexts texts{"caption", "set ok", "history end", "deleted", "no data"};
    static CReplyParser parser(store, host, texts);
    static bool columns = false;
    if (!columns) {
        for (int c = 0; c < MEASUREMENT_COLUMNS; ++c)
            store.InsertColumn(c, "c", 10);
        columns = true;
    }
    store.DeleteAllRows();
    g_nRecordCount = 0;
    if (size == 0)
        return 0;

    // 0 never empties the buffer from outside; n empties it before every n-th byte.
    const unsigned emptyEvery = data[0] % 16;
    const bool compare = size <= 1024;
    QByteArray buffer, reference, runBuffer;
    CReplyAssembler assembler(buffer);
    // Fed in runs ahead of the byte-by-byte assembler; a run never spans an emptying.
    CReplyAssembler runAssembler(runBuffer);
    CRunLengths runLengths(static_cast<uint32_t>(size) * 2654435761u + data[0]);
    ReplyEvents runEvents;
    size_t runEnd = 1; // the bytes before it have been fed in runs
    size_t runLength = 0;
    for (size_t i = 1; i < size; ++i) {
        if (emptyEvery != 0 && i % emptyEvery == 0) {
            assembler.Clear();
            reference.clear();
            runAssembler.Clear();
        }
        if (i == runEnd) {
            size_t limit = size - i;
            if (emptyEvery != 0)
                limit = std::min(limit, emptyEvery - i % emptyEvery);
            runLength = std::min(limit, runLengths.Next());
            const qsizetype taken =
                runAssembler.FeedRun(reinterpret_cast<const char*>(data + i),
                                     static_cast<qsizetype>(runLength), runEvents);
            if (taken < 1 || static_cast<size_t>(taken) > runLength)
                RunMismatch("the length taken", i);
            runLength = static_cast<size_t>(taken) == runLength || Reports(runEvents)
                            ? static_cast<size_t>(taken)
                            : 0;
            if (runLength == 0)
                RunMismatch("a quiet run that ended early", i);
            runEnd = i + runLength;
        }
        const ReplyEvents e = assembler.Feed(data[i]);
        if (i + 1 < runEnd && Reports(e))
            RunMismatch("an event inside a run", i);
        if (i + 1 == runEnd && (!Same(e, runEvents) || buffer != runBuffer))
            RunMismatch("the run's end", i);
        if (compare) {
            if (!Same(e, ReferenceFeed(reference, data[i])))
                Mismatch("an event", i);
            if (buffer != reference)
                Mismatch("the buffer", i);
        }
        if (e.HasReply())
            ParseInEveryMode(store, parser, e.reply);
    }
    // What is left over, parsed as if it were a reply too (damaged or cut-off replies).
    if (!buffer.isEmpty())
        ParseInEveryMode(store, parser, buffer);
    return 0;
}

/*
 * Checks how a stream of bytes is cut into replies, both one byte at a time through Feed and in
 * longer runs through FeedRun. The helpers turn each ReplyEvents into a Seen value, so whole lists
 * of events can be compared with tables. ReferenceFeed is a slow model that searches the full
 * buffer after every byte, and seeded random streams are held against it. The assembler works on a
 * buffer that the test supplies, so the tests also compare what is left in that buffer after
 * events, after Clear and after its storage has changed.
 */
#include "link/Protocol.h"
#include "link/ReplyAssembler.h"
#include "text/GbkCodec.h"
#include "text/GbkText.h"

#include "TestBytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

using testsupport::Bytes;
using testsupport::G;
using testsupport::Show;

// Joins the names of the flags that are set with "+", in the fixed order below, so a reply with
// both markers reads "text+success+end". With no flag set the result is empty, which the other
// helpers take as a quiet byte.
std::string Kinds(const ReplyEvents& e) {
    std::string k;
    const auto add = [&k](bool on, const char* name) {
        if (on)
            k += k.empty() ? name : std::string("+") + name;
    };
    add(e.probeAnswer, "probe");
    add(e.deletionDone, "E");
    add(e.noHistory, "H");
    add(e.textReply, "text");
    add(e.success, "success");
    add(e.historyEnd, "end");
    return k;
}

// One Feed that reported something: the index of the byte, what it reported and the reply.
struct Seen {
    // Counted in bytes, not characters, from the start of the input that was fed.
    int at;
    std::string kinds;
    // Empty for a probe answer, which is reported without any text.
    QByteArray reply;
    // Memberwise equality lets one EXPECT_EQ compare whole vectors of events.
    friend bool operator==(const Seen&, const Seen&) = default;
};

// GoogleTest finds this function by argument-dependent lookup and uses it to print the values of a
// failed comparison.
void PrintTo(const Seen& s, std::ostream* os) {
    *os << "{" << s.at << ", " << s.kinds << ", '" << Show(s.reply) << "'}";
}

Seen Record(int at, const ReplyEvents& e) {
    return Seen{at, Kinds(e), e.reply};
}

// Quiet bytes leave no entry, so an empty result means that nothing was recognised. Positions
// start at firstIndex, which is 0 unless the caller says otherwise; a second call therefore counts
// from 0 again.
std::vector<Seen> FeedAll(CReplyAssembler& a, const QByteArray& bytes, int firstIndex = 0) {
    std::vector<Seen> seen;
    for (int i = 0; i < bytes.size(); ++i) {
        // Plain char may be signed, in which case 0xB3 would read as -77; the cast gives 179.
        const ReplyEvents e = a.Feed(static_cast<unsigned char>(bytes[i]));
        if (!Kinds(e).empty() || !e.reply.isEmpty())
            seen.push_back(Record(firstIndex + i, e));
    }
    return seen;
}

// A reply that is filled in without any flag counts as a report too, so such a result shows up as
// a mismatch instead of passing for a quiet byte.
bool Reports(const ReplyEvents& e) {
    return !Kinds(e).empty() || !e.reply.isEmpty();
}

// Feeds the bytes through FeedRun in runs of at most maxRun bytes; a run that reports something
// goes on after the byte that reported it. Seen::at is the index of that byte.
std::vector<Seen> FeedRuns(CReplyAssembler& a, const QByteArray& bytes, qsizetype maxRun) {
    std::vector<Seen> seen;
    qsizetype at = 0;
    while (at < bytes.size()) {
        // The last run is cut to what is left: 7 bytes in runs of 3 are offered as 3, 3 and 1.
        const qsizetype run = std::min(maxRun, bytes.size() - at);
        ReplyEvents e;
        e.textReply = true; // FeedRun must clear what the caller left in it
        const qsizetype taken = a.FeedRun(bytes.constData() + at, run, e);
        // A count of 0 would keep this loop going for ever and a count above run would skip bytes
        // that were not offered, so the test fails and stops here.
        if (taken < 1 || taken > run) {
            ADD_FAILURE() << "took " << taken << " of a run of " << run;
            break;
        }
        // The reporting byte is the last one taken: a run that starts at 4 and takes 3 bytes
        // reported at index 6.
        if (Reports(e))
            seen.push_back(Record(int(at + taken - 1), e));
        else
            EXPECT_EQ(taken, run) << "a run that reported nothing ended early";
        // Goes on at the first byte not taken. With "a$b$" offered as one run, the first call
        // takes two bytes and the next call gets "b$".
        at += taken;
    }
    return seen;
}

// Run lengths for the table cases: byte by byte, short runs, and the whole input at once.
constexpr qsizetype kRunLengths[] = {1, 2, 3, 1 << 20};

// The literal whole-buffer rules, searching the entire buffer again after every byte.
ReplyEvents ReferenceFeed(QByteArray& buffer, unsigned char byte) {
    // The order of the rules matters: the probe answer is tested first and returns at once, so a
    // byte that completes it can report nothing else. Each call appends one byte, so a rule that
    // matches now did not match a byte earlier, unless the buffer was left in place.
    ReplyEvents e;
    // The zero byte is replaced before any search, so both the rules and the reply see a space: 00
    // 45 becomes " E", which is not the single "E" of a deletion.
    buffer.append(byte == 0 ? ' ' : static_cast<char>(byte));
    // A match has to begin a character. In 81 3F the question mark is the trail byte of a
    // double-byte character, so the buffer simply grows; in 81 3F 3F the second one counts.
    if (gbk::Find(buffer, "?") >= 0) {
        e.probeAnswer = true;
        buffer.clear();
        return e;
    }
    // The whole buffer is compared, so this holds only for a first byte: "xE" and "EE" do not
    // match. The buffer is not cleared, and the "E" therefore also begins the text that a later
    // "$" ends, as in "E\r\n$".
    if (buffer == "E") {
        e.deletionDone = true;
        e.reply = buffer;
    }
    if (buffer == "H") {
        e.noHistory = true;
        e.reply = buffer;
    }
    // Both markers are looked up only once a "$" has ended the text, so success and historyEnd
    // come with textReply or not at all.
    if (gbk::Find(buffer, "$") >= 0) {
        e.textReply = true;
        e.reply = buffer;
        e.success = gbk::Contains(buffer, protocol::SuccessMarker());
        e.historyEnd = gbk::Contains(buffer, protocol::HistoryEndMarker());
        // Has to come last: the reply and both marker flags are taken from the buffer first.
        buffer.clear();
    }
    return e;
}

// A record of several lines whose only "$" is its last byte, so the line ends inside it must not
// end the reply.
const QByteArray kRecord = G("波长:     1310nm\r\n线性功率: 12.34uW\r\n对数功率: -19.09dBm\r\n"
                             "时间:     12/11/27 05:29:50\r\n$");

// One input with the events and the leftover bytes expected from it. The same row serves Feed and
// every run length, so the expectation cannot depend on how the bytes are grouped.
struct StreamCase {
    const char* name;
    QByteArray input;
    std::vector<Seen> want;
    QByteArray rest; // the buffer afterwards
};

TEST(ReplyAssembler, RecognisesEveryReplyKind) {
    const QByteArray success = G("设置成功$");
    const QByteArray end = G("历史记录调阅结束") + "$";
    const QByteArray both = G("成功，历史记录调阅结束") + "$";
    // Each wanted event is the byte index, the kinds and the reply. In the long plain stretch, 40
    // digits, 4 marker bytes and 20 letters put the "$" at index 64. Bytes 81 to FE are lead bytes
    // and take the next byte as their trail, while 80 and FF stand alone: in 81 24 78 24 the first
    // "$" belongs to a character and the reply ends at index 3.
    const StreamCase cases[] = {
        {"dollar alone", "$", {{0, "text", "$"}}, ""},
        {"text reply", "abc$", {{3, "text", "abc$"}}, ""},
        {"bytes wait for the end", "abc", {}, "abc"},
        {"two replies", "a$b$", {{1, "text", "a$"}, {3, "text", "b$"}}, ""},
        {"record", kRecord, {{int(kRecord.size()) - 1, "text", kRecord}}, ""},
        {"probe", "?", {{0, "probe", ""}}, ""},
        {"probe drops what came before", "ab?cd$", {{2, "probe", ""}, {5, "text", "cd$"}}, ""},
        {"probe leaves the rest", "x?yz", {{1, "probe", ""}}, "yz"},
        {"deletion done is kept", "E", {{0, "E", "E"}}, "E"},
        {"E CR LF $", "E\r\n$", {{0, "E", "E"}, {3, "text", "E\r\n$"}}, ""},
        {"no history then H$", "H$", {{0, "H", "H"}, {1, "text", "H$"}}, ""},
        {"E only as the first byte", "xE", {}, "xE"},
        {"H only as the first byte", "aH$", {{2, "text", "aH$"}}, ""},
        {"second E is no reply", "EE", {{0, "E", "E"}}, "EE"},
        {"E after a text reply", "x$E", {{1, "text", "x$"}, {2, "E", "E"}}, "E"},
        {"E then probe", "E?", {{0, "E", "E"}, {1, "probe", ""}}, ""},
        {"zero byte is a space", Bytes({'a', 0, 'b', '$'}), {{3, "text", "a b$"}}, ""},
        {"zero byte first is no E", Bytes({0, 'E'}), {}, " E"},
        {"lead byte takes the dollar",
         Bytes({0x81, '$', 'x', '$'}),
         {{3, "text", Bytes({0x81, '$', 'x', '$'})}},
         ""},
        {"lead byte takes the question mark", Bytes({0x81, '?'}), {}, Bytes({0x81, '?'})},
        {"probe after a whole character", Bytes({0x81, '?', '?'}), {{2, "probe", ""}}, ""},
        // 81 81 | 81 24 | 24: the run of lead bytes before a "$" decides whether it begins one.
        {"lead bytes pair up before a dollar",
         Bytes({'a', 0x81, 0x81, 0x81, '$', '$'}),
         {{5, "text", Bytes({'a', 0x81, 0x81, 0x81, '$', '$'})}},
         ""},
        {"a long plain stretch, then a marker and the end",
         QByteArray(40, '7') + G("成功") + QByteArray(20, 'x') + "$",
         {{64, "text+success", QByteArray(40, '7') + G("成功") + QByteArray(20, 'x') + "$"}},
         ""},
        {"lead byte 0xFE", Bytes({0xFE, '$', '$'}), {{2, "text", Bytes({0xFE, '$', '$'})}}, ""},
        {"0x80 is one byte", Bytes({0x80, '$'}), {{1, "text", Bytes({0x80, '$'})}}, ""},
        {"0xFF is one byte", Bytes({0xFF, '$'}), {{1, "text", Bytes({0xFF, '$'})}}, ""},
        {"lead byte then zero byte",
         Bytes({0xB0, 0, '$'}),
         {{2, "text", Bytes({0xB0, ' ', '$'})}},
         ""},
        {"character state ends with the reply",
         Bytes({'a', '$', 0x81, '$', '$'}),
         {{1, "text", "a$"}, {4, "text", Bytes({0x81, '$', '$'})}},
         ""},
        {"success", success, {{int(success.size()) - 1, "text+success", success}}, ""},
        {"end of history", end, {{int(end.size()) - 1, "text+end", end}}, ""},
        {"both markers", both, {{int(both.size()) - 1, "text+success+end", both}}, ""},
        {"marker flags stay with their reply",
         success + "x$",
         {{int(success.size()) - 1, "text+success", success},
          {int(success.size()) + 1, "text", "x$"}},
         ""},
        // B0 B3 | C9 B9 | A6 'x' | '$': the bytes of the success marker straddle characters.
        {"success straddling characters",
         Bytes({0xB0, 0xB3, 0xC9, 0xB9, 0xA6, 'x', '$'}),
         {{6, "text", Bytes({0xB0, 0xB3, 0xC9, 0xB9, 0xA6, 'x', '$'})}},
         ""},
        {"marker after an overlap",
         G("成成功") + "$",
         {{int(G("成成功").size()), "text+success", G("成成功") + "$"}},
         ""},
        {"marker interrupted",
         G("成x功") + "$",
         {{int(G("成x功").size()), "text", G("成x功") + "$"}},
         ""},
        {"end marker split by a zero byte",
         G("历史记录") + Bytes({0}) + G("调阅结束") + "$",
         {{int(G("历史记录调阅结束").size()) + 1, "text",
           G("历史记录") + " " + G("调阅结束") + "$"}},
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray buffer;
        CReplyAssembler a(buffer);
        EXPECT_EQ(FeedAll(a, c.input), c.want);
        EXPECT_EQ(buffer, c.rest) << Show(buffer);
        // Replays the row through FeedRun with a new buffer and assembler for each length. Runs of
        // 1, 2 or 3 bytes are bound to cut the four-byte success marker, so a match has to survive
        // the boundary between two calls.
        for (const qsizetype runLength : kRunLengths) {
            SCOPED_TRACE(runLength);
            QByteArray runBuffer;
            CReplyAssembler r(runBuffer);
            EXPECT_EQ(FeedRuns(r, c.input, runLength), c.want);
            EXPECT_EQ(runBuffer, c.rest) << Show(runBuffer);
        }
    }
}

TEST(ReplyAssembler, HistoryStreamGivesEveryRecordOnceInOrder) {
    QByteArray stream;
    std::vector<QByteArray> records;
    for (int i = 0; i < 5; ++i) {
        QByteArray r = kRecord;
        // Makes the records differ, 1310 to 1314, so that a lost, repeated or swapped reply fails
        // the comparison.
        r.replace("1310", QByteArray::number(1310 + i));
        records.push_back(r);
        stream += r;
    }
    const QByteArray end = G("历史记录调阅结束") + "\r\n$";
    stream += end;

    QByteArray buffer;
    CReplyAssembler a(buffer);
    std::vector<QByteArray> replies;
    int ends = 0;
    for (char c : stream) {
        const ReplyEvents e = a.Feed(static_cast<unsigned char>(c));
        if (e.textReply)
            replies.push_back(e.reply);
        // Counted over the whole stream, so the flag may be set neither on an earlier record nor
        // twice.
        ends += e.historyEnd ? 1 : 0;
    }
    // The closing text ends in "$" as well and is a text reply of its own, the sixth expected.
    records.push_back(end);
    EXPECT_EQ(replies, records);
    EXPECT_EQ(ends, 1);
    EXPECT_TRUE(buffer.isEmpty());
}

// Between bytes a command may empty the buffer (Clear): the next byte begins a new reply, with
// no character state carried over from the old one.
TEST(ReplyAssembler, StartsOverWhenCleared) {
    struct Case {
        const char* name;
        QByteArray before; // fed first, then Clear()
        QByteArray after;  // fed next
        std::vector<Seen> want;
        QByteArray rest;
    };
    // The last two bytes of the success marker and a "$". Fed after B3 C9 they would complete the
    // marker, so a match that outlived Clear would show up as "text+success".
    const QByteArray successTail = Bytes({0xB9, 0xA6, '$'});
    // Each row leaves something unfinished before Clear. With 81 still open, a "$" would be
    // swallowed as its trail; after Clear it must be a reply at index 0. Likewise a second "E"
    // reports again, because it is once more the first byte.
    const Case cases[] = {
        {"emptied, then E", "ab", "E", {{0, "E", "E"}}, "E"},
        {"emptied, then H", "x", "H", {{0, "H", "H"}}, "H"},
        {"emptied after E", "E", "E", {{0, "E", "E"}}, "E"},
        {"emptied after a lead byte", Bytes({0x81}), "$", {{0, "text", "$"}}, ""},
        {"emptied after a lead byte, then a question mark",
         Bytes({'a', 0xB3}),
         "?",
         {{0, "probe", ""}},
         ""},
        {"emptied inside a marker",
         Bytes({0xB3, 0xC9}),
         successTail,
         {{2, "text", successTail}},
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray buffer;
        CReplyAssembler a(buffer);
        // Only brings the assembler into its state; the events of this part are not checked.
        FeedAll(a, c.before);
        a.Clear();
        EXPECT_TRUE(buffer.isEmpty());
        EXPECT_EQ(FeedAll(a, c.after), c.want);
        EXPECT_EQ(buffer, c.rest) << Show(buffer);
        for (const qsizetype runLength : kRunLengths) {
            SCOPED_TRACE(runLength);
            QByteArray runBuffer;
            CReplyAssembler r(runBuffer);
            FeedRuns(r, c.before, runLength);
            r.Clear();
            EXPECT_EQ(FeedRuns(r, c.after, runLength), c.want);
            EXPECT_EQ(runBuffer, c.rest) << Show(runBuffer);
        }
    }
}

// Copies, reservations and squeezes of the buffer between two bytes change its storage but not
// its bytes: every later byte lands where an append puts it.
TEST(ReplyAssembler, FollowsStorageChangedBetweenBytes) {
    // Left open across the change, so the assembler must still know that the next byte is a trail.
    const QByteArray lead("\xB3", 1);
    const std::pair<const char*, std::function<void(QByteArray&)>> cases[] = {
        {"squeezed", [](QByteArray& b) { b.squeeze(); }},
        {"grown in place", [](QByteArray& b) { b.reserve(4096); }},
        {"copied", [](QByteArray& b) { b = QByteArray(b); }},
    };
    for (const auto& [name, change] : cases) {
        SCOPED_TRACE(name);
        QByteArray buffer;
        // Leaves spare room behind the three bytes fed below, which squeeze() can then give up.
        buffer.reserve(8);
        CReplyAssembler a(buffer);
        FeedAll(a, "ab" + lead);
        // Shares the storage with buffer by Qt's implicit sharing. A write in place that skipped
        // the detach would change this copy too, which the check further down would catch.
        const QByteArray shared = buffer;
        change(buffer);
        // The trail completes the lead byte's character, then enough bytes to outgrow any
        // storage, then the end of the reply.
        const QByteArray more = QByteArray("\xC9", 1) + QByteArray(100, 'z');
        EXPECT_TRUE(FeedAll(a, more).empty());
        ASSERT_EQ(buffer, "ab" + lead + more);
        // QByteArray keeps a zero behind its last byte, and code that writes straight into the
        // storage has to keep it there.
        ASSERT_EQ(buffer.constData()[buffer.size()], '\0');
        EXPECT_EQ(shared, "ab" + lead);
        // The index is 0 because every FeedAll call counts from the start of its own input.
        EXPECT_EQ(FeedAll(a, "$"), (std::vector<Seen>{{0, "text", "ab" + lead + more + "$"}}));
        EXPECT_TRUE(buffer.isEmpty());
    }
}

TEST(ReplyAssembler, LeavesCopiesOfTheBufferAlone) {
    QByteArray buffer;
    CReplyAssembler a(buffer);
    FeedAll(a, "ab");
    const QByteArray copy = buffer; // shares the storage
    // The "c" belongs at index 2, exactly where the copy has its terminating zero. The buffer must
    // therefore get storage of its own before this byte is written.
    FeedAll(a, "cd");
    EXPECT_EQ(copy, "ab");
    EXPECT_STREQ(copy.constData(), "ab"); // its terminating zero too
    EXPECT_EQ(buffer, "abcd");
    EXPECT_STREQ(buffer.constData(), "abcd");
    // Long replies outgrow the storage many times over.
    QByteArray longText(5000, 'x');
    longText += "$";
    const auto seen = FeedAll(a, longText);
    // Stops the test here on a wrong count, since seen[0] is read next.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].reply, "abcd" + longText);
    EXPECT_EQ(copy, "ab");
}

// The buffer already ends in an open lead byte when the assembler is made, so the character state
// has to come from its contents. The first "$" becomes the trail of 81 and the second, at index 1,
// ends the reply.
TEST(ReplyAssembler, TakesOverAFilledBuffer) {
    QByteArray buffer = Bytes({'a', 0x81});
    CReplyAssembler a(buffer);
    EXPECT_EQ(FeedAll(a, "$$"), (std::vector<Seen>{{1, "text", Bytes({'a', 0x81, '$', '$'})}}));
}

TEST(ReplyAssembler, ReplyCopiesAreIndependentOfTheBuffer) {
    QByteArray buffer;
    CReplyAssembler a(buffer);
    const ReplyEvents e = a.Feed('E');
    ASSERT_TRUE(e.deletionDone);
    // The "E" is still in the buffer, which grows to "Ex$" and is then emptied. The reply handed
    // out earlier must go through neither change.
    a.Feed('x');
    a.Feed('$');
    EXPECT_EQ(e.reply, "E");
}

// A random byte stream whose alphabet favours the bytes that matter.
class CStreamMaker {
public:
    // All choices come from this one generator, so the seed printed by a failed assertion is
    // enough to run the same case again with the same standard library.
    explicit CStreamMaker(unsigned seed) : m_rng(seed) {}

    QByteArray Piece() {
        // Besides whole markers there are parts of them. The cut at 1 starts inside a character
        // and the cut at 7 ends after a lead byte, so the bytes that follow pair up differently;
        // the cuts at 2 and 8 fall between characters.
        static const QByteArray pieces[] = {
            "$",
            "E",
            "H",
            "\r\n",
            QByteArray(1, '\0'),
            Bytes({0x81}),
            Bytes({0xB3}),
            Bytes({0xFE}),
            Bytes({0x80}),
            Bytes({0xFF}),
            protocol::SuccessMarker(),
            protocol::HistoryEndMarker(),
            protocol::SuccessMarker().left(2),
            protocol::SuccessMarker().mid(1),
            protocol::HistoryEndMarker().left(7),
            protocol::HistoryEndMarker().mid(8),
            G("波长"),
            "a",
            "1",
            " ",
            "?",
        };
        constexpr int kPieces = static_cast<int>(std::size(pieces));
        // Three values lie beyond the 21 pieces of the table: one gives any random byte, the other
        // two a single marker byte. A "?" from the table is kept about once in 96 pieces, 1 in 24
        // times 1 in 4.
        const int k = Pick(kPieces + 3);
        if (k < kPieces) {
            // The probe answer empties everything; keep it rare so replies can grow.
            if (pieces[k] == "?" && Pick(4) != 0)
                return "a";
            return pieces[k];
        }
        if (k == kPieces)
            return QByteArray(1, static_cast<char>(Pick(256)));
        // A random byte from one of the markers.
        const QByteArray& m = Pick(2) ? protocol::SuccessMarker() : protocol::HistoryEndMarker();
        return QByteArray(1, m[Pick(static_cast<int>(m.size()))]);
    }

    // The length is a number of pieces, not bytes; a piece can be as long as a whole marker.
    QByteArray Stream(int pieces) {
        QByteArray s;
        for (int i = 0; i < pieces; ++i)
            s += Piece();
        return s;
    }

    // Gives 0 to n - 1, as both ends of the distribution are inclusive; n must be at least 1.
    int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_rng); }

private:
    std::mt19937 m_rng;
};

TEST(ReplyAssembler, MatchesTheWholeBufferRulesOnRandomStreams) {
    // Counts each combination of kinds over all seeds; quiet bytes are counted under the empty
    // name.
    std::map<std::string, int> kindsSeen;
    for (unsigned seed = 1; seed <= 400; ++seed) {
        CStreamMaker maker(seed);
        const QByteArray stream = maker.Stream(1 + maker.Pick(200));
        QByteArray buffer, referenceBuffer;
        CReplyAssembler a(buffer);
        for (int i = 0; i < stream.size(); ++i) {
            const auto byte = static_cast<unsigned char>(stream[i]);
            const Seen got = Record(i, a.Feed(byte));
            const Seen want = Record(i, ReferenceFeed(referenceBuffer, byte));
            ASSERT_EQ(got, want) << "seed " << seed << " stream '" << Show(stream) << "'";
            // Compared after every byte, so a difference is found where it arises and not only at
            // the next reply.
            ASSERT_EQ(buffer, referenceBuffer) << "seed " << seed << " at " << i;
            ++kindsSeen[got.kinds];
            // Now and then a command empties the buffer between two bytes.
            const int action = maker.Pick(60);
            if (action == 0) {
                // Both sides must be emptied together, or the model would go on with text that the
                // assembler no longer has.
                a.Clear();
                referenceBuffer.clear();
            }
        }
    }
    // The streams reach every kind of event, so the comparison covers them all.
    for (const char* kinds :
         {"probe", "E", "H", "text", "text+success", "text+end", "text+success+end"})
        EXPECT_GT(kindsSeen[kinds], 0) << kinds;
}

// The same streams fed in runs of random lengths, now and then a single byte through Feed, are
// compared with the whole-buffer rules event by event (a run reports at most once, at its last
// byte taken) and buffer by buffer after every call.
TEST(ReplyAssembler, RunsMatchTheWholeBufferRulesOnRandomStreams) {
    std::map<std::string, int> kindsSeen;
    for (unsigned seed = 1; seed <= 400; ++seed) {
        CStreamMaker maker(seed);
        const QByteArray stream = maker.Stream(1 + maker.Pick(200));
        QByteArray buffer, referenceBuffer;
        CReplyAssembler a(buffer);
        qsizetype at = 0;
        while (at < stream.size()) {
            const qsizetype left = stream.size() - at;
            const int shape = maker.Pick(10);
            // One run in ten offers all that is left, two in ten up to 300 bytes and the rest up
            // to 12, so runs both cut replies apart and span several of them.
            const qsizetype run = shape == 0   ? left
                                  : shape <= 2 ? 1 + maker.Pick(300)
                                               : 1 + maker.Pick(12);
            const bool single = maker.Pick(8) == 0;
            const qsizetype length = single ? 1 : std::min(run, left);
            ReplyEvents e;
            // Feed takes exactly one byte and returns no count, so this value stands for the
            // single case.
            qsizetype taken = 1;
            if (single)
                e = a.Feed(static_cast<unsigned char>(stream[at]));
            else
                taken = a.FeedRun(stream.constData() + at, length, e);
            ASSERT_GE(taken, 1);
            ASSERT_LE(taken, length);
            // The model gets the same bytes one by one. With at = 10 and taken = 4, bytes 10 to 12
            // must be quiet and byte 13 is compared with what the run reported.
            for (qsizetype i = at; i < at + taken - 1; ++i) {
                const ReplyEvents quiet =
                    ReferenceFeed(referenceBuffer, static_cast<unsigned char>(stream[i]));
                ASSERT_FALSE(Reports(quiet))
                    << "seed " << seed << ": byte " << i << " reported inside a run";
            }
            const qsizetype last = at + taken - 1;
            const Seen got = Record(int(last), e);
            const Seen want =
                Record(int(last),
                       ReferenceFeed(referenceBuffer, static_cast<unsigned char>(stream[last])));
            ASSERT_EQ(got, want) << "seed " << seed << " stream '" << Show(stream) << "'";
            // Only a report may end a run early. A quiet run that stopped short would leave its
            // caller unable to tell why bytes remain.
            if (!Reports(e)) {
                ASSERT_EQ(taken, length) << "seed " << seed << ": a quiet run ended early";
            }
            ASSERT_EQ(buffer, referenceBuffer) << "seed " << seed << " at " << last;
            ++kindsSeen[got.kinds];
            at += taken;
            // Drawn once per call and not once per byte, so Clear falls between runs.
            const int action = maker.Pick(40);
            if (action == 0) {
                a.Clear();
                referenceBuffer.clear();
            }
        }
    }
    for (const char* kinds :
         {"probe", "E", "H", "text", "text+success", "text+end", "text+success+end"})
        EXPECT_GT(kindsSeen[kinds], 0) << kinds;
}

TEST(ReplyAssembler, AnEmptyRunTakesNothing) {
    // Already holds a "$" that was never reported: a run without bytes must not look for replies
    // in it, nor change it.
    QByteArray buffer("ab$");
    CReplyAssembler a(buffer);
    ReplyEvents e;
    // Set beforehand to show that the events are cleared even when there is nothing to take.
    e.probeAnswer = true;
    EXPECT_EQ(a.FeedRun("x", 0, e), 0);
    EXPECT_FALSE(Reports(e));
    EXPECT_EQ(buffer, "ab$");
}

} // namespace

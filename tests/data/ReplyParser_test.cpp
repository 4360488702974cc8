/*
 * Checks how CReplyParser turns the meter's GBK replies into rows of a CRecordStore, messages and
 * clock results, depending on the read mode. The fixture joins a store, a host that records calls
 * and a set of texts, and resets the global record count and read mode around each test because
 * the parser works from both. Replies go in directly through Parse, or through HandOver followed
 * by one OnReplyReady for each reply. Expected results come from tables, from a literal copy of
 * the field rules run on randomly damaged replies, and finally from a byte stream cut up by
 * CReplyAssembler.
 */
#include "common/MessageTexts.h"
#include "common/ProgramState.h"
#include "data/RecordStore.h"
#include "data/Records.h"
#include "data/ReplyParser.h"
#include "link/Protocol.h"
#include "link/ReplyAssembler.h"
#include "text/GbkCodec.h"
#include "text/GbkText.h"

#include "TestBytes.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

using testsupport::G;

// A record reply exactly as the meter writes it.
QByteArray RecordReply(const char* wavelength, const char* linear, const char* log,
                       const char* time) {
    // Each label with its colon and blanks fills 10 bytes in GBK: 4 + 1 + 5 for the short labels,
    // 8 + 1 + 1 for the long ones. The value therefore starts 10 bytes after the start of its
    // label, which ReferenceRow relies on.
    return G("波长:     ") + wavelength + "nm\r\n" + G("线性功率: ") + linear + "\r\n" +
           G("对数功率: ") + log + "dBm\r\n" + G("时间:     ") + time + "\r\n$";
}

const QByteArray kRecord = RecordReply("1310", "12.34uW", "-19.09", "12/11/27 05:29:50");
// Has no wave character, so by itself it cannot make a row in any mode.
const QByteArray kHistoryEnd = G("历史记录调阅结束") + "\r\n$";

// Records what the parser asks of the page, in order.
class CRecordingHost : public IReplyParserHost {
public:
    void ShowPageMessage(const QByteArray& gbkText) override {
        // Messages are kept as raw GBK bytes behind a prefix, so one list holds the order of all
        // three kinds of call.
        calls.push_back("message " + gbkText.toStdString());
        // Stands in for the event loop a message box runs: it is called while Parse is still on
        // the stack, after the message has been recorded.
        if (onMessage)
            onMessage();
    }
    void EnsureLastRowVisible() override { calls.push_back("visible"); }
    void HandleClockResult(const QByteArray& reply) override {
        calls.push_back("clock " + reply.toStdString());
    }

    std::vector<std::string> calls;
    std::function<void()> onMessage;
};

using Calls = std::vector<std::string>;
using Row = std::vector<QByteArray>; // No., wavelength, linear, log, test time, description

// Members are initialised in the order they are declared, so the parser comes last, after the
// store, host and texts it is given.
class ReplyParserTest : public ::testing::Test {
protected:
    ReplyParserTest() {
        const char* titles[] = {"No.", "Wavelength", "Linear", "Log", "Time", "Description"};
        // The columns must exist before anything is parsed, since the store refuses cells beyond
        // column 0 when it has none. The titles array has to hold at least MEASUREMENT_COLUMNS
        // entries.
        for (int c = 0; c < MEASUREMENT_COLUMNS; ++c)
            store.InsertColumn(c, titles[c], 80);
        // Each text is different, so a recorded message shows which of them the parser picked.
        texts.m_strMsgCaption = "caption";
        texts.m_strMsgSetOk = "set ok";
        texts.m_strMsgHistoryEnd = "history end";
        texts.m_strMsgDeleted = "deleted";
        texts.m_strMsgNoData = "no data";
        g_nRecordCount = 0;
        g_nReadMode = READ_IDLE;
    }
    // The count and the mode are globals and outlive the fixture; without this the last test's
    // values would leak into whatever runs next in the process.
    ~ReplyParserTest() override {
        g_nRecordCount = 0;
        g_nReadMode = READ_IDLE;
    }

    // Reads through the store API, so rows count at once and no event-loop turn is needed.
    Row RowAt(int r) const {
        Row row;
        for (int c = 0; c < MEASUREMENT_COLUMNS; ++c)
            row.push_back(store.CellText(r, c));
        return row;
    }
    std::vector<Row> Rows() const {
        std::vector<Row> rows;
        for (int r = 0; r < store.RowCount(); ++r)
            rows.push_back(RowAt(r));
        return rows;
    }
    // Adds a numbered row without the parser and keeps the record count in step: two calls on an
    // empty store give "1" and "2" and a count of 2.
    void AddPlainRow() {
        store.InsertRow(store.RowCount(), QByteArray::number(store.RowCount() + 1));
        g_nRecordCount = store.RowCount();
    }

    CRecordStore store;
    CRecordingHost host;
    CPageTexts texts;
    CReplyParser parser{store, host, texts};
};

struct FieldCase {
    const char* name;
    int mode;
    QByteArray reply;
    // The expected row (No. to test time), or empty when no row may be added.
    Row want;
};

TEST_F(ReplyParserTest, CutsTheFieldsOfARecord) {
    // The lower-case w does not end the linear power, and no W follows further on, so the field
    // comes out empty instead of being cut elsewhere.
    const QByteArray noW = RecordReply("1550", "345.6nw", "-20.5", "12/11/27 05:29:50");
    // A missing label is found at -1, and -1 + 10 gives index 9. That is the last blank before
    // 1490, so the time becomes "20" followed by " 1490nm" up to the CR. The log power starts
    // there too, but without "dBm" it stays empty.
    const QByteArray noTime = G("波长:     1490nm\r\n") + G("线性功率: 1.5uW\r\n$");
    // Here the character and colon take 3 bytes and the blanks reach index 10, so index 9 leaves
    // two blanks in front of 1625.
    const QByteArray noWaveLabel = G("波:        1625nm") + "$";
    // Only 7 bytes long, so index 9 lies past the end: a row is still made, with nothing but its
    // number and the "20" put before the time.
    const QByteArray truncated = G("波长:  ");
    // "W" as the trail byte of a character does not end the linear power.
    const QByteArray trailW = RecordReply("1310", "1\x81WuW", "-5.00", "12/11/27 05:29:50");
    const FieldCase cases[] = {
        {"real-time record",
         READ_REALTIME,
         kRecord,
         {"1", "1310", "12.34uW", "-19.09", "2012/11/27 05:29:50", ""}},
        {"history record",
         READ_HISTORY,
         kRecord,
         {"1", "1310", "12.34uW", "-19.09", "2012/11/27 05:29:50", ""}},
        {"history drops a leading zero",
         READ_HISTORY,
         RecordReply("1490", "0.52uW", "-32.84", "13/01/02 23:59:59"),
         {"1", "1490", ".52uW", "-32.84", "2013/01/02 23:59:59", ""}},
        {"real time keeps a leading zero",
         READ_REALTIME,
         RecordReply("1490", "0.52uW", "-32.84", "13/01/02 23:59:59"),
         {"1", "1490", "0.52uW", "-32.84", "2013/01/02 23:59:59", ""}},
        {"nanowatts",
         READ_HISTORY,
         RecordReply("1625", "345.6nW", "-44.61", "12/11/27 05:29:50"),
         {"1", "1625", "345.6nW", "-44.61", "2012/11/27 05:29:50", ""}},
        {"linear without W is empty",
         READ_REALTIME,
         noW,
         {"1", "1550", "", "-20.5", "2012/11/27 05:29:50", ""}},
        {"linear without W is empty in history too",
         READ_HISTORY,
         RecordReply("1550", "0.5uw", "-20.5", "12/11/27 05:29:50"),
         {"1", "1550", "", "-20.5", "2012/11/27 05:29:50", ""}},
        {"W in a double-byte character",
         READ_REALTIME,
         trailW,
         {"1", "1310", "1\x81WuW", "-5.00", "2012/11/27 05:29:50", ""}},
        {"trailing blanks of the time go",
         READ_REALTIME,
         RecordReply("1310", "12.34uW", "-19.09", "12/11/27 05:29:50 \t "),
         {"1", "1310", "12.34uW", "-19.09", "2012/11/27 05:29:50", ""}},
        {"no time label: the time comes from index 9",
         READ_REALTIME,
         noTime,
         {"1", "1490", "1.5uW", "", "20 1490nm", ""}},
        {"no time label in history",
         READ_HISTORY,
         noTime,
         {"1", "1490", "1.5uW", "", "20 1490nm", ""}},
        {"no terminators",
         READ_REALTIME,
         noWaveLabel,
         // Without labels every value starts at index 9, in the padding; "nm" follows, but no
         // "W", "dBm" or CR.
         {"1", "  1625", "", "", "20", ""}},
        {"truncated reply", READ_HISTORY, truncated, {"1", "", "", "", "20", ""}},
        {"an empty slot is no real-time exception",
         READ_REALTIME,
         RecordReply("1310", "12.34uW", "-19.09", "00/00/00 00:00:00"),
         {"1", "1310", "12.34uW", "-19.09", "2000/00/00 00:00:00", ""}},
        {"history skips an empty slot",
         READ_HISTORY,
         RecordReply("1310", "12.34uW", "-19.09", "00/00/00 00:00:00"),
         {}},
        {"no wave character", READ_REALTIME, "1310nm 12.34uW\r\n$", {}},
        {"no wave character in history", READ_HISTORY, "1310nm 12.34uW\r\n$", {}},
        // 81 B2 | A8 B3 | A4 ...: the bytes of the wave character straddle two characters.
        {"wave bytes straddling characters",
         READ_REALTIME,
         "\x81\xB2\xA8\xB3\xA4:     1310nm$",
         {}},
        {"record in clock mode", READ_CLOCK, kRecord, {}},
        {"record while idle", READ_IDLE, kRecord, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both resets are needed: rows are numbered from g_nRecordCount, not from the store, so
        // clearing the rows alone would number the next case 2.
        store.DeleteAllRows();
        g_nRecordCount = 0;
        g_nReadMode = c.mode;
        parser.Parse(c.reply);
        // An empty Row stands for no row at all, and then the count must not move either.
        if (c.want.empty()) {
            EXPECT_EQ(store.RowCount(), 0);
            EXPECT_EQ(g_nRecordCount, 0);
            continue;
        }
        // Has to be an ASSERT, since a failed case would otherwise go on to compare a row that is
        // not there.
        ASSERT_EQ(store.RowCount(), 1);
        EXPECT_EQ(g_nRecordCount, 1);
        Row want = c.want;
        EXPECT_EQ(RowAt(0), want);
    }
}

struct ModeCase {
    const char* name;
    int mode;
    QByteArray reply;
    // Decides whether "visible" can be expected without a new row: while idle or in clock mode the
    // parser asks for it when the list has rows. In the two reading modes it comes only with an
    // added row.
    bool storeHasRows;
    Calls want;
    int rowsAdded;
};

TEST_F(ReplyParserTest, ActsByReadMode) {
    // This text reaches the host only in clock mode; in history mode the same bytes cause no call.
    const QByteArray setOk = G("设置成功") + "$";
    // The end marker wins over a record in the same reply: the message is shown and no row is
    // added.
    const QByteArray endWithRecord = kHistoryEnd + kRecord;
    // "E" and "H" count only as the whole reply, so "E$" and "H$" bring no message. "E" is
    // announced in each mode listed, "H" only in history.
    const ModeCase cases[] = {
        {"E in real time", READ_REALTIME, "E", true, {"message deleted"}, 0},
        {"E in history", READ_HISTORY, "E", true, {"message deleted"}, 0},
        {"E while idle", READ_IDLE, "E", true, {"message deleted", "visible"}, 0},
        {"E while idle, empty list", READ_IDLE, "E", false, {"message deleted"}, 0},
        {"E in clock mode", READ_CLOCK, "E", true, {"message deleted", "clock E", "visible"}, 0},
        {"E in another mode", 7, "E", false, {"message deleted"}, 0},
        {"E$ is no deletion", READ_IDLE, "E$", true, {"visible"}, 0},
        {"H in history", READ_HISTORY, "H", true, {"message no data"}, 0},
        {"H in real time", READ_REALTIME, "H", true, {}, 0},
        {"H while idle", READ_IDLE, "H", true, {"visible"}, 0},
        {"H$ in history", READ_HISTORY, "H$", true, {}, 0},
        {"end of history", READ_HISTORY, kHistoryEnd, true, {"message history end"}, 0},
        {"end of history with a record",
         READ_HISTORY,
         endWithRecord,
         true,
         {"message history end"},
         0},
        {"end text in real time", READ_REALTIME, kHistoryEnd, true, {}, 0},
        {"clock success", READ_CLOCK, setOk, true, {"clock " + setOk.toStdString(), "visible"}, 0},
        {"clock success, empty list",
         READ_CLOCK,
         setOk,
         false,
         {"clock " + setOk.toStdString()},
         0},
        {"success text in history", READ_HISTORY, setOk, true, {}, 0},
        {"record in real time", READ_REALTIME, kRecord, false, {"visible"}, 1},
        {"record in history", READ_HISTORY, kRecord, true, {"visible"}, 1},
        {"empty slot in history",
         READ_HISTORY,
         RecordReply("1310", "1uW", "-9", "00/00/00 00:00:00"),
         true,
         {},
         0},
        {"record in clock mode",
         READ_CLOCK,
         kRecord,
         true,
         {"clock " + kRecord.toStdString(), "visible"},
         0},
        {"record while idle", READ_IDLE, kRecord, true, {"visible"}, 0},
        {"empty text while idle", READ_IDLE, "", false, {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        store.DeleteAllRows();
        g_nRecordCount = 0;
        // AddPlainRow sets the record count as well, so "before" holds for both the store and the
        // count.
        if (c.storeHasRows)
            AddPlainRow();
        const int before = store.RowCount();
        host.calls.clear();
        g_nReadMode = c.mode;
        parser.Parse(c.reply);
        // The whole list is compared, so an extra call or a changed order fails as much as a
        // missing one.
        EXPECT_EQ(host.calls, c.want);
        EXPECT_EQ(store.RowCount(), before + c.rowsAdded);
        EXPECT_EQ(g_nRecordCount, before + c.rowsAdded);
        EXPECT_EQ(g_nReadMode, c.mode); // parsing never changes the mode
    }
}

TEST_F(ReplyParserTest, NumbersRowsFromTheRecordCount) {
    g_nReadMode = READ_HISTORY;
    AddPlainRow();
    AddPlainRow();
    // Two rows exist, so this record gets number 3. The empty slot after it uses up no number and
    // the last record gets 4.
    parser.Parse(RecordReply("1310", "1.00uW", "-30.00", "12/11/27 05:29:50"));
    parser.Parse(RecordReply("1490", "2.00uW", "-27.00", "00/00/00 00:00:00")); // empty slot
    parser.Parse(RecordReply("1550", "3.00uW", "-25.23", "12/11/28 06:00:00"));
    ASSERT_EQ(store.RowCount(), 4);
    EXPECT_EQ(g_nRecordCount, 4);
    EXPECT_EQ(RowAt(2), (Row{"3", "1310", "1.00uW", "-30.00", "2012/11/27 05:29:50", ""}));
    EXPECT_EQ(RowAt(3), (Row{"4", "1550", "3.00uW", "-25.23", "2012/11/28 06:00:00", ""}));
}

TEST_F(ReplyParserTest, InsertsAtTheRecordCountNotAtTheEnd) {
    g_nReadMode = READ_REALTIME;
    AddPlainRow();
    AddPlainRow();
    // The parser takes position and number from the count: with 1 the record goes to index 1 as
    // number 2, and the old row 1 moves to index 2 with its own number unchanged.
    g_nRecordCount = 1; // rows after the records (the list may hold more than records)
    parser.Parse(kRecord);
    ASSERT_EQ(store.RowCount(), 3);
    EXPECT_EQ(RowAt(1)[COL_NO], "2");
    EXPECT_EQ(RowAt(1)[COL_WAVELENGTH], "1310");
    EXPECT_EQ(RowAt(2)[COL_NO], "2"); // the plain row moved down
    EXPECT_EQ(g_nRecordCount, 2);
}

TEST_F(ReplyParserTest, ARecordCountPastTheRowsFillsTheRowReallyAdded) {
    g_nReadMode = READ_REALTIME;
    // The number comes from the count, 5 + 1 = 6, but the store clamps the insertion to row 0. The
    // cells must go to the row InsertRow returns; writing to row 5 would be refused and leave the
    // record empty.
    g_nRecordCount = 5; // out of step with an empty list
    parser.Parse(kRecord);
    ASSERT_EQ(store.RowCount(), 1);
    EXPECT_EQ(RowAt(0), (Row{"6", "1310", "12.34uW", "-19.09", "2012/11/27 05:29:50", ""}));
    EXPECT_EQ(g_nRecordCount, 6);
}

TEST_F(ReplyParserTest, ParsesHandedOverRepliesOnceInOrder) {
    g_nReadMode = READ_REALTIME;
    QByteArray reply = RecordReply("1310", "1uW", "-30", "12/11/27 05:29:50");
    parser.HandOver(reply);
    // Reusing the variable must not touch the reply already waiting, which still has to come out
    // as 1310.
    reply = RecordReply("1490", "2uW", "-27", "12/11/27 05:29:51"); // the caller's text changes
    parser.HandOver(reply);
    parser.HandOver(RecordReply("1550", "3uW", "-25", "12/11/27 05:29:52"));
    EXPECT_EQ(parser.Pending(), 3u);
    EXPECT_EQ(store.RowCount(), 0); // nothing is parsed before WM_REPLY_READY
    // Five deliveries for three replies: the surplus ones must neither fail nor parse a reply
    // twice.
    for (int i = 0; i < 5; ++i)
        parser.OnReplyReady(); // two more than replies: those find nothing
    EXPECT_EQ(parser.Pending(), 0u);
    ASSERT_EQ(store.RowCount(), 3);
    EXPECT_EQ(RowAt(0)[COL_WAVELENGTH], "1310");
    EXPECT_EQ(RowAt(1)[COL_WAVELENGTH], "1490");
    EXPECT_EQ(RowAt(2)[COL_WAVELENGTH], "1550");
}

// The same reply handed over again and again (a flood of "$", or the same record twice) waits
// as one entry with a count; each WM_REPLY_READY still parses one reply, in order.
TEST_F(ReplyParserTest, RepeatedRepliesAreParsedOneByOneInOrder) {
    g_nReadMode = READ_REALTIME;
    const QByteArray a = RecordReply("1310", "1uW", "-30", "12/11/27 05:29:50");
    const QByteArray b = RecordReply("1490", "2uW", "-27", "12/11/27 05:29:51");
    // The last a is separated from the first two by other replies, so it may not be joined to
    // them; otherwise the order would be lost.
    for (const QByteArray& reply : {a, a, QByteArray("$"), QByteArray("$"), b, a})
        parser.HandOver(reply);
    for (int i = 0; i < 1000; ++i)
        parser.HandOver("$");
    // Pending() counts replies, not entries: 6 from the mixed list plus 1000 repeats.
    EXPECT_EQ(parser.Pending(), 1006u);
    std::vector<QByteArray> wavelengths;
    while (parser.Pending() > 0)
        parser.OnReplyReady();
    for (int r = 0; r < store.RowCount(); ++r)
        wavelengths.push_back(RowAt(r)[COL_WAVELENGTH]);
    // "$" has no wave character and adds no row in real time, so four rows remain, with the second
    // 1310 still after 1490.
    EXPECT_EQ(wavelengths, (std::vector<QByteArray>{"1310", "1310", "1490", "1310"}));
    EXPECT_EQ(g_nRecordCount, 4);
    parser.OnReplyReady(); // finds nothing
    EXPECT_EQ(store.RowCount(), 4);
}

// A message box runs a nested event loop that delivers the WM_REPLY_READY messages already
// posted; each parse still works on its own reply.
TEST_F(ReplyParserTest, NestedDeliveryFromAMessageBoxKeepsEveryReply) {
    struct Case {
        const char* name;
        int mode;
        std::vector<QByteArray> replies;
        std::vector<QByteArray> wavelengths; // of the rows, in order
        Calls messages;
    };
    const Case cases[] = {
        {"deletions between readings",
         READ_REALTIME,
         {"E", RecordReply("1310", "1uW", "-1", "12/11/27 05:29:50"), "E",
          RecordReply("1490", "2uW", "-2", "12/11/27 05:29:51"),
          RecordReply("1550", "3uW", "-3", "12/11/27 05:29:52")},
         {"1310", "1490", "1550"},
         {"message deleted", "message deleted"}},
        {"records after the end of history",
         READ_HISTORY,
         {RecordReply("1310", "1uW", "-1", "12/11/27 05:29:50"), kHistoryEnd,
          RecordReply("1625", "2uW", "-2", "12/11/27 05:29:51"), "H",
          RecordReply("1550", "3uW", "-3", "12/11/27 05:29:52")},
         {"1310", "1625", "1550"},
         {"message history end", "message no data"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        store.DeleteAllRows();
        g_nRecordCount = 0;
        g_nReadMode = c.mode;
        host.calls.clear();
        // Counts the deliveries still due, like messages waiting in a queue.
        int posted = 0;
        const auto deliverPosted = [&] {
            while (posted > 0) {
                // Counted down before the call, because OnReplyReady can come back into this
                // lambda through onMessage. Counting afterwards would let the inner loop take the
                // same delivery again.
                --posted;
                parser.OnReplyReady();
            }
        };
        host.onMessage = deliverPosted;
        // Everything is handed over before the first delivery, so the first message box finds all
        // later replies waiting. In the first case "E" leaves 4 due; the nested loop handles them,
        // including the second "E" one level deeper, and the outer loop then finds 0.
        for (const auto& r : c.replies) {
            parser.HandOver(r);
            ++posted;
        }
        deliverPosted();
        // The stored function refers to locals of this loop pass, while the host lives on into the
        // next one.
        host.onMessage = nullptr;

        std::vector<QByteArray> wavelengths;
        for (int r = 0; r < store.RowCount(); ++r) {
            wavelengths.push_back(store.CellText(r, COL_WAVELENGTH));
            // Numbers must run on from 1 without gaps, though some rows were added inside another
            // reply's message.
            EXPECT_EQ(store.CellText(r, COL_NO), QByteArray::number(r + 1));
        }
        EXPECT_EQ(wavelengths, c.wavelengths);
        Calls messages;
        for (const auto& call : host.calls)
            if (call.rfind("message", 0) == 0)
                messages.push_back(call);
        EXPECT_EQ(messages, c.messages);
        EXPECT_EQ(parser.Pending(), 0u);
    }
}

TEST_F(ReplyParserTest, EmptyTextsShowEmptyMessages) {
    // The texts are left unset, so the messages are still shown but with nothing after the prefix.
    // This second parser shares the fixture's store and host.
    CPageTexts unset;
    CReplyParser quiet(store, host, unset);
    // History is the mode in which both "E" and "H" bring a message.
    g_nReadMode = READ_HISTORY;
    quiet.Parse("E");
    quiet.Parse("H");
    EXPECT_EQ(host.calls, (Calls{"message ", "message "}));
}

// The field rules written out literally over the whole reply, to compare the parser with.
std::optional<Row> ReferenceRow(const QByteArray& r, int mode, int number) {
    // Both checks come before the search for the wave character, so an end marker anywhere in the
    // reply rules out a row even when a record stands next to it.
    if (mode == READ_HISTORY && (r == "H" || gbk::Contains(r, protocol::HistoryEndMarker())))
        return std::nullopt;
    if (!gbk::Contains(r, G("波")))
        return std::nullopt;
    // Adds 10 to the place where the label starts. A label that is absent gives -1 and so index 9,
    // the same fallback the table cases expect.
    const auto value = [&r](const char* label) {
        return gbk::From(r, gbk::Find(r, G(label)) + 10);
    };
    const QByteArray t = gbk::CutBefore(value("时间"), "\r");
    // Looks only at the time field after it is cut, so zeros that damage has put elsewhere do not
    // make a record an empty slot.
    if (mode == READ_HISTORY && gbk::Contains(t, "00/00/00"))
        return std::nullopt;
    const QByteArray l = value("线性");
    const qsizetype w = gbk::Find(l, "W");
    QByteArray linear;
    // Skipping the zero while taking w bytes ends exactly on the W: for "0.52uW" w is 5, and 5
    // bytes from index 1 are ".52uW". "0W" leaves just "W".
    if (mode == READ_HISTORY && l.startsWith('0'))
        linear = gbk::Mid(l, 1, w);
    else if (w >= 0)
        linear = gbk::Mid(l, 0, w + 1);
    return Row{QByteArray::number(number),           gbk::CutBefore(value("波长"), "nm"), linear,
               gbk::CutBefore(value("对数"), "dBm"), gbk::TrimmedRight("20" + t),         ""};
}

// Record replies damaged at random: bytes dropped, pieces put in, the text cut short.
class CDamagedReplies {
public:
    // The seed fixes the random sequence, so a failing seed can be run again with the same
    // toolchain. Another one may differ, because the standard leaves open how the distribution
    // maps numbers and in which order call arguments draw them.
    explicit CDamagedReplies(unsigned seed) : m_rng(seed) {}

    QByteArray Next() {
        const char* linears[] = {"12.34uW", "0.52uW", "345.6nW", "0W", "7.1uw", "0"};
        const char* times[] = {"12/11/27 05:29:50", "00/00/00 00:00:00", "13/01/02 23:59:59 "};
        QByteArray r = RecordReply(Pick(2) ? "1310" : "1625", linears[Pick(6)],
                                   Pick(2) ? "-19.09" : "-5.00", times[Pick(3)]);
        // Whole labels and terminators create false matches. The lone bytes work on the character
        // boundaries: \x81 takes the next byte as its second half, and \xB2 is the first byte of
        // the wave character.
        const QByteArray pieces[] = {G("波"),
                                     G("波长"),
                                     G("线性"),
                                     G("对数"),
                                     G("时间"),
                                     QByteArray("\x81"),
                                     QByteArray("\xB2"),
                                     "nm",
                                     "W",
                                     "dBm",
                                     "\r",
                                     "0",
                                     "00/00/00",
                                     " ",
                                     protocol::HistoryEndMarker()};
        // Zero to four rounds of damage; with zero the reply stays intact.
        for (int k = Pick(5); k > 0; --k) {
            // The + 1 allows the position just past the end, where insertion appends and removal
            // does nothing. It also keeps the argument of Pick at 1 or more when the reply has
            // become empty.
            const auto at = static_cast<qsizetype>(Pick(int(r.size()) + 1));
            switch (Pick(4)) {
            case 0:
                r.remove(at, 1 + Pick(6));
                break;
            case 1:
                r.insert(at, pieces[Pick(int(std::size(pieces)))]);
                break;
            case 2:
                r.insert(at, char(Pick(256)));
                break;
            default:
                // Cutting happens in one of four draws of this branch, about one round in sixteen,
                // so that not too many replies lose their fields.
                if (Pick(4) == 0)
                    r.truncate(at);
                break;
            }
        }
        return r;
    }

private:
    // Gives 0 to n - 1, so n must be at least 1.
    int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_rng); }
    std::mt19937 m_rng;
};

TEST_F(ReplyParserTest, MatchesTheLiteralFieldRulesOnDamagedReplies) {
    int rows = 0;
    for (unsigned seed = 1; seed <= 3000; ++seed) {
        const QByteArray r = CDamagedReplies(seed).Next();
        // The same reply goes through both modes, which differ in the leading zero, the empty slot
        // and the end of history.
        for (int mode : {READ_REALTIME, READ_HISTORY}) {
            store.DeleteAllRows();
            g_nRecordCount = 0;
            g_nReadMode = mode;
            parser.Parse(r);
            // The count was set back to 0 above, so a row can only be number 1.
            const std::optional<Row> want = ReferenceRow(r, mode, 1);
            ASSERT_EQ(store.RowCount(), want ? 1 : 0) << "seed " << seed << " mode " << mode;
            if (want) {
                ASSERT_EQ(RowAt(0), *want) << "seed " << seed << " mode " << mode;
                ++rows;
            }
        }
    }
    // Guards against a hollow pass: if the damage left hardly any rows, both sides would mostly
    // agree on "no row". Up to 6000 are possible, two for each seed.
    EXPECT_GT(rows, 3000); // most damaged replies still make rows
}

// The assembler's replies, as the link controller hands them over, end up as rows.
TEST_F(ReplyParserTest, HistoryDownloadThroughTheAssembler) {
    QByteArray stream;
    // constData() points into a temporary that lives to the end of the statement, by which time
    // RecordReply has copied the text.
    for (int i = 0; i < 3; ++i)
        stream += RecordReply(QByteArray::number(1310 + i).constData(), "0.5uW", "-20.1",
                              "12/11/27 05:29:50");
    stream += RecordReply("1550", "1uW", "-1", "00/00/00 00:00:00");
    stream += kHistoryEnd;
    g_nReadMode = READ_HISTORY;
    QByteArray buffer;
    CReplyAssembler assembler(buffer);
    // The bytes go in one at a time. The cast keeps GBK bytes above 0x7F from turning negative
    // where char is signed.
    for (char byte : stream) {
        const ReplyEvents e = assembler.Feed(static_cast<unsigned char>(byte));
        if (e.HasReply()) {
            // Handed over and parsed as soon as it is complete, so the queue holds one reply at
            // most.
            parser.HandOver(e.reply);
            parser.OnReplyReady();
        }
    }
    ASSERT_EQ(store.RowCount(), 3);
    EXPECT_EQ(RowAt(2), (Row{"3", "1312", ".5uW", "-20.1", "2012/11/27 05:29:50", ""}));
    // The three records each ask for the last row, the empty slot leaves no trace, and the end
    // marker brings the only message.
    EXPECT_EQ(host.calls, (Calls{"visible", "visible", "visible", "message history end"}));
}

} // namespace

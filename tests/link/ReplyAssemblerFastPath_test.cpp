// The assembler writes common bytes straight into the buffer's storage; these cases change that
// storage between two bytes in ways that keep its length or its address, and check that every
// later byte still lands in the buffer as an append would put it there.
#include "link/ReplyAssembler.h"
#include "text/GbkCodec.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

struct StorageCase {
    const char* name;
    std::function<void(QByteArray&)> change; // done between "ab" + a lead byte and the rest
    QByteArray rest;                         // the buffer after the change, before more bytes
};

TEST(ReplyAssemblerFastPath, FollowsStorageChangedBetweenBytes) {
    const QByteArray lead("\xB3", 1);
    const StorageCase cases[] = {
        // Shrinks the allocation to the length, usually where it is.
        {"squeezed", [](QByteArray& b) { b.squeeze(); }, "ab" + lead},
        // Drops the first byte by moving the start of the data on.
        {"front byte removed", [](QByteArray& b) { b.remove(0, 1); }, "b" + lead},
        {"grown in place", [](QByteArray& b) { b.reserve(4096); }, "ab" + lead},
        {"copied", [](QByteArray& b) { b = QByteArray(b); }, "ab" + lead},
        {"raw data",
         [](QByteArray& b) {
             static const char raw[] = "xy";
             b = QByteArray::fromRawData(raw, 2);
         },
         "xy"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray buffer;
        buffer.reserve(8);
        CReplyAssembler a(buffer);
        for (char ch : "ab" + lead)
            a.Feed(static_cast<unsigned char>(ch));
        c.change(buffer);
        ASSERT_EQ(buffer, c.rest);
        // A trail (completing a character only when the lead byte is still there), then enough
        // bytes to outgrow any storage, then the end of the reply.
        const QByteArray more = QByteArray("\xC9", 1) + QByteArray(100, 'z');
        for (char ch : more) {
            const ReplyEvents e = a.Feed(static_cast<unsigned char>(ch));
            ASSERT_FALSE(e.HasReply());
        }
        ASSERT_EQ(buffer, c.rest + more);
        ASSERT_EQ(buffer.constData()[buffer.size()], '\0');
        const ReplyEvents e = a.Feed('$');
        ASSERT_TRUE(e.textReply);
        EXPECT_EQ(e.reply, c.rest + more + "$");
        EXPECT_TRUE(buffer.isEmpty());
    }
}

// The trail of a character begun in one reply is never taken from the start of the next: the
// quiet path must not carry the character state across an emptied buffer.
TEST(ReplyAssemblerFastPath, LeadByteStateEndsWhenTheBufferIsEmptied) {
    QByteArray buffer;
    CReplyAssembler a(buffer);
    for (char ch : QByteArray("ab\xB3", 3))
        a.Feed(static_cast<unsigned char>(ch));
    buffer.resize(0); // keeps the storage
    const ReplyEvents e = a.Feed('$');
    ASSERT_TRUE(e.textReply); // "$" begins a character of the new buffer
    EXPECT_EQ(e.reply, "$");
}

} // namespace

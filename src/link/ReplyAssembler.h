#pragma once
// Reply assembly: received bytes, one at a time, become the meter's replies.
//
// The assembler appends every byte (a zero byte as a space) to the receive buffer it was given
// (the program passes g_strReceived) and tests, in this order: "?" anywhere (probe answer: the
// buffer is emptied), the buffer being exactly "E", exactly "H", and a "$" that begins a
// character (a text reply; the buffer is emptied afterwards). The searches are incremental:
// constant work per byte whatever the buffer length. Others may empty the buffer between bytes
// (the commands do); the assembler notices and starts over.
//
// Thread ownership: the thread that owns the buffer (the UI thread).
#include "link/Protocol.h"
#include "text/GbkText.h"

#include <QByteArray>
#include <array>

struct ReplyEvents {
    bool probeAnswer = false;  // "?" was seen; the buffer has been emptied
    bool deletionDone = false; // the buffer is exactly "E" (kept)
    bool noHistory = false;    // the buffer is exactly "H" (kept)
    bool textReply = false;    // a "$" completed a text reply; the buffer has been emptied
    bool success = false;      // the text reply holds "成功"
    bool historyEnd = false;   // the text reply holds "历史记录调阅结束"
    QByteArray reply;          // the copy to hand to the text data page ("E", "H" or the text)
    bool HasReply() const { return deletionDone || noHistory || textReply; }
};

class CReplyAssembler {
public:
    explicit CReplyAssembler(QByteArray& buffer);
    ReplyEvents Feed(unsigned char byte);

private:
    // Finds a marker in the character stream of the buffer: a match may only begin where a
    // character begins. A character is one byte, or a lead byte with its trail (as one value
    // above 0xFF), so matching characters is matching bytes at character starts. Knuth-Morris-
    // Pratt over characters; the markers are a few characters long, so each step is bounded.
    class CCharMatcher {
    public:
        explicit CCharMatcher(const QByteArray& marker);
        void Reset();
        void Step(unsigned ch) {
            // Most characters neither go on with a match nor begin one.
            if (m_state != 0 || ch == m_chars[0])
                Advance(ch);
        }
        // After a one-byte character, for a marker that holds none.
        void Restart() { m_state = 0; }
        bool HasSingles() const { return m_hasSingles; }
        bool Found() const { return m_found; }

    private:
        void Advance(unsigned ch);

        static constexpr int kMaxChars = 16;
        std::array<unsigned, kMaxChars> m_chars{};
        std::array<int, kMaxChars> m_fail{};
        int m_count = 0;
        int m_state = 0; // characters of the marker matched so far
        bool m_found = false;
        bool m_hasSingles = false; // the marker holds one-byte characters
    };

    inline bool FeedQuietByte(char c);
    ReplyEvents FeedAnyByte(char c);
    bool ChangedElsewhere() const;
    void Classify(unsigned char byte);
    void StepPair(unsigned char trail) {
        const unsigned ch = (static_cast<unsigned>(m_lead) << 8) | trail;
        m_success.Step(ch);
        m_historyEnd.Step(ch);
    }
    void Conclude(char c, ReplyEvents& events);
    void Resync();
    void StartOver();
    void Remember();

    QByteArray& m_buffer;
    // What the assembler last left in the buffer: its size, storage and last byte. A difference
    // means someone else changed the buffer, and the buffer is classified again from its start.
    qsizetype m_scanned = 0;
    const char* m_data = nullptr;
    char m_last = 0;

    bool m_pendingTrail = false; // the last classified byte was a lead byte
    unsigned char m_lead = 0;    // that lead byte
    bool m_hasProbe = false;     // a "?" begins a character of the buffer
    bool m_hasEnd = false;       // a "$" begins a character of the buffer
    CCharMatcher m_success;      // "成功"
    CCharMatcher m_historyEnd;   // "历史记录调阅结束"
    bool m_singlesRestart;       // one-byte characters restart both matchers
};

// Feed is inline so that the common byte costs no call: see FeedQuietByte.
inline ReplyEvents CReplyAssembler::Feed(unsigned char byte) {
    const char c = byte == 0 ? ' ' : static_cast<char>(byte);
    if (FeedQuietByte(c))
        return ReplyEvents{};
    return FeedAnyByte(c);
}

// Most bytes are neither "?" nor "$" and do not begin a reply (so they make no "E" or "H"
// either): they only go into the buffer and move the character state on. When the buffer is as
// the assembler left it, unshared and with room at its end, this does for such a byte exactly
// what FeedAnyByte does, writing it the way QByteArray::append does (the storage always keeps a
// byte for the terminating zero beyond its capacity) without append's out-of-line call, which
// would cost more than all the rest. Returns false, having done nothing, in every other case.
inline bool CReplyAssembler::FeedQuietByte(char c) {
    if (c == protocol::kProbeMarker || c == protocol::kReplyEnd || m_scanned <= 0)
        return false;
    auto& d = m_buffer.data_ptr();
    if (d.size != m_scanned || d.data() != m_data || m_data[m_scanned - 1] != m_last ||
        d.needsDetach() || d.freeSpaceAtEnd() < 1)
        return false;
    const auto u = static_cast<unsigned char>(c);
    if (m_pendingTrail) {
        m_pendingTrail = false;
        StepPair(u);
    } else if (gbk::IsLeadByte(u)) {
        m_pendingTrail = true;
        m_lead = u;
    } else if (m_singlesRestart) {
        m_success.Restart();
        m_historyEnd.Restart();
    } else {
        return false;
    }
    // Locals, so that the byte stores need not be followed by reloads of the size.
    char* const data = d.data();
    const qsizetype size = m_scanned;
    data[size] = c;
    data[size + 1] = '\0';
    d.size = size + 1;
    m_scanned = size + 1;
    m_last = c;
    return true;
}

#pragma once
// Reply assembly: received bytes, one at a time or in runs, become the meter's replies.
//
// The assembler appends every byte (a zero byte as a space) to the receive buffer it was given
// (the program passes g_strReceived) and judges the buffer's characters, in this order: a "?"
// anywhere (probe answer: the buffer is emptied), the buffer being exactly "E", exactly "H", and
// a "$" (a text reply; the buffer is emptied afterwards). Only a byte that begins a character
// counts: the trail byte of a GBK character is never "?" or "$". The markers "成功" and
// "历史记录调阅结束" are followed character by character as the bytes come, so the work per byte
// stays the same whatever the buffer's length.
//
// The assembler owns the character state of its buffer: whoever empties the buffer does it
// through Clear(), never directly.
//
// Thread ownership: the thread that owns the buffer (the UI thread).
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
    bool Reports() const { return probeAnswer || HasReply(); }
};

class CReplyAssembler {
public:
    explicit CReplyAssembler(QByteArray& buffer);

    ReplyEvents Feed(unsigned char byte);
    // Feeds the run's bytes up to and including the first one that reports something (events
    // then holds what it reports), or the whole run when none does (events stays empty). The
    // events and the buffer are exactly those of feeding the same bytes one by one. Returns how
    // many bytes it took: at least one for a non-empty run.
    qsizetype FeedRun(const char* data, qsizetype size, ReplyEvents& events);

    // Empties the receive buffer and forgets the character state: the next byte begins a reply.
    void Clear();

private:
    // Follows one marker through the characters of the buffer: a match may only begin where a
    // character begins. A character is a one-byte value, or a lead byte with its trail as one
    // value above 0xFF. Knuth-Morris-Pratt over characters; the markers are a few characters
    // long, so each step is bounded.
    class CCharMatcher {
    public:
        explicit CCharMatcher(const QByteArray& marker);
        void Reset();
        void Step(unsigned ch);
        bool Found() const { return m_found; }

    private:
        static constexpr int kMaxChars = 16;
        std::array<unsigned, kMaxChars> m_chars{};
        std::array<int, kMaxChars> m_fail{}; // longest proper border of the first k + 1 chars
        int m_count = 0;
        int m_state = 0; // characters of the marker matched so far
        bool m_found = false;
    };

    // Moves the character state on by one stored byte; true when the byte reports something.
    // first: the byte is the first of the buffer.
    bool Classify(unsigned char byte, bool first);
    ReplyEvents Conclude(unsigned char last);
    void StartOver();

    QByteArray& m_buffer;
    unsigned m_lead = 0;       // the buffer's last byte when it is a lead byte awaiting its trail
    CCharMatcher m_success;    // "成功"
    CCharMatcher m_historyEnd; // "历史记录调阅结束"
};

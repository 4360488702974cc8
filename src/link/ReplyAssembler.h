#pragma once
// Reply assembly: received bytes, one at a time or in runs, become the meter's replies.
//
// The assembler appends every byte (a zero byte as a space) to the receive buffer it was given
// (the program passes g_strReceived) and tests, in this order: "?" anywhere (probe answer: the
// buffer is emptied), the buffer being exactly "E", exactly "H", and a "$" that begins a
// character (a text reply; the buffer is emptied afterwards). The searches are incremental:
// constant work per byte whatever the buffer length. Others may empty the buffer between bytes
// (the commands do); the assembler notices and starts over.
//
// FeedRun takes a run of bytes and stops after the first byte that reports something, so that
// feeding a stream in runs gives exactly the events and buffers that feeding it byte by byte
// gives, while the buffer is checked and appended to once per run instead of once per byte.
//
// Thread ownership: the thread that owns the buffer (the UI thread).
#include "link/Protocol.h"
#include "text/GbkText.h"

#include <QByteArray>
#include <QtEndian>
#include <array>
#include <cstring>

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

namespace reply_assembly {

// What a byte is to the assembler's quiet path (FeedQuietByte). Other: "?", "$" and the zero
// byte, always left to the full path. Lead: a lead byte. Single: a one-byte character it takes.
// TrailOnly: a one-byte character it leaves to the full path, but takes as a trail.
enum class QuietKind : unsigned char { Other, TrailOnly, Single, Lead };
using QuietKinds = std::array<QuietKind, 256>;

// singles: whether one-byte characters take the quiet path.
constexpr QuietKinds MakeQuietKinds(bool singles) {
    QuietKinds kinds{};
    for (int b = 0; b < 256; ++b)
        kinds[static_cast<size_t>(b)] = gbk::IsLeadByte(static_cast<unsigned char>(b))
                                            ? QuietKind::Lead
                                        : singles ? QuietKind::Single
                                                  : QuietKind::TrailOnly;
    kinds[0] = QuietKind::Other;
    kinds[static_cast<unsigned char>(protocol::kProbeMarker)] = QuietKind::Other;
    kinds[static_cast<unsigned char>(protocol::kReplyEnd)] = QuietKind::Other;
    return kinds;
}

inline constexpr QuietKinds kQuietWithSingles = MakeQuietKinds(true);
inline constexpr QuietKinds kQuietLeadsOnly = MakeQuietKinds(false);
// Stands for "no storage" in the quiet path's check: no buffer's data lives there.
inline constexpr char kNoStorage = 0;

} // namespace reply_assembly

class CReplyAssembler {
public:
    explicit CReplyAssembler(QByteArray& buffer);
    ReplyEvents Feed(unsigned char byte);
    // Feeds the run's bytes up to and including the first one whose Feed would report something
    // (then events holds what it reports), or the whole run when none would (events stays
    // empty). Returns how many bytes it took: at least one for a non-empty run.
    qsizetype FeedRun(const char* data, qsizetype size, ReplyEvents& events);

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
        // No character is needed until one that can begin the marker: nothing matched so far,
        // or the marker has been found already.
        bool Idle() const { return m_state == 0 || m_found; }
        // The first character of the marker, or none (kNoChar) for an empty marker.
        unsigned FirstChar() const { return m_count > 0 ? m_chars[0] : kNoChar; }
        static constexpr unsigned kNoChar = ~0u;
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

    inline bool FeedQuietByte(unsigned char u);
    ReplyEvents FeedAnyByte(char c);
    bool ChangedElsewhere() const;
    void Classify(unsigned char byte);
    void StepPair(unsigned char trail) { StepChar((m_lead << 8) | trail); }
    void StepChar(unsigned ch) {
        m_success.Step(ch);
        m_historyEnd.Step(ch);
    }
    bool MatchersIdle() const { return m_success.Idle() && m_historyEnd.Idle(); }
    qsizetype ScanRun(const unsigned char* data, qsizetype size, bool& stopped);
    qsizetype StepCharAt(const unsigned char* data, qsizetype i, qsizetype size, bool& stopped);
    qsizetype LeadBytesBefore(const unsigned char* data, qsizetype from, qsizetype p) const;
    void AppendRun(const char* data, qsizetype size);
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
    // For FeedQuietByte: the storage it may write to (null when it may not), and how far into
    // its allocation that storage begins.
    const char* m_quietData = &reply_assembly::kNoStorage;
    qsizetype m_quietOffset = 0;

    unsigned m_lead = 0;     // the last classified byte when it is a lead byte (awaiting its trail)
    bool m_hasProbe = false; // a "?" begins a character of the buffer
    bool m_hasEnd = false;   // a "$" begins a character of the buffer
    CCharMatcher m_success;  // "成功"
    CCharMatcher m_historyEnd; // "历史记录调阅结束"
    // kQuietWithSingles when one-byte characters restart both matchers, else kQuietLeadsOnly.
    const reply_assembly::QuietKinds& m_quietKinds;
    // For FeedRun: what each byte is (kRun* bits).
    std::array<unsigned char, 256> m_runKinds{};
    // The bytes that may report or begin a marker ("?", "$", the markers' first bytes), and
    // whether there are few enough of them for the scan to jump from one to the next.
    std::array<unsigned char, 4> m_candidates{};
    bool m_skipToCandidates = false;
};

// Feed is inline so that the common byte costs no call: see FeedQuietByte.
inline ReplyEvents CReplyAssembler::Feed(unsigned char byte) {
    if (FeedQuietByte(byte)) [[likely]]
        return ReplyEvents{};
    return FeedAnyByte(byte == 0 ? ' ' : static_cast<char>(byte));
}

// Most bytes are neither "?", "$" nor a zero byte and do not begin a reply (so they make no "E"
// or "H" either): they only go into the buffer and move the character state on. When the buffer
// is as the assembler left it, unshared and with room at its end, this does for such a byte
// exactly what FeedAnyByte does, writing it the way QByteArray::append does (the storage always
// keeps a byte for the terminating zero beyond its capacity) without append's out-of-line call,
// which would cost more than all the rest. Returns false, having done nothing, in every other
// case.
inline bool CReplyAssembler::FeedQuietByte(unsigned char u) {
    using reply_assembly::QuietKind;
    auto& d = m_buffer.data_ptr();
    // m_quietData is kNoStorage unless the buffer held bytes in storage of its own when the
    // assembler last left it. That storage may have been shared with a copy or reallocated in
    // place since.
    const qsizetype size = d.size;
    if (d.ptr != m_quietData || size != m_scanned)
        return false;
    const auto* header = d.d_ptr();
    if (header == nullptr || header->needsDetach() || m_quietOffset + size >= header->alloc ||
        d.ptr[size - 1] != m_last)
        return false;
    const QuietKind kind = m_quietKinds[u];
    if (m_lead != 0) {
        if (kind == QuietKind::Other)
            return false;
        StepPair(u);
        m_lead = 0;
    } else if (kind == QuietKind::Single) {
        m_success.Restart();
        m_historyEnd.Restart();
    } else if (kind == QuietKind::Lead) {
        m_lead = u;
    } else {
        return false;
    }
    // The byte and the terminating zero in one store; locals, so that the stores need not be
    // followed by reloads.
    const auto pair = static_cast<quint16>(qToLittleEndian<quint16>(u));
    std::memcpy(d.ptr + size, &pair, sizeof pair);
    d.size = size + 1;
    m_scanned = size + 1;
    m_last = static_cast<char>(u);
    return true;
}

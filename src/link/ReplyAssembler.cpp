#include "link/ReplyAssembler.h"

#include <QtEndian>
#include <algorithm>
#include <bit>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// What a byte is to FeedRun's scan (bits of CReplyAssembler::m_runKinds).
constexpr unsigned char kRunLead = 1;        // a lead byte: it and the next byte are one character
constexpr unsigned char kRunStop = 2;        // "?" or "$": the character reports something
constexpr unsigned char kRunMarkerStart = 4; // a character this byte begins may begin a marker

// Bit 7 of each of the eight bytes of a word.
constexpr quint64 kHighBits = 0x8080808080808080ull;
constexpr quint64 kLowBits = 0x0101010101010101ull;

// Bit 7 set in the bytes of w that are c, exact up to the lowest such byte (a borrow only runs
// upwards from a byte that matched).
constexpr quint64 BytesEqual(quint64 w, unsigned char c) {
    const quint64 x = w ^ (kLowBits * c);
    return (x - kLowBits) & ~x & kHighBits;
}

// The first position from i on whose byte is one of the four, or size.
qsizetype FindCandidate(const unsigned char* data, qsizetype i, qsizetype size,
                        const std::array<unsigned char, 4>& c) {
#if defined(__SSE2__)
    const __m128i c0 = _mm_set1_epi8(static_cast<char>(c[0]));
    const __m128i c1 = _mm_set1_epi8(static_cast<char>(c[1]));
    const __m128i c2 = _mm_set1_epi8(static_cast<char>(c[2]));
    const __m128i c3 = _mm_set1_epi8(static_cast<char>(c[3]));
    for (; size - i >= 16; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
        const __m128i eq = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, c0), _mm_cmpeq_epi8(v, c1)),
                                        _mm_or_si128(_mm_cmpeq_epi8(v, c2), _mm_cmpeq_epi8(v, c3)));
        const unsigned found = static_cast<unsigned>(_mm_movemask_epi8(eq));
        if (found != 0)
            return i + std::countr_zero(found);
    }
#endif
    for (; size - i >= 8; i += 8) {
        quint64 w;
        std::memcpy(&w, data + i, sizeof w);
        w = qFromLittleEndian(w);
        const quint64 found =
            BytesEqual(w, c[0]) | BytesEqual(w, c[1]) | BytesEqual(w, c[2]) | BytesEqual(w, c[3]);
        if (found != 0)
            return i + std::countr_zero(found) / 8;
    }
    for (; i < size; ++i) {
        const unsigned char b = data[i];
        if (b == c[0] || b == c[1] || b == c[2] || b == c[3])
            return i;
    }
    return size;
}

// The character a received byte stands for: the zero byte goes into the buffer as a space.
constexpr unsigned char Stored(unsigned char byte) {
    return byte == 0 ? static_cast<unsigned char>(' ') : byte;
}

// The value of a two-byte character; one-byte characters keep their byte value (below 0x100).
constexpr unsigned PairValue(unsigned char lead, unsigned char trail) {
    return (static_cast<unsigned>(lead) << 8) | trail;
}

} // namespace

CReplyAssembler::CCharMatcher::CCharMatcher(const QByteArray& marker) {
    const auto* data = reinterpret_cast<const unsigned char*>(marker.constData());
    for (qsizetype i = 0; i < marker.size() && m_count < kMaxChars; ++m_count) {
        if (gbk::IsLeadByte(data[i]) && i + 1 < marker.size()) {
            m_chars[static_cast<size_t>(m_count)] = PairValue(data[i], data[i + 1]);
            i += 2;
        } else {
            m_chars[static_cast<size_t>(m_count)] = data[i];
            m_hasSingles = true;
            ++i;
        }
    }
    // m_fail[k]: the length of the longest proper border of the first k + 1 characters.
    for (int k = 1, border = 0; k < m_count; ++k) {
        while (border > 0 &&
               m_chars[static_cast<size_t>(k)] != m_chars[static_cast<size_t>(border)])
            border = m_fail[static_cast<size_t>(border - 1)];
        if (m_chars[static_cast<size_t>(k)] == m_chars[static_cast<size_t>(border)])
            ++border;
        m_fail[static_cast<size_t>(k)] = border;
    }
    Reset();
}

void CReplyAssembler::CCharMatcher::Reset() {
    m_state = 0;
    m_found = m_count == 0;
}

void CReplyAssembler::CCharMatcher::Advance(unsigned ch) {
    if (m_found)
        return;
    while (m_state > 0 && m_chars[static_cast<size_t>(m_state)] != ch)
        m_state = m_fail[static_cast<size_t>(m_state - 1)];
    if (m_chars[static_cast<size_t>(m_state)] == ch && ++m_state == m_count)
        m_found = true;
}

CReplyAssembler::CReplyAssembler(QByteArray& buffer)
    : m_buffer(buffer), m_success(protocol::SuccessMarker()),
      m_historyEnd(protocol::HistoryEndMarker()),
      m_quietKinds(!m_success.HasSingles() && !m_historyEnd.HasSingles()
                       ? reply_assembly::kQuietWithSingles
                       : reply_assembly::kQuietLeadsOnly) {
    for (int b = 0; b < 256; ++b) {
        const auto u = static_cast<unsigned char>(b);
        unsigned char kind = 0;
        if (gbk::IsLeadByte(u))
            kind |= kRunLead;
        if (u == static_cast<unsigned char>(protocol::kProbeMarker) ||
            u == static_cast<unsigned char>(protocol::kReplyEnd))
            kind |= kRunStop;
        m_runKinds[static_cast<size_t>(b)] = kind;
    }
    for (const CCharMatcher* matcher : {&m_success, &m_historyEnd}) {
        const unsigned first = matcher->FirstChar();
        if (first == CCharMatcher::kNoChar)
            continue;
        // A two-byte character is recognised by its lead byte; the scan checks it whole.
        const unsigned byte = first > 0xFF ? first >> 8 : first;
        m_runKinds[byte] |= kRunMarkerStart;
        if (first == ' ')
            m_runKinds[0] |= kRunMarkerStart;
    }
    // The bytes the scan may not pass over while both matchers wait: at most four, else it
    // looks at every character.
    int candidates = 0;
    for (int b = 0; b < 256; ++b) {
        if ((m_runKinds[static_cast<size_t>(b)] & (kRunStop | kRunMarkerStart)) == 0)
            continue;
        if (candidates < static_cast<int>(m_candidates.size()))
            m_candidates[static_cast<size_t>(candidates)] = static_cast<unsigned char>(b);
        ++candidates;
    }
    m_skipToCandidates = candidates > 0 && candidates <= static_cast<int>(m_candidates.size());
    for (int k = candidates; m_skipToCandidates && k < static_cast<int>(m_candidates.size()); ++k)
        m_candidates[static_cast<size_t>(k)] = m_candidates[0];
    Resync();
}

bool CReplyAssembler::ChangedElsewhere() const {
    if (m_buffer.size() != m_scanned)
        return true;
    return m_scanned > 0 &&
           (m_buffer.constData() != m_data || m_buffer.constData()[m_scanned - 1] != m_last);
}

void CReplyAssembler::StartOver() {
    m_lead = 0;
    m_hasProbe = false;
    m_hasEnd = false;
    m_success.Reset();
    m_historyEnd.Reset();
}

void CReplyAssembler::Resync() {
    StartOver();
    const auto* data = reinterpret_cast<const unsigned char*>(m_buffer.constData());
    for (qsizetype i = 0; i < m_buffer.size(); ++i)
        Classify(data[i]);
    Remember();
}

void CReplyAssembler::Remember() {
    m_scanned = m_buffer.size();
    m_data = m_buffer.constData();
    m_last = m_scanned > 0 ? m_buffer.constData()[m_scanned - 1] : char(0);
    // The quiet path needs a byte before the next one (a reply can only begin in an empty
    // buffer) and storage of the buffer's own; room and sharing it checks for each byte.
    auto& d = m_buffer.data_ptr();
    if (m_scanned > 0 && d.d_ptr() != nullptr) {
        m_quietData = d.ptr;
        m_quietOffset = d.freeSpaceAtBegin();
    } else {
        m_quietData = &reply_assembly::kNoStorage;
        m_quietOffset = 0;
    }
}

void CReplyAssembler::Classify(unsigned char byte) {
    if (m_lead != 0) {
        // A lead byte takes this byte as its trail, whatever it is.
        StepPair(byte);
        m_lead = 0;
        return;
    }
    if (gbk::IsLeadByte(byte)) {
        m_lead = byte;
        return;
    }
    m_hasProbe |= byte == static_cast<unsigned char>(protocol::kProbeMarker);
    m_hasEnd |= byte == static_cast<unsigned char>(protocol::kReplyEnd);
    m_success.Step(byte);
    m_historyEnd.Step(byte);
}

qsizetype CReplyAssembler::FeedRun(const char* data, qsizetype size, ReplyEvents& events) {
    events = ReplyEvents{};
    if (size <= 0)
        return 0;
    if (ChangedElsewhere())
        Resync();
    const auto* bytes = reinterpret_cast<const unsigned char*>(data);
    const unsigned char first = bytes[0];
    bool stopped = false;
    qsizetype taken = 1;
    if (m_hasProbe || m_hasEnd ||
        (m_scanned == 0 && (first == static_cast<unsigned char>(protocol::kDeletionDone) ||
                            first == static_cast<unsigned char>(protocol::kNoHistory)))) {
        // The first byte reports already: the buffer holds a "?" or "$" someone else put there,
        // or the byte is a one-byte reply on its own.
        Classify(Stored(first));
        stopped = true;
    } else {
        taken = ScanRun(bytes, size, stopped);
    }
    AppendRun(data, taken);
    Remember();
    if (stopped)
        Conclude(static_cast<char>(Stored(bytes[taken - 1])), events);
    return taken;
}

// Classifies bytes as Classify does, up to and including the first "?" or "$" that begins a
// character (stopped is then set), or all of them. The markers' matchers see only the characters
// that may go on with a match or begin one: the others would leave them as they are. While both
// matchers wait for such a character, the scan jumps from one candidate byte (m_candidates) to
// the next and works out from the lead bytes before it whether it begins a character.
qsizetype CReplyAssembler::ScanRun(const unsigned char* data, qsizetype size, bool& stopped) {
    qsizetype i = 0;
    if (m_lead != 0) {
        // The run begins with the trail of the buffer's last byte.
        if (!MatchersIdle() || (m_runKinds[m_lead] & kRunMarkerStart) != 0)
            StepPair(Stored(data[0]));
        m_lead = 0;
        i = 1;
    }
    // Invariant: a character begins at i.
    while (i < size) {
        if (m_skipToCandidates && MatchersIdle()) {
            const qsizetype p = FindCandidate(data, i, size, m_candidates);
            // A byte that is no lead byte ends a character, so the bytes between the last such
            // byte before p (or i) and p are lead bytes that pair up: p begins a character when
            // there is an even number of them.
            const qsizetype leads = LeadBytesBefore(data, i, p);
            if (p == size) {
                if (leads % 2 != 0)
                    m_lead = data[size - 1]; // its trail comes with the next run
                return size;
            }
            if (leads % 2 != 0) {
                i = p + 1; // p is a trail byte, so a character begins after it
                continue;
            }
            i = p;
        }
        i = StepCharAt(data, i, size, stopped);
        if (stopped)
            return i;
    }
    return size;
}

// Classifies the character that begins at i; returns where the next one begins.
qsizetype CReplyAssembler::StepCharAt(const unsigned char* data, qsizetype i, qsizetype size,
                                      bool& stopped) {
    const unsigned char byte = data[i];
    const unsigned char kind = m_runKinds[byte];
    const bool step = !MatchersIdle() || (kind & kRunMarkerStart) != 0;
    if ((kind & kRunLead) != 0) {
        if (i + 1 == size) {
            m_lead = byte; // its trail comes with the next run
            return size;
        }
        if (step)
            StepChar((static_cast<unsigned>(byte) << 8) | Stored(data[i + 1]));
        return i + 2;
    }
    const unsigned char ch = Stored(byte);
    if (step)
        StepChar(ch);
    if ((kind & kRunStop) != 0) {
        m_hasProbe |= ch == static_cast<unsigned char>(protocol::kProbeMarker);
        m_hasEnd |= ch == static_cast<unsigned char>(protocol::kReplyEnd);
        stopped = true;
    }
    return i + 1;
}

qsizetype CReplyAssembler::LeadBytesBefore(const unsigned char* data, qsizetype from,
                                           qsizetype p) const {
    qsizetype j = p;
    while (j > from && (m_runKinds[data[j - 1]] & kRunLead) != 0)
        --j;
    return p - j;
}

void CReplyAssembler::AppendRun(const char* data, qsizetype size) {
    const qsizetype start = m_buffer.size();
    m_buffer.append(data, size);
    if (std::memchr(data, 0, static_cast<size_t>(size)) != nullptr) {
        char* appended = m_buffer.data() + start;
        std::replace(appended, appended + size, '\0', ' ');
    }
}

ReplyEvents CReplyAssembler::FeedAnyByte(char c) {
    ReplyEvents events;
    if (ChangedElsewhere())
        Resync();
    m_buffer.append(c);
    Classify(static_cast<unsigned char>(c));
    Remember();
    // Without a "?" or a "$", only a first byte can complete a reply.
    if (m_hasProbe || m_hasEnd || m_scanned == 1)
        Conclude(c, events);
    return events;
}

void CReplyAssembler::Conclude(char c, ReplyEvents& events) {
    if (m_hasProbe) {
        events.probeAnswer = true;
        m_buffer.resize(0);
        StartOver();
        Remember();
        return;
    }
    // The one-byte replies count only as the whole buffer; they stay in it.
    const bool single = m_buffer.size() == 1;
    if (single && c == protocol::kDeletionDone) {
        events.deletionDone = true;
        events.reply = m_buffer;
    }
    if (single && c == protocol::kNoHistory) {
        events.noHistory = true;
        events.reply = m_buffer;
    }
    if (m_hasEnd) {
        events.textReply = true;
        events.success = m_success.Found();
        events.historyEnd = m_historyEnd.Found();
        // A copy of its own, so that the buffer keeps its storage for the next reply.
        events.reply = QByteArray(m_buffer.constData(), m_buffer.size());
        m_buffer.resize(0);
        StartOver();
    }
    Remember();
}

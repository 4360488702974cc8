#include "link/ReplyAssembler.h"

#include "link/Protocol.h"
#include "text/GbkText.h"

#include <algorithm>
#include <cstring>

namespace {

// The character a received byte stands for: the zero byte goes into the buffer as a space.
constexpr unsigned char Stored(unsigned char byte) {
    return byte == 0 ? static_cast<unsigned char>(' ') : byte;
}

constexpr unsigned char Byte(char c) {
    return static_cast<unsigned char>(c);
}

} // namespace

CReplyAssembler::CCharMatcher::CCharMatcher(const QByteArray& marker) {
    const auto* data = reinterpret_cast<const unsigned char*>(marker.constData());
    for (qsizetype i = 0; i < marker.size() && m_count < kMaxChars; ++m_count) {
        const bool pair = gbk::IsLeadByte(data[i]) && i + 1 < marker.size();
        m_chars[static_cast<size_t>(m_count)] =
            pair ? (unsigned(data[i]) << 8) | data[i + 1] : data[i];
        i += pair ? 2 : 1;
    }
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

void CReplyAssembler::CCharMatcher::Step(unsigned ch) {
    if (m_found)
        return;
    while (m_state > 0 && m_chars[static_cast<size_t>(m_state)] != ch)
        m_state = m_fail[static_cast<size_t>(m_state - 1)];
    if (m_chars[static_cast<size_t>(m_state)] == ch && ++m_state == m_count)
        m_found = true;
}

CReplyAssembler::CReplyAssembler(QByteArray& buffer)
    : m_buffer(buffer), m_success(protocol::SuccessMarker()),
      m_historyEnd(protocol::HistoryEndMarker()) {
    // Bytes already in the buffer carry the character state on (a lead byte awaiting its
    // trail, a marker begun); what they would have reported is past.
    const auto* held = reinterpret_cast<const unsigned char*>(m_buffer.constData());
    for (qsizetype i = 0; i < m_buffer.size(); ++i)
        Classify(held[i], i == 0);
}

void CReplyAssembler::Clear() {
    m_buffer.clear();
    StartOver();
}

void CReplyAssembler::StartOver() {
    m_lead = 0;
    m_success.Reset();
    m_historyEnd.Reset();
}

bool CReplyAssembler::Classify(unsigned char byte, bool first) {
    if (m_lead != 0) {
        // A lead byte takes this byte as its trail, whatever it is.
        const unsigned ch = (m_lead << 8) | byte;
        m_lead = 0;
        m_success.Step(ch);
        m_historyEnd.Step(ch);
        return false;
    }
    if (gbk::IsLeadByte(byte)) {
        m_lead = byte;
        return false;
    }
    m_success.Step(byte);
    m_historyEnd.Step(byte);
    return byte == Byte(protocol::kProbeMarker) || byte == Byte(protocol::kReplyEnd) ||
           (first && (byte == Byte(protocol::kDeletionDone) || byte == Byte(protocol::kNoHistory)));
}

ReplyEvents CReplyAssembler::Feed(unsigned char byte) {
    const unsigned char c = Stored(byte);
    const bool first = m_buffer.isEmpty();
    m_buffer.append(static_cast<char>(c));
    return Classify(c, first) ? Conclude(c) : ReplyEvents{};
}

qsizetype CReplyAssembler::FeedRun(const char* data, qsizetype size, ReplyEvents& events) {
    events = ReplyEvents{};
    const auto* bytes = reinterpret_cast<const unsigned char*>(data);
    const bool empty = m_buffer.isEmpty();
    qsizetype taken = 0;
    bool reports = false;
    while (taken < size && !reports) {
        reports = Classify(Stored(bytes[taken]), empty && taken == 0);
        ++taken;
    }
    // The bytes go in together; a zero byte goes in as a space.
    const qsizetype start = m_buffer.size();
    m_buffer.append(data, taken);
    if (std::memchr(data, 0, static_cast<size_t>(taken)) != nullptr) {
        char* appended = m_buffer.data() + start;
        std::replace(appended, appended + taken, '\0', ' ');
    }
    if (reports)
        events = Conclude(Stored(bytes[taken - 1]));
    return taken;
}

ReplyEvents CReplyAssembler::Conclude(unsigned char last) {
    ReplyEvents events;
    if (last == Byte(protocol::kProbeMarker)) {
        events.probeAnswer = true;
        m_buffer.resize(0);
        StartOver();
    } else if (last == Byte(protocol::kReplyEnd)) {
        events.textReply = true;
        events.success = m_success.Found();
        events.historyEnd = m_historyEnd.Found();
        // A copy of its own, so that the buffer keeps its storage for the next reply.
        events.reply = QByteArray(m_buffer.constData(), m_buffer.size());
        m_buffer.resize(0);
        StartOver();
    } else {
        // "E" or "H" as the whole buffer: reported, and kept.
        events.deletionDone = last == Byte(protocol::kDeletionDone);
        events.noHistory = last == Byte(protocol::kNoHistory);
        events.reply = m_buffer;
    }
    return events;
}

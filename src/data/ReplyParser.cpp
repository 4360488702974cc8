#include "data/ReplyParser.h"

#include "common/MessageTexts.h"
#include "common/ProgramState.h"
#include "data/RecordStore.h"
#include "data/Records.h"
#include "link/Protocol.h"
#include "text/GbkText.h"

#include <cstring>
#include <utility>

namespace {

// Labels of a record reply, GBK, as two-byte character values. A value begins 10 bytes after
// the first byte of its label: the label's 4 bytes and the 6 bytes of colon and padding.
constexpr unsigned kWave = 0xB2A8;                       // "波"
constexpr unsigned kLength = 0xB3A4;                     // "长" ("波长", wavelength)
constexpr unsigned kLinear1 = 0xCFDF, kLinear2 = 0xD0D4; // "线性"
constexpr unsigned kLog1 = 0xB6D4, kLog2 = 0xCAFD;       // "对数"
constexpr unsigned kTime1 = 0xCAB1, kTime2 = 0xBCE4;     // "时间"
constexpr qsizetype kValueOffset = 10;
constexpr QByteArrayView kEmptySlot("00/00/00");

// Where the labels first begin in a reply (-1 when absent), found in one walk over its
// characters: the same positions as a search for each label that only matches where a
// character begins.
struct LabelPositions {
    qsizetype wave = -1; // "波" alone
    qsizetype wavelength = -1;
    qsizetype linear = -1;
    qsizetype log = -1;
    qsizetype time = -1;
    bool historyEnd = false;
};

LabelPositions FindLabels(QByteArrayView r) {
    LabelPositions at;
    const auto* d = reinterpret_cast<const unsigned char*>(r.data());
    const qsizetype n = r.size();
    const QByteArray& end = protocol::HistoryEndMarker();
    const auto endFirst = static_cast<unsigned char>(end[0]);
    const auto setOnce = [](qsizetype& pos, qsizetype i) {
        if (pos < 0)
            pos = i;
    };
    for (qsizetype i = 0; i + 1 < n; i += gbk::IsLeadByte(d[i]) ? 2 : 1) {
        if (!gbk::IsLeadByte(d[i]))
            continue;
        const unsigned ch = (unsigned(d[i]) << 8) | d[i + 1];
        const unsigned next = i + 3 < n ? (unsigned(d[i + 2]) << 8) | d[i + 3] : 0;
        if (ch == kWave) {
            setOnce(at.wave, i);
            if (next == kLength)
                setOnce(at.wavelength, i);
        } else if (ch == kLinear1 && next == kLinear2) {
            setOnce(at.linear, i);
        } else if (ch == kLog1 && next == kLog2) {
            setOnce(at.log, i);
        } else if (ch == kTime1 && next == kTime2) {
            setOnce(at.time, i);
        } else if (d[i] == endFirst && r.sliced(i).startsWith(end)) {
            at.historyEnd = true;
        }
    }
    return at;
}

// The reply from the value of a label on (a view, the reply from that byte to its end). A
// missing label has the position -1, so the value is taken from index 9: nothing in a record
// reply is validated.
QByteArrayView ValueText(QByteArrayView r, qsizetype labelPos) {
    const qsizetype p = labelPos + kValueOffset;
    return p >= r.size() ? QByteArrayView() : r.sliced(p);
}

QByteArray Wavelength(QByteArrayView r, const LabelPositions& at) {
    return gbk::CutBeforeView(ValueText(r, at.wavelength), "nm").toByteArray();
}

QByteArray LogPower(QByteArrayView r, const LabelPositions& at) {
    return gbk::CutBeforeView(ValueText(r, at.log), "dBm").toByteArray();
}

// The time text as the meter wrote it, up to the CR.
QByteArrayView RawTime(QByteArrayView r, const LabelPositions& at) {
    return gbk::CutBeforeView(ValueText(r, at.time), "\r");
}

QByteArray TestTime(QByteArrayView rawTime) {
    QByteArray t(rawTime.size() + 2, Qt::Uninitialized);
    t[0] = '2';
    t[1] = '0';
    if (!rawTime.isEmpty())
        std::memcpy(t.data() + 2, rawTime.data(), static_cast<size_t>(rawTime.size()));
    return gbk::TrimmedRight(t);
}

// The linear power up to and including its unit's "W"; empty without a "W". History records
// write a leading "0" that the list does not show, so there the first byte goes when it is "0".
QByteArray LinearPower(QByteArrayView r, const LabelPositions& at, bool dropLeadingZero) {
    const QByteArrayView l = ValueText(r, at.linear);
    const qsizetype w = gbk::FindByWalk(l, "W");
    if (w < 0)
        return QByteArray();
    if (dropLeadingZero && l.startsWith('0'))
        return l.sliced(1, w).toByteArray();
    return l.first(w + 1).toByteArray();
}

} // namespace

CReplyParser::CReplyParser(CRecordStore& store, IReplyParserHost& host, const CPageTexts& texts)
    : m_store(store), m_host(host), m_texts(texts) {}

void CReplyParser::HandOver(const QByteArray& reply) {
    ++m_pending;
    if (!m_queue.empty() && m_queue.back().reply == reply) {
        ++m_queue.back().count;
        return;
    }
    m_queue.push_back({reply, 1});
}

void CReplyParser::OnReplyReady() {
    if (m_queue.empty())
        return;
    // Taken off the queue before parsing: a message box of this parse may run a nested loop
    // that delivers the next WM_REPLY_READY, which must find the next reply.
    Waiting& oldest = m_queue.front();
    const QByteArray reply = oldest.reply;
    if (--oldest.count == 0)
        m_queue.pop_front();
    --m_pending;
    Parse(reply);
}

void CReplyParser::Parse(const QByteArray& reply) {
    if (reply.size() == 1 && reply[0] == protocol::kDeletionDone)
        m_host.ShowPageMessage(m_texts.m_strMsgDeleted);
    switch (g_nReadMode) {
    case READ_REALTIME:
        ParseRealTime(reply);
        break;
    case READ_HISTORY:
        ParseHistory(reply);
        break;
    case READ_CLOCK:
        m_host.HandleClockResult(reply);
        ClosingStep();
        break;
    default:
        ClosingStep();
        break;
    }
}

void CReplyParser::ParseRealTime(const QByteArray& r) {
    const LabelPositions at = FindLabels(r);
    if (at.wave < 0)
        return;
    const int row = InsertRecordRow();
    m_store.SetCellText(row, COL_WAVELENGTH, Wavelength(r, at));
    m_store.SetCellText(row, COL_LINEAR, LinearPower(r, at, false));
    m_store.SetCellText(row, COL_LOG, LogPower(r, at));
    m_store.SetCellText(row, COL_TEST_TIME, TestTime(RawTime(r, at)));
    ++g_nRecordCount;
    ClosingStep();
}

void CReplyParser::ParseHistory(const QByteArray& r) {
    if (r.size() == 1 && r[0] == protocol::kNoHistory) {
        m_host.ShowPageMessage(m_texts.m_strMsgNoData);
        return;
    }
    const LabelPositions at = FindLabels(r);
    if (at.historyEnd) {
        m_host.ShowPageMessage(m_texts.m_strMsgHistoryEnd);
        return;
    }
    if (at.wave < 0)
        return;
    const QByteArrayView rawTime = RawTime(r, at);
    const bool emptySlot = gbk::FindByWalk(rawTime, kEmptySlot) >= 0;
    m_historySlots.push_back(emptySlot);
    if (emptySlot)
        return; // an empty record slot of the meter
    const int row = InsertRecordRow();
    m_store.SetCellText(row, COL_TEST_TIME, TestTime(rawTime));
    m_store.SetCellText(row, COL_WAVELENGTH, Wavelength(r, at));
    m_store.SetCellText(row, COL_LINEAR, LinearPower(r, at, true));
    m_store.SetCellText(row, COL_LOG, LogPower(r, at));
    ++g_nRecordCount;
    ClosingStep();
}

int CReplyParser::InsertRecordRow() {
    // The store clamps the index to its rows; the cells go into the row it really inserted.
    return m_store.InsertRow(g_nRecordCount, QByteArray::number(g_nRecordCount + 1));
}

void CReplyParser::ClosingStep() {
    if (m_store.RowCount() > 0)
        m_host.EnsureLastRowVisible();
}

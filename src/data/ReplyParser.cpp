#include "data/ReplyParser.h"

#include "data/RecordStore.h"
#include "data/Records.h"
#include "link/LinkGlobals.h"
#include "link/MessageTexts.h"
#include "link/Protocol.h"
#include "text/GbkText.h"

#include <utility>

namespace {

// Labels of a record reply, GBK. A value begins 10 bytes after the first byte of its label:
// the label's 4 bytes and the 6 bytes of colon and padding after it.
constexpr QByteArrayView kWaveChar("\xB2\xA8", 2);            // "波"
constexpr QByteArrayView kWaveLabel("\xB2\xA8\xB3\xA4", 4);   // "波长"
constexpr QByteArrayView kLinearLabel("\xCF\xDF\xD0\xD4", 4); // "线性"
constexpr QByteArrayView kLogLabel("\xB6\xD4\xCA\xFD", 4);    // "对数"
constexpr QByteArrayView kTimeLabel("\xCA\xB1\xBC\xE4", 4);   // "时间"
constexpr qsizetype kValueOffset = 10;
constexpr QByteArrayView kEmptySlot("00/00/00");

// The reply from the value of a label on. A missing label has the position -1, so the value is
// taken from index 9: nothing in a record reply is validated.
QByteArray ValueText(const QByteArray& r, QByteArrayView label) {
    return gbk::From(r, gbk::Find(r, label) + kValueOffset);
}

QByteArray Wavelength(const QByteArray& r) {
    return gbk::CutBefore(ValueText(r, kWaveLabel), "nm");
}

QByteArray LogPower(const QByteArray& r) {
    return gbk::CutBefore(ValueText(r, kLogLabel), "dBm");
}

// The time text as the meter wrote it, up to the CR.
QByteArray RawTime(const QByteArray& r) {
    return gbk::CutBefore(ValueText(r, kTimeLabel), "\r");
}

QByteArray TestTime(const QByteArray& rawTime) {
    return gbk::TrimmedRight("20" + rawTime);
}

// The linear power up to and including its unit's "W"; empty without a "W". History records
// write a leading "0" that the list does not show, so there the first byte goes when it is "0".
QByteArray LinearPower(const QByteArray& r, bool dropLeadingZero) {
    const QByteArray l = ValueText(r, kLinearLabel);
    const qsizetype w = gbk::Find(l, "W");
    if (w < 0)
        return QByteArray();
    if (dropLeadingZero && l.startsWith('0'))
        return gbk::Mid(l, 1, w);
    return l.left(w + 1);
}

} // namespace

CReplyParser::CReplyParser(CRecordStore& store, IReplyParserHost& host, const CPageTexts& texts)
    : m_store(store), m_host(host), m_texts(texts) {}

void CReplyParser::HandOver(const QByteArray& reply) {
    m_queue.push_back(reply);
}

void CReplyParser::OnReplyReady() {
    if (m_queue.empty())
        return;
    // Taken off the queue before parsing: a message box of this parse may run a nested loop
    // that delivers the next WM_REPLY_READY, which must find the next reply.
    const QByteArray reply = std::move(m_queue.front());
    m_queue.pop_front();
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
    if (!gbk::Contains(r, kWaveChar))
        return;
    const int row = InsertRecordRow();
    m_store.SetCellText(row, COL_WAVELENGTH, Wavelength(r));
    m_store.SetCellText(row, COL_LINEAR, LinearPower(r, false));
    m_store.SetCellText(row, COL_LOG, LogPower(r));
    m_store.SetCellText(row, COL_TEST_TIME, TestTime(RawTime(r)));
    ++g_nRecordCount;
    ClosingStep();
}

void CReplyParser::ParseHistory(const QByteArray& r) {
    if (r.size() == 1 && r[0] == protocol::kNoHistory) {
        m_host.ShowPageMessage(m_texts.m_strMsgNoData);
        return;
    }
    if (gbk::Contains(r, protocol::HistoryEndMarker())) {
        m_host.ShowPageMessage(m_texts.m_strMsgHistoryEnd);
        return;
    }
    if (!gbk::Contains(r, kWaveChar))
        return;
    const QByteArray rawTime = RawTime(r);
    if (gbk::Contains(rawTime, kEmptySlot))
        return; // an empty record slot of the meter
    const int row = InsertRecordRow();
    m_store.SetCellText(row, COL_TEST_TIME, TestTime(rawTime));
    m_store.SetCellText(row, COL_WAVELENGTH, Wavelength(r));
    m_store.SetCellText(row, COL_LINEAR, LinearPower(r, true));
    m_store.SetCellText(row, COL_LOG, LogPower(r));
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

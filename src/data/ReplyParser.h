#pragma once
// The reply parser of the text data page: every completed reply text is handed over, waits in
// order, and is parsed by the read mode (g_nReadMode) into a row of the record store, a
// confirmation, or nothing.
//
// Thread ownership: UI thread only.
#include <QByteArray>
#include <deque>
#include <vector>

class CRecordStore;

// What parsing does outside the store; the text data page implements it.
class IReplyParserHost {
public:
    virtual ~IReplyParserHost() = default;
    // A modal box of the page (caption m_strMsgCaption, OK button); may run a nested event loop.
    virtual void ShowPageMessage(const QByteArray& gbkText) = 0;
    // The closing step: make the last row entirely visible (the page may coalesce it).
    virtual void EnsureLastRowVisible() = 0;
    // READ_CLOCK: the clock result handling (success message or the dialog again).
    virtual void HandleClockResult(const QByteArray& reply) = 0;
};

struct CPageTexts;

class CReplyParser {
public:
    CReplyParser(CRecordStore& store, IReplyParserHost& host, const CPageTexts& texts);

    // The link controller hands over a copy of each completed reply.
    void HandOver(const QByteArray& reply);
    // WM_REPLY_READY: parse the oldest reply not parsed yet (nothing when none waits).
    void OnReplyReady();
    // Parse one reply now (used by OnReplyReady and by tests).
    void Parse(const QByteArray& reply);

    size_t Pending() const { return m_pending; }

    // The meter's record slots parsed in READ_HISTORY since the last reset, in order: true for
    // an empty slot (which gives no row). The meter deletes by slot, the rows leave the empty
    // ones out: the command-line program maps a row to its slot with them.
    const std::vector<bool>& HistorySlots() const { return m_historySlots; }
    void ResetHistorySlots() { m_historySlots.clear(); }

private:
    void ParseRealTime(const QByteArray& r);
    void ParseHistory(const QByteArray& r);
    // Inserts the next record row (its No. in column 0) and returns the index it took.
    int InsertRecordRow();
    void ClosingStep();

    CRecordStore& m_store;
    IReplyParserHost& m_host;
    const CPageTexts& m_texts;
    // The replies waiting, oldest first; a reply handed over again right after itself (a flood
    // of "$", say) only counts up, so that replies that give no row take no memory each.
    struct Waiting {
        QByteArray reply;
        size_t count;
    };
    std::deque<Waiting> m_queue;
    size_t m_pending = 0;
    std::vector<bool> m_historySlots;
};

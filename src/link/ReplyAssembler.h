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
#include <QByteArray>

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
    void Resync();

    QByteArray& m_buffer;
    qsizetype m_scanned = 0;        // bytes of the buffer already classified
    bool m_pendingTrail = false;    // the last scanned byte was a lead byte
    int m_successMatch = 0;         // state of the incremental "成功" search
    int m_historyEndMatch = 0;      // state of the incremental end-marker search
    bool m_hasSuccess = false;
    bool m_hasHistoryEnd = false;
};

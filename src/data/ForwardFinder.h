#pragma once
// Repeated searches of one pattern in one GBK text from a start that only moves forward, as the
// file readers do when they cut record after record off the front of the text.
//
// Find(from) gives exactly gbk::Find(text, pattern, from): the first match that begins at a
// character start, with the character starts counted from `from`. Where the starts of two walks
// differ they agree again after the first byte that is not a lead byte, so the answer is made
// of two parts: a match inside the run of lead bytes that begins at `from` (every second byte is
// a character start there), or the first match on the common walk after that run. Both parts are
// remembered, so a series of calls with non-decreasing `from` costs time linear in the text,
// whatever the text holds. A call with a smaller `from` than before is still answered correctly.
//
// Thread ownership: none; an instance is used by one thread at a time.
#include <QByteArrayView>

class CForwardFinder {
public:
    // Both views must outlive the finder.
    CForwardFinder(QByteArrayView text, QByteArrayView pattern);

    qsizetype Find(qsizetype from);

private:
    qsizetype FirstNonLead(qsizetype from);
    qsizetype FindInLeadRun(qsizetype from, qsizetype runEnd);
    qsizetype FindOnCommonWalk(qsizetype from);

    QByteArrayView m_text;
    QByteArrayView m_pattern;

    // First byte at or after m_scanFrom that is not a lead byte (m_scanEnd, or the text size).
    qsizetype m_scanFrom = -1;
    qsizetype m_scanEnd = -1;

    // Per parity of `from`: the first match of that parity in [from, runEnd] of one lead run.
    struct RunMemo {
        qsizetype runEnd = -1;
        qsizetype from = -1;
        qsizetype match = -1;
    };
    RunMemo m_run[2];

    // gbk::Find(text, pattern, m_commonFrom), where m_commonFrom follows a non-lead byte.
    qsizetype m_commonFrom = -1;
    qsizetype m_commonMatch = -1;
};

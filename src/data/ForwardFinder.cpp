#include "data/ForwardFinder.h"

#include "text/GbkText.h"

#include <algorithm>

CForwardFinder::CForwardFinder(QByteArrayView text, QByteArrayView pattern)
    : m_text(text), m_pattern(pattern) {}

qsizetype CForwardFinder::Find(qsizetype from) {
    if (from < 0)
        from = 0;
    const qsizetype n = m_text.size();
    if (from > n)
        return -1;
    if (m_pattern.isEmpty())
        return from;
    // The bytes [from, runEnd) are lead bytes: the walk from `from` stops on every second one.
    const qsizetype runEnd = FirstNonLead(from);
    const qsizetype inRun = FindInLeadRun(from, runEnd);
    if (inRun >= 0)
        return inRun;
    // Whether the walk stopped on the byte at runEnd or stepped over it, it goes on at runEnd + 1,
    // where every walk that began at or before runEnd goes on too.
    if (runEnd >= n)
        return -1;
    return FindOnCommonWalk(runEnd + 1);
}

qsizetype CForwardFinder::FirstNonLead(qsizetype from) {
    if (m_scanFrom >= 0 && m_scanFrom <= from && from <= m_scanEnd)
        return m_scanEnd;
    const auto* data = reinterpret_cast<const unsigned char*>(m_text.data());
    const qsizetype n = m_text.size();
    qsizetype end = from;
    while (end < n && gbk::IsLeadByte(data[end]))
        ++end;
    m_scanFrom = from;
    m_scanEnd = end;
    return end;
}

qsizetype CForwardFinder::FindInLeadRun(qsizetype from, qsizetype runEnd) {
    RunMemo& memo = m_run[from & 1];
    if (memo.runEnd == runEnd && memo.from >= 0 && memo.from <= from &&
        (memo.match < 0 || memo.match >= from))
        return memo.match;
    // Only matches that begin at or before runEnd belong to the run; look no further.
    const qsizetype windowEnd = std::min(m_text.size(), runEnd + m_pattern.size());
    const QByteArrayView window = m_text.first(windowEnd);
    qsizetype match = -1;
    for (qsizetype p = from;;) {
        const qsizetype q = window.indexOf(m_pattern, p);
        if (q < 0 || q > runEnd)
            break;
        if (((q - from) & 1) == 0) {
            match = q;
            break;
        }
        p = q + 1;
    }
    memo = RunMemo{runEnd, from, match};
    return match;
}

qsizetype CForwardFinder::FindOnCommonWalk(qsizetype from) {
    // A later start on the common walk lies on the walk of the earlier one, so the earlier
    // answer holds as long as it does not lie behind the new start.
    if (m_commonFrom >= 0 && m_commonFrom <= from && (m_commonMatch < 0 || m_commonMatch >= from))
        return m_commonMatch;
    m_commonFrom = from;
    m_commonMatch = gbk::Find(m_text, m_pattern, from);
    return m_commonMatch;
}

/*
 * Searches, cuts and trims GBK byte strings without splitting a double-byte character by mistake.
 * A trail byte can look like ASCII, so searching and right-trimming walk forward from a known
 * character start, one or two bytes at a time. The cutting functions clamp their positions first,
 * and the cut-before pair builds on the two searches. The view variants point into the caller's
 * bytes, which must outlive them.
 */
#include "text/GbkText.h"

#include <cstring>

namespace gbk {
namespace {

bool IsSpace(unsigned char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

} // namespace

// Example: in 81 41 41 the search for 41 first hits offset 1, but the walk goes from 0 to 2, so
// that hit is a trail byte. The search resumes at 2, where both agree, and 2 is returned.
qsizetype Find(QByteArrayView t, QByteArrayView m, qsizetype from) {
    if (from < 0)
        from = 0;
    const qsizetype n = t.size();
    if (from > n)
        return -1;
    if (m.isEmpty())
        return from;
    const auto* data = reinterpret_cast<const unsigned char*>(t.data());
    // `boundary` walks the character starts; a candidate from the fast byte search is accepted
    // only when the walk lands exactly on it.
    qsizetype boundary = from;
    qsizetype searchFrom = from;
    while (true) {
        const qsizetype candidate = t.indexOf(m, searchFrom);
        if (candidate < 0)
            return -1;
        // `boundary` never moves back, so repeated rejected candidates do not rescan the text. It
        // passes a candidate by one byte at most.
        while (boundary < candidate)
            boundary += IsLeadByte(data[boundary]) ? 2 : 1;
        if (boundary == candidate)
            return candidate;
        // The candidate starts at a trail byte; go on from the character after it.
        searchFrom = boundary;
    }
}

qsizetype FindByWalk(QByteArrayView t, QByteArrayView m) {
    const qsizetype n = t.size();
    const qsizetype len = m.size();
    if (len == 0)
        return 0;
    const auto* data = reinterpret_cast<const unsigned char*>(t.data());
    // Reading m[0] relies on the return for an empty m above.
    const auto first = static_cast<unsigned char>(m[0]);
    // The condition keeps both reads inside t. A lead byte in last place moves c to n + 1, which
    // simply ends the loop.
    for (qsizetype c = 0; c + len <= n; c += IsLeadByte(data[c]) ? 2 : 1) {
        if (data[c] == first && std::memcmp(data + c, m.data(), static_cast<size_t>(len)) == 0)
            return c;
    }
    return -1;
}

QByteArrayView FromView(QByteArrayView t, qsizetype p) {
    if (p < 0)
        p = 0;
    if (p >= t.size())
        return QByteArrayView();
    return t.sliced(p);
}

QByteArrayView MidView(QByteArrayView t, qsizetype p, qsizetype n) {
    if (p < 0)
        p = 0;
    if (n < 0)
        n = 0;
    if (p >= t.size() || n == 0)
        return QByteArrayView();
    // Comparing n with the bytes left avoids computing p + n, which could overflow for a huge n.
    return t.sliced(p, qMin(n, t.size() - p));
}

QByteArrayView CutBeforeView(QByteArrayView t, QByteArrayView m) {
    const qsizetype pos = FindByWalk(t, m);
    return pos < 0 ? QByteArrayView() : t.first(pos);
}

QByteArray From(const QByteArray& t, qsizetype p) {
    if (p < 0)
        p = 0;
    if (p >= t.size())
        return QByteArray();
    return t.mid(p);
}

QByteArray Mid(const QByteArray& t, qsizetype p, qsizetype n) {
    if (p < 0)
        p = 0;
    if (n < 0)
        n = 0;
    if (p >= t.size() || n == 0)
        return QByteArray();
    return t.mid(p, qMin(n, t.size() - p));
}

QByteArray CutBefore(const QByteArray& t, QByteArrayView m) {
    const qsizetype pos = Find(t, m);
    if (pos < 0)
        return QByteArray();
    return t.left(pos);
}

// The walk cannot start from the end, where a space may be a trail byte. For 41 81 20 20, the pair
// 81 20 sets `end` to 3 and the last 20 leaves it there, so three bytes remain.
QByteArray TrimmedRight(const QByteArray& t) {
    const auto* data = reinterpret_cast<const unsigned char*>(t.constData());
    const qsizetype n = t.size();
    qsizetype end = 0; // end of the last character that is not white space
    for (qsizetype i = 0; i < n;) {
        if (IsLeadByte(data[i])) {
            // A lead byte without a trail at the end counts as a character and is kept.
            i = qMin(i + 2, n);
            end = i;
        } else {
            if (!IsSpace(data[i]))
                end = i + 1;
            ++i;
        }
    }
    return end == n ? t : t.left(end);
}

QByteArray Trimmed(const QByteArray& t) {
    const QByteArray right = TrimmedRight(t);
    qsizetype begin = 0;
    // No lead-byte check is needed: white space is one byte long, so each step lands on a
    // character start, and a lead byte stops the loop.
    while (begin < right.size() && IsSpace(static_cast<unsigned char>(right[begin])))
        ++begin;
    return begin == 0 ? right : right.mid(begin);
}

} // namespace gbk

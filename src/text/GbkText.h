#pragma once
// Text operations on GBK byte strings. All counts are bytes. A byte 0x81-0xFE begins a
// double-byte character and always takes the next byte as its trail, whatever that byte is;
// a match never begins at a trail byte.
#include <QByteArray>
#include <QByteArrayView>

namespace gbk {

constexpr bool IsLeadByte(unsigned char c) {
    return c >= 0x81 && c <= 0xFE;
}

// Position of m in t, or -1. The search treats t as if it began at `from` (character
// boundaries are counted from there); `from` below 0 counts as 0. An empty m is found at `from`
// when `from` lies inside t or at its end.
qsizetype Find(QByteArrayView t, QByteArrayView m, qsizetype from = 0);

// The same result as Find(t, m) from one walk over the character starts: cheaper than a byte
// search followed by a walk for the short texts of one reply or record.
qsizetype FindByWalk(QByteArrayView t, QByteArrayView m);

// t contains m (at a character start).
inline bool Contains(QByteArrayView t, QByteArrayView m) {
    return Find(t, m) >= 0;
}

// The bytes of t from p to the end; p below 0 counts as 0; p at or past the end gives "".
QByteArray From(const QByteArray& t, qsizetype p);

// At most n bytes of t from p; p and n below 0 count as 0; never past the end.
QByteArray Mid(const QByteArray& t, qsizetype p, qsizetype n);

// The first (position of m in t) bytes of t, or "" when m does not occur.
QByteArray CutBefore(const QByteArray& t, QByteArrayView m);

// t without trailing white space (space, \t, \n, \v, \f, \r). The bytes of a double-byte
// character are never white space.
QByteArray TrimmedRight(const QByteArray& t);

// t without leading and trailing white space, with the same character rule.
QByteArray Trimmed(const QByteArray& t);

// The same operations on views, for readers that cut values without copying.
QByteArrayView FromView(QByteArrayView t, qsizetype p);
QByteArrayView MidView(QByteArrayView t, qsizetype p, qsizetype n);
// Cut before the first m found by FindByWalk; empty without m.
QByteArrayView CutBeforeView(QByteArrayView t, QByteArrayView m);

} // namespace gbk

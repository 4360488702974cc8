/*
 * Converts between GBK bytes and QString with iconv, after a shortcut for pure ASCII, which is the
 * same in both. Each direction loops: convert as much as possible, append the output, and on input
 * that cannot be converted add a replacement, step over it and reset. If iconv offers no such
 * conversion, the text goes through Latin-1 instead. The descriptors are per thread, so calls need
 * no lock.
 */
#include "text/GbkCodec.h"

#include <cerrno>
#include <iconv.h>
#include <vector>

namespace gbk {
namespace {

// One conversion descriptor per direction and thread, opened on first use.
class Converter {
public:
    Converter(const char* to, const char* from) : m_cd(iconv_open(to, from)) {}
    ~Converter() {
        if (Valid())
            iconv_close(m_cd);
    }
    // A copy would close the same descriptor a second time.
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    bool Valid() const { return m_cd != reinterpret_cast<iconv_t>(-1); }
    iconv_t Handle() const { return m_cd; }
    // With null buffers iconv returns the descriptor to its initial state, so nothing from an
    // earlier call or a bad byte affects what follows.
    void Reset() { iconv(m_cd, nullptr, nullptr, nullptr, nullptr); }

private:
    iconv_t m_cd;
};

// The byte order is named because the output is read directly as char16_t; plain "UTF-16" could
// also put a byte-order mark in front.
Converter& Decoder() {
    thread_local Converter c("UTF-16LE", "GBK");
    return c;
}

Converter& Encoder() {
    thread_local Converter c("GBK", "UTF-16LE");
    return c;
}

bool IsAscii(QByteArrayView bytes) {
    // Where char is signed, bytes from 0x80 up are negative, so the comparison needs the cast.
    for (char ch : bytes)
        if (static_cast<unsigned char>(ch) >= 0x80)
            return false;
    return true;
}

} // namespace

// For the bytes BF A8 BF the first round yields one character from BF A8 and stops at the lone BF
// with EINVAL; that byte becomes U+FFFD, giving two characters.
QString ToUnicode(QByteArrayView bytes) {
    if (IsAscii(bytes))
        return QString::fromLatin1(bytes.data(), bytes.size());
    Converter& conv = Decoder();
    if (!conv.Valid())
        return QString::fromLatin1(bytes.data(), bytes.size());
    conv.Reset();
    QString out;
    out.reserve(bytes.size());
    char* in = const_cast<char*>(bytes.data());
    size_t inLeft = static_cast<size_t>(bytes.size());
    // A GBK byte gives at most one UTF-16 unit, so one round normally has room enough.
    std::vector<char16_t> buf(static_cast<size_t>(bytes.size()) + 4);
    while (inLeft > 0) {
        char* outPtr = reinterpret_cast<char*>(buf.data());
        size_t outLeft = buf.size() * sizeof(char16_t);
        const size_t rc = iconv(conv.Handle(), &in, &inLeft, &outPtr, &outLeft);
        const size_t produced = (buf.size() * sizeof(char16_t) - outLeft) / sizeof(char16_t);
        out.append(reinterpret_cast<const QChar*>(buf.data()), static_cast<qsizetype>(produced));
        if (rc != static_cast<size_t>(-1))
            break;
        // iconv has already moved `in` past what it converted, and the output is saved, so the
        // next round starts with an empty buffer.
        if (errno == E2BIG)
            continue;
        // EILSEQ or EINVAL (a lead byte at the end): one replacement character per bad byte.
        out.append(QChar(QChar::ReplacementCharacter));
        ++in;
        --inLeft;
        conv.Reset();
    }
    return out;
}

// Skipping one unit at a time means that a surrogate pair, which GBK cannot hold, becomes two '?'.
QByteArray FromUnicode(const QString& text) {
    bool ascii = true;
    for (QChar ch : text)
        if (ch.unicode() >= 0x80) {
            ascii = false;
            break;
        }
    if (ascii)
        return text.toLatin1();
    Converter& conv = Encoder();
    if (!conv.Valid())
        return text.toLatin1();
    conv.Reset();
    QByteArray out;
    out.reserve(text.size() * 2);
    char* in = reinterpret_cast<char*>(const_cast<QChar*>(text.constData()));
    size_t inLeft = static_cast<size_t>(text.size()) * sizeof(QChar);
    // One UTF-16 unit needs at most two GBK bytes.
    std::vector<char> buf(static_cast<size_t>(text.size()) * 2 + 8);
    while (inLeft > 0) {
        char* outPtr = buf.data();
        size_t outLeft = buf.size();
        const size_t rc = iconv(conv.Handle(), &in, &inLeft, &outPtr, &outLeft);
        out.append(buf.data(), static_cast<qsizetype>(buf.size() - outLeft));
        if (rc != static_cast<size_t>(-1))
            break;
        if (errno == E2BIG)
            continue;
        // A character GBK cannot hold (or a lone surrogate): '?', skip one UTF-16 unit.
        out.append('?');
        in += sizeof(QChar);
        inLeft -= qMin(inLeft, sizeof(QChar));
        conv.Reset();
    }
    return out;
}

} // namespace gbk

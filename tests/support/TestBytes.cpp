/*
 * Turns text and numbers into the byte strings tests feed in, and byte strings back into
 * unambiguous ASCII.
 */
#include "TestBytes.h"

#include "text/GbkCodec.h"

#include <cstdio>

namespace testsupport {

QByteArray G(const char* utf8) {
    return gbk::FromUtf8(utf8);
}

QByteArray Bytes(std::initializer_list<int> values) {
    QByteArray out;
    for (int v : values)
        out.append(static_cast<char>(v));
    return out;
}

std::string Show(const QByteArray& bytes) {
    std::string out;
    for (char c : bytes) {
        // Without the cast a negative char such as B2 would be widened with its sign and print as
        // FFFFFFB2.
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x20 && u < 0x7F && u != '\\') {
            out += c;
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", u);
            out += hex;
        }
    }
    return out;
}

} // namespace testsupport

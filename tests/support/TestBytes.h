#pragma once
// Byte helpers the tests share: GBK bytes from UTF-8 text, bytes from their values, and bytes
// shown readably in failure messages.
#include <QByteArray>
#include <initializer_list>
#include <string>

namespace testsupport {

// The GBK encoding of a UTF-8 text.
QByteArray G(const char* utf8);
// Bytes from their values (0..255).
QByteArray Bytes(std::initializer_list<int> values);
// Printable ASCII as is, every other byte (and the backslash) as \xNN.
std::string Show(const QByteArray& bytes);

} // namespace testsupport

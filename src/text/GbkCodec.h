#pragma once
// GBK <-> Unicode conversion for the screen and for user input. The data path keeps GBK bytes;
// convert only where text is shown or typed. Never throws: bytes that are not valid GBK show
// as U+FFFD (the bytes themselves stay untouched in the data), and characters that GBK cannot
// hold become '?'.
#include <QByteArray>
#include <QString>

namespace gbk {

QString ToUnicode(QByteArrayView gbkBytes);
QByteArray FromUnicode(const QString& text);

// A GBK byte string from UTF-8 source text (for the built-in texts).
inline QByteArray FromUtf8(const char* utf8) { return FromUnicode(QString::fromUtf8(utf8)); }

} // namespace gbk

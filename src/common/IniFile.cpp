#include "common/IniFile.h"

#include "common/IniText.h"
#include "text/GbkText.h"

#include <QFile>
#include <QFileInfo>
#include <utility>

namespace {

// A configuration file larger than this is not read at all (treated like a failed allocation):
// the real file is a few dozen bytes, and a runaway file must not exhaust memory.
constexpr qint64 kMaxConfigBytes = qint64(64) * 1024 * 1024;

// The text with every LF that does not follow a CR turned into CR LF, so that a file saved by
// an editor that writes LF line ends reads exactly as one with CR LF. That includes a line
// ending in a lone GBK lead byte: the lookup's walk takes the added CR as that byte's trail
// byte, as it takes the CR of the same line in a CR LF file, so such a line runs on into the
// next one in both. Empty when nothing changes.
QByteArray WithCrLfLineEnds(QByteArrayView text) {
    qsizetype lone = 0;
    for (qsizetype i = 0; i < text.size(); ++i)
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))
            ++lone;
    if (lone == 0)
        return {};
    QByteArray out;
    out.reserve(text.size() + lone);
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))
            out.append('\r');
        out.append(text[i]);
    }
    return out;
}

} // namespace

QByteArray IniValueFromText(QByteArrayView text, QByteArrayView section, QByteArrayView key,
                            QByteArrayView defaultValue) {
    if (section.isEmpty() || key.isEmpty())
        return defaultValue.toByteArray();
    // Windows editors (Notepad) start a file saved as UTF-8 with a byte order mark; it is no part
    // of the first line.
    if (text.startsWith("\xEF\xBB\xBF"))
        text = text.sliced(3);
    const qsizetype zero = text.indexOf('\0');
    if (zero >= 0)
        text = text.first(zero);
    const QByteArray crLfText = WithCrLfLineEnds(text);
    if (!crLfText.isEmpty())
        text = crLfText;

    QByteArray header;
    header.reserve(section.size() + 4);
    header.append('[').append(section).append("]\r\n");
    const qsizetype headerPos = gbk::Find(text, header);
    if (headerPos < 0)
        return defaultValue.toByteArray();

    QByteArray needle;
    needle.reserve(key.size() + 1);
    needle.append(key).append('=');
    const qsizetype searchStart = headerPos + section.size() + 4;
    const qsizetype match = gbk::Find(text, needle, searchStart);
    if (match < 0)
        return defaultValue.toByteArray();

    const qsizetype lineEnd = gbk::Find(text, "\r\n", match + 1);
    if (lineEnd < 0)
        return defaultValue.toByteArray();
    const qsizetype valueStart = match + needle.size();
    if (lineEnd <= valueStart)
        return QByteArray();
    return text.sliced(valueStart, lineEnd - valueStart).toByteArray();
}

CIniFile::CIniFile(QString path) : m_path(std::move(path)) {}

CIniFile::~CIniFile() = default;

QByteArray CIniFile::ReadString(QByteArrayView section, QByteArrayView key,
                                QByteArrayView defaultValue) const {
    if (section.isEmpty() || key.isEmpty())
        return defaultValue.toByteArray();
    // Only regular files are read: opening a FIFO or a device of that name could block forever.
    const QFileInfo info(m_path);
    if (!info.isFile())
        return defaultValue.toByteArray();
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        return defaultValue.toByteArray();
    const qint64 length = file.size();
    if (length <= 0 || length > kMaxConfigBytes)
        return defaultValue.toByteArray();
    const QByteArray bytes = file.read(length);
    if (bytes.size() != length)
        return defaultValue.toByteArray(); // short read or read error
    return IniValueFromText(bytes, section, key, defaultValue);
}

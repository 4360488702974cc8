// Fuzzes the config.ini value lookup and the language classification.
// Input layout: byte 0 = section length, byte 1 = key length (each taken modulo 16), then the
// section bytes, the key bytes, and the rest is the file text. The text is also looked up with
// the real section and key.
#include "common/IniText.h"
#include "common/UiLanguage.h"

#include <QByteArray>
#include <QByteArrayView>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// The text as the reader reads it: every LF that does not follow a CR is a CR LF.
QByteArray AsCrLf(QByteArrayView text) {
    QByteArray out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))
            out.append('\r');
        out.append(text[i]);
    }
    return out;
}

// A found value is always a piece of the text before its first zero byte, as the reader reads
// it (a value may run over a line end that a lead byte hides, and so hold a CR added there).
void CheckValue(QByteArrayView text, const QByteArray& value, QByteArrayView defaultValue) {
    const qsizetype zero = text.indexOf('\0');
    const QByteArrayView visible = zero >= 0 ? text.first(zero) : text;
    if (value != defaultValue && !AsCrLf(visible).contains(value))
        std::abort();
    const UiLanguage language = ClassifyLanguage(value);
    if (language < LANG_CN_BRANDED || language > LANG_UNSET)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArrayView all(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    static constexpr QByteArrayView kDefault("\x01"
                                             "default");

    const QByteArray real = IniValueFromText(all, "config", "language", kDefault);
    CheckValue(all, real, kDefault);
    ClassifyLanguage(all);

    if (all.size() < 2)
        return 0;
    qsizetype sectionLen = static_cast<unsigned char>(all[0]) % 16;
    qsizetype keyLen = static_cast<unsigned char>(all[1]) % 16;
    QByteArrayView rest = all.sliced(2);
    sectionLen = qMin(sectionLen, rest.size());
    const QByteArrayView section = rest.first(sectionLen);
    rest = rest.sliced(sectionLen);
    keyLen = qMin(keyLen, rest.size());
    const QByteArrayView key = rest.first(keyLen);
    const QByteArrayView text = rest.sliced(keyLen);

    const QByteArray value = IniValueFromText(text, section, key, kDefault);
    CheckValue(text, value, kDefault);
    return 0;
}

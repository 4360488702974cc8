#pragma once
// The value lookup of config.ini applied to file contents already in memory. CIniFile::ReadString
// reads the file and hands its bytes to this function; tests and the fuzzer call it directly.
#include <QByteArray>
#include <QByteArrayView>

// The value of `key` found after the first "[section]" CR LF header of `text`, or defaultValue.
// The grammar is the file's own narrow one:
//  - a zero byte ends the text;
//  - an LF that does not follow a CR is read as CR LF, so LF line ends read exactly as CR LF;
//  - the header must be exactly "[", section, "]", CR, LF;
//  - from the byte after the header's CR LF, the first occurrence of key followed by "=" is the
//    match, wherever it is (inside a longer key, inside a value, in a later section);
//  - the value runs from the byte after the "=" up to the first CR LF found from the byte behind
//    the first character of the match; no CR LF there means no value;
//  - every search steps over GBK double-byte characters, counted from where the search starts.
// An empty section or key, or text without the header or the key, gives defaultValue. A CR LF
// that lies before the value's first byte (only possible when the key itself holds CR LF) gives
// the empty value.
QByteArray IniValueFromText(QByteArrayView text, QByteArrayView section, QByteArrayView key,
                            QByteArrayView defaultValue);

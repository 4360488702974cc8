/*
 * Checks how a value is looked up by section and key, both in text held in memory and through a
 * file on disk. One table of texts feeds two tests: the first compares IniValueFromText and
 * CIniFile::ReadString with the wanted value, the second turns the rows into LF-only copies and
 * expects the same result as for CR LF. The remaining tests deal with the file itself: the shipped
 * default, paths that cannot be read, rereading after a change, and values in GBK bytes. Each test
 * that writes files uses a temporary directory of its own.
 */
#include "common/IniFile.h"
#include "common/IniText.h"
#include "text/GbkCodec.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Writes `bytes` to `name` inside `dir` and returns the full path.
QString WriteFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile file(path);
    // Truncating lets a test write the same name twice and find only the second content, which the
    // rereading test relies on.
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    EXPECT_EQ(file.write(bytes), bytes.size());
    // The file is closed, and its buffer flushed, when the local QFile is destroyed on return. A
    // caller that reads the path afterwards sees all the bytes.
    return path;
}

// One lookup with its expected result. Text, section and key are raw bytes, since several rows
// hold GBK characters. The default in the table is "d", which no row has as a value, so a value
// that was found empty can be told from one that was not found.
struct Case {
    const char* name;
    QByteArray text;
    QByteArray section;
    QByteArray key;
    QByteArray defaultValue;
    QByteArray want;
};

// Helper for byte strings holding zero bytes.
template <size_t N> QByteArray Raw(const char (&s)[N]) {
    // N counts the zero that ends the literal, hence N - 1. Building a QByteArray from the bare
    // pointer would stop at the first zero byte, and a text that begins with one would come out
    // empty.
    return QByteArray(s, N - 1);
}

// The lookup grammar: each row goes through the in-memory lookup and, written to a file, through
// CIniFile::ReadString, which must agree.
const Case kCases[] = {
    {"plain", "[config]\r\nlanguage=1\r\n", "config", "language", "d", "1"},
    // An LF without a CR before it is a line end like CR LF.
    {"LF line ends", "[config]\nlanguage=1\n", "config", "language", "d", "1"},
    {"value line ends in LF only", "[config]\r\nlanguage=1\n", "config", "language", "d", "1"},
    {"header ends in LF only", "[config]\nlanguage=2\r\n", "config", "language", "d", "2"},
    {"LF file with several keys", "[config]\nports=/dev/ttyUSB0\nlanguage=3\n", "config",
     "language", "d", "3"},
    {"LF and CR LF mixed", "[a]\r\nx=1\n[config]\nlanguage=0\r\n", "config", "language", "d", "0"},
    {"CR LF LF", "[config]\r\n\nlanguage=1\r\n\n", "config", "language", "d", "1"},
    {"LF after a GBK lead byte", "[config]\nlanguage=\xB0\n1\n", "config", "language", "d",
     "\xB0\r\n1"},
    {"unterminated last line", "[config]\r\nlanguage=1", "config", "language", "d", "d"},
    {"value keeps its spaces", "[config]\r\nlanguage= 1 x \r\n", "config", "language", "d",
     " 1 x "},
    {"empty value is not the default", "[config]\r\nlanguage=\r\n", "config", "language", "d", ""},
    {"space before the equals sign", "[config]\r\nlanguage = 1\r\n", "config", "language", "d",
     "d"},
    {"leading space before the key", "[config]\r\n language=1\r\n", "config", "language", "d", "1"},
    {"no comment syntax", "[config]\r\n;language=0\r\n", "config", "language", "d", "0"},
    {"section name other case", "[Config]\r\nlanguage=1\r\n", "config", "language", "d", "d"},
    {"space behind the header", "[config] \r\nlanguage=1\r\n", "config", "language", "d", "d"},
    {"key case matters", "[config]\r\nLanguage=1\r\n", "config", "language", "d", "d"},
    {"key before the header is not seen", "language=1\r\n[config]\r\n", "config", "language", "d",
     "d"},
    {"key before and after the header", "language=1\r\n[config]\r\nlanguage=2\r\n", "config",
     "language", "d", "2"},
    {"key in a later section", "[config]\r\nother=x\r\n[more]\r\nlanguage=3\r\n", "config",
     "language", "d", "3"},
    {"key inside a longer key", "[config]\r\nmylanguage=3\r\nlanguage=1\r\n", "config", "language",
     "d", "3"},
    {"key inside a value", "[config]\r\nname=language=7\r\n", "config", "language", "d", "7"},
    {"first header decides", "[config]\r\nlanguage=0\r\n[config]\r\nlanguage=2\r\n", "config",
     "language", "d", "0"},
    {"key found in the second header's section", "[config]\r\na=1\r\n[config]\r\nlanguage=2\r\n",
     "config", "language", "d", "2"},
    {"header inside a line", "x[config]\r\nlanguage=1\r\n", "config", "language", "d", "1"},
    {"search starts behind the header", "[language=]\r\nx\r\n", "language=", "language", "d", "d"},
    {"header without a key", "[config]\r\n", "config", "language", "d", "d"},
    {"empty section", "[]\r\nlanguage=1\r\n", "", "language", "d", "d"},
    {"empty key", "[config]\r\n=1\r\n", "config", "", "d", "d"},
    {"empty text", "", "config", "language", "d", "d"},
    {"first byte zero", Raw("\0[config]\r\nlanguage=1\r\n"), "config", "language", "d", "d"},
    {"zero byte before the key", Raw("[config]\r\n\0language=1\r\n"), "config", "language", "d",
     "d"},
    {"zero byte inside the value", Raw("[config]\r\nlanguage=1\0\r\n"), "config", "language", "d",
     "d"},
    {"zero byte after the value", Raw("[config]\r\nlanguage=1\r\n\0junk"), "config", "language",
     "d", "1"},
    {"lone CR inside a value", "[config]\r\nlanguage=1\r3\r\n", "config", "language", "d", "1\r3"},
    {"lone LF ends a value", "[config]\r\nlanguage=1\n2\r3\r\n", "config", "language", "d", "1"},
    // GBK: a lead byte 0x81-0xFE takes the next byte as its trail, whatever it is.
    {"bracket as a trail byte", "\x81[config]\r\nlanguage=1\r\n", "config", "language", "d", "d"},
    {"key starts at a trail byte", "[config]\r\n\xB0language=1\r\n", "config", "language", "d",
     "d"},
    {"key after a whole character", "[config]\r\n\xB0\xA1language=1\r\n", "config", "language", "d",
     "1"},
    {"CR as a trail byte inside a value", "[config]\r\nlanguage=\xB0\r\n1\r\n", "config",
     "language", "d", "\xB0\r\n1"},
    {"GBK value", "[config]\r\nlanguage=\xD6\xD0\xCE\xC4\r\n", "config", "language", "d",
     "\xD6\xD0\xCE\xC4"},
    {"GBK section", "[\xC5\xE4\xD6\xC3]\r\nk=v\r\n", "\xC5\xE4\xD6\xC3", "k", "d", "v"},
    // A key holding CR LF finds its line end before the value begins: the value is empty.
    {"line end inside the key", "[s]\r\na\r\n=v\r\n", "s", "a\r\n", "d", ""},
};

// The rows pin down a search over bytes and not a parser of lines. For "mylanguage=3" followed by
// "language=1" the wanted value is 3, as the first "language=" behind the header counts even
// within a longer name. The search also runs on past later headers. In "LF after a GBK lead byte"
// the LF is taken as CR LF, and B0 then swallows the CR as its trail byte, so the line does not
// end there and the value becomes B0 0D 0A 31.
TEST(IniLookup, GrammarTable) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    int index = 0;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IniValueFromText(c.text, c.section, c.key, c.defaultValue), c.want);
        // The counter gives every row its own file, case0.ini onwards, so no row can read what
        // another one left.
        const QString path = WriteFile(dir, QStringLiteral("case%1.ini").arg(index++), c.text);
        EXPECT_EQ(CIniFile(path).ReadString(c.section, c.key, c.defaultValue), c.want);
    }
}

// Every row of the grammar table written with LF line ends reads exactly as with CR LF (rows
// whose CR or LF stand alone, or whose key holds a line end, have no LF-only twin).
TEST(IniLookup, LfLineEndsReadAsCrLf) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    int twins = 0;
    for (const Case& c : kCases) {
        // Works on a copy, because the row's own text is needed again below for the CR LF result.
        QByteArray lf = c.text;
        lf.replace("\r\n", "\n");
        // Skips rows where the rewriting would change more than the line ends. A CR still present
        // after the replacement stood alone, and an LF left after removing the CR LF pairs did
        // too: "CR LF LF" is dropped by that second test. A text with no CR LF at all would only
        // be compared with itself.
        if (lf.contains('\r') || QByteArray(c.text).replace("\r\n", "").contains('\n') ||
            c.key.contains('\n') || !c.text.contains("\r\n"))
            continue;
        SCOPED_TRACE(c.name);
        ++twins;
        // The expectation is the result for the CR LF text and not c.want, which the test above
        // already compares with it.
        const QByteArray crLf = IniValueFromText(c.text, c.section, c.key, c.defaultValue);
        EXPECT_EQ(IniValueFromText(lf, c.section, c.key, c.defaultValue), crLf);
        const QString path = WriteFile(dir, QStringLiteral("lf%1.ini").arg(twins), lf);
        EXPECT_EQ(CIniFile(path).ReadString(c.section, c.key, c.defaultValue), crLf);
    }
    // Guards the filter: if it came to skip nearly every row, the loop would pass without having
    // checked much.
    EXPECT_GT(twins, 20);
}

// The shipped default file keeps CR LF line ends and names a language.
TEST(IniFileRead, DefaultFileKeepsCrLf) {
    QFile file(QStringLiteral(PM_TEST_SOURCE_DIR "/../resources/config.ini"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // Needed before the comparison of counts, which a file without line ends would also satisfy
    // with 0 and 0.
    ASSERT_TRUE(bytes.contains("\r\n"));
    // Each CR LF holds exactly one LF, so equal counts mean that no LF stands alone.
    EXPECT_EQ(bytes.count('\n'), bytes.count("\r\n"));
    EXPECT_FALSE(IniValueFromText(bytes, "config", "language", "none").isEmpty());
}

TEST(IniFileRead, UnreadableFilesGiveTheDefault) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The files are written while this array is being filled, so they exist before the loop
    // starts. The directory does exist but has no content to read as a file, and the empty path
    // names nothing.
    const struct {
        const char* name;
        QString path;
    } cases[] = {
        {"missing file", dir.filePath("absent.ini")},
        {"empty file", WriteFile(dir, "empty.ini", QByteArray())},
        {"only a zero byte", WriteFile(dir, "zero.ini", QByteArray(1, '\0'))},
        {"a directory", dir.path()},
        {"empty path", QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CIniFile(c.path).ReadString("config", "language", "fallback"), "fallback");
    }
}

TEST(IniFileRead, EveryCallReadsTheFileAgain) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = WriteFile(dir, "config.ini", "[config]\r\nlanguage=1\r\n");
    // The same object is used for all the reads below and is built before the content changes. If
    // it kept the text from its first read, the second lookup would still give 1.
    const CIniFile ini(path);
    EXPECT_EQ(ini.Path(), path);
    EXPECT_EQ(ini.ReadString("config", "language", ""), "1");
    WriteFile(dir, "config.ini", "[config]\r\nlanguage=2\r\n");
    EXPECT_EQ(ini.ReadString("config", "language", ""), "2");
    ASSERT_TRUE(QFile::remove(path));
    // The default differs from the one used before, so the result shows that the default of this
    // very call is returned and not an older value.
    EXPECT_EQ(ini.ReadString("config", "language", "gone"), "gone");
}

TEST(IniFileRead, ValuesAreTakenByteForByte) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Two characters of two bytes each, D6 D0 CE C4. The last byte is a trail byte, so the CR
    // behind it is not swallowed and the line ends where it should.
    const QByteArray chinese = gbk::FromUtf8("中文");
    const QString path =
        WriteFile(dir, "config.ini", "[config]\r\nname=" + chinese + "\r\nlanguage=3\r\n");
    const CIniFile ini(path);
    EXPECT_EQ(ini.ReadString("config", "name", ""), chinese);
    // Finding the key on the next line shows that the GBK value before it did not upset the
    // search.
    EXPECT_EQ(ini.ReadString("config", "language", ""), "3");
    EXPECT_EQ(ini.ReadString("config", "missing", "dflt"), "dflt");
    EXPECT_EQ(ini.ReadString("other", "language", "dflt"), "dflt");
}

} // namespace

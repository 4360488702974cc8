#include "common/IniText.h"
#include "common/UiLanguage.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Every test points the language reader at a file of its own and removes the override after.
class UiLanguageTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        m_path = m_dir.filePath("config.ini");
        SetConfigFilePathOverride(m_path);
    }
    void TearDown() override { SetConfigFilePathOverride(QString()); }

    void WriteConfig(const QByteArray& bytes) {
        QFile file(m_path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }

    QTemporaryDir m_dir;
    QString m_path;
};

// config.ini contents -> the raw setting text and its classification.
TEST_F(UiLanguageTest, ConfigFileTable) {
    const struct {
        const char* name;
        QByteArray content;
        QByteArray text;
        UiLanguage language;
    } cases[] = {
        {"CR LF lines", "[config]\r\nlanguage=1\r\n", "1", LANG_EN_BRANDED},
        // A Linux editor saves LF line ends: read as CR LF.
        {"LF lines", "[config]\nlanguage=1\n", "1", LANG_EN_BRANDED},
        // Windows Notepad saves UTF-8 with a byte order mark: skipped, at the start only.
        {"byte order mark, CR LF", "\xEF\xBB\xBF[config]\r\nlanguage=0\r\n", "0", LANG_CN_BRANDED},
        {"byte order mark, LF", "\xEF\xBB\xBF[config]\nlanguage=3\n", "3", LANG_EN_GENERIC},
        // Elsewhere its bytes are text: its last byte takes the '[' as a double-byte character.
        {"byte order mark on a later line", "x\r\n\xEF\xBB\xBF[config]\r\nlanguage=1\r\n", "",
         LANG_UNSET},
        {"two byte order marks", "\xEF\xBB\xBF\xEF\xBB\xBF[config]\r\nlanguage=1\r\n", "",
         LANG_UNSET},
        {"LF lines with ports added", "[config]\nlanguage=2\nports=/dev/ttyUSB0\n", "2",
         LANG_CN_GENERIC},
        {"last line without a line end", "[config]\r\nlanguage=1", "", LANG_UNSET},
        {"space before the equals sign", "[config]\r\nlanguage = 1\r\n", "", LANG_UNSET},
        {"leading space", "[config]\r\n language=1\r\n", "1", LANG_EN_BRANDED},
        {"semicolon is no comment", "[config]\r\n;language=0\r\n", "0", LANG_CN_BRANDED},
        {"section in other case", "[Config]\r\nlanguage=1\r\n", "", LANG_UNSET},
        {"space behind the section", "[config] \r\nlanguage=1\r\n", "", LANG_UNSET},
        {"key before the header", "language=1\r\n[config]\r\nx=y\r\n", "", LANG_UNSET},
        {"key in a later section", "[config]\r\nx=y\r\n[other]\r\nlanguage=2\r\n", "2",
         LANG_CN_GENERIC},
        {"first match inside a longer key", "[config]\r\nmylanguage=3\r\nlanguage=1\r\n", "3",
         LANG_EN_GENERIC},
        {"empty value", "[config]\r\nlanguage=\r\n", "", LANG_UNSET},
        {"value 10", "[config]\r\nlanguage=10\r\n", "10", LANG_CN_BRANDED},
        {"value 01", "[config]\r\nlanguage=01\r\n", "01", LANG_CN_BRANDED},
        {"value x0", "[config]\r\nlanguage=x0\r\n", "x0", LANG_CN_BRANDED},
        {"value 31", "[config]\r\nlanguage=31\r\n", "31", LANG_EN_BRANDED},
        {"value without a digit", "[config]\r\nlanguage=en\r\n", "en", LANG_UNSET},
        {"value 4", "[config]\r\nlanguage=4\r\n", "4", LANG_UNSET},
        {"empty file", "", "", LANG_UNSET},
        {"first byte zero", QByteArray("\0[config]\r\nlanguage=1\r\n", 23), "", LANG_UNSET},
        {"two config sections, key in the second", "[config]\r\nx=y\r\n[config]\r\nlanguage=0\r\n",
         "0", LANG_CN_BRANDED},
        {"two config sections, key in both", "[config]\r\nlanguage=2\r\n[config]\r\nlanguage=3\r\n",
         "2", LANG_CN_GENERIC},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteConfig(c.content);
        EXPECT_EQ(ReadUiLanguageText(), c.text);
        EXPECT_EQ(ReadUiLanguage(), c.language);
        EXPECT_EQ(IniValueFromText(c.content, "config", "language", ""), c.text);
    }
}

TEST_F(UiLanguageTest, MissingFileIsUnset) {
    EXPECT_FALSE(QFileInfo::exists(m_path));
    EXPECT_EQ(ReadUiLanguageText(), "");
    EXPECT_EQ(ReadUiLanguage(), LANG_UNSET);
}

TEST_F(UiLanguageTest, ChangesShowOnTheNextRead) {
    WriteConfig("[config]\r\nlanguage=0\r\n");
    EXPECT_EQ(ReadUiLanguage(), LANG_CN_BRANDED);
    WriteConfig("[config]\r\nlanguage=3\r\n");
    EXPECT_EQ(ReadUiLanguage(), LANG_EN_GENERIC);
}

TEST(ClassifyLanguage, ContainmentInDigitOrder) {
    const struct {
        QByteArray value;
        UiLanguage want;
    } cases[] = {
        {"0", LANG_CN_BRANDED},
        {"1", LANG_EN_BRANDED},
        {"2", LANG_CN_GENERIC},
        {"3", LANG_EN_GENERIC},
        {"10", LANG_CN_BRANDED},
        {"01", LANG_CN_BRANDED},
        {"x0", LANG_CN_BRANDED},
        {"31", LANG_EN_BRANDED},
        {" 1 ", LANG_EN_BRANDED},
        {"23", LANG_CN_GENERIC},
        {"3210", LANG_CN_BRANDED},
        {"", LANG_UNSET},
        {"4", LANG_UNSET},
        {"english", LANG_UNSET},
        // A digit that is the trail byte of a double-byte character does not count.
        {"\x81"
         "1",
         LANG_UNSET},
        {"\x81"
         "11",
         LANG_EN_BRANDED},
        {"\xB0\xA1"
         "2",
         LANG_CN_GENERIC},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value.toStdString());
        EXPECT_EQ(ClassifyLanguage(c.value), c.want);
    }
}

TEST(ConfigFilePath, BesideTheProgramUnlessOverridden) {
    SetConfigFilePathOverride(QString());
    const QString path = GetConfigFilePath();
    EXPECT_TRUE(path.endsWith(QStringLiteral("/config.ini"))) << path.toStdString();
    EXPECT_EQ(QFileInfo(path).absolutePath(),
              QFileInfo(QCoreApplication::applicationFilePath()).absolutePath());

    SetConfigFilePathOverride(QStringLiteral("elsewhere/my.ini"));
    EXPECT_EQ(GetConfigFilePath(), QStringLiteral("elsewhere/my.ini"));
    SetConfigFilePathOverride(QString());
    EXPECT_EQ(GetConfigFilePath(), path);
}

TEST(ConfigFilePath, IndependentOfTheCurrentDirectory) {
    SetConfigFilePathOverride(QString());
    const QString before = GetConfigFilePath();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString cwd = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    const QString after = GetConfigFilePath();
    ASSERT_TRUE(QDir::setCurrent(cwd));
    EXPECT_EQ(after, before);
}

} // namespace

// Which config.ini is read: the user's own first, then the one beside the program, then the
// window program's for a program in <prefix>/bin.
#include "common/ConfigLocation.h"
#include "common/UiLanguage.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class ConfigLocation : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        for (const char* dir : {"home/pm3200", "prefix/bin", "prefix/lib/pm3200"})
            ASSERT_TRUE(QDir(m_dir.path()).mkpath(QString::fromLatin1(dir)));
    }
    QString Path(const char* relative) const {
        return QDir(m_dir.path()).filePath(QString::fromLatin1(relative));
    }
    void Write(const char* relative) const {
        QFile file(Path(relative));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[config]\r\nlanguage=1\r\n");
    }
    QString Find(const char* programDir) const {
        return FindConfigFile(Path("home"), Path(programDir));
    }
    QTemporaryDir m_dir;
};

TEST_F(ConfigLocation, TheFirstFileThatExistsIsRead) {
    // Nothing anywhere: the path beside the program, where every read gets its default.
    EXPECT_EQ(Find("prefix/bin"), Path("prefix/bin/config.ini"));
    // The command-line program in bin reads the window program's file in lib/pm3200.
    Write("prefix/lib/pm3200/config.ini");
    EXPECT_EQ(Find("prefix/bin"), Path("prefix/lib/pm3200/config.ini"));
    EXPECT_EQ(Find("prefix/lib/pm3200"), Path("prefix/lib/pm3200/config.ini"));
    // A file beside the program comes before that.
    Write("prefix/bin/config.ini");
    EXPECT_EQ(Find("prefix/bin"), Path("prefix/bin/config.ini"));
    // The user's own file comes first of all.
    Write("home/pm3200/config.ini");
    EXPECT_EQ(Find("prefix/bin"), Path("home/pm3200/config.ini"));
    EXPECT_EQ(Find("prefix/lib/pm3200"), Path("home/pm3200/config.ini"));
}

TEST_F(ConfigLocation, LinksAreFollowedAndOnlyRegularFilesCount) {
    // Installed, the file beside the program is a link to the system's file.
    ASSERT_TRUE(QDir(m_dir.path()).mkpath(QStringLiteral("etc/pm3200")));
    Write("etc/pm3200/config.ini");
    ASSERT_TRUE(QFile::link(Path("etc/pm3200/config.ini"), Path("prefix/lib/pm3200/config.ini")));
    EXPECT_EQ(Find("prefix/bin"), Path("prefix/lib/pm3200/config.ini"));
    // A directory of that name in the user's configuration is no file; a dangling link neither.
    ASSERT_TRUE(QDir(m_dir.path()).mkpath(QStringLiteral("home/pm3200/config.ini")));
    ASSERT_TRUE(QFile::link(Path("nowhere.ini"), Path("prefix/bin/config.ini")));
    EXPECT_EQ(Find("prefix/bin"), Path("prefix/lib/pm3200/config.ini"));
}

TEST(ConfigFilePathOfTheProgram, TheUserConfigurationDirectoryComesFirst) {
    // The test entry points XDG_CONFIG_HOME at a directory of the test program's own.
    SetConfigFilePathOverride(QString());
    const QString userFile = QDir(UserConfigDir()).filePath(QStringLiteral("pm3200/config.ini"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(userFile).absolutePath()));
    {
        QFile file(userFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[config]\r\nlanguage=2\r\n");
    }
    EXPECT_EQ(GetConfigFilePath(), userFile);
    EXPECT_EQ(ReadUiLanguage(), LANG_CN_GENERIC);
    ASSERT_TRUE(QFile::remove(userFile));
    EXPECT_EQ(GetConfigFilePath(), QCoreApplication::applicationDirPath() + "/config.ini");
}

} // namespace

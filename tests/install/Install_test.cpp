// `cmake --install` into a temporary prefix: the program and its help in lib/pm3200 with a link
// to the configuration in etc/pm3200, the launcher and the command-line program in bin, the
// desktop entry, the MIME types, the icons, the metainfo, the manual pages, the copyright and
// the changelog in share; the installed programs start from the launcher and from their own
// directories, also when that directory cannot be written, and read the same configuration.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <utility>

namespace {

struct ChildRun {
    bool finished = false;
    int exitCode = -1;
    QString out;
    QString err;
};

ChildRun Start(const QString& program, const QStringList& args, int ms = 60000) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(env);
    process.start(program, args);
    ChildRun r;
    r.finished = process.waitForFinished(ms);
    if (!r.finished) {
        process.kill();
        process.waitForFinished(5000);
    }
    r.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    r.out = QString::fromUtf8(process.readAllStandardOutput());
    r.err = QString::fromUtf8(process.readAllStandardError());
    return r;
}

class Installed : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_dir = new QTemporaryDir;
        ASSERT_TRUE(s_dir->isValid());
        const QString build = QDir(QStringLiteral(PM_BIN_DIR "/..")).absolutePath();
        const ChildRun r =
            Start(QStringLiteral("cmake"),
                  {QStringLiteral("--install"), build, QStringLiteral("--prefix"), s_dir->path()},
                  120000);
        s_installed = r.finished && r.exitCode == 0;
        ASSERT_TRUE(s_installed) << r.out.toStdString() << r.err.toStdString();
    }
    static void TearDownTestSuite() {
        delete s_dir;
        s_dir = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(s_installed); }
    static QString Path(const QString& relative) { return QDir(s_dir->path()).filePath(relative); }

    static inline QTemporaryDir* s_dir = nullptr;
    static inline bool s_installed = false;
};

TEST_F(Installed, EveryFileIsInItsPlace) {
    for (const char* file :
         {"bin/pm3200", "bin/pm3200-cli", "lib/pm3200/pm3200", "lib/pm3200/config.ini",
          "etc/pm3200/config.ini", "lib/pm3200/help_opm_e.html", "lib/pm3200/help_opm_c.html",
          "share/applications/org.pm3200.Pm3200.desktop",
          "share/metainfo/org.pm3200.Pm3200.metainfo.xml",
          "share/mime/packages/org.pm3200.Pm3200.xml", "share/man/man1/pm3200.1.gz",
          "share/man/man1/pm3200-cli.1.gz", "share/doc/pm3200/copyright",
          "share/doc/pm3200/changelog.gz", "share/icons/hicolor/scalable/apps/pm3200.svg",
          "share/icons/hicolor/16x16/apps/pm3200.png",
          "share/icons/hicolor/256x256/apps/pm3200.png"}) {
        EXPECT_TRUE(QFileInfo::exists(Path(QString::fromLatin1(file)))) << file;
    }
    EXPECT_TRUE(QFileInfo(Path(QStringLiteral("bin/pm3200"))).isExecutable());
    EXPECT_TRUE(QFileInfo(Path(QStringLiteral("lib/pm3200/pm3200"))).isExecutable());
    // The configuration lives in etc/pm3200; beside the program is a relative link to it.
    EXPECT_EQ(QFileInfo(Path(QStringLiteral("lib/pm3200/config.ini"))).symLinkTarget(),
              Path(QStringLiteral("etc/pm3200/config.ini")));
    EXPECT_EQ(QFile::symLinkTarget(Path(QStringLiteral("lib/pm3200/config.ini"))),
              QFileInfo(Path(QStringLiteral("etc/pm3200/config.ini"))).absoluteFilePath());
    // The default configuration as shipped: English, CR LF line ends.
    QFile config(Path(QStringLiteral("lib/pm3200/config.ini")));
    ASSERT_TRUE(config.open(QIODevice::ReadOnly));
    EXPECT_EQ(config.readAll(), QByteArray("[config]\r\nlanguage=1\r\n"));
    // The desktop entry starts the launcher and shows the installed icon.
    QFile desktop(Path(QStringLiteral("share/applications/org.pm3200.Pm3200.desktop")));
    ASSERT_TRUE(desktop.open(QIODevice::ReadOnly));
    const QByteArray entry = desktop.readAll();
    EXPECT_TRUE(entry.contains("\nExec=pm3200 %f\n"));
    EXPECT_TRUE(entry.contains("\nIcon=pm3200\n"));
}

TEST_F(Installed, TheInstalledProgramStartsFromTheLauncherAndItsDirectory) {
    for (const char* program : {"bin/pm3200", "lib/pm3200/pm3200"}) {
        SCOPED_TRACE(program);
        const QString path = Path(QString::fromLatin1(program));
        const ChildRun version = Start(path, {QStringLiteral("--version")});
        EXPECT_EQ(version.exitCode, 0) << version.err.toStdString();
        EXPECT_TRUE(version.out.startsWith(QStringLiteral("pm3200 1.0.1\n")))
            << version.out.toStdString();
        const ChildRun shown = Start(path, {QStringLiteral("--quit-after-show")});
        EXPECT_EQ(shown.exitCode, 0) << shown.err.toStdString();
        EXPECT_EQ(shown.out, QStringLiteral("window shown\n"));
    }
}

// The command-line program in bin reads the window program's configuration: the column titles
// of a converted file are those of its language.
TEST_F(Installed, TheCommandLineReadsTheConfigurationOfTheWindow) {
    const QString in = QStringLiteral(PM_TEST_SOURCE_DIR "/data/fixtures/history_3.hif");
    // Chinese, then English as shipped (which the file is again afterwards).
    for (const auto& [language, header] : {std::pair{"0", QByteArray("No.,\xB2\xA8\xB3\xA4,")},
                                           std::pair{"1", QByteArray("No.,Wavelength,")}}) {
        SCOPED_TRACE(language);
        QFile config(Path(QStringLiteral("etc/pm3200/config.ini")));
        ASSERT_TRUE(config.open(QIODevice::WriteOnly));
        config.write(QByteArray("[config]\r\nlanguage=") + language + "\r\n");
        config.close();
        const QString out = Path(QStringLiteral("out.csv"));
        QFile::remove(out);
        const ChildRun r =
            Start(Path(QStringLiteral("bin/pm3200-cli")), {QStringLiteral("convert"), in, out});
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        QFile csv(out);
        ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
        EXPECT_TRUE(csv.readAll().startsWith(header));
    }
}

TEST_F(Installed, StartsWithItsLanguageWhereItsDirectoryCannotBeWritten) {
    QFile config(Path(QStringLiteral("lib/pm3200/config.ini")));
    ASSERT_TRUE(config.open(QIODevice::WriteOnly));
    config.write("[config]\r\nlanguage=0\r\n");
    config.close();
    const QString dir = Path(QStringLiteral("lib/pm3200"));
    const QFile::Permissions before = QFile::permissions(dir);
    ASSERT_TRUE(QFile::setPermissions(dir, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup |
                                               QFile::ExeGroup | QFile::ReadOther |
                                               QFile::ExeOther));
    const ChildRun shown =
        Start(Path(QStringLiteral("bin/pm3200")), {QStringLiteral("--quit-after-show")});
    QFile::setPermissions(dir, before);
    EXPECT_EQ(shown.exitCode, 0) << shown.err.toStdString();
    EXPECT_EQ(shown.out, QStringLiteral("window shown\n"));
}

} // namespace

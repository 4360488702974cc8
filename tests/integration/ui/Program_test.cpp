// The program's own executable, started the way a person starts it (on the offscreen
// platform): its main window comes up; and with the simulator on a named port it reads the
// meter's history and shows it.
#include <MeterSim.h>

#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct ProgramRun {
    bool finished = false;
    int exitCode = -1;
    QString out;
    QString err;
};

ProgramRun RunProgram(const QStringList& args) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(PM_BIN_DIR "/pm3200"), args);
    ProgramRun r;
    if (!process.waitForStarted(30000))
        return r;
    r.finished = process.waitForFinished(90000);
    if (!r.finished) {
        process.kill();
        process.waitForFinished(10000);
    }
    r.exitCode = process.exitCode();
    r.out = QString::fromUtf8(process.readAllStandardOutput());
    r.err = QString::fromUtf8(process.readAllStandardError());
    return r;
}

TEST(Program, StartsAndShowsItsMainWindow) {
    const ProgramRun r = RunProgram({QStringLiteral("--quit-after-show")});
    ASSERT_TRUE(r.finished) << r.err.toStdString();
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QStringLiteral("window shown\n"));
}

TEST(Program, ReadsTheHistoryOfTheMeterOnTheNamedPort) {
    metersim::Options options;
    options.records = 8;
    metersim::MeterSimulator meter(options);
    QString error;
    ASSERT_TRUE(meter.Start(&error)) << error.toStdString();
    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("window.png"));

    const ProgramRun r = RunProgram(
        {QStringLiteral("--port"), meter.PortPath(), QStringLiteral("--screenshot"), png});
    ASSERT_TRUE(r.finished) << r.err.toStdString();
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(meter.Commands(), (std::vector<QByteArray>{"?", "H"}));
    EXPECT_TRUE(r.err.contains(QStringLiteral("(8 rows)"))) << r.err.toStdString();
    const QImage picture(png);
    ASSERT_FALSE(picture.isNull());
    EXPECT_GT(picture.width(), 600);
    EXPECT_GT(picture.height(), 400);
}

TEST(Program, RefusesAScreenshotWithoutAPath) {
    const ProgramRun r =
        RunProgram({QStringLiteral("--screenshot="), QStringLiteral("--quit-after-show")});
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(r.err.contains(QStringLiteral("--screenshot"))) << r.err.toStdString();
}

} // namespace

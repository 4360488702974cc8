// The program's own executable, started the way a person starts it (on the offscreen
// platform): its main window comes up, also with the built-in demo meter running; and the
// screenshot tool, running the program's application with the simulator on a named port, reads
// the meter's history and shows it.
#include <MeterSim.h>

#include <QFile>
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

const QString kProgram = QStringLiteral(PM_BIN_DIR "/pm3200");
const QString kScreenshotTool = QStringLiteral(PM_BIN_DIR "/pm3200-screenshot");

ProgramRun RunProgram(const QStringList& args, const QString& program = kProgram) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(env);
    process.start(program, args);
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

    const ProgramRun r =
        RunProgram({QStringLiteral("--port"), meter.PortPath(), QStringLiteral("--window"), png},
                   kScreenshotTool);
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
        RunProgram({QStringLiteral("--window="), QStringLiteral("--demo")}, kScreenshotTool);
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(r.err.contains(QStringLiteral("--window"))) << r.err.toStdString();
}

TEST(Program, TheScreenshotRunIsNoLongerPartOfTheProgram) {
    const ProgramRun r = RunProgram({QStringLiteral("--screenshot"), QStringLiteral("x.png")});
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(r.err.contains(QStringLiteral("screenshot"))) << r.err.toStdString();
}

TEST(Program, ShowsItsWindowAndEndsCleanlyWithTheDemoMeterRunning) {
    const ProgramRun r =
        RunProgram({QStringLiteral("--demo"), QStringLiteral("--quit-after-show")});
    ASSERT_TRUE(r.finished) << r.err.toStdString();
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QStringLiteral("window shown\n"));
}

TEST(Program, DemoDownloadReportAndChartPictures) {
    QTemporaryDir dir;
    const QString window = dir.filePath(QStringLiteral("window.png"));
    const QString chart = dir.filePath(QStringLiteral("chart.png"));
    const QString pdf = dir.filePath(QStringLiteral("report.pdf"));
    const ProgramRun r = RunProgram({QStringLiteral("--demo"), QStringLiteral("--window"), window,
                                     QStringLiteral("--report-pdf"), pdf, QStringLiteral("--chart"),
                                     chart, QStringLiteral("--real-time-file"),
                                     dir.filePath(QStringLiteral("readings.ref"))},
                                    kScreenshotTool);
    ASSERT_TRUE(r.finished) << r.err.toStdString();
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    // The demo meter's 36 slots hold 35 records.
    EXPECT_TRUE(r.err.contains(QStringLiteral("(35 rows)"))) << r.err.toStdString();
    for (const QString& png : {window, chart}) {
        const QImage picture(png);
        EXPECT_FALSE(picture.isNull()) << png.toStdString();
    }
    QFile report(pdf);
    ASSERT_TRUE(report.open(QIODevice::ReadOnly));
    EXPECT_TRUE(report.read(5) == "%PDF-");
}

} // namespace

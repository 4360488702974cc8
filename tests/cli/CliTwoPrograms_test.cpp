// Two pm3200-cli processes downloading two meters into one results library at the same time:
// both succeed and the library holds every record of both (each program has its own connection
// and takes turns for the write lock).
#include "cli/ExitCodes.h"
#include "data/DataFiles.h"
#include "library/ResultsLibrary.h"

#include <MeterSim.h>

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <array>
#include <gtest/gtest.h>
#include <memory>

namespace {

constexpr int kRecords = 3000;

// A meter whose records were all tested in `year`: two meters of different years share no
// record.
std::unique_ptr<metersim::MeterSimulator> Meter(int year, std::uint32_t seed) {
    metersim::Options o;
    o.records = kRecords;
    o.seed = seed;
    o.testDates = metersim::DateRange{QDate(year, 1, 1), QDate(year, 12, 31)};
    auto meter = std::make_unique<metersim::MeterSimulator>(o);
    QString error;
    EXPECT_TRUE(meter->Start(&error)) << error.toStdString();
    return meter;
}

TEST(TwoPrograms, DownloadingIntoOneLibraryAtOnceKeepsEveryRecordOfBoth) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));

    const std::array meters = {Meter(2021, 3), Meter(2022, 4)};
    std::array<std::unique_ptr<QProcess>, 2> programs;
    for (size_t i = 0; i < programs.size(); ++i) {
        programs[i] = std::make_unique<QProcess>();
        QProcess& p = *programs[i];
        p.setProcessEnvironment(env);
        p.setStandardInputFile(QProcess::nullDevice());
        p.setProgram(QStringLiteral(PM_BIN_DIR "/pm3200-cli"));
        p.setArguments({QStringLiteral("download"), QStringLiteral("--port"), meters[i]->PortPath(),
                        QStringLiteral("-o"), dir.filePath(QStringLiteral("d%1.hif").arg(i))});
    }
    for (auto& p : programs)
        p->start();
    for (size_t i = 0; i < programs.size(); ++i) {
        QProcess& p = *programs[i];
        ASSERT_TRUE(p.waitForFinished(100000)) << i;
        const QByteArray err = p.readAllStandardError();
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << i;
        EXPECT_EQ(p.exitCode(), cli::EXIT_OK) << i << ": " << err.toStdString();
    }

    qint64 downloaded = 0;
    for (size_t i = 0; i < programs.size(); ++i) {
        QFile file(dir.filePath(QStringLiteral("d%1.hif").arg(i)));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << i;
        const auto written = datafiles::ReadMeasurementRecords(
            file.readAll(), datafiles::MeasurementFileKind::History);
        EXPECT_EQ(written.records.size(), size_t(kRecords)) << i;
        downloaded += qint64(written.records.size());
    }
    // The library the programs used.
    const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
    const bool hadDataHome = qEnvironmentVariableIsSet("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", env.value(QStringLiteral("XDG_DATA_HOME")).toLocal8Bit());
    const QString path = library::CResultsLibrary::DefaultPath();
    if (hadDataHome)
        qputenv("XDG_DATA_HOME", dataHome);
    else
        qunsetenv("XDG_DATA_HOME");
    library::CResultsLibrary lib;
    ASSERT_TRUE(lib.Open(path, library::CResultsLibrary::OpenMode::ReadOnly)) << path.toStdString();
    EXPECT_EQ(lib.RecordCount(), downloaded);
    EXPECT_EQ(lib.RecordCount(), 2 * kRecords);
}

} // namespace

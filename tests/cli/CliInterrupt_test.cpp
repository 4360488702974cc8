// pm3200-cli download ended by Ctrl-C (SIGINT), SIGTERM or SIGHUP: what arrived is kept in the
// results library and written to the -o file (said to be partial), the port is let go (another
// user can open it), and the exit status is 128 + the signal.
#include "CliFixture.h"
#include "cli/ExitCodes.h"
#include "data/DataFiles.h"
#include "library/ResultsLibrary.h"

#include <QTimer>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace clitest {
namespace {

class Interrupted : public WithOwnDataHome<> {
protected:
    metersim::Options SimOptions() const override {
        metersim::Options o;
        o.records = 400;
        o.seed = 5;
        o.byteDelayUs = 100; // a download of a few seconds
        return o;
    }

    // Whether a user other than root may open the device now (root ignores the exclusive flag).
    bool OtherUserCanOpen(const QString& device) {
        ::chmod(QFile::encodeName(device).constData(), 0666);
        const pid_t child = ::fork();
        if (child == 0) {
            if (::setgid(65534) != 0 || ::setuid(65534) != 0)
                ::_exit(2);
            const int fd = ::open(QFile::encodeName(device).constData(), O_RDWR | O_NOCTTY);
            ::_exit(fd >= 0 ? 0 : 1);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
};

TEST_F(Interrupted, EachSignalKeepsWhatArrivedLetsThePortGoAndEndsWithItsStatus) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to try the port as another user";
    for (const auto& [signal, status] :
         {std::pair{SIGINT, 130}, std::pair{SIGTERM, 143}, std::pair{SIGHUP, 129}}) {
        SCOPED_TRACE(signal);
        // A meter of its own for each case (the last one is still sending its history).
        m_sim = std::make_unique<metersim::MeterSimulator>(SimOptions());
        QString error;
        ASSERT_TRUE(m_sim->Start(&error)) << error.toStdString();
        const QString file = Path(QStringLiteral("d%1.hif").arg(signal));
        // The signal comes while records arrive: a while after the meter was asked for them.
        const int asked = m_sim->CommandsReceived();
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&, signal = signal] {
            if (m_sim->CommandsReceived() > asked && m_sim->LastCommand() == "H") {
                poll.stop();
                QTimer::singleShot(400, [signal] { ::raise(signal); });
            }
        });
        poll.start(20);
        EXPECT_EQ(Run({"download", "--port", Port(), "-o", file}), status)
            << m_console.err.toStdString();
        EXPECT_TRUE(m_console.err.contains("The download was interrupted"))
            << m_console.err.toStdString();
        EXPECT_TRUE(m_console.err.contains("a partial download")) << m_console.err.toStdString();
        // The file and the library hold the same records: some, not all.
        const auto written = datafiles::ReadMeasurementRecords(
            ReadAll(file), datafiles::MeasurementFileKind::History);
        EXPECT_GT(written.records.size(), 0u);
        EXPECT_LT(written.records.size(), 400u);
        library::CResultsLibrary lib;
        ASSERT_TRUE(lib.Open(library::CResultsLibrary::DefaultPath(),
                             library::CResultsLibrary::OpenMode::ReadOnly));
        EXPECT_GE(lib.RecordCount(), qint64(written.records.size()));
        lib.Close();
        EXPECT_TRUE(OtherUserCanOpen(Port()));
    }
}

} // namespace
} // namespace clitest

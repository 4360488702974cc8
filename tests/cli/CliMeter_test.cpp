// pm3200-cli's meter jobs against the simulator: the files of a download, the command bytes of
// delete and set-clock, and the exit codes when the meter is missing, silent or goes away.
#include "CliFixture.h"

#include "cli/ExitCodes.h"
#include "data/CsvExport.h"
#include "data/DataFiles.h"
#include "data/XlsxExport.h"
#include "library/ResultsLibrary.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <QRegularExpression>

namespace clitest {
namespace {

class Download : public CliFixture {
protected:
    metersim::Options SimOptions() const override {
        metersim::Options o;
        o.records = 6;
        o.seed = 5;
        o.emptySlots = {1, 4}; // no rows; the numbers close up
        return o;
    }
};

TEST_F(Download, EachFormatHoldsExactlyWhatTheWindowsWritersWriteForTheRecords) {
    CRecordStore expected;
    FillExpectedStore(expected);
    ASSERT_EQ(expected.RowCount(), 4);

    ASSERT_EQ(Run({"download", "--port", Port(), "-o", Path("h.hif")}), cli::EXIT_OK)
        << m_console.err.toStdString();
    EXPECT_EQ(m_sim->Commands(), (std::vector<QByteArray>{"?", "H"}));
    EXPECT_EQ(ReadAll(Path("h.hif")), datafiles::WriteHistoryFile(expected));
    EXPECT_EQ(m_console.out, QStringLiteral("4 records written to %1.\n").arg(Path("h.hif")));
    // Not a terminal: no progress.
    EXPECT_TRUE(m_console.err.isEmpty()) << m_console.err.toStdString();

    ASSERT_EQ(Run({"download", "--port", Port(), "-o", Path("c.csv")}), cli::EXIT_OK);
    EXPECT_EQ(ReadAll(Path("c.csv")), csvexport::BuildCsv(expected));

    ASSERT_EQ(Run({"download", "--port", Port(), "-o", Path("w.xlsx")}), cli::EXIT_OK);
    ASSERT_TRUE(xlsxexport::ExportXlsx(expected, Path("expected.xlsx")).Ok());
    const auto parts = WorkbookParts(Path("w.xlsx"));
    EXPECT_GE(parts.size(), 5u);
    EXPECT_EQ(parts, WorkbookParts(Path("expected.xlsx")));
}

TEST_F(Download, TheRecordsAreKeptInTheResultsLibraryUnlessAskedNotTo) {
    QTemporaryDir dataHome;
    const QByteArray previous = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", dataHome.path().toLocal8Bit());
    ASSERT_EQ(Run({"download", "--port", Port(), "-o", Path("h.hif"), "--no-library"}),
              cli::EXIT_OK);
    EXPECT_FALSE(QFileInfo::exists(library::CResultsLibrary::DefaultPath()));
    ASSERT_EQ(Run({"download", "--port", Port(), "-o", Path("h.hif")}), cli::EXIT_OK)
        << m_console.err.toStdString();
    ASSERT_EQ(Run({"download", "--port", Port(), "-o", Path("h2.hif")}), cli::EXIT_OK);
    library::CResultsLibrary lib;
    ASSERT_TRUE(lib.Open(library::CResultsLibrary::DefaultPath()));
    EXPECT_EQ(lib.RecordCount(), 4); // two downloads, each record once
    std::vector<library::Source> sources;
    ASSERT_TRUE(lib.SourcesOf(1, &sources));
    ASSERT_EQ(sources.size(), 2u);
    EXPECT_EQ(sources[0].kind, library::SourceKind::HistoryDownload);
    EXPECT_EQ(sources[0].port, Port());
    qputenv("XDG_DATA_HOME", previous);
}

TEST_F(Download, ProgressGoesToATerminalOnly) {
    m_console.errTerminal = true;
    ASSERT_EQ(Run({"download", "--port", Port(), "-o", Path("h.hif")}), cli::EXIT_OK);
    const QRegularExpression line(
        QStringLiteral("\\rDownloading: 4 records, (\\d+) bytes, \\d+\\.\\d s \\n$"));
    const QRegularExpressionMatch m = line.match(m_console.err);
    ASSERT_TRUE(m.hasMatch()) << m_console.err.toStdString();
    qint64 bytes = 0;
    for (const QByteArray& reply : m_sim->HistoryReplies())
        bytes += reply.size();
    EXPECT_EQ(m.captured(1).toLongLong(), bytes);
}

TEST_F(Download, ConvertingTheDownloadedFileGivesTheExportOfTheDownload) {
    ASSERT_EQ(Run({"download", "--port", Port(), "-o", Path("h.hif")}), cli::EXIT_OK);
    ASSERT_EQ(Run({"download", "--port", Port(), "-o", Path("d.csv")}), cli::EXIT_OK);
    // Open then Export in the window: the same titles, the same cells.
    ASSERT_EQ(Run({"convert", Path("h.hif"), Path("c.csv")}), cli::EXIT_OK);
    EXPECT_EQ(ReadAll(Path("c.csv")), ReadAll(Path("d.csv")));
    EXPECT_EQ(
        m_console.out,
        QStringLiteral("4 records of the history data file written to %1.\n").arg(Path("c.csv")));
    // Open then Save: byte for byte.
    ASSERT_EQ(Run({"convert", Path("h.hif"), Path("again.hif")}), cli::EXIT_OK);
    EXPECT_EQ(ReadAll(Path("again.hif")), ReadAll(Path("h.hif")));
}

TEST_F(Download, NoStoredRecordsGiveAnEmptyFile) {
    metersim::Options o;
    o.records = 0;
    m_sim = std::make_unique<metersim::MeterSimulator>(o);
    ASSERT_TRUE(m_sim->Start());
    ASSERT_EQ(Run({"download", "--port", Port(), "-o", Path("none.hif")}), cli::EXIT_OK);
    EXPECT_EQ(ReadAll(Path("none.hif")), QByteArray(1, '\0'));
    EXPECT_TRUE(m_console.out.contains(QStringLiteral("holds no history records")));
}

class Delete : public CliFixture {};

TEST_F(Delete, SendsTheDeleteCommandOfTheRowOrOfAll) {
    struct Case {
        QStringList args;
        QByteArray command;
        QString said;
    };
    const Case cases[] = {
        {{"--all"}, "E A", "All history records in the meter were deleted.\n"},
        {{"--row", "1"}, "E 0000", "The history record in row 1 was deleted.\n"},
        {{"--row", "11"}, "E 0010", "The history record in row 11 was deleted.\n"},
        {{"--row", "1001"}, "E 1000", "The history record in row 1001 was deleted.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command.toStdString());
        ASSERT_TRUE(m_sim->Restart());
        EXPECT_EQ(Run(QStringList{"delete", "--yes", "--port", Port()} + c.args), cli::EXIT_OK)
            << m_console.err.toStdString();
        EXPECT_EQ(m_sim->Commands(), (std::vector<QByteArray>{"?", c.command}));
        EXPECT_EQ(m_console.out, c.said);
    }
}

TEST_F(Delete, OnATerminalItAsksFirstUnlessYesIsGiven) {
    struct Case {
        bool terminal;
        bool yes;
        const char* answer;
        int code;
        bool sent;
        bool asked;
    };
    const Case cases[] = {
        {true, false, "n", cli::EXIT_USAGE, false, true},
        {true, false, "", cli::EXIT_USAGE, false, true},
        {true, false, "y", cli::EXIT_OK, true, true},
        {true, false, "YES", cli::EXIT_OK, true, true},
        {true, true, nullptr, cli::EXIT_OK, true, false},
        {false, false, nullptr, cli::EXIT_OK, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.terminal << c.yes << (c.answer ? c.answer : "-"));
        ASSERT_TRUE(m_sim->Restart());
        m_console.inTerminal = c.terminal;
        m_console.linesRead = 0;
        m_console.lines.clear();
        if (c.answer)
            m_console.lines.push_back(QString::fromLatin1(c.answer));
        QStringList args{"delete", "--all", "--port", Port()};
        if (c.yes)
            args << "--yes";
        EXPECT_EQ(Run(args), c.code);
        EXPECT_EQ(m_console.linesRead, c.asked ? 1 : 0);
        EXPECT_EQ(m_console.err.contains(
                      QStringLiteral("Delete all history records in the meter? [y/N]")),
                  c.asked);
        const std::vector<QByteArray> sent{"?", "E A"};
        EXPECT_EQ(m_sim->Commands(), c.sent ? sent : std::vector<QByteArray>());
        if (!c.sent) {
            EXPECT_TRUE(m_console.err.contains(QStringLiteral("Nothing was deleted.")));
        }
    }
}

TEST_F(Delete, AMeterThatDoesNotConfirmIsALostLink) {
    // The reply wait runs out before the meter's "E" is handled.
    m_env.onCommandSent = [](cli::CMeterSession& s) {
        EXPECT_TRUE(s.ReplyTimerRunning());
        s.OnReplyTimeout();
    };
    EXPECT_EQ(Run({"delete", "--all", "--yes", "--port", Port()}), cli::EXIT_LINK_LOST);
    EXPECT_TRUE(m_console.err.contains(QStringLiteral("did not answer the delete command")))
        << m_console.err.toStdString();
    EXPECT_TRUE(m_console.out.isEmpty());
}

class SetClock : public CliFixture {};

TEST_F(SetClock, SendsTheTimeGivenAndPrintsTheMetersAnswer) {
    struct Case {
        const char* time;
        QByteArray command;
    };
    for (const Case& c : {Case{"2012-11-27 05:29:50", "T 12/11/27 05:29:50"},
                          Case{"2000-01-01 00:00:00", "T 00/01/01 00:00:00"},
                          Case{"2105-12-31 23:59:59", "T 105/12/31 23:59:59"}}) {
        SCOPED_TRACE(c.time);
        ASSERT_TRUE(m_sim->Restart());
        EXPECT_EQ(Run({"set-clock", "--port", Port(), "--time", c.time}), cli::EXIT_OK)
            << m_console.err.toStdString();
        EXPECT_EQ(m_sim->Commands(), (std::vector<QByteArray>{"?", c.command}));
        EXPECT_EQ(m_console.out, QString::fromUtf8("Meter: 设置成功\n"));
    }
}

TEST_F(SetClock, WithoutATimeItSetsNow) {
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    ASSERT_EQ(Run({"set-clock", "--port", Port()}), cli::EXIT_OK);
    const QDateTime after = QDateTime::currentDateTime().addSecs(1);
    const QByteArray sent = m_sim->LastCommand();
    ASSERT_TRUE(sent.startsWith("T ")) << sent.toStdString();
    const QDateTime set =
        QDateTime::fromString(QStringLiteral("20") + QString::fromLatin1(sent.mid(2)),
                              QStringLiteral("yyyy/MM/dd HH:mm:ss"));
    ASSERT_TRUE(set.isValid()) << sent.toStdString();
    EXPECT_GE(set, before.addMSecs(-before.time().msec()));
    EXPECT_LE(set, after);
}

class Exits : public CliFixture {};

TEST_F(Exits, AMissingMeterIsNotFound) {
    const QString missing = Path(QStringLiteral("no-such-tty"));
    EXPECT_EQ(Run({"download", "--port", missing, "-o", Path("x.hif")}), cli::EXIT_NOT_FOUND);
    EXPECT_TRUE(m_console.err.contains(QStringLiteral("%1 does not exist.").arg(missing)))
        << m_console.err.toStdString();
    EXPECT_TRUE(m_console.err.contains(QStringLiteral("pm3200-cli doctor")));
    EXPECT_TRUE(Leftovers().isEmpty());

    // Without a port and none listed: the search has nothing to try.
    EXPECT_EQ(Run({"set-clock"}), cli::EXIT_NOT_FOUND);
    EXPECT_TRUE(m_console.err.contains(QStringLiteral("No serial port was found")));
}

class SilentMeter : public CliFixture {
protected:
    metersim::Options SimOptions() const override {
        metersim::Options o;
        o.silent = true;
        return o;
    }
};

TEST_F(SilentMeter, IsNotFoundAfterThreeProbes) {
    m_env.probeWait = std::chrono::milliseconds(50);
    EXPECT_EQ(Run({"download", "--port", Port(), "-o", Path("x.hif")}), cli::EXIT_NOT_FOUND);
    EXPECT_EQ(m_sim->Commands(), (std::vector<QByteArray>{"?", "?", "?"}));
    EXPECT_TRUE(m_console.err.contains(QStringLiteral("No meter answered on %1.").arg(Port())));
    EXPECT_TRUE(Leftovers().isEmpty());
}

class VanishingMeter : public CliFixture {
protected:
    metersim::Options SimOptions() const override {
        metersim::Options o;
        o.records = 50;
        o.byteDelayUs = 20;
        o.vanishAfterBytes = 1 + 300; // the probe's answer, then part of the history
        return o;
    }
};

TEST_F(VanishingMeter, DuringTheDownloadIsALostLinkAndWritesNothing) {
    EXPECT_EQ(Run({"download", "--port", Port(), "-o", Path("x.hif")}), cli::EXIT_LINK_LOST);
    EXPECT_TRUE(m_sim->HasVanished());
    EXPECT_TRUE(m_console.err.contains(QStringLiteral("link to the meter was lost")))
        << m_console.err.toStdString();
    EXPECT_TRUE(Leftovers().isEmpty()) << Leftovers().join(' ').toStdString();
}

TEST_F(Exits, TheWatchdogEndsADownloadThatDoesNotFinish) {
    // 18 ticks of the history watchdog before the first record is handled: 180 s without the end.
    m_env.onCommandSent = [](cli::CMeterSession& s) {
        ASSERT_TRUE(s.Link().IsTimerRunning(IDT_WATCHDOG));
        for (int tick = 0; tick < kWatchdogLimitTicks - 1; ++tick)
            s.Link().OnTimer(IDT_WATCHDOG);
        EXPECT_TRUE(s.Link().ReadingHistory());
        s.Link().OnTimer(IDT_WATCHDOG);
    };
    EXPECT_EQ(Run({"download", "--port", Port(), "-o", Path("x.csv")}), cli::EXIT_LINK_LOST);
    EXPECT_TRUE(
        m_console.err.contains(QStringLiteral("Nothing was written to %1.").arg(Path("x.csv"))));
    EXPECT_TRUE(Leftovers().isEmpty());
}

TEST_F(Exits, AnOutputThatCannotBeWrittenIsAFileErrorBeforeTheMeterIsAsked) {
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("taken.hif")));
    for (const QString& out :
         {Path(QStringLiteral("missing-dir/x.hif")), Path(QStringLiteral("taken.hif"))}) {
        SCOPED_TRACE(out.toStdString());
        EXPECT_EQ(Run({"download", "--port", Port(), "-o", out}), cli::EXIT_FILE);
        EXPECT_TRUE(m_console.err.contains(QStringLiteral("Cannot write %1").arg(out)))
            << m_console.err.toStdString();
    }
    EXPECT_TRUE(m_sim->Commands().empty());
    EXPECT_TRUE(Leftovers().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(Path(QStringLiteral("missing-dir"))));
}

} // namespace
} // namespace clitest

// pm3200-cli's meter jobs against the simulator: the files of a download, the command bytes of
// delete and set-clock, and the exit codes when the meter is missing, silent or goes away.
#include "CliFixture.h"

#include "cli/ExitCodes.h"
#include "data/CsvExport.h"
#include "data/DataFiles.h"
#include "data/XlsxExport.h"
#include "library/ResultsLibrary.h"
#include "limits/LimitProfile.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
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
    EXPECT_EQ(m_console.out,
              QStringLiteral("4 records written to %1; 4 are in the results library %2 (4 new).\n")
                  .arg(Path("h.hif"), library::CResultsLibrary::DefaultPath()));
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

// A download with a results library of its own, in a temporary data directory.
class DownloadWithLibrary : public WithOwnDataHome<Download> {};

TEST_F(DownloadWithLibrary, AWorkbookCarriesTheSummaryOfTheProfileInEffect) {
    CRecordStore expected;
    FillExpectedStore(expected);
    const limits::LimitProfile bPlus = limits::BuiltInProfiles().at(0);

    // A built-in profile named without a library: the library is not made for it.
    ASSERT_EQ(Run({"download", "--port", Port(), "--no-library", "--profile", bPlus.name, "-o",
                   Path("b.xlsx")}),
              cli::EXIT_OK)
        << m_console.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(library::CResultsLibrary::DefaultPath()));
    ASSERT_TRUE(WindowWorkbook(expected, bPlus, Path("window.xlsx")));
    EXPECT_EQ(WorkbookParts(Path("b.xlsx")), WorkbookParts(Path("window.xlsx")));
    const QJsonObject summary = ReadSheet(Path("b.xlsx"), 1);
    EXPECT_EQ(summary["sheets"].toArray(), (QJsonArray{"TestSheet", "Summary"}));
    const QJsonArray cells = summary["cells"].toArray();
    ASSERT_GE(cells.size(), 3);
    EXPECT_EQ(cells[0].toArray()[1].toString(), bPlus.name);

    // A user profile kept in the library, chosen in the window: taken with and without
    // --no-library (which keeps no records but reads the profiles); named, it is found too.
    const limits::LimitProfile mine{
        QStringLiteral("Street cabinet"), false, {{1310, -30, -5}, {1490, -25, -10}}};
    {
        library::CResultsLibrary lib;
        ASSERT_TRUE(lib.Open(library::CResultsLibrary::DefaultPath()));
        ASSERT_TRUE(lib.SaveUserProfile(mine));
        ASSERT_TRUE(lib.SelectProfile(mine.name));
    }
    ASSERT_TRUE(WindowWorkbook(expected, mine, Path("window.xlsx")));
    for (const QStringList& options :
         {QStringList{}, QStringList{"--no-library"}, QStringList{"--profile", mine.name}}) {
        SCOPED_TRACE(options.join(' ').toStdString());
        ASSERT_EQ(Run(QStringList{"download", "--port", Port(), "-o", Path("m.xlsx")} + options),
                  cli::EXIT_OK)
            << m_console.err.toStdString();
        EXPECT_EQ(WorkbookParts(Path("m.xlsx")), WorkbookParts(Path("window.xlsx")));
    }
    // The chosen profile adds nothing to the other formats.
    ASSERT_EQ(Run({"download", "--port", Port(), "-o", Path("c.csv")}), cli::EXIT_OK);
    EXPECT_EQ(ReadAll(Path("c.csv")), csvexport::BuildCsv(expected));

    // An unknown name is a usage error that names the profiles, before the meter is asked.
    const size_t commands = m_sim->Commands().size();
    EXPECT_EQ(Run({"download", "--port", Port(), "--profile", "Nope", "-o", Path("n.xlsx")}),
              cli::EXIT_USAGE);
    EXPECT_TRUE(m_console.err.contains("no limit profile is named \"Nope\""))
        << m_console.err.toStdString();
    EXPECT_TRUE(m_console.err.contains(mine.name));
    EXPECT_TRUE(m_console.err.contains(bPlus.name));
    EXPECT_EQ(m_sim->Commands().size(), commands);
    EXPECT_FALSE(QFileInfo::exists(Path("n.xlsx")));
}

TEST_F(DownloadWithLibrary, WithoutAProfileTheWorkbookIsTestSheetAlone) {
    CRecordStore expected;
    FillExpectedStore(expected);
    ASSERT_TRUE(xlsxexport::ExportXlsx(expected, Path("plain.xlsx")));
    // No library yet, then a library where no profile is chosen, then one whose chosen profile
    // was removed.
    for (int step = 0; step < 3; ++step) {
        SCOPED_TRACE(step);
        if (step == 2) {
            library::CResultsLibrary lib;
            ASSERT_TRUE(lib.Open(library::CResultsLibrary::DefaultPath()));
            ASSERT_TRUE(lib.SaveUserProfile({QStringLiteral("Gone"), false, {{1490, -20, -10}}}));
            ASSERT_TRUE(lib.SelectProfile(QStringLiteral("Gone")));
            ASSERT_TRUE(lib.RemoveUserProfile(QStringLiteral("Gone")));
        }
        ASSERT_EQ(Run({"download", "--port", Port(), "-o", Path("w.xlsx")}), cli::EXIT_OK)
            << m_console.err.toStdString();
        EXPECT_EQ(WorkbookParts(Path("w.xlsx")), WorkbookParts(Path("plain.xlsx")));
        EXPECT_EQ(ReadSheet(Path("w.xlsx"), 0)["sheets"].toArray(), QJsonArray{"TestSheet"});
    }
}

TEST_F(DownloadWithLibrary, ALibraryThatCannotBeReadLeavesTheBuiltInProfiles) {
    const QString libraryPath = library::CResultsLibrary::DefaultPath();
    ASSERT_TRUE(QDir().mkpath(QFileInfo(libraryPath).absolutePath()));
    const QByteArray garbage(4096, 'x');
    {
        QFile f(libraryPath);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(garbage);
    }
    CRecordStore expected;
    FillExpectedStore(expected);

    // A user profile cannot be found there: a file error, before the meter is asked.
    EXPECT_EQ(
        Run({"download", "--port", Port(), "--profile", "Street cabinet", "-o", Path("u.xlsx")}),
        cli::EXIT_FILE);
    EXPECT_TRUE(m_console.err.contains("Cannot read the user's limit profiles"))
        << m_console.err.toStdString();
    EXPECT_TRUE(m_sim->Commands().empty());
    EXPECT_FALSE(QFileInfo::exists(Path("u.xlsx")));

    // A built-in one needs no library. The file is written; that the records could not be
    // kept in the library is told, with how many, and gives its own exit status.
    const limits::LimitProfile bPlus = limits::BuiltInProfiles().at(0);
    ASSERT_EQ(Run({"download", "--port", Port(), "--profile", bPlus.name, "-o", Path("b.xlsx")}),
              cli::EXIT_LIBRARY)
        << m_console.err.toStdString();
    EXPECT_TRUE(m_console.err.contains(
        QStringLiteral("%1 of the %1 records that arrived could not be kept in the results "
                       "library: The results library %2 is damaged")
            .arg(expected.RowCount())
            .arg(libraryPath)))
        << m_console.err.toStdString();
    ASSERT_TRUE(WindowWorkbook(expected, bPlus, Path("window.xlsx")));
    EXPECT_EQ(WorkbookParts(Path("b.xlsx")), WorkbookParts(Path("window.xlsx")));

    // The chosen profile cannot be known: said, and the workbook is written without a summary.
    ASSERT_EQ(Run({"download", "--port", Port(), "-o", Path("p.xlsx")}), cli::EXIT_LIBRARY);
    EXPECT_TRUE(m_console.err.contains("gets no pass/fail summary")) << m_console.err.toStdString();
    ASSERT_TRUE(xlsxexport::ExportXlsx(expected, Path("plain.xlsx")));
    EXPECT_EQ(WorkbookParts(Path("p.xlsx")), WorkbookParts(Path("plain.xlsx")));
    EXPECT_EQ(ReadAll(libraryPath), garbage);
}

TEST_F(DownloadWithLibrary, ConvertingTheDownloadedFileGivesTheSummaryOfTheDownload) {
    const QString bPlus = limits::BuiltInProfiles().at(0).name;
    ASSERT_EQ(Run({"download", "--port", Port(), "--profile", bPlus, "-o", Path("d.xlsx")}),
              cli::EXIT_OK);
    ASSERT_EQ(Run({"download", "--port", Port(), "-o", Path("h.hif")}), cli::EXIT_OK);
    // Open then Export in the window with the profile named, then with it chosen.
    ASSERT_EQ(Run({"convert", "--profile", bPlus, Path("h.hif"), Path("named.xlsx")}), cli::EXIT_OK)
        << m_console.err.toStdString();
    EXPECT_EQ(WorkbookParts(Path("named.xlsx")), WorkbookParts(Path("d.xlsx")));
    {
        library::CResultsLibrary lib;
        ASSERT_TRUE(lib.Open(library::CResultsLibrary::DefaultPath()));
        ASSERT_TRUE(lib.SelectProfile(bPlus));
    }
    ASSERT_EQ(Run({"convert", Path("h.hif"), Path("chosen.xlsx")}), cli::EXIT_OK);
    EXPECT_EQ(WorkbookParts(Path("chosen.xlsx")), WorkbookParts(Path("d.xlsx")));
    // A system parameter file has no powers: its workbook stays one sheet.
    const QString fixtures = QStringLiteral(PM_TEST_SOURCE_DIR "/data/fixtures/");
    ASSERT_EQ(Run({"convert", fixtures + "sysparam_2.syf", Path("s.xlsx")}), cli::EXIT_OK);
    EXPECT_EQ(ReadSheet(Path("s.xlsx"), 0)["sheets"].toArray(), QJsonArray{"TestSheet"});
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

// Eight slots of the meter, two of them empty: the download lists six rows.
class Delete : public CliFixture {
protected:
    metersim::Options SimOptions() const override {
        metersim::Options o;
        o.records = 8;
        o.seed = 9;
        o.emptySlots = {1, 4};
        return o;
    }
    // The times of the meter's stored records that are not empty slots, in order: the rows.
    QList<QByteArray> RowTimes() const {
        QList<QByteArray> times;
        for (const metersim::StoredRecord& r : m_sim->Records()) {
            if (!r.time.startsWith("00/00/00"))
                times.append("20" + r.time);
        }
        return times;
    }
};

TEST_F(Delete, TheRecordShownIsTheRecordTheMeterDeletes) {
    struct Case {
        QStringList args;
        QByteArray command;
        int row; // 1-based, 0: all
    };
    const Case cases[] = {
        {{"--all"}, "E A", 0},         {{"--row", "1"}, "E 0000", 1}, {{"--row", "2"}, "E 0002", 2},
        {{"--row", "4"}, "E 0005", 4}, {{"--row", "6"}, "E 0007", 6}, {{"--no", "3"}, "E 0003", 3},
    };
    const QList<QByteArray> before = RowTimes();
    ASSERT_EQ(before.size(), 6);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command.toStdString());
        m_sim = std::make_unique<metersim::MeterSimulator>(SimOptions());
        ASSERT_TRUE(m_sim->Start());
        EXPECT_EQ(Run(QStringList{"delete", "--yes", "--port", Port()} + c.args), cli::EXIT_OK)
            << m_console.err.toStdString();
        EXPECT_EQ(m_sim->Commands(), (std::vector<QByteArray>{"?", "H", c.command}));
        if (c.row == 0) {
            EXPECT_EQ(m_console.out,
                      QStringLiteral("Deleted all 6 history records in the meter.\n"));
            EXPECT_TRUE(m_sim->Records().empty());
            continue;
        }
        // The line names the row and its record; the meter lost exactly that record.
        const QByteArray shown = before[c.row - 1];
        EXPECT_TRUE(
            m_console.out.startsWith(QStringLiteral("Deleted row %1 (No. %1): ").arg(c.row)))
            << m_console.out.toStdString();
        EXPECT_TRUE(
            m_console.out.contains(QStringLiteral("tested %1.\n").arg(QString::fromLatin1(shown))));
        QList<QByteArray> expected = before;
        expected.removeAt(c.row - 1);
        EXPECT_EQ(RowTimes(), expected);
    }
    // By test time ("-" or "/" between the date's parts).
    m_sim = std::make_unique<metersim::MeterSimulator>(SimOptions());
    ASSERT_TRUE(m_sim->Start());
    QString when = QString::fromLatin1(before[4]);
    when.replace(QLatin1Char('/'), QLatin1Char('-'));
    EXPECT_EQ(Run({"delete", "--yes", "--port", Port(), "--test-time", when}), cli::EXIT_OK)
        << m_console.err.toStdString();
    EXPECT_EQ(m_sim->LastCommand(), QByteArray("E 0006"));
}

TEST_F(Delete, ARecordThatDoesNotExistIsRefusedAndNothingIsDeleted) {
    struct Case {
        QStringList args;
        const char* says;
    };
    const Case cases[] = {
        {{"--row", "7"}, "There is no row 7: the meter holds 6 records (rows 1 to 6)."},
        {{"--row", "1000"}, "There is no row 1000"},
        {{"--no", "12"}, "No record has No. 12."},
        {{"--test-time", "2001-01-01 00:00:00"},
         "No record has the test time 2001/01/01 00:00:00."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        ASSERT_TRUE(m_sim->Restart());
        EXPECT_EQ(Run(QStringList{"delete", "--yes", "--port", Port()} + c.args),
                  cli::EXIT_NOT_FOUND);
        EXPECT_TRUE(m_console.err.contains(QString::fromUtf8(c.says)))
            << m_console.err.toStdString();
        EXPECT_TRUE(m_console.err.contains(QStringLiteral("Nothing was deleted.")));
        EXPECT_TRUE(m_console.out.isEmpty());
        EXPECT_EQ(m_sim->Commands(), (std::vector<QByteArray>{"?", "H"}));
    }
    // An empty meter: no row at all; --all has nothing to delete and sends nothing.
    metersim::Options none;
    none.records = 0;
    m_sim = std::make_unique<metersim::MeterSimulator>(none);
    ASSERT_TRUE(m_sim->Start());
    EXPECT_EQ(Run({"delete", "--yes", "--port", Port(), "--row", "1"}), cli::EXIT_NOT_FOUND);
    EXPECT_TRUE(m_console.err.contains(QStringLiteral("The meter holds no history records")));
    EXPECT_EQ(Run({"delete", "--yes", "--port", Port(), "--all"}), cli::EXIT_OK);
    EXPECT_EQ(m_console.out,
              QStringLiteral("The meter holds no history records; nothing to delete.\n"));
    EXPECT_EQ(m_sim->Commands(), (std::vector<QByteArray>{"?", "H", "?", "H"}));
}

TEST_F(Delete, ADryRunShowsTheRecordAndSendsNoDeleteCommand) {
    EXPECT_EQ(Run({"delete", "--dry-run", "--port", Port(), "--row", "4"}), cli::EXIT_OK)
        << m_console.err.toStdString();
    EXPECT_TRUE(m_console.out.startsWith(QStringLiteral("Would delete row 4 (No. 4): ")))
        << m_console.out.toStdString();
    EXPECT_TRUE(m_console.out.contains(QString::fromLatin1(RowTimes()[3])));
    EXPECT_TRUE(m_console.out.endsWith(QStringLiteral("Nothing was sent (--dry-run).\n")));
    EXPECT_EQ(m_sim->Commands(), (std::vector<QByteArray>{"?", "H"}));
    EXPECT_EQ(m_sim->Records().size(), 8u);
}

TEST_F(Delete, OnATerminalItAsksFirstAndWithoutOneYesIsRequired) {
    struct Case {
        bool terminal;
        bool yes;
        const char* answer;
        int code;
        std::vector<QByteArray> sent;
        bool asked;
    };
    const std::vector<QByteArray> deleted{"?", "H", "E A"};
    const std::vector<QByteArray> listed{"?", "H"};
    const Case cases[] = {
        {true, false, "n", cli::EXIT_USAGE, listed, true},
        {true, false, "", cli::EXIT_USAGE, listed, true},
        {true, false, "y", cli::EXIT_OK, deleted, true},
        {true, false, "YES", cli::EXIT_OK, deleted, true},
        {true, true, nullptr, cli::EXIT_OK, deleted, false},
        {false, true, nullptr, cli::EXIT_OK, deleted, false},
        // No terminal to ask on and no --yes: refused before anything is sent.
        {false, false, nullptr, cli::EXIT_USAGE, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.terminal << c.yes << (c.answer ? c.answer : "-"));
        m_sim = std::make_unique<metersim::MeterSimulator>(SimOptions());
        ASSERT_TRUE(m_sim->Start());
        m_console.inTerminal = c.terminal;
        m_console.linesRead = 0;
        m_console.lines.clear();
        if (c.answer)
            m_console.lines.push_back(QString::fromLatin1(c.answer));
        QStringList args{"delete", "--all", "--port", Port()};
        if (c.yes)
            args << "--yes";
        EXPECT_EQ(Run(args), c.code) << m_console.err.toStdString();
        EXPECT_EQ(m_console.linesRead, c.asked ? 1 : 0);
        EXPECT_EQ(m_console.err.contains(
                      QStringLiteral("To be deleted: all 6 history records in the meter\n"
                                     "Delete all history records in the meter? [y/N]")),
                  c.asked);
        EXPECT_EQ(m_sim->Commands(), c.sent);
        if (c.sent != deleted) {
            EXPECT_TRUE(m_console.err.contains(QStringLiteral("Nothing was deleted.")) ||
                        m_console.err.contains(QStringLiteral("give --yes")))
                << m_console.err.toStdString();
        }
    }
}

TEST_F(Delete, AMeterThatDoesNotConfirmIsALostLink) {
    // The reply wait runs out before the meter's "E" is handled (the download before it ends
    // as always).
    m_env.onCommandSent = [](CMeterSession& s) {
        if (s.ReplyTimerRunning())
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

// Half a character left from before the command (a stray GBK lead byte) is dropped with the
// receive buffer: the meter's whole answer is judged and printed.
TEST_F(SetClock, AStrayLeadByteBeforeTheCommandLeavesTheWholeAnswer) {
    m_env.onConnected = [](CMeterSession& s) {
        s.Link().OnSerialByte(0xB2);
        ASSERT_EQ(g_strReceived, QByteArray("\xB2"));
    };
    EXPECT_EQ(Run({"set-clock", "--port", Port(), "--time", "2012-11-27 05:29:50"}), cli::EXIT_OK)
        << m_console.err.toStdString();
    EXPECT_EQ(m_console.out, QString::fromUtf8("Meter: 设置成功\n"));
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
    m_env.onCommandSent = [](CMeterSession& s) {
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

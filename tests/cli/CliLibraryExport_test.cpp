// pm3200-cli library export: the records of a results library in a temporary data directory,
// chosen by test time, wavelength and verdict, in each file format with the writers' bytes; its
// usage and file errors; and the port a download keeps in the library.
#include "CliFixture.h"

#include "cli/ExitCodes.h"
#include "data/CsvExport.h"
#include "data/DataFiles.h"
#include "data/XlsxExport.h"
#include "library/LibraryQuery.h"
#include "library/ResultsLibrary.h"
#include "limits/LimitProfile.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace clitest {
namespace {

struct Stored {
    const char* no;
    int nm;
    const char* log;
    const char* time;
};

// Boundaries of GPON class B+ at 1490 nm (-27 .. -8 dBm), the edges of days, a wavelength the
// profile has no limit for, and a value that is not a number.
const Stored kStored[] = {
    {"1", 1490, "-27.00", "2026/03/01 08:00:00"}, {"2", 1490, "-27.01", "2026/03/01 23:59:59"},
    {"3", 1550, "-10.00", "2026/03/02 00:00:00"}, {"4", 1310, "-40.00", "2026/03/03 12:00:00"},
    {"5", 1490, "-7.99", "2026/03/02 12:30:00"},  {"6", 1490, "----", "2026/03/02 13:00:00"},
    {"7", 1490, "-8.00", "2026/03/04 09:00:00"},
};

MeasurementRecord RecordOf(const Stored& s) {
    MeasurementRecord r;
    r[COL_NO] = s.no;
    r[COL_WAVELENGTH] = QByteArray::number(s.nm);
    r[COL_LINEAR] = "1.00uW";
    r[COL_LOG] = s.log;
    r[COL_TEST_TIME] = s.time;
    r[COL_DESCRIPTION] = QByteArray("ONT ") + s.no;
    return r;
}

QString BPlus() {
    return limits::BuiltInProfiles().at(0).name;
}

class LibraryExport : public WithOwnDataHome<> {
protected:
    void FillLibrary() {
        library::CResultsLibrary lib;
        ASSERT_TRUE(lib.Open(library::CResultsLibrary::DefaultPath()));
        qint64 source = 0;
        ASSERT_TRUE(lib.AddSource({library::SourceKind::DataFile,
                                   {},
                                   QStringLiteral("day.hif"),
                                   QDateTime::currentDateTime()},
                                  &source));
        std::vector<MeasurementRecord> records;
        for (const Stored& s : kStored)
            records.push_back(RecordOf(s));
        ASSERT_TRUE(lib.StoreRecords(source, records, QDateTime::currentDateTime(), nullptr));
    }

    // The rows the window shows for these stored records, in this order.
    static void FillRows(CRecordStore& store, const QList<QByteArray>& numbers) {
        layouts::ApplyMeasurementLayout(store, LoadMainTexts(LANG_EN_BRANDED),
                                        layouts::kDownloadDescriptionWidth);
        for (const QByteArray& no : numbers) {
            for (const Stored& s : kStored) {
                if (no != s.no)
                    continue;
                const MeasurementRecord r = RecordOf(s);
                const int row = store.InsertRow(store.RowCount(), r[COL_NO]);
                for (int c = COL_WAVELENGTH; c < MEASUREMENT_COLUMNS; ++c)
                    store.SetCellText(row, c, r[c]);
            }
        }
    }
};

TEST_F(LibraryExport, EachFilterSelectsItsRecordsInTestTimeOrder) {
    FillLibrary();
    struct Case {
        QStringList options;
        QList<QByteArray> numbers;
    } const cases[] = {
        {{}, {"1", "2", "3", "5", "6", "4", "7"}},
        {{"--to", "2026-03-01"}, {"1", "2"}}, // the whole last day
        {{"--from", "2026-03-02"}, {"3", "5", "6", "4", "7"}},
        {{"--from", "2026-03-01 08:00:01", "--to", "2026-03-02 00:00:00"}, {"2", "3"}},
        {{"--wavelength", "1490"}, {"1", "2", "5", "6", "7"}},
        {{"--wavelength", "1490", "--from", "2026-03-02", "--to", "2026-03-03"}, {"5", "6"}},
        // -27.00 and -8.00 pass, -27.01 and -7.99 fail; no limit at 1310 or 1550, no value.
        {{"--fail", "--profile", BPlus()}, {"2", "5"}},
        {{"--fail", "--profile", BPlus(), "--to", "2026-03-01"}, {"2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options.join(' ').toStdString());
        ASSERT_EQ(
            Run(QStringList{"library", "export"} + c.options + QStringList{"-o", Path("x.hif")}),
            cli::EXIT_OK)
            << m_console.err.toStdString();
        CRecordStore expected;
        FillRows(expected, c.numbers);
        EXPECT_EQ(ReadAll(Path("x.hif")), datafiles::WriteHistoryFile(expected));
        // "1 record", "2 records".
        EXPECT_EQ(m_console.out, QStringLiteral("%1 record%2 written to %3.\n")
                                     .arg(c.numbers.size())
                                     .arg(c.numbers.size() == 1 ? "" : "s")
                                     .arg(Path("x.hif")));
    }
}

TEST_F(LibraryExport, EachFormatHoldsTheWritersBytesForTheSelectedRecords) {
    FillLibrary();
    const QStringList filter{"--wavelength", "1490", "--to", "2026-03-02"};
    CRecordStore expected;
    FillRows(expected, {"1", "2", "5", "6"});

    ASSERT_EQ(Run(QStringList{"library", "export", "-o", Path("x.ref")} + filter), cli::EXIT_OK);
    EXPECT_EQ(ReadAll(Path("x.ref")), datafiles::WriteRealTimeFile(expected));
    ASSERT_EQ(Run(QStringList{"library", "export", "-o", Path("x.csv")} + filter), cli::EXIT_OK);
    EXPECT_EQ(ReadAll(Path("x.csv")), csvexport::BuildCsv(expected));
    ASSERT_EQ(Run(QStringList{"library", "export", "-o", Path("x.xlsx")} + filter), cli::EXIT_OK);
    ASSERT_TRUE(xlsxexport::ExportXlsx(expected, Path("expected.xlsx")).Ok());
    const auto parts = WorkbookParts(Path("x.xlsx"));
    EXPECT_GE(parts.size(), 5u);
    EXPECT_EQ(parts, WorkbookParts(Path("expected.xlsx")));
}

TEST_F(LibraryExport, FailUsesTheProfileChosenInTheLibraryAndSaysHowToChooseOne) {
    FillLibrary();
    EXPECT_EQ(Run({"library", "export", "--fail", "-o", Path("f.csv")}), cli::EXIT_USAGE);
    EXPECT_TRUE(m_console.err.contains("Pass/fail limits...")) << m_console.err.toStdString();
    EXPECT_TRUE(m_console.err.contains("--profile NAME"));
    EXPECT_TRUE(m_console.err.contains(BPlus()));
    EXPECT_EQ(Run({"library", "export", "--fail", "--profile", "no such", "-o", Path("f.csv")}),
              cli::EXIT_USAGE);
    EXPECT_TRUE(m_console.err.contains("no limit profile is named \"no such\""));
    EXPECT_TRUE(Leftovers().isEmpty()) << Leftovers().join(' ').toStdString();

    {
        library::CResultsLibrary lib;
        ASSERT_TRUE(lib.Open(library::CResultsLibrary::DefaultPath()));
        ASSERT_TRUE(lib.SelectProfile(BPlus()));
    }
    ASSERT_EQ(Run({"library", "export", "--fail", "-o", Path("f.csv")}), cli::EXIT_OK)
        << m_console.err.toStdString();
    CRecordStore expected;
    FillRows(expected, {"2", "5"});
    EXPECT_EQ(ReadAll(Path("f.csv")), csvexport::BuildCsv(expected));
}

TEST_F(LibraryExport, AWorkbookCarriesTheSummaryOfTheProfileInEffect) {
    FillLibrary();
    CRecordStore all;
    FillRows(all, {"1", "2", "3", "5", "6", "4", "7"});
    const limits::LimitProfile bPlus = limits::BuiltInProfiles().at(0);
    const limits::LimitProfile cPlus = limits::BuiltInProfiles().at(1);

    // Named with --profile (none chosen): the window's workbook with the summary, its
    // "TestSheet" the very sheet written without one.
    ASSERT_EQ(Run({"library", "export", "--profile", BPlus(), "-o", Path("b.xlsx")}), cli::EXIT_OK)
        << m_console.err.toStdString();
    ASSERT_TRUE(WindowWorkbook(all, bPlus, Path("window.xlsx")));
    ASSERT_TRUE(xlsxexport::ExportXlsx(all, Path("plain.xlsx")));
    const auto parts = WorkbookParts(Path("b.xlsx"));
    EXPECT_EQ(parts, WorkbookParts(Path("window.xlsx")));
    EXPECT_EQ(parts.at("xl/worksheets/sheet1.xml"),
              WorkbookParts(Path("plain.xlsx")).at("xl/worksheets/sheet1.xml"));

    // What a reader finds there: -27.00 and -8.00 pass, -27.01 and -7.99 fail, "----" has no
    // value, 1310 and 1550 have no limit.
    const QJsonObject summary = ReadSheet(Path("b.xlsx"), 1);
    EXPECT_EQ(summary["sheets"].toArray(), (QJsonArray{"TestSheet", "Summary"}));
    const QJsonArray cells = summary["cells"].toArray();
    const QJsonValue null;
    const QJsonArray expected = {
        QJsonArray{"Profile", BPlus(), null, null, null, null, null, null},
        QJsonArray{null, null, null, null, null, null, null, null},
        QJsonArray{"Wavelength (nm)", "Lowest (dBm)", "Highest (dBm)", "Pass", "Fail",
                   "No limit for this wavelength", "No value", "Rows"},
        QJsonArray{1310, null, null, 0, 0, 1, 0, 1},
        QJsonArray{1490, -27, -8, 2, 2, 0, 1, 5},
        QJsonArray{1550, null, null, 0, 0, 1, 0, 1},
        QJsonArray{"Total", null, null, 2, 2, 2, 1, 7},
        QJsonArray{null, null, null, null, null, null, null, null},
        QJsonArray{"Failed rows (No.)", "Rows without a value (No.)", null, null, null, null, null,
                   null},
        QJsonArray{"2", "6", null, null, null, null, null, null},
        QJsonArray{"5", null, null, null, null, null, null, null},
    };
    ASSERT_EQ(cells.size(), expected.size()) << QJsonDocument(cells).toJson().toStdString();
    for (qsizetype r = 0; r < expected.size(); ++r)
        EXPECT_EQ(cells[r].toArray(), expected[r].toArray()) << r;

    // The profile chosen in the window, unless --profile names another; --fail summarises the
    // records it keeps.
    {
        library::CResultsLibrary lib;
        ASSERT_TRUE(lib.Open(library::CResultsLibrary::DefaultPath()));
        ASSERT_TRUE(lib.SelectProfile(cPlus.name));
    }
    ASSERT_EQ(Run({"library", "export", "-o", Path("c.xlsx")}), cli::EXIT_OK);
    ASSERT_TRUE(WindowWorkbook(all, cPlus, Path("window.xlsx")));
    EXPECT_EQ(WorkbookParts(Path("c.xlsx")), WorkbookParts(Path("window.xlsx")));
    ASSERT_EQ(Run({"library", "export", "--profile", BPlus(), "-o", Path("b2.xlsx")}),
              cli::EXIT_OK);
    EXPECT_EQ(WorkbookParts(Path("b2.xlsx")), WorkbookParts(Path("b.xlsx")));
    ASSERT_EQ(Run({"library", "export", "--fail", "--profile", BPlus(), "-o", Path("f.xlsx")}),
              cli::EXIT_OK);
    CRecordStore failed;
    FillRows(failed, {"2", "5"});
    ASSERT_TRUE(WindowWorkbook(failed, bPlus, Path("window.xlsx")));
    EXPECT_EQ(WorkbookParts(Path("f.xlsx")), WorkbookParts(Path("window.xlsx")));

    // Other formats stay as they are; the chosen profile adds nothing to them.
    ASSERT_EQ(Run({"library", "export", "-o", Path("c.csv")}), cli::EXIT_OK);
    EXPECT_EQ(ReadAll(Path("c.csv")), csvexport::BuildCsv(all));
}

TEST_F(LibraryExport, AnEmptySelectionWritesAnEmptyFileAndSaysSo) {
    // Before anything is stored there is no library, and the export does not make one.
    ASSERT_EQ(Run({"library", "export", "-o", Path("none.hif")}), cli::EXIT_OK);
    EXPECT_FALSE(QFileInfo::exists(library::CResultsLibrary::DefaultPath()));
    CRecordStore empty;
    FillRows(empty, {});
    EXPECT_EQ(ReadAll(Path("none.hif")), datafiles::WriteHistoryFile(empty));
    EXPECT_TRUE(m_console.err.contains("No stored record matches the filters"));

    FillLibrary();
    ASSERT_EQ(Run({"library", "export", "--wavelength", "1625", "-o", Path("none.csv")}),
              cli::EXIT_OK);
    EXPECT_EQ(ReadAll(Path("none.csv")), csvexport::BuildCsv(empty));
    EXPECT_TRUE(m_console.out.isEmpty());
    EXPECT_TRUE(m_console.err.contains("holds no records"));
}

TEST_F(LibraryExport, BadArgumentsAreUsageErrorsThatWriteNothing) {
    FillLibrary();
    const QStringList cases[] = {
        {"library"},
        {"library", "import"},
        {"library", "export"},
        {"library", "export", "-o", Path("x.syf")},
        {"library", "export", "-o", Path("x.txt")},
        {"library", "export", "--from", "2026-02-30", "-o", Path("x.hif")},
        {"library", "export", "--from", "01/03/2026", "-o", Path("x.hif")},
        {"library", "export", "--to", "2026-03-01 25:00:00", "-o", Path("x.hif")},
        {"library", "export", "--from", "2026-03-02", "--to", "2026-03-01", "-o", Path("x.hif")},
        {"library", "export", "--wavelength", "blue", "-o", Path("x.hif")},
        {"library", "export", "--wavelength", "-1490", "-o", Path("x.hif")},
        {"library", "export", "--profile", BPlus(), "-o", Path("x.hif")},
        {"library", "export", "--profile", "no such", "-o", Path("x.xlsx")},
        {"library", "export", "extra", "-o", Path("x.hif")},
    };
    for (const QStringList& args : cases) {
        SCOPED_TRACE(args.join(' ').toStdString());
        EXPECT_EQ(Run(args), cli::EXIT_USAGE);
        EXPECT_FALSE(m_console.err.isEmpty());
        EXPECT_TRUE(m_console.err.contains("help")) << m_console.err.toStdString();
    }
    EXPECT_TRUE(Leftovers().isEmpty()) << Leftovers().join(' ').toStdString();

    ASSERT_EQ(Run({"library", "export", "--help"}), cli::EXIT_OK);
    EXPECT_TRUE(m_console.out.contains("--wavelength"));
    EXPECT_TRUE(m_console.out.contains("YYYY-MM-DD"));
    ASSERT_EQ(Run({"--help"}), cli::EXIT_OK);
    EXPECT_TRUE(m_console.out.contains("library export"));
}

TEST_F(LibraryExport, AnOutputThatCannotBeWrittenIsAFileErrorWithNothingLeft) {
    FillLibrary();
    EXPECT_EQ(Run({"library", "export", "-o", Path("missing/x.hif")}), cli::EXIT_FILE);
    EXPECT_TRUE(m_console.err.contains("does not exist")) << m_console.err.toStdString();
    EXPECT_TRUE(m_console.err.contains("Choose another output file"));
    ASSERT_TRUE(QDir(m_dir.path()).mkdir("x.csv"));
    EXPECT_EQ(Run({"library", "export", "-o", Path("x.csv")}), cli::EXIT_FILE);
    EXPECT_TRUE(m_console.err.contains("is a directory"));
    EXPECT_TRUE(Leftovers().isEmpty()) << Leftovers().join(' ').toStdString();
    EXPECT_TRUE(QDir(Path("x.csv")).isEmpty());
}

class DownloadThenExport : public LibraryExport {
protected:
    metersim::Options SimOptions() const override {
        metersim::Options o;
        o.records = 6;
        o.seed = 5;
        o.emptySlots = {2};
        o.testDates = metersim::DateRange{QDate(2026, 3, 1), QDate(2026, 3, 3)};
        return o;
    }
};

TEST_F(DownloadThenExport, GivesTheDownloadsBytesAndKeepsTheAnsweringPort) {
    // The meter is found through the ports of config.ini, not a --port.
    QFile config(Path("config.ini"));
    ASSERT_TRUE(config.open(QIODevice::WriteOnly));
    config.write("[config]\r\nlanguage=1\r\nports=" + QFile::encodeName(Port()) + "\r\n");
    config.close();
    ASSERT_EQ(Run({"download", "-o", Path("d.hif")}), cli::EXIT_OK) << m_console.err.toStdString();
    ASSERT_EQ(Run({"download", "-o", Path("d.csv")}), cli::EXIT_OK);

    ASSERT_EQ(Run({"library", "export", "-o", Path("e.hif")}), cli::EXIT_OK)
        << m_console.err.toStdString();
    EXPECT_EQ(ReadAll(Path("e.hif")), ReadAll(Path("d.hif")));
    ASSERT_EQ(Run({"library", "export", "-o", Path("e.csv")}), cli::EXIT_OK);
    EXPECT_EQ(ReadAll(Path("e.csv")), ReadAll(Path("d.csv")));
    EXPECT_EQ(m_console.out, QStringLiteral("5 records written to %1.\n").arg(Path("e.csv")));

    library::CResultsLibrary lib;
    ASSERT_TRUE(lib.Open(library::CResultsLibrary::DefaultPath()));
    std::vector<qint64> ids;
    ASSERT_TRUE(library::FetchIds(lib, {}, {}, &ids));
    ASSERT_EQ(ids.size(), 5u);
    std::vector<library::Source> sources;
    ASSERT_TRUE(lib.SourcesOf(ids.front(), &sources));
    ASSERT_EQ(sources.size(), 2u);
    for (const library::Source& s : sources)
        EXPECT_EQ(s.port, Port());
}

} // namespace
} // namespace clitest

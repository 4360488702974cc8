// pm3200-cli and the care of the results library file: a backup made while it is open, the
// quick check, an export of many records with the writers' bytes, and each fault of the file
// with its message and exit status.
#include "CliFixture.h"
#include "cli/ExitCodes.h"
#include "data/CsvExport.h"
#include "data/DataFiles.h"
#include "library/ResultsLibrary.h"

#include <QSqlDatabase>
#include <QSqlQuery>

namespace clitest {
namespace {

class LibraryCare : public WithOwnDataHome<> {
protected:
    void SetUp() override {
        WithOwnDataHome::SetUp();
        QDir().mkpath(QFileInfo(LibraryPath()).absolutePath());
    }
    static QString LibraryPath() { return library::CResultsLibrary::DefaultPath(); }

    // n records, stored in test-time order, with a description that needs quotes in CSV now
    // and then; the rows the window shows for them.
    void Fill(int n, CRecordStore* expected) {
        layouts::ApplyMeasurementLayout(*expected, LoadMainTexts(LANG_EN_BRANDED),
                                        layouts::kDownloadDescriptionWidth);
        library::CResultsLibrary lib;
        ASSERT_TRUE(lib.Open(LibraryPath()));
        qint64 source = 0;
        ASSERT_TRUE(lib.AddSource({}, &source));
        std::vector<MeasurementRecord> records;
        for (int i = 0; i < n; ++i) {
            MeasurementRecord r;
            r[COL_NO] = QByteArray::number(i + 1);
            r[COL_WAVELENGTH] = "1490";
            r[COL_LINEAR] = QByteArray::number(i) + "nW";
            r[COL_LOG] = "-20.00";
            r[COL_TEST_TIME] = QString::asprintf("2026/03/%02d %02d:%02d:%02d", 1 + i / 86400,
                                                 i / 3600 % 24, i / 60 % 60, i % 60)
                                   .toLatin1();
            r[COL_DESCRIPTION] = i % 1000 == 7 ? QByteArray("a, \"b\"") : QByteArray();
            records.push_back(r);
            const int row = expected->InsertRow(expected->RowCount(), r[COL_NO]);
            for (int c = COL_WAVELENGTH; c < MEASUREMENT_COLUMNS; ++c)
                expected->SetCellText(row, c, r[c]);
        }
        ASSERT_TRUE(lib.StoreRecords(source, records, {}, nullptr));
    }
};

TEST_F(LibraryCare, AnExportOfManyRecordsHoldsTheWritersBytes) {
    CRecordStore expected;
    Fill(5000, &expected); // more than one piece of every file
    ASSERT_EQ(Run({"library", "export", "-o", Path("x.csv")}), cli::EXIT_OK)
        << m_console.err.toStdString();
    EXPECT_EQ(ReadAll(Path("x.csv")), csvexport::BuildCsv(expected));
    ASSERT_EQ(Run({"library", "export", "-o", Path("x.hif")}), cli::EXIT_OK);
    EXPECT_EQ(ReadAll(Path("x.hif")), datafiles::WriteHistoryFile(expected));
    ASSERT_EQ(Run({"library", "export", "-o", Path("x.ref")}), cli::EXIT_OK);
    EXPECT_EQ(ReadAll(Path("x.ref")), datafiles::WriteRealTimeFile(expected));
    EXPECT_EQ(m_console.out, QStringLiteral("5000 records written to %1.\n").arg(Path("x.ref")));
}

TEST_F(LibraryCare, ABackupIsMadeWhileTheLibraryIsOpenAndTheCheckFindsItSound) {
    CRecordStore expected;
    Fill(10, &expected);
    library::CResultsLibrary writer; // the window, say, holds it open
    ASSERT_TRUE(writer.Open(LibraryPath()));
    ASSERT_EQ(Run({"library", "backup", Path("copy.sqlite")}), cli::EXIT_OK)
        << m_console.err.toStdString();
    EXPECT_EQ(m_console.out, QStringLiteral("The results library (10 records) was copied to "
                                            "%1.\n")
                                 .arg(Path("copy.sqlite")));
    library::CResultsLibrary copy;
    ASSERT_TRUE(copy.Open(Path("copy.sqlite"), library::CResultsLibrary::OpenMode::ReadOnly));
    EXPECT_EQ(copy.RecordCount(), 10);
    // Never over a file.
    EXPECT_EQ(Run({"library", "backup", Path("copy.sqlite")}), cli::EXIT_USAGE);
    EXPECT_TRUE(m_console.err.contains("exists already")) << m_console.err.toStdString();

    ASSERT_EQ(Run({"library", "check"}), cli::EXIT_OK) << m_console.err.toStdString();
    EXPECT_TRUE(m_console.out.contains("is sound: 10 records")) << m_console.out.toStdString();
}

TEST_F(LibraryCare, EachFaultOfTheLibraryFileIsToldAndGivesItsExitStatus) {
    struct Case {
        const char* name;
        std::function<void()> make;
        const char* says;
    };
    const Case cases[] = {
        {"missing", [] {}, "There is no results library yet"},
        {"junk",
         [] {
             QFile f(LibraryPath());
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.write(QByteArray(4096, 'x'));
         },
         "is damaged or no library file"},
        {"foreign",
         [] {
             {
                 QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "foreign");
                 db.setDatabaseName(LibraryPath());
                 ASSERT_TRUE(db.open());
                 QSqlQuery q(db);
                 ASSERT_TRUE(q.exec("CREATE TABLE notes (text TEXT)"));
                 db.close();
             }
             QSqlDatabase::removeDatabase("foreign");
         },
         "is a database of another program; it was left as it is"},
        {"folder", [] { ASSERT_TRUE(QDir().mkpath(LibraryPath())); }, "is a folder"},
        {"loop", [] { ASSERT_TRUE(QFile::link(LibraryPath(), LibraryPath())); },
         "symbolic link that leads to itself"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(LibraryPath());
        QDir(LibraryPath()).removeRecursively();
        c.make();
        const QByteArray before = ReadAll(LibraryPath());
        const bool missing = std::string(c.name) == "missing";
        // No library is an empty export (nothing to fail on), but nothing to copy or check.
        QList<QStringList> commands = {QStringList{"library", "check"},
                                       QStringList{"library", "backup", Path("b.sqlite")}};
        if (!missing)
            commands.append(QStringList{"library", "export", "-o", Path("x.csv")});
        for (const QStringList& args : commands) {
            EXPECT_EQ(Run(args), cli::EXIT_LIBRARY) << args.join(' ').toStdString();
            EXPECT_TRUE(m_console.err.contains(c.says)) << m_console.err.toStdString();
            EXPECT_FALSE(m_console.err.contains("Unable to")) << m_console.err.toStdString();
        }
        EXPECT_EQ(ReadAll(LibraryPath()), before); // nothing was made of it
        EXPECT_EQ(QFileInfo::exists(LibraryPath()), !missing && std::string(c.name) != "loop");
        EXPECT_FALSE(QFileInfo::exists(Path("x.csv")));
        EXPECT_FALSE(QFileInfo::exists(Path("b.sqlite")));
    }
}

TEST_F(LibraryCare, ALibraryOfANewerVersionIsExportedButNotChanged) {
    CRecordStore expected;
    Fill(3, &expected);
    {
        library::CResultsLibrary lib;
        ASSERT_TRUE(lib.Open(LibraryPath()));
        QSqlQuery q(lib.Database());
        ASSERT_TRUE(q.exec("PRAGMA user_version = 42"));
    }
    ASSERT_EQ(Run({"library", "export", "-o", Path("x.hif")}), cli::EXIT_OK)
        << m_console.err.toStdString();
    EXPECT_EQ(ReadAll(Path("x.hif")), datafiles::WriteHistoryFile(expected));
    ASSERT_EQ(Run({"library", "check"}), cli::EXIT_OK);
    EXPECT_TRUE(m_console.out.contains("schema 42")) << m_console.out.toStdString();
}

} // namespace
} // namespace clitest

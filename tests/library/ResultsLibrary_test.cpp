// The library file: records kept byte for byte, the same record kept once with every source,
// edits, delete marks, removal, limit profiles, and the faults a write can meet.
#include "LibraryTestSupport.h"

#include "library/RecordValues.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QUuid>
#include <cmath>

namespace librarytest {
namespace {

using library::SourceKind;

// Every case runs with records stored through SQLite's own interface and through Qt SQL.
class Library : public LibraryFixture, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        LibraryFixture::SetUp();
        m_lib->AllowNativeStatements(GetParam());
        ASSERT_EQ(m_lib->NativeStatements(), GetParam());
    }
};
INSTANTIATE_TEST_SUITE_P(WriteForms, Library, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "Native" : "QtSql";
                         });

TEST(RecordValues, NumbersAreReadByTheRuleTheLimitsJudgeBy) {
    struct WavelengthCase {
        const char* cell;
        std::optional<int> nm;
    };
    // A unit after the number is the number, as on the text page.
    for (const WavelengthCase& c :
         {WavelengthCase{"1490", 1490}, WavelengthCase{" 1550 ", 1550},
          WavelengthCase{"", std::nullopt}, WavelengthCase{"1310nm", 1310},
          WavelengthCase{"1310 NM", 1310}, WavelengthCase{"nm", std::nullopt},
          WavelengthCase{"0", std::nullopt}, WavelengthCase{"-1310", std::nullopt},
          WavelengthCase{"13 10", std::nullopt}})
        EXPECT_EQ(library::WavelengthNm(c.cell), c.nm) << c.cell;

    struct DbmCase {
        const char* cell;
        std::optional<double> dbm;
    };
    for (const DbmCase& c :
         {DbmCase{"-27.00", -27.0}, DbmCase{"-27.01", -27.01}, DbmCase{" -8 ", -8.0},
          DbmCase{"+3.5", 3.5}, DbmCase{"0", 0.0}, DbmCase{".5", 0.5}, DbmCase{"", std::nullopt},
          DbmCase{"-", std::nullopt}, DbmCase{"--", std::nullopt}, DbmCase{"nan", std::nullopt},
          DbmCase{"inf", std::nullopt}, DbmCase{"1e3", std::nullopt}, DbmCase{"-19.09dBm", -19.09},
          DbmCase{" -19.09 DBM ", -19.09}, DbmCase{"dBm", std::nullopt},
          DbmCase{"-1.2.3", std::nullopt}, DbmCase{"LOW", std::nullopt}})
        EXPECT_EQ(library::PowerDbm(c.cell), c.dbm) << c.cell;

    EXPECT_EQ(library::TestTimeSeconds("2012/11/27 05:29:50"),
              library::WallClockSeconds(QDateTime(QDate(2012, 11, 27), QTime(5, 29, 50))));
    for (const char* bad : {"", "2000/00/00 00:00:00", "2012/13/01 00:00:00", "2012/02/30 10:00:00",
                            "2012/11/27 25:00:00", "2012-11-27 05:29:50", "2012/11/27"})
        EXPECT_EQ(library::TestTimeSeconds(bad), std::nullopt) << bad;
}

TEST_P(Library, KeepsTheCellsByteForByteWithNumbersBesideThem) {
    const qint64 source = NewSource(SourceKind::HistoryDownload);
    MeasurementRecord odd = Rec("7", "1490", "12.34uW", "-19.09", "2012/11/27 05:29:50", "东门");
    odd[COL_DESCRIPTION].append('\x81'); // a lone GBK lead byte stays as it is
    odd[COL_NO] = QByteArray("7      ", 7);
    const MeasurementRecord records[] = {odd, Rec("8", "abc", "", "--", "garbage")};
    std::vector<qint64> ids;
    ASSERT_TRUE(m_lib->StoreRecords(source, records, QDateTime::currentDateTimeUtc(), &ids));
    ASSERT_EQ(ids.size(), 2u);

    std::vector<library::LibraryRecord> back;
    ASSERT_TRUE(m_lib->ReadRecords(ids, &back));
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0].cells, records[0]);
    EXPECT_EQ(back[1].cells, records[1]);
    EXPECT_EQ(back[0].sightings, 1);

    // The numbers: a cell that is not a number has none (never 0).
    QSqlQuery q(m_lib->Database());
    ASSERT_TRUE(
        q.exec("SELECT wavelength_nm, log_power_dbm, test_time_s FROM records ORDER BY id"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 1490);
    EXPECT_DOUBLE_EQ(q.value(1).toDouble(), -19.09);
    EXPECT_FALSE(q.value(2).isNull());
    ASSERT_TRUE(q.next());
    EXPECT_TRUE(q.value(0).isNull());
    EXPECT_TRUE(q.value(1).isNull());
    EXPECT_TRUE(q.value(2).isNull());

    // The file is in WAL mode and keeps everything over a reopen.
    ASSERT_TRUE(q.exec("PRAGMA journal_mode") && q.next());
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("wal"));
    m_lib->Close();
    ASSERT_TRUE(m_lib->Open(LibraryPath()));
    ASSERT_TRUE(m_lib->ReadRecords(ids, &back));
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0].cells, records[0]);
}

TEST_P(Library, TheSameRecordIsKeptOnceAndRemembersEverySource) {
    const qint64 first = NewSource(SourceKind::HistoryDownload, "pty-a");
    const qint64 second = NewSource(SourceKind::HistoryDownload, "pty-b");
    const qint64 file = NewSource(SourceKind::DataFile, "/data/day.hif");
    const MeasurementRecord a = Rec("1", "1490", "12.34uW", "-19.09", "2012/11/27 05:29:50");
    const MeasurementRecord b = Rec("2", "1550", "1.00uW", "-30.00", "2012/11/27 05:30:00");
    std::vector<qint64> ids1, ids2, ids3;
    ASSERT_TRUE(m_lib->StoreRecords(first, std::vector{a, b}, {}, &ids1));
    // Again, numbered differently (the meter moved them) and with a description from a file.
    MeasurementRecord aAgain = a;
    aAgain[COL_NO] = "5";
    aAgain[COL_DESCRIPTION] = gbk::FromUtf8("楼道");
    ASSERT_TRUE(m_lib->StoreRecords(second, std::vector{b, aAgain}, {}, &ids2));
    MeasurementRecord aThird = a;
    aThird[COL_DESCRIPTION] = "other";
    ASSERT_TRUE(m_lib->StoreRecords(file, std::vector{aThird}, {}, &ids3));

    EXPECT_EQ(m_lib->RecordCount(), 2);
    EXPECT_EQ(ids2, (std::vector<qint64>{ids1[1], ids1[0]}));
    EXPECT_EQ(ids3, std::vector<qint64>{ids1[0]});
    std::vector<library::LibraryRecord> back;
    ASSERT_TRUE(m_lib->ReadRecords(ids1, &back));
    // The first No. stays; an empty description is filled once, never overwritten.
    EXPECT_EQ(back[0].cells[COL_NO], QByteArray("1"));
    EXPECT_EQ(back[0].cells[COL_DESCRIPTION], gbk::FromUtf8("楼道"));
    EXPECT_EQ(back[0].sightings, 3);
    EXPECT_EQ(back[1].sightings, 2);
    std::vector<library::Source> sources;
    ASSERT_TRUE(m_lib->SourcesOf(ids1[0], &sources));
    ASSERT_EQ(sources.size(), 3u);
    EXPECT_EQ(sources[0].port, QStringLiteral("pty-a"));
    EXPECT_EQ(sources[1].port, QStringLiteral("pty-b"));
    EXPECT_EQ(sources[2].path, QStringLiteral("/data/day.hif"));

    // A field that differs by one byte is another record.
    const MeasurementRecord near = Rec("3", "1490", "12.34uW", "-19.08", "2012/11/27 05:29:50");
    ASSERT_TRUE(m_lib->StoreRecords(first, std::vector{near}, {}, nullptr));
    EXPECT_EQ(m_lib->RecordCount(), 3);

    // A test time that is no time is found again too.
    const MeasurementRecord noTime = Rec("4", "1490", "1uW", "-30.00", "--");
    std::vector<qint64> noTimeIds, noTimeAgain;
    ASSERT_TRUE(m_lib->StoreRecords(first, std::vector{noTime}, {}, &noTimeIds));
    ASSERT_TRUE(m_lib->StoreRecords(second, std::vector{noTime}, {}, &noTimeAgain));
    EXPECT_EQ(m_lib->RecordCount(), 4);
    EXPECT_EQ(noTimeAgain, noTimeIds);
    ASSERT_TRUE(m_lib->ReadRecords(noTimeIds, &back));
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].sightings, 2);
}

TEST_P(Library, IdenticalReadingsOfOneSourceAreAsManyRecordsAndALaterSourceAddsNone) {
    const MeasurementRecord twice = Rec("1", "1490", "1uW", "-30.00", "2012/11/27 05:29:50");
    const MeasurementRecord noTime = Rec("2", "1490", "1uW", "-30.00", "--");
    // One download holds each reading twice, the second copy of one in a later batch.
    const qint64 first = NewSource(SourceKind::HistoryDownload, "pty-a");
    std::vector<qint64> a, b;
    ASSERT_TRUE(m_lib->StoreRecords(first, std::vector{twice, noTime, twice}, {}, &a));
    ASSERT_TRUE(m_lib->StoreRecords(first, std::vector{noTime}, {}, &b));
    EXPECT_EQ(m_lib->RecordCount(), 4);
    ASSERT_EQ(a.size(), 3u);
    EXPECT_NE(a[0], a[2]);
    EXPECT_NE(b[0], a[1]);
    std::vector<library::LibraryRecord> back;
    ASSERT_TRUE(m_lib->ReadRecords(std::vector{a[0], a[2]}, &back));
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0].occurrence, 1);
    EXPECT_EQ(back[1].occurrence, 2);

    // A later download with the same readings, once or twice each, adds none; one with a
    // third copy adds that one.
    const qint64 second = NewSource(SourceKind::HistoryDownload, "pty-b");
    std::vector<qint64> again;
    ASSERT_TRUE(m_lib->StoreRecords(second, std::vector{noTime, twice, twice, noTime}, {}, &again));
    EXPECT_EQ(again, (std::vector<qint64>{a[1], a[0], a[2], b[0]}));
    const qint64 file = NewSource(SourceKind::DataFile, "/day.hif");
    ASSERT_TRUE(m_lib->StoreRecords(file, std::vector{twice}, {}, &again));
    EXPECT_EQ(again, std::vector<qint64>{a[0]});
    EXPECT_EQ(m_lib->RecordCount(), 4);
    const qint64 third = NewSource(SourceKind::HistoryDownload, "pty-c");
    ASSERT_TRUE(m_lib->StoreRecords(third, std::vector{twice, twice, twice}, {}, &again));
    EXPECT_EQ(m_lib->RecordCount(), 5);
    ASSERT_TRUE(m_lib->ReadRecords(std::vector{again[2]}, &back));
    EXPECT_EQ(back[0].occurrence, 3);
    ASSERT_TRUE(m_lib->ReadRecords(std::vector{a[0]}, &back));
    EXPECT_EQ(back[0].sightings, 4);
}

TEST_P(Library, ReadingsThatDifferInOneIdentifyingCellAreTwoRecords) {
    const MeasurementRecord base = Rec("1", "1490", "1.00uW", "-30.00", "2012/11/27 05:29:50");
    for (int column : {COL_WAVELENGTH, COL_LINEAR, COL_LOG, COL_TEST_TIME}) {
        MeasurementRecord other = base;
        other[column] = column == COL_WAVELENGTH   ? QByteArray("1550")
                        : column == COL_LINEAR     ? QByteArray("1.01uW")
                        : column == COL_LOG        ? QByteArray("-29.99")
                                                   : QByteArray("2012/11/27 05:29:51");
        const qint64 source = NewSource(SourceKind::HistoryDownload);
        const qint64 before = m_lib->RecordCount();
        std::vector<qint64> ids;
        ASSERT_TRUE(m_lib->StoreRecords(source, std::vector{base, other}, {}, &ids));
        ASSERT_EQ(ids.size(), 2u);
        EXPECT_NE(ids[0], ids[1]) << column;
        EXPECT_EQ(m_lib->RecordCount(), before + (before == 0 ? 2 : 1)) << column;
    }
    // No. and Description do not make another record.
    MeasurementRecord described = base;
    described[COL_NO] = "9";
    described[COL_DESCRIPTION] = "east";
    const qint64 source = NewSource(SourceKind::HistoryDownload);
    const qint64 before = m_lib->RecordCount();
    ASSERT_TRUE(m_lib->StoreRecords(source, std::vector{described}, {}, nullptr));
    EXPECT_EQ(m_lib->RecordCount(), before);
}

TEST_P(Library, RecordsAndProfilesCarryIdsChangesAndTombstonesForATeamServer) {
    const QString device = m_lib->DeviceId();
    EXPECT_EQ(QUuid::fromString(device).version(), QUuid::Random) << device.toStdString();
    const qint64 source = NewSource(SourceKind::HistoryDownload);
    std::vector<qint64> ids;
    ASSERT_TRUE(m_lib->StoreRecords(
        source,
        std::vector{Rec("1", "1490", "1uW", "-1", "2012/01/01 00:00:00"),
                    Rec("2", "1490", "2uW", "-2", "2012/01/01 00:00:01")},
        {}, &ids));
    const qint64 stored = m_lib->LastChangeSeq();
    EXPECT_GT(stored, 0);
    std::vector<library::LibraryRecord> back;
    ASSERT_TRUE(m_lib->ReadRecords(ids, &back));
    EXPECT_EQ(QUuid::fromString(back[0].uid).version(), QUuid::Random);
    EXPECT_NE(back[0].uid, back[1].uid);
    EXPECT_NE(back[0].uid, device);

    ASSERT_TRUE(m_lib->UpdateCell(ids[0], COL_DESCRIPTION, "east"));
    EXPECT_EQ(m_lib->LastChangeSeq(), stored + 1);
    ASSERT_TRUE(m_lib->SaveUserProfile({QStringLiteral("Mine"), false, {{1490, -27, -8}}}));
    EXPECT_EQ(m_lib->LastChangeSeq(), stored + 2);
    QSqlQuery q(m_lib->Database());
    ASSERT_TRUE(q.exec("SELECT id, change_seq, updated_at > 0 FROM records ORDER BY id"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(1).toLongLong(), stored + 1);
    EXPECT_TRUE(q.value(2).toBool());
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(1).toLongLong(), stored);
    ASSERT_TRUE(q.exec("SELECT uid, change_seq FROM limit_profiles") && q.next());
    const QString profileUid = q.value(0).toString();
    EXPECT_EQ(q.value(1).toLongLong(), stored + 2);

    // Removed records and profiles leave their ids behind.
    ASSERT_TRUE(m_lib->RemoveRecords(std::vector{ids[1]}));
    ASSERT_TRUE(m_lib->RemoveUserProfile(QStringLiteral("Mine")));
    ASSERT_TRUE(q.exec("SELECT uid, kind, change_seq FROM tombstones ORDER BY change_seq"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), back[1].uid);
    EXPECT_EQ(q.value(1).toInt(), 1);
    EXPECT_EQ(q.value(2).toLongLong(), stored + 3);
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), profileUid);
    EXPECT_EQ(q.value(1).toInt(), 2);

    // The ids stay over a reopen; another library is another device.
    m_lib->Close();
    ASSERT_TRUE(m_lib->Open(LibraryPath()));
    EXPECT_EQ(m_lib->DeviceId(), device);
    ASSERT_TRUE(m_lib->ReadRecords(std::vector{ids[0]}, &back));
    QTemporaryDir other;
    library::CResultsLibrary second;
    ASSERT_TRUE(second.Open(other.filePath("library.sqlite")));
    EXPECT_NE(second.DeviceId(), device);
    EXPECT_FALSE(second.DeviceId().isEmpty());
}

TEST_P(Library, EditsDeleteMarksAndRemoval) {
    const qint64 meter = NewSource(SourceKind::HistoryDownload);
    const qint64 file = NewSource(SourceKind::DataFile, "/x.hif");
    std::vector<qint64> ids, fileIds;
    ASSERT_TRUE(m_lib->StoreRecords(
        meter, std::vector{Rec("1", "1490", "1uW", "-1", "2012/01/01 00:00:00")}, {}, &ids));
    ASSERT_TRUE(m_lib->StoreRecords(
        file, std::vector{Rec("2", "1490", "2uW", "-2", "2012/01/01 00:00:01")}, {}, &fileIds));

    ASSERT_TRUE(m_lib->UpdateCell(ids[0], COL_DESCRIPTION, gbk::FromUtf8("二楼")));
    ASSERT_TRUE(m_lib->UpdateCell(ids[0], COL_NO, "42"));
    ASSERT_TRUE(m_lib->UpdateCell(ids[0], COL_LOG, "0")); // never edited: ignored

    const QDateTime when = QDateTime::fromMSecsSinceEpoch(1700000000000LL);
    ASSERT_TRUE(m_lib->MarkDeletedInMeter(std::vector{ids[0], fileIds[0]}, when));
    std::vector<library::LibraryRecord> back;
    ASSERT_TRUE(m_lib->ReadRecords(std::vector{ids[0], fileIds[0]}, &back));
    EXPECT_EQ(back[0].cells[COL_DESCRIPTION], gbk::FromUtf8("二楼"));
    EXPECT_EQ(back[0].cells[COL_NO], QByteArray("42"));
    EXPECT_EQ(back[0].cells[COL_LOG], QByteArray("-1"));
    EXPECT_EQ(back[0].deletedInMeter, when);
    // A record that only came from a file was never in the meter.
    EXPECT_FALSE(back[1].deletedInMeter.isValid());

    ASSERT_TRUE(m_lib->RemoveRecords(ids));
    EXPECT_EQ(m_lib->RecordCount(), 1);
    QSqlQuery q(m_lib->Database());
    ASSERT_TRUE(q.exec("SELECT COUNT(*) FROM sightings") && q.next());
    EXPECT_EQ(q.value(0).toInt(), 1);
}

TEST_P(Library, LimitProfilesAndTheChosenOneAreKept) {
    EXPECT_TRUE(m_lib->UserProfiles().isEmpty());
    EXPECT_EQ(m_lib->SelectedProfileName(), QString());
    limits::LimitProfile video{QStringLiteral("1550 视频"), true, {{1550, -8.5, 2.0}}};
    limits::LimitProfile mine{QStringLiteral("Mine"), false, {{1577, -28, -9}, {1490, -27, -8}}};
    ASSERT_TRUE(m_lib->SaveUserProfile(video));
    ASSERT_TRUE(m_lib->SaveUserProfile(mine));
    mine.limits = {{1490, -26, -7}};
    ASSERT_TRUE(m_lib->SaveUserProfile(mine)); // replaces, keeps its place
    ASSERT_TRUE(m_lib->SelectProfile(QStringLiteral("Mine")));
    EXPECT_FALSE(m_lib->SaveUserProfile({QStringLiteral("  "), false, {}}));

    m_lib->Close();
    ASSERT_TRUE(m_lib->Open(LibraryPath()));
    const QList<limits::LimitProfile> profiles = m_lib->UserProfiles();
    ASSERT_EQ(profiles.size(), 2);
    EXPECT_EQ(profiles[0].name, video.name);
    EXPECT_FALSE(profiles[0].builtIn); // stored profiles are the user's
    ASSERT_EQ(profiles[0].limits.size(), 1);
    EXPECT_EQ(profiles[0].limits[0].wavelengthNm, 1550);
    EXPECT_DOUBLE_EQ(profiles[0].limits[0].lowestDbm, -8.5);
    EXPECT_DOUBLE_EQ(profiles[0].limits[0].highestDbm, 2.0);
    ASSERT_EQ(profiles[1].limits.size(), 1);
    EXPECT_DOUBLE_EQ(profiles[1].limits[0].lowestDbm, -26);
    EXPECT_EQ(m_lib->SelectedProfileName(), QStringLiteral("Mine"));

    ASSERT_TRUE(m_lib->RemoveUserProfile(video.name));
    ASSERT_TRUE(m_lib->SelectProfile(QString()));
    EXPECT_EQ(m_lib->UserProfiles().size(), 1);
    EXPECT_EQ(m_lib->SelectedProfileName(), QString());
}

TEST_P(Library, ALockedLibraryRefusesWritesWithTheReasonAndLosesNothing) {
    const qint64 source = NewSource(SourceKind::HistoryDownload);
    {
        LockHolder other(LibraryPath());
        ASSERT_TRUE(other.Holds());
        const Outcome stored = m_lib->StoreRecords(
            source, std::vector{Rec("1", "1490", "1uW", "-1", "2012/01/01 00:00:00")}, {}, nullptr);
        EXPECT_FALSE(stored);
        EXPECT_EQ(stored.Kind(), FailureKind::Busy);
        EXPECT_TRUE(stored.Detail().contains(LibraryPath())) << stored.Detail().toStdString();
        EXPECT_FALSE(m_lib->InTransaction());
    }
    EXPECT_EQ(m_lib->RecordCount(), 0);
    EXPECT_TRUE(m_lib->StoreRecords(
        source, std::vector{Rec("1", "1490", "1uW", "-1", "2012/01/01 00:00:00")}, {}, nullptr));
    EXPECT_EQ(m_lib->RecordCount(), 1);
}

TEST_P(Library, AStatementThatFailsIsReportedAndRolledBack) {
    const qint64 source = NewSource(SourceKind::HistoryDownload);
    ASSERT_TRUE(m_lib->StoreRecords(
        source, std::vector{Rec("1", "1490", "1uW", "-1", "2012/01/01 00:00:00")}, {}, nullptr));
    // A library damaged by another program: the index a record is looked up by is gone.
    QSqlQuery q(m_lib->Database());
    ASSERT_TRUE(q.exec(QStringLiteral("DROP INDEX records_time")));
    const Outcome stored = m_lib->StoreRecords(
        source, std::vector{Rec("2", "1490", "1uW", "-2", "2012/01/01 00:00:01")}, {}, nullptr);
    EXPECT_FALSE(stored);
    EXPECT_TRUE(stored.Detail().contains(LibraryPath())) << stored.Detail().toStdString();
    EXPECT_TRUE(stored.Detail().contains(QStringLiteral("records_time")))
        << stored.Detail().toStdString();
    EXPECT_FALSE(m_lib->InTransaction());
    EXPECT_EQ(m_lib->RecordCount(), 1);
}

TEST(LibraryOpen, RecordsAreStoredThroughSqlitesOwnInterfaceWhenTheDriverSharesIt) {
    // This build's Qt SQLite driver uses the system SQLite, as the program does.
    QTemporaryDir dir;
    library::CResultsLibrary lib;
    ASSERT_TRUE(lib.Open(dir.filePath("library.sqlite")));
    EXPECT_TRUE(lib.NativeStatements());
    lib.AllowNativeStatements(false);
    EXPECT_FALSE(lib.NativeStatements());
    lib.Close();
    ASSERT_TRUE(lib.Open(dir.filePath("library.sqlite")));
    EXPECT_FALSE(lib.NativeStatements()); // until allowed again
}

TEST(LibraryOpen, ALibraryOfTheFirstSchemaGetsTheNewIndexesAndKeepsItsRecords) {
    QTemporaryDir dir;
    const QString path = dir.filePath("library.sqlite");
    {
        // The first schema: an index for every sort column.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "first-schema");
        db.setDatabaseName(path);
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        for (const char* statement : {
                 "CREATE TABLE records (id INTEGER PRIMARY KEY, no BLOB NOT NULL, wavelength BLOB "
                 "NOT NULL, linear_power BLOB NOT NULL, log_power BLOB NOT NULL, test_time BLOB "
                 "NOT NULL, description BLOB NOT NULL, wavelength_nm INTEGER, log_power_dbm REAL, "
                 "test_time_s INTEGER, same_key INTEGER NOT NULL, first_source_id INTEGER NOT "
                 "NULL, stored_at INTEGER NOT NULL, deleted_in_meter_at INTEGER)",
                 "CREATE TABLE sources (id INTEGER PRIMARY KEY, kind INTEGER NOT NULL, port TEXT "
                 "NOT NULL DEFAULT '', path TEXT NOT NULL DEFAULT '', started_at INTEGER NOT NULL)",
                 "CREATE TABLE sightings (record_id INTEGER NOT NULL REFERENCES records(id) ON "
                 "DELETE CASCADE, source_id INTEGER NOT NULL REFERENCES sources(id) ON DELETE "
                 "CASCADE, seen_at INTEGER NOT NULL, PRIMARY KEY (record_id, source_id)) WITHOUT "
                 "ROWID",
                 "CREATE INDEX records_same ON records(same_key)",
                 "CREATE INDEX records_no ON records(no)",
                 "CREATE INDEX records_wavelength ON records(wavelength_nm, test_time_s)",
                 "CREATE INDEX records_linear ON records(linear_power)",
                 "CREATE INDEX records_dbm ON records(log_power_dbm)",
                 "CREATE INDEX records_time ON records(test_time_s)",
                 "CREATE INDEX records_description ON records(description)",
                 "CREATE INDEX records_source ON records(first_source_id)",
                 "CREATE TABLE limit_profiles (name TEXT PRIMARY KEY, position INTEGER NOT NULL)",
                 "CREATE TABLE profile_limits (profile TEXT NOT NULL REFERENCES "
                 "limit_profiles(name) ON DELETE CASCADE, wavelength_nm INTEGER NOT NULL, "
                 "lowest_dbm REAL NOT NULL, highest_dbm REAL NOT NULL, PRIMARY KEY (profile, "
                 "wavelength_nm)) WITHOUT ROWID",
                 "CREATE TABLE settings (key TEXT PRIMARY KEY, value TEXT NOT NULL) WITHOUT ROWID",
                 "INSERT INTO sources VALUES (1, 1, 'ttyUSB0', '', 1000)",
                 "PRAGMA user_version = 1",
             })
            ASSERT_TRUE(q.exec(QString::fromLatin1(statement))) << statement;
        const MeasurementRecord r = Rec("7", "1490", "12.34uW", "-19.09", "2012/11/27 05:29:50");
        q.prepare("INSERT INTO records VALUES (1, ?, ?, ?, ?, ?, ?, 1490, -19.09, ?, ?, 1, 1000, "
                  "NULL)");
        for (int c = 0; c < MEASUREMENT_COLUMNS; ++c)
            q.addBindValue(r[c].isEmpty() ? QByteArray("") : r[c]);
        q.addBindValue(*library::TestTimeSeconds(r[COL_TEST_TIME]));
        q.addBindValue(
            library::SameRecordKey(r[COL_WAVELENGTH], r[COL_LINEAR], r[COL_LOG], r[COL_TEST_TIME]));
        ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
        ASSERT_TRUE(q.exec("INSERT INTO sightings VALUES (1, 1, 1000)"));
        db.close();
    }
    QSqlDatabase::removeDatabase("first-schema");

    library::CResultsLibrary lib;
    const Outcome opened = lib.Open(path);
    ASSERT_TRUE(opened) << opened.Detail().toStdString();
    QSqlQuery q(lib.Database());
    ASSERT_TRUE(q.exec("PRAGMA user_version") && q.next());
    EXPECT_EQ(q.value(0).toInt(), library::CResultsLibrary::SchemaVersion());
    ASSERT_TRUE(q.exec("PRAGMA application_id") && q.next());
    EXPECT_EQ(q.value(0).toInt(), library::CResultsLibrary::kApplicationId);
    ASSERT_TRUE(q.exec("SELECT name FROM sqlite_schema WHERE type = 'index' AND tbl_name = "
                       "'records' AND sql IS NOT NULL ORDER BY name"));
    QStringList indexes;
    while (q.next())
        indexes << q.value(0).toString();
    EXPECT_EQ(indexes, (QStringList{"records_change", "records_description", "records_time",
                                    "records_wavelength"}));
    // The stored record is the first copy of its cells and got an id.
    ASSERT_TRUE(q.exec("SELECT occurrence, uid, updated_at, change_seq FROM records") && q.next());
    EXPECT_EQ(q.value(0).toInt(), 1);
    EXPECT_EQ(QUuid::fromString(q.value(1).toString()).version(), QUuid::Random);
    EXPECT_EQ(q.value(2).toLongLong(), 1000);
    EXPECT_EQ(q.value(3).toLongLong(), 1);
    EXPECT_FALSE(lib.DeviceId().isEmpty());

    // The stored record is found again by the new index.
    qint64 source = 0;
    ASSERT_TRUE(lib.AddSource({}, &source));
    std::vector<qint64> ids;
    ASSERT_TRUE(lib.StoreRecords(
        source, std::vector{Rec("1", "1490", "12.34uW", "-19.09", "2012/11/27 05:29:50")}, {},
        &ids));
    EXPECT_EQ(ids, std::vector<qint64>{1});
    std::vector<library::LibraryRecord> back;
    ASSERT_TRUE(lib.ReadRecords(ids, &back));
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].cells[COL_NO], QByteArray("7"));
    EXPECT_EQ(back[0].sightings, 2);
}

TEST(LibraryOpen, AFileThatIsNoLibraryOrAFolderThatCannotBeMadeIsReported) {
    QTemporaryDir dir;
    const QString junk = dir.filePath("library.sqlite");
    QFile f(junk);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(4096, 'x'));
    f.close();
    library::CResultsLibrary lib;
    const Outcome opened = lib.Open(junk);
    EXPECT_FALSE(opened);
    EXPECT_FALSE(lib.IsOpen());
    EXPECT_FALSE(lib.OpenOutcome());
    EXPECT_FALSE(lib.Begin());

    // A plain file where the folder should be.
    const Outcome noFolder = lib.Open(dir.filePath("library.sqlite/sub/library.sqlite"));
    EXPECT_FALSE(noFolder);
    EXPECT_EQ(lib.RecordCount(), -1);
}

// An SQLite file made by hand: statements run on a connection of its own.
void MakeSqliteFile(const QString& path, const QStringList& statements) {
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "by-hand");
        db.setDatabaseName(path);
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        for (const QString& statement : statements)
            ASSERT_TRUE(q.exec(statement)) << statement.toStdString();
        db.close();
    }
    QSqlDatabase::removeDatabase("by-hand");
}

QByteArray Bytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(LibraryOpen, EachFaultOfThePathIsToldApartAndNothingIsMadeOfIt) {
    using library::LibraryFault;
    QTemporaryDir dir;
    auto faultOf = [](const QString& path, library::CResultsLibrary::OpenMode mode =
                                               library::CResultsLibrary::OpenMode::ReadWrite) {
        library::CResultsLibrary lib;
        const Outcome opened = lib.Open(path, mode);
        EXPECT_EQ(lib.IsOpen(), bool(opened));
        EXPECT_FALSE(opened.Detail().contains(QStringLiteral("Unable to")))
            << opened.Detail().toStdString();
        return library::FaultOf(opened);
    };
    const QString junk = dir.filePath("junk.sqlite");
    {
        QFile f(junk);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(4096, 'x'));
    }
    EXPECT_EQ(faultOf(junk), LibraryFault::Corrupt);
    EXPECT_EQ(Bytes(junk), QByteArray(4096, 'x'));

    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.sqlite"));
    EXPECT_EQ(faultOf(dir.filePath("folder.sqlite")), LibraryFault::Folder);
    // A plain file where the folder should be.
    EXPECT_EQ(faultOf(junk + "/sub/library.sqlite"), LibraryFault::Folder);
    ASSERT_TRUE(QFile::link(dir.filePath("loop.sqlite"), dir.filePath("loop.sqlite")));
    EXPECT_EQ(faultOf(dir.filePath("loop.sqlite")), LibraryFault::SymlinkLoop);
    EXPECT_EQ(faultOf(dir.filePath("loop.sqlite"), library::CResultsLibrary::OpenMode::ReadOnly),
              LibraryFault::SymlinkLoop);

    // Reading never makes a library.
    EXPECT_EQ(faultOf(dir.filePath("none.sqlite"), library::CResultsLibrary::OpenMode::ReadOnly),
              LibraryFault::CannotOpen);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("none.sqlite")));

    // SQLite files of other programs: tables of theirs, or only another application id.
    const QString foreign = dir.filePath("foreign.sqlite");
    MakeSqliteFile(foreign, {"CREATE TABLE notes (id INTEGER PRIMARY KEY, text TEXT)",
                             "INSERT INTO notes (text) VALUES ('mine')"});
    const QString otherId = dir.filePath("other-id.sqlite");
    MakeSqliteFile(otherId, {"PRAGMA application_id = 1234"});
    for (const QString& path : {foreign, otherId}) {
        const QByteArray before = Bytes(path);
        EXPECT_EQ(faultOf(path), LibraryFault::Foreign) << path.toStdString();
        EXPECT_EQ(faultOf(path, library::CResultsLibrary::OpenMode::ReadOnly),
                  LibraryFault::Foreign);
        EXPECT_EQ(Bytes(path), before) << path.toStdString(); // no WAL, no tables
        EXPECT_FALSE(QFileInfo::exists(path + "-wal"));
    }
}

TEST(LibraryOpen, ALibraryOfANewerSchemaIsReadButNeverWritten) {
    QTemporaryDir dir;
    const QString path = dir.filePath("library.sqlite");
    std::vector<qint64> ids;
    {
        library::CResultsLibrary lib;
        ASSERT_TRUE(lib.Open(path));
        qint64 source = 0;
        ASSERT_TRUE(lib.AddSource({}, &source));
        ASSERT_TRUE(lib.StoreRecords(
            source, std::vector{Rec("1", "1490", "1uW", "-1", "2012/01/01 00:00:00")}, {}, &ids));
        QSqlQuery q(lib.Database());
        ASSERT_TRUE(q.exec("PRAGMA user_version = 99"));
    }
    library::CResultsLibrary lib;
    const Outcome refused = lib.Open(path);
    EXPECT_EQ(library::FaultOf(refused), library::LibraryFault::Newer);
    const Outcome opened = lib.Open(path, library::CResultsLibrary::OpenMode::ReadOnly);
    ASSERT_TRUE(opened) << opened.Detail().toStdString();
    EXPECT_TRUE(lib.IsReadOnly());
    std::vector<library::LibraryRecord> back;
    ASSERT_TRUE(lib.ReadRecords(ids, &back));
    EXPECT_EQ(back.size(), 1u);
    EXPECT_EQ(library::FaultOf(lib.Begin()), library::LibraryFault::Newer);
    EXPECT_EQ(library::FaultOf(lib.StoreRecords(1, std::vector{Rec("2", "1", "1", "1", "")}, {},
                                                nullptr)),
              library::LibraryFault::Newer);
    lib.Close();

    // When its records cannot be read any more, not even that.
    MakeSqliteFile(path, {"ALTER TABLE records RENAME COLUMN test_time_s TO t"});
    EXPECT_EQ(library::FaultOf(lib.Open(path, library::CResultsLibrary::OpenMode::ReadOnly)),
              library::LibraryFault::Newer);
}

TEST(LibraryOpen, ABackupIsALibraryAndTheCheckFindsNothingInAHealthyOne) {
    QTemporaryDir dir;
    library::CResultsLibrary lib;
    ASSERT_TRUE(lib.Open(dir.filePath("library.sqlite")));
    qint64 source = 0;
    ASSERT_TRUE(lib.AddSource({}, &source));
    ASSERT_TRUE(lib.StoreRecords(
        source, std::vector{Rec("1", "1490", "1uW", "-1", "2012/01/01 00:00:00")}, {}, nullptr));
    QStringList problems{"x"};
    ASSERT_TRUE(lib.QuickCheck(&problems));
    EXPECT_TRUE(problems.isEmpty());
    const QString copy = dir.filePath("copy.sqlite");
    ASSERT_TRUE(lib.Backup(copy));
    EXPECT_FALSE(lib.Backup(copy)); // never over an existing file
    library::CResultsLibrary restored;
    ASSERT_TRUE(restored.Open(copy, library::CResultsLibrary::OpenMode::ReadOnly));
    EXPECT_EQ(restored.RecordCount(), 1);
    EXPECT_EQ(restored.DeviceId(), lib.DeviceId());
}

} // namespace
} // namespace librarytest

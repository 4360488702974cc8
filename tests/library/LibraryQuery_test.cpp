// The window's queries: every filter alone and together, pass/fail at the limits' edges, sorting
// and pages.
#include "LibraryTestSupport.h"

#include "library/LibraryQuery.h"
#include "limits/LimitProfile.h"

#include <QSqlQuery>
#include <iterator>

namespace librarytest {
namespace {

using library::LibraryFilter;
using library::LibrarySort;
using library::SourceKind;
using library::VerdictFilter;
using limits::Verdict;

// Each test starts on a fresh library with the same seven records: six from a download, then one
// from a data file. Ids follow that storing order, 1 to 7, and the file's record repeats No. "1",
// so a list of No. cells shows it as a second "1".
class Query : public LibraryFixture {
protected:
    void SetUp() override {
        LibraryFixture::SetUp();
        const qint64 download = NewSource(SourceKind::HistoryDownload, "ttyUSB0");
        const qint64 file = NewSource(SourceKind::DataFile, "/home/t/east.hif");
        // The 1490 nm values sit in pairs on either side of the class B+ bounds: -27.00 and
        // -27.01, -8.00 and -7.99. Changing a value, time or description here moves the expected
        // lists of the tests below.
        ASSERT_TRUE(m_lib->StoreRecords(
            download,
            std::vector{Rec("1", "1490", "2.00uW", "-27.00", "2024/03/01 08:00:00", "东门 A"),
                        Rec("2", "1490", "1.99uW", "-27.01", "2024/03/02 08:00:00", "west"),
                        Rec("3", "1490", "158uW", "-8.00", "2024/03/03 08:00:00"),
                        Rec("4", "1490", "160uW", "-7.99", "2024/03/04 08:00:00"),
                        Rec("5", "1310", "10uW", "-20.00", "2024/03/05 08:00:00", "东门 B"),
                        Rec("6", "1490", "", "LOW", "2024/03/06 08:00:00")},
            {}, nullptr));
        ASSERT_TRUE(m_lib->StoreRecords(
            file, std::vector{Rec("1", "1577", "1uW", "-28.00", "2024/04/01 09:30:00")}, {},
            nullptr));
    }

    // The No. cells of the rows that pass, in the order given.
    std::vector<std::string> Numbers(const LibraryFilter& f, LibrarySort sort = {}) {
        // The limit of 100 is well above the seven rows, so the fetched page is the whole result
        // and its size must equal what CountRecords says for the same filter. A fixture with more
        // than 100 matches would break that check.
        std::vector<library::LibraryRow> rows;
        const Outcome o = library::FetchRows(*m_lib, f, sort, 0, 100, &rows);
        EXPECT_TRUE(o) << o.Detail().toStdString();
        // Starts at -1 so that a count that was left unset cannot pass for an empty result.
        qint64 count = -1;
        EXPECT_TRUE(library::CountRecords(*m_lib, f, &count));
        EXPECT_EQ(count, static_cast<qint64>(rows.size()));
        std::vector<std::string> numbers;
        for (const auto& r : rows)
            numbers.push_back(r.cells[COL_NO].toStdString());
        return numbers;
    }

    // One limit, given as wavelength, lowest dBm, highest dBm. Wavelengths other than 1490 nm have
    // no limit in it.
    static limits::LimitProfile BPlus() {
        return {QStringLiteral("GPON B+"), true, {{1490, -27.0, -8.0}}};
    }
};

TEST_F(Query, EachFilterAloneAndTogether) {
    using V = std::vector<std::string>;
    EXPECT_EQ(Numbers({}), (V{"1", "2", "3", "4", "5", "6", "1"}));

    LibraryFilter time;
    // Both ends fall exactly on a stored test time, that of record 2 and that of record 4, so an
    // exclusive comparison at either end would lose a row.
    time.testFrom = QDateTime(QDate(2024, 3, 2), QTime(8, 0));
    time.testTo = QDateTime(QDate(2024, 3, 4), QTime(8, 0));
    EXPECT_EQ(Numbers(time), (V{"2", "3", "4"})); // both ends inclusive

    LibraryFilter wl;
    wl.wavelengthNm = 1310;
    EXPECT_EQ(Numbers(wl), V{"5"});

    LibraryFilter text;
    text.descriptionContains = QStringLiteral("东门");
    EXPECT_EQ(Numbers(text), (V{"1", "5"}));
    // Filters narrow each other: records 1 and 5 carry the text, but 5 is a 1310 nm record, so 1
    // alone is left.
    text.wavelengthNm = 1490;
    EXPECT_EQ(Numbers(text), V{"1"});
    // User text is a value, never SQL.
    LibraryFilter hostile;
    // Pasted into the statement, the quote would end the literal and OR 1=1 would let all rows
    // through. Bound as a value it is text that no description contains.
    hostile.descriptionContains = QStringLiteral("' OR 1=1 --");
    EXPECT_EQ(Numbers(hostile), V{});
    // As a LIKE wildcard this would match the descriptions at large; it has to be looked for as a
    // plain percent sign, and none is stored.
    hostile.descriptionContains = QStringLiteral("%");
    EXPECT_EQ(Numbers(hostile), V{});

    LibraryFilter source;
    source.sourceKind = SourceKind::DataFile;
    EXPECT_EQ(Numbers(source), V{"1"});
    // Without the reset the kind would still be DataFile, and no data file has "ttyUSB" in its
    // source.
    source.sourceKind.reset();
    source.sourceContains = QStringLiteral("ttyUSB");
    EXPECT_EQ(Numbers(source).size(), 6u);
    // The same filter field is matched against the port of a download and the path of a file.
    source.sourceContains = QStringLiteral("east.hif");
    EXPECT_EQ(Numbers(source), V{"1"});

    std::vector<int> wavelengths;
    // Each wavelength is listed once, in ascending order, although 1490 is stored five times.
    ASSERT_TRUE(library::StoredWavelengths(*m_lib, &wavelengths));
    EXPECT_EQ(wavelengths, (std::vector<int>{1310, 1490, 1577}));
}

TEST_F(Query, PassAndFailAtTheLimitsEdgesAndNeverForAValueThatIsNoNumber) {
    using V = std::vector<std::string>;
    LibraryFilter f;
    f.profile = BPlus();
    f.verdict = VerdictFilter::Pass;
    // -27.00 and -8.00 pass; 1310 and 1577 have no limit; "LOW" is no value.
    EXPECT_EQ(Numbers(f), (V{"1", "3"}));
    // Fail is not the complement of Pass. Of seven records two pass and two fail; the other three
    // (1310, 1577 and "LOW") get neither verdict.
    f.verdict = VerdictFilter::Fail;
    EXPECT_EQ(Numbers(f), (V{"2", "4"}));
    f.verdict = VerdictFilter::Any;
    EXPECT_EQ(Numbers(f).size(), 7u);

    // Without a profile the verdict does nothing.
    LibraryFilter none;
    // The verdict has nothing to judge by here, so all rows come back rather than none.
    none.verdict = VerdictFilter::Fail;
    EXPECT_EQ(Numbers(none).size(), 7u);

    // Two limits; a profile without any passes and fails nothing.
    f.profile->limits.append({1577, -28.0, -9.0});
    f.verdict = VerdictFilter::Pass;
    // The second "1" is the file's record: 1577 nm at -28.00, exactly on the lower bound just
    // added.
    EXPECT_EQ(Numbers(f), (V{"1", "3", "1"}));
    // An empty profile is not the same as no profile: here nothing is found, while the filter
    // without a profile above gives all seven rows.
    f.profile->limits.clear();
    EXPECT_EQ(Numbers(f), V{});
    f.verdict = VerdictFilter::Fail;
    EXPECT_EQ(Numbers(f), V{});
}

TEST_F(Query, SortsByEveryColumnAndPages) {
    using V = std::vector<std::string>;
    // The second member asks for descending order. After "LOW" come -28.00, -27.01, -27.00,
    // -20.00, -8.00 and -7.99. Sorted as text, -20.00 would come before -28.00 and -7.99 before
    // -8.00, so the expected list shows that the numbers are compared.
    LibrarySort byDbm{library::LIB_COL_LOG, false};
    // "LOW" has no number and sorts first.
    EXPECT_EQ(Numbers({}, byDbm), (V{"6", "1", "2", "1", "5", "3", "4"}));
    LibrarySort byTimeDown{library::LIB_COL_TEST_TIME, true};
    EXPECT_EQ(Numbers({}, byTimeDown), (V{"1", "6", "5", "4", "3", "2", "1"}));
    // Any column index below LIBRARY_COLUMNS has to be accepted as a sort key, also one without an
    // index in the database; an ordering must not drop rows whose cell is empty.
    for (int column = 0; column < library::LIBRARY_COLUMNS; ++column) {
        std::vector<library::LibraryRow> rows;
        EXPECT_TRUE(library::FetchRows(*m_lib, {}, {column, false}, 0, 100, &rows)) << column;
        EXPECT_EQ(rows.size(), 7u) << column;
    }

    std::vector<library::LibraryRow> page;
    // Offset 5, at most 3 rows. Of the seven rows 1, 6, 5, 4, 3, 2, 1 the first five are skipped,
    // so the last page is short and holds "2" and "1".
    ASSERT_TRUE(library::FetchRows(*m_lib, {}, byTimeDown, 5, 3, &page));
    ASSERT_EQ(page.size(), 2u);
    EXPECT_EQ(page[0].cells[COL_NO], QByteArray("2"));
    EXPECT_EQ(page[0].sourceKind, SourceKind::HistoryDownload);
    EXPECT_EQ(page[0].sourceWhere, QStringLiteral("ttyUSB0"));

    std::vector<qint64> ids;
    ASSERT_TRUE(library::FetchIds(*m_lib, {}, byTimeDown, &ids));
    EXPECT_EQ(ids.size(), 7u);
    // The file's record was stored last and also has the latest test time, so id 7 leads the
    // descending order.
    EXPECT_EQ(ids.front(), 7);

    // Orders without an index are paged by id: rows come in the order asked, unknown ids left
    // out.
    EXPECT_FALSE(library::SortIsIndexed(byDbm));
    EXPECT_TRUE(library::SortIsIndexed(byTimeDown));
    // The vector still holds the ids of the query before. They must be replaced, not added to, or
    // the positions picked below would point at other records.
    ASSERT_TRUE(library::FetchIds(*m_lib, {}, byDbm, &ids));
    // By dBm the ids are 6, 7, 2, 1, 5, 3, 4, so this asks for 2, 999, 6 and 4. That is neither id
    // order nor sort order, which shows that the order of the request is kept.
    const std::vector<qint64> asked{ids[2], 999, ids[0], ids[6]};
    std::vector<library::LibraryRow> byId;
    ASSERT_TRUE(library::FetchRowsById(*m_lib, asked, &byId));
    ASSERT_EQ(byId.size(), 3u);
    EXPECT_EQ(byId[0].cells[COL_NO], QByteArray("2"));
    EXPECT_EQ(byId[1].cells[COL_NO], QByteArray("6"));
    EXPECT_EQ(byId[2].cells[COL_NO], QByteArray("4"));
    EXPECT_EQ(byId[0].sourceWhere, QStringLiteral("ttyUSB0"));

    // Within a wavelength, by test time.
    EXPECT_EQ(Numbers({}, {library::LIB_COL_WAVELENGTH, true}),
              (V{"1", "6", "4", "3", "2", "1", "5"}));
}

TEST_F(Query, IdListsAreTheSameThroughSqlitesInterfaceAndQtSql) {
    // Every kind of bound value: integers, text, GBK bytes, reals of a profile.
    std::vector<LibraryFilter> filters(7);
    filters[1].testFrom = QDateTime(QDate(2024, 3, 2), QTime(8, 0));
    filters[2].wavelengthNm = 1490;
    filters[3].descriptionContains = QStringLiteral("东门");
    filters[4].sourceContains = QStringLiteral("east.hif");
    filters[5].sourceKind = SourceKind::HistoryDownload;
    filters[6].profile = BPlus();
    filters[6].verdict = VerdictFilter::Fail;
    // The first filter stays empty and stands for a statement without conditions. Two records
    // share No. "1", so the sort by No. has a tie that both ways of running the statement must
    // break alike.
    for (const LibraryFilter& f : filters) {
        for (const LibrarySort& sort :
             {LibrarySort{library::LIB_COL_LOG, true}, LibrarySort{library::LIB_COL_NO, false},
              LibrarySort{library::LIB_COL_TEST_TIME, false}}) {
            std::vector<qint64> native, qt;
            // If this were false, both lists would come through Qt SQL and their equality would
            // prove nothing.
            ASSERT_TRUE(m_lib->NativeStatements());
            ASSERT_TRUE(library::FetchIds(*m_lib, f, sort, &native));
            m_lib->AllowNativeStatements(false);
            ASSERT_TRUE(library::FetchIds(*m_lib, f, sort, &qt));
            // Has to be switched back before the next round, which asserts it at its start.
            m_lib->AllowNativeStatements(true);
            EXPECT_EQ(native, qt);
            qint64 count = 0;
            ASSERT_TRUE(library::CountRecords(*m_lib, f, &count));
            EXPECT_EQ(static_cast<qint64>(native.size()), count);
            // Two empty lists would be equal as well, so each filter must match something.
            EXPECT_FALSE(native.empty());
        }
    }
}

// The library window's pass/fail filter and the judge of the text page, the report and the
// workbook give every cell the same verdict.
class Agreement : public LibraryFixture {};

// The judge reads the cell texts, while the filter works on what the library stored from them.
// Each cell goes through both, and the ids that come out are compared for each profile.
TEST_F(Agreement, TheFilterAndTheJudgeGiveEveryCellTheSameVerdict) {
    struct Cell {
        const char* wavelength;
        const char* log;
        Verdict bPlus; // under GPON class B+ (1490 nm, -27 .. -8 dBm)
    };
    // The long decimals catch rounding: -27.0000001 is just below the lower bound and fails,
    // -8.0000001 is just below the upper one and passes. A wavelength without a limit wins over a
    // missing value, so "--" with "--" is NoLimit, not NoValue. The 1550 nm rows matter for the
    // extra profile below.
    const Cell cells[] = {
        {"1490", "-27.00", Verdict::Pass},
        {"1490", "-27", Verdict::Pass},
        {"1490", "-27.01", Verdict::Fail},
        {"1490", "-27.0000001", Verdict::Fail},
        {"1490", "-26.99", Verdict::Pass},
        {"1490", "-8.00", Verdict::Pass},
        {"1490", "-8.0000001", Verdict::Pass},
        {"1490", "-7.99", Verdict::Fail},
        {"1490", "-19.09dBm", Verdict::Pass},
        {"1490", " -19.09 DBM ", Verdict::Pass},
        {"1490", "-30.50dBm", Verdict::Fail},
        {"1490nm", "-20.00", Verdict::Pass},
        {"1490 nm", "-27.01dBm", Verdict::Fail},
        {"1490", "-0.00", Verdict::Fail},
        {"1490", "-123456789012345678.5", Verdict::Fail},
        {"1490", "--", Verdict::NoValue},
        {"1490", "", Verdict::NoValue},
        {"1490", "nan", Verdict::NoValue},
        {"1490", "1e3", Verdict::NoValue},
        {"1490", "LOW", Verdict::NoValue},
        {"1490", "dBm", Verdict::NoValue},
        {"1310", "-20.00", Verdict::NoLimit},
        {"1310nm", "-19.09dBm", Verdict::NoLimit},
        {"", "-20.00", Verdict::NoLimit},
        {"0", "-20.00", Verdict::NoLimit},
        {"14 90", "-20.00", Verdict::NoLimit},
        {"--", "--", Verdict::NoLimit},
        {"1577", "-28.00", Verdict::NoLimit},
        {"1577nm", "-9.0000001dBm", Verdict::NoLimit},
        {"1550", "-7.10", Verdict::NoLimit},
        {"1550", "-7.11", Verdict::NoLimit},
        {"1550", "2.30", Verdict::NoLimit},
        {"1550", "2.3000001", Verdict::NoLimit},
        {"1550nm", "2.29dBm", Verdict::NoLimit},
    };
    const qint64 source = NewSource(SourceKind::DataFile, "/data/mixed.hif");
    std::vector<MeasurementRecord> records;
    for (size_t i = 0; i < std::size(cells); ++i) {
        // Each a record of its own: the linear power cell tells them apart.
        const QByteArray n = QByteArray::number(static_cast<int>(i) + 1);
        records.push_back(Rec(n.constData(), cells[i].wavelength, n.constData(), cells[i].log,
                              "2024/03/01 08:00:00"));
    }
    std::vector<qint64> ids;
    ASSERT_TRUE(m_lib->StoreRecords(source, records, {}, &ids));
    // From here on ids[i] belongs to cells[i].
    ASSERT_EQ(ids.size(), std::size(cells));

    QList<limits::LimitProfile> profiles = limits::BuiltInProfiles();
    // Bounds without an exact binary form, and two wavelengths.
    profiles.append(
        {QStringLiteral("Video overlay"), false, {{1550, -7.1, 2.3}, {1490, -27.3, -8.7}}});
    for (const limits::LimitProfile& profile : profiles) {
        SCOPED_TRACE(profile.name.toStdString());
        std::vector<qint64> passing, failing;
        for (size_t i = 0; i < std::size(cells); ++i) {
            const Verdict v = limits::Judge(profile, cells[i].wavelength, cells[i].log);
            // The expected column of the table holds for the first built-in profile, class B+. For
            // the others the test asks for agreement, not for a given verdict.
            if (profile.name == limits::BuiltInProfiles().at(0).name) {
                EXPECT_EQ(v, cells[i].bPlus) << cells[i].wavelength << " " << cells[i].log;
            }
            // NoValue and NoLimit go into neither list, so the filter must leave these records out
            // of both results.
            if (v == Verdict::Pass)
                passing.push_back(ids[i]);
            else if (v == Verdict::Fail)
                failing.push_back(ids[i]);
        }
        for (const auto& [verdict, expected] :
             {std::pair{VerdictFilter::Pass, passing}, std::pair{VerdictFilter::Fail, failing}}) {
            LibraryFilter f;
            f.profile = profile;
            f.verdict = verdict;
            std::vector<qint64> found;
            // Ascending storing order is the order in which the expected lists were filled, so the
            // vectors can be compared directly.
            ASSERT_TRUE(
                library::FetchIds(*m_lib, f, LibrarySort{library::LIB_COL_STORED, false}, &found));
            EXPECT_EQ(found, expected) << (verdict == VerdictFilter::Pass ? "pass" : "fail");
            qint64 count = -1;
            ASSERT_TRUE(library::CountRecords(*m_lib, f, &count));
            EXPECT_EQ(count, static_cast<qint64>(expected.size()));
        }
    }

    // The bound is kept exactly: "-27.00" is -27.0 in the library, not a neighbour of it.
    QSqlQuery q(m_lib->Database());
    q.prepare("SELECT log_power_dbm FROM records WHERE id = ?");
    q.addBindValue(ids[0]);
    ASSERT_TRUE(q.exec() && q.next());
    // EXPECT_EQ on purpose: EXPECT_DOUBLE_EQ would accept a close neighbour, and a neighbour just
    // below -27.0 would turn a pass at the bound into a fail.
    EXPECT_EQ(q.value(0).toDouble(), -27.0);
}

} // namespace
} // namespace librarytest

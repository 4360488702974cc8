// pm3200-cli delete and the results library: the records it deletes are marked "delete
// requested" before the command and "deleted in the meter" on the meter's reply; records that
// cannot be kept first are not deleted, unless --no-library says so.
#include "CliFixture.h"
#include "cli/ExitCodes.h"
#include "library/ResultsLibrary.h"

namespace clitest {
namespace {

class DeleteMarks : public WithOwnDataHome<> {
protected:
    std::vector<library::LibraryRecord> Stored() {
        library::CResultsLibrary lib;
        EXPECT_TRUE(lib.Open(library::CResultsLibrary::DefaultPath(),
                             library::CResultsLibrary::OpenMode::ReadOnly));
        std::vector<qint64> ids;
        for (qint64 i = 1; i <= 64; ++i)
            ids.push_back(i);
        std::vector<library::LibraryRecord> records;
        EXPECT_TRUE(lib.ReadRecords(ids, &records));
        return records;
    }
};

TEST_F(DeleteMarks, DeleteAllMarksEveryRecordRequestedThenDeleted) {
    CRecordStore expected;
    FillExpectedStore(expected);
    ASSERT_EQ(Run({"delete", "--all", "--yes", "--port", Port()}), cli::EXIT_OK)
        << m_console.err.toStdString();
    EXPECT_EQ(m_sim->LastCommand(), QByteArray("E A"));
    const std::vector<library::LibraryRecord> records = Stored();
    ASSERT_EQ(records.size(), size_t(expected.RowCount()));
    for (const library::LibraryRecord& r : records) {
        EXPECT_TRUE(r.deleteRequested.isValid());
        EXPECT_TRUE(r.deletedInMeter.isValid());
        EXPECT_LE(r.deleteRequested, r.deletedInMeter);
    }
}

TEST_F(DeleteMarks, RecordsThatCannotBeKeptAreNotDeletedWithoutNoLibrary) {
    const QString path = library::CResultsLibrary::DefaultPath();
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(4096, 'x'));
    }
    EXPECT_EQ(Run({"delete", "--all", "--yes", "--port", Port()}), cli::EXIT_LIBRARY);
    EXPECT_TRUE(m_console.err.contains("Nothing was deleted: the meter's records are not kept"))
        << m_console.err.toStdString();
    EXPECT_NE(m_sim->LastCommand(), QByteArray("E A"));

    ASSERT_EQ(Run({"delete", "--all", "--yes", "--no-library", "--port", Port()}), cli::EXIT_OK)
        << m_console.err.toStdString();
    EXPECT_EQ(m_sim->LastCommand(), QByteArray("E A"));
    EXPECT_EQ(ReadAll(path), QByteArray(4096, 'x'));
}

} // namespace
} // namespace clitest

// Writers that share the library: two downloads storing at the same time lose nothing, and the
// commit before a delete in the meter is on the disk before the command is sent.
#include "LibraryTestSupport.h"
#include "SyncCountingVfs.h"

#include "data/RecordStore.h"
#include "library/LibraryRecorder.h"

#include <QProcess>
#include <QSqlQuery>
#include <string>
#include <thread>

namespace librarytest {
namespace {

using library::CLibraryRecorder;

MeasurementRecord Distinct(int writer, int n) {
    const std::string no = std::to_string(n + 1);
    const std::string linear = std::to_string(writer) + "." + std::to_string(n) + "uW";
    return Rec(no.c_str(), "1490", linear.c_str(), "-20.00", "2024/01/01 00:00:00");
}

void Append(CRecordStore& store, const MeasurementRecord& r) {
    const int row = store.InsertRow(store.RowCount(), r[COL_NO]);
    for (int c = 1; c < MEASUREMENT_COLUMNS; ++c)
        store.SetCellText(row, c, r[c]);
}

void Layout(CRecordStore& store) {
    for (int c = 0; c < MEASUREMENT_COLUMNS; ++c)
        store.InsertColumn(c, "c", 100);
}

// One download into the library at path, on a thread of its own, as a second program would:
// its own connection, store and recorder; rows told of and written as they come.
Outcome Download(const QString& path, int writer, int records) {
    library::CResultsLibrary lib;
    if (Outcome opened = lib.Open(path); !opened)
        return opened;
    CRecordStore store;
    Layout(store);
    CLibraryRecorder recorder(lib, store);
    const QString port = QStringLiteral("pty%1").arg(writer);
    recorder.BeginDownload(port);
    for (int i = 0; i < records; ++i) {
        Append(store, Distinct(writer, i));
        if (i % 97 == 96) {
            recorder.RecordMeterRows(true, port);
            if (i % 970 == 969)
                if (Outcome flushed = recorder.Flush(); !flushed)
                    return flushed;
        }
    }
    recorder.RecordMeterRows(true, port);
    return recorder.Flush();
}

TEST(LibrarySharing, TwoDownloadsAtOnceKeepEveryRecordOfBoth) {
    QTemporaryDir dir;
    const QString path = dir.filePath("library.sqlite");
    {
        library::CResultsLibrary first; // made before either writer starts
        ASSERT_TRUE(first.Open(path));
    }
    constexpr int kRecords = 6000;
    Outcome a, b;
    std::thread one([&] { a = Download(path, 1, kRecords); });
    std::thread two([&] { b = Download(path, 2, kRecords); });
    one.join();
    two.join();
    EXPECT_TRUE(a) << a.Detail().toStdString();
    EXPECT_TRUE(b) << b.Detail().toStdString();
    library::CResultsLibrary lib;
    ASSERT_TRUE(lib.Open(path));
    EXPECT_EQ(lib.RecordCount(), 2 * kRecords);
    QSqlQuery q(lib.Database());
    ASSERT_TRUE(q.exec("SELECT COUNT(DISTINCT change_seq), COUNT(DISTINCT uid) FROM records") &&
                q.next());
    EXPECT_GE(q.value(0).toInt(), 2 * kRecords / CLibraryRecorder::kBatchRecords);
    EXPECT_EQ(q.value(1).toInt(), 2 * kRecords);
}

TEST(LibrarySharing, ADeletesCommitIsSyncedBeforeTheCommandAndOtherCommitsAreNot) {
    QTemporaryDir dir;
    testsupport::SyncCountingVfs vfs;
    {
        library::CResultsLibrary lib;
        ASSERT_TRUE(lib.Open(dir.filePath("library.sqlite")));
        CRecordStore store;
        Layout(store);
        CLibraryRecorder recorder(lib, store);
        recorder.BeginDownload("p");
        for (int i = 0; i < 3; ++i)
            Append(store, Distinct(1, i));
        recorder.RecordMeterRows(true, "p");
        const int before = testsupport::SyncCountingVfs::WalSyncs();
        ASSERT_TRUE(recorder.Flush());
        EXPECT_EQ(testsupport::SyncCountingVfs::WalSyncs(), before); // NORMAL: no sync

        // The rows that arrived since, and the marks, are on the disk when it returns, that is
        // before the program writes the command.
        Append(store, Distinct(1, 3));
        const int rows[] = {0, 1, 2, 3};
        ASSERT_TRUE(recorder.FlushBeforeDelete(rows, "p"));
        const int synced = testsupport::SyncCountingVfs::WalSyncs();
        EXPECT_GT(synced, before);
        EXPECT_EQ(recorder.RequestedDeletes().size(), 4u);
        // The next commits are NORMAL again.
        Append(store, Distinct(1, 4));
        recorder.RecordMeterRows(true, "p");
        ASSERT_TRUE(recorder.Flush());
        EXPECT_EQ(testsupport::SyncCountingVfs::WalSyncs(), synced);
    }
}

// chattr +i makes a file read-only even for the superuser (the tests may run as root).
bool SetImmutable(const QString& path, bool on) {
    QProcess chattr;
    chattr.start(QStringLiteral("chattr"),
                 {on ? QStringLiteral("+i") : QStringLiteral("-i"), path});
    return chattr.waitForFinished(5000) && chattr.exitStatus() == QProcess::NormalExit &&
           chattr.exitCode() == 0;
}

TEST(LibrarySharing, AReadOnlyLibraryIsToldSoAndWrittenAgainOnceItsPermissionIsMended) {
    QTemporaryDir dir;
    const QString path = dir.filePath("library.sqlite");
    library::CResultsLibrary lib;
    ASSERT_TRUE(lib.Open(path));
    CRecordStore store;
    Layout(store);
    CLibraryRecorder recorder(lib, store);
    recorder.BeginDownload("p");
    Append(store, Distinct(1, 0));
    recorder.RecordMeterRows(true, "p");
    ASSERT_TRUE(recorder.Flush());
    lib.Close();
    if (!SetImmutable(path, true))
        GTEST_SKIP() << "chattr +i is not possible here";
    ASSERT_TRUE(lib.Open(path)); // SQLite opens it read-only
    Append(store, Distinct(1, 1));
    recorder.RecordMeterRows(true, "p");
    const Outcome refused = recorder.Flush();
    const bool mended = SetImmutable(path, false);
    ASSERT_TRUE(mended);
    EXPECT_EQ(library::FaultOf(refused), library::LibraryFault::ReadOnly)
        << refused.Detail().toStdString();
    EXPECT_EQ(recorder.PendingRecords(), 1);
    // Mended: the next write opens the file anew and catches up.
    const Outcome written = recorder.Flush();
    ASSERT_TRUE(written) << written.Detail().toStdString();
    EXPECT_EQ(lib.RecordCount(), 2);
    EXPECT_FALSE(recorder.Failing());
}

} // namespace
} // namespace librarytest

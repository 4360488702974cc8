// The recorder on a record store: rows stored as they come with their source, edits, resets,
// rows that are no records, delete marks, and a library that cannot be written.
#include "LibraryTestSupport.h"

#include "data/RecordStore.h"
#include "library/LibraryRecorder.h"

#include <QCoreApplication>
#include <QDir>
#include <QSignalSpy>
#include <QSqlQuery>

namespace librarytest {
namespace {

using library::CLibraryRecorder;
using library::SourceKind;

class Recorder : public LibraryFixture {
protected:
    void SetUp() override {
        LibraryFixture::SetUp();
        Layout(MEASUREMENT_COLUMNS);
        m_recorder = std::make_unique<CLibraryRecorder>(*m_lib, m_store);
    }
    void Layout(int columns) {
        m_store.DeleteAllRows();
        while (m_store.ColumnCount() > 0)
            m_store.DeleteColumn(0);
        for (int c = 0; c < columns; ++c)
            m_store.InsertColumn(c, "c", 100);
    }
    // Appends a row as the parser and the file readers do: the row, then its cells.
    void Append(const MeasurementRecord& r) {
        const int row = m_store.InsertRow(m_store.RowCount(), r[COL_NO]);
        for (int c = 1; c < MEASUREMENT_COLUMNS; ++c)
            m_store.SetCellText(row, c, r[c]);
    }
    static MeasurementRecord Nth(int n) {
        const std::string time =
            "2024/01/01 00:00:" + std::string(n < 10 ? "0" : "") + std::to_string(n);
        return Rec(std::to_string(n + 1).c_str(), "1490", "1uW", "-10.00", time.c_str());
    }
    std::vector<library::Source> SourcesOfRow(int row) {
        std::vector<library::Source> sources;
        EXPECT_TRUE(m_recorder->RecordId(row).has_value()) << row;
        EXPECT_TRUE(m_lib->SourcesOf(m_recorder->RecordId(row).value_or(0), &sources));
        return sources;
    }

    CRecordStore m_store;
    std::unique_ptr<CLibraryRecorder> m_recorder;
};

TEST_F(Recorder, RowsAreStoredWithTheirSourceWithinTheFlushDelayOrAtOnceOnFlush) {
    m_recorder->BeginDownload("ttyUSB0");
    for (int i = 0; i < 3; ++i) {
        Append(Nth(i));
        m_recorder->RecordMeterRows(true, "ttyUSB0");
    }
    EXPECT_EQ(m_recorder->PendingCount(), 3);
    EXPECT_EQ(m_lib->RecordCount(), 0);
    QSignalSpy written(m_recorder.get(), &CLibraryRecorder::Written);
    ASSERT_TRUE(written.wait(2000)); // the flush timer
    EXPECT_EQ(m_lib->RecordCount(), 3);
    EXPECT_EQ(m_recorder->PendingCount(), 0);

    // Real-time readings after it, then a data file's rows after those.
    Append(Nth(3));
    m_recorder->RecordMeterRows(false, "ttyUSB0");
    Append(Nth(4));
    m_recorder->RecordFileRows("/t/a.ref");
    ASSERT_TRUE(m_recorder->Flush());
    EXPECT_EQ(m_lib->RecordCount(), 5);
    EXPECT_EQ(SourcesOfRow(0)[0].kind, SourceKind::HistoryDownload);
    EXPECT_EQ(SourcesOfRow(0)[0].port, QStringLiteral("ttyUSB0"));
    EXPECT_EQ(SourcesOfRow(3)[0].kind, SourceKind::RealTime);
    EXPECT_EQ(SourcesOfRow(4)[0].kind, SourceKind::DataFile);
    EXPECT_EQ(SourcesOfRow(4)[0].path, QStringLiteral("/t/a.ref"));
    // The rows of one download share one source.
    EXPECT_EQ(SourcesOfRow(0)[0].startedAt, SourcesOfRow(2)[0].startedAt);
}

TEST_F(Recorder, EditsOfNumberAndDescriptionReachTheLibraryWaitingOrStored) {
    m_recorder->BeginDownload("p");
    Append(Nth(0));
    Append(Nth(1));
    m_recorder->RecordMeterRows(true, "p");
    m_store.PublishPendingRows();
    // Row 0 edited while it waits, row 1 after it was stored; other columns are no edits.
    m_store.SetCellText(0, COL_DESCRIPTION, gbk::FromUtf8("一楼"));
    ASSERT_TRUE(m_recorder->Flush());
    m_store.SetCellText(1, COL_NO, "77");
    m_store.SetCellText(1, COL_DESCRIPTION, "b");
    ASSERT_TRUE(m_recorder->Flush());

    std::vector<library::LibraryRecord> back;
    ASSERT_TRUE(
        m_lib->ReadRecords(std::vector{*m_recorder->RecordId(0), *m_recorder->RecordId(1)}, &back));
    EXPECT_EQ(back[0].cells[COL_DESCRIPTION], gbk::FromUtf8("一楼"));
    EXPECT_EQ(back[1].cells[COL_NO], QByteArray("77"));
    EXPECT_EQ(back[1].cells[COL_DESCRIPTION], QByteArray("b"));
}

TEST_F(Recorder, RowsClearedBeforeTheyWereWrittenAreKeptAndOtherLayoutsAreNot) {
    m_recorder->BeginDownload("p");
    Append(Nth(0));
    m_recorder->RecordMeterRows(true, "p");
    m_store.PublishPendingRows();
    Append(Nth(1)); // nobody said where it came from before the list is cleared
    Layout(MEASUREMENT_COLUMNS);
    // A system parameter file: ten columns, never records.
    Layout(10);
    m_store.InsertRow(0, "1310");
    m_recorder->RecordFileRows("/t/p.syf");
    ASSERT_TRUE(m_recorder->Flush());
    EXPECT_EQ(m_lib->RecordCount(), 2);
    EXPECT_FALSE(m_recorder->RecordId(0).has_value());

    // Rows the view never saw (none announced yet) are cleared: the next rows are new ones.
    Layout(MEASUREMENT_COLUMNS);
    Append(Nth(5));
    m_recorder->RecordFileRows("/t/a.hif");
    ASSERT_TRUE(m_recorder->Flush());
    ASSERT_EQ(m_store.PublishedRowCount(), 0);
    m_store.DeleteAllRows();
    Append(Nth(6));
    m_recorder->RecordFileRows("/t/b.hif");
    ASSERT_TRUE(m_recorder->Flush());
    EXPECT_EQ(m_lib->RecordCount(), 4);
    std::vector<library::LibraryRecord> back;
    ASSERT_TRUE(m_lib->ReadRecords(std::vector{*m_recorder->RecordId(0)}, &back));
    EXPECT_EQ(back[0].cells, Nth(6));
}

TEST_F(Recorder, AWaitingRowIsReadWhenWrittenAndOneThatGoesFirstKeepsItsCells) {
    m_recorder->BeginDownload("p");
    for (int i = 0; i < 3; ++i)
        Append(Nth(i));
    m_recorder->RecordMeterRows(true, "p");
    m_store.PublishPendingRows();
    m_store.SetCellText(2, COL_DESCRIPTION, "edited while waiting");
    m_store.DeleteRow(1); // gone before it was written
    ASSERT_TRUE(m_recorder->Flush());
    EXPECT_EQ(m_lib->RecordCount(), 3);
    const std::vector<library::LibraryRecord> all = All();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].cells, Nth(0));
    EXPECT_EQ(all[1].cells, Nth(1));
    MeasurementRecord third = Nth(2);
    third[COL_DESCRIPTION] = "edited while waiting";
    EXPECT_EQ(all[2].cells, third);
    EXPECT_EQ(*m_recorder->RecordId(1), all[2].id);
}

TEST_F(Recorder, RowsDeletedInTheMiddleKeepEveryOtherRowOnItsRecord) {
    m_recorder->BeginDownload("p");
    for (int i = 0; i < 4; ++i)
        Append(Nth(i));
    m_recorder->RecordMeterRows(true, "p");
    m_store.PublishPendingRows();
    ASSERT_TRUE(m_recorder->Flush());
    const qint64 third = *m_recorder->RecordId(2);
    m_store.DeleteRow(1);
    EXPECT_EQ(*m_recorder->RecordId(1), third);
    m_store.SetCellText(1, COL_DESCRIPTION, "moved");
    ASSERT_TRUE(m_recorder->Flush());
    std::vector<library::LibraryRecord> back;
    ASSERT_TRUE(m_lib->ReadRecords(std::vector{third}, &back));
    EXPECT_EQ(back[0].cells[COL_DESCRIPTION], QByteArray("moved"));
}

TEST_F(Recorder, BeforeADeleteEverythingIsWrittenAndTheRemovedRowsAreRequestedThenDeleted) {
    m_recorder->BeginDownload("p");
    for (int i = 0; i < 3; ++i)
        Append(Nth(i));
    m_recorder->RecordMeterRows(true, "p");
    Append(Nth(3)); // arrived, not yet told of: a delete takes it too
    const int rows[] = {1, 3};
    ASSERT_TRUE(m_recorder->FlushBeforeDelete(rows, "p"));
    EXPECT_EQ(m_lib->RecordCount(), 4);
    std::vector<library::LibraryRecord> back;
    std::vector<qint64> ids;
    for (int r = 0; r < 4; ++r)
        ids.push_back(*m_recorder->RecordId(r));
    EXPECT_EQ(m_recorder->RequestedDeletes(), (std::vector<qint64>{ids[1], ids[3]}));
    ASSERT_TRUE(m_lib->ReadRecords(ids, &back));
    for (int r = 0; r < 4; ++r) {
        EXPECT_EQ(back[r].deleteRequested.isValid(), r == 1 || r == 3) << r;
        EXPECT_FALSE(back[r].deletedInMeter.isValid()) << r; // until the meter says so
    }
    ASSERT_TRUE(m_recorder->DeleteConfirmed());
    ASSERT_TRUE(m_lib->ReadRecords(ids, &back));
    for (int r = 0; r < 4; ++r)
        EXPECT_EQ(back[r].deletedInMeter.isValid(), r == 1 || r == 3) << r;
    EXPECT_TRUE(m_recorder->RequestedDeletes().empty());
    EXPECT_TRUE(m_recorder->DownloadedSince("p", QDateTime::currentDateTimeUtc().addSecs(-60)));
    EXPECT_FALSE(m_recorder->DownloadedSince("q", QDateTime::currentDateTimeUtc().addSecs(-60)));
    EXPECT_FALSE(m_recorder->DownloadedSince("p", QDateTime::currentDateTimeUtc().addSecs(60)));
}

TEST_F(Recorder, ADeleteMarksOnlyRowsThatCameFromThisMeter) {
    // A download on p, a file's rows (which the library also holds from p), real-time readings
    // on another port.
    m_recorder->BeginDownload("p");
    Append(Nth(0));
    m_recorder->RecordMeterRows(true, "p");
    Append(Nth(0));
    Append(Nth(1));
    m_recorder->RecordFileRows("/t/a.hif");
    Append(Nth(2));
    m_recorder->RecordMeterRows(false, "other");
    const int rows[] = {0, 1, 2, 3};
    ASSERT_TRUE(m_recorder->FlushBeforeDelete(rows, "p"));
    EXPECT_EQ(m_recorder->RequestedDeletes(), std::vector<qint64>{*m_recorder->RecordId(0)});
    // With no port named, every meter row counts.
    ASSERT_TRUE(m_recorder->FlushBeforeDelete(rows));
    EXPECT_EQ(m_recorder->RequestedDeletes(),
              (std::vector<qint64>{*m_recorder->RecordId(0), *m_recorder->RecordId(3)}));
    ASSERT_TRUE(m_recorder->DeleteConfirmed());
    std::vector<library::LibraryRecord> back;
    ASSERT_TRUE(m_lib->ReadRecords(std::vector{*m_recorder->RecordId(2)}, &back));
    EXPECT_FALSE(back[0].deleteRequested.isValid());
    EXPECT_FALSE(back[0].deletedInMeter.isValid());
}

TEST_F(Recorder, ALongDownloadIsWrittenInSmallTransactions) {
    m_recorder->BeginDownload("p");
    const int count = CLibraryRecorder::kBatchRecords * 2 + 7;
    for (int i = 0; i < count; ++i)
        Append(Rec(std::to_string(i + 1).c_str(), "1490", "1uW",
                   ("-" + std::to_string(i) + ".00").c_str(), "2024/01/01 00:00:00"));
    m_recorder->RecordMeterRows(true, "p");
    ASSERT_TRUE(m_recorder->Flush());
    EXPECT_EQ(m_lib->RecordCount(), count);
    // Three commits, one change number each, and still one source.
    EXPECT_EQ(m_lib->LastChangeSeq(), 3);
    QSqlQuery q(m_lib->Database());
    ASSERT_TRUE(q.exec("SELECT COUNT(*), COUNT(DISTINCT change_seq) FROM records") && q.next());
    EXPECT_EQ(q.value(1).toInt(), 3);
    ASSERT_TRUE(q.exec("SELECT COUNT(*) FROM sources") && q.next());
    EXPECT_EQ(q.value(0).toInt(), 1);
}

TEST_F(Recorder, ALibraryThatCannotBeWrittenRefusesOnceKeepsTheRowsAndCatchesUpLater) {
    QSignalSpy failed(m_recorder.get(), &CLibraryRecorder::WriteFailed);
    QSignalSpy recovered(m_recorder.get(), &CLibraryRecorder::WriteRecovered);
    m_recorder->BeginDownload("p");
    Append(Nth(0));
    m_recorder->RecordMeterRows(true, "p");
    {
        LockHolder other(LibraryPath());
        ASSERT_TRUE(other.Holds());
        const int rows[] = {0};
        const Outcome refused = m_recorder->FlushBeforeDelete(rows);
        EXPECT_FALSE(refused);
        EXPECT_EQ(refused.Kind(), FailureKind::Busy);
        EXPECT_FALSE(m_recorder->Flush());
        EXPECT_EQ(failed.count(), 1); // told once
        EXPECT_TRUE(m_recorder->Failing());
        EXPECT_EQ(m_recorder->PendingCount(), 1);
    }
    ASSERT_TRUE(m_recorder->Flush());
    EXPECT_EQ(recovered.count(), 1);
    EXPECT_EQ(m_lib->RecordCount(), 1);
    std::vector<library::LibraryRecord> back;
    ASSERT_TRUE(m_lib->ReadRecords(std::vector{*m_recorder->RecordId(0)}, &back));
    EXPECT_FALSE(back[0].deletedInMeter.isValid()); // the refused delete marked nothing

    // A library that cannot be opened: the reason is why; a closed one is opened again.
    ASSERT_TRUE(QDir(m_dir.path()).mkdir("folder.sqlite"));
    EXPECT_FALSE(m_lib->Open(m_dir.filePath("folder.sqlite")));
    Append(Nth(1));
    m_recorder->RecordMeterRows(true, "p");
    const Outcome closed = m_recorder->Flush();
    EXPECT_EQ(library::FaultOf(closed), library::LibraryFault::Folder);
    EXPECT_EQ(m_recorder->PendingCount(), 1);
    ASSERT_TRUE(QDir(m_dir.path()).rmdir("folder.sqlite"));
    const Outcome mended = m_recorder->Flush();
    ASSERT_TRUE(mended) << mended.Detail().toStdString();
    EXPECT_EQ(m_recorder->PendingCount(), 0);
    EXPECT_EQ(m_lib->RecordCount(), 1);
}

} // namespace
} // namespace librarytest

// Library records as the rows of a history list: the window's text page and the command line's
// export fill a store the same way.
#include "LibraryTestSupport.h"
#include "common/MessageTexts.h"
#include "data/RecordStore.h"
#include "data/Records.h"
#include "library/LibraryRows.h"

#include <gtest/gtest.h>

namespace {

TEST(LibraryRows, RecordsReplaceWhatTheStoreListedInTheDownloadsColumns) {
    CRecordStore store;
    store.InsertColumn(0, "old", 80);
    store.InsertRow(0, "stale");
    const CMainTexts texts = LoadMainTexts(LANG_EN_GENERIC);
    std::vector<library::LibraryRecord> records(2);
    records[0].id = 7;
    records[0].cells =
        librarytest::Rec("3", "1310", "12.34uW", "-19.09", "2012/11/27 05:29:50", "跨段 A");
    records[1].id = 2;
    records[1].cells = librarytest::Rec("1", "1550", "0.5uW", "-33.01", "2012/11/28 06:00:01");

    EXPECT_EQ(library::ListAsHistory(store, texts, records), (std::vector<qint64>{7, 2}));
    ASSERT_EQ(store.ColumnCount(), MEASUREMENT_COLUMNS);
    EXPECT_EQ(store.ColumnTitle(COL_NO), texts.m_strColNo);
    ASSERT_EQ(store.RowCount(), 2);
    for (int c = 0; c < MEASUREMENT_COLUMNS; ++c) {
        EXPECT_EQ(store.CellText(0, c), records[0].cells[c]) << c;
        EXPECT_EQ(store.CellText(1, c), records[1].cells[c]) << c;
    }

    EXPECT_TRUE(library::ListAsHistory(store, texts, {}).empty());
    EXPECT_EQ(store.RowCount(), 0);
    EXPECT_EQ(store.ColumnCount(), MEASUREMENT_COLUMNS);
}

} // namespace

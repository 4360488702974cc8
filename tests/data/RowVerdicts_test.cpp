// The verdicts of the record list's rows follow the store: rows that arrive, change and go,
// layouts that replace the columns, and the profile that is chosen.
#include "data/RecordStore.h"
#include "data/RowVerdicts.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

using limits::Verdict;

// Keeps its own copy for the whole run, so the returned reference stays valid. The expected
// verdicts below rely on this profile limiting 1490 but neither 1310 nor 1577.
const limits::LimitProfile& BPlus() {
    static const limits::LimitProfile p = limits::BuiltInProfiles().at(0);
    return p;
}

// Six columns make the layout that gets judged; the ten-column table further down leaves the
// verdicts inactive even with a profile set.
void MeasurementColumns(CRecordStore& store) {
    for (int c = 0; c < 6; ++c)
        store.InsertColumn(c, "t" + QByteArray::number(c), 100);
}

// Adds the row at the end, where it stays pending until PublishPendingRows. Column 1 decides which
// limit applies and column 3 holds the value compared with it; column 5 stays unset.
int Append(CRecordStore& store, const QByteArray& no, const QByteArray& nm, const QByteArray& log) {
    const int r = store.InsertRow(store.RowCount(), no);
    store.SetCellText(r, 1, nm);
    store.SetCellText(r, 2, "1.00uW");
    store.SetCellText(r, 3, log);
    store.SetCellText(r, 4, "2023/01/02 03:04:05");
    return r;
}

// The row is published before the checks, so the absent profile is the only reason it has no
// verdict.
TEST(RowVerdicts, WithoutAProfileNothingIsJudged) {
    CRecordStore store;
    MeasurementColumns(store);
    CRowVerdicts verdicts(store);
    Append(store, "1", "1490", "-30.00");
    store.PublishPendingRows();
    EXPECT_FALSE(verdicts.Active());
    EXPECT_FALSE(verdicts.VerdictOf(0).has_value());
    EXPECT_EQ(verdicts.Counts(), limits::VerdictCounts{});
}

TEST(RowVerdicts, CountsFollowRowsThatArriveChangeAndGo) {
    CRecordStore store;
    MeasurementColumns(store);
    CRowVerdicts verdicts(store);
    Append(store, "1", "1490", "-20.00");
    store.PublishPendingRows();
    verdicts.SetProfile(BPlus());
    ASSERT_TRUE(verdicts.Active());
    EXPECT_EQ(verdicts.VerdictOf(0), Verdict::Pass);

    // Attached after SetProfile, so the spy counts only signals caused by the row changes that
    // follow.
    QSignalSpy changed(&verdicts, &CRowVerdicts::Changed);
    // Streamed rows are judged when the list shows them.
    Append(store, "2", "1490", "-27.01");
    Append(store, "3", "1310", "-20.00");
    Append(store, "4", "1490", "LOW");
    EXPECT_EQ(verdicts.Counts().Total(), 1);
    store.PublishPendingRows();
    EXPECT_GE(changed.count(), 1);
    // The order is pass, fail, no limit, no value: -20.00 passes, -27.01 is too low, 1310 has no
    // limit and "LOW" is not a number.
    EXPECT_EQ(verdicts.Counts(), (limits::VerdictCounts{1, 1, 1, 1}));
    EXPECT_EQ(verdicts.VerdictOf(1), Verdict::Fail);
    EXPECT_EQ(verdicts.VerdictOf(2), Verdict::NoLimit);
    EXPECT_EQ(verdicts.VerdictOf(3), Verdict::NoValue);
    EXPECT_FALSE(verdicts.VerdictOf(4).has_value());
    ASSERT_TRUE(verdicts.LimitOf(1).has_value());
    EXPECT_EQ(verdicts.LimitOf(1)->wavelengthNm, 1490);
    EXPECT_FALSE(verdicts.LimitOf(2).has_value());

    // A changed power cell, a row inserted in the middle, a deleted row.
    store.SetCellText(1, 3, "-26.00");
    EXPECT_EQ(verdicts.VerdictOf(1), Verdict::Pass);
    // Unlike appended rows, a row inserted before shown ones is judged without publishing. The
    // former row 1 moves to index 2 and must take its verdict along.
    const int mid = store.InsertRow(1, "x");
    store.SetCellText(mid, 1, "1490");
    store.SetCellText(mid, 3, "-5.00");
    EXPECT_EQ(verdicts.VerdictOf(1), Verdict::Fail);
    EXPECT_EQ(verdicts.VerdictOf(2), Verdict::Pass);
    EXPECT_EQ(verdicts.Counts(), (limits::VerdictCounts{2, 1, 1, 1}));
    // Removes the passing -20.00 row, so passes drop from 2 to 1 and the failing -5.00 row becomes
    // row 0.
    store.DeleteRow(0);
    EXPECT_EQ(verdicts.Counts(), (limits::VerdictCounts{1, 1, 1, 1}));
    EXPECT_EQ(verdicts.VerdictOf(0), Verdict::Fail);

    // Another profile judges everything again; none clears it.
    verdicts.SetProfile(limits::BuiltInProfiles().at(1)); // C+: -30 .. -8
    EXPECT_EQ(verdicts.Counts(), (limits::VerdictCounts{1, 1, 1, 1}));
    verdicts.SetProfile(std::nullopt);
    EXPECT_EQ(verdicts.Counts(), limits::VerdictCounts{});
    EXPECT_FALSE(verdicts.VerdictOf(0).has_value());

    // A profile is needed again here, otherwise the counts would already be zero before the rows
    // are deleted.
    verdicts.SetProfile(BPlus());
    store.DeleteAllRows();
    EXPECT_EQ(verdicts.Counts(), limits::VerdictCounts{});
}

TEST(RowVerdicts, SystemParameterColumnsAreNotJudged) {
    CRecordStore store;
    for (int c = 0; c < 10; ++c)
        store.InsertColumn(c, "p", 80);
    CRowVerdicts verdicts(store);
    verdicts.SetProfile(BPlus());
    const int r = store.InsertRow(0, "1490");
    store.SetCellText(r, 3, "-20.00");
    store.PublishPendingRows();
    EXPECT_FALSE(verdicts.Active());
    EXPECT_FALSE(verdicts.VerdictOf(0).has_value());
    EXPECT_EQ(verdicts.Counts().Total(), 0);
    EXPECT_FALSE(SummariseTable(store, BPlus()).has_value());

    // Back to the measurement layout (rows go first, as every layout change does).
    store.DeleteAllRows();
    // Index 0 is deleted each time because the remaining columns shift left.
    for (int i = 0; i < 10; ++i)
        store.DeleteColumn(0);
    MeasurementColumns(store);
    Append(store, "1", "1490", "-20.00");
    store.PublishPendingRows();
    // The profile set before the layout change still applies; no second SetProfile is needed.
    EXPECT_TRUE(verdicts.Active());
    EXPECT_EQ(verdicts.Counts().pass, 1);
}

// The summary is computed straight from the store, without a CRowVerdicts or publishing. The upper
// limit is inclusive: -8.00 passes, -7.99 fails.
TEST(RowVerdicts, TheSummaryCoversEveryRowOfTheTable) {
    CRecordStore store;
    MeasurementColumns(store);
    Append(store, "1", "1490", "-8.00");
    Append(store, "2", "1490", "-7.99");
    Append(store, "3", "1577", "-20.00"); // not yet shown: still part of the list
    const std::optional<limits::LimitSummary> s = SummariseTable(store, BPlus());
    ASSERT_TRUE(s.has_value());
    EXPECT_EQ(s->totals, (limits::VerdictCounts{1, 1, 1, 0}));
    // Failed rows are listed by the text of their first cell, here "2", not by their index, which
    // is 1.
    EXPECT_EQ(s->failedRows, (QList<QByteArray>{"2"}));
}

} // namespace

// A download from the meter judged by a chosen profile: every row the meter sends gets the
// verdict of its cells, the status bar counts them, and the rows themselves are as without one.
#include "ProgramFixture.h"

#include "app/ui/CFrameStatusBar.h"
#include "limits/LimitProfile.h"

#include <QLabel>

namespace {

class JudgedDownload : public e2e::ProgramFixture {
protected:
    metersim::Options SimOptions() const override {
        metersim::Options o;
        o.records = 40;
        o.seed = 11;
        return o;
    }
};

TEST_F(JudgedDownload, EveryDownloadedRowIsJudgedAndCounted) {
    const limits::LimitProfile bPlus = limits::BuiltInProfiles().at(0);
    ASSERT_TRUE(m_app->ProfileStore()->SelectProfile(bPlus.name).Ok());
    m_frame->ApplyLimitProfile();
    ASSERT_TRUE(Connect());
    ASSERT_TRUE(Download());

    const CRecordStore& store = Store();
    ASSERT_EQ(store.RowCount(), 40);
    EXPECT_EQ(e2e::TableOf(store), ExpectedHistoryTable()); // the cells as without a profile
    limits::VerdictCounts expected;
    for (int r = 0; r < store.RowCount(); ++r) {
        const limits::Verdict v = limits::Judge(bPlus, store.CellText(r, 1), store.CellText(r, 3));
        EXPECT_EQ(g_pPage1->Verdicts().VerdictOf(r), v) << r;
        expected.Add(v);
    }
    EXPECT_EQ(g_pPage1->Verdicts().Counts(), expected);
    // The simulator's meter reads 1310 to 1625 nm: some rows have no limit, 1490 nm ones do.
    EXPECT_GT(expected.noLimit, 0);
    EXPECT_GT(expected.pass + expected.fail, 0);
    ASSERT_NE(m_frame->FrameStatusBar().LimitsPane(), nullptr);
    EXPECT_EQ(
        m_frame->FrameStatusBar().LimitsPane()->text(),
        QStringLiteral("GPON class B+ ONU receive: %1 pass, %2 fail, %3 no limit, %4 no value")
            .arg(expected.pass)
            .arg(expected.fail)
            .arg(expected.noLimit)
            .arg(expected.noValue));
}

} // namespace

// The demo run: the built-in meter is the first device discovery tries, so Link finds it even
// with another meter named on the command line; its history fills the table and saves as a
// history file of exactly its records; its records were tested in the months before the day it
// runs; delete and clock work against it.
#include "ProgramFixture.h"

#include "app/ui/DemoMeter.h"
#include "data/DataFiles.h"
#include "dialogs/ui/CDialogSetTime.h"

#include <QComboBox>
#include <QDateEdit>
#include <QPushButton>
#include <set>

#include <QFile>

namespace e2e {
namespace {

class Demo : public ProgramFixture {
protected:
    void SetUp() override {
        // A fixed day: the demo's records, and the file saved from them, are the same every day.
        m_demo = std::make_unique<CDemoMeter>(QDate(2026, 12, 18));
        const Outcome started = m_demo->Start();
        ASSERT_TRUE(started) << started.Detail().toStdString();
        ProgramFixture::SetUp();
    }
    void TearDown() override {
        ProgramFixture::TearDown();
        m_demo.reset();
    }
    // The demo's device first, then a second meter the user named with --port.
    QStringList NamedPorts() const override {
        return DemoFirst(m_demo->PortPath(), {m_sim->PortPath()});
    }
    const metersim::MeterSimulator& DemoSim() const { return m_demo->Simulator(); }

    std::unique_ptr<CDemoMeter> m_demo;
};

TEST_F(Demo, LinkFindsTheBuiltInMeterFirstAndItsHistoryFillsTheTable) {
    ASSERT_TRUE(Connect());
    EXPECT_EQ(DemoSim().Commands(), std::vector<QByteArray>{"?"});
    EXPECT_TRUE(m_sim->Commands().empty()); // the named meter is never probed

    ASSERT_TRUE(Download());
    const Table expected = ExpectedHistoryTable(DemoSim());
    EXPECT_EQ(TableOf(Store()), expected);
    // A few dozen records, mixed wavelengths, one empty slot.
    EXPECT_EQ(DemoSim().Records().size(), 36u);
    EXPECT_EQ(expected.size(), 35u);
    std::set<std::string> wavelengths;
    for (const auto& row : expected)
        wavelengths.insert(row[1]);
    EXPECT_GE(wavelengths.size(), 3u);

    // Saved as a history file: exactly the demo's records.
    m_fileAnswers.push_back(FileDialogResult{true, Path("demo.hif"), 0});
    m_frame->OnSave();
    Drain();
    QFile saved(Path("demo.hif"));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const auto read =
        datafiles::ReadMeasurementRecords(saved.readAll(), datafiles::MeasurementFileKind::History);
    ASSERT_EQ(read.records.size(), expected.size());
    for (size_t r = 0; r < expected.size(); ++r)
        for (int c = 0; c < MEASUREMENT_COLUMNS; ++c)
            EXPECT_EQ(gbk::ToUnicode(read.records[r][c]).toStdString(), expected[r][c])
                << r << "," << c;
}

TEST_F(Demo, ClockAndDeleteWorkAgainstTheBuiltInMeter) {
    ASSERT_TRUE(Connect());
    m_onDialog = [](QDialog& dialog) {
        auto& clock = dynamic_cast<CDialogSetTime&>(dialog);
        clock.DatePicker()->setDate(QDate(2026, 3, 12));
        clock.HourList()->setCurrentIndex(9);
        clock.MinuteList()->setCurrentIndex(14);
        clock.SecondList()->setCurrentIndex(0);
        clock.OkButton()->click();
        return clock.result();
    };
    m_frame->OnSetClock();
    ASSERT_TRUE(WaitUntil([this] { return BoxesWith(PageTexts().m_strMsgSetOk) == 1; }));
    EXPECT_EQ(DemoSim().LastCommand(), QByteArray("T 26/03/12 09:14:00"));

    ASSERT_TRUE(Download());
    m_answers.push_back(MsgAnswer::Yes);
    m_frame->OnDeleteAll();
    EXPECT_TRUE(WaitUntil([this] { return DemoSim().Records().empty(); }));
    EXPECT_EQ(DemoSim().LastCommand(), QByteArray("E A"));
    EXPECT_EQ(Store().RowCount(), 0);
}

// The day of a record's "yy/mm/dd hh:mm:ss" time.
QDate DayOf(const QByteArray& time) {
    return QDate(2000 + time.left(2).toInt(), time.mid(3, 2).toInt(), time.mid(6, 2).toInt());
}

TEST(DemoMeter, RecordsWereTestedInTheMonthsBeforeToday) {
    const QDate firstDay = QDate::currentDate();
    const struct {
        const char* name;
        std::unique_ptr<CDemoMeter> demo;
        QDate today;
    } cases[] = {
        {"a fixed day", std::make_unique<CDemoMeter>(QDate(2026, 12, 18)), QDate(2026, 12, 18)},
        {"a new year's day", std::make_unique<CDemoMeter>(QDate(2027, 1, 1)), QDate(2027, 1, 1)},
        {"today", std::make_unique<CDemoMeter>(), firstDay},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<metersim::StoredRecord> records = c.demo->Simulator().Records();
        ASSERT_EQ(records.size(), 36u);
        EXPECT_EQ(records[11].time, "00/00/00 00:00:00"); // the empty slot stays
        QByteArray previous;
        for (size_t i = 0; i < records.size(); ++i) {
            if (i == 11)
                continue;
            const QDate day = DayOf(records[i].time);
            EXPECT_LT(day, c.today) << records[i].time.constData();
            EXPECT_GE(day, c.today.addDays(-CDemoMeter::kTestedDays))
                << records[i].time.constData();
            EXPECT_LT(previous, records[i].time) << "oldest first";
            previous = records[i].time;
        }
        // Spread over the months, not bunched on one day.
        EXPECT_GE(DayOf(records.front().time).daysTo(DayOf(records.back().time)), 60);
    }
}

// The demo's readings look like a real PON's: most are 1490 nm downstream and most of those
// pass class B+ (-27 .. -8 dBm), a few fail; 1310 nm upstream is there too; no value is
// outside what a meter shows on a PON.
TEST(DemoMeter, ReadingsAreSpreadAsOnAPon) {
    const CDemoMeter demo(QDate(2026, 12, 18));
    const std::vector<metersim::StoredRecord> records = demo.Simulator().Records();
    int downstream = 0, passing = 0, upstream = 0;
    for (size_t i = 0; i < records.size(); ++i) {
        if (i == 11)
            continue; // the empty slot
        const double dbm = records[i].log.toDouble();
        SCOPED_TRACE(records[i].log.constData());
        EXPECT_TRUE(dbm <= 0.0 && dbm >= -32.0);
        if (records[i].wavelengthNm == 1490) {
            ++downstream;
            passing += dbm >= -27.0 && dbm <= -8.0;
        } else if (records[i].wavelengthNm == 1310) {
            ++upstream;
            EXPECT_TRUE(dbm >= -25.0 && dbm <= -15.0);
        } else {
            EXPECT_EQ(records[i].wavelengthNm, 1550);
        }
    }
    EXPECT_GE(downstream, 15) << "most readings are downstream";
    EXPECT_GE(passing, downstream * 3 / 4) << "most pass class B+";
    EXPECT_LT(passing, downstream) << "a few fail";
    EXPECT_GE(upstream, 4);
}

TEST(DemoMeter, ComesFirstAndCaptionSaysItIsADemo) {
    EXPECT_EQ(DemoFirst("/dev/pts/9", {}), QStringList{"/dev/pts/9"});
    EXPECT_EQ(DemoFirst("/dev/pts/9", {"/dev/ttyUSB0", "/dev/pts/9"}),
              (QStringList{"/dev/pts/9", "/dev/ttyUSB0"}));

    struct Case {
        UiLanguage language;
        const char* mentions;
    };
    for (const Case& c :
         {Case{LANG_EN_BRANDED, "Demo"}, Case{LANG_EN_GENERIC, "Demo"}, Case{LANG_UNSET, "Demo"},
          Case{LANG_CN_BRANDED, "演示"}, Case{LANG_CN_GENERIC, "演示"}}) {
        const QString caption = DemoCaption(QStringLiteral("Caption"), c.language);
        EXPECT_TRUE(caption.startsWith(QStringLiteral("Caption"))) << caption.toStdString();
        EXPECT_TRUE(caption.contains(QString::fromUtf8(c.mentions))) << caption.toStdString();
    }
}

} // namespace
} // namespace e2e

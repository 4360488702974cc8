// The meter simulator: its replies byte for byte, its records, its options, and the program.
#include "MeterSim.h"
#include "SerialTestSupport.h"
#include "text/GbkCodec.h"

#include <QDate>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <set>
#include <termios.h>
#include <thread>
#include <unistd.h>

using namespace serialtest;
using metersim::MeterSimulator;

namespace {

// The program's side of the line without the port class: a raw descriptor on the slave.
class PlainLine {
public:
    explicit PlainLine(const QString& path) {
        m_fd = open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (m_fd >= 0) {
            termios t{};
            tcgetattr(m_fd, &t);
            cfmakeraw(&t);
            tcsetattr(m_fd, TCSANOW, &t);
        }
    }
    ~PlainLine() {
        if (m_fd >= 0)
            close(m_fd);
    }
    bool IsOpen() const { return m_fd >= 0; }
    void Send(const QByteArray& bytes) {
        ASSERT_EQ(write(m_fd, bytes.constData(), static_cast<size_t>(bytes.size())), bytes.size());
    }
    // Reads until n bytes have come, the line hangs up or the time is up.
    QByteArray Read(qsizetype n, std::chrono::milliseconds timeout = 20s) {
        const auto end = std::chrono::steady_clock::now() + timeout;
        while (m_got.size() < n && !m_hungUp && std::chrono::steady_clock::now() < end) {
            pollfd p{m_fd, POLLIN, 0};
            if (poll(&p, 1, 20) <= 0)
                continue;
            char buf[4096];
            const ssize_t r = read(m_fd, buf, sizeof buf);
            if (r > 0)
                m_got.append(buf, r);
            else if (r == 0 || (errno != EAGAIN && errno != EINTR))
                m_hungUp = true;
        }
        const QByteArray out = m_got.left(n);
        m_got.remove(0, out.size());
        return out;
    }
    // Whatever arrives within the time.
    QByteArray ReadFor(std::chrono::milliseconds time) {
        Read(1 << 30, time);
        return std::exchange(m_got, {});
    }
    bool HungUp() const { return m_hungUp; }

private:
    int m_fd = -1;
    QByteArray m_got;
    bool m_hungUp = false;
};

TEST(MeterRecords, TheRecordReplyHasTheMetersExactLayout) {
    metersim::StoredRecord r;
    r.wavelengthNm = 1310;
    r.linear = "12.34uW";
    r.log = "-19.09";
    r.time = "12/11/27 05:29:50";
    const QByteArray expected =
        gbk::FromUtf8("波长:     1310nm\r\n线性功率: 12.34uW\r\n"
                      "对数功率: -19.09dBm\r\n时间:     12/11/27 05:29:50\r\n$");
    EXPECT_EQ(metersim::RecordReply(r), expected);
    // Each value starts 10 bytes after the first byte of its two-character marker.
    const struct {
        const char* marker;
        const char* value;
    } fields[] = {
        {"波长", "1310nm"}, {"线性", "12.34uW"}, {"对数", "-19.09dBm"}, {"时间", "12/11/27"}};
    for (const auto& f : fields)
        EXPECT_EQ(expected.mid(expected.indexOf(gbk::FromUtf8(f.marker)) + 10, qstrlen(f.value)),
                  QByteArray(f.value))
            << f.value;

    QByteArray noisy = expected;
    noisy.chop(1);
    noisy += QByteArray("\0\0\xB2$$", 5);
    EXPECT_EQ(metersim::RecordReply(r, true), noisy);
    EXPECT_EQ(metersim::HistoryEndReply(), gbk::FromUtf8("历史记录调阅结束\r\n$"));
    EXPECT_EQ(metersim::ClockReply(true), gbk::FromUtf8("设置成功$"));
    EXPECT_EQ(metersim::ClockReply(false), gbk::FromUtf8("设置失败$"));
}

TEST(MeterRecords, RecordsFollowTheSeedAndLookLikeTheMeters) {
    const auto a = metersim::MakeRecords(400, 9);
    const auto b = metersim::MakeRecords(400, 9);
    const auto c = metersim::MakeRecords(400, 10);
    ASSERT_EQ(a.size(), 400u);
    bool allSame = true, anyDifferent = false;
    for (size_t i = 0; i < a.size(); ++i) {
        allSame = allSame && metersim::RecordReply(a[i]) == metersim::RecordReply(b[i]);
        anyDifferent = anyDifferent || metersim::RecordReply(a[i]) != metersim::RecordReply(c[i]);
    }
    EXPECT_TRUE(allSame);
    EXPECT_TRUE(anyDifferent);

    std::set<int> wavelengths;
    int leadingZero = 0, nanowatts = 0;
    for (const auto& r : a) {
        wavelengths.insert(r.wavelengthNm);
        const double dbm = r.log.toDouble();
        EXPECT_GE(dbm, -45.0);
        EXPECT_LE(dbm, -5.0);
        ASSERT_TRUE(r.linear.endsWith("uW") || r.linear.endsWith("nW")) << r.linear.constData();
        const double value = r.linear.chopped(2).toDouble();
        // The linear value is the dBm value in its unit, to two decimals.
        const double exact = std::pow(10.0, dbm / 10.0) * (r.linear.endsWith("uW") ? 1e3 : 1e6);
        EXPECT_NEAR(value, exact, 0.00501) << r.linear.constData() << " " << dbm;
        leadingZero += r.linear.startsWith("0.") ? 1 : 0;
        nanowatts += r.linear.endsWith("nW") ? 1 : 0;
        EXPECT_TRUE(metersim::IsWellFormedClockCommand("T " + r.time)) << r.time.constData();
    }
    EXPECT_EQ(wavelengths, (std::set<int>{1310, 1490, 1550, 1625}));
    EXPECT_GT(leadingZero, 0);
    EXPECT_GT(nanowatts, 0);

    const auto slots = metersim::MakeRecords(4, 9, {1, 3});
    EXPECT_EQ(slots[1].time, "00/00/00 00:00:00");
    EXPECT_EQ(slots[3].time, "00/00/00 00:00:00");
    EXPECT_EQ(metersim::RecordReply(slots[0]), metersim::RecordReply(a[0]));
}

// The day of a record's "yy/mm/dd hh:mm:ss" time.
QDate DayOf(const QByteArray& time) {
    return QDate(2000 + time.left(2).toInt(), time.mid(3, 2).toInt(), time.mid(6, 2).toInt());
}

TEST(MeterRecords, TestDatesKeepTheRecordsInTheirRangeOldestFirst) {
    // Without a range, any day of 2010 .. 2029.
    for (const auto& r : metersim::MakeRecords(400, 9)) {
        EXPECT_GE(DayOf(r.time).year(), 2010) << r.time.constData();
        EXPECT_LE(DayOf(r.time).year(), 2029) << r.time.constData();
    }

    const struct {
        const char* name;
        metersim::DateRange asked;
        QDate first, last; // the range the records fall in
    } cases[] = {
        {"a season",
         {QDate(2026, 9, 1), QDate(2026, 11, 30)},
         QDate(2026, 9, 1),
         QDate(2026, 11, 30)},
        {"across a new year",
         {QDate(2026, 12, 1), QDate(2027, 1, 31)},
         QDate(2026, 12, 1),
         QDate(2027, 1, 31)},
        {"one day",
         {QDate(2026, 12, 18), QDate(2026, 12, 18)},
         QDate(2026, 12, 18),
         QDate(2026, 12, 18)},
        {"given backwards",
         {QDate(2026, 11, 30), QDate(2026, 9, 1)},
         QDate(2026, 9, 1),
         QDate(2026, 11, 30)},
        {"past what the meter writes",
         {QDate(2099, 6, 1), QDate(2120, 1, 1)},
         QDate(2099, 6, 1),
         QDate(2099, 12, 31)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto records = metersim::MakeRecords(300, 9, {}, c.asked);
        ASSERT_EQ(records.size(), 300u);
        EXPECT_EQ(metersim::MakeRecords(300, 9, {}, c.asked)[299].time, records[299].time);
        QByteArray previous;
        for (const auto& r : records) {
            EXPECT_TRUE(metersim::IsWellFormedClockCommand("T " + r.time)) << r.time.constData();
            const QDate day = DayOf(r.time);
            EXPECT_GE(day, c.first) << r.time.constData();
            EXPECT_LE(day, c.last) << r.time.constData();
            EXPECT_LE(previous, r.time); // oldest first
            previous = r.time;
        }
        // The records spread over the whole range.
        EXPECT_LE(DayOf(records.front().time), c.first.addDays(3));
        EXPECT_GE(DayOf(records.back().time), c.last.addDays(-3));
    }

    // Empty slots stay empty; the other records still rise.
    const metersim::DateRange season{QDate(2026, 9, 1), QDate(2026, 11, 30)};
    const auto slots = metersim::MakeRecords(6, 9, {0, 3}, season);
    EXPECT_EQ(slots[0].time, "00/00/00 00:00:00");
    EXPECT_EQ(slots[3].time, "00/00/00 00:00:00");
    EXPECT_LT(slots[1].time, slots[2].time);
    EXPECT_LT(slots[2].time, slots[4].time);
    EXPECT_LT(slots[4].time, slots[5].time);
}

TEST(MeterRecords, DateRangesAsTheProgramTakesThem) {
    const auto season = metersim::ParseDateRange(QStringLiteral("2026-09-01..2026-11-30"));
    ASSERT_TRUE(season);
    EXPECT_EQ(season->first, QDate(2026, 9, 1));
    EXPECT_EQ(season->last, QDate(2026, 11, 30));
    ASSERT_TRUE(metersim::ParseDateRange(QStringLiteral("2026-12-18..2026-12-18")));
    for (const char* bad :
         {"", "2026-09-01", "2026-09-01..", "2026-11-30..2026-09-01", "2026-02-30..2026-03-01",
          "1999-12-31..2000-01-10", "2099-12-01..2100-01-01", "2026-09-01..2026-10-01..2026-11-01",
          "yesterday..today"})
        EXPECT_FALSE(metersim::ParseDateRange(QString::fromUtf8(bad))) << bad;
}

TEST(MeterRecords, ClockCommandsAreCheckedField_by_field) {
    const struct {
        const char* command;
        bool ok;
    } cases[] = {
        {"T 12/11/27 05:29:50", true},  {"T 00/01/01 00:00:00", true},
        {"T 105/01/01 00:00:00", true}, {"T 99/12/31 23:59:59", true},
        {"T 12/13/27 05:29:50", false}, {"T 12/00/27 05:29:50", false},
        {"T 12/11/32 05:29:50", false}, {"T 12/11/27 24:00:00", false},
        {"T 12/11/27 05:60:00", false}, {"T 12/11/27 05:29:60", false},
        {"T 12/11/27 5:29:50", false},  {"T12/11/27 05:29:50", false},
        {"T 12-11-27 05:29:50", false}, {"T 12/11/27 05:29:50 ", false},
        {"T 12/11/27", false},          {"T ", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(metersim::IsWellFormedClockCommand(c.command), c.ok) << c.command;
}

class MeterSim : public ::testing::Test {
protected:
    void Begin(metersim::Options options) {
        sim = std::make_unique<MeterSimulator>(std::move(options));
        QString error;
        ASSERT_TRUE(sim->Start(&error)) << error.toStdString();
        line = std::make_unique<PlainLine>(sim->PortPath());
        ASSERT_TRUE(line->IsOpen());
    }
    std::unique_ptr<MeterSimulator> sim;
    std::unique_ptr<PlainLine> line;
};

TEST_F(MeterSim, AnswersEveryCommandOfTheProtocol) {
    Begin(Records(3, 5));
    line->Send("?\r");
    EXPECT_EQ(line->Read(1), "?");

    const QByteArray history = Joined(sim->HistoryReplies());
    ASSERT_EQ(sim->HistoryReplies().size(), 4u);
    EXPECT_EQ(Joined(sim->RecordTexts()) + metersim::HistoryEndReply(), history);
    line->Send("H\r");
    EXPECT_EQ(line->Read(history.size()), history);

    // Deleting position 1 really removes that record.
    const std::vector<QByteArray> before = sim->RecordTexts();
    line->Send("E 0001\r");
    EXPECT_EQ(line->Read(1), "E");
    EXPECT_EQ(sim->RecordTexts(), (std::vector<QByteArray>{before[0], before[2]}));
    line->Send("E 0007\r"); // no such position: answered, nothing deleted
    EXPECT_EQ(line->Read(1), "E");
    EXPECT_EQ(sim->RecordTexts().size(), 2u);

    line->Send("T 12/11/27 05:29:50\r");
    const QByteArray ok = gbk::FromUtf8("设置成功$");
    EXPECT_EQ(line->Read(ok.size()), ok);
    line->Send("T 12/11/27 25:29:50\r");
    const QByteArray failed = gbk::FromUtf8("设置失败$");
    EXPECT_EQ(line->Read(failed.size()), failed);

    line->Send("E A\r");
    EXPECT_EQ(line->Read(1), "E");
    line->Send("H\r");
    EXPECT_EQ(line->Read(1), "H");
    EXPECT_EQ(sim->HistoryReplies(), std::vector<QByteArray>{"H"});

    line->Send("X\r");
    EXPECT_EQ(line->ReadFor(100ms), "");
    EXPECT_EQ(sim->Commands(),
              (std::vector<QByteArray>{"?", "H", "E 0001", "E 0007", "T 12/11/27 05:29:50",
                                       "T 12/11/27 25:29:50", "E A", "H", "X"}));
    EXPECT_EQ(sim->LastCommand(), "X");
    EXPECT_EQ(sim->CommandsReceived(), 9);
    EXPECT_GT(sim->BytesWritten(), static_cast<std::uint64_t>(history.size()));
}

TEST_F(MeterSim, AnswersOnlyTheProbeItIsToldTo) {
    metersim::Options o;
    o.answerProbe = 3;
    Begin(o);
    line->Send("?\r");
    line->Send("?\r");
    EXPECT_EQ(line->ReadFor(100ms), "");
    line->Send("?\r");
    EXPECT_EQ(line->Read(1), "?");
    line->Send("?\r");
    EXPECT_EQ(line->ReadFor(100ms), "");
    EXPECT_EQ(sim->CommandsReceived(), 4);
}

TEST_F(MeterSim, ASilentMeterCountsButNeverAnswers) {
    metersim::Options o = Records(2);
    o.silent = true;
    Begin(o);
    line->Send("?\rH\r");
    EXPECT_EQ(line->ReadFor(150ms), "");
    EXPECT_EQ(sim->Commands(), (std::vector<QByteArray>{"?", "H"}));
    EXPECT_EQ(sim->BytesWritten(), 0u);
}

TEST_F(MeterSim, ADelayedMeterAnswersLate) {
    metersim::Options o;
    o.replyDelayMs = 400;
    Begin(o);
    line->Send("?\r");
    // The answer cannot come before the delay; how much later it comes is not checked.
    EXPECT_EQ(line->ReadFor(150ms), "");
    EXPECT_EQ(line->Read(1), "?");
}

TEST_F(MeterSim, PacedRepliesAreTheSameBytes) {
    metersim::Options o = Records(2, 8);
    o.byteDelayUs = 300;
    Begin(o);
    const QByteArray history = Joined(sim->HistoryReplies());
    line->Send("H\r");
    EXPECT_EQ(line->Read(history.size()), history);
}

TEST_F(MeterSim, EmptySlotsAndNoiseShowInTheReplies) {
    metersim::Options o = Records(3, 2);
    o.emptySlots = {1};
    o.noise = true;
    Begin(o);
    const std::vector<QByteArray> replies = sim->HistoryReplies();
    ASSERT_EQ(replies.size(), 4u);
    EXPECT_TRUE(replies[1].contains("00/00/00"));
    for (const QByteArray& r : replies)
        EXPECT_TRUE(r.endsWith(QByteArray("\0\0\xB2$$", 5)));
    line->Send("H\r");
    const QByteArray all = Joined(replies);
    EXPECT_EQ(line->Read(all.size()), all);
}

TEST_F(MeterSim, VanishesAfterTheBytesItWasToldTo) {
    metersim::Options o = Records(10);
    o.vanishAfterBytes = 100;
    Begin(o);
    const QByteArray history = Joined(sim->HistoryReplies());
    line->Send("H\r");
    // Bytes not yet read when the master goes are lost with it; a prefix arrives, then the
    // hang-up.
    const QByteArray got = line->ReadFor(20s);
    EXPECT_TRUE(line->HungUp());
    EXPECT_LE(got.size(), 100);
    EXPECT_TRUE(history.startsWith(got));
    EXPECT_EQ(sim->BytesWritten(), 100u);
    EXPECT_TRUE(sim->HasVanished());
    EXPECT_FALSE(sim->IsRunning());
}

TEST_F(MeterSim, RestartsAtTheSameLinkPathWithItsRecords) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    metersim::Options o = Records(4, 3);
    o.linkPath = dir.filePath(QStringLiteral("ttyMeter"));
    Begin(o);
    EXPECT_EQ(sim->PortPath(), o.linkPath);
    EXPECT_EQ(QFileInfo(o.linkPath).symLinkTarget(), sim->SlavePath());
    line->Send("E 0000\r");
    EXPECT_EQ(line->Read(1), "E");
    const std::vector<QByteArray> kept = sim->RecordTexts();
    ASSERT_EQ(kept.size(), 3u);

    ASSERT_TRUE(sim->Restart());
    EXPECT_EQ(line->ReadFor(200ms), "");
    EXPECT_TRUE(line->HungUp()) << "the old device hung up";
    EXPECT_EQ(QFileInfo(o.linkPath).symLinkTarget(), sim->SlavePath());
    EXPECT_EQ(sim->CommandsReceived(), 0) << "counters start again";
    PlainLine again(o.linkPath);
    ASSERT_TRUE(again.IsOpen());
    again.Send("H\r");
    const QByteArray history = Joined(kept) + metersim::HistoryEndReply();
    EXPECT_EQ(again.Read(history.size()), history);

    sim->Stop();
    EXPECT_FALSE(QFileInfo::exists(o.linkPath)) << "the link goes with the device";
    EXPECT_FALSE(QFileInfo(o.linkPath).isSymLink());
}

TEST(MeterSimProgram, PrintsItsDeviceServesTheLinkAndEndsOnSignal) {
    const QString program = QStringLiteral(PM_BIN_DIR "/pm3200-meter-sim");
    ASSERT_TRUE(QFileInfo::exists(program));
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString link = dir.filePath(QStringLiteral("meter"));
    ChildProcess child;
    ASSERT_TRUE(
        child.Start(program, {QStringLiteral("--link"), link, QStringLiteral("--records"),
                              QStringLiteral("2"), QStringLiteral("--seed"), QStringLiteral("6"),
                              QStringLiteral("--byte-delay-us"), QStringLiteral("0")}));
    const QString device = QString::fromLocal8Bit(child.ReadLine()).trimmed();
    EXPECT_TRUE(device.startsWith(QStringLiteral("/dev/"))) << device.toStdString();
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), device);

    {
        PlainLine meter(link);
        ASSERT_TRUE(meter.IsOpen());
        meter.Send("H\r");
        const auto records = metersim::MakeRecords(2, 6);
        const QByteArray expected = metersim::RecordReply(records[0]) +
                                    metersim::RecordReply(records[1]) + metersim::HistoryEndReply();
        EXPECT_EQ(meter.Read(expected.size()), expected);
    }

    // SIGHUP restarts it at the same link; SIGTERM ends it and takes the link away.
    child.Signal(SIGHUP);
    const QString again = QString::fromLocal8Bit(child.ReadLine()).trimmed();
    EXPECT_TRUE(again.startsWith(QStringLiteral("/dev/")));
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), again);
    child.Signal(SIGTERM);
    ASSERT_TRUE(child.Wait());
    EXPECT_EQ(child.ExitCode(), 0) << child.Output().toStdString();
    EXPECT_FALSE(QFileInfo(link).isSymLink());
}

TEST(MeterSimProgram, ServesRecordsTestedOnTheDaysItIsGiven) {
    ChildProcess child;
    ASSERT_TRUE(
        child.Start(QStringLiteral(PM_BIN_DIR "/pm3200-meter-sim"),
                    {QStringLiteral("--records"), QStringLiteral("3"), QStringLiteral("--seed"),
                     QStringLiteral("6"), QStringLiteral("--test-dates"),
                     QStringLiteral("2026-09-01..2026-11-30"), QStringLiteral("--byte-delay-us"),
                     QStringLiteral("0")}));
    const QString device = QString::fromLocal8Bit(child.ReadLine()).trimmed();
    ASSERT_TRUE(device.startsWith(QStringLiteral("/dev/"))) << device.toStdString();
    {
        PlainLine meter(device);
        ASSERT_TRUE(meter.IsOpen());
        meter.Send("H\r");
        const auto records = metersim::MakeRecords(
            3, 6, {}, metersim::DateRange{QDate(2026, 9, 1), QDate(2026, 11, 30)});
        QByteArray expected;
        for (const auto& r : records)
            expected += metersim::RecordReply(r);
        expected += metersim::HistoryEndReply();
        EXPECT_EQ(meter.Read(expected.size()), expected);
        EXPECT_TRUE(records[0].time.startsWith("26/")) << records[0].time.constData();
    }
    child.Signal(SIGTERM);
    ASSERT_TRUE(child.Wait());
    EXPECT_EQ(child.ExitCode(), 0) << child.Output().toStdString();
}

TEST(MeterSimProgram, RefusesBadNumbers) {
    ChildProcess child;
    ASSERT_TRUE(child.Start(QStringLiteral(PM_BIN_DIR "/pm3200-meter-sim"),
                            {QStringLiteral("--records"), QStringLiteral("many")}));
    ASSERT_TRUE(child.Wait());
    EXPECT_EQ(child.ExitCode(), 2);
}

TEST(MeterSimProgram, RefusesBadTestDates) {
    for (const char* dates : {"2026-11-30..2026-09-01", "2026-09-01", "last-autumn"}) {
        SCOPED_TRACE(dates);
        ChildProcess child;
        ASSERT_TRUE(child.Start(QStringLiteral(PM_BIN_DIR "/pm3200-meter-sim"),
                                {QStringLiteral("--test-dates"), QString::fromUtf8(dates)}));
        ASSERT_TRUE(child.Wait());
        EXPECT_EQ(child.ExitCode(), 2);
        EXPECT_TRUE(child.Output().contains("--test-dates")) << child.Output().toStdString();
    }
}

} // namespace

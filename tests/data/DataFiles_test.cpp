// The three file formats byte for byte, the readers on good and damaged texts, and the
// round trips. The fixtures were laid out byte by byte from the formats' tables (labels as GBK
// hex), independently of the writers.
#include "data/DataFiles.h"
#include "data/RecordStore.h"
#include "text/GbkText.h"

#include <QFile>
#include <climits>
#include <gtest/gtest.h>
#include <random>

using datafiles::MeasurementFileKind;

namespace {

QByteArray Fixture(const char* name) {
    QFile f(QStringLiteral(PM_TEST_FIXTURE_DIR "/") + QLatin1String(name));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    return f.readAll();
}

// Cells in MeasurementColumn order: No., wavelength, linear, log, test time, description.
MeasurementRecord M(const char* no, const char* wl, const char* lin, const char* log,
                    const char* time, const QByteArray& desc) {
    MeasurementRecord r;
    r[COL_NO] = no;
    r[COL_WAVELENGTH] = wl;
    r[COL_LINEAR] = lin;
    r[COL_LOG] = log;
    r[COL_TEST_TIME] = time;
    r[COL_DESCRIPTION] = desc;
    return r;
}

// The rows of realtime_3.ref and history_3.hif. "光纤A" / "光纤B" in GBK.
const std::vector<MeasurementRecord>& RealTimeRows() {
    static const std::vector<MeasurementRecord> rows = {
        M("1", "1310", "23.45uW", "-16.88", "2023/05/06 10:11:12", ""),
        M("2", "1490", "1.234mW", "0.91", "2023/05/06 10:11:13",
          "\xB9\xE2\xCF\xCB"
          "A"),
        M("3", "1550", "0.5nW", "-63.01", "2023/05/06 10:11:14", "end"),
    };
    return rows;
}

const std::vector<MeasurementRecord>& HistoryRows() {
    static const std::vector<MeasurementRecord> rows = {
        M("1", "1310", "12.34uW", "-19.09", "2023/01/02 03:04:05", ""),
        M("2", "1490", "0.82mW", "-0.86", "2023/01/02 03:04:06",
          "\xB9\xE2\xCF\xCB"
          "B  "),
        M("3", "1625", "7.5nW", "-51.25", "2023/01/02 03:04:07", "end"),
    };
    return rows;
}

void Fill(CRecordStore& store, const std::vector<MeasurementRecord>& rows) {
    for (int c = 0; c < MEASUREMENT_COLUMNS; ++c)
        store.InsertColumn(c, "t", 100);
    for (const auto& r : rows) {
        const int row = store.InsertRow(store.RowCount(), r[COL_NO]);
        for (int c = 1; c < MEASUREMENT_COLUMNS; ++c)
            store.SetCellText(row, c, r[c]);
    }
}

TEST(DataFileWriters, RealTimeFileByteForByte) {
    const QByteArray expected = Fixture("realtime_3.ref");
    EXPECT_EQ(datafiles::WriteRealTimeFile(RealTimeRows()), expected);
    CRecordStore store;
    Fill(store, RealTimeRows());
    EXPECT_EQ(datafiles::WriteRealTimeFile(store), expected);

    // Trailing white space of every value is left out; leading blanks stay.
    std::vector<MeasurementRecord> padded = RealTimeRows();
    for (auto& r : padded)
        for (auto& cell : r.cells)
            cell += " \t\r\n";
    EXPECT_EQ(datafiles::WriteRealTimeFile(padded), expected);
    padded[0][COL_DESCRIPTION] = "  x";
    EXPECT_TRUE(
        datafiles::WriteRealTimeFile(padded).contains("\xB1\xB8\xD7\xA2:  x        \xB2\xA8"));
}

TEST(DataFileWriters, HistoryFileKeepsCellsAsTheyStand) {
    EXPECT_EQ(datafiles::WriteHistoryFile(HistoryRows()), Fixture("history_3.hif"));
    std::vector<MeasurementRecord> rows = {M("7 ", "1310 ", "", "", "", "")};
    const QByteArray line = datafiles::WriteHistoryFile(rows);
    EXPECT_EQ(line, QByteArray("\xB2\xE2\xCA\xD4\xCA\xB1\xBC\xE4:       No.:7        "
                               "\xB1\xB8\xD7\xA2:        \xB2\xA8\xB3\xA4:1310 nm     "
                               "\xCF\xDF\xD0\xD4\xB9\xA6\xC2\xCA:     "
                               "\xB6\xD4\xCA\xFD\xB9\xA6\xC2\xCA:dBm     \r\n") +
                        QByteArray(1, '\0'));
}

TEST(DataFileWriters, EmptyListIsTheZeroByteOnly) {
    EXPECT_EQ(datafiles::WriteRealTimeFile(std::vector<MeasurementRecord>{}), QByteArray(1, '\0'));
    CRecordStore store;
    EXPECT_EQ(datafiles::WriteHistoryFile(store), QByteArray(1, '\0'));
}

TEST(DataFileReaders, ReadTheFixturesWithoutTheSeparators) {
    auto ref =
        datafiles::ReadMeasurementRecords(Fixture("realtime_3.ref"), MeasurementFileKind::RealTime);
    EXPECT_FALSE(ref.truncated);
    EXPECT_EQ(ref.records, RealTimeRows());
    auto hif =
        datafiles::ReadMeasurementRecords(Fixture("history_3.hif"), MeasurementFileKind::History);
    EXPECT_EQ(hif.records, HistoryRows()); // "光纤B  " keeps its own two blanks
}

TEST(DataFileReaders, RoundTripsAreByteIdentical) {
    for (const char* name : {"realtime_3.ref", "history_3.hif"}) {
        const bool realTime = QByteArray(name).endsWith(".ref");
        const auto kind = realTime ? MeasurementFileKind::RealTime : MeasurementFileKind::History;
        const auto write = [&](const std::vector<MeasurementRecord>& rows) {
            return realTime ? datafiles::WriteRealTimeFile(rows)
                            : datafiles::WriteHistoryFile(rows);
        };
        QByteArray bytes = Fixture(name);
        for (int round = 0; round < 3; ++round) {
            const QByteArray again = write(datafiles::ReadMeasurementRecords(bytes, kind).records);
            ASSERT_EQ(again, bytes) << name << " round " << round;
            bytes = again;
        }
    }
}

TEST(DataFileReaders, OnlyTheTextBeforeTheFirstZeroByteCounts) {
    // An old, longer content behind the zero byte is never read.
    QByteArray bytes = Fixture("realtime_3.ref");
    bytes += Fixture("realtime_3.ref");
    EXPECT_EQ(datafiles::ReadMeasurementRecords(bytes, MeasurementFileKind::RealTime).records,
              RealTimeRows());
    EXPECT_TRUE(datafiles::ReadMeasurementRecords(QByteArray(), MeasurementFileKind::History)
                    .records.empty());
    EXPECT_TRUE(datafiles::ReadMeasurementRecords(QByteArray(1, '\0') + Fixture("history_3.hif"),
                                                  MeasurementFileKind::History)
                    .records.empty());
}

TEST(DataFileReaders, DamagedRecordsGiveFragments) {
    const QByteArray tt("\xB2\xE2\xCA\xD4\xCA\xB1\xBC\xE4:"); // 测试时间:
    struct Case {
        const char* what;
        QByteArray text;
        std::vector<MeasurementRecord> want;
    };
    const Case cases[] = {
        // No "dBm": the record text is its first two bytes; every value is empty, and the text
        // from byte 1 on holds no label that begins at a character start.
        {"label only", tt + "X", {M("", "", "", "", "", "")}},
        // Missing labels are found at -1: their values are cut from index 4, 8 or 9 of the
        // record text; a missing terminator gives an empty value.
        {"no middle labels",
         tt + "T       No.:5       -7.5 dBm     \r\n",
         {M("", "", "", ":T       No.:5       -7.5", "T", "")}},
        // A record without "dBm" runs on to the next record's "dBm".
        {"first record without dBm",
         tt +
             "A       No.:1       \xB1\xB8\xD7\xA2:d        \xB2\xA8\xB3\xA4:1310 nm     "
             "\xCF\xDF\xD0\xD4\xB9\xA6\xC2\xCA:1uW     \xB6\xD4\xCA\xFD\xB9\xA6\xC2\xCA:-1 "
             "xyz\r\n" +
             tt +
             "B       No.:2       \xB1\xB8\xD7\xA2:e        \xB2\xA8\xB3\xA4:1550 nm     "
             "\xCF\xDF\xD0\xD4\xB9\xA6\xC2\xCA:2uW     "
             "\xB6\xD4\xCA\xFD\xB9\xA6\xC2\xCA:-2 dBm     \r\n",
         {M("1", "1310", "1uW",
            "-1 xyz\r\n" + tt + "B       No.:2       \xB1\xB8\xD7\xA2:e" +
                "        \xB2\xA8\xB3\xA4:1550 nm     \xCF\xDF\xD0\xD4\xB9"
                "\xA6\xC2\xCA:2uW     \xB6\xD4\xCA\xFD\xB9\xA6\xC2\xCA:-2",
            "A", "d")}},
    };
    for (const Case& c : cases) {
        const auto got = datafiles::ReadMeasurementRecords(c.text, MeasurementFileKind::RealTime);
        EXPECT_EQ(got.records, c.want) << c.what;
    }
}

TEST(DataFileReaders, LimitStopsTheReading) {
    QByteArray bytes;
    for (int i = 0; i < 5; ++i)
        bytes += Fixture("realtime_3.ref").chopped(1);
    auto all = datafiles::ReadMeasurementRecords(bytes, MeasurementFileKind::RealTime);
    EXPECT_EQ(all.records.size(), 15u);
    EXPECT_FALSE(all.truncated);
    auto some = datafiles::ReadMeasurementRecords(bytes, MeasurementFileKind::RealTime, 4);
    EXPECT_EQ(some.records.size(), 4u);
    EXPECT_TRUE(some.truncated);
    auto exact = datafiles::ReadMeasurementRecords(bytes, MeasurementFileKind::RealTime, 15);
    EXPECT_FALSE(exact.truncated);
}

TEST(DataFileReaders, ATextWithoutRecordEndsGivesOneRowNotOnePerByte) {
    // Labels with a lone lead byte between them and no "dBm" (no range 7 label): the text ends
    // inside a record. It gives that one record, never a row per byte.
    QByteArray bytes;
    for (int i = 0; i < 20000; ++i)
        bytes.append("\xB2\xE2\xCA\xD4\xCA\xB1\xBC\xE4:\xB2\xA8\xB3\xA4:", 14);
    const auto got = datafiles::ReadMeasurementRecords(bytes, MeasurementFileKind::History, 1000);
    EXPECT_EQ(got.records.size(), 1u);
    EXPECT_FALSE(got.truncated);
    EXPECT_EQ(datafiles::ReadSystemParamRecords(bytes).records.size(), 1u);
}

// A file that stops inside its last record (a copy cut short): the good records, then one row
// holding the fields the cut record has whole; a field cut short is empty.
TEST(DataFileReaders, ARecordCutShortGivesOneRowWithTheFieldsItHas) {
    const QByteArray whole = Fixture("history_3.hif");
    const qsizetype last = whole.lastIndexOf("\xB2\xE2\xCA\xD4\xCA\xB1\xBC\xE4:");
    const qsizetype wavelength = whole.lastIndexOf("\xB2\xA8\xB3\xA4:");
    const qsizetype linear = whole.lastIndexOf("\xCF\xDF\xD0\xD4");
    const qsizetype log = whole.lastIndexOf("\xB6\xD4\xCA\xFD");
    struct Case {
        const char* what;
        qsizetype cutAt;
        MeasurementRecord want; // the last row
    };
    const Case cases[] = {
        {"inside the test time", last + 13, M("", "", "", "", "", "")},
        {"after the description", wavelength + 5, M("3", "", "", "", "2023/01/02 03:04:07", "end")},
        {"inside the linear power", linear + 12,
         M("3", "1625", "", "", "2023/01/02 03:04:07", "end")},
        {"inside the logarithmic power", log + 12,
         M("3", "1625", "7.5nW", "", "2023/01/02 03:04:07", "end")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto got =
            datafiles::ReadMeasurementRecords(whole.left(c.cutAt), MeasurementFileKind::History);
        ASSERT_EQ(got.records.size(), 3u);
        EXPECT_EQ(got.records[0], HistoryRows()[0]);
        EXPECT_EQ(got.records[1], HistoryRows()[1]);
        EXPECT_EQ(got.records[2], c.want);
    }

    // The system parameter reader likewise: the second record cut inside range 3.
    const QByteArray params = Fixture("sysparam_2.syf");
    const qsizetype range3 = params.lastIndexOf("\xC1\xBF\xB3\xCC"
                                                "3");
    const auto got = datafiles::ReadSystemParamRecords(params.left(range3 + 14));
    ASSERT_EQ(got.records.size(), 2u);
    EXPECT_EQ(got.records[0], datafiles::ReadSystemParamRecords(params).records[0]);
    const std::vector<QByteArray> second = {"1550", "-0.05     ", "1.0", "2.0", "3.0",
                                            "",     "",           "",    "",    ""};
    for (int col = 0; col < SYSTEM_PARAM_COLUMNS; ++col)
        EXPECT_EQ(got.records[1][col], second[size_t(col)]) << col;
}

TEST(DataFileReaders, StopAtTheRecordLimit) {
    QByteArray bytes;
    for (int i = 0; i < 20000; ++i)
        bytes.append("\xB2\xE2\xCA\xD4\xCA\xB1\xBC\xE4:dBm", 12);
    const auto got = datafiles::ReadMeasurementRecords(bytes, MeasurementFileKind::History, 1000);
    EXPECT_EQ(got.records.size(), 1000u);
    EXPECT_TRUE(got.truncated);
    const qsizetype n = datafiles::ReadMeasurementRecords(
        bytes, MeasurementFileKind::History, [](MeasurementRecord&&) {},
        datafiles::kMaxRecordsPerFile);
    EXPECT_EQ(n, 20000);
}

// The readers as the format describes them, on copies: the reference for the readers on any
// text. Only the separators are dropped as the readers do (at most 7, 8, 6 and 1 spaces).
QByteArray DropSpaces(QByteArray v, int most) {
    while (most-- > 0 && v.endsWith(' '))
        v.chop(1);
    return v;
}

std::vector<MeasurementRecord> ReferenceMeasurementReader(QByteArray t, bool realTime) {
    t = t.left(t.indexOf('\0') < 0 ? t.size() : t.indexOf('\0'));
    std::vector<MeasurementRecord> out;
    const QByteArray tt("\xB2\xE2\xCA\xD4\xCA\xB1\xBC\xE4");
    while (gbk::Contains(t, tt)) {
        const qsizetype d = gbk::Find(t, "dBm");
        // A text that ends inside a record gives that record whole, as the last one.
        const QByteArray r = d < 0 ? t : gbk::Mid(t, 0, d + 3);
        MeasurementRecord m;
        m[COL_NO] = DropSpaces(
            gbk::CutBefore(gbk::From(r, gbk::Find(r, "No.") + 4), "\xB1\xB8\xD7\xA2"), 7);
        m[COL_DESCRIPTION] = DropSpaces(
            gbk::CutBefore(gbk::From(r, gbk::Find(r, "\xB1\xB8\xD7\xA2") + 5), "\xB2\xA8\xB3\xA4"),
            8);
        m[COL_WAVELENGTH] = DropSpaces(
            gbk::CutBefore(gbk::From(r, gbk::Find(r, "\xB2\xA8\xB3\xA4") + 5), "nm"), realTime);
        const QByteArray l = gbk::From(r, gbk::Find(r, "\xCF\xDF\xD0\xD4") + 9);
        if (d >= 0 || gbk::Contains(r, "\xCF\xDF\xD0\xD4"))
            m[COL_LINEAR] = gbk::Mid(l, 0, gbk::Find(l, "W") + 1);
        m[COL_LOG] = DropSpaces(
            gbk::CutBefore(gbk::From(r, gbk::Find(r, "\xB6\xD4\xCA\xFD") + 9), "dBm"), realTime);
        const QByteArray x = gbk::From(r, gbk::Find(r, tt) + 9);
        m[COL_TEST_TIME] = DropSpaces(gbk::Mid(x, 0, gbk::Find(x, "No") - 1), 6);
        out.push_back(m);
        if (d < 0)
            break;
        t = gbk::From(t, d + 2);
    }
    return out;
}

std::vector<SystemParamRecord> ReferenceSystemParamReader(QByteArray t) {
    t = t.left(t.indexOf('\0') < 0 ? t.size() : t.indexOf('\0'));
    std::vector<SystemParamRecord> out;
    const QByteArray wl("\xB2\xA8\xB3\xA4");
    const auto range = [](int k) {
        QByteArray m("\xC1\xBF\xB3\xCC"
                     "0\xD0\xA3\xD7\xBC\xD6\xB5");
        m[4] = char('0' + k);
        return m;
    };
    while (gbk::Contains(t, wl)) {
        const qsizetype p = gbk::Find(t, range(7));
        const QByteArray r = p < 0 ? t : gbk::Mid(t, 0, p + 28);
        // A record cut short has no value where it has no label.
        const auto value = [&](const QByteArray& label, int skip, const QByteArray& end) {
            if (p < 0 && !gbk::Contains(r, label))
                return QByteArray();
            return gbk::CutBefore(gbk::From(r, gbk::Find(r, label) + skip), end);
        };
        SystemParamRecord s;
        s[0] = value(wl, 5, "nm");
        s[1] = value(wl + "\xD0\xA3\xD7\xBC\xD6\xB5", 11, "\r");
        for (int k = 0; k < 8; ++k)
            s[2 + k] = value(range(k), 12, "dBm");
        out.push_back(s);
        if (p < 0)
            break;
        t = gbk::From(t, p + 2);
    }
    return out;
}

// Random texts of labels, units, separators, digits, lead bytes and zero bytes.
QByteArray RandomFileText(std::mt19937& rng) {
    static const QByteArray tokens[] = {"\xB2\xE2\xCA\xD4\xCA\xB1\xBC\xE4:",
                                        "No.:",
                                        "No",
                                        "\xB1\xB8\xD7\xA2:",
                                        "\xB2\xA8\xB3\xA4:",
                                        "\xCF\xDF\xD0\xD4\xB9\xA6\xC2\xCA:",
                                        "\xB6\xD4\xCA\xFD\xB9\xA6\xC2\xCA:",
                                        "\xB2\xA8\xB3\xA4\xD0\xA3\xD7\xBC\xD6\xB5:",
                                        "\xC1\xBF\xB3\xCC"
                                        "0\xD0\xA3\xD7\xBC\xD6\xB5:",
                                        "\xC1\xBF\xB3\xCC"
                                        "7\xD0\xA3\xD7\xBC\xD6\xB5:",
                                        "dBm",
                                        " dBm     ",
                                        "nm",
                                        " nm     ",
                                        "W",
                                        "uW",
                                        "       ",
                                        " ",
                                        "\r\n",
                                        "\r",
                                        "-12.7",
                                        "1310",
                                        "\x81",
                                        "\xB2",
                                        QByteArray(1, '\0'),
                                        "2023/05/06 10:11:12"};
    std::uniform_int_distribution<int> pick(0, int(std::size(tokens)) - 1);
    std::uniform_int_distribution<int> count(0, 60);
    QByteArray t;
    for (int i = count(rng); i > 0; --i)
        t += tokens[pick(rng)];
    return t;
}

TEST(DataFileReaders, AgreeWithTheFormatOnAnyText) {
    std::mt19937 rng(1234);
    for (int round = 0; round < 3000; ++round) {
        const QByteArray text = RandomFileText(rng);
        for (bool realTime : {true, false}) {
            const auto got = datafiles::ReadMeasurementRecords(
                text, realTime ? MeasurementFileKind::RealTime : MeasurementFileKind::History);
            ASSERT_EQ(got.records, ReferenceMeasurementReader(text, realTime))
                << text.toHex().constData();
        }
        ASSERT_EQ(datafiles::ReadSystemParamRecords(text).records, ReferenceSystemParamReader(text))
            << text.toHex().constData();
    }
}

// A damaged real-time file found by fuzzing: the first record's labels are broken, so its values
// run over the labels and line ends after them, and the file stops inside its last record.
TEST(DataFileReaders, ADamagedFileGivesItsRowsAndSavesAgain) {
    const QByteArray text = QByteArray::fromBase64(
        "suLK1MqxvOT6////OjIwMjMvMDUvMDYgMTA6MTE6MTIgICAgICAgTm8uOjEgICAgICAgsbjBv7PM09PT09PT07Ko"
        "s6Q6MQ0KsuLKyjoyMy40NXVXICAgICC21Mr9uabCyjMxMCBubSAgICAgz9/Q1LmmwgGy4srUyrG8ZEJtICAgICAN"
        "CrLiyso6MjMuNDV1VyAgICAgttTK/bmmwso6LTE2Ljg4IGRCbSAgICAgDQqy4srUyrG85DoyMDIzLzA1LzA2IDEw"
        "OjExOjEzICAgICAgIE5vLjoyICAgILKos6Q6MTc2N24gICCxuNeiOrniz8tBICAgICAgICCyqLOkOjE0OTAgbmgg"
        "IMqxvOQ6Mco6");
    ASSERT_EQ(text.size(), 273);
    for (bool realTime : {true, false}) {
        SCOPED_TRACE(realTime ? "real-time" : "history");
        const auto kind = realTime ? MeasurementFileKind::RealTime : MeasurementFileKind::History;
        const auto got = datafiles::ReadMeasurementRecords(text, kind);
        EXPECT_EQ(got.records, ReferenceMeasurementReader(text, realTime));
        ASSERT_EQ(got.records.size(), 2u);
        // The record cut short: one row with what it has. Its No. runs up to the description
        // label and so holds the misplaced wavelength label; the wavelength has no "nm".
        EXPECT_EQ(got.records[1],
                  M("2    \xB2\xA8\xB3\xA4:1767n", "", "", "", "2023/05/06 10:11:13",
                    "\xB9\xE2\xCF\xCB"
                    "A"));
        const QByteArray saved = realTime ? datafiles::WriteRealTimeFile(got.records)
                                          : datafiles::WriteHistoryFile(got.records);
        EXPECT_TRUE(saved.endsWith("dBm     \r\n" + QByteArray(1, '\0')));
        EXPECT_EQ(saved.count('\0'), 1);
    }
}

// Values the format carries (no label, unit or line end inside, no lead byte without its
// trail) come back exactly from what the writer made of them, awkward neighbours included.
TEST(DataFileReaders, ValuesTheFormatCarriesReadBackExactly) {
    const std::vector<MeasurementRecord> rows = {
        M("", "", "", "", "", ""),
        // Blanks of the value's own before the separator, and blanks only.
        M("7  ", "1310 ", "1uW", "-1.5  ", "  t  ", "        "),
        // Bytes that end like the unit or label after them: "n" before "nm", "dB" before
        // "dBm", "N" before "No.:", a double-byte character whose trail is a blank.
        M("N", "n", "0.5nW", "dB", "N", "\x81 "),
        M("\xB9\xE2", "\xCF\xCB", "\xB9\xE2W", "\xCF\xCB", "\xB9\xE2", "\xCF\xCB"),
    };
    for (bool realTime : {true, false}) {
        SCOPED_TRACE(realTime ? "real-time" : "history");
        const auto kind = realTime ? MeasurementFileKind::RealTime : MeasurementFileKind::History;
        const auto write = [&](const std::vector<MeasurementRecord>& r) {
            return realTime ? datafiles::WriteRealTimeFile(r) : datafiles::WriteHistoryFile(r);
        };
        const QByteArray saved = write(rows);
        const auto got = datafiles::ReadMeasurementRecords(saved, kind).records;
        ASSERT_EQ(got.size(), rows.size());
        EXPECT_EQ(write(got), saved);
        for (size_t i = 0; i < rows.size(); ++i)
            for (int col = 0; col < MEASUREMENT_COLUMNS; ++col)
                EXPECT_EQ(got[i][col], realTime ? gbk::TrimmedRight(rows[i][col]) : rows[i][col])
                    << "row " << i << " column " << col;
    }
}

TEST(SystemParamReader, ReadsTheFixture) {
    const auto got = datafiles::ReadSystemParamRecords(Fixture("sysparam_2.syf"));
    ASSERT_EQ(got.records.size(), 2u);
    const std::vector<QByteArray> first = {"1310", "0.12     ", "0.10", "0.21",  "-0.32",
                                           "1.43", "-2.54",     "3.65", "-4.76", "5.87"};
    const std::vector<QByteArray> second = {"1550", "-0.05     ", "1.0", "2.0", "3.0",
                                            "4.0",  "5.0",        "6.0", "7.0", "8.0"};
    for (int c = 0; c < SYSTEM_PARAM_COLUMNS; ++c) {
        EXPECT_EQ(got.records[0][c], first[size_t(c)]) << c;
        EXPECT_EQ(got.records[1][c], second[size_t(c)]) << c;
    }
}

TEST(SystemParamReader, RangeSevenIsWholeUpToThirteenBytes) {
    const auto file = [](const QByteArray& range7) {
        QByteArray t(
            "\xB2\xA8\xB3\xA4:1310nm     \xB2\xA8\xB3\xA4\xD0\xA3\xD7\xBC\xD6\xB5:0     \r\n");
        for (int k = 0; k < 8; ++k) {
            QByteArray label("\xC1\xBF\xB3\xCC"
                             "0\xD0\xA3\xD7\xBC\xD6\xB5:");
            label[4] = char('0' + k);
            t += label + (k == 7 ? range7 : QByteArray("1")) + "dBm     \r\n";
        }
        return t + QByteArray(1, '\0');
    };
    EXPECT_EQ(datafiles::ReadSystemParamRecords(file("-1234567890.1")).records.at(0)[9],
              "-1234567890.1");
    EXPECT_EQ(datafiles::ReadSystemParamRecords(file("-1234567890.12")).records.at(0)[9], "");
}

TEST(SystemParamReader, EmptyAndLabelFreeTexts) {
    EXPECT_TRUE(datafiles::ReadSystemParamRecords(QByteArray()).records.empty());
    EXPECT_TRUE(datafiles::ReadSystemParamRecords(
                    Fixture("realtime_3.ref").replace("\xB2\xA8\xB3\xA4", "xxxx"))
                    .records.empty());
}

TEST(AtoiValue, LikeTheCLibrary) {
    struct Case {
        const char* text;
        int want;
    };
    const Case cases[] = {
        {"-16.88", -16},
        {"-12.7", -12},
        {" \t-5x", -5},
        {"+7", 7},
        {"0.91", 0},
        {"-0.5", 0},
        {"", 0},
        {"abc", 0},
        {"- 5", 0},
        {"12 34", 12},
        {"\r\n 42", 42},
        {"99999999999", INT_MAX},
        {"-99999999999", INT_MIN},
        {"-2147483648", INT_MIN},
    };
    for (const Case& c : cases)
        EXPECT_EQ(datafiles::AtoiValue(c.text), c.want) << c.text;
}

} // namespace

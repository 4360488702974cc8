// What a script learns from pm3200-cli: each documented exit code held to its case, the JSON
// result of every command that gives one, --quiet, "-" for standard output, --timeout, and
// delete's choice of one record on hand-made lists.
#include "CliFixture.h"

#include "cli/DeleteSelection.h"
#include "cli/ExitCodes.h"
#include "data/CsvExport.h"
#include "link/Protocol.h"

#include "text/GbkCodec.h"

#include <QScopeGuard>

namespace clitest {
namespace {

QJsonObject ParseResult(const QString& text) {
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << text.toStdString();
    return doc.object();
}

class Results : public CliFixture {
protected:
    void WriteFile(const QString& name, const QByteArray& bytes) {
        QFile f(Path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
};

TEST_F(Results, EachExitCodeHasItsCase) {
    WriteFile(QStringLiteral("garbage.hif"), "this is no history file\r\n");
    WriteFile(QStringLiteral("empty.hif"), QByteArray());
    struct Case {
        const char* name;
        QStringList args;
        int code;
        std::function<void(CMeterSession&)> onSent; // drives the meter's side
    };
    const auto watchdog = [](CMeterSession& s) {
        if (!s.Link().ReadingHistory())
            return;
        for (int tick = 0; tick < s.Link().WatchdogLimitTicks(); ++tick)
            s.Link().OnTimer(IDT_WATCHDOG);
    };
    const auto clockRefused = [](CMeterSession& s) {
        if (g_nReadMode == READ_CLOCK)
            s.HandleClockResult(gbk::FromUtf8("设置失败$"));
    };
    const QString tablePort = Port();
    const std::vector<Case> cases = {
        {"success", {"download", "--port", Port(), "-o", Path("ok.hif")}, cli::EXIT_OK, {}},
        {"no meter", {"download", "--port", Path("gone"), "-o", Path("x.hif")}, 1, {}},
        {"no such row", {"delete", "--yes", "--port", Port(), "--row", "99"}, 1, {}},
        {"doctor found problems", {"doctor", "--probe", Path("gone")}, 1, {}},
        {"usage: unknown option", {"download", "--bogus"}, 2, {}},
        {"usage: no command", {}, 2, {}},
        {"usage: no terminal and no --yes", {"delete", "--all", "--port", Port()}, 2, {}},
        {"link lost: watchdog", {"download", "--port", Port(), "-o", Path("w.hif")}, 3, watchdog},
        {"file: garbage input", {"convert", Path("garbage.hif"), Path("g.csv")}, 4, {}},
        {"file: empty input", {"convert", Path("empty.hif"), Path("e.csv")}, 4, {}},
        {"file: output directory missing",
         {"download", "--port", Port(), "-o", Path("no/dir.hif")},
         4,
         {}},
        {"refused: the clock", {"set-clock", "--port", Port()}, 5, clockRefused},
    };
    // The numbers scripts rely on, as the help and the manual page list them.
    EXPECT_EQ(cli::EXIT_OK, 0);
    EXPECT_EQ(cli::EXIT_NOT_FOUND, 1);
    EXPECT_EQ(cli::EXIT_USAGE, 2);
    EXPECT_EQ(cli::EXIT_LINK_LOST, 3);
    EXPECT_EQ(cli::EXIT_FILE, 4);
    EXPECT_EQ(cli::EXIT_REFUSED, 5);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(m_sim->Restart());
        QStringList args = c.args;
        args.replaceInStrings(tablePort, Port()); // a new pseudo-terminal at every start
        m_env.onCommandSent = c.onSent;
        EXPECT_EQ(Run(args), c.code) << m_console.err.toStdString();
        if (c.code == cli::EXIT_FILE && c.args.first() == QLatin1String("convert")) {
            EXPECT_TRUE(m_console.err.contains(QStringLiteral("Nothing was written.")));
            EXPECT_FALSE(m_console.err.contains(QStringLiteral("..")));
        }
    }
    EXPECT_FALSE(QFileInfo::exists(Path("g.csv")));
    EXPECT_FALSE(QFileInfo::exists(Path("e.csv")));
}

TEST_F(Results, JsonTellsWhatHappened) {
    // A results library of its own: the counts are this test's.
    QTemporaryDir dataHome;
    const QByteArray previous = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", dataHome.path().toLocal8Bit());
    const auto restore = qScopeGuard([&] { qputenv("XDG_DATA_HOME", previous); });
    // download
    ASSERT_EQ(Run({"download", "--json", "--port", Port(), "-o", Path("d.csv")}), cli::EXIT_OK)
        << m_console.err.toStdString();
    QJsonObject r = ParseResult(m_console.out);
    EXPECT_EQ(r.value("command").toString(), QStringLiteral("download"));
    EXPECT_EQ(r.value("exitCode").toInt(-1), 0);
    EXPECT_EQ(r.value("records").toInt(), 5);
    EXPECT_EQ(r.value("port").toString(), Port());
    EXPECT_EQ(r.value("file").toString(), Path("d.csv"));
    EXPECT_GE(r.value("seconds").toDouble(-1), 0.0);
    const QJsonObject lib = r.value("library").toObject();
    EXPECT_TRUE(lib.value("stored").toBool());
    EXPECT_EQ(lib.value("kept").toInt(), 5);
    EXPECT_EQ(r.value("messages").toArray().size(), 0);

    // delete --dry-run: the record it would delete
    ASSERT_EQ(Run({"delete", "--json", "--dry-run", "--port", Port(), "--row", "2"}), cli::EXIT_OK);
    r = ParseResult(m_console.out);
    EXPECT_TRUE(r.value("dryRun").toBool());
    EXPECT_EQ(r.value("deleted").toInt(-1), 0);
    const QJsonArray targets = r.value("targets").toArray();
    ASSERT_EQ(targets.size(), 1);
    EXPECT_EQ(targets[0].toObject().value("row").toInt(), 2);
    EXPECT_EQ(targets[0].toObject().value("slot").toInt(), 1);
    EXPECT_EQ(targets[0].toObject().value("testTime").toString(),
              QStringLiteral("20") + QString::fromLatin1(m_sim->Records()[1].time));

    // delete of a row that is not there: the exit code and the message
    ASSERT_EQ(Run({"delete", "--json", "--yes", "--port", Port(), "--row", "9"}),
              cli::EXIT_NOT_FOUND);
    r = ParseResult(m_console.out);
    EXPECT_EQ(r.value("exitCode").toInt(), 1);
    EXPECT_TRUE(r.value("messages").toArray().first().toString().startsWith("There is no row 9"));

    // set-clock
    ASSERT_EQ(Run({"set-clock", "--json", "--port", Port(), "--time", "2012-11-27 05:29:50"}),
              cli::EXIT_OK);
    r = ParseResult(m_console.out);
    EXPECT_TRUE(r.value("set").toBool());
    EXPECT_EQ(r.value("time").toString(), QStringLiteral("2012-11-27 05:29:50"));
    EXPECT_EQ(r.value("answer").toString(), QString::fromUtf8("设置成功"));

    // convert
    ASSERT_EQ(Run({"convert", "--json", Path("d.csv").replace(".csv", ".hif"), Path("x.csv")}),
              cli::EXIT_FILE); // there is no d.hif
    ASSERT_EQ(Run({"download", "--quiet", "--port", Port(), "-o", Path("d.hif")}), cli::EXIT_OK);
    EXPECT_TRUE(m_console.out.isEmpty()); // --quiet
    ASSERT_EQ(Run({"convert", "--json", Path("d.hif"), Path("x.csv")}), cli::EXIT_OK);
    r = ParseResult(m_console.out);
    EXPECT_EQ(r.value("records").toInt(), 5);
    EXPECT_EQ(r.value("output").toString(), Path("x.csv"));

    // library export (the records the downloads kept)
    ASSERT_EQ(Run({"library", "export", "--json", "-o", Path("l.csv")}), cli::EXIT_OK);
    r = ParseResult(m_console.out);
    EXPECT_EQ(r.value("command").toString(), QStringLiteral("library export"));
    EXPECT_EQ(r.value("records").toInt(), 5);
}

TEST_F(Results, ADashWritesTheCsvToStandardOutput) {
    ASSERT_EQ(Run({"download", "--port", Port(), "-o-"}), cli::EXIT_OK)
        << m_console.err.toStdString();
    CRecordStore expected;
    FillExpectedStore(expected);
    EXPECT_EQ(m_console.outBytes, csvexport::BuildCsv(expected));
    EXPECT_TRUE(m_console.out.isEmpty()); // no summary between the records
    EXPECT_TRUE(Leftovers().isEmpty());
    ASSERT_EQ(Run({"download", "--port", Port(), QStringLiteral("-o") + Path("h.hif")}),
              cli::EXIT_OK); // -oFILE
    ASSERT_EQ(Run({"convert", Path("h.hif"), "-"}), cli::EXIT_OK);
    EXPECT_EQ(m_console.outBytes, csvexport::BuildCsv(expected));
}

TEST_F(Results, TheTimeoutIsTheWatchdogsLimit) {
    struct Case {
        QStringList timeout;
        int ticks;
        int periodMs;
    };
    for (const Case& c : {Case{{}, 18, 10000}, Case{{"--timeout", "30"}, 3, 10000},
                          Case{{"--timeout", "45"}, 5, 9000}, Case{{"--timeout", "5"}, 1, 5000}}) {
        SCOPED_TRACE(c.timeout.join(' ').toStdString());
        ASSERT_TRUE(m_sim->Restart());
        int ticked = 0;
        m_env.onCommandSent = [&](CMeterSession& s) {
            EXPECT_EQ(s.Link().TimerPeriod(IDT_WATCHDOG), c.periodMs);
            for (int tick = 0; tick < c.ticks - 1; ++tick)
                s.Link().OnTimer(IDT_WATCHDOG);
            EXPECT_TRUE(s.Link().ReadingHistory()); // one tick short: still waiting
            s.Link().OnTimer(IDT_WATCHDOG);
            ticked = c.ticks;
        };
        EXPECT_EQ(Run(QStringList{"download", "--port", Port(), "-o", Path("t.hif")} + c.timeout),
                  cli::EXIT_LINK_LOST);
        EXPECT_EQ(ticked, c.ticks);
        const int seconds = c.timeout.isEmpty() ? 180 : c.timeout[1].toInt();
        EXPECT_TRUE(m_console.err.contains(
            QStringLiteral("nothing came from the meter for %1 s (--timeout)").arg(seconds)))
            << m_console.err.toStdString();
        EXPECT_TRUE(Leftovers().isEmpty());
    }
}

// The choice among rows made by hand: an ambiguous No. or test time is refused with the rows.
TEST(DeleteSelection, OneRecordOrARefusalThatNamesTheRows) {
    CRecordStore rows;
    layouts::ApplyMeasurementLayout(rows, LoadMainTexts(LANG_EN_BRANDED),
                                    layouts::kDownloadDescriptionWidth);
    const QByteArray times[] = {"2012/01/01 10:00:00", "2012/01/01 10:00:00",
                                "2012/01/02 10:00:00"};
    for (int i = 0; i < 3; ++i) {
        const int row = rows.InsertRow(i, QByteArray::number(i == 2 ? 1 : i + 1));
        rows.SetCellText(row, COL_TEST_TIME, times[i]);
    }
    // Slots: empty, row 1, empty, empty, row 2, row 3.
    const std::vector<bool> slots{true, false, true, true, false, false};
    using By = cli::DeleteRequest::By;
    struct Case {
        By by;
        const char* value;
        int code;
        int slot;
        const char* says;
    };
    const Case cases[] = {
        {By::Row, "2", cli::EXIT_OK, 4, nullptr},
        {By::Row, "3", cli::EXIT_OK, 5, nullptr},
        {By::Row, "4", cli::EXIT_NOT_FOUND, -1, "There is no row 4: the meter holds 3 records"},
        {By::No, "2", cli::EXIT_OK, 4, nullptr},
        {By::No, "1", cli::EXIT_NOT_FOUND, -1, "2 records have No. 1 (rows 1, 3)"},
        {By::TestTime, "2012-01-02 10:00:00", cli::EXIT_OK, 5, nullptr},
        {By::TestTime, "2012/01/01 10:00:00", cli::EXIT_NOT_FOUND, -1,
         "2 records have the test time 2012/01/01 10:00:00 (rows 1, 2). Nothing was deleted; "
         "name one with --row N."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        const cli::DeleteRequest request{c.by, QString::fromLatin1(c.value)};
        EXPECT_TRUE(cli::CheckDeleteRequest(request).isEmpty());
        const cli::DeleteSelection s = cli::SelectForDelete(request, rows, slots);
        EXPECT_EQ(s.exitCode, c.code);
        if (c.code == cli::EXIT_OK) {
            ASSERT_EQ(s.targets.size(), 1);
            EXPECT_EQ(s.targets[0].slot, c.slot);
            EXPECT_EQ(s.command, protocol::DeleteOneCommand(c.slot));
        } else {
            EXPECT_TRUE(s.error.contains(QString::fromLatin1(c.says))) << s.error.toStdString();
            EXPECT_TRUE(s.command.isEmpty());
        }
    }
    const cli::DeleteSelection one = cli::SelectForDelete({By::All, {}}, rows, slots);
    EXPECT_EQ(cli::DescribeSelection(one), QStringLiteral("all 3 history records in the meter"));
}

} // namespace
} // namespace clitest

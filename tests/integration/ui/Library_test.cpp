// The results library in the whole program on the meter simulator: what a download, an unplug,
// a second download, an edit and an opened file leave in it; the delete commands' order against
// the meter; a library that cannot be written; the library window.
#include "ProgramFixture.h"

#include "data/ui/CListCellEdit.h"
#include "library/LibraryQuery.h"
#include "library/LibraryTexts.h"
#include "library/ui/CLibraryWindow.h"
#include "limits/ProfileChoice.h"
#include "link/Protocol.h"

#include <QComboBox>
#include <QFile>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTableView>
#include <tuple>

namespace e2e {
namespace {

// The library file as another program sees it: its own connection.
class OtherReader {
public:
    explicit OtherReader(const QString& path) {
        const Outcome opened = m_lib.Open(path);
        EXPECT_TRUE(opened) << opened.Detail().toStdString();
    }
    // Every stored record's six cells (UTF-8), in the order stored.
    Table Records() {
        std::vector<qint64> ids;
        EXPECT_TRUE(library::FetchIds(m_lib, {}, {library::LIB_COL_STORED, false}, &ids));
        std::vector<library::LibraryRecord> records;
        EXPECT_TRUE(m_lib.ReadRecords(ids, &records));
        Table t;
        for (const library::LibraryRecord& r : records) {
            std::vector<std::string> row;
            for (int c = 0; c < MEASUREMENT_COLUMNS; ++c)
                row.push_back(gbk::ToUnicode(r.cells[c]).toStdString());
            t.push_back(row);
        }
        return t;
    }
    std::vector<library::LibraryRecord> Read() {
        std::vector<qint64> ids;
        EXPECT_TRUE(library::FetchIds(m_lib, {}, {library::LIB_COL_STORED, false}, &ids));
        std::vector<library::LibraryRecord> records;
        EXPECT_TRUE(m_lib.ReadRecords(ids, &records));
        return records;
    }
    int Count(const char* sql) {
        QSqlQuery q(m_lib.Database());
        return q.exec(QString::fromLatin1(sql)) && q.next() ? q.value(0).toInt() : -1;
    }

private:
    library::CResultsLibrary m_lib;
};

// Holds the library's write lock from a second connection while it lives.
class Locker {
public:
    explicit Locker(const QString& path) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), kName);
        db.setDatabaseName(path);
        QSqlQuery q(db);
        m_ok = db.open() && q.exec(QStringLiteral("BEGIN EXCLUSIVE"));
    }
    ~Locker() {
        {
            QSqlDatabase db = QSqlDatabase::database(kName, false);
            QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
            db.close();
        }
        QSqlDatabase::removeDatabase(kName);
    }
    bool Holds() const { return m_ok; }

private:
    static constexpr const char* kName = "locker";
    bool m_ok = false;
};

// A click on a cell of the list, as the user makes it.
void ClickCell(int row, int col) {
    CEditListCtrl& list = g_pPage1->m_list;
    const QRect rect = list.visualRect(g_pPage1->Store().index(row, col));
    QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
}

class Library : public ProgramFixture {
protected:
    QString LibraryPath() const { return m_frame->Library().Path(); }
    static QByteArray Contents(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    void Save(const QString& path) {
        m_fileAnswers.push_back(FileDialogResult{true, path, 0});
        m_frame->OnSave();
        Drain();
    }
    void Open(const QString& path) {
        m_fileAnswers.push_back(FileDialogResult{true, path, 0});
        m_frame->OnOpen();
        Drain();
    }
};

TEST_F(Library, ADownloadStoresEveryRecordShownWithItsSource) {
    EXPECT_TRUE(QFileInfo(LibraryPath()).isAbsolute());
    EXPECT_TRUE(LibraryPath().endsWith(QStringLiteral("/library.sqlite")));
    ASSERT_TRUE(Connect());
    ASSERT_TRUE(Download());
    // The end of the download was written at once: another reader sees every row.
    OtherReader other(LibraryPath());
    EXPECT_EQ(other.Records(), TableOf(Store()));
    EXPECT_EQ(other.Records(), ExpectedHistoryTable());
    std::vector<library::Source> sources;
    ASSERT_TRUE(m_frame->Library().SourcesOf(1, &sources));
    ASSERT_EQ(sources.size(), 1u);
    EXPECT_EQ(sources[0].kind, library::SourceKind::HistoryDownload);
    EXPECT_EQ(sources[0].port, QString::fromStdString(g_comPort.PortName()));
}

TEST_F(Library, TwoDownloadsOfTheSameRecordsStoreThemOnceWithBothSources) {
    ASSERT_TRUE(Connect());
    ASSERT_TRUE(Download());
    ASSERT_TRUE(Download());
    OtherReader other(LibraryPath());
    EXPECT_EQ(other.Records(), ExpectedHistoryTable());
    for (const library::LibraryRecord& r : other.Read())
        EXPECT_EQ(r.sightings, 2);
    EXPECT_EQ(other.Count("SELECT COUNT(*) FROM sources"), 2);
}

TEST_F(Library, AnEditedNumberOrDescriptionIsUpdated) {
    ASSERT_TRUE(Connect());
    ASSERT_TRUE(Download());
    ASSERT_GE(Store().RowCount(), 2);
    // Edited in place, as the user does it.
    CEditListCtrl& list = g_pPage1->m_list;
    list.SetCursorPosSource([&list] { return list.mapToGlobal(list.rect().center()); });
    m_frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_frame, 10000));
    for (auto [row, col, typed] : {std::tuple{1, int(COL_DESCRIPTION), QStringLiteral("二楼 east")},
                                   std::tuple{0, int(COL_NO), QStringLiteral("A1")}}) {
        ClickCell(row, col);
        ClickCell(row, col);
        CListCellEdit* editor = list.CellEditor();
        ASSERT_NE(editor, nullptr);
        editor->setText(typed);
        QTest::keyClick(editor, Qt::Key_Return);
        ASSERT_TRUE(WaitUntil([&list] { return list.CellEditor() == nullptr; }));
    }
    ASSERT_TRUE(WaitUntil([this] { return m_frame->Recorder()->PendingCount() == 0; }));
    Table expected = ExpectedHistoryTable();
    expected[1][COL_DESCRIPTION] = "二楼 east";
    expected[0][COL_NO] = "A1";
    OtherReader other(LibraryPath());
    EXPECT_EQ(other.Records(), expected);
}

TEST_F(Library, OpeningADataFileStoresItsRecordsOnceBesideTheDownload) {
    ASSERT_TRUE(Connect());
    ASSERT_TRUE(Download());
    ASSERT_TRUE(Store().setData(Store().index(0, COL_DESCRIPTION), QStringLiteral("kept")));
    Save(Path("day"));
    Open(Path("day.hif"));
    ASSERT_EQ(TableOf(Store()).size(), ExpectedHistoryTable().size());

    OtherReader other(LibraryPath());
    const std::vector<library::LibraryRecord> records = other.Read();
    ASSERT_EQ(records.size(), ExpectedHistoryTable().size());
    for (const library::LibraryRecord& r : records)
        EXPECT_EQ(r.sightings, 2); // the download and the file
    std::vector<library::Source> sources;
    ASSERT_TRUE(m_frame->Library().SourcesOf(records[0].id, &sources));
    ASSERT_EQ(sources.size(), 2u);
    EXPECT_EQ(sources[1].kind, library::SourceKind::DataFile);
    EXPECT_EQ(sources[1].path, Path("day.hif"));

    // A real-time file of a record never downloaded adds it.
    QByteArray ref =
        gbk::FromUtf8("测试时间:2024/05/06 07:08:09       No.:1       备注:x        "
                      "波长:1550 nm     线性功率:1.00uW     对数功率:-30.00 dBm     \r\n");
    ref.append('\0');
    QFile f(Path("rt.ref"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(ref);
    f.close();
    Open(Path("rt.ref"));
    ASSERT_EQ(Store().RowCount(), 1);
    const std::vector<library::LibraryRecord> after = other.Read();
    ASSERT_EQ(after.size(), records.size() + 1);
    EXPECT_EQ(after.back().cells[COL_LOG], QByteArray("-30.00"));
    EXPECT_EQ(after.back().cells[COL_DESCRIPTION], QByteArray("x"));
}

TEST_F(Library, DeleteAllCommitsTheRowsMarkedBeforeTheCommandIsWritten) {
    ASSERT_TRUE(Connect());
    ASSERT_TRUE(Download());
    const Table shown = TableOf(Store());
    m_answers = {MsgAnswer::Yes};
    m_frame->OnDeleteAll();
    // The command is only posted; the meter has not seen it, the library already has the rows
    // marked, as another reader sees them.
    EXPECT_NE(m_sim->LastCommand(), QByteArray("E A"));
    {
        OtherReader other(LibraryPath());
        EXPECT_EQ(other.Records(), shown);
        for (const library::LibraryRecord& r : other.Read())
            EXPECT_TRUE(r.deletedInMeter.isValid());
    }
    ASSERT_TRUE(WaitUntil([this] { return BoxesWith(PageTexts().m_strMsgDeleted) == 1; }));
    EXPECT_EQ(m_sim->LastCommand(), QByteArray("E A"));
    EXPECT_EQ(Store().RowCount(), 0);
}

TEST_F(Library, DeleteSelectedMarksOnlyItsRecordBeforeTheCommand) {
    ASSERT_TRUE(Connect());
    ASSERT_TRUE(Download());
    ClickCell(2, COL_WAVELENGTH);
    ASSERT_EQ(g_pPage1->GetCurRow(), 2);
    m_answers = {MsgAnswer::Yes};
    m_frame->OnDeleteSelected();
    EXPECT_NE(m_sim->LastCommand(), protocol::DeleteOneCommand(2).chopped(1));
    {
        OtherReader other(LibraryPath());
        const std::vector<library::LibraryRecord> records = other.Read();
        ASSERT_EQ(records.size(), ExpectedHistoryTable().size());
        for (size_t i = 0; i < records.size(); ++i)
            EXPECT_EQ(records[i].deletedInMeter.isValid(), i == 2) << i;
    }
    ASSERT_TRUE(WaitUntil([this] { return BoxesWith(PageTexts().m_strMsgDeleted) == 1; }));
    EXPECT_EQ(m_sim->LastCommand(), protocol::DeleteOneCommand(2).chopped(1));
}

TEST_F(Library, WithTheLibraryLockedNoDeleteCommandIsSentAndTheMessageSaysWhy) {
    ASSERT_TRUE(Connect());
    ASSERT_TRUE(Download());
    const int commands = m_sim->CommandsReceived();
    const Table shown = TableOf(Store());
    m_frame->Library().SetBusyTimeout(0);
    {
        Locker other(LibraryPath());
        ASSERT_TRUE(other.Holds());
        for (auto command : {&CMainFrame::OnDeleteAll, &CMainFrame::OnDeleteSelected}) {
            ClickCell(0, COL_WAVELENGTH);
            m_boxes.clear();
            m_answers = {MsgAnswer::Yes};
            (m_frame->*command)();
            Drain();
            ASSERT_EQ(m_boxes.size(), 2u);
            EXPECT_TRUE(m_boxes[1].text.contains(QStringLiteral("no delete command was sent")))
                << m_boxes[1].text.toStdString();
            EXPECT_TRUE(m_boxes[1].text.contains(QStringLiteral("locked")));
            EXPECT_EQ(m_boxes[1].buttons, MsgButtons::Ok);
            EXPECT_EQ(TableOf(Store()), shown);
        }
    }
    QTest::qWait(100);
    EXPECT_EQ(m_sim->CommandsReceived(), commands);
    EXPECT_EQ(m_sim->Records().size(), shown.size());
}

TEST(LibraryTexts, TheRefusalIsGivenInBothLanguages) {
    const Outcome locked = Outcome::Failure(FailureKind::Busy, QStringLiteral("detail"));
    for (UiLanguage language : {LANG_CN_BRANDED, LANG_EN_BRANDED}) {
        const library::LibraryTexts t = library::LoadLibraryTexts(language);
        const QString text = t.refusedDelete.arg(library::FailureReason(language, locked));
        EXPECT_TRUE(text.contains(QStringLiteral("detail")));
        EXPECT_TRUE(
            text.contains(IsChinese(language) ? QStringLiteral("锁定") : QStringLiteral("locked")));
    }
}

class UnpluggedMeter : public Library {
protected:
    metersim::Options SimOptions() const override {
        metersim::Options o;
        o.records = 200;
        o.byteDelayUs = 300;
        return o;
    }
};

TEST_F(UnpluggedMeter, AnUnplugMidDownloadKeepsEveryRecordThatWasShown) {
    ASSERT_TRUE(Connect());
    // At the moment the link is declared lost, the library already holds every row shown.
    Table atLoss;
    int rowsAtLoss = -1;
    QObject::connect(m_link, &CLinkController::LinkLost, m_frame, [&] {
        OtherReader other(LibraryPath());
        atLoss = other.Records();
        rowsAtLoss = Store().RowCount();
    });
    m_frame->OnReadHistory();
    ASSERT_TRUE(WaitUntil([this] { return Store().RowCount() >= 3; }));
    m_sim->Stop();
    ASSERT_TRUE(WaitUntil([] { return !g_bConnected; }));
    Drain();
    ASSERT_GE(rowsAtLoss, 3);
    EXPECT_LT(rowsAtLoss, 200);
    EXPECT_EQ(static_cast<int>(atLoss.size()), rowsAtLoss);
    Table shown = TableOf(Store());
    shown.resize(static_cast<size_t>(rowsAtLoss));
    EXPECT_EQ(atLoss, shown);
}

TEST_F(Library, TheWindowFiltersAndShowsRecordsInTheTextPageAsADownloadDoes) {
    ASSERT_TRUE(Connect());
    ASSERT_TRUE(Download());
    Save(Path("download"));
    const QByteArray downloaded = Contents(Path("download.hif"));
    ASSERT_FALSE(downloaded.isEmpty());
    m_frame->OnLink(); // disconnected: the library needs no meter
    Drain();

    m_frame->OnCommand(ID_RESULTS_LIBRARY);
    library::CLibraryWindow* window = m_frame->LibraryWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->isVisible());
    const int records = static_cast<int>(ExpectedHistoryTable().size());
    EXPECT_EQ(window->Model().rowCount(), records);
    EXPECT_FALSE(window->VerdictBox()->isEnabled()); // no profile chosen

    // A wavelength filter from the list the window offers.
    const int wavelength = m_sim->Records()[0].wavelengthNm;
    window->WavelengthBox()->setCurrentIndex(window->WavelengthBox()->findData(wavelength));
    window->ApplyFilter();
    int expected = 0;
    for (const auto& row : ExpectedHistoryTable())
        expected += row[COL_WAVELENGTH] == std::to_string(wavelength) ? 1 : 0;
    EXPECT_EQ(window->Model().rowCount(), expected);
    window->ClearFilter();
    EXPECT_EQ(window->Model().rowCount(), records);

    // Sorted by stored order, all selected, shown in the text page: saved, the same bytes.
    window->Table()->sortByColumn(library::LIB_COL_STORED, Qt::AscendingOrder);
    window->Table()->selectAll();
    Store().DeleteAllRows();
    g_nReadMode = READ_IDLE;
    window->ShowSelectedInTextPage();
    Drain();
    EXPECT_EQ(TableOf(Store()), ExpectedHistoryTable());
    EXPECT_EQ(g_nReadMode, READ_HISTORY);
    EXPECT_EQ(g_nRecordCount, records);
    EXPECT_EQ(Store().ColumnWidth(COL_DESCRIPTION), 150);
    EXPECT_EQ(TabTitles(), std::vector<QString>{gbk::ToUnicode(Texts().m_strTabHistory)});
    Save(Path("shown"));
    EXPECT_EQ(Contents(Path("shown.hif")), downloaded);
    // The shown rows are the library's: nothing is stored twice, an edit reaches them.
    ASSERT_TRUE(WaitUntil([this] { return Store().PublishedRowCount() == Store().RowCount(); }));
    ASSERT_TRUE(Store().setData(Store().index(0, COL_DESCRIPTION), QStringLiteral("seen")));
    ASSERT_TRUE(WaitUntil([this] { return m_frame->Recorder()->PendingCount() == 0; }));
    OtherReader other(LibraryPath());
    EXPECT_EQ(static_cast<int>(other.Read().size()), records);
    EXPECT_EQ(other.Read()[0].cells[COL_DESCRIPTION], QByteArray("seen"));
    EXPECT_EQ(other.Count("SELECT COUNT(*) FROM sources"), 1);

    // Delete from library asks first: No keeps, Yes removes.
    window->Table()->clearSelection();
    window->Table()->selectRow(0);
    m_boxes.clear();
    m_answers = {MsgAnswer::No};
    window->DeleteSelectedFromLibrary();
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].buttons, MsgButtons::YesNo);
    EXPECT_EQ(window->Model().rowCount(), records);
    window->Table()->selectRow(0);
    m_answers = {MsgAnswer::Yes};
    window->DeleteSelectedFromLibrary();
    EXPECT_EQ(window->Model().rowCount(), records - 1);
    EXPECT_EQ(static_cast<int>(other.Read().size()), records - 1);
}

TEST_F(Library, TheWindowsPassFailFilterFollowsTheChosenProfile) {
    ASSERT_TRUE(Connect());
    ASSERT_TRUE(Download());
    // A profile that passes exactly the first record's wavelength and power.
    const metersim::StoredRecord first = m_sim->Records()[0];
    const double dbm = first.log.toDouble();
    limits::LimitProfile profile{QStringLiteral("test"), false, {{first.wavelengthNm, dbm, dbm}}};
    ASSERT_TRUE(m_frame->Library().SaveUserProfile(profile));
    ASSERT_TRUE(m_frame->Library().SelectProfile(profile.name));

    m_frame->OnResultsLibrary();
    library::CLibraryWindow* window = m_frame->LibraryWindow();
    ASSERT_TRUE(window->VerdictBox()->isEnabled());
    window->VerdictBox()->setCurrentIndex(1); // pass
    window->ApplyFilter();
    int passes = 0;
    for (const metersim::StoredRecord& r : m_sim->Records())
        passes += r.wavelengthNm == first.wavelengthNm && r.log.toDouble() == dbm ? 1 : 0;
    EXPECT_EQ(window->Model().rowCount(), passes);
    ASSERT_TRUE(m_frame->Library().SelectProfile(QString()));
    window->ApplyFilter();
    EXPECT_FALSE(window->VerdictBox()->isEnabled());
    EXPECT_EQ(window->Model().rowCount(), static_cast<int>(ExpectedHistoryTable().size()));
}

// A meter with enough records that a built-in profile fails some of them.
class LargerLibrary : public Library {
protected:
    metersim::Options SimOptions() const override {
        metersim::Options o;
        o.records = 60;
        o.seed = 11;
        return o;
    }
};

TEST_F(LargerLibrary, TheWindowsFailFilterJudgesByAChosenBuiltInProfile) {
    ASSERT_TRUE(Connect());
    ASSERT_TRUE(Download());
    const limits::LimitProfile bPlus = limits::BuiltInProfiles().at(0);
    ASSERT_TRUE(m_app->ProfileStore()->SelectProfile(bPlus.name));
    m_frame->ApplyLimitProfile();

    m_frame->OnResultsLibrary();
    library::CLibraryWindow* window = m_frame->LibraryWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->VerdictBox()->isEnabled());
    window->VerdictBox()->setCurrentIndex(2); // fail
    window->ApplyFilter();
    int fails = 0;
    for (const auto& row : ExpectedHistoryTable())
        fails += limits::Judge(bPlus, QByteArray::fromStdString(row[COL_WAVELENGTH]),
                               QByteArray::fromStdString(row[COL_LOG])) == limits::Verdict::Fail
                     ? 1
                     : 0;
    EXPECT_GT(fails, 0);
    EXPECT_LT(fails, static_cast<int>(ExpectedHistoryTable().size())); // not every row fails
    EXPECT_EQ(window->Model().rowCount(), fails);
}

TEST_F(Library, AUserProfileAndTheChoiceOutliveARestart) {
    EXPECT_EQ(m_app->ProfileStore(), &m_frame->Library());
    const limits::LimitProfile mine{QStringLiteral("Mine"), false, {{1490, -26.5, -7.0}}};
    ASSERT_TRUE(m_app->ProfileStore()->SaveUserProfile(mine));
    ASSERT_TRUE(m_app->ProfileStore()->SelectProfile(mine.name));
    const QString path = LibraryPath();

    // The program again, on the same data directory.
    m_app.reset();
    m_app = std::make_unique<CPM3200_ProjectApp>();
    ASSERT_TRUE(m_app->InitInstance());
    m_frame = m_app->MainFrame();
    m_link = m_frame->LinkController();
    m_link->SetPortSources({NamedPorts(), QString(), false});
    m_link->SetManualTimers(true);
    m_app->View()->OnTimer(IDT_PAGE_CREATION);
    ASSERT_NE(g_pPage1, nullptr);

    EXPECT_EQ(LibraryPath(), path);
    const std::optional<limits::LimitProfile> chosen = limits::ChosenProfile(m_app->ProfileStore());
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(chosen->name, mine.name);
    EXPECT_FALSE(chosen->builtIn);
    ASSERT_EQ(chosen->limits.size(), 1);
    EXPECT_EQ(chosen->limits[0].wavelengthNm, 1490);
    EXPECT_DOUBLE_EQ(chosen->limits[0].lowestDbm, -26.5);
    EXPECT_DOUBLE_EQ(chosen->limits[0].highestDbm, -7.0);
    EXPECT_TRUE(g_pPage1->Verdicts().Active()); // the page judges by it from the start
}

} // namespace
} // namespace e2e

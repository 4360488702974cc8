// Link, history download, cell editing and the delete commands against the meter simulator.
#include "ProgramFixture.h"

#include "app/ui/CFrameStatusBar.h"
#include "common/MessageTexts.h"

#include "data/DataFiles.h"
#include "data/ui/CListCellEdit.h"
#include "link/Protocol.h"

#include <QLabel>

#include <QTest>

namespace e2e {
namespace {

class History : public ProgramFixture {};

TEST_F(History, LinkFindsTheMeterOnTheNamedPortAndShowsTheLinkUp) {
    EXPECT_EQ(m_frame->LinkImage(), LINK_IMAGE_UNKNOWN);
    ASSERT_TRUE(Connect());
    EXPECT_EQ(m_frame->LinkImage(), LINK_IMAGE_CONNECTED);
    EXPECT_EQ(m_status.back(), Texts().m_strConnected);
    EXPECT_EQ(gbk::FromUnicode(m_frame->FrameStatusBar().LinkPane()->text()),
              Texts().m_strConnected);
    EXPECT_EQ(m_sim->LastCommand(), QByteArray("?"));
    EXPECT_TRUE(m_boxes.empty());

    // Link again disconnects.
    m_frame->OnLink();
    Drain();
    EXPECT_FALSE(g_bConnected);
    EXPECT_EQ(m_frame->LinkImage(), LINK_IMAGE_DISCONNECTED);
    EXPECT_EQ(m_status.back(), Texts().m_strDisconnected);
}

TEST_F(History, ReadHistoryFillsTheTableWithTheMetersRecords) {
    ASSERT_TRUE(Connect());
    m_status.clear();
    ASSERT_TRUE(Download());

    EXPECT_EQ(m_sim->LastCommand(), QByteArray("H"));
    EXPECT_EQ(TableOf(Store()), ExpectedHistoryTable());
    EXPECT_EQ(g_nRecordCount, Store().RowCount());
    EXPECT_EQ(g_nReadMode, READ_HISTORY);
    // The list shows every row, under the download's columns and the one history tab.
    EXPECT_EQ(Store().rowCount(), Store().RowCount());
    const std::vector<QByteArray> titles = {Texts().m_strColNo,       Texts().m_strColWavelength,
                                            Texts().m_strColLinear,   Texts().m_strColLog,
                                            Texts().m_strColTestTime, Texts().m_strColDescription};
    ASSERT_EQ(Store().ColumnCount(), 6);
    for (int c = 0; c < 6; ++c)
        EXPECT_EQ(Store().ColumnTitle(c), titles[c]) << c;
    EXPECT_EQ(Store().ColumnWidth(5), 150);
    EXPECT_EQ(TabTitles(), std::vector<QString>{gbk::ToUnicode(Texts().m_strTabHistory)});
    EXPECT_TRUE(g_pPage1->isVisible());
    EXPECT_FALSE(g_pPage2->isVisible());

    EXPECT_EQ(m_status, (std::vector<QByteArray>{Texts().m_strReceivingHistory,
                                                 Texts().m_strHistoryFinished}));
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].text, QStringLiteral("History data reading finished"));
    EXPECT_EQ(m_boxes[0].caption, gbk::ToUnicode(PageTexts().m_strMsgCaption));
    EXPECT_EQ(m_boxes[0].owner, g_pPage1);
}

class DownloadWithEmptySlots : public ProgramFixture {
protected:
    metersim::Options SimOptions() const override {
        metersim::Options o;
        o.records = 6;
        o.seed = 3;
        o.emptySlots = {1, 4};
        o.noise = true; // zero bytes and a GBK lead byte before the "$" of every text
        return o;
    }
};

TEST_F(DownloadWithEmptySlots, EmptySlotsGiveNoRowsAndTheNumbersCloseUp) {
    ASSERT_TRUE(Connect());
    ASSERT_TRUE(Download());
    const Table expected = ExpectedHistoryTable();
    ASSERT_EQ(expected.size(), 4u);
    // The noise bytes before "$" stay in the last field of each record, which the cell rules
    // cut away: only the test time may carry them, trimmed.
    const Table got = TableOf(Store());
    ASSERT_EQ(got.size(), expected.size());
    for (size_t r = 0; r < got.size(); ++r) {
        for (int c : {0, 1, 2, 3, 5})
            EXPECT_EQ(got[r][c], expected[r][c]) << r << "," << c;
        EXPECT_EQ(got[r][4].substr(0, expected[r][4].size()), expected[r][4]) << r;
    }
    EXPECT_EQ(BoxesWith(PageTexts().m_strMsgHistoryEnd), 1);
}

class DownloadFromAnEmptyMeter : public ProgramFixture {
protected:
    metersim::Options SimOptions() const override {
        metersim::Options o;
        o.records = 0;
        return o;
    }
};

TEST_F(DownloadFromAnEmptyMeter, TheMeterSaysNoDataAndTheDownloadEnds) {
    ASSERT_TRUE(Connect());
    m_status.clear();
    ASSERT_TRUE(Download());
    EXPECT_EQ(Store().RowCount(), 0);
    EXPECT_EQ(m_status,
              (std::vector<QByteArray>{Texts().m_strReceivingHistory, Texts().m_strNoData}));
    EXPECT_EQ(BoxesWith(PageTexts().m_strMsgNoData), 1);
    // Nothing to delete: told so, nothing sent.
    m_frame->OnDeleteAll();
    m_frame->OnDeleteSelected();
    Drain();
    EXPECT_EQ(BoxesWith(Texts().m_strNothingToDelete), 2);
    EXPECT_EQ(m_sim->LastCommand(), QByteArray("H"));
    EXPECT_EQ(g_nReadMode, READ_IDLE);
}

// A click on a cell of the list, as the user makes it.
void ClickCell(int row, int col) {
    CEditListCtrl& list = g_pPage1->m_list;
    const QRect rect = list.visualRect(g_pPage1->Store().index(row, col));
    QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
}

TEST_F(History, DescriptionAndNumberCellsAreEditedInPlace) {
    ASSERT_TRUE(Connect());
    ASSERT_TRUE(Download());
    CEditListCtrl& list = g_pPage1->m_list;
    list.SetCursorPosSource([&list] { return list.mapToGlobal(list.rect().center()); });
    m_frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_frame, 10000));

    struct Case {
        int row, col;
        QString typed;
        QByteArray stored;
    };
    const Case cases[] = {
        {1, COL_DESCRIPTION, QString::fromUtf8("熔接点 A"), gbk::FromUtf8("熔接点 A")},
        {2, COL_NO, QStringLiteral("P-17"), QByteArray("P-17")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.col);
        ClickCell(c.row, c.col);
        ClickCell(c.row, c.col); // the second click on the current cell opens the editor
        CListCellEdit* editor = list.CellEditor();
        ASSERT_NE(editor, nullptr);
        editor->setText(c.typed);
        QTest::keyClick(editor, Qt::Key_Return);
        ASSERT_TRUE(WaitUntil([&list] { return list.CellEditor() == nullptr; }));
        EXPECT_EQ(Store().CellText(c.row, c.col), c.stored);
    }
    // The measured values are not editable.
    ClickCell(0, COL_LOG);
    ClickCell(0, COL_LOG);
    EXPECT_EQ(list.CellEditor(), nullptr);
}

TEST_F(History, DeleteSelectedOnTheFirstRowDeletesTheFirstRecordInTheMeter) {
    ASSERT_TRUE(Connect());
    ASSERT_TRUE(Download());
    const Table before = TableOf(Store());
    const size_t stored = m_sim->Records().size();
    ClickCell(0, COL_WAVELENGTH);
    ASSERT_EQ(g_pPage1->GetCurRow(), 0);
    m_boxes.clear();
    m_status.clear();

    m_answers = {MsgAnswer::Yes};
    m_frame->OnDeleteSelected();
    ASSERT_GE(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].text, gbk::ToUnicode(Texts().m_strAskDeleteItem) + "1 ?");
    EXPECT_EQ(m_boxes[0].buttons, MsgButtons::YesNo);
    // The row goes at once, before the meter answers; the others keep their numbers.
    Table after = before;
    after.erase(after.begin());
    EXPECT_EQ(TableOf(Store()), after);
    EXPECT_EQ(g_nRecordCount, int(after.size()));
    EXPECT_EQ(g_nReadMode, READ_REALTIME);

    ASSERT_TRUE(WaitUntil([this] { return BoxesWith(PageTexts().m_strMsgDeleted) == 1; }));
    EXPECT_EQ(m_sim->LastCommand(), QByteArray("E 0000"));
    EXPECT_EQ(m_sim->Records().size(), stored - 1);
    EXPECT_EQ(m_status, std::vector<QByteArray>{Texts().m_strDeleted});
    // The confirmation adds no row.
    EXPECT_EQ(TableOf(Store()), after);
}

TEST_F(History, DeleteSelectedAsksFirstAndNeedsACurrentRowInTheList) {
    ASSERT_TRUE(Connect());
    ASSERT_TRUE(Download());
    const Table before = TableOf(Store());

    // No row clicked yet.
    m_frame->OnDeleteSelected();
    EXPECT_EQ(BoxesWith(Texts().m_strSelectItem), 1);

    // The question answered No: nothing happens.
    ClickCell(3, COL_NO);
    m_answers = {MsgAnswer::No};
    m_frame->OnDeleteSelected();
    Drain();
    EXPECT_EQ(TableOf(Store()), before);
    EXPECT_EQ(m_sim->LastCommand(), QByteArray("H"));

    // The last row deleted: its position is the command; the current row then lies past the
    // end of the list and names no record any more.
    const int last = Store().RowCount() - 1;
    ClickCell(last, COL_NO);
    m_answers = {MsgAnswer::Yes};
    m_frame->OnDeleteSelected();
    ASSERT_TRUE(WaitUntil([this] { return BoxesWith(PageTexts().m_strMsgDeleted) == 1; }));
    EXPECT_EQ(m_sim->LastCommand(), protocol::DeleteOneCommand(last).chopped(1));
    m_frame->OnDeleteSelected();
    Drain();
    EXPECT_EQ(BoxesWith(Texts().m_strSelectItem), 2);
    EXPECT_EQ(Store().RowCount(), last);
    EXPECT_EQ(m_sim->Records().size(), size_t(last));
}

TEST_F(History, DeleteAllEmptiesTheMeterAndTheList) {
    ASSERT_TRUE(Connect());
    ASSERT_TRUE(Download());
    m_answers = {MsgAnswer::Yes};
    m_frame->OnDeleteAll();
    EXPECT_EQ(m_boxes.back().text, gbk::ToUnicode(Texts().m_strAskDeleteAll));
    EXPECT_EQ(Store().RowCount(), 0);
    EXPECT_EQ(g_nRecordCount, 0);
    EXPECT_EQ(g_nReadMode, READ_IDLE);
    ASSERT_TRUE(WaitUntil([this] { return BoxesWith(PageTexts().m_strMsgDeleted) == 1; }));
    EXPECT_EQ(m_sim->LastCommand(), QByteArray("E A"));
    EXPECT_TRUE(m_sim->Records().empty());

    // The meter now holds nothing.
    ASSERT_TRUE(Download());
    EXPECT_EQ(BoxesWith(PageTexts().m_strMsgNoData), 1);
    EXPECT_EQ(Store().RowCount(), 0);
}

// Half a character left in the receive buffer (a stray GBK lead byte) is gone when a delete is
// sent: the meter's "E" is recognised, not taken as the lead byte's second half.
TEST_F(History, DeletesEmptyTheReceiveBufferBeforeTheySend) {
    ASSERT_TRUE(Connect());
    for (bool all : {false, true}) {
        SCOPED_TRACE(all ? "Delete all" : "Delete selected");
        ASSERT_TRUE(Download());
        if (!all)
            ClickCell(0, COL_WAVELENGTH);
        m_boxes.clear();
        m_link->OnSerialByte(0xB2);
        ASSERT_EQ(g_strReceived, QByteArray("\xB2"));
        m_answers = {MsgAnswer::Yes};
        if (all)
            m_frame->OnDeleteAll();
        else
            m_frame->OnDeleteSelected();
        EXPECT_TRUE(g_strReceived.isEmpty());
        ASSERT_TRUE(WaitUntil([this] { return BoxesWith(PageTexts().m_strMsgDeleted) == 1; }));
        EXPECT_EQ(m_sim->LastCommand(), all ? QByteArray("E A") : QByteArray("E 0000"));
    }
}

TEST_F(History, MeterCommandsAreRefusedWhileDisconnectedAndDuringADownload) {
    // Disconnected: every meter command is refused before anything is sent.
    const std::vector<std::function<void()>> meterCommands = {
        [this] { m_frame->OnReadHistory(); }, [this] { m_frame->OnDeleteAll(); },
        [this] { m_frame->OnDeleteSelected(); }, [this] { m_frame->OnSetClock(); }};
    for (const auto& command : meterCommands) {
        m_boxes.clear();
        command();
        ASSERT_EQ(m_boxes.size(), 1u);
        EXPECT_EQ(m_boxes[0].text, QStringLiteral("Please connect first"));
        EXPECT_EQ(m_boxes[0].caption, QStringLiteral("Massage prompt"));
    }
    EXPECT_TRUE(m_dialogs.empty());
    EXPECT_EQ(m_sim->CommandsReceived(), 0);

    ASSERT_TRUE(Connect());
    m_frame->OnReadHistory();
    ASSERT_TRUE(m_link->ReadingHistory());
    m_boxes.clear();
    m_frame->OnReadHistory();
    m_frame->OnDeleteAll();
    m_frame->OnDeleteSelected();
    m_frame->OnSetClock();
    m_frame->OnOpen();
    m_frame->OnLink();
    EXPECT_EQ(BoxesWith(Texts().m_strWaitHistory), 6);
    EXPECT_TRUE(g_bLinkBusy); // a refused Link still waits out its second
    EXPECT_TRUE(m_dialogs.empty());
    // Save is not refused: its dialog comes (and is cancelled here), or, when no row has
    // arrived yet, the notice that there is nothing to save.
    m_frame->OnSave();
    ASSERT_TRUE(WaitUntil([this] { return !m_link->ReadingHistory(); }));
    Drain();
    EXPECT_EQ(BoxesWith(Texts().m_strWaitHistory), 6);
    EXPECT_EQ(m_fileRequests.size() +
                  size_t(BoxesWith(LoadFileTexts(LANG_EN_BRANDED).m_strNothingToSave)),
              1u);
    EXPECT_TRUE(g_bConnected);
    EXPECT_EQ(Store().RowCount(), int(ExpectedHistoryTable().size()));
    EXPECT_EQ(m_sim->Commands(), (std::vector<QByteArray>{"?", "H"}));
}

// Losing the link keeps the downloaded rows savable as a history file: the meter unplugged
// (a port failure) here, the watchdog in SlowMeter, the user's Link below.
TEST_F(History, AfterTheLinkIsLostSaveWritesTheRowsAsAHistoryFile) {
    ASSERT_TRUE(Connect());
    ASSERT_TRUE(Download());
    ASSERT_GT(Store().RowCount(), 0);
    const QByteArray history = datafiles::WriteHistoryFile(Store());

    m_sim->Stop(); // the meter is unplugged: the port hangs up
    ASSERT_TRUE(WaitUntil([this] { return BoxesWith(Texts().m_strDisconnected) == 1; }));
    Drain();
    EXPECT_FALSE(g_bConnected);
    m_fileAnswers.push_back(FileDialogResult{true, Path("unplugged"), 0});
    m_frame->OnSave();
    Drain();
    ASSERT_EQ(m_fileRequests.size(), 1u);
    EXPECT_EQ(m_fileRequests[0].filters, QStringList{QStringLiteral(" (*.hif)")});
    QFile unplugged(Path("unplugged.hif"));
    ASSERT_TRUE(unplugged.open(QIODevice::ReadOnly));
    EXPECT_EQ(unplugged.readAll(), history);
    EXPECT_EQ(m_status.back(), gbk::FromUnicode(Path("unplugged.hif")));
}

TEST_F(History, AfterLinkDisconnectsSaveWritesTheRowsAsAHistoryFile) {
    ASSERT_TRUE(Connect());
    ASSERT_TRUE(Download());
    m_frame->OnLink(); // connected: disconnects
    Drain();
    ASSERT_FALSE(g_bConnected);
    EXPECT_EQ(g_nReadMode, READ_IDLE);
    m_fileAnswers.push_back(FileDialogResult{true, Path("after-link"), 0});
    m_frame->OnSave();
    Drain();
    ASSERT_EQ(m_fileRequests.size(), 1u);
    EXPECT_EQ(m_fileRequests[0].filters, QStringList{QStringLiteral(" (*.hif)")});
    QFile saved(Path("after-link.hif"));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), datafiles::WriteHistoryFile(Store()));
}

// A meter that streams slowly: a download takes seconds.
class SlowMeter : public ProgramFixture {
protected:
    metersim::Options SimOptions() const override {
        metersim::Options o;
        o.records = 200;
        o.byteDelayUs = 500;
        return o;
    }
};

TEST_F(SlowMeter, TheWatchdogDeclaresTheLinkLostAtItsEighteenthTick) {
    ASSERT_TRUE(Connect());
    m_frame->OnReadHistory();
    ASSERT_TRUE(WaitUntil([this] { return Store().RowCount() >= 2; }));
    ASSERT_TRUE(m_link->IsTimerRunning(IDT_WATCHDOG));
    for (int tick = 1; tick < kWatchdogLimitTicks; ++tick)
        m_link->OnTimer(IDT_WATCHDOG);
    EXPECT_TRUE(g_bConnected);
    EXPECT_EQ(BoxesWith(Texts().m_strDisconnectedLong), 0);
    m_link->OnTimer(IDT_WATCHDOG);
    Drain();
    EXPECT_FALSE(g_bConnected);
    EXPECT_FALSE(m_link->ReadingHistory());
    EXPECT_EQ(m_frame->LinkImage(), LINK_IMAGE_DISCONNECTED);
    EXPECT_EQ(m_status.back(), Texts().m_strDisconnected);
    EXPECT_EQ(BoxesWith(Texts().m_strDisconnectedLong), 1);
    // The rows received so far stay; no more arrive on the closed port.
    const int rows = Store().RowCount();
    EXPECT_GE(rows, 2);
    ASSERT_TRUE(WaitUntil([] { return !g_comPort.IsOpen(); }));
    Drain();
    EXPECT_EQ(Store().RowCount(), rows);
    m_boxes.clear();
    m_frame->OnReadHistory();
    EXPECT_EQ(BoxesWith(Texts().m_strConnectFirst), 1);

    // The rows received so far are saved as what they are.
    m_fileAnswers.push_back(FileDialogResult{true, Path("lost"), 0});
    m_frame->OnSave();
    Drain();
    ASSERT_EQ(m_fileRequests.size(), 1u);
    EXPECT_EQ(m_fileRequests[0].filters, QStringList{QStringLiteral(" (*.hif)")});
    QFile lost(Path("lost.hif"));
    ASSERT_TRUE(lost.open(QIODevice::ReadOnly));
    EXPECT_EQ(lost.readAll(), datafiles::WriteHistoryFile(Store()));
}

} // namespace
} // namespace e2e

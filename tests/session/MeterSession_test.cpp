// The meter session the window and the command line share: the receive buffer is emptied
// through the assembler before every command, so that a stray byte never eats into the answer,
// and the records reach the library as they arrive.
#include "common/MessageTexts.h"
#include "common/ProgramState.h"
#include "data/Records.h"
#include "library/LibraryRecorder.h"
#include "library/ResultsLibrary.h"
#include "link/Protocol.h"
#include "session/CMeterSession.h"
#include "text/GbkCodec.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace {

// A port that is always open and records every write with whether the receive buffer was empty
// when it was written. UI thread only (no discovery runs on it).
class RecordingPort : public ILinkPort {
public:
    struct Written {
        QByteArray text;
        bool bufferEmpty;
    };
    Outcome Open(IComPortOwner*, const QString&, const LineSettings&) override {
        return Outcome::Success();
    }
    DeviceAccess LastOpenDeviceAccess() const override { return {}; }
    bool StartMonitoring() override { return true; }
    void Write(const QByteArray& text) override {
        writes.push_back({text, g_strReceived.isEmpty()});
    }
    void Close() override {}
    std::vector<Written> writes;
};

void Drain() {
    for (int i = 0; i < 20; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

QByteArray RecordReply(const char* time) {
    return gbk::FromUtf8("波长:     1310nm\r\n线性功率: 12.34uW\r\n对数功率: -19.09dBm\r\n"
                         "时间:     ") +
           time + "\r\n$";
}

class MeterSessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_session = std::make_unique<CMeterSession>(LoadMainTexts(LANG_EN_GENERIC), LANG_EN_GENERIC,
                                                    nullptr, &m_port);
        m_session->SetManualTimers(true);
    }
    void TearDown() override {
        m_session.reset();
        g_strReceived.clear();
        g_nReadMode = READ_IDLE;
        g_nRecordCount = 0;
    }
    // The meter's bytes as the port delivers them.
    void Receive(const QByteArray& bytes) {
        for (qsizetype at = 0; at < bytes.size();)
            at += m_session->Link().OnSerialBytes(bytes.constData() + at, bytes.size() - at);
    }
    // A stray GBK lead byte (half a character of a garbled earlier reply) sits in the buffer.
    void ReceiveStrayLeadByte() {
        m_session->Link().OnSerialByte(0xB2);
        ASSERT_EQ(g_strReceived, QByteArray("\xB2"));
    }

    RecordingPort m_port;
    std::unique_ptr<CMeterSession> m_session;
};

// Each command the window and the command line send through the session: a stray lead byte
// before it is gone before the command is written, and the whole answer arrives.
TEST_F(MeterSessionTest, AStrayLeadByteBeforeACommandLeavesTheWholeAnswer) {
    struct Case {
        const char* name;
        std::function<void(CMeterSession&)> send;
        QByteArray command;
        QByteArray answer;
        std::function<void(CMeterSession&, QSignalSpy&, QSignalSpy&)> check;
    };
    const QByteArray clock = protocol::SetClockCommand(2012, 11, 27, 5, 29, 50);
    const QByteArray setOk = gbk::FromUtf8("设置成功$");
    const auto deleted = [](CMeterSession&, QSignalSpy& deletions, QSignalSpy&) {
        EXPECT_EQ(deletions.count(), 1);
    };
    const std::vector<Case> cases = {
        {"download", [](CMeterSession& s) { s.StartDownload(); }, protocol::HistoryCommand(),
         RecordReply("12/11/27 05:29:50"),
         [](CMeterSession& s, QSignalSpy&, QSignalSpy&) {
             ASSERT_EQ(s.Store().RowCount(), 1);
             EXPECT_EQ(s.Store().CellText(0, COL_WAVELENGTH), "1310");
             EXPECT_EQ(s.Store().CellText(0, COL_TEST_TIME), "2012/11/27 05:29:50");
         }},
        {"set clock", [&](CMeterSession& s) { s.SendClock(clock); }, clock, setOk,
         [&](CMeterSession&, QSignalSpy&, QSignalSpy& clocks) {
             ASSERT_EQ(clocks.count(), 1);
             EXPECT_EQ(clocks.at(0).at(0).toByteArray(), setOk);
         }},
        {"delete all", [](CMeterSession& s) { (void)s.DeleteAll(); }, protocol::DeleteAllCommand(),
         "E", deleted},
        {"delete one", [](CMeterSession& s) { (void)s.DeleteRecord(4); },
         protocol::DeleteOneCommand(4), "E", deleted},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        QSignalSpy deletions(m_session.get(), &CMeterSession::DeletionDone);
        QSignalSpy clocks(m_session.get(), &CMeterSession::ClockAnswered);
        ReceiveStrayLeadByte();
        c.send(*m_session);
        Drain();
        ASSERT_EQ(m_port.writes.size(), 1u);
        EXPECT_EQ(m_port.writes[0].text, c.command);
        EXPECT_TRUE(m_port.writes[0].bufferEmpty);
        Receive(c.answer);
        Drain();
        c.check(*m_session, deletions, clocks);
        m_port.writes.clear();
    }
}

// Delete all and Delete selected empty the receive buffer when they are asked, before their
// command is written (it is posted), and a refused delete leaves it alone.
TEST_F(MeterSessionTest, DeletesEmptyTheReceiveBufferBeforeTheySend) {
    for (bool all : {true, false}) {
        SCOPED_TRACE(all ? "delete all" : "delete selected");
        TearDown();
        SetUp();
        CRecordStore& store = m_session->Store();
        store.InsertRow(0, "1");
        store.InsertRow(1, "2");
        g_nRecordCount = 2;
        ReceiveStrayLeadByte();
        const Outcome done = all ? m_session->DeleteAll() : m_session->DeleteRecord(1);
        ASSERT_TRUE(done);
        EXPECT_TRUE(g_strReceived.isEmpty());
        EXPECT_TRUE(m_port.writes.empty()); // posted, as WM_SEND_COMMAND
        EXPECT_EQ(store.RowCount(), all ? 0 : 1);
        EXPECT_EQ(g_nRecordCount, all ? 0 : 1);
        EXPECT_EQ(g_nReadMode, all ? READ_IDLE : READ_REALTIME);
        Drain();
        ASSERT_EQ(m_port.writes.size(), 1u);
        EXPECT_TRUE(m_port.writes[0].bufferEmpty);
        m_port.writes.clear();
    }
}

// A lead byte an earlier session left in the buffer does not reach into the new one's first
// answer.
TEST_F(MeterSessionTest, ANewSessionStartsOnAnEmptyBuffer) {
    m_session.reset();
    g_strReceived = "\xB2";
    m_session = std::make_unique<CMeterSession>(LoadMainTexts(LANG_EN_GENERIC), LANG_EN_GENERIC,
                                                nullptr, &m_port);
    EXPECT_TRUE(g_strReceived.isEmpty());
    QSignalSpy deletions(m_session.get(), &CMeterSession::DeletionDone);
    (void)m_session->DeleteAll();
    Drain();
    Receive("E");
    Drain();
    EXPECT_EQ(deletions.count(), 1);
}

class MeterSessionLibrary : public MeterSessionTest {
protected:
    void SetUp() override {
        MeterSessionTest::SetUp();
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(m_library.Open(m_dir.filePath(QStringLiteral("library.sqlite"))));
        m_session->AttachLibrary(m_library);
    }
    void TearDown() override { MeterSessionTest::TearDown(); }

    QTemporaryDir m_dir;
    library::CResultsLibrary m_library;
};

// A download's records are handed to the recorder as each reply is parsed: they reach the
// library while the download still runs, and its end writes at once.
TEST_F(MeterSessionLibrary, RecordsReachTheLibraryAsTheyArrive) {
    QSignalSpy done(m_session.get(), &CMeterSession::HistoryDone);
    m_session->StartDownload();
    Drain();
    Receive(RecordReply("12/11/27 05:29:50"));
    Drain();
    ASSERT_TRUE(m_session->Link().ReadingHistory());
    ASSERT_EQ(m_session->Store().RowCount(), 1);
    library::CLibraryRecorder* recorder = m_session->Recorder();
    ASSERT_NE(recorder, nullptr);
    QDeadlineTimer deadline(10000);
    while (m_library.RecordCount() < 1 && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(m_library.RecordCount(), 1);
    ASSERT_TRUE(recorder->RecordId(0).has_value());
    std::vector<library::Source> sources;
    ASSERT_TRUE(m_library.SourcesOf(*recorder->RecordId(0), &sources));
    ASSERT_EQ(sources.size(), 1u);
    EXPECT_EQ(sources[0].kind, library::SourceKind::HistoryDownload);

    Receive(RecordReply("12/11/28 06:00:01"));
    Receive(protocol::HistoryEndMarker() + "$");
    Drain();
    EXPECT_EQ(done.count(), 1);
    EXPECT_EQ(recorder->PendingCount(), 0); // written at the end, without the flush delay
    EXPECT_EQ(m_library.RecordCount(), 2);
}

} // namespace

#pragma once
// The whole program as a person meets it: the application with its main window, link
// controller, tabbed view and both pages, in English, with the meter simulator on a
// pseudo-terminal named as the user's port. Message boxes, file dialogs, the print dialog and
// the main window's modal dialogs are scripted; the link's long timers are driven by hand.
#include "app/ui/CMainFrame.h"
#include "app/ui/CPM3200_ProjectApp.h"
#include "app/ui/CPM3200_ProjectView.h"
#include "app/ui/CommandLine.h"
#include "app/ui/ScopedLanguage.h"
#include "common/FileDialogSeam.h"
#include "common/MessageBoxSeam.h"
#include "common/MessageTexts.h"
#include "common/ProgramState.h"
#include "data/ui/CPage1.h"
#include "graph/ui/CPage2.h"
#include "link/CLinkController.h"
#include "print/ui/PrintDialogSeam.h"
#include "serial/CComPort.h"
#include "session/CMeterSession.h"
#include "text/GbkCodec.h"

#include <MeterSim.h>

#include "ScriptedSeams.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <deque>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace e2e {

// Processes events until `done` holds or `ms` have passed; returns done().
inline bool WaitUntil(const std::function<bool()>& done, int ms = 20000) {
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

inline void Drain() {
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

// The cells of a table as UTF-8 texts, row by row.
using Table = std::vector<std::vector<std::string>>;

inline Table TableOf(const CRecordStore& store) {
    Table t;
    for (int r = 0; r < store.RowCount(); ++r) {
        std::vector<std::string> row;
        for (int c = 0; c < store.ColumnCount(); ++c)
            row.push_back(gbk::ToUnicode(store.CellText(r, c)).toStdString());
        t.push_back(row);
    }
    return t;
}

class ProgramFixture : public ::testing::Test {
protected:
    // The simulator's options; tests that need another meter override it.
    virtual metersim::Options SimOptions() const {
        metersim::Options o;
        o.records = 5;
        o.seed = 7;
        return o;
    }

    // The devices the user names on the command line; discovery probes only these.
    virtual QStringList NamedPorts() const { return {m_sim->PortPath()}; }

    void SetUp() override {
        g_bFirstShow = true;
        g_bConnected = false;
        g_bLinkBusy = false;
        g_bParaFileShown = false;
        g_nReadMode = READ_IDLE;
        g_nRecordCount = 0;
        g_strReceived.clear();
        ASSERT_TRUE(m_dir.isValid());
        // Each test has a data directory, and so a results library and profiles, of its own.
        ASSERT_TRUE(m_dataHome.isValid());
        m_previousDataHome = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", m_dataHome.path().toLocal8Bit());
        m_language.emplace("1");

        m_sim = std::make_unique<metersim::MeterSimulator>(SimOptions());
        QString error;
        ASSERT_TRUE(m_sim->Start(&error)) << error.toStdString();

        m_previousPrint = SetPrintDialogHandler([this](QPrinter& printer, QWidget*) {
            ++m_printDialogs;
            return m_onPrintDialog ? m_onPrintDialog(printer) : false;
        });

        // The meter's device as the user names it on the command line.
        m_previousPorts = UserNamedPorts();
        SetUserNamedPorts(NamedPorts());
        m_app = std::make_unique<CPM3200_ProjectApp>();
        ASSERT_TRUE(m_app->InitInstance());
        m_frame = m_app->MainFrame();
        m_link = m_frame->LinkController();
        ASSERT_NE(m_link, nullptr);
        ASSERT_EQ(m_link->ExplicitPorts(), NamedPorts());
        // Only the simulators are probed, never a serial port of the machine.
        m_link->SetPortSources({NamedPorts(), QString(), false});
        m_link->SetManualTimers(true);

        CMainFrame::Services& s = m_frame->GetServices();
        s.quit = [this] { ++m_quits; };
        s.openUrl = [this](const QUrl& url) {
            m_opened.push_back(url);
            return true;
        };
        s.runDialog = [this](QDialog& dialog) {
            m_dialogs.push_back(dialog.metaObject()->className());
            return m_onDialog ? m_onDialog(dialog) : int(QDialog::Rejected);
        };
        QObject::connect(m_frame, &CMainFrame::StatusTextShown, m_frame,
                         [this](const QByteArray& text) { m_status.push_back(text); });

        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_frame, 10000));
        // The pages now instead of after the view's half second.
        m_app->View()->OnTimer(IDT_PAGE_CREATION);
        ASSERT_NE(g_pPage1, nullptr);
        ASSERT_NE(g_pPage2, nullptr);
        Drain();
    }

    void TearDown() override {
        m_app.reset();
        m_sim.reset();
        SetUserNamedPorts(m_previousPorts);
        SetPrintDialogHandler(m_previousPrint);
        m_language.reset();
        g_bConnected = false;
        g_bLinkBusy = false;
        g_bParaFileShown = false;
        g_nReadMode = READ_IDLE;
        g_nRecordCount = 0;
        g_strReceived.clear();
        qputenv("XDG_DATA_HOME", m_previousDataHome);
    }

    const CMainTexts& Texts() const { return m_frame->Texts(); }
    const CPageTexts& PageTexts() const { return g_pPage1->PageTexts(); }
    CRecordStore& Store() const { return g_pPage1->Store(); }
    QTabBar* Tabs() const { return m_app->View()->TabBar(); }
    QString Path(const QString& name) const { return m_dir.filePath(name); }

    std::vector<QString> TabTitles() const {
        std::vector<QString> titles;
        for (int i = 0; i < Tabs()->count(); ++i)
            titles.push_back(Tabs()->tabText(i));
        return titles;
    }

    // The boxes shown with this text so far.
    int BoxesWith(const QByteArray& gbkText) const {
        int n = 0;
        for (const MessageBoxRequest& b : m_boxes)
            n += b.text == gbk::ToUnicode(gbkText) ? 1 : 0;
        return n;
    }

    // Link, and wait until the discovery has ended; the debounce second is then driven over.
    bool Connect() {
        m_frame->OnLink();
        const bool up = WaitUntil([this] { return !m_link->IsDiscovering() && g_bConnected; });
        m_link->OnTimer(IDT_LINK_DEBOUNCE);
        Drain();
        return up;
    }

    // Read history, and wait until the download has ended and every reply is parsed.
    bool Download() {
        m_frame->OnReadHistory();
        const bool ended = WaitUntil([this] {
            return !m_link->ReadingHistory() && m_frame->Session().Parser().Pending() == 0 &&
                   Store().PublishedRowCount() == Store().RowCount();
        });
        Drain();
        return ended;
    }

    // Every record the meter stores, as the history download lists it.
    Table ExpectedHistoryTable() const { return ExpectedHistoryTable(*m_sim); }
    static Table ExpectedHistoryTable(const metersim::MeterSimulator& meter) {
        Table t;
        int number = 0;
        for (const metersim::StoredRecord& rec : meter.Records()) {
            if (rec.time.startsWith("00/00/00"))
                continue; // an empty slot gives no row
            QByteArray linear = rec.linear;
            if (linear.startsWith('0'))
                linear.remove(0, 1); // the history rows drop a leading zero
            t.push_back({std::to_string(++number), std::to_string(rec.wavelengthNm),
                         linear.toStdString(), rec.log.toStdString(),
                         ("20" + rec.time).toStdString(), ""});
        }
        return t;
    }

    QTemporaryDir m_dir;
    QTemporaryDir m_dataHome;
    QByteArray m_previousDataHome;
    std::optional<ScopedLanguage> m_language;
    std::unique_ptr<metersim::MeterSimulator> m_sim;
    std::unique_ptr<CPM3200_ProjectApp> m_app;
    CMainFrame* m_frame = nullptr;
    CLinkController* m_link = nullptr;

    PrintDialogHandler m_previousPrint;
    QStringList m_previousPorts;

    testsupport::ScriptedBoxes m_scriptedBoxes; // questions answered No unless scripted
    testsupport::ScriptedFileDialogs m_scriptedFiles;
    std::vector<MessageBoxRequest>& m_boxes = m_scriptedBoxes.boxes;
    std::deque<MsgAnswer>& m_answers = m_scriptedBoxes.answers;
    std::vector<FileDialogRequest>& m_fileRequests = m_scriptedFiles.requests;
    std::deque<FileDialogResult>& m_fileAnswers = m_scriptedFiles.answers;
    int m_printDialogs = 0;
    std::function<bool(QPrinter&)> m_onPrintDialog;
    std::vector<std::string> m_dialogs;
    std::function<int(QDialog&)> m_onDialog;
    std::vector<QUrl> m_opened;
    int m_quits = 0;
    std::vector<QByteArray> m_status;
};

} // namespace e2e

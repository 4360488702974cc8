#pragma once
// A main window built in the language of a test's own config.ini, with recording services,
// hooks and message boxes.
#include "app/ui/CMainFrame.h"
#include "app/ui/ScopedLanguage.h"
#include "common/MessageBoxSeam.h"
#include "common/ProgramState.h"

#include "ScriptedSeams.h"

#include <QApplication>
#include <QDialog>
#include <QUrl>
#include <deque>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class FrameFixture : public ::testing::Test {
public:
    void SetUp() override {
        g_bFirstShow = true;
        g_bConnected = false;
        g_bParaFileShown = false;
        g_nReadMode = READ_IDLE;
    }
    void TearDown() override {
        m_frame.reset();
        m_language.reset();
        g_bConnected = false;
        g_bParaFileShown = false;
        g_nReadMode = READ_IDLE;
    }

    CMainFrame::Services Recorders() {
        CMainFrame::Services s;
        s.closePort = [this] { ++m_portCloses; };
        s.quit = [this] { ++m_quits; };
        s.openUrl = [this](const QUrl& url) {
            m_opened.push_back(url);
            return m_openSucceeds;
        };
        s.runDialog = [this](QDialog& dialog) {
            m_dialogs.push_back(dialog.metaObject()->className());
            return m_onDialog ? m_onDialog(dialog) : int(QDialog::Rejected);
        };
        s.programDir = [this] { return m_programDir; };
        s.clockWriter = [this](const QByteArray& c) { m_written.push_back(c); };
        return s;
    }

    // Builds the window for a language value (null: no config.ini).
    CMainFrame& Make(const char* language) {
        m_frame.reset();
        m_language.emplace(language);
        m_programDir = m_language->Dir();
        m_frame = std::make_unique<CMainFrame>(nullptr, Recorders());
        CMainFrame::Hooks& h = m_frame->GetHooks();
        h.readHistory = [this] { ++m_calls["readHistory"]; };
        h.deleteAll = [this] { ++m_calls["deleteAll"]; };
        h.deleteSelected = [this] { ++m_calls["deleteSelected"]; };
        h.link = [this] { ++m_calls["link"]; };
        h.print = [this] { ++m_calls["print"]; };
        h.isReadingHistory = [this] { return m_readingHistory; };
        h.pageMessage = [this](PrivateMessage m) { m_pageMessages.push_back(m); };
        return *m_frame;
    }

    static void Settle() {
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
    }

    std::optional<ScopedLanguage> m_language;
    std::unique_ptr<CMainFrame> m_frame;
    testsupport::ScriptedBoxes m_scriptedBoxes; // questions answered No unless scripted
    std::vector<MessageBoxRequest>& m_boxes = m_scriptedBoxes.boxes;
    std::deque<MsgAnswer>& m_answers = m_scriptedBoxes.answers;
    int m_portCloses = 0;
    int m_quits = 0;
    std::vector<QUrl> m_opened;
    bool m_openSucceeds = true;
    std::vector<std::string> m_dialogs;
    std::function<int(QDialog&)> m_onDialog;
    QString m_programDir;
    std::vector<QByteArray> m_written;
    std::map<std::string, int> m_calls;
    bool m_readingHistory = false;
    std::vector<PrivateMessage> m_pageMessages;
};

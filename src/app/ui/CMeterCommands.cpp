#include "app/ui/CMeterCommands.h"

#include "app/ui/CPM3200_ProjectView.h"
#include "common/MessageTexts.h"
#include "common/ProgramState.h"
#include "data/Records.h"
#include "data/ui/CPage1.h"
#include "graph/ui/CPage2.h"
#include "link/CLinkController.h"
#include "link/Protocol.h"
#include "text/GbkCodec.h"

#include <QTabBar>
#include <numeric>
#include <vector>

CMeterCommands::CMeterCommands(CLinkController& link, const CMainTexts& texts, Box box)
    : m_link(link), m_texts(texts), m_box(std::move(box)) {}

void CMeterCommands::ReadHistory() {
    m_link.SetReadingHistory(true);
    PostClearChart();
    m_link.PostStatusText(m_texts.m_strReceivingHistory);
    g_nReadMode = READ_HISTORY;
    g_nRecordCount = 0;
    m_link.ClearReceived();

    // The tab strip ends with the one tab of history data.
    if (g_pView) {
        QTabBar* tabs = g_pView->TabBar();
        tabs->setCurrentIndex(0);
        tabs->removeTab(0);
        tabs->insertTab(0, gbk::ToUnicode(m_texts.m_strTabHistory));
        tabs->removeTab(1);
    }
    if (g_pPage1) {
        g_pPage1->ApplyDownloadLayout();
        g_pPage1->Files().SetRowsKind(READ_HISTORY);
    }
    if (g_pPage1)
        g_pPage1->show();
    if (g_pPage2)
        g_pPage2->hide();

    m_link.PostSendCommand(protocol::HistoryCommand());
}

bool CMeterCommands::NothingToDelete() {
    if (g_nRecordCount != 0)
        return false;
    m_box(m_texts.m_strNothingToDelete, false);
    g_nReadMode = READ_IDLE;
    return true;
}

bool CMeterCommands::Guarded(std::span<const int> rows) {
    if (!m_guard)
        return true;
    const DeleteGuardResult result = m_guard(rows);
    if (result.outcome)
        return true;
    m_box(result.gbkMessage, false);
    return false;
}

void CMeterCommands::DeleteAll() {
    if (NothingToDelete())
        return;
    if (m_box(m_texts.m_strAskDeleteAll, true) != MsgAnswer::Yes)
        return;
    std::vector<int> rows(static_cast<size_t>(g_pPage1 ? g_pPage1->Store().RowCount() : 0));
    std::iota(rows.begin(), rows.end(), 0);
    if (!Guarded(rows))
        return;
    m_link.PostSendCommand(protocol::DeleteAllCommand());
    if (g_pPage1)
        g_pPage1->Store().DeleteAllRows();
    g_nReadMode = READ_IDLE;
    g_nRecordCount = 0;
    m_link.ClearReceived();
}

void CMeterCommands::DeleteSelected() {
    if (NothingToDelete())
        return;
    const int rows = g_pPage1 ? g_pPage1->Store().RowCount() : 0;
    const int row = g_pPage1 ? g_pPage1->GetCurRow() : -1;
    // The current row stays where it was when rows go; one past the end names no record.
    if (row < 0 || row >= rows) {
        m_box(m_texts.m_strSelectItem, false);
        return;
    }
    const QByteArray number = g_pPage1->Store().CellText(row, COL_NO);
    const QByteArray question = m_texts.m_strAskDeleteItem + number + " ?";
    const QByteArray command = protocol::DeleteOneCommand(row);
    if (m_box(question, true) != MsgAnswer::Yes)
        return;
    // The question's nested event loop may have changed the list.
    if (g_pPage1 && row < g_pPage1->Store().RowCount()) {
        const int rows[] = {row};
        if (!Guarded(rows))
            return;
    }
    m_link.PostSendCommand(command);
    // The question's nested event loop may have changed the list: delete the row asked about
    // only if it is still there.
    if (g_pPage1 && row < g_pPage1->Store().RowCount())
        g_pPage1->Store().DeleteRow(row);
    g_nReadMode = READ_REALTIME;
    if (--g_nRecordCount <= 0) {
        g_nRecordCount = 0;
        g_nReadMode = READ_IDLE;
    }
    m_link.ClearReceived();
}

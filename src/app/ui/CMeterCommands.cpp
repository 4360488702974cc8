#include "app/ui/CMeterCommands.h"

#include "app/ui/CPM3200_ProjectView.h"
#include "common/MessageTexts.h"
#include "common/ProgramState.h"
#include "data/Records.h"
#include "data/ui/CPage1.h"
#include "graph/ui/CPage2.h"
#include "library/LibraryTexts.h"
#include "session/CMeterSession.h"
#include "text/GbkCodec.h"

#include <QTabBar>

CMeterCommands::CMeterCommands(CMeterSession& session, const CMainTexts& texts, Box box)
    : m_session(session), m_texts(texts), m_box(std::move(box)) {}

void CMeterCommands::ReadHistory() {
    PostClearChart();
    m_session.Link().PostStatusText(m_texts.m_strReceivingHistory);
    m_session.StartDownload();

    // The tab strip ends with the one tab of history data.
    if (g_pView) {
        QTabBar* tabs = g_pView->TabBar();
        tabs->setCurrentIndex(0);
        tabs->removeTab(0);
        tabs->insertTab(0, gbk::ToUnicode(m_texts.m_strTabHistory));
        tabs->removeTab(1);
    }
    // The session gave the store the download's columns.
    if (g_pPage1) {
        g_pPage1->Files().SetRowsKind(READ_HISTORY);
        g_pPage1->show();
    }
    if (g_pPage2)
        g_pPage2->hide();
}

bool CMeterCommands::NothingToDelete() {
    if (g_nRecordCount != 0)
        return false;
    m_box(m_texts.m_strNothingToDelete, false);
    m_session.GoIdle();
    return true;
}

bool CMeterCommands::Done(const Outcome& outcome) {
    if (outcome)
        return true;
    m_box(m_refusalText ? m_refusalText(outcome) : gbk::FromUnicode(outcome.Detail()), false);
    return false;
}

void CMeterCommands::DeleteAll() {
    if (NothingToDelete())
        return;
    if (m_box(m_texts.m_strAskDeleteAll, true) != MsgAnswer::Yes)
        return;
    // The meter's records are not in the results library unless they were downloaded: the
    // user may download them first (and delete afterwards).
    if (!m_session.DownloadedSinceLink()) {
        const QString ask = library::LoadLibraryTexts(m_session.Language()).deleteAllNotDownloaded;
        if (m_box(gbk::FromUnicode(ask), true) == MsgAnswer::Yes) {
            ReadHistory();
            return;
        }
    }
    Done(m_session.DeleteAll());
}

void CMeterCommands::DeleteSelected() {
    if (NothingToDelete())
        return;
    const CRecordStore& store = m_session.Store();
    const int rows = store.RowCount();
    const int row = g_pPage1 ? g_pPage1->GetCurRow() : -1;
    // The current row stays where it was when rows go; one past the end names no record.
    if (row < 0 || row >= rows) {
        m_box(m_texts.m_strSelectItem, false);
        return;
    }
    const QByteArray number = store.CellText(row, COL_NO);
    const QByteArray question = m_texts.m_strAskDeleteItem + number + " ?";
    if (m_box(question, true) != MsgAnswer::Yes)
        return;
    // The question's nested event loop may have changed the list: the session deletes the row
    // asked about only if it is still there.
    Done(m_session.DeleteRecord(row));
}

#include "app/ui/CMeterCommands.h"

#include "app/ui/CPM3200_ProjectView.h"
#include "common/MessageTexts.h"
#include "common/ProgramState.h"
#include "data/Records.h"
#include "data/ui/CPage1.h"
#include "graph/ui/CPage2.h" // PostClearChart
#include "session/CMeterSession.h"
#include "text/GbkCodec.h"

CMeterCommands::CMeterCommands(CMeterSession& session, const CMainTexts& texts, Box box,
                               Windows windows)
    : m_session(session), m_texts(texts), m_box(std::move(box)), m_windows(std::move(windows)) {}

void CMeterCommands::ReadHistory() {
    PostClearChart();
    m_session.Link().PostStatusText(m_texts.m_strReceivingHistory);
    m_session.StartDownload();

    // The tab strip ends with the one tab of history data; the session gave the store the
    // download's columns.
    if (CPM3200_ProjectView* view = m_windows.view ? m_windows.view() : nullptr)
        view->ShowHistoryList(gbk::ToUnicode(m_texts.m_strTabHistory));
    if (CPage1* page = TextPage()) {
        page->Files().SetRowsKind(READ_HISTORY);
        page->show();
    }
}

CPage1* CMeterCommands::TextPage() const {
    return m_windows.textPage ? m_windows.textPage() : nullptr;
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
    Done(m_session.DeleteAll());
}

void CMeterCommands::DeleteSelected() {
    if (NothingToDelete())
        return;
    const CRecordStore& store = m_session.Store();
    const int rows = store.RowCount();
    const CPage1* page = TextPage();
    const int row = page ? page->GetCurRow() : -1;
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

bool CMeterCommands::ShowAsHistory(std::span<const library::LibraryRecord> records) {
    CPage1* page = TextPage();
    if (!page)
        return false;
    // As a history download shows them: the history tab alone, the download's columns, history
    // mode; so Save, Export and Print work on them as after a download.
    g_bParaFileShown = false;
    m_session.ShowLibraryRecords(records);
    ::PostClearChart();
    if (CPM3200_ProjectView* view = m_windows.view ? m_windows.view() : nullptr)
        view->ShowHistoryList(gbk::ToUnicode(m_texts.m_strTabHistory));
    page->show();
    return true;
}

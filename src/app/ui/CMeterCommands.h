#pragma once
// The main window's commands that talk to the meter, after the window's refusals have passed:
// Read history, Delete all and Delete selected. Each prepares the text data page, the tab strip
// and the graphic data page for what the meter will answer, sets the read mode, and hands the
// command line to the link controller (posted, as WM_SEND_COMMAND).
//
// The pages and the view are reached through g_pPage1, g_pPage2 and g_pView; one that does not
// exist yet (the pages come half a second after the window) is left out. A command on an empty
// list is refused with its message.
//
// Thread ownership: UI thread only.
#include "common/MessageBoxSeam.h"

#include <QByteArray>
#include <functional>

class CLinkController;
struct CMainTexts;

class CMeterCommands {
public:
    // Shows a box of the main window (caption m_strCaption): OK, or Yes and No when asked.
    using Box = std::function<MsgAnswer(const QByteArray& gbkText, bool question)>;

    // All three must outlive the commands.
    CMeterCommands(CLinkController& link, const CMainTexts& texts, Box box);

    // The history download: the download starts, the graph is cleared, the list takes the
    // download columns under the one tab of history data, and "H\r" goes to the meter.
    void ReadHistory();
    // Deletes every record in the meter ("E A\r") and the list, after the question.
    void DeleteAll();
    // Deletes the record at the position of the list's current row ("E nnnn\r") and that row,
    // after the question that names the row's number. A current row outside the list counts as
    // none (nothing is sent).
    void DeleteSelected();

private:
    // g_nRecordCount is 0: tells so and leaves the read mode idle. True when refused.
    bool NothingToDelete();

    CLinkController& m_link;
    const CMainTexts& m_texts;
    Box m_box;
};

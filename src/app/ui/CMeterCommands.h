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
#include "common/Outcome.h"

#include <QByteArray>
#include <functional>
#include <span>

class CLinkController;
struct CMainTexts;

class CMeterCommands {
public:
    // Shows a box of the main window (caption m_strCaption): OK, or Yes and No when asked.
    using Box = std::function<MsgAnswer(const QByteArray& gbkText, bool question)>;

    // Runs after the user said Yes to a delete and before its command is sent, with the list
    // rows the command removes (every row for Delete all). A failure stops the command: nothing
    // is sent and nothing removed, and the box shows the failure text.
    struct DeleteGuardResult {
        Outcome outcome;
        QByteArray gbkMessage; // shown when the outcome is a failure
    };
    using DeleteGuard = std::function<DeleteGuardResult(std::span<const int> rows)>;

    // All three must outlive the commands.
    CMeterCommands(CLinkController& link, const CMainTexts& texts, Box box);

    // Without a guard the commands are sent at once.
    void SetDeleteGuard(DeleteGuard guard) { m_guard = std::move(guard); }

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
    // The guard let the command go (or there is none). False: the box told why.
    bool Guarded(std::span<const int> rows);

    CLinkController& m_link;
    const CMainTexts& m_texts;
    Box m_box;
    DeleteGuard m_guard;
};

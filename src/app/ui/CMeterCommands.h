#pragma once
// The main window's commands that talk to the meter, after the window's refusals have passed:
// Read history, Delete all and Delete selected. Each asks what the window asks, prepares the tab
// strip and the pages for what the meter will answer, and has the meter session carry out the
// command (the read mode, the record count, the receive buffer, the store and the library).
// Library records shown as a history list take the same tab strip and pages as a download.
//
// The text data page and the tabbed view are asked of the main window when a command runs; one
// that does not exist yet (the pages come half a second after the window) is left out. A
// command on an empty list is refused with its message.
//
// Thread ownership: UI thread only.
#include "base/Outcome.h"
#include "common/MessageBoxSeam.h"

#include <QByteArray>
#include <functional>
#include <span>

class CMeterSession;
class CPage1;
namespace library {
struct LibraryRecord;
}
class CPM3200_ProjectView;
struct CMainTexts;

class CMeterCommands {
public:
    // Shows a box of the main window (caption m_strCaption): OK, or Yes and No when asked.
    using Box = std::function<MsgAnswer(const QByteArray& gbkText, bool question)>;

    // The text of the box that tells why the session refused a delete (its library could not
    // keep the records first): nothing is sent and nothing removed.
    using RefusalText = std::function<QByteArray(const Outcome& refusal)>;

    // The text data page and the tabbed view of the window, each null while it does not exist.
    struct Windows {
        std::function<CPage1*()> textPage;
        std::function<CPM3200_ProjectView*()> view;
    };

    // The session and the texts must outlive the commands.
    CMeterCommands(CMeterSession& session, const CMainTexts& texts, Box box, Windows windows);

    // Without it the refusal's own detail is shown.
    void SetRefusalText(RefusalText text) { m_refusalText = std::move(text); }

    // The history download: the download starts, the graph is cleared, the list takes the
    // download columns under the one tab of history data, and "H\r" goes to the meter.
    void ReadHistory();
    // Deletes every record in the meter ("E A\r") and the list, after the question.
    void DeleteAll();
    // Deletes the record at the position of the list's current row ("E nnnn\r") and that row,
    // after the question that names the row's number. A current row outside the list counts as
    // none (nothing is sent).
    void DeleteSelected();

    // Shows these library records in the text data page as a history download lists them: the
    // history tab alone, the download's columns, history mode; so Save, Export and Print work on
    // them as after a download. False when the page does not exist yet.
    bool ShowAsHistory(std::span<const library::LibraryRecord> records);

private:
    // g_nRecordCount is 0: tells so and leaves the read mode idle. True when refused.
    bool NothingToDelete();
    CPage1* TextPage() const;
    // The session carried out the delete. False: the box told why not.
    bool Done(const Outcome& outcome);

    CMeterSession& m_session;
    const CMainTexts& m_texts;
    Box m_box;
    Windows m_windows;
    RefusalText m_refusalText;
};

#pragma once
// The message box and file dialog seams answered by a script: each object installs its handler
// for its lifetime (restoring the one before), records every request and answers from its
// queue. UI thread only.
#include "common/FileDialogSeam.h"
#include "common/MessageBoxSeam.h"

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace testsupport {

class ScriptedBoxes {
public:
    ScriptedBoxes();
    ~ScriptedBoxes();
    ScriptedBoxes(const ScriptedBoxes&) = delete;
    ScriptedBoxes& operator=(const ScriptedBoxes&) = delete;

    // The texts of the boxes shown so far, in order.
    std::vector<std::string> Texts() const;

    std::vector<MessageBoxRequest> boxes;
    // Answered in order; when none is left, an OK box gets Ok and a question `question`.
    std::deque<MsgAnswer> answers;
    MsgAnswer question = MsgAnswer::No;
    // Runs while "the box is open" (a nested event loop, say), before the answer.
    std::function<void(const MessageBoxRequest&)> whileOpen;

private:
    MessageBoxHandler m_previous;
};

class ScriptedFileDialogs {
public:
    ScriptedFileDialogs();
    ~ScriptedFileDialogs();
    ScriptedFileDialogs(const ScriptedFileDialogs&) = delete;
    ScriptedFileDialogs& operator=(const ScriptedFileDialogs&) = delete;

    // The next dialog chooses this file (with this filter index), or is cancelled.
    void Choose(const QString& path, int filter = 0);
    void Cancel();

    std::vector<FileDialogRequest> requests;
    // Answered in order; when none is left the dialog is cancelled.
    std::deque<FileDialogResult> answers;

private:
    FileDialogHandler m_previous;
};

} // namespace testsupport

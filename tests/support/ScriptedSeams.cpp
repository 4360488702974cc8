/*
 * Each object swaps its own lambda in as the handler and keeps the one it displaced, which its
 * destructor puts back. The lambdas capture `this`, so objects of one kind that overlap must be
 * destroyed in reverse order of creation, or the handler of a dead object is reinstalled.
 */
#include "ScriptedSeams.h"

namespace testsupport {

ScriptedBoxes::ScriptedBoxes() {
    m_previous = SetMessageBoxHandler([this](const MessageBoxRequest& request) {
        boxes.push_back(request);
        // Runs before the queue is looked at, so the callback can still push the answer to this
        // very box.
        if (whileOpen)
            whileOpen(request);
        if (answers.empty())
            return request.buttons == MsgButtons::YesNo ? question : MsgAnswer::Ok;
        const MsgAnswer answer = answers.front();
        answers.pop_front();
        return answer;
    });
}

ScriptedBoxes::~ScriptedBoxes() {
    SetMessageBoxHandler(std::move(m_previous));
}

std::vector<std::string> ScriptedBoxes::Texts() const {
    std::vector<std::string> out;
    for (const MessageBoxRequest& request : boxes)
        out.push_back(request.text.toStdString());
    return out;
}

ScriptedFileDialogs::ScriptedFileDialogs() {
    m_previous = SetFileDialogHandler([this](const FileDialogRequest& request) {
        requests.push_back(request);
        // A default-constructed result stands for a cancelled dialog, the same value Cancel()
        // queues.
        if (answers.empty())
            return FileDialogResult{};
        const FileDialogResult answer = answers.front();
        answers.pop_front();
        return answer;
    });
}

ScriptedFileDialogs::~ScriptedFileDialogs() {
    SetFileDialogHandler(std::move(m_previous));
}

void ScriptedFileDialogs::Choose(const QString& path, int filter) {
    answers.push_back(FileDialogResult{true, path, filter});
}

void ScriptedFileDialogs::Cancel() {
    answers.push_back(FileDialogResult{});
}

} // namespace testsupport

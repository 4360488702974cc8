#include "common/FileDialogSeam.h"

#include <utility>

namespace {
FileDialogHandler& Handler() {
    static FileDialogHandler handler;
    return handler;
}
} // namespace

FileDialogHandler SetFileDialogHandler(FileDialogHandler handler) {
    return std::exchange(Handler(), std::move(handler));
}

FileDialogResult ShowFileDialog(const FileDialogRequest& request) {
    if (Handler())
        return Handler()(request);
    return FileDialogResult{};
}

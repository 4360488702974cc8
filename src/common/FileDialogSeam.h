#pragma once
// The seam for the open and save file dialogs, like the message box seam: the program installs
// a handler showing QFileDialog, tests install a scripted one. UI thread only.
#include <QString>
#include <QStringList>
#include <functional>

class QObject;

struct FileDialogRequest {
    enum class Mode { Open, Save };
    Mode mode = Mode::Open;
    QStringList filters;           // entries as shown, e.g. " (*.ref)" or "Excel (*.xlsx)"
    bool confirmOverwrite = false; // ask before replacing an existing file
    QObject* owner = nullptr;
};

struct FileDialogResult {
    bool accepted = false;
    QString path;        // the full path the user chose
    int filterIndex = 0; // index into the request's filters of the entry chosen
};

using FileDialogHandler = std::function<FileDialogResult(const FileDialogRequest&)>;

FileDialogHandler SetFileDialogHandler(FileDialogHandler handler);

// Without a handler the dialog counts as cancelled.
FileDialogResult ShowFileDialog(const FileDialogRequest& request);

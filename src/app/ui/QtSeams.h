#pragma once
// The real handlers of the message box and file dialog seams: QMessageBox and QFileDialog.
// UI thread only.
#include "common/FileDialogSeam.h"
#include "common/MessageBoxSeam.h"

// Installs both handlers (the program does this once at start-up).
void InstallQtSeams();

MsgAnswer ShowQtMessageBox(const MessageBoxRequest& request);
FileDialogResult ShowQtFileDialog(const FileDialogRequest& request);

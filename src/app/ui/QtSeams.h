#pragma once
// The real handlers of the message box and file dialog seams (QMessageBox, QFileDialog), and
// the installation of every real seam handler, the print dialog and preview included.
// UI thread only.
#include "common/FileDialogSeam.h"
#include "common/MessageBoxSeam.h"

// Installs the real handlers of all seams (the program does this once at start-up).
void InstallQtSeams();

MsgAnswer ShowQtMessageBox(const MessageBoxRequest& request);
FileDialogResult ShowQtFileDialog(const FileDialogRequest& request);

#pragma once
// The main window's effects on the world outside it: closing the port, ending the program,
// opening files on the desktop, running modal dialogs, writing the clock command, finding the
// results library. Tests replace them. UI thread only.
#include "dialogs/ui/CDialogSetTime.h"

#include <QString>
#include <functional>

class QDialog;
class QUrl;

struct FrameServices {
    std::function<void()> closePort;          // g_comPort.Close()
    std::function<void()> quit;               // ends the event loop
    std::function<bool(const QUrl&)> openUrl; // the desktop opens a file or folder
    std::function<int(QDialog&)> runDialog;   // runs a dialog modally
    std::function<QString()> programDir;      // the directory of the running program
    CDialogSetTime::Writer clockWriter;       // where the clock dialog writes its command
    std::function<QString()> libraryPath;     // the results library's file
};

// The real ones.
FrameServices RealFrameServices();

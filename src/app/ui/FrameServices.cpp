#include "app/ui/FrameServices.h"

#include "library/ResultsLibrary.h"
#include "serial/CComPort.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QUrl>

FrameServices RealFrameServices() {
    FrameServices s;
    s.closePort = [] { g_comPort.Close(); };
    s.quit = [] { QCoreApplication::quit(); };
    s.openUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    s.runDialog = [](QDialog& dialog) { return dialog.exec(); };
    s.programDir = [] { return QCoreApplication::applicationDirPath(); };
    s.clockWriter = CDialogSetTime::PortWriter();
    s.libraryPath = [] { return library::CResultsLibrary::DefaultPath(); };
    return s;
}

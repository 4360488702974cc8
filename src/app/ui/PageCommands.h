#pragma once
// The main window's commands that the text data page carries out: its file commands, which the
// window posts to it, and the report. UI thread only.
#include "common/ProgramState.h"
#include "common/UiLanguage.h"

#include <QByteArray>

class CPage1;
class QWidget;

// WM_OPEN_DATA, WM_SAVE_DATA and WM_EXPORT_DATA: the page's Open, Save and Export. Other
// messages are ignored.
void SendPageMessage(CPage1& page, PrivateMessage message);

// Prints the page's list as the report under the report title (GBK); while the rows are judged
// by a pass/fail profile, its summary (in the window's language) follows the table.
void PrintPage(CPage1& page, const QByteArray& gbkReportTitle, UiLanguage language,
               QWidget* parent);

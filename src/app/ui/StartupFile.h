#pragma once
// The data file named on the command line (`pm3200 FILE`, as a file manager starts the program):
// opened once the window is up, as File > Open opens the file chosen in its dialog, with the
// same messages and the same keeping in the results library. UI thread only.
#include <QString>

class CMainFrame;

void OpenAtStart(CMainFrame& frame, const QString& path);

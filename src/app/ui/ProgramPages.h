#pragma once
// The program's two data pages for the tabbed view: the text data page, showing the store of
// the main window's meter session and hosting its reply parser, set up with the main window's
// texts and its clock result handling, and the graphic data page, which shows the file
// the text data page opened. UI thread only.
#include "app/ui/CPM3200_ProjectView.h"

PageFactories ProgramPageFactories();

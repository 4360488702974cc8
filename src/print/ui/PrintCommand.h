#pragma once
// The Print command of the main window and its print preview. UI thread only.
#include "data/TableSource.h"

#include <QByteArray>
#include <QStringList>

class QWidget;

// Prints the record list as the test report under the report title (GBK): the print dialog
// first (through the print dialog seam), nothing when the user cancels it. Does nothing, and
// shows nothing, while the text data page shows a system parameter file (g_bParaFileShown).
// `summaryLines`: the pass/fail summary printed after the table; null for none.
void RunPrintCommand(const ITableSource& list, const QByteArray& gbkReportTitle, QWidget* parent,
                     const QStringList* summaryLines = nullptr);

// Shows the same report in a print preview (through the print preview seam), from where it
// can be printed. The same refusal as the Print command.
void RunPrintPreviewCommand(const ITableSource& list, const QByteArray& gbkReportTitle,
                            QWidget* parent, const QStringList* summaryLines = nullptr);

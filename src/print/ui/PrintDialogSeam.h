#pragma once
// The seam for the print dialog and the print preview, like the message box seam: the program
// installs the real handlers (ShowQtPrintDialog, ShowQtPrintPreview), tests install scripted
// ones that set the printer up (for instance PDF output to a file) and answer. UI thread only.
#include <QString>
#include <functional>

class QPrinter;
class QWidget;

// Lets the user choose and set up the printer; true when the user accepted.
using PrintDialogHandler = std::function<bool(QPrinter& printer, QWidget* parent)>;

// Shows the pages that paint draws on the printer it is given, and lets the user print them.
using PrintPaintFunction = std::function<void(QPrinter* printer)>;
using PrintPreviewHandler =
    std::function<void(QPrinter& printer, const PrintPaintFunction& paint, QWidget* parent)>;

// Install a handler and return the previous one.
PrintDialogHandler SetPrintDialogHandler(PrintDialogHandler handler);
PrintPreviewHandler SetPrintPreviewHandler(PrintPreviewHandler handler);

// Without a handler the dialog counts as cancelled and the preview shows nothing (both leave
// a warning in the debug log).
bool ShowPrintDialog(QPrinter& printer, QWidget* parent);
void ShowPrintPreview(QPrinter& printer, const PrintPaintFunction& paint, QWidget* parent);

// The file the print dialog proposes for printing to a file: the whole document name (a dot in
// it is part of the name, not an extension) with ".pdf" appended, in `directory`; "print.pdf"
// when there is no document name. A path separator in the name becomes "_".
QString DefaultPdfFileName(const QString& docName, const QString& directory);

// The real handlers. The print dialog proposes DefaultPdfFileName in the user's current
// directory (the home directory when that lies outside it) and offers the printers and printing to
// a (PDF) file; page range, selection and current page are not offered because the report always
// prints whole.
bool ShowQtPrintDialog(QPrinter& printer, QWidget* parent);
void ShowQtPrintPreview(QPrinter& printer, const PrintPaintFunction& paint, QWidget* parent);

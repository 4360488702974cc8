/*
 * Runs the report through the print dialog or through a preview. In both cases a CPrintEngine and
 * a CPrintReport are built on the stack for a single run.
 */
#include "print/ui/PrintCommand.h"

#include "common/ProgramState.h"
#include "print/ui/CPrintEngine.h"
#include "print/ui/CPrintReport.h"
#include "print/ui/PrintDialogSeam.h"

#include <QPrinter>

void RunPrintCommand(const ITableSource& list, const QByteArray& gbkReportTitle, QWidget* parent,
                     const QStringList* summaryLines) {
    if (g_bParaFileShown)
        return;
    CPrintEngine engine;
    CPrintReport report(engine);
    report.Print(list, gbkReportTitle, parent, summaryLines);
}

void RunPrintPreviewCommand(const ITableSource& list, const QByteArray& gbkReportTitle,
                            QWidget* parent, const QStringList* summaryLines) {
    if (g_bParaFileShown)
        return;
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(PrintDocumentName());
    PrepareReportPrinter(printer);
    // The lambda holds references to the arguments, so a preview handler must not call it after
    // returning; ShowQtPrintPreview blocks until its dialog closes.
    ShowPrintPreview(
        printer,
        [&list, &gbkReportTitle, summaryLines](QPrinter* target) {
            if (!target)
                return;
            // A preview can request painting repeatedly, and one engine serves one job.
            CPrintEngine engine;
            CPrintReport report(engine);
            report.PrintOn(*target, list, gbkReportTitle, summaryLines);
        },
        parent);
}

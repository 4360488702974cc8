#include "print/ui/PrintDialogSeam.h"

#include <QDebug>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <utility>

namespace {
PrintDialogHandler& DialogHandler() {
    static PrintDialogHandler handler;
    return handler;
}
PrintPreviewHandler& PreviewHandler() {
    static PrintPreviewHandler handler;
    return handler;
}
} // namespace

PrintDialogHandler SetPrintDialogHandler(PrintDialogHandler handler) {
    return std::exchange(DialogHandler(), std::move(handler));
}

PrintPreviewHandler SetPrintPreviewHandler(PrintPreviewHandler handler) {
    return std::exchange(PreviewHandler(), std::move(handler));
}

bool ShowPrintDialog(QPrinter& printer, QWidget* parent) {
    if (DialogHandler())
        return DialogHandler()(printer, parent);
    qWarning() << "print dialog: no handler installed, counted as cancelled";
    return false;
}

void ShowPrintPreview(QPrinter& printer, const PrintPaintFunction& paint, QWidget* parent) {
    if (PreviewHandler()) {
        PreviewHandler()(printer, paint, parent);
        return;
    }
    qWarning() << "print preview: no handler installed";
}

bool ShowQtPrintDialog(QPrinter& printer, QWidget* parent) {
    QPrintDialog dialog(&printer, parent);
    dialog.setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintShowPageSize);
    return dialog.exec() == QDialog::Accepted;
}

void ShowQtPrintPreview(QPrinter& printer, const PrintPaintFunction& paint, QWidget* parent) {
    QPrintPreviewDialog dialog(&printer, parent);
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                     [&paint](QPrinter* target) { paint(target); });
    dialog.exec();
}

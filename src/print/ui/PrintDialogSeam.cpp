/*
 * Forwards print dialog and preview requests to the installed handlers, and provides Qt dialogs
 * that can serve as such handlers. Each handler sits in one program-wide slot without a lock,
 * empty until it is set. The Qt print dialog also gets an event filter that proposes a PDF path.
 */
#include "print/ui/PrintDialogSeam.h"

#include <QDebug>
#include <QDir>
#include <QEvent>
#include <QLineEdit>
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
// The directory of the proposed file: the current one when it lies in the home directory,
// else the home directory.
QString ProposedDirectory() {
    const QString home = QDir::homePath();
    const QString current = QDir::currentPath();
    // The trailing slash keeps siblings out: with home /home/a, the directory /home/ab does not
    // match /home/a/.
    const QString homePrefix = home.endsWith(QLatin1Char('/')) ? home : home + QLatin1Char('/');
    return current == home || current.startsWith(homePrefix) ? current : home;
}

// Fills the dialog's output file field each time the dialog is shown: the dialog fills it
// itself when it is shown, cutting the document name at its last dot.
class ProposedFileName : public QObject {
public:
    explicit ProposedFileName(const QPrinter& printer) : m_printer(printer) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // An output file already set on the printer is left alone.
        if (event->type() == QEvent::Show && m_printer.outputFileName().isEmpty()) {
            // The field is looked up by object name; a dialog without such a child simply gets no
            // proposal.
            if (auto* field = watched->findChild<QLineEdit*>(QStringLiteral("filename")))
                field->setText(DefaultPdfFileName(m_printer.docName(), ProposedDirectory()));
        }
        return QObject::eventFilter(watched, event);
    }

private:
    const QPrinter& m_printer;
};

} // namespace

QString DefaultPdfFileName(const QString& docName, const QString& directory) {
    QString name = docName.isEmpty() ? QStringLiteral("print") : docName;
    // Replaced before the path is joined, or a slash would point into another directory: "Test
    // 1.2/B" becomes "Test 1.2_B.pdf".
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    if (!name.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
        name += QLatin1String(".pdf");
    return QDir(directory).filePath(name);
}

PrintDialogHandler SetPrintDialogHandler(PrintDialogHandler handler) {
    // Returning the old handler lets a caller restore it later; an empty one uninstalls.
    return std::exchange(DialogHandler(), std::move(handler));
}

PrintPreviewHandler SetPrintPreviewHandler(PrintPreviewHandler handler) {
    return std::exchange(PreviewHandler(), std::move(handler));
}

bool ShowPrintDialog(QPrinter& printer, QWidget* parent) {
    // Calling an empty std::function would throw, hence the test.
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
    // Declared after the dialog, so it outlives exec() and is destroyed first; Qt then drops it as
    // a filter.
    ProposedFileName proposal(printer);
    dialog.installEventFilter(&proposal);
    return dialog.exec() == QDialog::Accepted;
}

void ShowQtPrintPreview(QPrinter& printer, const PrintPaintFunction& paint, QWidget* parent) {
    QPrintPreviewDialog dialog(&printer, parent);
    // Connected before exec(), because the dialog requests its pages while it runs.
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                     [&paint](QPrinter* target) { paint(target); });
    dialog.exec();
}

// The real print dialog and print preview behind the seam, driven by the event loop.
#include "PrintTestSupport.h"

#include "print/ui/CPrintEngine.h"
#include "print/ui/CPrintReport.h"
#include "print/ui/PrintDialogSeam.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Calls `inspect` with the modal dialog of type T once it is shown, then closes it with
// reject(). Polls the event loop the dialog runs; gives up (and fails) after a generous time.
template <typename T> void WhenShown(const std::function<void(T*)>& inspect, bool* seen) {
    // Both objects live on the heap because this function returns before the first tick. The
    // lambda copies the pointers and `inspect`, but whatever `inspect` captured by reference, and
    // `*seen`, must outlive the dialog.
    auto* timer = new QTimer(qApp);
    auto* clock = new QElapsedTimer;
    clock->start();
    QObject::connect(timer, &QTimer::timeout, timer, [=] {
        // The cast gives null both when no modal widget is up and when it has another type, so
        // either case waits for a later tick.
        if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget())) {
            *seen = true;
            inspect(dialog);
            dialog->reject();
        } else if (clock->elapsed() < 60000) {
            // Returning here leaves the repeating timer running. After 60 seconds the tick falls
            // through to the cleanup with `*seen` still false, and the caller's check on it fails.
            return;
        }
        timer->stop();
        // The timer is still emitting the signal that runs this lambda, so it is deleted later
        // from the event loop and not on the spot.
        timer->deleteLater();
        delete clock;
    });
    timer->start(10);
}

TEST(PrintDialogs, RealPrintDialogOffersPrintingToAFile) {
    QPrinter printer(QPrinter::HighResolution);
    bool seen = false;
    // The watcher has to be armed before the dialog opens: the call below blocks in the dialog's
    // own event loop until the watcher rejects it.
    WhenShown<QPrintDialog>(
        [](QPrintDialog* dialog) {
            EXPECT_TRUE(dialog->testOption(QAbstractPrintDialog::PrintToFile));
            EXPECT_FALSE(dialog->testOption(QAbstractPrintDialog::PrintPageRange));
            EXPECT_FALSE(dialog->testOption(QAbstractPrintDialog::PrintSelection));
            EXPECT_FALSE(dialog->testOption(QAbstractPrintDialog::PrintCurrentPage));
        },
        &seen);
    EXPECT_FALSE(ShowQtPrintDialog(printer, nullptr)); // rejected
    // A false result alone could also mean that no dialog came up; `seen` rules that out.
    EXPECT_TRUE(seen);
}

TEST(PrintDialogs, ProposedPdfFileKeepsTheWholeDocumentName) {
    // The suffix is added to the whole name, so "report.v2.final" keeps its ".final". An existing
    // suffix counts in either case, a slash becomes an underscore, and an empty name falls back to
    // "print".
    const struct {
        const char* docName;
        const char* file;
    } cases[] = {
        {"\xE5\x8D\xA1\xE6\x96\x87PON\xE5\x85\x89\xE5\x8A\x9F\xE7\x8E\x87\xE8\xAE\xA1"
         "\xE7\xAE\xA1\xE7\x90\x86\xE8\xBD\xAF\xE4\xBB\xB6 V1.0",
         "\xE5\x8D\xA1\xE6\x96\x87PON\xE5\x85\x89\xE5\x8A\x9F\xE7\x8E\x87\xE8\xAE\xA1"
         "\xE7\xAE\xA1\xE7\x90\x86\xE8\xBD\xAF\xE4\xBB\xB6 V1.0.pdf"},
        {"report.v2.final", "report.v2.final.pdf"},
        {"", "print.pdf"},
        {"Report.PDF", "Report.PDF"},
        {"a/b", "a_b.pdf"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.docName);
        EXPECT_EQ(DefaultPdfFileName(QString::fromUtf8(c.docName), QStringLiteral("/home/u")),
                  QStringLiteral("/home/u/") + QString::fromUtf8(c.file));
    }
}

TEST(PrintDialogs, RealPrintDialogProposesTheReportsDocumentNameAsPdf) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(PrintDocumentName());
    bool seen = false;
    QString proposed;
    WhenShown<QPrintDialog>(
        [&proposed](QPrintDialog* dialog) {
            // The field is found by the object name Qt's dialog gives it. If there is none,
            // `proposed` stays empty and the check on its ending fails.
            if (auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("filename")))
                proposed = field->text();
        },
        &seen);
    EXPECT_FALSE(ShowQtPrintDialog(printer, nullptr));
    ASSERT_TRUE(seen);
    EXPECT_TRUE(proposed.endsWith(QStringLiteral("/") + PrintDocumentName() + ".pdf"))
        << proposed.toStdString();
    EXPECT_TRUE(printer.outputFileName().isEmpty()); // rejected: nothing was chosen
}

TEST(PrintDialogs, RealPreviewShowsTheReportPages) {
    QPrinter printer(QPrinter::HighResolution);
    PrepareReportPrinter(printer);
    const FakeTable table(EnglishTitles(), {{"1", "1310", "1uW", "0.00", "2012/01/01", "x"}});
    int paints = 0;
    int pages = 0;
    bool seen = false;
    WhenShown<QPrintPreviewDialog>(
        [&](QPrintPreviewDialog* dialog) {
            if (auto* preview = dialog->findChild<QPrintPreviewWidget*>())
                pages = preview->pageCount();
        },
        &seen);
    ShowQtPrintPreview(
        printer,
        [&](QPrinter* target) {
            // Each paint call gets a fresh engine and report, so a repeated pass starts without
            // state from the one before.
            ++paints;
            CPrintEngine engine;
            CPrintReport report(engine);
            EXPECT_EQ(report.PrintOn(*target, table, "T"), 0);
        },
        nullptr);
    EXPECT_TRUE(seen);
    // The preview decides how often it asks for the pages, so only a lower bound is checked.
    EXPECT_GE(paints, 1);
    EXPECT_EQ(pages, 1);
}

TEST(PrintDialogs, WithoutHandlersNothingIsShown) {
    // Setting a handler returns the one it replaces. Both are kept and put back at the end, so
    // that later tests still find them.
    auto dialog = SetPrintDialogHandler({});
    auto preview = SetPrintPreviewHandler({});
    QPrinter printer;
    EXPECT_FALSE(ShowPrintDialog(printer, nullptr));
    int paints = 0;
    ShowPrintPreview(
        printer, [&](QPrinter*) { ++paints; }, nullptr);
    EXPECT_EQ(paints, 0);
    SetPrintDialogHandler(std::move(dialog));
    SetPrintPreviewHandler(std::move(preview));
}

} // namespace

#include "app/ui/QtSeams.h"
#include "print/ui/PrintDialogSeam.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Acts on the modal dialog of type T as soon as it is up (polling the event loop it runs). The
// act answers the dialog; an answer the dialog does not take, or a dialog that never comes up,
// fails the test and closes the dialogs instead of leaving the test waiting.
template <class T> void WhenModal(std::function<void(T*)> act) {
    auto* timer = new QTimer(qApp);
    timer->setInterval(10);
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    QObject::connect(timer, &QTimer::timeout, timer, [timer, act, clock] {
        auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
        if (!dialog && !clock->hasExpired(30000))
            return;
        timer->stop();
        timer->deleteLater();
        if (!dialog) {
            ADD_FAILURE() << "no " << T::staticMetaObject.className() << " came up";
            for (QWidget* window : QApplication::topLevelWidgets())
                if (auto* open = qobject_cast<QDialog*>(window); open && open->isVisible())
                    open->reject();
            return;
        }
        act(dialog);
        if (dialog->isVisible()) {
            ADD_FAILURE() << "the " << T::staticMetaObject.className() << " stayed open";
            dialog->reject();
        }
    });
    timer->start();
}

// Qt's own file dialog, also where the platform theme offers a native one.
struct QtFileDialogs {
    QtFileDialogs() { QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs, true); }
    ~QtFileDialogs() { QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs, was); }
    const bool was = QCoreApplication::testAttribute(Qt::AA_DontUseNativeDialogs);
};

TEST(QtSeams, MessageBoxShowsTheRequestAndReturnsTheAnswer) {
    struct Case {
        MsgButtons buttons;
        MsgIcon icon;
        QMessageBox::StandardButton press;
        MsgAnswer answer;
        QMessageBox::Icon qtIcon;
    };
    const Case cases[] = {
        {MsgButtons::YesNo, MsgIcon::Question, QMessageBox::Yes, MsgAnswer::Yes,
         QMessageBox::Question},
        {MsgButtons::YesNo, MsgIcon::Question, QMessageBox::No, MsgAnswer::No,
         QMessageBox::Question},
        {MsgButtons::Ok, MsgIcon::Stop, QMessageBox::Ok, MsgAnswer::Ok, QMessageBox::Critical},
        {MsgButtons::Ok, MsgIcon::None, QMessageBox::Ok, MsgAnswer::Ok, QMessageBox::NoIcon},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.press));
        QString text, caption;
        QMessageBox::StandardButtons buttons;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        Qt::TextFormat format = Qt::AutoText;
        WhenModal<QMessageBox>([&](QMessageBox* box) {
            text = box->text();
            caption = box->windowTitle();
            buttons = box->standardButtons();
            icon = box->icon();
            format = box->textFormat();
            box->button(c.press)->click();
        });
        MessageBoxRequest request;
        request.text = QStringLiteral("您确定退出应用程序 <b>&x</b>");
        request.caption = QStringLiteral("Massage prompt");
        request.buttons = c.buttons;
        request.icon = c.icon;
        EXPECT_EQ(ShowQtMessageBox(request), c.answer);
        EXPECT_EQ(text, request.text);
        EXPECT_EQ(caption, request.caption);
        EXPECT_EQ(icon, c.qtIcon);
        EXPECT_EQ(format, Qt::PlainText); // texts show as they are, markup-like or not
        EXPECT_EQ(buttons, c.buttons == MsgButtons::YesNo
                               ? QMessageBox::StandardButtons(QMessageBox::Yes | QMessageBox::No)
                               : QMessageBox::StandardButtons(QMessageBox::Ok));
    }
}

TEST(QtSeams, OpenDialogReturnsThePathAndTheIndexOfTheChosenFilter) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("data.hif"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    FileDialogRequest request;
    request.mode = FileDialogRequest::Mode::Open;
    request.filters = {QStringLiteral("Real-time data (*.ref)"),
                       QStringLiteral("History data (*.hif)"),
                       QStringLiteral("System parameters (*.syf)")};
    QStringList shownFilters;
    QFileDialog::AcceptMode mode = QFileDialog::AcceptSave;
    const QtFileDialogs qtDialogs;
    WhenModal<QFileDialog>([&](QFileDialog* dialog) {
        shownFilters = dialog->nameFilters();
        mode = dialog->acceptMode();
        dialog->setDirectory(dir.path());
        dialog->selectNameFilter(request.filters.at(1));
        // Once the dialog is the active window its name field has the focus, and selectFile
        // then leaves the field to the user: nothing is chosen and accept() does nothing.
        if (QWidget* focused = dialog->focusWidget())
            focused->clearFocus();
        dialog->selectFile(path);
        static_cast<QDialog*>(dialog)->accept(); // QFileDialog::accept checks the file
    });
    const FileDialogResult result = ShowQtFileDialog(request);
    EXPECT_EQ(shownFilters, request.filters);
    EXPECT_EQ(mode, QFileDialog::AcceptOpen);
    EXPECT_TRUE(result.accepted);
    EXPECT_EQ(QFileInfo(result.path).canonicalFilePath(), QFileInfo(path).canonicalFilePath());
    EXPECT_EQ(result.filterIndex, 1);
}

TEST(QtSeams, SaveDialogAsksBeforeReplacingOnlyWhenRequestedAndCancelReturnsNothing) {
    for (bool confirm : {true, false}) {
        FileDialogRequest request;
        request.mode = FileDialogRequest::Mode::Save;
        request.filters = {QStringLiteral("Excel (*.xlsx)"), QStringLiteral("CSV (*.csv)")};
        request.confirmOverwrite = confirm;
        bool asks = !confirm;
        QFileDialog::AcceptMode mode = QFileDialog::AcceptOpen;
        const QtFileDialogs qtDialogs;
        WhenModal<QFileDialog>([&](QFileDialog* dialog) {
            asks = !dialog->testOption(QFileDialog::DontConfirmOverwrite);
            mode = dialog->acceptMode();
            dialog->reject();
        });
        const FileDialogResult result = ShowQtFileDialog(request);
        EXPECT_EQ(asks, confirm);
        EXPECT_EQ(mode, QFileDialog::AcceptSave);
        EXPECT_FALSE(result.accepted);
        EXPECT_TRUE(result.path.isEmpty());
    }
}

TEST(QtSeams, InstallRoutesTheSeamsToQt) {
    const MessageBoxHandler previousBox = SetMessageBoxHandler({});
    const FileDialogHandler previousFile = SetFileDialogHandler({});
    InstallQtSeams();
    bool shown = false;
    WhenModal<QMessageBox>([&](QMessageBox* box) {
        shown = true;
        box->button(QMessageBox::Ok)->click();
    });
    EXPECT_EQ(ShowMessageBox({QStringLiteral("t"), QStringLiteral("c")}), MsgAnswer::Ok);
    EXPECT_TRUE(shown);
    EXPECT_TRUE(SetFileDialogHandler(previousFile));
    EXPECT_TRUE(SetPrintDialogHandler({}));
    EXPECT_TRUE(SetPrintPreviewHandler({}));
    SetMessageBoxHandler(previousBox);
}

} // namespace

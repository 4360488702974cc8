#include "app/ui/QtSeams.h"
#include "print/ui/PrintDialogSeam.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Acts on the modal dialog of type T as soon as it is up (polling the event loop it runs).
template <class T> void WhenModal(std::function<void(T*)> act) {
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            act(dialog);
        }
    });
    timer->start();
}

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
    WhenModal<QFileDialog>([&](QFileDialog* dialog) {
        shownFilters = dialog->nameFilters();
        mode = dialog->acceptMode();
        dialog->setDirectory(dir.path());
        dialog->selectNameFilter(request.filters.at(1));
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

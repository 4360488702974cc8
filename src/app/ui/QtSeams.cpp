#include "app/ui/QtSeams.h"

#include "print/ui/PrintDialogSeam.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QWidget>

namespace {

QWidget* OwnerWindow(QObject* owner) {
    if (auto* w = qobject_cast<QWidget*>(owner))
        return w->window();
    return QApplication::activeWindow();
}

QMessageBox::Icon ToQt(MsgIcon icon) {
    switch (icon) {
    case MsgIcon::Information:
        return QMessageBox::Information;
    case MsgIcon::Question:
        return QMessageBox::Question;
    case MsgIcon::Warning:
        return QMessageBox::Warning;
    case MsgIcon::Stop:
        return QMessageBox::Critical;
    case MsgIcon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

} // namespace

void InstallQtSeams() {
    SetMessageBoxHandler(&ShowQtMessageBox);
    SetFileDialogHandler(&ShowQtFileDialog);
    SetPrintDialogHandler(&ShowQtPrintDialog);
    SetPrintPreviewHandler(&ShowQtPrintPreview);
}

MsgAnswer ShowQtMessageBox(const MessageBoxRequest& request) {
    const bool question = request.buttons == MsgButtons::YesNo;
    QMessageBox box(ToQt(request.icon), request.caption, request.text,
                    question ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok,
                    OwnerWindow(request.owner));
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(question ? QMessageBox::Yes : QMessageBox::Ok);
    if (question)
        box.setEscapeButton(QMessageBox::No);
    const int answer = box.exec();
    if (!question)
        return MsgAnswer::Ok;
    return answer == QMessageBox::Yes ? MsgAnswer::Yes : MsgAnswer::No;
}

FileDialogResult ShowQtFileDialog(const FileDialogRequest& request) {
    QFileDialog dialog(OwnerWindow(request.owner));
    const bool save = request.mode == FileDialogRequest::Mode::Save;
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.confirmOverwrite);
    if (!request.filters.isEmpty())
        dialog.setNameFilters(request.filters);

    FileDialogResult result;
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return result;
    result.accepted = true;
    result.path = dialog.selectedFiles().constFirst();
    // The dialog may hand back a filter in its own spelling; compare loosely when the exact
    // entry is not found.
    const QString chosen = dialog.selectedNameFilter();
    qsizetype index = request.filters.indexOf(chosen);
    if (index < 0) {
        for (qsizetype i = 0; i < request.filters.size(); ++i) {
            if (request.filters.at(i).simplified() == chosen.simplified()) {
                index = i;
                break;
            }
        }
    }
    result.filterIndex = index < 0 ? 0 : static_cast<int>(index);
    return result;
}

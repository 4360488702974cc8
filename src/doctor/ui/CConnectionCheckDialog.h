#pragma once
// The connection check in the main window: the report of pm3200-cli doctor in a dialog, with a
// button that checks again.
//
// Thread ownership: UI thread only.
#include "common/UiLanguage.h"

#include <QDialog>
#include <QString>
#include <functional>

class QPlainTextEdit;

class CConnectionCheckDialog : public QDialog {
    Q_OBJECT
public:
    // check: builds the report text in the same language (called now and on "Check again").
    CConnectionCheckDialog(UiLanguage language, std::function<QString()> check,
                           QWidget* parent = nullptr);

    QString ReportText() const;
    void CheckAgain();

private:
    std::function<QString()> m_check;
    QPlainTextEdit* m_text = nullptr;
};

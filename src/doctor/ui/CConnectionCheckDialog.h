#pragma once
// The connection check in the main window: the report of pm3200-cli doctor in a dialog, with a
// button that checks again.
//
// Thread ownership: UI thread only.
#include "common/UiLanguage.h"
#include "link/PortCandidates.h"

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

// The report of the connection check for the ports Link tries over these sources (the devices
// it skips are told, as pm3200-cli doctor does). The ports the user named (on the command line
// or in config.ini) are checked too: pseudo-terminals and odd devices are not listed.
QString LinkPortsReport(const PortCandidateSources& sources, UiLanguage language);

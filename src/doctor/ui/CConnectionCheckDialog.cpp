#include "doctor/ui/CConnectionCheckDialog.h"

#include "doctor/DoctorTexts.h"
#include "doctor/MachineProbe.h"

#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

CConnectionCheckDialog::CConnectionCheckDialog(UiLanguage language, std::function<QString()> check,
                                               QWidget* parent)
    : QDialog(parent), m_check(std::move(check)) {
    const doctor::DoctorTexts& texts = doctor::LoadDoctorTexts(language);
    setWindowTitle(QString::fromUtf8(texts.title));
    auto* layout = new QVBoxLayout(this);
    m_text = new QPlainTextEdit(this);
    m_text->setReadOnly(true);
    m_text->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    layout->addWidget(m_text);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    QPushButton* again =
        buttons->addButton(QString::fromUtf8(texts.checkAgain), QDialogButtonBox::ActionRole);
    connect(again, &QPushButton::clicked, this, &CConnectionCheckDialog::CheckAgain);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(760, 520);
    CheckAgain();
}

QString CConnectionCheckDialog::ReportText() const {
    return m_text->toPlainText();
}

void CConnectionCheckDialog::CheckAgain() {
    m_text->setPlainText(m_check ? m_check() : QString());
}

QString LinkPortsReport(const PortCandidateSources& sources, UiLanguage language) {
    // The ports the user named are checked too: pseudo-terminals and odd devices are not listed.
    QStringList ports = sources.commandLinePorts;
    if (!sources.configPath.isEmpty())
        ports += ConfiguredPorts(sources.configPath);
    // The ports Link tries: the devices it skips are told, as pm3200-cli doctor does.
    return doctor::FormatReportText(
        doctor::CheckThisMachine(ports, PortCandidates(sources), language));
}

#include "teamsync/ui/CTeamServerDialog.h"

#include "teamsync/PasswordStore.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace teamsync {

CTeamServerDialog::CTeamServerDialog(const QString& settingsPath, UiLanguage language,
                                     QWidget* parent)
    : QDialog(parent), m_path(settingsPath), m_texts(LoadSyncTexts(language)) {
    setWindowTitle(m_texts.title);
    const ServerSettings s = ReadServerSettings(m_path);
    const ServerFields f = FieldsOf(s);
    m_timeoutSeconds = s.timeoutSeconds;

    m_host = new QLineEdit(f.host, this);
    m_port = new QSpinBox(this);
    m_port->setRange(1, 65535);
    m_port->setValue(f.port);
    m_database = new QLineEdit(f.database, this);
    m_login = new QLineEdit(f.login, this);
    m_password = new QLineEdit(this);
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setPlaceholderText(m_texts.passwordHint);
    m_tls = new QCheckBox(m_texts.tls, this);
    m_tls->setChecked(!s.tlsOff);
    m_caFile = new QLineEdit(s.caFile, this);
    auto* browse = new QPushButton(m_texts.browse, this);
    connect(browse, &QPushButton::clicked, this, [this] {
        const QString file = QFileDialog::getOpenFileName(this, m_texts.caFile, m_caFile->text());
        if (!file.isEmpty())
            m_caFile->setText(file);
    });
    connect(m_tls, &QCheckBox::toggled, m_caFile, &QWidget::setEnabled);
    connect(m_tls, &QCheckBox::toggled, browse, &QWidget::setEnabled);
    m_caFile->setEnabled(m_tls->isChecked());
    browse->setEnabled(m_tls->isChecked());
    m_error = new QLabel(this);
    m_error->setWordWrap(true);
    m_error->setTextFormat(Qt::PlainText);

    auto* ca = new QHBoxLayout;
    ca->addWidget(m_caFile, 1);
    ca->addWidget(browse);
    auto* form = new QFormLayout;
    form->addRow(m_texts.host, m_host);
    form->addRow(m_texts.port, m_port);
    form->addRow(m_texts.database, m_database);
    form->addRow(m_texts.login, m_login);
    form->addRow(m_texts.password, m_password);
    form->addRow(m_tls);
    form->addRow(m_texts.caFile, ca);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &CTeamServerDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* top = new QVBoxLayout(this);
    top->addLayout(form);
    top->addWidget(m_error);
    top->addWidget(buttons);
}

ServerSettings CTeamServerDialog::Edited() const {
    ServerSettings s;
    s.conninfo =
        ConninfoFromFields(m_host->text(), m_port->value(), m_database->text(), m_login->text());
    s.tlsOff = !m_tls->isChecked();
    s.caFile = s.tlsOff ? QString() : m_caFile->text().trimmed();
    s.timeoutSeconds = m_timeoutSeconds;
    return s;
}

void CTeamServerDialog::accept() {
    const ServerSettings s = Edited();
    PgKeywords keywords;
    const SyncOutcome checked = ConnectionKeywords(s, QByteArray(), &keywords);
    if (!checked && s.IsSet()) {
        m_error->setText(s.tlsOff ? m_texts.tlsLocalOnly : checked.Detail());
        return;
    }
    if (!WriteServerSettings(m_path, s)) {
        m_error->setText(m_path);
        return;
    }
    if (!m_password->text().isEmpty()) {
        StorePasswordInBackground(ServerKey(s), m_password->text().toUtf8());
        m_password->clear();
    }
    QDialog::accept();
}

} // namespace teamsync

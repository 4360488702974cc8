#pragma once
// Set -> "Team server...": where the team server is (host, port, database, login), the password
// (handed to the desktop's secret store, never written to a file of ours), TLS with the CA file
// that signed the server's certificate (on by default: verify-full; off only for a server on
// this machine). OK saves teamserver.ini; the settings are checked as a sync would check them.
//
// Thread ownership: UI thread.
#include "common/UiLanguage.h"
#include "teamsync/ServerSettings.h"
#include "teamsync/SyncTexts.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QSpinBox;

namespace teamsync {

class CTeamServerDialog : public QDialog {
    Q_OBJECT
public:
    CTeamServerDialog(const QString& settingsPath, UiLanguage language, QWidget* parent = nullptr);

    // The settings as the fields give them.
    ServerSettings Edited() const;
    QLineEdit* HostEdit() const { return m_host; }
    QSpinBox* PortEdit() const { return m_port; }
    QLineEdit* DatabaseEdit() const { return m_database; }
    QLineEdit* LoginEdit() const { return m_login; }
    QLineEdit* PasswordEdit() const { return m_password; }
    QCheckBox* TlsBox() const { return m_tls; }
    QLineEdit* CaFileEdit() const { return m_caFile; }
    QLabel* ErrorLabel() const { return m_error; }

    void accept() override;

private:
    QString m_path;
    SyncTexts m_texts;
    QLineEdit* m_host = nullptr;
    QSpinBox* m_port = nullptr;
    QLineEdit* m_database = nullptr;
    QLineEdit* m_login = nullptr;
    QLineEdit* m_password = nullptr;
    QCheckBox* m_tls = nullptr;
    QLineEdit* m_caFile = nullptr;
    QLabel* m_error = nullptr;
    int m_timeoutSeconds = 30;
};

} // namespace teamsync

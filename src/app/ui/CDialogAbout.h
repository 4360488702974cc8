#pragma once
// The About box: the application icon, six lines of product and maker information in the
// language of config.ini (read again at every opening) and an OK button. It shows at the
// natural size of its layout. UI thread only.
#include <QByteArray>
#include <QDialog>

class QLabel;
class QPushButton;

class CDialogAbout : public QDialog {
    Q_OBJECT
public:
    // Control ids of the six lines, for Line().
    enum ControlId {
        IDC_VERSION = 1014,
        IDC_COPYRIGHT = 1015,
        IDC_COMPANY = 1016,
        IDC_TEL = 1017,
        IDC_URL = 1018,
        IDC_EMAIL = 1019,
    };

    explicit CDialogAbout(QWidget* parent = nullptr);

    QLabel* Line(int controlId) const;
    QPushButton* OkButton() const { return m_ok; }

    // The texts, GBK bytes, filled by language when the dialog is built.
    QByteArray m_strCaption;
    QByteArray m_strCompany;
    QByteArray m_strTel;
    QByteArray m_strUrl;
    QByteArray m_strEmail;
    QByteArray m_strOk;
    QByteArray m_strCopyright;
    QByteArray m_strVersion;

private:
    void ApplyTexts();

    QLabel* m_company = nullptr;
    QLabel* m_tel = nullptr;
    QLabel* m_url = nullptr;
    QLabel* m_email = nullptr;
    QLabel* m_copyright = nullptr;
    QLabel* m_version = nullptr;
    QPushButton* m_ok = nullptr;
};

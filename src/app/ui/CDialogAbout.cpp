#include "app/ui/CDialogAbout.h"

#include "app/AboutTexts.h"
#include "app/ui/FrameImages.h"
#include "text/GbkCodec.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <utility>

namespace {
QLabel* NewLine(QWidget* parent, int id) {
    auto* label = new QLabel(parent);
    label->setObjectName(QStringLiteral("line%1").arg(id));
    // Plain text: no markup and no "&" processing, the texts show as they are.
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}
} // namespace

CDialogAbout::CDialogAbout(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("aboutDialog"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("appIcon"));
    icon->setPixmap(ApplicationIcon().pixmap(32, 32));
    icon->setAlignment(Qt::AlignTop | Qt::AlignHCenter);

    m_company = NewLine(this, IDC_COMPANY);
    m_tel = NewLine(this, IDC_TEL);
    m_url = NewLine(this, IDC_URL);
    m_email = NewLine(this, IDC_EMAIL);
    m_copyright = NewLine(this, IDC_COPYRIGHT);
    m_version = NewLine(this, IDC_VERSION);

    m_ok = new QPushButton(this);
    m_ok->setObjectName(QStringLiteral("okButton"));
    m_ok->setDefault(true);
    m_ok->setMinimumWidth(75);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* lines = new QVBoxLayout;
    lines->setSpacing(10);
    for (QLabel* l : {m_company, m_tel, m_url, m_email, m_copyright, m_version})
        lines->addWidget(l);

    auto* top = new QHBoxLayout;
    top->setSpacing(16);
    top->addWidget(icon, 0, Qt::AlignTop);
    top->addLayout(lines, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addStretch(1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 16);
    layout->setSpacing(20);
    layout->addLayout(top);
    layout->addLayout(buttons);
    // The dialog takes the size its lines need and keeps it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    const CAboutTexts texts = LoadAboutTexts(ReadUiLanguage());
    m_strCaption = texts.m_strCaption;
    m_strCompany = texts.m_strCompany;
    m_strTel = texts.m_strTel;
    m_strUrl = texts.m_strUrl;
    m_strEmail = texts.m_strEmail;
    m_strOk = texts.m_strOk;
    m_strCopyright = texts.m_strCopyright;
    m_strVersion = texts.m_strVersion;
    ApplyTexts();
    m_ok->setFocus();
}

QLabel* CDialogAbout::Line(int controlId) const {
    switch (controlId) {
    case IDC_COMPANY:
        return m_company;
    case IDC_TEL:
        return m_tel;
    case IDC_URL:
        return m_url;
    case IDC_EMAIL:
        return m_email;
    case IDC_COPYRIGHT:
        return m_copyright;
    case IDC_VERSION:
        return m_version;
    default:
        return nullptr;
    }
}

void CDialogAbout::ApplyTexts() {
    // Caption, OK, then the lines in control order.
    setWindowTitle(gbk::ToUnicode(m_strCaption));
    m_ok->setText(gbk::ToUnicode(m_strOk));
    m_company->setText(gbk::ToUnicode(m_strCompany));
    m_tel->setText(gbk::ToUnicode(m_strTel));
    m_url->setText(gbk::ToUnicode(m_strUrl));
    m_email->setText(gbk::ToUnicode(m_strEmail));
    m_copyright->setText(gbk::ToUnicode(m_strCopyright));
    m_version->setText(gbk::ToUnicode(m_strVersion));
    // A label without its value is no line.
    const std::pair<QLabel*, const QByteArray*> lines[] = {{m_company, &m_strCompany},
                                                           {m_tel, &m_strTel},
                                                           {m_url, &m_strUrl},
                                                           {m_email, &m_strEmail},
                                                           {m_copyright, &m_strCopyright},
                                                           {m_version, &m_strVersion}};
    for (const auto& [label, text] : lines)
        label->setHidden(IsEmptyAboutLine(*text));
}

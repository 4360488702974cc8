#include "dialogs/ui/CDialogSetTime.h"

#include "common/InterfaceLocale.h"
#include "common/UiLanguage.h"
#include "dialogs/ClockDialogTexts.h"
#include "serial/CComPort.h"
#include "text/GbkCodec.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace {

QComboBox* NewList(QWidget* parent, const QString& name, int count) {
    auto* list = new QComboBox(parent);
    list->setObjectName(name);
    // Zero-padded entries: the list's order is numeric and an entry's index is its value.
    for (int v = 0; v < count; ++v)
        list->addItem(QString::asprintf("%.2d", v));
    list->setMaxVisibleItems(12);
    return list;
}

// The locale's short date format with a four-digit year, so that any year can be entered.
QString ShortDateFormat(const QLocale& locale) {
    QString format = locale.dateFormat(QLocale::ShortFormat);
    if (!format.contains(QLatin1String("yyyy")))
        format.replace(QRegularExpression(QStringLiteral("y+")), QStringLiteral("yyyy"));
    return format;
}

} // namespace

CDialogSetTime::Writer CDialogSetTime::PortWriter() {
    return [](const QByteArray& command) {
        g_comPort.Write({command.constData(), static_cast<std::size_t>(command.size())});
    };
}

CDialogSetTime::Clock CDialogSetTime::LocalClock() {
    return [] { return QDateTime::currentDateTime(); };
}

CDialogSetTime::CDialogSetTime(QWidget* parent, Writer writer, Clock clock)
    : QDialog(parent), m_writer(std::move(writer)) {
    setObjectName(QStringLiteral("setTimeDialog"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    m_dateLabel = new QLabel(this);
    m_dateLabel->setObjectName(QStringLiteral("dateLabel"));
    m_dateLabel->setTextFormat(Qt::PlainText);
    m_timeLabel = new QLabel(this);
    m_timeLabel->setObjectName(QStringLiteral("timeLabel"));
    m_timeLabel->setTextFormat(Qt::PlainText);

    m_dtDate = new QDateEdit(this);
    m_dtDate->setObjectName(QStringLiteral("datePicker"));
    m_dtDate->setCalendarPopup(true);

    m_cbHour = NewList(this, QStringLiteral("hourList"), 24);
    m_cbMinute = NewList(this, QStringLiteral("minuteList"), 60);
    m_cbSecond = NewList(this, QStringLiteral("secondList"), 60);

    m_ok = new QPushButton(this);
    m_ok->setObjectName(QStringLiteral("okButton"));
    m_ok->setDefault(true);
    m_cancel = new QPushButton(this);
    m_cancel->setObjectName(QStringLiteral("cancelButton"));
    connect(m_ok, &QPushButton::clicked, this, &CDialogSetTime::OnOK);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* time = new QHBoxLayout;
    time->setSpacing(4);
    time->addWidget(m_cbHour);
    time->addWidget(new QLabel(QStringLiteral(":"), this));
    time->addWidget(m_cbMinute);
    time->addWidget(new QLabel(QStringLiteral(":"), this));
    time->addWidget(m_cbSecond);
    time->addStretch(1);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(16);
    grid->addWidget(m_dateLabel, 0, 0);
    grid->addWidget(m_dtDate, 0, 1);
    grid->addWidget(m_timeLabel, 1, 0);
    grid->addLayout(time, 1, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addSpacing(16);
    buttons->addWidget(m_cancel);
    buttons->addStretch(1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(20);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    const UiLanguage language = ReadUiLanguage();
    // The date and its calendar in the interface's language.
    m_dtDate->setLocale(InterfaceLocale(language));
    m_dtDate->setDisplayFormat(ShortDateFormat(m_dtDate->locale()));
    const CClockDialogTexts texts = LoadClockDialogTexts(language);
    m_strCaption = texts.m_strCaption;
    m_strTimeLabel = texts.m_strTimeLabel;
    m_strOk = texts.m_strOk;
    m_strCancel = texts.m_strCancel;
    m_strDateLabel = texts.m_strDateLabel;
    ApplyTexts();

    const QDateTime now = clock ? clock() : QDateTime::currentDateTime();
    m_dtDate->setDate(now.date());
    m_cbHour->setCurrentIndex(now.time().hour());
    m_cbMinute->setCurrentIndex(now.time().minute());
    m_cbSecond->setCurrentIndex(now.time().second());
    m_dtDate->setFocus();
}

void CDialogSetTime::ApplyTexts() {
    // Caption, OK, Cancel, date label, time label.
    setWindowTitle(gbk::ToUnicode(m_strCaption));
    m_ok->setText(gbk::ToUnicode(m_strOk));
    m_cancel->setText(gbk::ToUnicode(m_strCancel));
    m_dateLabel->setText(gbk::ToUnicode(m_strDateLabel));
    m_timeLabel->setText(gbk::ToUnicode(m_strTimeLabel));
}

void CDialogSetTime::OnOK() {
    const QByteArray command =
        ClockCommandFor(m_dtDate->date(), m_cbHour->currentIndex(), m_cbMinute->currentIndex(),
                        m_cbSecond->currentIndex());
    if (m_writer)
        m_writer(command);
    accept();
}

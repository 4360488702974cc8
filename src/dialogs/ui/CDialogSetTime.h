#pragma once
// The clock dialog: a date picker and hour, minute and second lists preset to the local time;
// OK writes the meter's set-clock command straight to the port, Cancel sends nothing. The
// texts follow config.ini, read again at every opening. UI thread only.
#include <QByteArray>
#include <QDateTime>
#include <QDialog>
#include <functional>

class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;

class CDialogSetTime : public QDialog {
    Q_OBJECT
public:
    // Receives the command on OK; the program's default writes it to g_comPort.
    using Writer = std::function<void(const QByteArray&)>;
    // The local time the dialog opens with.
    using Clock = std::function<QDateTime()>;

    static Writer PortWriter();
    static Clock LocalClock();

    explicit CDialogSetTime(QWidget* parent = nullptr, Writer writer = PortWriter(),
                            Clock clock = LocalClock());

    QDateEdit* DatePicker() const { return m_dtDate; }
    QComboBox* HourList() const { return m_cbHour; }
    QComboBox* MinuteList() const { return m_cbMinute; }
    QComboBox* SecondList() const { return m_cbSecond; }
    QLabel* DateLabel() const { return m_dateLabel; }
    QLabel* TimeLabel() const { return m_timeLabel; }
    QPushButton* OkButton() const { return m_ok; }
    QPushButton* CancelButton() const { return m_cancel; }

    // The texts, GBK bytes, filled by language when the dialog is built.
    QByteArray m_strCaption;
    QByteArray m_strTimeLabel;
    QByteArray m_strOk;
    QByteArray m_strCancel;
    QByteArray m_strDateLabel;

private:
    void OnOK();
    void ApplyTexts();

    Writer m_writer;
    QLabel* m_dateLabel = nullptr;
    QLabel* m_timeLabel = nullptr;
    QDateEdit* m_dtDate = nullptr;
    QComboBox* m_cbHour = nullptr;
    QComboBox* m_cbMinute = nullptr;
    QComboBox* m_cbSecond = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
};

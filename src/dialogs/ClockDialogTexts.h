#pragma once
// The texts of the clock dialog by language (GBK bytes) and the command it sends.
#include "common/UiLanguage.h"

#include <QByteArray>
#include <QDate>

struct CClockDialogTexts {
    QByteArray m_strCaption;
    QByteArray m_strTimeLabel;
    QByteArray m_strOk;
    QByteArray m_strCancel;
    QByteArray m_strDateLabel;
};

// Branded and generic variants share their texts; LANG_UNSET leaves every member empty.
CClockDialogTexts LoadClockDialogTexts(UiLanguage language);

// The meter's set-clock command for a date and the selected list indexes (an index equals the
// value: the lists hold "00".."23" and "00".."59"). No validation: every combination is sent.
QByteArray ClockCommandFor(QDate date, int hourIndex, int minuteIndex, int secondIndex);

#pragma once
// The texts of the pass/fail limits in the two languages: verdicts and their tool tips, the
// status pane, the summary of the report and the workbook, and the limits dialog. Chinese for
// the Chinese languages, English otherwise (also unset, like every message the program adds).
// The texts are shown or written as Unicode, never stored in the record files.
//
// Thread ownership: none (value types and pure functions).
#include "common/UiLanguage.h"
#include "limits/LimitProfile.h"
#include "limits/LimitSummary.h"
#include "limits/ProfileChoice.h"

#include <QString>
#include <QStringList>

namespace limits {

struct LimitTexts {
    // Verdicts.
    QString pass, fail, noLimit, noValue;
    // Tool tips: %1 verdict, %2 wavelength, %3 lowest, %4 highest, %5 profile; and for no
    // limit: %1 profile.
    QString tipJudged, tipNoValue, tipNoLimit;
    // Status pane: %1 profile, %2..%5 pass, fail, no limit, no value.
    QString status;
    // Summary (report and workbook).
    QString summaryTitle; // %1 profile
    // %1 wavelength, %2 lowest, %3 highest, %4..%6 pass, fail, no value.
    QString lineJudged;
    // %1 wavelength, %2 rows.
    QString lineNoLimit;
    // %1..%4 pass, fail, no limit, no value.
    QString totalLine;
    QString failedRows, noValueRows; // titles of the lists of rows
    QString none, noWavelengthShown, profileLabel;
    QString colWavelength, colLowest, colHighest, colRows, total;
    // The limits dialog.
    QString dialogTitle, inUse, noProfile, builtInMark, profiles, newProfile, copyProfile,
        deleteProfile, name, addWavelength, removeWavelength, saveProfile, ok, cancel, copyOf,
        newName, askDelete, builtInReadOnly, messageCaption, storeFailed;
    // Validation messages, by ProfileProblem; %1 is the row of the limit (1-based).
    QString emptyName, builtInName, duplicateName, noWavelength, badWavelength, duplicateWavelength,
        badBound, lowestAboveHighest;
};

LimitTexts LoadLimitTexts(UiLanguage language);

// A bound in dBm as shown: at least two decimals, more only where the bound has them.
QString FormatDbm(double dbm);

// The name of a verdict.
QString VerdictText(const LimitTexts& texts, Verdict verdict);

// The tool tip of a row judged under `profile`, its limit being `limit` (none for NoLimit).
QString VerdictToolTip(const LimitTexts& texts, const QString& profileName, Verdict verdict,
                       const std::optional<WavelengthLimit>& limit);

// The status pane's text for counts under a profile.
QString StatusText(const LimitTexts& texts, const QString& profileName,
                   const VerdictCounts& counts);

// The summary as lines of text, as the report prints it: the title, one line per wavelength,
// then the failed rows and, when there are any, the rows without a value.
QStringList SummaryLines(const LimitTexts& texts, const LimitSummary& summary);

// The message for a problem of a profile check.
QString ProblemText(const LimitTexts& texts, ProfileProblem problem, int limitIndex);

} // namespace limits

#pragma once
// The results library's texts in the interface language: Chinese for the Chinese variants,
// English otherwise. Shown only; never written to a file or the meter.
//
// Thread ownership: none (values).
#include "base/Outcome.h"
#include "common/UiLanguage.h"
#include "library/LibraryQuery.h"

#include <QLocale>
#include <QString>
#include <QStringList>

namespace library {

struct LibraryTexts {
    QString windowTitle;
    QStringList columns; // LIBRARY_COLUMNS titles
    QString testFrom, testTo, wavelength, description, source, verdict;
    QString anyWavelength, anySource, anyVerdict, pass, fail, noProfile;
    QString sourceDownload, sourceRealTime, sourceFile, sourceTeam;
    QString apply, reset, showInTextPage, deleteFromLibrary, close;
    QString countFormat; // "%1 records"
    QString askDelete;   // "%1": number of records
    QString nothingSelected;
    QString waitHistory;   // Show is refused during a history download
    QString storeFailed;   // status pane: records cannot be stored; "%1" the reason
    QString refusedDelete; // a delete command refused; "%1" the reason
    QString readFailed;    // the window cannot read the library; "%1" the reason
    QLocale dates;         // the Stored and Deleted columns are written in it
};

LibraryTexts LoadLibraryTexts(UiLanguage language);

// Why the library could not be written, for the user: the kind of fault and its details.
QString FailureReason(UiLanguage language, const Outcome& outcome);

// A source kind as the window names it.
QString SourceKindText(const LibraryTexts& texts, SourceKind kind);

} // namespace library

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
    QString countFormat;  // "%1 records"
    QString countOne;     // the count of exactly one record
    QString askDelete;    // "%1": number of records
    QString askDeleteOne; // the question for exactly one record
    QString nothingSelected;
    QString waitHistory;     // Show is refused during a history download
    QString storeFailed;     // status pane: records cannot be stored; "%1" the reason
    QString refusedDelete;   // a delete command refused; "%1" the reason
    QString readFailed;      // the window cannot read the library; "%1" the reason
    QString deleteRequested; // Deleted in meter column: sent, no reply; "%1" when sent
    QString readOnlyNote;    // the library window over a library it cannot write
    QString demoNote;        // the library window of a demo run
    // Delete all when the meter's records were not downloaded since Link (Yes: download first).
    QString deleteAllNotDownloaded;
    QLocale dates; // the Stored and Deleted columns are written in it
};

LibraryTexts LoadLibraryTexts(UiLanguage language);

// What went wrong with the library, for the user: one sentence per kind of fault (FaultOf) and
// what to do, with the library's path when given; never the database driver's wording.
QString FailureReason(UiLanguage language, const Outcome& outcome, const QString& path = QString());

// A source kind as the window names it.
QString SourceKindText(const LibraryTexts& texts, SourceKind kind);

} // namespace library

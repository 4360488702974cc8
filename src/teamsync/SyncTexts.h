#pragma once
// The window's texts of the team server, in the user's language: the dialog and the status text
// of the last sync.
//
// Thread ownership: none (values and pure functions).
#include "common/UiLanguage.h"
#include "teamsync/SyncEngine.h"
#include "teamsync/SyncOutcome.h"

#include <QDateTime>
#include <QString>

namespace teamsync {

struct SyncTexts {
    QString title, host, port, database, login, password, passwordHint, tls, caFile, browse,
        tlsLocalOnly, notSet,
        demoNoSync; // the demo keeps its records in memory and never syncs
};
SyncTexts LoadSyncTexts(UiLanguage language);

// "Team server: ..." for the status bar: syncing, the last sync's result, or why it failed.
QString SyncingText(UiLanguage language);
QString SyncStatusText(UiLanguage language, const SyncOutcome& outcome, const SyncReport& report,
                       const QDateTime& when);

} // namespace teamsync

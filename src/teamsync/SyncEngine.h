#pragma once
// One sync of a results library with the team server: push this library's changes in batches
// (each batch one server transaction, idempotent: a batch whose reply was lost is sent again and
// adds nothing), then pull the team's changes of other devices after the library's cursor, a page
// at a time (each page and the cursor applied in one local transaction). Any failure stops the
// sync with both sides consistent; the next sync goes on from where this one stopped.
//
// Thread ownership: blocking; the thread that calls Run owns the connection it makes (the window
// runs it on its sync worker thread, pm3200-cli on its main thread).
#include "teamsync/LocalSide.h"
#include "teamsync/ServerSettings.h"
#include "teamsync/SyncOutcome.h"

#include <QString>
#include <atomic>

namespace teamsync {

struct SyncReport {
    QString team;       // the caller's team, as the server names it
    QString technician; // the login
    int pushed = 0;     // changes sent
    int pushedNew = 0;  // of them, new to the server
    int pulled = 0;     // changes of other devices received
    ApplyCounts applied;
    qint64 cursor = 0; // the team's sequence number the library has seen up to
};

struct SyncLimits {
    int pushBatch = 1000; // changes per push
    int pullPage = 20000; // changes per pull (one local transaction each)
    // Set from another thread: the sync ends at its next wait for the server (the window
    // closing).
    const std::atomic<bool>* stop = nullptr;
};

SyncOutcome RunSync(ILocalSide& local, const ServerSettings& settings, const QByteArray& password,
                    SyncReport* report, const SyncLimits& limits = {});

// The same on a connection made already (tests, benchmarks).
SyncOutcome RunSyncOn(class CPgConnection& db, ILocalSide& local, const QString& serverKey,
                      SyncReport* report, const SyncLimits& limits = {});

// Connects with the settings' keywords and deadline.
SyncOutcome ConnectTo(CPgConnection& db, const ServerSettings& settings,
                      const QByteArray& password);

} // namespace teamsync

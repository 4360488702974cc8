#pragma once
// The sync's local side over the results library (docs/team-server.md, "In the library").
//
// The library's own tables stay as they are; the sync keeps its state beside them: sync_state
// (the device id, each server's push and pull cursors), sync_log (every change to push, written
// by triggers on records and sightings, so a download, an edit or a delete from any program that
// writes the library is logged in its own transaction), sync_idents (which record a server
// identity stands for) and sync_cells (the edit that last set a cell: time and device).
// Changes applied from the server are not logged again: the triggers are silent while the
// apply transaction holds the `applying` row, which no other connection ever sees committed.
//
// Thread ownership: the thread that created it (it opens its own connection on the file).
#include "library/ResultsLibrary.h"
#include "teamsync/LocalSide.h"

#include <QHash>
#include <QString>

namespace teamsync {

class CLibraryLocalSide : public ILocalSide {
public:
    // Opens its own connection on the library file.
    explicit CLibraryLocalSide(QString libraryPath);
    ~CLibraryLocalSide() override;

    SyncOutcome Prepare() override;
    QByteArray DeviceId() const override { return m_device; }
    SyncOutcome Pending(const QString& server, int max, std::vector<LocalChange>* changes) override;
    SyncOutcome Pushed(const QString& server, qint64 throughLocalSeq) override;
    qint64 PullCursor(const QString& server) const override;
    SyncOutcome Apply(const QString& server, std::span<const RemoteChange> changes, qint64 cursor,
                      ApplyCounts* counts) override;

    library::CResultsLibrary& Library() { return m_library; }

private:
    SyncOutcome Fail(const QString& what, const QString& error) const;
    QString State(const QString& key) const;
    bool SetState(const QString& key, const QString& value);
    qint64 SourceFor(const QByteArray& device, const QString& technician);
    SyncOutcome ApplyStored(std::span<const RemoteChange> run, ApplyCounts* counts);
    qint64 LocalId(const QByteArray& ident);

    QString m_path;
    library::CResultsLibrary m_library;
    QByteArray m_device;
    QHash<QString, qint64> m_sources; // "device|technician" -> source id
};

} // namespace teamsync

#pragma once
// The sync's local side over the results library (docs/team-server.md, "In the library").
//
// What changed is the library's own change sequence: records and tombstones with a change_seq
// after the push cursor. What the server already has is kept beside the library's tables, in
// sync_pushed: per record its server identity and the No., Description and delete mark the
// server knows (with the time and device of the edit that set each cell). A changed record is
// pushed as what differs from that: new (stored), an edit of No. or Description, a mark; a
// tombstone of a record the server has is pushed as its removal. Changes applied from the server
// update sync_pushed in the same transaction, so they are not pushed back. sync_state holds each
// server's push and pull cursors.
//
// Thread ownership: the thread that created it (it opens its own connection on the file).
#include "library/ResultsLibrary.h"
#include "teamsync/LocalSide.h"

#include <QHash>
#include <QSqlQuery>
#include <QString>
#include <memory>

namespace teamsync {

class CLibraryLocalSide : public ILocalSide {
public:
    // Opens its own connection on the library file (when Prepare runs).
    explicit CLibraryLocalSide(QString libraryPath);
    ~CLibraryLocalSide() override;

    SyncOutcome Prepare() override;
    QByteArray DeviceId() const override { return m_device; }
    SyncOutcome Pending(const QString& server, int max, std::vector<LocalChange>* changes) override;
    SyncOutcome Pushed(const QString& server) override;
    qint64 PullCursor(const QString& server) const override;
    SyncOutcome Apply(const QString& server, std::span<const RemoteChange> changes, qint64 cursor,
                      ApplyCounts* counts) override;

    library::CResultsLibrary& Library() { return m_library; }

private:
    // What the last Pending gave, to note in sync_pushed once the server has it.
    struct Planned {
        int kind = 0;
        qint64 recordId = 0;
        QString uid;
        QByteArray ident;
        QByteArray no, description;
        qint64 markedAt = 0;
        int column = -1;
        QByteArray text;
        qint64 atMs = 0;
    };

    SyncOutcome Fail(const QString& what, const QString& error) const;
    QString State(const QString& key) const;
    bool SetState(const QString& key, const QString& value);
    qint64 SourceFor(const QByteArray& device, const QString& technician);
    SyncOutcome ApplyStored(std::span<const RemoteChange> run, ApplyCounts* counts);
    SyncOutcome ApplyEdit(const RemoteChange& c, qint64 id, qint64 pushCursor, ApplyCounts* counts);

    QString m_path;
    library::CResultsLibrary m_library;
    QByteArray m_device;
    QString m_deviceText;
    QHash<QString, qint64> m_sources; // "device|technician" -> source id
    std::vector<Planned> m_planned;
    qint64 m_plannedThrough = 0;
};

} // namespace teamsync

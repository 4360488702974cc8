#pragma once
// What the sync needs from the local results library: its device id, its changes since the last
// push to a server, and a way to apply the team's changes from the server. The changes of a pull
// and the new pull cursor are applied in one local transaction, and the push cursor moves only
// after the server committed every push of the changes Pending gave, so a sync that fails
// anywhere is simply run again.
//
// Thread ownership: one thread uses an object (the sync worker's own).
#include "data/Records.h"
#include "teamsync/SyncOutcome.h"

#include <QByteArray>
#include <QString>
#include <span>
#include <vector>

namespace teamsync {

// Kinds of change, the same numbers on the server.
enum ChangeKind : int {
    CHANGE_STORED = 1,          // the device stored the record (its cells travel)
    CHANGE_EDIT = 2,            // No. (COL_NO) or Description (COL_DESCRIPTION) edited
    CHANGE_REMOVED = 3,         // "Delete from library"
    CHANGE_DELETED_IN_METER = 4 // a delete command removed it from the meter
};

struct LocalChange {
    qint64 localSeq = 0;
    int kind = CHANGE_STORED;
    QByteArray ident; // RecordIdent of the record
    qint64 atMs = 0;
    MeasurementRecord cells; // CHANGE_STORED: all six
    int occurrence = 1;      // CHANGE_STORED: which copy of its cells the record is
    QString uid;             // CHANGE_STORED: the library's record id
    int column = -1;         // CHANGE_EDIT
    QByteArray text;         // CHANGE_EDIT
};

struct RemoteChange {
    qint64 seq = 0;
    int kind = CHANGE_STORED;
    QByteArray ident;
    QByteArray device; // 16 bytes
    QString technician;
    qint64 atMs = 0;
    bool hasCells = false; // the server knows the record's cells
    MeasurementRecord cells;
    int occurrence = 1;
    QString uid; // the record id of the library that pushed it first
    int column = -1;
    QByteArray text;
};

struct ApplyCounts {
    int added = 0;   // records new in the library
    int seen = 0;    // records the library had, now also seen on another device
    int edited = 0;  // cells changed by another device's edit
    int removed = 0; // records removed by another device's "Delete from library"
    int marked = 0;  // records marked deleted in the meter
};

class ILocalSide {
public:
    virtual ~ILocalSide() = default;
    // Makes the sync's own state when missing; the library's device id from then on.
    virtual SyncOutcome Prepare() = 0;
    virtual QByteArray DeviceId() const = 0;
    // The changes not yet pushed to `server`, oldest first: whole local transactions, about max
    // changes (more when one transaction changed more). Empty: nothing to push.
    virtual SyncOutcome Pending(const QString& server, int max,
                                std::vector<LocalChange>* changes) = 0;
    // The server committed every change the last Pending gave.
    virtual SyncOutcome Pushed(const QString& server) = 0;
    virtual qint64 PullCursor(const QString& server) const = 0;
    // Applies the changes and sets the cursor, in one transaction.
    virtual SyncOutcome Apply(const QString& server, std::span<const RemoteChange> changes,
                              qint64 cursor, ApplyCounts* counts) = 0;
};

// The identity of a record on the server, the library's identity by occurrence: SHA-256 of its
// identifying cells (wavelength, linear and logarithmic power, test time), each preceded by its
// length, and which copy of those cells it is.
QByteArray RecordIdent(const MeasurementRecord& r, int occurrence);

} // namespace teamsync

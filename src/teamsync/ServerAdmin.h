#pragma once
// The administrator's side of the team server: the schema, the sync functions and the group
// role (created or brought up to date, idempotent), teams, and technicians' login roles. Run as
// the database's owner (a role that may create roles).
//
// Thread ownership: the caller's thread (blocking, with the connection's deadlines).
#include "teamsync/PgConnection.h"
#include "teamsync/SyncOutcome.h"

#include <QByteArray>
#include <QString>

namespace teamsync {

// The schema as SQL (server_schema.sql, built into the program).
QByteArray ServerSchemaSql();

// Creates or upgrades the schema in one transaction.
SyncOutcome InitServer(CPgConnection& db);
// *created: false when the team existed already.
SyncOutcome AddTeam(CPgConnection& db, const QString& name, bool* created);
// A technician's login role in a team (created, or its password changed when it exists in that
// team). password empty: the role's password is left as it is. Only a SCRAM-SHA-256 verifier made
// here reaches the server.
SyncOutcome AddTechnician(CPgConnection& db, const QString& login, const QString& team,
                          const QByteArray& password, bool* created);

} // namespace teamsync

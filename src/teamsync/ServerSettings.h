#pragma once
// Where the team server is and how to reach it: a libpq connection string or URI, the CA file
// that signed the server's certificate, and whether TLS is turned off (allowed only for a server
// on this machine). The settings of this user are kept in teamserver.ini beside the results
// library (never a password: that is in the desktop's secret store or libpq's ~/.pgpass).
//
// Thread ownership: none (a value type and pure functions).
#include "teamsync/PgConnection.h"
#include "teamsync/SyncOutcome.h"

#include <QString>

namespace teamsync {

struct ServerSettings {
    QString conninfo; // "host=... port=... dbname=... user=..." or "postgresql://..."
    QString caFile;   // sslrootcert; empty: libpq's default (~/.postgresql/root.crt)
    bool tlsOff = false;
    int timeoutSeconds = 30; // connecting, and each statement

    bool IsSet() const { return !conninfo.trimmed().isEmpty(); }
};

// The window's fields, and the connection string made of them (values quoted as libpq wants).
struct ServerFields {
    QString host;
    int port = 5432;
    QString database;
    QString login;
};
ServerFields FieldsOf(const ServerSettings& settings);
QString ConninfoFromFields(const QString& host, int port, const QString& database,
                           const QString& login);

// The keywords libpq connects with: the user's, with sslmode=verify-full (or disable when TLS
// is off), the CA file, a connect timeout and the program's name. Refused (Settings): a
// connection string that does not parse, one that carries a password, an sslmode below
// verify-full, TLS off for a server that is not on this machine. `password` (from the secret
// store) is added when not empty.
SyncOutcome ConnectionKeywords(const ServerSettings& settings, const QByteArray& password,
                               PgKeywords* keywords);

// What identifies the server and login in the library's sync state (host, port, database and
// login as the connection string gives them), so that another server starts from the beginning.
QString ServerKey(const ServerSettings& settings);

// The login (user) the connection string names, or empty.
QString LoginOf(const ServerSettings& settings);

// teamserver.ini in the directory of the user's results library, and reading/writing it.
QString DefaultSettingsPath();
ServerSettings ReadServerSettings(const QString& path);
bool WriteServerSettings(const QString& path, const ServerSettings& settings);

} // namespace teamsync

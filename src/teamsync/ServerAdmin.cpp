#include "teamsync/ServerAdmin.h"

#include <QFile>

static void InitTeamsyncResources() {
    Q_INIT_RESOURCE(teamsync);
}

namespace teamsync {

QByteArray ServerSchemaSql() {
    InitTeamsyncResources();
    QFile f(QStringLiteral(":/teamsync/server_schema.sql"));
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

SyncOutcome InitServer(CPgConnection& db) {
    const QByteArray sql = ServerSchemaSql();
    if (sql.isEmpty())
        return SyncOutcome::Failure(SyncFailure::Server,
                                    QStringLiteral("the schema is missing from the program"));
    // One transaction: a failed upgrade leaves the schema as it was. The lock keeps two
    // administrators from upgrading at once.
    QByteArray script = "SET client_min_messages = warning;\nBEGIN;\n"
                        "SELECT pg_advisory_xact_lock(3200);\n";
    script += sql;
    script += "\nCOMMIT;\n";
    SyncOutcome o = db.ExecScript(script);
    if (!o)
        (void)db.Exec("ROLLBACK");
    return o;
}

SyncOutcome AddTeam(CPgConnection& db, const QString& name, bool* created) {
    PgParams p;
    p.AddText(name.toUtf8());
    PgRows rows;
    SyncOutcome o = db.Exec("SELECT pm3200.add_team($1)", p, &rows);
    if (o && created)
        *created = rows.Rows() == 1 && rows.Bool(0, 0);
    return o;
}

SyncOutcome AddTechnician(CPgConnection& db, const QString& login, const QString& team,
                          const QByteArray& password, bool* created) {
    PgParams p;
    p.AddText(login.toUtf8());
    p.AddText(team.toUtf8());
    if (password.isEmpty()) {
        p.AddNull(OID_TEXT);
    } else {
        const QByteArray verifier = db.EncryptPassword(password, login.toUtf8());
        if (verifier.isEmpty())
            return SyncOutcome::Failure(SyncFailure::Server,
                                        QStringLiteral("the password could not be encrypted"));
        p.AddText(verifier);
    }
    PgRows rows;
    SyncOutcome o = db.Exec("SELECT pm3200.add_technician($1, $2, $3)", p, &rows);
    if (o && created)
        *created = rows.Rows() == 1 && rows.Bool(0, 0);
    return o;
}

} // namespace teamsync

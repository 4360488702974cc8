#include "teamsync/ServerSettings.h"

#include "library/ResultsLibrary.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <libpq-fe.h>

namespace teamsync {
namespace {

QString Quoted(const QString& value) {
    QString v = value;
    v.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    v.replace(QLatin1Char('\''), QLatin1String("\\'"));
    return QStringLiteral("'%1'").arg(v);
}

// The user's keywords, parsed by libpq; false with the message when it does not parse.
bool Parse(const QString& conninfo, PgKeywords* out, QString* error) {
    char* message = nullptr;
    PQconninfoOption* options = PQconninfoParse(conninfo.toUtf8().constData(), &message);
    if (!options) {
        *error = message ? QString::fromUtf8(message).trimmed()
                         : QStringLiteral("the connection string does not parse");
        if (message)
            PQfreemem(message);
        return false;
    }
    for (PQconninfoOption* o = options; o->keyword; ++o) {
        if (o->val && *o->val)
            out->emplace_back(QByteArray(o->keyword), QByteArray(o->val));
    }
    PQconninfoFree(options);
    return true;
}

QByteArray Value(const PgKeywords& k, const char* key) {
    for (const auto& [name, value] : k)
        if (name == key)
            return value;
    return QByteArray();
}

void Set(PgKeywords* k, const char* key, const QByteArray& value) {
    for (auto& [name, v] : *k)
        if (name == key) {
            v = value;
            return;
        }
    k->emplace_back(QByteArray(key), value);
}

// Whether every host named is this machine (a socket directory, localhost or a loopback
// address); no host at all means libpq's socket (or PGHOST).
bool IsLocal(const PgKeywords& k) {
    QByteArray hosts = Value(k, "host");
    if (hosts.isEmpty())
        hosts = Value(k, "hostaddr");
    if (hosts.isEmpty())
        hosts = qgetenv("PGHOST");
    if (hosts.isEmpty())
        return true;
    for (const QByteArray& raw : hosts.split(',')) {
        const QByteArray h = raw.trimmed();
        if (h.startsWith('/') || h.startsWith('@') || h == "localhost" || h == "::1" ||
            h.startsWith("127."))
            continue;
        return false;
    }
    return true;
}

} // namespace

ServerFields FieldsOf(const ServerSettings& settings) {
    ServerFields f;
    PgKeywords k;
    QString error;
    if (!Parse(settings.conninfo, &k, &error))
        return f;
    f.host = QString::fromUtf8(Value(k, "host"));
    bool ok = false;
    const int port = Value(k, "port").toInt(&ok);
    if (ok && port > 0)
        f.port = port;
    f.database = QString::fromUtf8(Value(k, "dbname"));
    f.login = QString::fromUtf8(Value(k, "user"));
    return f;
}

QString ConninfoFromFields(const QString& host, int port, const QString& database,
                           const QString& login) {
    QStringList parts;
    if (!host.trimmed().isEmpty())
        parts << QStringLiteral("host=%1").arg(Quoted(host.trimmed()));
    if (port > 0)
        parts << QStringLiteral("port=%1").arg(port);
    if (!database.trimmed().isEmpty())
        parts << QStringLiteral("dbname=%1").arg(Quoted(database.trimmed()));
    if (!login.trimmed().isEmpty())
        parts << QStringLiteral("user=%1").arg(Quoted(login.trimmed()));
    return parts.join(QLatin1Char(' '));
}

SyncOutcome ConnectionKeywords(const ServerSettings& settings, const QByteArray& password,
                               PgKeywords* keywords) {
    PgKeywords k;
    QString error;
    if (!settings.IsSet())
        return SyncOutcome::Failure(SyncFailure::Settings, QStringLiteral("no team server is set"));
    if (!Parse(settings.conninfo, &k, &error))
        return SyncOutcome::Failure(SyncFailure::Settings,
                                    QStringLiteral("the connection string: %1").arg(error));
    if (!Value(k, "password").isEmpty())
        return SyncOutcome::Failure(
            SyncFailure::Settings,
            QStringLiteral("the connection string carries a password; keep it in the desktop's "
                           "secret store or in ~/.pgpass instead"));
    const QByteArray mode = Value(k, "sslmode");
    if (settings.tlsOff) {
        if (!IsLocal(k))
            return SyncOutcome::Failure(
                SyncFailure::Settings,
                QStringLiteral("TLS can be turned off only for a server on this machine"));
        Set(&k, "sslmode", "disable");
    } else {
        if (!mode.isEmpty() && mode != "verify-full")
            return SyncOutcome::Failure(
                SyncFailure::Settings,
                QStringLiteral("sslmode=%1 does not check the server's certificate and host "
                               "name; use verify-full (or turn TLS off for a server on this "
                               "machine)")
                    .arg(QString::fromUtf8(mode)));
        Set(&k, "sslmode", "verify-full");
        if (!settings.caFile.isEmpty())
            Set(&k, "sslrootcert", QFile::encodeName(settings.caFile));
    }
    if (Value(k, "connect_timeout").isEmpty())
        Set(&k, "connect_timeout", QByteArray::number(qMax(2, settings.timeoutSeconds)));
    if (Value(k, "application_name").isEmpty())
        Set(&k, "application_name", "pm3200");
    Set(&k, "keepalives", "1");
    // The server gives up on our statements and on waiting for another push's lock by the same
    // deadline (a push whose client vanished holds its team's lock until the server notices).
    if (Value(k, "options").isEmpty()) {
        const QByteArray ms = QByteArray::number(qMax(2, settings.timeoutSeconds) * 1000);
        Set(&k, "options", "-c statement_timeout=" + ms + " -c lock_timeout=" + ms);
    }
    Set(&k, "tcp_user_timeout", QByteArray::number(qMax(2, settings.timeoutSeconds) * 1000));
    if (!password.isEmpty())
        Set(&k, "password", password);
    *keywords = std::move(k);
    return SyncOutcome::Success();
}

QString ServerKey(const ServerSettings& settings) {
    PgKeywords k;
    QString error;
    if (!Parse(settings.conninfo, &k, &error))
        return settings.conninfo;
    return QStringLiteral("%1|%2|%3|%4")
        .arg(QString::fromUtf8(Value(k, "host")), QString::fromUtf8(Value(k, "port")),
             QString::fromUtf8(Value(k, "dbname")), QString::fromUtf8(Value(k, "user")));
}

QString LoginOf(const ServerSettings& settings) {
    PgKeywords k;
    QString error;
    if (!Parse(settings.conninfo, &k, &error))
        return QString();
    return QString::fromUtf8(Value(k, "user"));
}

QString DefaultSettingsPath() {
    return QFileInfo(library::CResultsLibrary::DefaultPath())
        .dir()
        .filePath(QStringLiteral("teamserver.ini"));
}

ServerSettings ReadServerSettings(const QString& path) {
    QSettings ini(path, QSettings::IniFormat);
    ServerSettings s;
    s.conninfo = ini.value(QStringLiteral("server/conninfo")).toString();
    s.caFile = ini.value(QStringLiteral("server/ca_file")).toString();
    s.tlsOff = ini.value(QStringLiteral("server/tls_off"), false).toBool();
    s.timeoutSeconds = ini.value(QStringLiteral("server/timeout_seconds"), 30).toInt();
    if (s.timeoutSeconds <= 0)
        s.timeoutSeconds = 30;
    return s;
}

bool WriteServerSettings(const QString& path, const ServerSettings& settings) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSettings ini(path, QSettings::IniFormat);
    ini.setValue(QStringLiteral("server/conninfo"), settings.conninfo);
    ini.setValue(QStringLiteral("server/ca_file"), settings.caFile);
    ini.setValue(QStringLiteral("server/tls_off"), settings.tlsOff);
    ini.setValue(QStringLiteral("server/timeout_seconds"), settings.timeoutSeconds);
    ini.sync();
    return ini.status() == QSettings::NoError;
}

} // namespace teamsync

#include "PgCluster.h"

#include "teamsync/ServerAdmin.h"
#include "teamsync/SyncEngine.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>

#include <cerrno>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pgtest {
namespace {

QString FindBinDir() {
    const QByteArray env = qgetenv("PM_PG_BINDIR");
    if (!env.isEmpty())
        return QString::fromLocal8Bit(env);
    for (int v : {17, 16, 15, 14, 13}) {
        const QString d = QStringLiteral("/usr/lib/postgresql/%1/bin").arg(v);
        if (QFileInfo::exists(d + QStringLiteral("/initdb")))
            return d;
    }
    const QString initdb = QStandardPaths::findExecutable(QStringLiteral("initdb"));
    return initdb.isEmpty() ? QString() : QFileInfo(initdb).absolutePath();
}

bool AsRoot() {
    return ::geteuid() == 0;
}

// The test process that made a cluster, in its directory.
const char kOwnerFile[] = "/owner.pid";

const passwd* ServerUser() {
    return AsRoot() ? ::getpwnam("postgres") : nullptr;
}

} // namespace

int FreePort() {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    socklen_t len = sizeof a;
    int port = 0;
    if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    ::close(s);
    return port;
}

QString CPgCluster::Unavailable() {
    if (FindBinDir().isEmpty())
        return QStringLiteral("PostgreSQL's server programs (initdb, pg_ctl) are not installed");
    if (QStandardPaths::findExecutable(QStringLiteral("openssl")).isEmpty())
        return QStringLiteral("the openssl program is not installed");
    if (AsRoot() && !ServerUser())
        return QStringLiteral("running as root, and there is no postgres user to run the server");
    return QString();
}

CPgCluster::~CPgCluster() {
    if (m_bRunning)
        Run(m_bin + QStringLiteral("/pg_ctl"),
            {QStringLiteral("-D"), m_dir + QStringLiteral("/data"), QStringLiteral("-m"),
             QStringLiteral("immediate"), QStringLiteral("-w"), QStringLiteral("stop")},
            nullptr);
    if (!m_dir.isEmpty())
        QDir(m_dir).removeRecursively();
}

bool CPgCluster::Run(const QString& program, const QStringList& args, QString* error,
                     bool asServerUser) {
    QProcess p;
    QString exe = program;
    QStringList a = args;
    if (asServerUser && AsRoot()) {
        a.prepend(program);
        a.prepend(QStringLiteral("--"));
        a.prepend(QStringLiteral("postgres"));
        a.prepend(QStringLiteral("-u"));
        exe = QStringLiteral("runuser");
    }
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.setWorkingDirectory(m_dir.isEmpty() ? QDir::tempPath() : m_dir);
    p.start(exe, a);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        if (error)
            *error =
                QStringLiteral("%1 %2 failed: %3")
                    .arg(program, args.join(QLatin1Char(' ')), QString::fromLocal8Bit(p.readAll()));
        return false;
    }
    return true;
}

bool CPgCluster::MakeCertificates(QString* error) {
    const QString ossl = QStringLiteral("openssl");
    auto f = [this](const char* name) { return m_dir + QLatin1Char('/') + QLatin1String(name); };
    QFile ext(f("server.ext"));
    if (!ext.open(QIODevice::WriteOnly) ||
        ext.write("subjectAltName=DNS:localhost\nbasicConstraints=CA:FALSE\n") < 0)
        return false;
    ext.close();
    const QStringList ec{QStringLiteral("-newkey"), QStringLiteral("ec"),
                         QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"),
                         QStringLiteral("-nodes")};
    return Run(ossl,
               QStringList{QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-days"),
                           QStringLiteral("2"), QStringLiteral("-subj"),
                           QStringLiteral("/CN=pm3200 test CA"), QStringLiteral("-keyout"),
                           f("ca.key"), QStringLiteral("-out"), f("ca.crt")} +
                   ec,
               error, false) &&
           Run(ossl,
               QStringList{QStringLiteral("req"), QStringLiteral("-subj"),
                           QStringLiteral("/CN=localhost"), QStringLiteral("-keyout"),
                           f("server.key"), QStringLiteral("-out"), f("server.csr")} +
                   ec,
               error, false) &&
           Run(ossl,
               {QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"),
                f("server.csr"), QStringLiteral("-CA"), f("ca.crt"), QStringLiteral("-CAkey"),
                f("ca.key"), QStringLiteral("-CAcreateserial"), QStringLiteral("-days"),
                QStringLiteral("2"), QStringLiteral("-extfile"), f("server.ext"),
                QStringLiteral("-out"), f("server.crt")},
               error, false);
}

void CPgCluster::SweepOrphans() {
    // Clusters of test processes that ended without stopping them (a crash, a kill): stopped and
    // removed. One whose process still runs belongs to a test running beside this one.
    const QDir temp = QDir::temp();
    for (const QString& name :
         temp.entryList({QStringLiteral("pm3200-pg-*")}, QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString dir = temp.filePath(name);
        QFile owner(dir + QLatin1String(kOwnerFile));
        if (!owner.open(QIODevice::ReadOnly))
            continue;
        const pid_t pid = static_cast<pid_t>(owner.readAll().trimmed().toLongLong());
        owner.close();
        if (pid <= 0 || ::kill(pid, 0) == 0 || errno != ESRCH)
            continue;
        if (QFileInfo::exists(dir + QStringLiteral("/data/postmaster.pid")))
            Run(m_bin + QStringLiteral("/pg_ctl"),
                {QStringLiteral("-D"), dir + QStringLiteral("/data"), QStringLiteral("-m"),
                 QStringLiteral("immediate"), QStringLiteral("-w"), QStringLiteral("stop")},
                nullptr);
        QDir(dir).removeRecursively();
    }
}

bool CPgCluster::Start(QString* error) {
    m_bin = FindBinDir();
    const QString why = Unavailable();
    if (!why.isEmpty()) {
        *error = why;
        return false;
    }
    SweepOrphans();
    // A fresh directory the server's user owns (the checkout may be in a folder only we enter).
    QByteArray templ = QDir::temp().filePath(QStringLiteral("pm3200-pg-XXXXXX")).toLocal8Bit();
    if (!::mkdtemp(templ.data())) {
        *error = QStringLiteral("no temporary directory");
        return false;
    }
    m_dir = QString::fromLocal8Bit(templ);
    QFile owner(m_dir + QLatin1String(kOwnerFile));
    if (!owner.open(QIODevice::WriteOnly) || owner.write(QByteArray::number(::getpid())) < 0) {
        *error = QStringLiteral("the cluster's directory cannot be written");
        return false;
    }
    owner.close();
    if (!MakeCertificates(error))
        return false;
    QFile::setPermissions(m_dir + QStringLiteral("/server.key"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (const passwd* pw = ServerUser()) {
        for (const QString& name : QDir(m_dir).entryList(QDir::Files))
            (void)::chown(QFile::encodeName(m_dir + QLatin1Char('/') + name).constData(),
                          pw->pw_uid, pw->pw_gid);
        (void)::chown(templ.constData(), pw->pw_uid, pw->pw_gid);
    }
    ::chmod(templ.constData(), 0755);
    if (!Run(m_bin + QStringLiteral("/initdb"),
             {QStringLiteral("-D"), m_dir + QStringLiteral("/data"), QStringLiteral("-U"),
              QStringLiteral("postgres"), QStringLiteral("--no-sync"),
              QStringLiteral("--auth-local=trust"), QStringLiteral("--auth-host=scram-sha-256"),
              QStringLiteral("-E"), QStringLiteral("UTF8"), QStringLiteral("--locale=C")},
             error))
        return false;
    QFile hba(m_dir + QStringLiteral("/data/pg_hba.conf"));
    if (!hba.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        hba.write("local all postgres trust\n"
                  "local all all scram-sha-256\n"
                  "hostssl all all 127.0.0.1/32 scram-sha-256\n"
                  "hostssl all all ::1/128 scram-sha-256\n") < 0) {
        *error = QStringLiteral("pg_hba.conf could not be written");
        return false;
    }
    hba.close();
    QFile conf(m_dir + QStringLiteral("/data/postgresql.conf"));
    if (!conf.open(QIODevice::Append)) {
        *error = QStringLiteral("postgresql.conf could not be written");
        return false;
    }
    m_port = FreePort();
    conf.write(QStringLiteral("fsync = off\nsynchronous_commit = off\nfull_page_writes = off\n"
                              "listen_addresses = '127.0.0.1'\nport = %1\n"
                              "unix_socket_directories = '%2'\nssl = on\n"
                              "ssl_cert_file = '%2/server.crt'\nssl_key_file = '%2/server.key'\n"
                              "max_connections = 60\npassword_encryption = scram-sha-256\n"
                              "log_min_messages = warning\n")
                   .arg(m_port)
                   .arg(m_dir)
                   .toUtf8());
    conf.close();
    if (!StartServer(error))
        return false;
    teamsync::CPgConnection db;
    teamsync::SyncOutcome o = teamsync::ConnectTo(db, Admin(), QByteArray());
    if (o)
        o = teamsync::InitServer(db);
    if (!o) {
        *error = QStringLiteral("the schema: %1").arg(o.Detail());
        return false;
    }
    qputenv("PGPASSFILE", QFile::encodeName(m_dir + QStringLiteral("/pgpass")));
    return true;
}

bool CPgCluster::StartServer(QString* error) {
    QString ignored;
    m_bRunning = Run(m_bin + QStringLiteral("/pg_ctl"),
                     {QStringLiteral("-D"), m_dir + QStringLiteral("/data"), QStringLiteral("-l"),
                      m_dir + QStringLiteral("/server.log"), QStringLiteral("-w"),
                      QStringLiteral("-t"), QStringLiteral("60"), QStringLiteral("start")},
                     error ? error : &ignored);
    return m_bRunning;
}

bool CPgCluster::StopImmediately() {
    const bool ok =
        Run(m_bin + QStringLiteral("/pg_ctl"),
            {QStringLiteral("-D"), m_dir + QStringLiteral("/data"), QStringLiteral("-m"),
             QStringLiteral("immediate"), QStringLiteral("-w"), QStringLiteral("stop")},
            nullptr);
    if (ok)
        m_bRunning = false;
    return ok;
}

bool CPgCluster::Restart() {
    return StartServer(nullptr);
}

teamsync::ServerSettings CPgCluster::Admin() const {
    teamsync::ServerSettings s;
    s.conninfo =
        QStringLiteral("host=%1 port=%2 dbname=postgres user=postgres").arg(m_dir).arg(m_port);
    s.tlsOff = true;
    s.timeoutSeconds = 60;
    return s;
}

teamsync::ServerSettings CPgCluster::Technician(const QString& login, int port) const {
    teamsync::ServerSettings s;
    s.conninfo = QStringLiteral("host=localhost port=%1 dbname=postgres user=%2")
                     .arg(port ? port : m_port)
                     .arg(login);
    s.caFile = CaFile();
    s.timeoutSeconds = 20;
    return s;
}

bool CPgCluster::AddTechnician(const QString& login, const QString& team, QString* error) {
    teamsync::CPgConnection db;
    teamsync::SyncOutcome o = teamsync::ConnectTo(db, Admin(), QByteArray());
    bool created = false;
    const QByteArray password = "pw-" + login.toUtf8();
    if (o)
        o = teamsync::AddTeam(db, team, &created);
    if (o)
        o = teamsync::AddTechnician(db, login, team, password, &created);
    if (!o) {
        if (error)
            *error = o.Detail();
        return false;
    }
    QFile pass(m_dir + QStringLiteral("/pgpass"));
    if (!pass.open(QIODevice::Append))
        return false;
    pass.write("*:*:*:" + login.toUtf8() + ":" + password + "\n");
    pass.close();
    pass.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return true;
}

QString CPgCluster::Scalar(const QString& sql) {
    teamsync::CPgConnection db;
    if (!teamsync::ConnectTo(db, Admin(), QByteArray()))
        return QStringLiteral("<no connection>");
    teamsync::PgRows rows;
    const QByteArray text = "SELECT (" + sql.toUtf8() + ")::text";
    teamsync::SyncOutcome o = db.Exec(text.constData(), teamsync::PgParams(), &rows);
    if (!o)
        return QStringLiteral("<error: %1>").arg(o.Detail());
    return rows.Rows() > 0 ? QString::fromUtf8(rows.Bytes(0, 0)) : QString();
}

int CPgCluster::Psql(const QStringList& args, QByteArray* out) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(m_bin + QStringLiteral("/psql"),
            QStringList{QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-v"),
                        QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-h"), m_dir,
                        QStringLiteral("-p"), QString::number(m_port), QStringLiteral("-U"),
                        QStringLiteral("postgres"), QStringLiteral("-d"),
                        QStringLiteral("postgres")} +
                args);
    if (!p.waitForFinished(600000))
        return -1;
    if (out)
        *out = p.readAll();
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

} // namespace pgtest

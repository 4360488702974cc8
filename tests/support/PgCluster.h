#pragma once
// A throwaway PostgreSQL cluster for the team server's tests and benchmarks: initdb in a fresh
// temporary directory (fsync off), a private socket directory, a free TCP port on 127.0.0.1,
// TLS with a throwaway CA and a server certificate for "localhost" only (made with the openssl
// program), scram-sha-256 for every TCP login. Run as the postgres user when the tests run as
// root (the directory is made theirs). Stopped and removed when the object ends; one left by a
// test process that crashed is stopped and removed by the next cluster's Start.
//
// Thread ownership: the test's thread (Stop/Start may be called from another thread while a
// sync runs, one at a time).
#include "teamsync/PgConnection.h"
#include "teamsync/ServerSettings.h"

#include <QString>
#include <QStringList>

namespace pgtest {

class CPgCluster {
public:
    CPgCluster() = default;
    ~CPgCluster();
    CPgCluster(const CPgCluster&) = delete;
    CPgCluster& operator=(const CPgCluster&) = delete;

    // Why the cluster cannot run on this machine (no server programs), empty when it can.
    static QString Unavailable();
    // initdb, certificates, start, and the team schema (pm3200-cli server init's own code);
    // false with *error.
    bool Start(QString* error);
    // pg_ctl stop -m immediate (a crash, for the chaos tests) / start again on the same port.
    bool StopImmediately();
    bool Restart();

    int Port() const { return m_port; }
    QString SocketDir() const { return m_dir; }
    QString CaFile() const { return m_dir + QStringLiteral("/ca.crt"); }
    // The owner over the socket (no TLS, trust).
    teamsync::ServerSettings Admin() const;
    // A login over TCP with TLS verify-full to host "localhost" (port: another one, a proxy's).
    teamsync::ServerSettings Technician(const QString& login, int port = 0) const;
    // A team and a technician in it, with a password kept in the cluster's own password file
    // (PGPASSFILE of this process).
    bool AddTechnician(const QString& login, const QString& team, QString* error = nullptr);
    // A statement as the owner; the first column of the first row as text ("" when none).
    QString Scalar(const QString& sql);
    // psql as the owner with these arguments (the \copy benchmark); its exit code.
    int Psql(const QStringList& args, QByteArray* out = nullptr);
    QString BinDir() const { return m_bin; }
    QString Dir() const { return m_dir; }

private:
    bool Run(const QString& program, const QStringList& args, QString* error,
             bool asServerUser = true);
    bool MakeCertificates(QString* error);
    bool StartServer(QString* error);
    void SweepOrphans();

    QString m_bin;
    QString m_dir;
    int m_port = 0;
    bool m_bRunning = false;
};

// A TCP port nobody listens on now.
int FreePort();

} // namespace pgtest

#pragma once
// One connection to the team server through libpq, with a deadline on everything that waits for
// the network: connecting (TLS included) and every statement. A statement that does not finish
// by its deadline ends the connection (the server rolls its transaction back).
//
// Statements take their values as bound parameters in binary form (PgParams); no SQL is ever
// built from a value.
//
// Thread ownership: one thread at a time uses an object (the sync worker owns its own).
#include "teamsync/SyncOutcome.h"

#include <QByteArray>
#include <QString>
#include <atomic>
#include <chrono>
#include <memory>
#include <utility>
#include <vector>

struct pg_conn;
struct pg_result;

namespace teamsync {

// libpq's keyword/value pairs of a connection.
using PgKeywords = std::vector<std::pair<QByteArray, QByteArray>>;

// Bound parameters: a type OID and the value in PostgreSQL's binary form (null: absent).
class PgParams {
public:
    void AddBigint(qint64 v);
    void AddInt(int v);
    void AddUuid(const QByteArray& sixteenBytes);
    void AddText(const QByteArray& utf8);
    void AddNull(unsigned oid);
    // A one-dimensional array of elemOid; the elements in binary form, a null QByteArray for NULL.
    void AddArray(unsigned elemOid, const std::vector<QByteArray>& elements);
    void AddBigintArray(const std::vector<qint64>& v);
    void AddSmallintArray(const std::vector<int>& v, const std::vector<bool>& isNull);
    void AddIntArray(const std::vector<int>& v);

    int Count() const { return static_cast<int>(m_values.size()); }
    std::vector<unsigned> Oids() const { return m_oids; }
    const std::vector<QByteArray>& Values() const { return m_values; }
    const std::vector<bool>& Nulls() const { return m_null; }

private:
    void Add(unsigned oid, QByteArray value, bool isNull = false);
    std::vector<unsigned> m_oids;
    std::vector<QByteArray> m_values;
    std::vector<bool> m_null;
};

// The rows of a statement, every column in binary form.
class PgRows {
public:
    PgRows() = default;
    explicit PgRows(pg_result* result);
    ~PgRows();
    PgRows(PgRows&& other) noexcept;
    PgRows& operator=(PgRows&& other) noexcept;
    PgRows(const PgRows&) = delete;
    PgRows& operator=(const PgRows&) = delete;

    int Rows() const;
    bool IsNull(int row, int col) const;
    QByteArray Bytes(int row, int col) const;
    qint64 Bigint(int row, int col) const;
    int Smallint(int row, int col) const;
    int Int(int row, int col) const;
    bool Bool(int row, int col) const;

private:
    pg_result* m_result = nullptr;
};

class CPgConnection {
public:
    CPgConnection();
    ~CPgConnection();
    CPgConnection(const CPgConnection&) = delete;
    CPgConnection& operator=(const CPgConnection&) = delete;

    SyncOutcome Connect(const PgKeywords& keywords, std::chrono::milliseconds timeout);
    void Close();
    bool IsOpen() const;
    // Every statement's deadline (from its start).
    void SetStatementTimeout(std::chrono::milliseconds t) { m_timeout = t; }
    // Set from another thread, it ends the wait under way within a tenth of a second (the
    // connection is closed; the server rolls back).
    void SetStopFlag(const std::atomic<bool>* stop) { m_stop = stop; }

    // Runs one statement (binary results in *rows when given).
    SyncOutcome Exec(const char* sql, const PgParams& params, PgRows* rows = nullptr);
    SyncOutcome Exec(const char* sql) { return Exec(sql, PgParams()); }
    // Several statements without parameters (the schema), in the simple protocol.
    SyncOutcome ExecScript(const QByteArray& sql);

    // The password as the server's SCRAM-SHA-256 verifier (made here; the password never
    // travels). Empty on failure.
    QByteArray EncryptPassword(const QByteArray& password, const QByteArray& role);

private:
    SyncOutcome Wait(bool writing, std::chrono::steady_clock::time_point deadline);
    SyncOutcome Finish(pg_result* result, PgRows* rows, const char* what);
    SyncOutcome LostOrFailed(const QString& what);

    pg_conn* m_conn = nullptr;
    std::chrono::milliseconds m_timeout{30000};
    const std::atomic<bool>* m_stop = nullptr;
};

// PostgreSQL's type OIDs the client binds.
enum PgOid : unsigned {
    OID_BOOL = 16,
    OID_BYTEA = 17,
    OID_INT8 = 20,
    OID_INT2 = 21,
    OID_INT4 = 23,
    OID_TEXT = 25,
    OID_UUID = 2950,
    OID_BYTEA_ARRAY = 1001,
    OID_INT2_ARRAY = 1005,
    OID_INT4_ARRAY = 1007,
    OID_TEXT_ARRAY = 1009,
    OID_INT8_ARRAY = 1016,
};

} // namespace teamsync

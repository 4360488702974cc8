#pragma once
// How an operation on the team server went, in terms a caller chooses its reaction by: the
// server could not be reached (or the connection was lost, or a deadline passed: try again
// later), it refused the login or the operation, it answered with another error, the settings
// are not acceptable, or the local library failed.
//
// Thread ownership: none (a value type).
#include <QString>
#include <utility>

namespace teamsync {

enum class SyncFailure {
    None,
    Unreachable, // no connection, the connection was lost, or a deadline passed
    Tls,         // the server's certificate or host name did not check out
    Refused,     // authentication failed, or the server refused the operation (permissions)
    Server,      // the server answered with another error
    Settings,    // the settings ask for something the client does not do (TLS below verify-full)
    Library,     // the local library could not be read or written
};

class [[nodiscard]] SyncOutcome {
public:
    SyncOutcome() = default;
    static SyncOutcome Success() { return {}; }
    static SyncOutcome Failure(SyncFailure kind, QString detail, QString sqlState = {}) {
        SyncOutcome o;
        o.m_kind = kind == SyncFailure::None ? SyncFailure::Server : kind;
        o.m_detail = std::move(detail);
        o.m_sqlState = std::move(sqlState);
        return o;
    }
    bool Ok() const { return m_kind == SyncFailure::None; }
    explicit operator bool() const { return Ok(); }
    SyncFailure Kind() const { return m_kind; }
    // What failed, in the server's or libpq's words. Never holds a password.
    const QString& Detail() const { return m_detail; }
    // The server's SQLSTATE when it answered with an error.
    const QString& SqlState() const { return m_sqlState; }

private:
    SyncFailure m_kind = SyncFailure::None;
    QString m_detail;
    QString m_sqlState;
};

} // namespace teamsync

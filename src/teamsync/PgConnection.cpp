#include "teamsync/PgConnection.h"

#include <QtEndian>
#include <libpq-fe.h>
#include <poll.h>

#include <cerrno>
#include <cstring>

namespace teamsync {
namespace {

QByteArray BigEndian64(qint64 v) {
    QByteArray b(8, Qt::Uninitialized);
    qToBigEndian<qint64>(v, b.data());
    return b;
}

QByteArray BigEndian32(qint32 v) {
    QByteArray b(4, Qt::Uninitialized);
    qToBigEndian<qint32>(v, b.data());
    return b;
}

QByteArray BigEndian16(qint16 v) {
    QByteArray b(2, Qt::Uninitialized);
    qToBigEndian<qint16>(v, b.data());
    return b;
}

QString Trimmed(const char* text) {
    return QString::fromUtf8(text ? text : "").trimmed();
}

// A connection that failed before it was made: was it the network, the certificate or the login?
SyncFailure ClassifyConnectError(const QString& message) {
    const QString m = message.toLower();
    if (m.contains(QLatin1String("certificate")) || m.contains(QLatin1String("ssl")) ||
        m.contains(QLatin1String("tls")) || m.contains(QLatin1String("root.crt")))
        return SyncFailure::Tls;
    if (m.contains(QLatin1String("authentication")) || m.contains(QLatin1String("password")) ||
        m.contains(QLatin1String("pg_hba.conf")) ||
        m.contains(QLatin1String("permission denied")) ||
        m.contains(QLatin1String("does not exist")))
        return SyncFailure::Refused;
    return SyncFailure::Unreachable;
}

} // namespace

void PgParams::Add(unsigned oid, QByteArray value, bool isNull) {
    m_oids.push_back(oid);
    m_values.push_back(std::move(value));
    m_null.push_back(isNull);
}

void PgParams::AddBigint(qint64 v) {
    Add(OID_INT8, BigEndian64(v));
}
void PgParams::AddInt(int v) {
    Add(OID_INT4, BigEndian32(v));
}
void PgParams::AddUuid(const QByteArray& sixteenBytes) {
    Add(OID_UUID, sixteenBytes);
}
void PgParams::AddText(const QByteArray& utf8) {
    Add(OID_TEXT, utf8);
}
void PgParams::AddNull(unsigned oid) {
    Add(oid, QByteArray(), true);
}

void PgParams::AddArray(unsigned elemOid, const std::vector<QByteArray>& elements) {
    const unsigned arrayOid = elemOid == OID_BYTEA  ? OID_BYTEA_ARRAY
                              : elemOid == OID_INT8 ? OID_INT8_ARRAY
                              : elemOid == OID_INT4 ? OID_INT4_ARRAY
                              : elemOid == OID_TEXT ? OID_TEXT_ARRAY
                                                    : OID_INT2_ARRAY;
    bool hasNull = false;
    qsizetype size = 20;
    for (const QByteArray& e : elements) {
        hasNull = hasNull || e.isNull();
        size += 4 + e.size();
    }
    QByteArray a;
    a.reserve(size);
    a += BigEndian32(elements.empty() ? 0 : 1);
    a += BigEndian32(hasNull ? 1 : 0);
    a += BigEndian32(static_cast<qint32>(elemOid));
    if (!elements.empty()) {
        a += BigEndian32(static_cast<qint32>(elements.size()));
        a += BigEndian32(1);
    }
    for (const QByteArray& e : elements) {
        if (e.isNull()) {
            a += BigEndian32(-1);
        } else {
            a += BigEndian32(static_cast<qint32>(e.size()));
            a += e;
        }
    }
    Add(arrayOid, std::move(a));
}

void PgParams::AddBigintArray(const std::vector<qint64>& v) {
    std::vector<QByteArray> e;
    e.reserve(v.size());
    for (qint64 x : v)
        e.push_back(BigEndian64(x));
    AddArray(OID_INT8, e);
}

void PgParams::AddSmallintArray(const std::vector<int>& v, const std::vector<bool>& isNull) {
    std::vector<QByteArray> e;
    e.reserve(v.size());
    for (size_t i = 0; i < v.size(); ++i)
        e.push_back(i < isNull.size() && isNull[i] ? QByteArray()
                                                   : BigEndian16(static_cast<qint16>(v[i])));
    AddArray(OID_INT2, e);
}

void PgParams::AddIntArray(const std::vector<int>& v) {
    std::vector<QByteArray> e;
    e.reserve(v.size());
    for (int x : v)
        e.push_back(BigEndian32(x));
    AddArray(OID_INT4, e);
}

PgRows::PgRows(pg_result* result) : m_result(result) {}
PgRows::~PgRows() {
    if (m_result)
        PQclear(m_result);
}
PgRows::PgRows(PgRows&& other) noexcept : m_result(std::exchange(other.m_result, nullptr)) {}
PgRows& PgRows::operator=(PgRows&& other) noexcept {
    if (this != &other) {
        if (m_result)
            PQclear(m_result);
        m_result = std::exchange(other.m_result, nullptr);
    }
    return *this;
}
int PgRows::Rows() const {
    return m_result ? PQntuples(m_result) : 0;
}
bool PgRows::IsNull(int row, int col) const {
    return PQgetisnull(m_result, row, col) != 0;
}
QByteArray PgRows::Bytes(int row, int col) const {
    if (IsNull(row, col))
        return QByteArray();
    return QByteArray(PQgetvalue(m_result, row, col), PQgetlength(m_result, row, col));
}
qint64 PgRows::Bigint(int row, int col) const {
    if (IsNull(row, col) || PQgetlength(m_result, row, col) != 8)
        return 0;
    return qFromBigEndian<qint64>(PQgetvalue(m_result, row, col));
}
int PgRows::Smallint(int row, int col) const {
    if (IsNull(row, col) || PQgetlength(m_result, row, col) != 2)
        return 0;
    return qFromBigEndian<qint16>(PQgetvalue(m_result, row, col));
}
int PgRows::Int(int row, int col) const {
    if (IsNull(row, col) || PQgetlength(m_result, row, col) != 4)
        return 0;
    return qFromBigEndian<qint32>(PQgetvalue(m_result, row, col));
}
bool PgRows::Bool(int row, int col) const {
    return !IsNull(row, col) && PQgetlength(m_result, row, col) == 1 &&
           *PQgetvalue(m_result, row, col) != 0;
}

CPgConnection::CPgConnection() = default;
CPgConnection::~CPgConnection() {
    Close();
}

void CPgConnection::Close() {
    if (m_conn) {
        PQfinish(m_conn);
        m_conn = nullptr;
    }
}

bool CPgConnection::IsOpen() const {
    return m_conn && PQstatus(m_conn) == CONNECTION_OK;
}

SyncOutcome CPgConnection::Wait(bool writing, std::chrono::steady_clock::time_point deadline) {
    const int socket = PQsocket(m_conn);
    if (socket < 0)
        return SyncOutcome::Failure(SyncFailure::Unreachable,
                                    QStringLiteral("the connection to the server is closed"));
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return SyncOutcome::Failure(SyncFailure::Unreachable,
                                        QStringLiteral("the server did not answer in time"));
        if (m_stop && m_stop->load())
            return SyncOutcome::Failure(SyncFailure::Unreachable,
                                        QStringLiteral("the sync was stopped"));
        pollfd p{socket, static_cast<short>(writing ? POLLOUT : POLLIN), 0};
        const int n = ::poll(&p, 1, static_cast<int>(qMin<qint64>(left.count(), 100)));
        if (n > 0)
            return SyncOutcome::Success();
        if (n < 0 && errno != EINTR)
            return SyncOutcome::Failure(SyncFailure::Unreachable,
                                        QStringLiteral("waiting for the server: %1")
                                            .arg(QString::fromLocal8Bit(std::strerror(errno))));
    }
}

SyncOutcome CPgConnection::Connect(const PgKeywords& keywords, std::chrono::milliseconds timeout) {
    Close();
    std::vector<const char*> keys;
    std::vector<const char*> values;
    for (const auto& [k, v] : keywords) {
        keys.push_back(k.constData());
        values.push_back(v.constData());
    }
    keys.push_back(nullptr);
    values.push_back(nullptr);
    m_conn = PQconnectStartParams(keys.data(), values.data(), 0);
    if (!m_conn)
        return SyncOutcome::Failure(SyncFailure::Unreachable,
                                    QStringLiteral("out of memory for a connection"));
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    PostgresPollingStatusType state = PGRES_POLLING_WRITING;
    while (PQstatus(m_conn) != CONNECTION_BAD) {
        if (state == PGRES_POLLING_OK)
            break;
        if (state == PGRES_POLLING_FAILED)
            break;
        SyncOutcome waited = Wait(state == PGRES_POLLING_WRITING, deadline);
        if (!waited) {
            Close();
            return SyncOutcome::Failure(SyncFailure::Unreachable,
                                        QStringLiteral("connecting: %1").arg(waited.Detail()));
        }
        state = PQconnectPoll(m_conn);
    }
    if (PQstatus(m_conn) != CONNECTION_OK) {
        const QString message = Trimmed(PQerrorMessage(m_conn));
        Close();
        return SyncOutcome::Failure(ClassifyConnectError(message), message);
    }
    if (PQsetnonblocking(m_conn, 1) != 0) {
        Close();
        return SyncOutcome::Failure(SyncFailure::Unreachable,
                                    QStringLiteral("the connection cannot be made non-blocking"));
    }
    return SyncOutcome::Success();
}

SyncOutcome CPgConnection::LostOrFailed(const QString& what) {
    const QString message = Trimmed(PQerrorMessage(m_conn));
    Close();
    return SyncOutcome::Failure(SyncFailure::Unreachable,
                                QStringLiteral("%1: %2").arg(what, message));
}

SyncOutcome CPgConnection::Finish(pg_result* first, PgRows* rows, const char* what) {
    // Collects every result of the statement; the first error wins.
    SyncOutcome outcome;
    bool failed = false;
    pg_result* result = first;
    const auto deadline = std::chrono::steady_clock::now() + m_timeout;
    for (;;) {
        if (!result) {
            // Wait for the next result (or the end of them).
            while (PQisBusy(m_conn)) {
                SyncOutcome waited = Wait(false, deadline);
                if (!waited) {
                    Close();
                    return waited;
                }
                if (!PQconsumeInput(m_conn))
                    return LostOrFailed(QString::fromLatin1(what));
            }
            result = PQgetResult(m_conn);
            if (!result)
                break;
        }
        const ExecStatusType status = PQresultStatus(result);
        if (!failed && (status == PGRES_FATAL_ERROR || status == PGRES_BAD_RESPONSE ||
                        status == PGRES_NONFATAL_ERROR)) {
            failed = true;
            const QString state = Trimmed(PQresultErrorField(result, PG_DIAG_SQLSTATE));
            const QString message = Trimmed(PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY));
            if (PQstatus(m_conn) == CONNECTION_BAD || state.isEmpty() ||
                state.startsWith(QLatin1String("08")) || state.startsWith(QLatin1String("57P"))) {
                PQclear(result);
                return LostOrFailed(QString::fromLatin1(what));
            }
            SyncFailure kind = SyncFailure::Server;
            if (state == QLatin1String("42501") || state.startsWith(QLatin1String("28")))
                kind = SyncFailure::Refused;
            // A lock another push holds (one whose client vanished) or a statement the server's
            // own deadline cancelled: try again later.
            if (state == QLatin1String("55P03") || state == QLatin1String("57014"))
                kind = SyncFailure::Unreachable;
            outcome = SyncOutcome::Failure(
                kind, QStringLiteral("%1: %2").arg(QString::fromLatin1(what), message), state);
        } else if (!failed && rows && (status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK)) {
            *rows = PgRows(result);
            result = nullptr;
        }
        if (result)
            PQclear(result);
        result = nullptr;
    }
    if (PQstatus(m_conn) == CONNECTION_BAD)
        return LostOrFailed(QString::fromLatin1(what));
    return outcome;
}

SyncOutcome CPgConnection::Exec(const char* sql, const PgParams& params, PgRows* rows) {
    if (!m_conn)
        return SyncOutcome::Failure(SyncFailure::Unreachable,
                                    QStringLiteral("not connected to the server"));
    std::vector<const char*> values;
    std::vector<int> lengths;
    std::vector<int> formats;
    for (int i = 0; i < params.Count(); ++i) {
        values.push_back(params.Nulls()[i] ? nullptr : params.Values()[i].constData());
        lengths.push_back(static_cast<int>(params.Values()[i].size()));
        formats.push_back(1);
    }
    const std::vector<unsigned> oids = params.Oids();
    if (!PQsendQueryParams(m_conn, sql, params.Count(), oids.data(), values.data(), lengths.data(),
                           formats.data(), 1))
        return LostOrFailed(QStringLiteral("sending a statement"));
    const auto deadline = std::chrono::steady_clock::now() + m_timeout;
    for (;;) {
        const int flushed = PQflush(m_conn);
        if (flushed == 0)
            break;
        if (flushed < 0)
            return LostOrFailed(QStringLiteral("sending a statement"));
        SyncOutcome waited = Wait(true, deadline);
        if (!waited) {
            Close();
            return waited;
        }
        if (!PQconsumeInput(m_conn))
            return LostOrFailed(QStringLiteral("sending a statement"));
    }
    return Finish(nullptr, rows, "the server");
}

SyncOutcome CPgConnection::ExecScript(const QByteArray& sql) {
    if (!m_conn)
        return SyncOutcome::Failure(SyncFailure::Unreachable,
                                    QStringLiteral("not connected to the server"));
    if (!PQsendQuery(m_conn, sql.constData()))
        return LostOrFailed(QStringLiteral("sending the schema"));
    const auto deadline = std::chrono::steady_clock::now() + m_timeout;
    while (PQflush(m_conn) == 1) {
        SyncOutcome waited = Wait(true, deadline);
        if (!waited) {
            Close();
            return waited;
        }
        if (!PQconsumeInput(m_conn))
            return LostOrFailed(QStringLiteral("sending the schema"));
    }
    return Finish(nullptr, nullptr, "the schema");
}

QByteArray CPgConnection::EncryptPassword(const QByteArray& password, const QByteArray& role) {
    if (!m_conn)
        return QByteArray();
    char* verifier =
        PQencryptPasswordConn(m_conn, password.constData(), role.constData(), "scram-sha-256");
    if (!verifier)
        return QByteArray();
    QByteArray v(verifier);
    PQfreemem(verifier);
    return v;
}

} // namespace teamsync

#pragma once
// How every operation that can fail says how it went: file reads and writes, exports, opening a
// port. The lower layer fills in what happened in its own terms; the window decides what the user
// is told.
//
// Thread ownership: none (a value type).
#include "base/FailureKind.h"

#include <QString>
#include <utility>

class [[nodiscard]] Outcome {
public:
    Outcome() = default;
    static Outcome Success() { return {}; }
    static Outcome Failure(FailureKind kind, QString detail, int systemError = 0) {
        Outcome o;
        o.m_kind = kind == FailureKind::None ? FailureKind::Io : kind;
        o.m_detail = std::move(detail);
        o.m_systemError = systemError;
        return o;
    }

    bool Ok() const { return m_kind == FailureKind::None; }
    explicit operator bool() const { return Ok(); }
    FailureKind Kind() const { return m_kind; }
    // What failed, in the system's words (the operation and its error text); empty on success.
    const QString& Detail() const { return m_detail; }
    // The system's error number (errno) where the system gave one, else 0.
    int SystemError() const { return m_systemError; }

private:
    FailureKind m_kind = FailureKind::None;
    QString m_detail;
    int m_systemError = 0;
};

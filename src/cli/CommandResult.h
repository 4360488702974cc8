#pragma once
// What a command tells a script. With --json: one JSON object on standard output when the
// command has ended: "command", "exitCode", the facts the command set (records, port, file,
// seconds, library counts, ...) and "messages", the lines it wrote to standard error (which
// are written there all the same). With --quiet: nothing but errors (no progress, no
// summary). Without either: the command's summary line on standard output.
//
// Thread ownership: UI thread only.
#include "cli/CliConsole.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

namespace cli {

// The console of a running command: passes everything on and keeps what went to standard error.
class CRecordingConsole final : public IConsole {
public:
    explicit CRecordingConsole(IConsole& inner) : m_inner(inner) {}
    void Out(const QString& text) override { m_inner.Out(text); }
    void OutBytes(const QByteArray& bytes) override { m_inner.OutBytes(bytes); }
    void Err(const QString& text) override;
    bool ErrIsTerminal() const override { return m_inner.ErrIsTerminal(); }
    bool InIsTerminal() const override { return m_inner.InIsTerminal(); }
    std::optional<QString> ReadLine() override { return m_inner.ReadLine(); }
    // The lines written to standard error, without progress lines ("\r...") and empty lines.
    QStringList Messages() const;

private:
    IConsole& m_inner;
    QString m_err;
};

class CCommandResult {
public:
    CCommandResult(QString command, CRecordingConsole& console)
        : m_command(std::move(command)), m_console(console) {}

    // After the command's options were parsed.
    void Configure(bool json, bool quiet) {
        m_json = json;
        m_quiet = quiet;
    }
    bool Json() const { return m_json; }
    // No summary and no progress (--quiet or --json).
    bool Silent() const { return m_json || m_quiet; }
    // The summary line: on standard output unless Silent().
    void Say(const QString& text);
    void Set(const QString& key, const QJsonValue& value) { m_fields.insert(key, value); }
    // Prints the JSON object when asked for it; returns the exit code.
    int Finish(int exitCode);

private:
    QString m_command;
    CRecordingConsole& m_console;
    bool m_json = false;
    bool m_quiet = false;
    QJsonObject m_fields;
};

} // namespace cli

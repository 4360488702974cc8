#include "cli/CommandResult.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace cli {

void CRecordingConsole::Err(const QString& text) {
    m_err += text;
    m_inner.Err(text);
}

QStringList CRecordingConsole::Messages() const {
    QStringList lines;
    for (const QString& line : m_err.split(QLatin1Char('\n'))) {
        // A progress line is rewritten in place; only its last state would remain.
        const QString kept = line.section(QLatin1Char('\r'), -1).trimmed();
        if (!kept.isEmpty() && !line.contains(QLatin1Char('\r')))
            lines.append(kept);
    }
    return lines;
}

void CCommandResult::Say(const QString& text) {
    if (!Silent())
        m_console.Out(text);
}

int CCommandResult::Finish(int exitCode) {
    if (!m_json)
        return exitCode;
    QJsonObject root = m_fields;
    root.insert(QStringLiteral("command"), m_command);
    root.insert(QStringLiteral("exitCode"), exitCode);
    root.insert(QStringLiteral("messages"), QJsonArray::fromStringList(m_console.Messages()));
    m_console.Out(QString::fromUtf8(QJsonDocument(root).toJson(QJsonDocument::Indented)));
    return exitCode;
}

} // namespace cli

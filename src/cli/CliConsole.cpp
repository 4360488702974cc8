#include "cli/CliConsole.h"

#include <cstdio>
#include <string>
#include <unistd.h>

namespace cli {

namespace {
void Write(FILE* stream, const QString& text) {
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stream);
    std::fflush(stream);
}
} // namespace

void CStdConsole::Out(const QString& text) {
    Write(stdout, text);
}

void CStdConsole::OutBytes(const QByteArray& bytes) {
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
    std::fflush(stdout);
}

void CStdConsole::Err(const QString& text) {
    Write(stderr, text);
}

bool CStdConsole::ErrIsTerminal() const {
    return isatty(STDERR_FILENO) == 1;
}

bool CStdConsole::InIsTerminal() const {
    return isatty(STDIN_FILENO) == 1;
}

std::optional<QString> CStdConsole::ReadLine() {
    std::string line;
    int c = 0;
    bool any = false;
    while ((c = std::fgetc(stdin)) != EOF) {
        any = true;
        if (c == '\n')
            break;
        line.push_back(static_cast<char>(c));
    }
    if (!any)
        return std::nullopt;
    return QString::fromLocal8Bit(line.data(), static_cast<qsizetype>(line.size())).trimmed();
}

} // namespace cli

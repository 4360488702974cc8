#pragma once
// Where the command-line program talks to its user: standard output for results, standard error
// for messages and progress, standard input for a confirmation. Tests put a scripted console in
// its place.
//
// Thread ownership: UI thread (the program's one event-loop thread) only.
#include <QByteArray>
#include <QString>
#include <optional>

namespace cli {

class IConsole {
public:
    virtual ~IConsole() = default;
    virtual void Out(const QString& text) = 0;          // written as given (UTF-8)
    virtual void OutBytes(const QByteArray& bytes) = 0; // a file's bytes on standard output
    virtual void Err(const QString& text) = 0;
    virtual bool ErrIsTerminal() const = 0;
    virtual bool InIsTerminal() const = 0;
    // One line from standard input without its line end; empty optional at end of input.
    virtual std::optional<QString> ReadLine() = 0;
};

// The process's own standard streams.
class CStdConsole final : public IConsole {
public:
    void Out(const QString& text) override;
    void OutBytes(const QByteArray& bytes) override;
    void Err(const QString& text) override;
    bool ErrIsTerminal() const override;
    bool InIsTerminal() const override;
    std::optional<QString> ReadLine() override;
};

} // namespace cli

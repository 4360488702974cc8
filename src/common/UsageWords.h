#pragma once
// The words both programs (pm3200 and pm3200-cli) use for a command line they cannot take, in
// place of the parser's own: lower-case, no full stop, the option with its dashes
// ("unknown option '--bogus'"). The caller puts the program's name before them and the way to
// its help after.
//
// Usage errors end both programs with exit code 2.
//
// Thread ownership: none (functions).
#include <QCommandLineParser>
#include <QString>

constexpr int kUsageExitCode = 2;

// What is wrong after QCommandLineParser::parse failed.
QString UsageErrorText(const QCommandLineParser& parser);
// An argument where none is taken.
QString UnexpectedArgumentText(const QString& argument);

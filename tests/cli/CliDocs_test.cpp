// The manual pages and the bash completion agree with the programs: the pages format without
// warnings and list every exit code, the completion script loads in bash and offers each
// command's options as its --help lists them.
#include "CliFixture.h"

#include "cli/ExitCodes.h"

#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>

namespace clitest {
namespace {

const QString kSource = QStringLiteral(PM_TEST_SOURCE_DIR "/..");
const QString kCompletion = kSource + QStringLiteral("/packaging/bash-completion/pm3200-cli");

struct Ran {
    int code = -1;
    QString out;
    QString err;
};

Ran RunTool(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    Ran r;
    if (!p.waitForFinished(30000))
        return r;
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// What the completion offers after "pm3200-cli <words...> <cur>".
QStringList Completions(const QStringList& words) {
    QString array;
    for (const QString& w : words)
        array += QStringLiteral(" '%1'").arg(w);
    const QString script =
        QStringLiteral("source '%1'; COMP_WORDS=(pm3200-cli%2); COMP_CWORD=%3; _pm3200_cli; "
                       "printf '%s\\n' \"${COMPREPLY[@]}\"")
            .arg(kCompletion, array)
            .arg(words.size());
    const Ran r = RunTool(QStringLiteral("bash"), {QStringLiteral("-c"), script});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    return r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

class Docs : public CliFixture {};

TEST_F(Docs, TheCompletionLoadsAndOffersEveryOptionOfEachCommand) {
    EXPECT_EQ(RunTool(QStringLiteral("bash"), {QStringLiteral("-n"), kCompletion}).code, 0);
    const Ran loaded = RunTool(QStringLiteral("bash"),
                               {QStringLiteral("-c"), QStringLiteral("source '%1' && complete -p "
                                                                     "pm3200-cli")
                                                          .arg(kCompletion)});
    ASSERT_EQ(loaded.code, 0) << loaded.err.toStdString();
    EXPECT_TRUE(loaded.out.contains(QStringLiteral("-F _pm3200_cli pm3200-cli")));

    // Each command, as the words that name it.
    const QList<QStringList> commands{{"ports"},
                                      {"download"},
                                      {"delete"},
                                      {"set-clock"},
                                      {"convert"},
                                      {"doctor"},
                                      {"sync"},
                                      {"server", "init"},
                                      {"server", "add-team"},
                                      {"server", "add-technician"}};
    const QStringList offered = Completions({QString()});
    for (const QString& command : QStringList{"ports", "download", "delete", "set-clock", "convert",
                                              "doctor", "library", "sync", "server", "help"})
        EXPECT_TRUE(offered.contains(command)) << command.toStdString();
    const QStringList serverCommands = Completions({QStringLiteral("server"), QString()});
    for (const QString& command : QStringList{"init", "add-team", "add-technician"})
        EXPECT_TRUE(serverCommands.contains(command)) << command.toStdString();

    static const QRegularExpression longOption(QStringLiteral("(--[a-z][a-z-]*)"));
    for (const QStringList& command : commands) {
        SCOPED_TRACE(command.join(QLatin1Char(' ')).toStdString());
        ASSERT_EQ(Run(command + QStringList{"--help"}), cli::EXIT_OK);
        QSet<QString> listed;
        for (auto it = longOption.globalMatch(m_console.out.mid(m_console.out.indexOf("Options:")));
             it.hasNext();)
            listed.insert(it.next().captured(1));
        EXPECT_FALSE(listed.isEmpty());
        const QStringList completed = Completions(command + QStringList{QStringLiteral("--")});
        for (const QString& option : listed)
            EXPECT_TRUE(completed.contains(option)) << option.toStdString();
    }
    // "help <command>" completes the commands.
    EXPECT_TRUE(Completions({QStringLiteral("help"), QStringLiteral("dow")}).contains("download"));
}

TEST_F(Docs, TheManualPagesFormatCleanlyAndListEveryExitCode) {
    const QString man = QStandardPaths::findExecutable(QStringLiteral("man"));
    for (const char* page : {"pm3200.1", "pm3200-cli.1"}) {
        SCOPED_TRACE(page);
        const QString path = kSource + QStringLiteral("/docs/man/") + QLatin1String(page);
        const QByteArray roff = ReadAll(path);
        ASSERT_TRUE(roff.startsWith(".TH ")) << path.toStdString();
        EXPECT_TRUE(roff.contains(".SH EXIT STATUS"));
        EXPECT_TRUE(roff.contains(".TP\n.B 2\nA usage error"));
        if (man.isEmpty())
            continue;
        QProcess p;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("MANWIDTH"), QStringLiteral("80"));
        environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        p.setProcessEnvironment(environment);
        p.start(man, {QStringLiteral("--warnings"), QStringLiteral("-l"), path});
        ASSERT_TRUE(p.waitForFinished(30000));
        EXPECT_EQ(p.exitCode(), 0);
        EXPECT_EQ(p.readAllStandardError(), QByteArray());
        EXPECT_TRUE(p.readAllStandardOutput().contains("EXIT STATUS"));
    }
    const QByteArray cli = ReadAll(kSource + QStringLiteral("/docs/man/pm3200-cli.1"));
    for (int code :
         {cli::EXIT_OK, cli::EXIT_NOT_FOUND, cli::EXIT_USAGE, cli::EXIT_LINK_LOST, cli::EXIT_FILE,
          cli::EXIT_REFUSED, cli::EXIT_SERVER_UNREACHABLE, cli::EXIT_SERVER_REFUSED})
        EXPECT_TRUE(cli.contains(".TP\n.B " + QByteArray::number(code) + "\n")) << code;
}

} // namespace
} // namespace clitest

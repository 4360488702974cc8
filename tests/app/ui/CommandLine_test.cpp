#include "app/ui/CommandLine.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

namespace {

using Action = CommandLineOptions::Action;

TEST(CommandLine, AcceptedLines) {
    struct Case {
        QStringList args;
        Action action;
        QStringList ports;
    };
    const Case cases[] = {
        {{}, Action::Run, {}},
        {{"pm3200"}, Action::Run, {}},
        {{"pm3200", "--port", "/dev/ttyUSB0"}, Action::Run, {"/dev/ttyUSB0"}},
        {{"pm3200", "--port=/dev/pts/7"}, Action::Run, {"/dev/pts/7"}},
        // Repeatable, in the order given, each device once.
        {{"pm3200", "--port", "/dev/a", "--port", "/dev/b", "--port", "/dev/a"},
         Action::Run,
         {"/dev/a", "/dev/b"}},
        {{"pm3200", "--help"}, Action::Help, {}},
        {{"pm3200", "-h"}, Action::Help, {}},
        {{"pm3200", "--port", "/dev/a", "--help"}, Action::Help, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const CommandLineOptions o = ParseCommandLine(c.args);
        EXPECT_EQ(o.action, c.action);
        EXPECT_EQ(o.ports, c.ports);
        EXPECT_TRUE(o.message.isEmpty());
    }
}

TEST(CommandLine, DemoAndVersion) {
    struct Case {
        QStringList args;
        Action action;
        bool demo;
        QStringList ports;
    };
    const Case cases[] = {
        {{"pm3200", "--demo"}, Action::Run, true, {}},
        {{"pm3200", "--demo", "--port", "/dev/ttyUSB0"}, Action::Run, true, {"/dev/ttyUSB0"}},
        {{"pm3200", "--port", "/dev/ttyUSB0"}, Action::Run, false, {"/dev/ttyUSB0"}},
        {{"pm3200", "--version"}, Action::Version, false, {}},
        {{"pm3200", "-v"}, Action::Version, false, {}},
        {{"pm3200", "--demo", "--version"}, Action::Version, false, {}},
        {{"pm3200", "--version", "--help"}, Action::Help, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const CommandLineOptions o = ParseCommandLine(c.args);
        EXPECT_EQ(o.action, c.action);
        EXPECT_EQ(o.demo, c.demo);
        EXPECT_EQ(o.ports, c.ports);
    }
}

TEST(CommandLine, RejectedLinesSayWhatIsWrong) {
    struct Case {
        QStringList args;
        const char* mentions;
    };
    const Case cases[] = {
        {{"pm3200", "--bogus"}, "bogus"},
        {{"pm3200", "a.hif", "/dev/ttyUSB0"}, "/dev/ttyUSB0"}, // one file at most
        {{"pm3200", "--port"}, "--port"},
        {{"pm3200", "--port", ""}, "--port"},
        {{"pm3200", "--port", "/dev/a", "-x"}, "x"},
        {{"pm3200", "--demo=yes"}, "demo"},
        {{"pm3200", "--screenshot", "a.png"}, "screenshot"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const CommandLineOptions o = ParseCommandLine(c.args);
        EXPECT_EQ(o.action, Action::Error);
        EXPECT_TRUE(o.message.contains(QString::fromUtf8(c.mentions))) << o.message.toStdString();
        EXPECT_TRUE(o.message.contains("--help"));
    }
}

// A data file named on the command line is opened at start (a file manager opens it so).
TEST(CommandLine, OneDataFileMayBeNamed) {
    const struct {
        QStringList args;
        QString file;
    } cases[] = {
        {{"pm3200"}, QString()},
        {{"pm3200", "a.hif"}, "a.hif"},
        {{"pm3200", "--demo", "/tmp/x y.ref", "--port", "/dev/ttyUSB0"}, "/tmp/x y.ref"},
        {{"pm3200", "--", "--odd.syf"}, "--odd.syf"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const CommandLineOptions o = ParseCommandLine(c.args);
        EXPECT_EQ(o.action, Action::Run);
        EXPECT_EQ(o.file, c.file);
    }
    EXPECT_TRUE(CommandLineHelpText("pm3200").startsWith(
        "Usage: pm3200 [--demo] [--port PATH]... [FILE]\n"));
}

TEST(CommandLine, NamedPortsAreKeptForDiscovery) {
    const QStringList saved = UserNamedPorts();
    SetUserNamedPorts({"/dev/ttyUSB3", "/dev/pts/4"});
    EXPECT_EQ(UserNamedPorts(), (QStringList{"/dev/ttyUSB3", "/dev/pts/4"}));
    SetUserNamedPorts(saved);
}

// The program itself: --help and a wrong argument end before any window opens.
struct RunResult {
    int exitCode = -1;
    QString out;
    QString err;
};

RunResult RunProgram(const QStringList& args, const QString& platform = "offscreen") {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", platform);
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(PM_BIN_DIR "/pm3200"), args);
    RunResult r;
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished(5000);
        return r;
    }
    r.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    r.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    r.err = QString::fromLocal8Bit(process.readAllStandardError());
    return r;
}

TEST(CommandLine, ProgramPrintsHelpAndExitsWithZero) {
    const RunResult r = RunProgram({"--help"});
    EXPECT_EQ(r.exitCode, 0);
    for (const char* option : {"--port PATH", "--demo", "--version", "--help"})
        EXPECT_TRUE(r.out.contains(option)) << option << "\n" << r.out.toStdString();
    EXPECT_FALSE(r.out.contains("quit-after-show"));
}

TEST(CommandLine, HelpAndVersionNeedNoWindowSystem) {
    for (const char* option : {"--help", "--version"}) {
        SCOPED_TRACE(option);
        const RunResult r = RunProgram({option}, "no-such-platform");
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_TRUE(r.out.contains("pm3200")) << r.out.toStdString();
    }
}

TEST(CommandLine, QtsOwnOptionsAreNotErrors) {
    const RunResult r = RunProgram({"-platform", "offscreen", "--version"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.startsWith("pm3200 1.0.1\n")) << r.out.toStdString();
}

TEST(CommandLine, ProgramPrintsItsVersionAndExitsWithZero) {
    const RunResult r = RunProgram({"--version"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(r.out.startsWith("pm3200 1.0.1\n")) << r.out.toStdString();
}

TEST(CommandLine, ProgramRejectsUnknownArgumentsWithExitCodeTwo) {
    for (const QStringList& args :
         {QStringList{"--bogus"}, QStringList{"a.hif", "stray"}, QStringList{"--port"},
          QStringList{"--demo", "--no-such-option"}}) {
        SCOPED_TRACE(args.join(' ').toStdString());
        const RunResult r = RunProgram(args);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_TRUE(r.err.contains("--help")) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty());
    }
}

} // namespace

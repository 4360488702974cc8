#pragma once
// The command-line program without its main(): pm3200-cli's subcommands on the event loop of the
// running QCoreApplication. Tests run it in the test process with a scripted console, their own
// ports and hand-driven timers.
//
// Thread ownership: call RunCli on the thread of the QCoreApplication; it returns when the
// subcommand has ended.
#include "cli/CliConsole.h"
#include "common/UiLanguage.h"

#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>

class CMeterSession;

namespace cli {

class CCommandResult;

struct CliEnvironment {
    IConsole* console = nullptr;
    // Add the serial devices the system lists when no --port is given (tests: false).
    bool systemPorts = true;
    // config.ini for the "ports" key and the language; empty: the one the window reads
    // (GetConfigFilePath: the user's own, else beside the program, else ../lib/pm3200).
    QString configPath;
    std::chrono::milliseconds probeWait{500};
    // Tests: timers are driven by hand, and this is called once the command went to the meter.
    bool manualTimers = false;
    std::function<void(CMeterSession&)> onCommandSent;
    // Tests: called once the meter answered the probe, before the job's command is sent.
    std::function<void(CMeterSession&)> onConnected;
    // Set by RunCli while a command that reports a result runs (download, delete, set-clock,
    // convert, library export).
    CCommandResult* result = nullptr;
};

// args without the program name: {"download", "--port", "/dev/ttyUSB0", "-o", "out.hif"}.
int RunCli(const QStringList& args, CliEnvironment& env);

} // namespace cli

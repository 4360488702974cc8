#pragma once
// The exit codes of pm3200-cli.
namespace cli {

enum ExitCode : int {
    EXIT_OK = 0,
    EXIT_USAGE = 1,              // wrong arguments, or a confirmation declined
    EXIT_NOT_FOUND = 2,          // no meter answered on any candidate port
    EXIT_LINK_LOST = 3,          // the link went down during the job (watchdog, unplug, no answer)
    EXIT_FILE = 4,               // a file could not be read or written
    EXIT_REFUSED = 5,            // the meter answered that it did not carry out the setting
    EXIT_SERVER_UNREACHABLE = 6, // the team server could not be reached, the connection was lost
                                 // or it did not answer in time (nothing is lost: sync again)
    EXIT_SERVER_REFUSED = 7,     // the team server refused: certificate or host name, login,
                                 // permission, or another error it answered with
};

} // namespace cli

#pragma once
// The exit codes of pm3200-cli, as its help and its manual page list them. A usage error ends
// pm3200 with the same code (common/UsageWords.h).
#include "common/UsageWords.h"

namespace cli {

enum ExitCode : int {
    EXIT_OK = 0,
    // No usable meter: none answered on any candidate port, or each one is missing, not ours
    // to open or held by another program; also the record named to delete does not exist, and
    // the connection check found problems.
    EXIT_NOT_FOUND = 1,
    EXIT_USAGE = kUsageExitCode, // wrong arguments, or a confirmation declined or not possible
    EXIT_LINK_LOST = 3,          // the link went down during the job (watchdog, unplug, no answer)
    EXIT_FILE = 4,               // a file could not be read or written
    EXIT_REFUSED = 5,            // the meter answered that it did not carry out the setting
    EXIT_LIBRARY = 6,            // the results library could not be opened, read or written:
                                 // records that arrived were not kept there (the message says
                                 // how many)
    EXIT_SERVER_UNREACHABLE = 7, // the team server could not be reached, the connection was lost
                                 // or it did not answer in time (nothing is lost: sync again)
    EXIT_SERVER_REFUSED = 8,     // the team server refused: certificate or host name, login,
                                 // permission, or another error it answered with
    // A download ended by a signal: 128 + its number (SIGHUP 129, SIGINT 130, SIGTERM 143),
    // after what arrived was kept.
};

} // namespace cli

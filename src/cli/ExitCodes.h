#pragma once
// The exit codes of pm3200-cli.
namespace cli {

enum ExitCode : int {
    EXIT_OK = 0,
    EXIT_USAGE = 1,     // wrong arguments, or a confirmation declined
    EXIT_NOT_FOUND = 2, // no meter answered on any candidate port
    EXIT_LINK_LOST = 3, // the link went down during the job (watchdog, unplug, no answer)
    EXIT_FILE = 4,      // a file could not be read or written
    EXIT_REFUSED = 5,   // the meter answered that it did not carry out the setting
    EXIT_LIBRARY = 6,   // the results library could not be opened, read or written: records
                        // that arrived were not kept there (the message says how many)
    // A download ended by a signal: 128 + its number (SIGHUP 129, SIGINT 130, SIGTERM 143),
    // after what arrived was kept.
};

} // namespace cli

#pragma once
// The limit profile a command works with: the one named with --profile among the built-in
// profiles and the user's (kept in the results library), else the one chosen in the window's
// pass/fail limits. A workbook written with a profile in effect carries the window's "Summary"
// sheet; `library export --fail` keeps the records that fail it.
//
// Thread ownership: UI thread only.
#include "base/Outcome.h"
#include "cli/CliConsole.h"
#include "library/ResultsLibrary.h"
#include "limits/LimitProfile.h"

#include <QCommandLineOption>
#include <QString>
#include <optional>

namespace cli {

class CSubcommandParser;

// The --profile NAME option; `description` tells what the profile does for the command.
QCommandLineOption ProfileOption(const QString& description);

// Opens the results library for its profiles when the file exists; a look-up never makes one.
// `exists` tells whether it does; the outcome is the failure of opening an existing file.
Outcome OpenExistingLibrary(library::CResultsLibrary& lib, bool* exists);

// The names a user may give to --profile, quoted: the built-in profiles, then the store's.
QString ProfileNamesText(const limits::IProfileStore* store);

// Finds the profile in effect. `named`: the value of --profile when it was given. `store`: the
// library's profiles, null when there is no library or it could not be opened; `unreadable`:
// then why it could not be (empty when there is none). An unknown name is a usage error; a
// user profile that cannot be read is a file error; a chosen profile that cannot be read is
// told and the command goes on without one.
// Returns the exit code when the command must stop (its message printed); otherwise nothing,
// and `profile` holds the profile in effect, if any.
std::optional<int> FindProfileInEffect(const CSubcommandParser& parser, IConsole& console,
                                       const std::optional<QString>& named,
                                       const limits::IProfileStore* store,
                                       const QString& unreadable,
                                       std::optional<limits::LimitProfile>* profile);

} // namespace cli

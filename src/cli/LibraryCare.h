#pragma once
// pm3200-cli library backup FILE and library check: a copy of the results library made while
// the window or a download may write, and SQLite's quick check of the file.
//
// Thread ownership: UI thread only.
#include "cli/CliRun.h"

#include <QStringList>

namespace cli {

int RunLibraryBackup(const QStringList& args, CliEnvironment& env);
int RunLibraryCheck(const QStringList& args, CliEnvironment& env);

} // namespace cli

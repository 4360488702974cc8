#pragma once
// Where config.ini is found. The user's own file (pm3200/config.ini in the user's configuration
// directory, e.g. ~/.config/pm3200/config.ini) is read first when it exists, so that a user
// without root, or a read-only installation, can choose a language. Otherwise the file beside
// the program (installed: a link to the system's /etc/pm3200/config.ini); a program installed in
// <prefix>/bin (the command-line program) finds the window program's in <prefix>/lib/pm3200.
// Thread ownership: none (pure functions).
#include <QString>
#include <QStringList>

// The paths in the order they are tried; userConfigDir or programDir may be empty (skipped).
QStringList ConfigFileCandidates(const QString& userConfigDir, const QString& programDir);
// The first candidate that is a regular file (links followed); when none is, the one beside the
// program (empty without a program directory), so that every read falls back to its defaults.
QString FindConfigFile(const QString& userConfigDir, const QString& programDir);
// The user's configuration directory of this machine (XDG_CONFIG_HOME or ~/.config on Linux).
QString UserConfigDir();

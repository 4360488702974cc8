#include "cli/LibraryCare.h"

#include "cli/CliCommon.h"
#include "library/LibraryTexts.h"
#include "library/ResultsLibrary.h"

#include <QDir>
#include <QFileInfo>

namespace cli {
namespace {

// The library, read-only (neither command changes it); a failure is told and gives the code.
std::optional<int> OpenForReading(library::CResultsLibrary& lib, CliEnvironment& env) {
    const QString path = library::CResultsLibrary::DefaultPath();
    if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink()) {
        env.console->Err(QStringLiteral("There is no results library yet (%1); the window and "
                                        "'pm3200-cli download' make it.\n")
                             .arg(QDir::toNativeSeparators(path)));
        return EXIT_LIBRARY;
    }
    if (const Outcome opened = lib.Open(path, library::CResultsLibrary::OpenMode::ReadOnly);
        !opened) {
        env.console->Err(QStringLiteral("Cannot open the results library: %1\n")
                             .arg(library::FailureReason(Language(env), opened, path)));
        return EXIT_LIBRARY;
    }
    return std::nullopt;
}

} // namespace

int RunLibraryBackup(const QStringList& args, CliEnvironment& env) {
    CSubcommandParser p(QStringLiteral("library backup"), QStringLiteral("FILE"),
                        QStringLiteral("Copies the results library into FILE, a new file: one "
                                       "consistent copy, made while the window or a download may "
                                       "be writing. The copy is a library itself (to restore it, "
                                       "put it in the library's place while no program runs)."));
    p.AddPositional(QStringLiteral("FILE"), QStringLiteral("The copy to make (must not exist)."));
    if (const std::optional<int> done = p.Parse(args, *env.console))
        return *done;
    const QStringList files = p.Parser().positionalArguments();
    if (files.size() != 1)
        return p.UsageError(*env.console, QStringLiteral("name one file to copy the library to"));
    const QString target = QFileInfo(files[0]).absoluteFilePath();
    if (QFileInfo::exists(target) || QFileInfo(target).isSymLink())
        return p.UsageError(*env.console,
                            QStringLiteral("%1 exists already; name a new file").arg(files[0]));
    library::CResultsLibrary lib;
    if (const std::optional<int> failed = OpenForReading(lib, env))
        return *failed;
    if (const Outcome copied = lib.Backup(target); !copied) {
        env.console->Err(QStringLiteral("Cannot copy the results library to %1: %2\n")
                             .arg(files[0], copied.Detail()));
        return EXIT_FILE;
    }
    env.console->Out(QStringLiteral("The results library (%1 records) was copied to %2.\n")
                         .arg(lib.RecordCount())
                         .arg(files[0]));
    return EXIT_OK;
}

int RunLibraryCheck(const QStringList& args, CliEnvironment& env) {
    CSubcommandParser p(QStringLiteral("library check"), QString(),
                        QStringLiteral("Checks the results library file for damage (SQLite's "
                                       "quick check) without changing it. Exit status 0 when it "
                                       "is sound, 6 when it is damaged or cannot be read."));
    if (const std::optional<int> done = p.Parse(args, *env.console))
        return *done;
    library::CResultsLibrary lib;
    if (const std::optional<int> failed = OpenForReading(lib, env))
        return *failed;
    QStringList problems;
    const Outcome checked = lib.QuickCheck(&problems);
    const QString path = QDir::toNativeSeparators(lib.Path());
    if (!checked) {
        env.console->Err(QStringLiteral("Cannot check the results library: %1\n")
                             .arg(library::FailureReason(Language(env), checked, lib.Path())));
        return EXIT_LIBRARY;
    }
    if (!problems.isEmpty()) {
        env.console->Err(QStringLiteral("The results library %1 is damaged:\n  %2\nCopy what can "
                                        "still be read with 'pm3200-cli library export', or "
                                        "restore a backup.\n")
                             .arg(path, problems.join(QStringLiteral("\n  "))));
        return EXIT_LIBRARY;
    }
    env.console->Out(QStringLiteral("The results library %1 is sound: %2 records, schema %3.\n")
                         .arg(path)
                         .arg(lib.RecordCount())
                         .arg(lib.FileSchemaVersion()));
    return EXIT_OK;
}

} // namespace cli

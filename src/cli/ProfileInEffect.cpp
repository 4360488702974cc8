#include "cli/ProfileInEffect.h"

#include "cli/CliCommon.h"
#include "limits/ProfileChoice.h"

#include <QFileInfo>
#include <QStringList>

namespace cli {

QCommandLineOption ProfileOption(const QString& description) {
    return QCommandLineOption(QStringLiteral("profile"), description, QStringLiteral("NAME"));
}

Outcome OpenExistingLibrary(library::CResultsLibrary& lib, bool* exists) {
    const QString path = library::CResultsLibrary::DefaultPath();
    *exists = QFileInfo::exists(path);
    if (!*exists)
        return Outcome::Success();
    return lib.Open(path);
}

QString ProfileNamesText(const limits::IProfileStore* store) {
    QStringList names;
    for (const limits::LimitProfile& p : limits::AllProfiles(store))
        names << QStringLiteral("\"%1\"").arg(p.name);
    return names.join(QStringLiteral(", "));
}

std::optional<int> FindProfileInEffect(const CSubcommandParser& parser, IConsole& console,
                                       const std::optional<QString>& named,
                                       const limits::IProfileStore* store,
                                       const QString& unreadable,
                                       std::optional<limits::LimitProfile>* profile) {
    profile->reset();
    if (!named) {
        if (!unreadable.isEmpty()) {
            console.Err(QStringLiteral("The limit profile chosen in the window could not be read "
                                       "from the results library (%1); the workbook gets no "
                                       "pass/fail summary. Name one with --profile NAME to have "
                                       "it.\n")
                            .arg(unreadable));
            return std::nullopt;
        }
        *profile = limits::ChosenProfile(store);
        return std::nullopt;
    }
    for (const limits::LimitProfile& candidate : limits::AllProfiles(store)) {
        if (candidate.name == *named) {
            *profile = candidate;
            return std::nullopt;
        }
    }
    if (!unreadable.isEmpty()) {
        console.Err(QStringLiteral("Cannot read the user's limit profiles from the results "
                                   "library (%1), and \"%2\" is no built-in profile. Close the "
                                   "programs that may hold the library and run the command "
                                   "again, or name a built-in profile: %3.\n")
                        .arg(unreadable, *named, ProfileNamesText(nullptr)));
        return EXIT_FILE;
    }
    return parser.UsageError(console,
                             QStringLiteral("no limit profile is named \"%1\"; the profiles are %2")
                                 .arg(*named, ProfileNamesText(store)));
}

} // namespace cli

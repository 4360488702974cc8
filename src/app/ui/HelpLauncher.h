#pragma once
// What the Help command opens: the compiled help file beside the program when it exists, else
// the HTML help built into the program, and the program's directory when no language is set.
#include "common/UiLanguage.h"

#include <QString>
#include <functional>

class QWidget;

struct HelpChoice {
    enum class Kind {
        OpenFile,      // hand `path` to the desktop
        OpenDirectory, // hand the directory `path` to the desktop (no language set)
        ShowBuiltIn,   // show the built-in HTML page `path` (a resource path)
        Missing,       // nothing to show; `path` is the file that was looked for
    };
    Kind kind = Kind::Missing;
    QString path;
    bool operator==(const HelpChoice&) const = default;
};

// The built-in HTML help page for the language (a resource path); Chinese for the Chinese
// variants, English otherwise.
QString BuiltInHelpPage(UiLanguage language);

// The choice for a language and the program's directory; `exists` tells whether a file (or a
// resource) exists.
HelpChoice ChooseHelp(UiLanguage language, const QString& programDir,
                      const std::function<bool(const QString&)>& exists);

// The same, with the built-in page as the fall-back after a file the desktop could not open.
HelpChoice BuiltInOrMissing(UiLanguage language, const QString& lookedFor,
                            const std::function<bool(const QString&)>& exists);

// A window showing a built-in help page; the caller owns it through `parent`.
QWidget* CreateHelpWindow(const QString& resourcePath, QWidget* parent);

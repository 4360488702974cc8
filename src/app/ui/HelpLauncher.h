#pragma once
// What the Help command opens, in this order: the compiled help file beside the program when
// it exists; else the HTML help beside the program (help_opm_e.html, help_opm_c.html), shown in
// the program's help window; else the same HTML built into the program; else a message naming
// the file looked for. With no language set, the program's directory is opened.
#include "common/UiLanguage.h"

#include <QPointer>
#include <QString>
#include <functional>

class QUrl;
class QWidget;

struct HelpChoice {
    enum class Kind {
        OpenFile,      // hand `path` to the desktop
        OpenDirectory, // hand the directory `path` to the desktop (no language set)
        ShowHtml,      // show the HTML page `path` (a file, or a resource path) in the help window
        Missing,       // nothing to show; `path` is the file that was looked for
    };
    Kind kind = Kind::Missing;
    QString path;
    bool operator==(const HelpChoice&) const = default;
};

// The HTML help's file name for the language: Chinese for the Chinese variants, English
// otherwise.
QString HtmlHelpFileName(UiLanguage language);

// The HTML help page built into the program for the language (a resource path).
QString BuiltInHelpPage(UiLanguage language);

// The choice for a language and the program's directory; `exists` tells whether a file (or a
// resource) exists.
HelpChoice ChooseHelp(UiLanguage language, const QString& programDir,
                      const std::function<bool(const QString&)>& exists);

// The HTML pages (beside the program, then built in) as the fall-back after the compiled help
// file `lookedFor`, which the desktop could not open.
HelpChoice HtmlOrMissing(UiLanguage language, const QString& programDir, const QString& lookedFor,
                         const std::function<bool(const QString&)>& exists);

// A window showing an HTML help page (a file or a resource path); the caller owns it through
// `parent`.
QWidget* CreateHelpWindow(const QString& page, QWidget* parent);

// What the Help command needs of the desktop and the main window.
struct HelpDesktop {
    std::function<bool(const QUrl&)> openUrl; // the desktop opens a file or folder
    std::function<QString()> programDir;      // the directory of the running program
    std::function<void(const QString&)> box;  // a box of the main window (OK)
};

// The Help command: opens what ChooseHelp names. A compiled help file the desktop cannot open
// (no viewer) falls back to the HTML help; the HTML help shows in `helpWindow`, created (a child
// of `parent`) when first needed and shown again later; a missing help file is told in a box.
void RunHelpCommand(UiLanguage language, const HelpDesktop& desktop, QPointer<QWidget>& helpWindow,
                    QWidget* parent);

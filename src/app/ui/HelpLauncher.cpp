#include "app/ui/HelpLauncher.h"

#include "link/FrameLayout.h"

#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

// The help pages live in the window library's resources; a static library needs this call so
// that the linker keeps them. Q_INIT_RESOURCE declares a global function, hence global scope.
static void InitHelpResources() {
    Q_INIT_RESOURCE(frame_help);
}

QString HtmlHelpFileName(UiLanguage language) {
    return IsChinese(language) ? QStringLiteral("help_opm_c.html")
                               : QStringLiteral("help_opm_e.html");
}

QString BuiltInHelpPage(UiLanguage language) {
    InitHelpResources();
    return QStringLiteral(":/help/") + HtmlHelpFileName(language);
}

HelpChoice HtmlOrMissing(UiLanguage language, const QString& programDir, const QString& lookedFor,
                         const std::function<bool(const QString&)>& exists) {
    const QString beside = QDir(programDir).filePath(HtmlHelpFileName(language));
    if (exists(beside))
        return {HelpChoice::Kind::ShowHtml, beside};
    const QString builtIn = BuiltInHelpPage(language);
    if (exists(builtIn))
        return {HelpChoice::Kind::ShowHtml, builtIn};
    return {HelpChoice::Kind::Missing, lookedFor};
}

HelpChoice ChooseHelp(UiLanguage language, const QString& programDir,
                      const std::function<bool(const QString&)>& exists) {
    const QString file = HelpFileName(language);
    if (file.isEmpty())
        return {HelpChoice::Kind::OpenDirectory, programDir};
    const QString path = QDir(programDir).filePath(file);
    if (exists(path))
        return {HelpChoice::Kind::OpenFile, path};
    return HtmlOrMissing(language, programDir, path, exists);
}

QWidget* CreateHelpWindow(const QString& page, QWidget* parent) {
    InitHelpResources();
    auto* window = new QDialog(parent);
    window->setObjectName(QStringLiteral("helpWindow"));
    window->setWindowFlag(Qt::WindowMaximizeButtonHint);
    window->setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto* browser = new QTextBrowser(window);
    browser->setOpenExternalLinks(true);
    browser->setSource(page.startsWith(QLatin1Char(':')) ? QUrl(QStringLiteral("qrc") + page)
                                                         : QUrl::fromLocalFile(page));
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(browser);
    window->setWindowTitle(browser->documentTitle());
    window->resize(760, 600);
    return window;
}

namespace {

bool FileExists(const QString& path) {
    const QFileInfo info(path);
    return info.exists() && info.isFile();
}

void ShowHelp(UiLanguage language, const HelpChoice& choice, const HelpDesktop& desktop,
              QPointer<QWidget>& helpWindow, QWidget* parent) {
    switch (choice.kind) {
    case HelpChoice::Kind::OpenDirectory:
        // No language: the program's directory is opened; the result does not matter.
        if (desktop.openUrl)
            desktop.openUrl(QUrl::fromLocalFile(choice.path));
        break;
    case HelpChoice::Kind::ShowHtml:
        if (!helpWindow)
            helpWindow = CreateHelpWindow(choice.path, parent);
        helpWindow->show();
        helpWindow->raise();
        helpWindow->activateWindow();
        break;
    case HelpChoice::Kind::Missing:
        if (desktop.box)
            desktop.box(HelpMissingText(language) + QDir::toNativeSeparators(choice.path));
        break;
    case HelpChoice::Kind::OpenFile:
        break;
    }
}

} // namespace

void RunHelpCommand(UiLanguage language, const HelpDesktop& desktop, QPointer<QWidget>& helpWindow,
                    QWidget* parent) {
    const QString dir = desktop.programDir ? desktop.programDir() : QString();
    HelpChoice choice = ChooseHelp(language, dir, FileExists);
    if (choice.kind == HelpChoice::Kind::OpenFile) {
        // A file the desktop cannot open (no viewer) falls back to the HTML help.
        if (desktop.openUrl && desktop.openUrl(QUrl::fromLocalFile(choice.path)))
            return;
        choice = HtmlOrMissing(language, dir, choice.path, FileExists);
    }
    ShowHelp(language, choice, desktop, helpWindow, parent);
}

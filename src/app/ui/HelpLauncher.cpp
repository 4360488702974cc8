#include "app/ui/HelpLauncher.h"

#include "link/FrameLayout.h"

#include <QDialog>
#include <QDir>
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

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

QString BuiltInHelpPage(UiLanguage language) {
    InitHelpResources();
    return IsChinese(language) ? QStringLiteral(":/help/help_cn.html")
                               : QStringLiteral(":/help/help_en.html");
}

HelpChoice BuiltInOrMissing(UiLanguage language, const QString& lookedFor,
                            const std::function<bool(const QString&)>& exists) {
    const QString page = BuiltInHelpPage(language);
    if (exists(page))
        return {HelpChoice::Kind::ShowBuiltIn, page};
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
    return BuiltInOrMissing(language, path, exists);
}

QWidget* CreateHelpWindow(const QString& resourcePath, QWidget* parent) {
    InitHelpResources();
    auto* window = new QDialog(parent);
    window->setObjectName(QStringLiteral("helpWindow"));
    window->setWindowFlag(Qt::WindowMaximizeButtonHint);
    window->setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto* browser = new QTextBrowser(window);
    browser->setOpenExternalLinks(true);
    browser->setSource(QUrl(QStringLiteral("qrc") + resourcePath));
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(browser);
    window->setWindowTitle(browser->documentTitle());
    window->resize(720, 560);
    return window;
}

#include "app/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <memory>

namespace {
std::unique_ptr<QTranslator>& Installed() {
    static std::unique_ptr<QTranslator> translator;
    return translator;
}
} // namespace

QStringList QtTranslationDirs() {
    return {QLibraryInfo::path(QLibraryInfo::TranslationsPath),
            QCoreApplication::applicationDirPath() + QStringLiteral("/translations")};
}

bool InstallQtTranslations(UiLanguage language) {
    std::unique_ptr<QTranslator>& installed = Installed();
    if (installed) {
        QCoreApplication::removeTranslator(installed.get());
        installed.reset();
    }
    if (!IsChinese(language))
        return false;
    // "qt" is the catalogue that pulls in those of the Qt modules (qtbase holds the buttons and
    // the dialogs).
    const QLocale chinese(QLocale::Chinese, QLocale::SimplifiedChineseScript, QLocale::China);
    auto translator = std::make_unique<QTranslator>();
    for (const QString& dir : QtTranslationDirs()) {
        if (translator->load(chinese, QStringLiteral("qt"), QStringLiteral("_"), dir) ||
            translator->load(chinese, QStringLiteral("qtbase"), QStringLiteral("_"), dir)) {
            QCoreApplication::installTranslator(translator.get());
            installed = std::move(translator);
            return true;
        }
    }
    return false;
}

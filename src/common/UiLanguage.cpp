#include "common/UiLanguage.h"

#include "common/ConfigLocation.h"
#include "common/IniFile.h"
#include "text/GbkText.h"

#include <QCoreApplication>
#include <QMutex>
#include <QMutexLocker>

namespace {

// The override is set by tests; the lock keeps a read on another thread well-defined.
QMutex g_overrideMutex;
QString g_configPathOverride;

} // namespace

QString GetConfigFilePath() {
    {
        const QMutexLocker lock(&g_overrideMutex);
        if (!g_configPathOverride.isEmpty())
            return g_configPathOverride;
    }
    // Without an application object the program's directory is unknown; an empty path makes
    // every read fall back to its default instead of reading a stray file elsewhere.
    if (QCoreApplication::instance() == nullptr)
        return QString();
    return FindConfigFile(UserConfigDir(), QCoreApplication::applicationDirPath());
}

void SetConfigFilePathOverride(const QString& path) {
    const QMutexLocker lock(&g_overrideMutex);
    g_configPathOverride = path;
}

UiLanguage ClassifyLanguage(QByteArrayView value) {
    // Containment, not comparison: the first digit test that succeeds decides. The tests step
    // over double-byte characters, so a trail byte never counts as a digit.
    static constexpr struct {
        char digit;
        UiLanguage language;
    } kTests[] = {
        {'0', LANG_CN_BRANDED},
        {'1', LANG_EN_BRANDED},
        {'2', LANG_CN_GENERIC},
        {'3', LANG_EN_GENERIC},
    };
    for (const auto& test : kTests) {
        if (gbk::Contains(value, QByteArrayView(&test.digit, 1)))
            return test.language;
    }
    return LANG_UNSET;
}

QByteArray ReadUiLanguageText() {
    // Read anew on every call: dialogs opened later see a changed file.
    return CIniFile(GetConfigFilePath()).ReadString("config", "language", "");
}

UiLanguage ReadUiLanguage() {
    return ClassifyLanguage(ReadUiLanguageText());
}

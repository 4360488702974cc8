#pragma once
// Points the language readers at a config.ini of the test's own for the lifetime of the object.
#include "common/UiLanguage.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

class ScopedLanguage {
public:
    // `value` is written as "language=<value>"; null writes no config.ini at all.
    explicit ScopedLanguage(const char* value) {
        const QString path = m_dir.filePath(QStringLiteral("config.ini"));
        if (value) {
            QFile file(path);
            if (file.open(QIODevice::WriteOnly))
                file.write(QByteArray("[config]\r\nlanguage=") + value + "\r\n");
        }
        SetConfigFilePathOverride(path);
    }
    ~ScopedLanguage() { SetConfigFilePathOverride(QString()); }
    ScopedLanguage(const ScopedLanguage&) = delete;
    ScopedLanguage& operator=(const ScopedLanguage&) = delete;

    // Rewrites the file (the program is running; windows built later see the new value).
    void Change(const char* value) {
        QFile file(m_dir.filePath(QStringLiteral("config.ini")));
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(QByteArray("[config]\r\nlanguage=") + value + "\r\n");
    }
    QString Dir() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
};

// A language value for each variant, and none for LANG_UNSET.
inline const char* LanguageValue(UiLanguage language) {
    switch (language) {
    case LANG_CN_BRANDED:
        return "0";
    case LANG_EN_BRANDED:
        return "1";
    case LANG_CN_GENERIC:
        return "2";
    case LANG_EN_GENERIC:
        return "3";
    case LANG_UNSET:
        break;
    }
    return nullptr;
}

#pragma once
// The interface language: the value of key "language" in section "config" of config.ini,
// classified into one of four text variants.
#include <QByteArray>
#include <QString>

enum UiLanguage : int {
    LANG_CN_BRANDED = 0, // "0"
    LANG_EN_BRANDED = 1, // "1"
    LANG_CN_GENERIC = 2, // "2"
    LANG_EN_GENERIC = 3, // "3"
    LANG_UNSET = 4,      // anything else
};

inline bool IsChinese(UiLanguage l) {
    return l == LANG_CN_BRANDED || l == LANG_CN_GENERIC;
}
inline bool IsEnglish(UiLanguage l) {
    return l == LANG_EN_BRANDED || l == LANG_EN_GENERIC;
}

// The config.ini the program reads (see ConfigLocation.h: the user's own, else the one beside
// the program), or the override.
QString GetConfigFilePath();
// Tests point the readers at a file of their own; an empty path removes the override.
void SetConfigFilePathOverride(const QString& path);

// Containment tests for '0', '1', '2', '3' in this order; the first that succeeds decides.
UiLanguage ClassifyLanguage(QByteArrayView value);

// The raw setting text (empty when absent) and its classification.
QByteArray ReadUiLanguageText();
UiLanguage ReadUiLanguage();

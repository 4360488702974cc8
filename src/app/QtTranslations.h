#pragma once
// Qt's own translations, so that the standard buttons of message boxes and Qt's file and print
// dialogs speak the interface language: the Chinese catalogue for the Chinese languages, none
// (Qt's English) for the English ones and for an unset language. UI thread only.
#include "common/UiLanguage.h"

#include <QStringList>

// The directories searched for Qt's catalogues: Qt's own translations directory, then
// "translations" beside the program.
QStringList QtTranslationDirs();

// Installs the catalogue for `language` on the application, replacing the one an earlier call
// installed. True when a catalogue is installed afterwards; a Chinese language without a
// catalogue found leaves Qt's English and gives false.
bool InstallQtTranslations(UiLanguage language);

#pragma once
// The locale that dates and times on screen are written in: Chinese (China) for the Chinese
// interface, whatever the system's locale; the default locale (the system's) otherwise.
#include "common/UiLanguage.h"

#include <QLocale>

QLocale InterfaceLocale(UiLanguage language);

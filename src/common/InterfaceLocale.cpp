#include "common/InterfaceLocale.h"

QLocale InterfaceLocale(UiLanguage language) {
    if (IsChinese(language))
        return QLocale(QLocale::Chinese, QLocale::SimplifiedChineseScript, QLocale::China);
    return QLocale();
}

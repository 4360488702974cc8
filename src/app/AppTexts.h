#pragma once
// The application's own titles: the application title (also the caption of application-wide
// message boxes), the document title and the main window's caption by language. GBK bytes.
#include "common/UiLanguage.h"

#include <QByteArray>

namespace app_texts {

// "卡文PON光功率计管理软件 V1.0"
QByteArray ApplicationTitle();
// "Kavrin"
QByteArray DocumentTitle();
// The caption a window shows before the language sets its own: "<document> - <application>".
QByteArray ComposedCaption(const QByteArray& documentTitle, const QByteArray& applicationTitle);
// The main window's caption for the language; LANG_UNSET keeps the composed caption.
QByteArray MainWindowCaption(UiLanguage language);

} // namespace app_texts

#include "app/AppTexts.h"

#include "text/GbkCodec.h"

namespace app_texts {

QByteArray ApplicationTitle() {
    return gbk::FromUtf8("卡文PON光功率计管理软件 V1.0");
}

QByteArray DocumentTitle() {
    return QByteArrayLiteral("Kavrin");
}

QByteArray ComposedCaption(const QByteArray& documentTitle, const QByteArray& applicationTitle) {
    if (documentTitle.isEmpty())
        return applicationTitle;
    return documentTitle + " - " + applicationTitle;
}

QByteArray MainWindowCaption(UiLanguage language) {
    switch (language) {
    case LANG_CN_BRANDED:
        return gbk::FromUtf8("卡文光功率计管理软件 V1.0");
    case LANG_EN_BRANDED:
        return QByteArrayLiteral("Kavrin Optical Power Meter Management Software  V1.0");
    case LANG_CN_GENERIC:
        return gbk::FromUtf8("光功率计管理软件V1.0");
    case LANG_EN_GENERIC:
        return QByteArrayLiteral("Optical power meter Management software");
    case LANG_UNSET:
        break;
    }
    return ComposedCaption(DocumentTitle(), ApplicationTitle());
}

} // namespace app_texts

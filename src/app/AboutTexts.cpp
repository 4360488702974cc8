#include "app/AboutTexts.h"

#include "text/GbkCodec.h"

#ifndef PM_COMPANY_CN
#define PM_COMPANY_CN ""
#endif
#ifndef PM_COMPANY_EN
#define PM_COMPANY_EN ""
#endif
#ifndef PM_TEL_CN
#define PM_TEL_CN ""
#endif
#ifndef PM_TEL_EN
#define PM_TEL_EN ""
#endif
#ifndef PM_URL_CN
#define PM_URL_CN ""
#endif
#ifndef PM_URL_EN
#define PM_URL_EN ""
#endif
#ifndef PM_EMAIL_CN
#define PM_EMAIL_CN ""
#endif
#ifndef PM_EMAIL_EN
#define PM_EMAIL_EN ""
#endif

CMakerValues BuildMakerValues(bool chinese) {
    if (chinese)
        return {gbk::FromUtf8(PM_COMPANY_CN), gbk::FromUtf8(PM_TEL_CN), gbk::FromUtf8(PM_URL_CN),
                gbk::FromUtf8(PM_EMAIL_CN)};
    return {gbk::FromUtf8(PM_COMPANY_EN), gbk::FromUtf8(PM_TEL_EN), gbk::FromUtf8(PM_URL_EN),
            gbk::FromUtf8(PM_EMAIL_EN)};
}

CAboutTexts LoadAboutTexts(UiLanguage language) {
    return LoadAboutTexts(language, BuildMakerValues(true), BuildMakerValues(false));
}

bool IsEmptyAboutLine(const QByteArray& gbkLine) {
    return gbkLine.isEmpty() || gbkLine.endsWith(':');
}

CAboutTexts LoadAboutTexts(UiLanguage language, const CMakerValues& chinese,
                           const CMakerValues& english) {
    CAboutTexts t;
    if (language == LANG_UNSET)
        return t;

    // The generic variants show the labels without the maker's values.
    const bool branded = language == LANG_CN_BRANDED || language == LANG_EN_BRANDED;
    const CMakerValues none;
    if (IsChinese(language)) {
        const CMakerValues& v = branded ? chinese : none;
        t.m_strCaption = gbk::FromUtf8("关于");
        t.m_strOk = gbk::FromUtf8("确定");
        t.m_strCompany = gbk::FromUtf8("公司:") + v.company;
        t.m_strTel = gbk::FromUtf8("电话:") + v.tel;
        t.m_strUrl = gbk::FromUtf8("网址:") + v.url;
        t.m_strEmail = gbk::FromUtf8("邮箱:") + v.email;
        t.m_strCopyright = gbk::FromUtf8("版权所有:") + v.company;
        t.m_strVersion = branded ? gbk::FromUtf8("软件版本:卡文光功率计管理软件 V1.0 M-Q240517")
                                 : gbk::FromUtf8("软件版本:光功率计管理软件 V1.0 M-Q240517");
    } else {
        const CMakerValues& v = branded ? english : none;
        t.m_strCaption = "About";
        t.m_strOk = "OK";
        t.m_strCompany = "Company:" + v.company;
        t.m_strTel = "Tel:" + v.tel;
        t.m_strUrl = "URL:" + v.url;
        t.m_strEmail = "E-mail:" + v.email;
        t.m_strCopyright = "Copyright:" + v.company;
        t.m_strVersion =
            branded ? QByteArray("Software Vision:Kavrin Optical Power Meter Management Software "
                                 "V1.0 M-Q240517")
                    : QByteArray("Software Vision:Optical Power Meter Management Software V1.0 "
                                 "M-Q240517");
    }
    return t;
}

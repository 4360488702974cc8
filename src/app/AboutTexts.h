#pragma once
// The texts of the About box by language, GBK bytes. The branded variants append the maker's
// values, which are build settings (PM_COMPANY_CN, PM_TEL_EN, ... as UTF-8 compile definitions).
#include "common/UiLanguage.h"

#include <QByteArray>

struct CAboutTexts {
    QByteArray m_strCaption;
    QByteArray m_strCompany;
    QByteArray m_strTel;
    QByteArray m_strUrl;
    QByteArray m_strEmail;
    QByteArray m_strOk;
    QByteArray m_strCopyright;
    QByteArray m_strVersion;
};

// The maker's values of one language (UTF-8 in, GBK out).
struct CMakerValues {
    QByteArray company;
    QByteArray tel;
    QByteArray url;
    QByteArray email;
};

// The values configured for the build: Chinese for true, English for false.
CMakerValues BuildMakerValues(bool chinese);

// A line that says nothing: empty, or its label alone ("Company:" without the maker's value, as
// the generic variants and a build without maker values have it). The dialog hides such lines.
bool IsEmptyAboutLine(const QByteArray& gbkLine);

// All texts for the language; LANG_UNSET leaves every member empty.
CAboutTexts LoadAboutTexts(UiLanguage language);
// The same with explicit maker values (for the branded variants).
CAboutTexts LoadAboutTexts(UiLanguage language, const CMakerValues& chinese,
                           const CMakerValues& english);

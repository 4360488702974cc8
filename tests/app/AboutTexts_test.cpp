/*
 * Checks the about texts that LoadAboutTexts builds for each language. The first test passes in
 * fixed maker values, so that complete strings can be compared; the second uses the values of the
 * build and derives its expectations from BuildMakerValues. Expected texts are written in UTF-8
 * and converted, because the loaded texts are GBK bytes.
 */
#include "app/AboutTexts.h"
#include "text/GbkCodec.h"

#include <gtest/gtest.h>

namespace {

// The two sets differ in every field, so a text built from the wrong set fails. The Chinese
// company name has to be GBK already, since it is compared as part of a GBK line.
const CMakerValues kChinese{gbk::FromUtf8("某某光电"), "010-1234", "www.cn.example",
                            "cn@example.com"};
const CMakerValues kEnglish{"Example Photonics", "+86-10-5678", "www.en.example", "en@example.com"};

// The strings are UTF-8; the loop converts them just before comparing.
struct Expected {
    UiLanguage language;
    const char* caption;
    const char* ok;
    const char* company;
    const char* tel;
    const char* url;
    const char* email;
    const char* copyright;
    const char* version;
};

TEST(AboutTexts, TextsByLanguage) {
    const Expected cases[] = {
        {LANG_CN_BRANDED, "关于", "确定", "公司:某某光电", "电话:010-1234", "网址:www.cn.example",
         "邮箱:cn@example.com", "版权所有:某某光电",
         "软件版本:卡文光功率计管理软件 V1.0 M-Q240517"},
        {LANG_EN_BRANDED, "About", "OK", "Company:Example Photonics", "Tel:+86-10-5678",
         "URL:www.en.example", "E-mail:en@example.com", "Copyright:Example Photonics",
         "Software Vision:Kavrin Optical Power Meter Management Software V1.0 M-Q240517"},
        // The generic variants show the labels alone; the version line stays complete.
        {LANG_CN_GENERIC, "关于", "确定", "公司:", "电话:", "网址:", "邮箱:", "版权所有:",
         "软件版本:光功率计管理软件 V1.0 M-Q240517"},
        {LANG_EN_GENERIC, "About", "OK", "Company:", "Tel:", "URL:", "E-mail:", "Copyright:",
         "Software Vision:Optical Power Meter Management Software V1.0 M-Q240517"},
        {LANG_UNSET, "", "", "", "", "", "", "", ""},
    };
    for (const Expected& e : cases) {
        // Names the language in a failure message, as all rows share the same checks.
        SCOPED_TRACE(e.language);
        const CAboutTexts t = LoadAboutTexts(e.language, kChinese, kEnglish);
        EXPECT_EQ(t.m_strCaption, gbk::FromUtf8(e.caption));
        EXPECT_EQ(t.m_strOk, gbk::FromUtf8(e.ok));
        EXPECT_EQ(t.m_strCompany, gbk::FromUtf8(e.company));
        EXPECT_EQ(t.m_strTel, gbk::FromUtf8(e.tel));
        EXPECT_EQ(t.m_strUrl, gbk::FromUtf8(e.url));
        EXPECT_EQ(t.m_strEmail, gbk::FromUtf8(e.email));
        EXPECT_EQ(t.m_strCopyright, gbk::FromUtf8(e.copyright));
        EXPECT_EQ(t.m_strVersion, gbk::FromUtf8(e.version));
    }
}

// Leaves out the maker arguments and compares with BuildMakerValues, so the test holds whatever
// values a build carries: false selects the English set, true the Chinese one.
TEST(AboutTexts, BrandedVariantsUseTheBuildsValues) {
    const CAboutTexts en = LoadAboutTexts(LANG_EN_BRANDED);
    EXPECT_EQ(en.m_strCompany, "Company:" + BuildMakerValues(false).company);
    EXPECT_EQ(en.m_strCopyright, "Copyright:" + BuildMakerValues(false).company);
    EXPECT_EQ(en.m_strEmail, "E-mail:" + BuildMakerValues(false).email);
    const CAboutTexts cn = LoadAboutTexts(LANG_CN_BRANDED);
    // The Chinese label is converted before the value is appended; the English labels above are
    // ASCII and need no conversion.
    EXPECT_EQ(cn.m_strTel, gbk::FromUtf8("电话:") + BuildMakerValues(true).tel);
    EXPECT_EQ(cn.m_strUrl, gbk::FromUtf8("网址:") + BuildMakerValues(true).url);
}

} // namespace

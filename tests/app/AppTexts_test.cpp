#include "app/AppTexts.h"
#include "text/GbkCodec.h"

#include <gtest/gtest.h>

namespace {

TEST(AppTexts, CaptionByLanguage) {
    struct Case {
        UiLanguage language;
        const char* caption; // UTF-8
    };
    const Case cases[] = {
        {LANG_CN_BRANDED, "卡文光功率计管理软件 V1.0"},
        {LANG_EN_BRANDED, "Kavrin Optical Power Meter Management Software  V1.0"},
        {LANG_CN_GENERIC, "光功率计管理软件V1.0"},
        {LANG_EN_GENERIC, "Optical power meter Management software"},
        // Without a language the caption composed from the document and application titles.
        {LANG_UNSET, "Kavrin - 卡文PON光功率计管理软件 V1.0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        EXPECT_EQ(app_texts::MainWindowCaption(c.language), gbk::FromUtf8(c.caption));
    }
}

TEST(AppTexts, TitlesAreGbkBytes) {
    // The data path is GBK: "卡" is BF A8, and the rest of the title follows in GBK too.
    const QByteArray title = app_texts::ApplicationTitle();
    ASSERT_GE(title.size(), 2);
    EXPECT_EQ(static_cast<unsigned char>(title[0]), 0xBF);
    EXPECT_EQ(static_cast<unsigned char>(title[1]), 0xA8);
    EXPECT_TRUE(title.endsWith("PON\xB9\xE2\xB9\xA6\xC2\xCA\xBC\xC6\xB9\xDC\xC0\xED\xC8\xED\xBC\xFE"
                               " V1.0"));
    EXPECT_EQ(app_texts::DocumentTitle(), QByteArray("Kavrin"));
}

TEST(AppTexts, ComposedCaptionWithoutDocumentTitleIsTheApplicationTitle) {
    EXPECT_EQ(app_texts::ComposedCaption("", "App"), QByteArray("App"));
    EXPECT_EQ(app_texts::ComposedCaption("Doc", "App"), QByteArray("Doc - App"));
}

} // namespace

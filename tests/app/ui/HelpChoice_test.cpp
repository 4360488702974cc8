#include "app/ui/HelpLauncher.h"

#include <QFile>
#include <gtest/gtest.h>
#include <set>

namespace {

using Kind = HelpChoice::Kind;

TEST(HelpChoice, ByLanguageAndWhatExists) {
    const QString dir = QStringLiteral("/opt/meter");
    struct Case {
        UiLanguage language;
        std::set<QString> existing;
        HelpChoice expected;
    };
    const QString cn = BuiltInHelpPage(LANG_CN_BRANDED);
    const QString en = BuiltInHelpPage(LANG_EN_BRANDED);
    const Case cases[] = {
        {LANG_CN_BRANDED,
         {"/opt/meter/help_opm_c.chm", cn},
         {Kind::OpenFile, "/opt/meter/help_opm_c.chm"}},
        {LANG_CN_GENERIC,
         {"/opt/meter/help_opm_c.chm"},
         {Kind::OpenFile, "/opt/meter/help_opm_c.chm"}},
        {LANG_EN_BRANDED,
         {"/opt/meter/help_opm_e.chm"},
         {Kind::OpenFile, "/opt/meter/help_opm_e.chm"}},
        // The other language's file does not count.
        {LANG_EN_GENERIC, {"/opt/meter/help_opm_c.chm", en}, {Kind::ShowBuiltIn, en}},
        {LANG_CN_BRANDED, {cn, en}, {Kind::ShowBuiltIn, cn}},
        // Neither the file nor the built-in page: the user is told what was looked for.
        {LANG_EN_BRANDED, {}, {Kind::Missing, "/opt/meter/help_opm_e.chm"}},
        // No language: the directory, whatever exists.
        {LANG_UNSET, {"/opt/meter/help_opm_c.chm", cn, en}, {Kind::OpenDirectory, dir}},
        {LANG_UNSET, {}, {Kind::OpenDirectory, dir}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        const HelpChoice got =
            ChooseHelp(c.language, dir, [&](const QString& p) { return c.existing.count(p) > 0; });
        EXPECT_EQ(static_cast<int>(got.kind), static_cast<int>(c.expected.kind));
        EXPECT_EQ(got.path, c.expected.path);
    }
}

TEST(HelpChoice, BuiltInPagesAreInTheProgram) {
    for (UiLanguage l : {LANG_CN_BRANDED, LANG_EN_GENERIC}) {
        QFile page(BuiltInHelpPage(l));
        ASSERT_TRUE(page.open(QIODevice::ReadOnly)) << page.fileName().toStdString();
        const QByteArray html = page.readAll();
        EXPECT_TRUE(html.contains("<title>"));
        EXPECT_TRUE(html.contains("config.ini"));
        EXPECT_TRUE(html.contains("--port"));
    }
    EXPECT_NE(BuiltInHelpPage(LANG_CN_GENERIC), BuiltInHelpPage(LANG_EN_BRANDED));
    EXPECT_EQ(BuiltInHelpPage(LANG_CN_GENERIC), BuiltInHelpPage(LANG_CN_BRANDED));
}

} // namespace

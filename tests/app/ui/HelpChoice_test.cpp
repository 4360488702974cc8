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
        {LANG_EN_GENERIC, {"/opt/meter/help_opm_c.chm", en}, {Kind::ShowHtml, en}},
        {LANG_CN_BRANDED, {cn, en}, {Kind::ShowHtml, cn}},
        // The HTML beside the program comes before the built-in copy, by language.
        {LANG_EN_BRANDED,
         {"/opt/meter/help_opm_e.html", "/opt/meter/help_opm_c.html", en},
         {Kind::ShowHtml, "/opt/meter/help_opm_e.html"}},
        {LANG_CN_GENERIC,
         {"/opt/meter/help_opm_c.html", cn},
         {Kind::ShowHtml, "/opt/meter/help_opm_c.html"}},
        {LANG_EN_GENERIC,
         {"/opt/meter/help_opm_c.html"},
         {Kind::Missing, "/opt/meter/help_opm_e.chm"}},
        // The compiled help still comes first.
        {LANG_CN_BRANDED,
         {"/opt/meter/help_opm_c.chm", "/opt/meter/help_opm_c.html"},
         {Kind::OpenFile, "/opt/meter/help_opm_c.chm"}},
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

TEST(HelpChoice, HtmlPagesAreShippedBesideTheProgramAndBuiltIn) {
    for (UiLanguage l : {LANG_CN_BRANDED, LANG_EN_GENERIC}) {
        QFile beside(QStringLiteral(PM_BIN_DIR "/") + HtmlHelpFileName(l));
        QFile builtIn(BuiltInHelpPage(l));
        ASSERT_TRUE(beside.open(QIODevice::ReadOnly)) << beside.fileName().toStdString();
        ASSERT_TRUE(builtIn.open(QIODevice::ReadOnly));
        EXPECT_EQ(beside.readAll(), builtIn.readAll());
    }
    EXPECT_EQ(HtmlHelpFileName(LANG_CN_GENERIC), QStringLiteral("help_opm_c.html"));
    EXPECT_EQ(HtmlHelpFileName(LANG_EN_BRANDED), QStringLiteral("help_opm_e.html"));
}

TEST(HelpChoice, BuiltInPagesAreInTheProgram) {
    for (UiLanguage l : {LANG_CN_BRANDED, LANG_EN_GENERIC}) {
        QFile page(BuiltInHelpPage(l));
        ASSERT_TRUE(page.open(QIODevice::ReadOnly)) << page.fileName().toStdString();
        const QByteArray html = page.readAll();
        EXPECT_TRUE(html.contains("<title>"));
        EXPECT_TRUE(html.contains("config.ini"));
        EXPECT_TRUE(html.contains("--port"));
        for (const char* topic : {"dialout", "ID_MM_DEVICE_IGNORE", "brltty", "ports=", "--demo",
                                  ".hif", ".ref", ".syf", "PDF", "CR LF"})
            EXPECT_TRUE(html.contains(topic)) << topic;
    }
    EXPECT_NE(BuiltInHelpPage(LANG_CN_GENERIC), BuiltInHelpPage(LANG_EN_BRANDED));
    EXPECT_EQ(BuiltInHelpPage(LANG_CN_GENERIC), BuiltInHelpPage(LANG_CN_BRANDED));
}

} // namespace

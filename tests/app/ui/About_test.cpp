#include "app/AboutTexts.h"
#include "app/ui/CDialogAbout.h"
#include "app/ui/ScopedLanguage.h"
#include "text/GbkCodec.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

const int kLines[] = {CDialogAbout::IDC_COMPANY,   CDialogAbout::IDC_TEL,
                      CDialogAbout::IDC_URL,       CDialogAbout::IDC_EMAIL,
                      CDialogAbout::IDC_COPYRIGHT, CDialogAbout::IDC_VERSION};

TEST(AboutDialog, ShowsTheTextsOfTheLanguage) {
    for (UiLanguage language :
         {LANG_CN_BRANDED, LANG_EN_BRANDED, LANG_CN_GENERIC, LANG_EN_GENERIC, LANG_UNSET}) {
        SCOPED_TRACE(language);
        ScopedLanguage config(LanguageValue(language));
        CDialogAbout dialog;
        const CAboutTexts t = LoadAboutTexts(language);
        EXPECT_EQ(dialog.windowTitle(), gbk::ToUnicode(t.m_strCaption));
        EXPECT_EQ(dialog.OkButton()->text(), gbk::ToUnicode(t.m_strOk));
        const QByteArray lines[] = {t.m_strCompany, t.m_strTel,       t.m_strUrl,
                                    t.m_strEmail,   t.m_strCopyright, t.m_strVersion};
        for (size_t i = 0; i < std::size(kLines); ++i)
            EXPECT_EQ(dialog.Line(kLines[i])->text(), gbk::ToUnicode(lines[i])) << kLines[i];
    }
}

TEST(AboutDialog, GenericVariantShowsTheLabelsOnly) {
    ScopedLanguage config("3");
    CDialogAbout dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("About"));
    EXPECT_EQ(dialog.OkButton()->text(), QStringLiteral("OK"));
    EXPECT_EQ(dialog.Line(CDialogAbout::IDC_COMPANY)->text(), QStringLiteral("Company:"));
    EXPECT_EQ(dialog.Line(CDialogAbout::IDC_TEL)->text(), QStringLiteral("Tel:"));
    EXPECT_EQ(dialog.Line(CDialogAbout::IDC_URL)->text(), QStringLiteral("URL:"));
    EXPECT_EQ(dialog.Line(CDialogAbout::IDC_EMAIL)->text(), QStringLiteral("E-mail:"));
    EXPECT_EQ(dialog.Line(CDialogAbout::IDC_COPYRIGHT)->text(), QStringLiteral("Copyright:"));
    EXPECT_EQ(dialog.Line(CDialogAbout::IDC_VERSION)->text(),
              QStringLiteral("Software Vision:Optical Power Meter Management Software V1.0 "
                             "M-Q240517"));
}

// A label without its value is hidden: the generic variants show the version alone, a branded
// one every line that has its value.
TEST(AboutDialog, LinesWithoutAValueAreHidden) {
    for (const char* value : {"2", "3"}) {
        SCOPED_TRACE(value);
        ScopedLanguage config(value);
        CDialogAbout dialog;
        for (int id : kLines)
            EXPECT_EQ(dialog.Line(id)->isHidden(), id != CDialogAbout::IDC_VERSION) << id;
    }
    for (const char* line : {"", "Company:", "\xB9\xAB\xCB\xBE:"})
        EXPECT_TRUE(IsEmptyAboutLine(line)) << line;
    for (const char* line : {"Company:Example Photonics", "Software Vision:Optical Power Meter"})
        EXPECT_FALSE(IsEmptyAboutLine(line)) << line;
}

TEST(AboutDialog, EveryOpeningReadsTheLanguageAgain) {
    ScopedLanguage config("2");
    {
        CDialogAbout dialog;
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("关于"));
    }
    config.Change("1");
    CDialogAbout dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("About"));
    EXPECT_EQ(dialog.OkButton()->text(), QStringLiteral("OK"));
}

TEST(AboutDialog, ShowsAtTheNaturalSizeOfItsLayoutWithItsIcon) {
    ScopedLanguage config("0");
    CDialogAbout dialog;
    dialog.show();
    QApplication::processEvents();
    EXPECT_EQ(dialog.size(), dialog.sizeHint());
    for (int id : kLines) {
        QLabel* line = dialog.Line(id);
        EXPECT_GE(line->width(), line->fontMetrics().horizontalAdvance(line->text())) << id;
    }
    auto* icon = dialog.findChild<QLabel*>(QStringLiteral("appIcon"));
    ASSERT_NE(icon, nullptr);
    EXPECT_FALSE(icon->pixmap().isNull());
    EXPECT_TRUE(dialog.OkButton()->isDefault());
    dialog.OkButton()->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST(AboutDialog, AnAmpersandInALineIsShownAsIs) {
    ScopedLanguage config("1");
    CDialogAbout dialog;
    QLabel* version = dialog.Line(CDialogAbout::IDC_VERSION);
    EXPECT_EQ(version->textFormat(), Qt::PlainText);
    EXPECT_EQ(version->buddy(), nullptr);
}

} // namespace

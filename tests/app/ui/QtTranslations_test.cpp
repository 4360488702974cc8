// Qt's own buttons and dialogs follow the interface language once the program has started.
#include "app/QtTranslations.h"
#include "app/ui/CPM3200_ProjectApp.h"
#include "app/ui/ScopedLanguage.h"
#include "common/ProgramState.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <gtest/gtest.h>

namespace {

// Plain strings, so they outlive the widgets they were read from.
struct Shown {
    QString yes, no, ok, printTitle, fileOpen;
};

// What Qt's standard widgets show right now.
Shown WhatQtShows() {
    Shown s;
    // The boxes are built anew at each call and never shown, so their labels come from the
    // translators installed at that moment.
    QMessageBox question(QMessageBox::NoIcon, QString(), QString(),
                         QMessageBox::Yes | QMessageBox::No);
    s.yes = question.button(QMessageBox::Yes)->text();
    s.no = question.button(QMessageBox::No)->text();
    QMessageBox note(QMessageBox::NoIcon, QString(), QString(), QMessageBox::Ok);
    s.ok = note.button(QMessageBox::Ok)->text();
    QPrinter printer;
    QPrintDialog print(&printer);
    s.printTitle = print.windowTitle();
    // Looked up by its translation context without building a dialog. When no translation is
    // found, translate returns the source text, which is what the English cases expect.
    s.fileOpen = QCoreApplication::translate("QFileDialog", "&Open");
    return s;
}

class QtTranslationsTest : public ::testing::Test {
protected:
    // Runs after a failed assertion too, so a Chinese catalogue from one test does not reach the
    // next.
    void TearDown() override { InstallQtTranslations(LANG_UNSET); }
};

TEST_F(QtTranslationsTest, StandardButtonsAndDialogsFollowTheInterfaceLanguage) {
    // The order matters: "1" follows "0" and "3" follows "2", so each English round has a Chinese
    // catalogue to get rid of, and the closing "0" has to bring Chinese back.
    const struct {
        const char* language;
        bool chinese;
    } cases[] = {{"0", true},  {"1", false},     {"2", true},
                 {"3", false}, {nullptr, false}, {"0", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language ? c.language : "no config.ini");
        // A global that outlives the app object, so each round sets it again.
        g_bFirstShow = true;
        // Must come before the app, whose InitInstance picks the language from this config.ini.
        // Locals are destroyed in reverse order, so the override stays until the app is gone.
        ScopedLanguage language(c.language);
        CPM3200_ProjectApp app;
        ASSERT_TRUE(app.InitInstance());
        const Shown s = WhatQtShows();
        if (c.chinese) {
            // Only part of the label is compared, since a translated button may carry a mnemonic
            // as well.
            EXPECT_TRUE(s.yes.contains(QString::fromUtf8("是"))) << s.yes.toStdString();
            EXPECT_TRUE(s.no.contains(QString::fromUtf8("否"))) << s.no.toStdString();
            EXPECT_EQ(s.ok, QString::fromUtf8("确定"));
            EXPECT_EQ(s.printTitle, QString::fromUtf8("打印"));
            EXPECT_TRUE(s.fileOpen.contains(QString::fromUtf8("打开"))) << s.fileOpen.toStdString();
        } else {
            // An English interface gets Qt's English, also after a Chinese one.
            EXPECT_EQ(s.yes, QStringLiteral("&Yes"));
            EXPECT_EQ(s.no, QStringLiteral("&No"));
            EXPECT_EQ(s.ok, QStringLiteral("OK"));
            EXPECT_EQ(s.printTitle, QStringLiteral("Print"));
            EXPECT_EQ(s.fileOpen, QStringLiteral("&Open"));
        }
    }
}

TEST_F(QtTranslationsTest, OnlyTheChineseLanguagesInstallACatalogue) {
    // The Chinese calls come first, so the false results below are obtained after a catalogue was
    // already loaded.
    EXPECT_TRUE(InstallQtTranslations(LANG_CN_BRANDED));
    EXPECT_TRUE(InstallQtTranslations(LANG_CN_GENERIC));
    EXPECT_FALSE(InstallQtTranslations(LANG_EN_BRANDED));
    EXPECT_FALSE(InstallQtTranslations(LANG_EN_GENERIC));
    EXPECT_FALSE(InstallQtTranslations(LANG_UNSET));
    EXPECT_FALSE(QtTranslationDirs().isEmpty());
}

} // namespace

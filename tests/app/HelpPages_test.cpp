// The help pages answer what the menus and the toolbar raise: every menu, menu item and toolbar
// button of a language is named in that language's page (its text without the access key, the
// key name and trailing dots), and the features and files that exist are described.
#include "link/FrameLayout.h"

#include <QFile>
#include <QRegularExpression>
#include <QString>
#include <gtest/gtest.h>

namespace {

QString Page(const char* name) {
    QFile file(QStringLiteral(PM_TEST_SOURCE_DIR "/../resources/help/") + QLatin1String(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return QString::fromUtf8(file.readAll());
}

// "Open...(&O)\tCtrl+O" -> "Open"; "Results library...(&L)" -> "Results library".
QString Shown(const char* text) {
    QString s = QString::fromUtf8(text);
    s = s.section(QLatin1Char('\t'), 0, 0);
    s.remove(QRegularExpression(QStringLiteral("\\(&.\\)")));
    while (s.endsWith(QLatin1Char('.')))
        s.chop(1);
    return s.trimmed();
}

QStringList NamesOf(std::span<const MenuLayout> menus,
                    const std::array<ToolbarPosition, kToolbarPositions>& toolbar) {
    QStringList names;
    for (const MenuLayout& menu : menus) {
        names << Shown(menu.title);
        for (const MenuItemLayout& item : menu.items)
            if (item.id != ID_SEPARATOR)
                names << Shown(item.text);
    }
    for (const ToolbarPosition& button : toolbar)
        if (!button.separator)
            names << Shown(button.label);
    return names;
}

TEST(HelpPages, NameEveryMenuItemAndToolbarButton) {
    const struct {
        const char* page;
        QStringList names;
    } pages[] = {
        {"help_opm_e.html", NamesOf(EnglishMenuBar(), EnglishToolbar())},
        {"help_opm_c.html", NamesOf(ChineseMenuBar(), ChineseToolbar())},
    };
    for (const auto& p : pages) {
        SCOPED_TRACE(p.page);
        const QString text = Page(p.page);
        ASSERT_GE(p.names.size(), 25);
        for (const QString& name : p.names)
            EXPECT_TRUE(text.contains(name)) << name.toStdString();
    }
}

TEST(HelpPages, DescribeTheFeaturesAndFilesThatExist) {
    const struct {
        const char* page;
        std::vector<const char*> mentions;
    } pages[] = {
        {"help_opm_e.html",
         {"results library", "library.sqlite", "Connection check", "Check again", "pm3200-cli",
          "pm3200-cli doctor", "convert", "/etc/pm3200/config.ini", "~/.config/pm3200/config.ini",
          "pm3200 FILE", "file type", "There is no data to save.", "Connecting failed",
          "reads without colour"}},
        {"help_opm_c.html",
         {"测试结果库", "library.sqlite", "连接检查", "重新检查", "pm3200-cli", "pm3200-cli doctor",
          "convert", "/etc/pm3200/config.ini", "~/.config/pm3200/config.ini", "pm3200 文件名",
          "文件类型", "没有可保存的数据。", "连接失败", "不依赖颜色"}},
    };
    for (const auto& p : pages) {
        SCOPED_TRACE(p.page);
        const QString text = Page(p.page);
        for (const char* mention : p.mentions)
            EXPECT_TRUE(text.contains(QString::fromUtf8(mention))) << mention;
        // Claims that are no longer true.
        for (const char* stale :
             {"Nothing is kept when the program ends", "程序结束后不保留任何内容",
              "sudo nano /usr/lib/pm3200/config.ini"})
            EXPECT_FALSE(text.contains(QString::fromUtf8(stale))) << stale;
    }
}

} // namespace

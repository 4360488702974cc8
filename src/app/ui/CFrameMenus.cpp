#include "app/ui/CFrameMenus.h"

#include "link/FrameLayout.h"

#include <QMenu>
#include <QMenuBar>
#include <span>

namespace {

QList<QMenu*> BuildMenuBar(std::span<const MenuLayout> layout, QWidget& parent,
                           const CommandActionFactory& newAction) {
    QList<QMenu*> menus;
    for (const MenuLayout& m : layout) {
        auto* menu = new QMenu(QString::fromUtf8(m.title), &parent);
        for (const MenuItemLayout& item : m.items) {
            if (item.id == ID_SEPARATOR) {
                menu->addSeparator();
                continue;
            }
            // The key name after "\t" is drawn in the menu's shortcut column; no key is bound.
            menu->addAction(newAction(item.id, QString::fromUtf8(item.text)));
        }
        menus.append(menu);
    }
    return menus;
}

} // namespace

CFrameMenus::CFrameMenus(QWidget& parent, const CommandActionFactory& newAction)
    : m_menuChinese(BuildMenuBar(ChineseMenuBar(), parent, newAction)),
      m_menuEnglish(BuildMenuBar(EnglishMenuBar(), parent, newAction)) {}

void CFrameMenus::Show(QMenuBar& bar, bool chinese) const {
    bar.clear();
    for (QMenu* menu : (chinese ? m_menuChinese : m_menuEnglish))
        bar.addMenu(menu);
}

#pragma once
// The two menu bars of the main window, Chinese and English, built once from their layouts;
// the window shows one of them. The key name after "\t" in an item is drawn in the menu's
// shortcut column; no key is bound. UI thread only.
#include "app/ui/CommandAction.h"

#include <QList>

class QMenu;
class QMenuBar;
class QWidget;

class CFrameMenus {
public:
    // The menus are children of `parent`; each item is an action of `newAction`.
    CFrameMenus(QWidget& parent, const CommandActionFactory& newAction);

    const QList<QMenu*>& Chinese() const { return m_menuChinese; }
    const QList<QMenu*>& English() const { return m_menuEnglish; }

    // Puts the Chinese or the English menus on `bar`, in place of what it showed.
    void Show(QMenuBar& bar, bool chinese) const;

private:
    QList<QMenu*> m_menuChinese;
    QList<QMenu*> m_menuEnglish;
};

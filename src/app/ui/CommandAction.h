#pragma once
// The actions of the main window's menus and toolbar. UI thread only.
#include <QString>
#include <functional>

class QAction;
class QObject;

// Runs the command of a menu or toolbar id (the main window's OnCommand).
using CommandRunner = std::function<void(int id)>;
// Makes the action of a menu item or toolbar button.
using CommandActionFactory = std::function<QAction*(int id, const QString& text)>;

// An action (a child of `parent`) that carries the command id and shows the command's prompt:
// the first part in the status bar, the second as tool tip. Triggering it runs the command.
QAction* NewCommandAction(int id, const QString& text, QObject* parent, CommandRunner run);

#pragma once

// The menu bar of document windows as data: menus of commands, each with its text, shortcut,
// action and enabling rule. The standard menus (File, Edit, Window, Help) are wired to the
// document controller and the window's document; other code adds its commands to the list
// before the bar is built.

#include <QKeySequence>
#include <QString>

#include <functional>
#include <vector>

class QMainWindow;
class QMenu;

namespace kestora::platform {

class Document;
class DocumentController;

struct MenuCommand {
    QString id;                          // names the command for insertCommand; empty: separator
    QString text;
    QKeySequence shortcut;
    std::function<void()> trigger;
    std::function<bool()> isEnabled;     // checked each time the menu opens; none: always on
    std::function<void(QMenu &)> fill;   // a submenu, refilled each time it opens
    std::function<QString()> title = {}; // the text as the menu opens ("Show Info" / "Hide Info");
                                         // none, or an empty answer: text

    static MenuCommand separator() { return {}; }
    bool isSeparator() const { return id.isEmpty(); }
};

struct MenuSpec {
    QString id;    // "file", "edit", "window", "help"
    QString title;
    std::vector<MenuCommand> commands;
};

using MenuBarSpec = std::vector<MenuSpec>;

// File (New, Open…, Open Recent, Close, Save, Save As…, Revert to Saved, Quit), Edit (Undo, Redo,
// Cut, Copy, Paste, Delete, Select All, for the focused text or list), Window (Minimize and the
// open documents) and Help (empty, for the application to fill). document may be null.
MenuBarSpec standardMenus(DocumentController &controller, Document *document);

// The application's own commands (Preferences…, About…), added to every bar standardMenus
// makes; set at start-up, on the main thread. An empty extension adds nothing.
using MenuBarExtension = std::function<void(MenuBarSpec &)>;
void setApplicationMenuExtension(MenuBarExtension extension);

// Puts command into the menu menuId after the command afterId (at the end when afterId is
// empty or not there). Answers false when there is no such menu.
bool insertCommand(MenuBarSpec &menus, const QString &menuId, const QString &afterId, MenuCommand command);
MenuSpec *findMenu(MenuBarSpec &menus, const QString &menuId);

// Builds the bar into window (replacing its menu bar). Menus without commands are left out.
void installMenuBar(QMainWindow *window, const MenuBarSpec &menus);

} // namespace kestora::platform

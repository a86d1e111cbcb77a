/*
 * Describes the menus as data and then builds a real menu bar from them. standardMenus fills the
 * specifications, lets a registered extension change them, and installMenuBar turns each command
 * into a separator, a refilled submenu or an action. The commands hold the controller and the
 * document through QPointer and test it before use, so a menu that outlives either does nothing
 * instead of touching a dead object. An extension must be registered before standardMenus is
 * called, since it is applied there and not during installation.
 */
#include "platform/ui/StandardMenus.h"

#include "platform/core/Localization.h"
#include "platform/ui/Document.h"
#include "platform/ui/DocumentController.h"
#include "platform/ui/RecentDocuments.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>

#include <algorithm>

namespace kestora::platform {

namespace {

// Edit commands go to the widget with the keyboard focus, as the responder chain would send
// them: text fields and views answer these slots.
MenuCommand editCommand(const char *id, const char *text, QKeySequence::StandardKey key, const char *slot)
{
    // The lambda owns this copy of the name, so it does not depend on the caller's pointer when
    // the command runs later.
    const QByteArray slotName(slot);
    // Always enabled: the focus moves without telling the menu, and a shortcut must not stay
    // dead until the menu is next opened. A focus widget without the slot ignores the command.
    return {QString::fromLatin1(id), localizedString(text), QKeySequence(key),
            [slotName] {
                QWidget *focus = QApplication::focusWidget();
                // indexOfMethod() wants the full signature, such as "undo()", while invokeMethod()
                // takes the bare name "undo". Looking first keeps widgets without the slot from
                // causing a failed call.
                const QByteArray signature = slotName + "()";
                if (focus && focus->metaObject()->indexOfMethod(signature.constData()) >= 0)
                    QMetaObject::invokeMethod(focus, slotName.constData());
            },
            {},
            {}};
}

void fillOpenRecent(QMenu &menu, QPointer<DocumentController> controller)
{
    if (!controller)
        return;
    // The entries show only files that still exist, but Clear Menu below goes by the stored paths,
    // so a list of nothing but missing files can still be cleared.
    for (const QString &path : controller->recentDocuments().existingPaths()) {
        QAction *action = menu.addAction(QFileInfo(path).fileName());
        action->setToolTip(path);
        // With the controller as the connection's context, the connection ends when the controller
        // is destroyed.
        QObject::connect(action, &QAction::triggered, controller, [controller, path] {
            if (controller)
                controller->openDocument(path);
        });
    }
    menu.addSeparator();
    QAction *clear = menu.addAction(localizedString("Clear Menu"));
    clear->setEnabled(!controller->recentDocuments().paths().isEmpty());
    QObject::connect(clear, &QAction::triggered, controller, [controller] {
        if (controller)
            controller->clearRecentDocuments();
    });
}

void fillWindowList(QMenu &menu, QPointer<DocumentController> controller, QPointer<Document> current)
{
    if (!controller)
        return;
    for (Document *document : controller->documents()) {
        QAction *action = menu.addAction(document->displayName());
        action->setCheckable(true);
        // With no current document nothing is ticked. The tick and the names are those of the
        // moment of filling; addCommand refills the submenu each time it opens.
        action->setChecked(document == current);
        QPointer<Document> target(document);
        QObject::connect(action, &QAction::triggered, document, [target] {
            if (target)
                target->showWindows();
        });
    }
}

void addCommands(QMenu *menu, const std::vector<MenuCommand> &commands, QObject *context);

// Tests in order: separator, submenu, plain action. A command with fill becomes a submenu and
// returns early, so its trigger, shortcut, isEnabled and title are not used.
void addCommand(QMenu *menu, const MenuCommand &command, QObject *context)
{
    if (command.isSeparator()) {
        menu->addSeparator();
        return;
    }
    if (command.fill) {
        QMenu *submenu = menu->addMenu(command.text);
        submenu->setObjectName(command.id);
        // Copied because the lambda runs whenever the submenu opens, when the specification that
        // command refers to may be gone. The same holds for trigger, isEnabled and title below.
        const auto fill = command.fill;
        QObject::connect(submenu, &QMenu::aboutToShow, context, [submenu, fill] {
            // The old entries have to go first, or each opening would add the whole list once
            // more.
            submenu->clear();
            fill(*submenu);
        });
        // Filled once now as well, so the submenu is not empty for keyboard navigation.
        fill(*submenu);
        return;
    }
    QAction *action = menu->addAction(command.text);
    action->setObjectName(command.id);
    action->setShortcut(command.shortcut);
    const auto trigger = command.trigger;
    const auto isEnabled = command.isEnabled;
    if (trigger) {
        // A shortcut can fire while the action shows the state of the menu's last opening, so
        // the rule is asked again before the command runs.
        QObject::connect(action, &QAction::triggered, context, [trigger, isEnabled] {
            if (!isEnabled || isEnabled())
                trigger();
        });
    }
    // A command with a title function gets its text anew at each opening of the menu; until the
    // first one it shows command.text, which also stands in when the function returns an empty
    // text.
    if (const auto title = command.title) {
        const QString fallback = command.text;
        QObject::connect(menu, &QMenu::aboutToShow, action, [action, title, fallback] {
            const QString now = title();
            action->setText(now.isEmpty() ? fallback : now);
        });
    }
    if (isEnabled) {
        // Greyed while the menu is open; enabled again when it closes so that the shortcut
        // reaches the check above instead of being swallowed by a stale state.
        QObject::connect(menu, &QMenu::aboutToShow, action, [action, isEnabled] { action->setEnabled(isEnabled()); });
        QObject::connect(menu, &QMenu::aboutToHide, action, [action] { action->setEnabled(true); });
    }
}

void addCommands(QMenu *menu, const std::vector<MenuCommand> &commands, QObject *context)
{
    for (const MenuCommand &command : commands)
        addCommand(menu, command, context);
}

// One extension for the whole process, created empty on first use. The reference lets
// setApplicationMenuExtension replace the very object that standardMenus calls.
MenuBarExtension &applicationMenuExtension()
{
    static MenuBarExtension extension;
    return extension;
}

} // namespace

// documentRef may be null, for a menu bar without a document: New, Open and Quit still work, while
// Close, Save, Save As, Revert and Minimize are greyed.
MenuBarSpec standardMenus(DocumentController &controllerRef, Document *documentRef)
{
    QPointer<DocumentController> controller(&controllerRef);
    QPointer<Document> document(documentRef);
    // Asked again at each opening and each trigger, so it turns false once the document is
    // destroyed, even though it was true when the menus were made.
    const auto hasDocument = [document] { return !document.isNull(); };

    MenuSpec file{QStringLiteral("file"), localizedString("File"), {}};
    // The braces give id, text, shortcut, trigger, isEnabled and fill, in that order; an empty
    // isEnabled means always available. Revert needs more than a document: it must have a file and
    // unsaved edits, as otherwise there is nothing to go back to.
    file.commands = {
        {QStringLiteral("new"), localizedString("New"), QKeySequence(QKeySequence::New),
         [controller] { if (controller) controller->newDocument(); }, {}, {}},
        {QStringLiteral("open"), localizedString("Open…"), QKeySequence(QKeySequence::Open),
         [controller, document] { if (controller) controller->openDocumentsWithPanel(document ? document->window() : nullptr); },
         {}, {}},
        {QStringLiteral("openRecent"), localizedString("Open Recent"), {}, {}, {},
         [controller](QMenu &menu) { fillOpenRecent(menu, controller); }},
        MenuCommand::separator(),
        {QStringLiteral("close"), localizedString("Close"), QKeySequence(QKeySequence::Close),
         [document] { if (document) document->close(); }, hasDocument, {}},
        {QStringLiteral("save"), localizedString("Save"), QKeySequence(QKeySequence::Save),
         [document] { if (document) document->save(); }, hasDocument, {}},
        {QStringLiteral("saveAs"), localizedString("Save As…"), QKeySequence(QKeySequence::SaveAs),
         [document] { if (document) document->saveAs(); }, hasDocument, {}},
        {QStringLiteral("revert"), localizedString("Revert to Saved"), {},
         [document] { if (document) document->revertToSaved(); },
         [document] { return document && !document->isUntitled() && document->isDocumentEdited(); }, {}},
        MenuCommand::separator(),
        {QStringLiteral("quit"), localizedFormat("Quit %@", QCoreApplication::applicationName()),
         QKeySequence(QKeySequence::Quit), [controller] { if (controller) controller->terminate(); }, {}, {}},
    };

    MenuSpec edit{QStringLiteral("edit"), localizedString("Edit"), {}};
    edit.commands = {
        editCommand("undo", "Undo", QKeySequence::Undo, "undo"),
        editCommand("redo", "Redo", QKeySequence::Redo, "redo"),
        MenuCommand::separator(),
        editCommand("cut", "Cut", QKeySequence::Cut, "cut"),
        editCommand("copy", "Copy", QKeySequence::Copy, "copy"),
        editCommand("paste", "Paste", QKeySequence::Paste, "paste"),
        {QStringLiteral("delete"), localizedString("Delete"), {},
         [] {
             if (QWidget *focus = QApplication::focusWidget()) {
                 // Delete is sent as a key press, so the focus widget handles it as it would the
                 // key itself. sendEvent() delivers at once and does not take ownership, which is
                 // why the event can live on the stack.
                 QKeyEvent press(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
                 QApplication::sendEvent(focus, &press);
             }
         },
         {}, {}},
        editCommand("selectAll", "Select All", QKeySequence::SelectAll, "selectAll"),
    };

    MenuSpec window{QStringLiteral("window"), localizedString("Window"), {}};
    window.commands = {
        {QStringLiteral("minimize"), localizedString("Minimize"), QKeySequence(Qt::CTRL | Qt::Key_M),
         [document] { if (document && document->window()) document->window()->showMinimized(); }, hasDocument, {}},
        MenuCommand::separator(),
        {QStringLiteral("documents"), localizedString("Documents"), {}, {}, {},
         [controller, document](QMenu &menu) { fillWindowList(menu, controller, document); }},
    };

    // Has no commands of its own, and installMenuBar skips empty menus, so Help appears only when
    // something has been added to it.
    MenuSpec help{QStringLiteral("help"), localizedString("Help"), {}};

    MenuBarSpec menus{file, edit, window, help};
    // Runs last, when the standard commands are in place and can be found by id. An unset
    // extension is empty and must not be called, hence the test.
    if (applicationMenuExtension())
        applicationMenuExtension()(menus);
    return menus;
}

// Replaces any earlier extension; it does not add to it. Menus already made by standardMenus stay
// as they are.
void setApplicationMenuExtension(MenuBarExtension extension)
{
    applicationMenuExtension() = std::move(extension);
}

// The result points into menus, so it must not be used after a change that moves or removes the
// entries. An unknown id gives nullptr.
MenuSpec *findMenu(MenuBarSpec &menus, const QString &menuId)
{
    const auto found = std::find_if(menus.begin(), menus.end(), [&](const MenuSpec &m) { return m.id == menuId; });
    return found == menus.end() ? nullptr : &*found;
}

bool insertCommand(MenuBarSpec &menus, const QString &menuId, const QString &afterId, MenuCommand command)
{
    MenuSpec *menu = findMenu(menus, menuId);
    if (!menu)
        return false;
    // The end is the fallback: an empty or unknown afterId appends the command and still returns
    // true, so false means only that the menu is missing. With afterId "save" in the file menu,
    // the command lands between Save and Save As.
    auto position = menu->commands.end();
    if (!afterId.isEmpty()) {
        const auto after = std::find_if(menu->commands.begin(), menu->commands.end(),
                                        [&](const MenuCommand &c) { return c.id == afterId; });
        if (after != menu->commands.end())
            position = after + 1;
    }
    menu->commands.insert(position, std::move(command));
    return true;
}

void installMenuBar(QMainWindow *window, const MenuBarSpec &menus)
{
    // Each call builds a new bar; setMenuBar() below hands it to the window, which drops the one
    // it had.
    auto *bar = new QMenuBar(window);
    for (const MenuSpec &spec : menus) {
        if (spec.commands.empty())
            continue;
        QMenu *menu = bar->addMenu(spec.title);
        menu->setObjectName(spec.id);
        // The window is the context of the trigger and refill connections, so they end with it.
        addCommands(menu, spec.commands, window);
    }
    window->setMenuBar(bar);
}

} // namespace kestora::platform

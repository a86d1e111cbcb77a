/*
 * Looks an action string up in one static table and calls the function stored beside it, so
 * handles() and perform() agree on which actions exist. The rows forward to the document, to its
 * locating part, or to the two desktop commands below, which read the current entry when they run.
 * collectionMenu() builds its items from the same strings: a triggered item comes back through
 * perform(), while its enabled state and title are worked out from the document on each request.
 * Nothing is kept between calls; the menu's closures hold a weak pointer to the document and the
 * action name.
 */
#include "document/DocumentCommands.h"

#include "document/DocumentLocating.h"
#include "document/DocumentValidation.h"
#include "document/MyDocument.h"
#include "platform/core/Localization.h"
#include "widgets/SegmentedControl.h"
#include "widgets/ToolbarItem.h"

#include <QKeySequence>
#include <QPointer>

#include <algorithm>
#include <iterator>

using kestora::platform::localizedString;
using kestora::platform::MenuCommand;
using kestora::platform::MenuSpec;

namespace {

// The selected segment of the control a toolbar item carries; none for any other sender.
std::optional<int> selectedSegmentOf(const ToolbarItem *sender)
{
    // qobject_cast gives null for a null view as well as for another kind of widget, so the one
    // test below covers a missing sender, an item without a view and an item with some other view.
    const auto *control = sender ? qobject_cast<const SegmentedControl *>(sender->view()) : nullptr;
    if (!control)
        return std::nullopt;
    return control->selectedSegment();
}

// One row of the table. run is a plain function pointer, so the lambda of a row can't capture
// anything: what it needs has to arrive as the document or the sender.
struct Command {
    const char *action;
    void (*run)(MyDocument &document, ToolbarItem *sender);
};

// Names are matched whole and by case, with the colon: "showInfo:" finds a row, "showInfo"
// doesn't. A menu item whose action has no row here would do nothing when triggered. If a name
// stood here twice, the first row would win.
const Command kCommands[] = {
    {"addDocumentsAction:", [](MyDocument &d, ToolbarItem *) { d.addDocumentsAction(); }},
    {"removeSelectedDocuments:", [](MyDocument &d, ToolbarItem *) { d.removeSelectedDocuments(); }},
    {"addRemoveDocumentsAction:",
     [](MyDocument &d, ToolbarItem *sender) {
         // Only the segmented control sends it; anything else does nothing.
         if (const std::optional<int> segment = selectedSegmentOf(sender))
             d.addRemoveDocumentsAction(*segment);
     }},
    {"scanSelectedDocuments:", [](MyDocument &d, ToolbarItem *) { d.scanSelectedDocuments(); }},
    {"scanAllDocuments:", [](MyDocument &d, ToolbarItem *) { d.scanAllDocuments(); }},
    {"updateCollectionFiles:", [](MyDocument &d, ToolbarItem *) { d.updateCollectionFiles(); }},
    {"collectFiles:", [](MyDocument &d, ToolbarItem *) { d.collectFiles(); }},
    {"locateSelectedMissingImages:", [](MyDocument &d, ToolbarItem *) { d.locating().locateSelectedMissingImages(); }},
    {"showNotes:", [](MyDocument &d, ToolbarItem *) { d.showNotes(); }},
    {"revealInFinder:", [](MyDocument &d, ToolbarItem *) { DocumentCommands::revealInFinder(d); }},
    {"openInEditor:", [](MyDocument &d, ToolbarItem *) { DocumentCommands::openInEditor(d); }},
    {"toggleInfo:", [](MyDocument &d, ToolbarItem *) { d.toggleInfo(); }},
    {"showInfo:", [](MyDocument &d, ToolbarItem *) { d.showInfo(); }},
    {"hideInfo:", [](MyDocument &d, ToolbarItem *) { d.hideInfo(); }},
    {"selectViewAction:",
     [](MyDocument &d, ToolbarItem *sender) {
         // Without a segment the view stays as it is. The segment's number is passed on unchanged,
         // so its meaning is up to selectViewAction().
         if (const std::optional<int> segment = selectedSegmentOf(sender))
             d.selectViewAction(*segment);
     }},
    {"showImageFlow:", [](MyDocument &d, ToolbarItem *) { d.showImageFlow(); }},
    {"hideImageFlow:", [](MyDocument &d, ToolbarItem *) { d.hideImageFlow(); }},
    {"toggleImageFlowVisible:", [](MyDocument &d, ToolbarItem *) { d.toggleImageFlowVisible(); }},
    {"toggleQuickLookPreview:", [](MyDocument &d, ToolbarItem *) { d.toggleQuickLookPreview(); }},
};

// Hands the current entry's file to the desktop; nothing without one, a beep when it refuses.
void passCurrentFileToDesktop(MyDocument &document, bool (MyDocumentPrompts::*desktop)(const QString &path))
{
    const KSDocFileRef current = document.currDocFile();
    if (!current || current->path().isEmpty())
        return;
    // The call through the member pointer is still virtual, so it reaches the override of whatever
    // prompts the document was made with. Only a false answer beeps; a missing entry or an empty
    // path has already returned in silence.
    if (!(document.prompts().*desktop)(current->path()))
        document.prompts().beep();
}

// The pointer leads into the static table, so it stays valid and is not to be freed. It is null
// when no row matches.
const Command *commandFor(const QString &action)
{
    const auto found = std::find_if(std::begin(kCommands), std::end(kCommands),
                                    [&](const Command &c) { return action == QLatin1String(c.action); });
    return found != std::end(kCommands) ? found : nullptr;
}

} // namespace

namespace DocumentCommands {

bool handles(const QString &action)
{
    return commandFor(action) != nullptr;
}

// Doesn't ask whether the action is enabled now. A caller that must respect the rules asks for
// validation first, as the menu does through isEnabled.
void perform(MyDocument &document, const QString &action, ToolbarItem *sender)
{
    if (const Command *command = commandFor(action))
        command->run(document, sender);
}

void revealInFinder(MyDocument &document)
{
    passCurrentFileToDesktop(document, &MyDocumentPrompts::revealFile);
}

void openInEditor(MyDocument &document)
{
    passCurrentFileToDesktop(document, &MyDocumentPrompts::openFile);
}

MenuSpec collectionMenu(MyDocument &document)
{
    QPointer<MyDocument> self(&document);
    // The commands hold the document weakly: a trigger queued while it closed finds it gone.
    const auto command = [self](const char *id, const char *text, const QKeySequence &shortcut, const char *action) {
        // The closures below outlive this call, so they take their own copy of the name as a
        // QString.
        const QString actionName = QString::fromLatin1(action);
        MenuCommand c;
        c.id = QString::fromLatin1(id);
        c.text = localizedString(text);
        c.shortcut = shortcut;
        // No sender is passed. That suits this menu, as none of its actions reads a segment;
        // "selectViewAction:" put here would do nothing.
        c.trigger = [self, actionName] {
            if (self)
                perform(*self, actionName);
        };
        c.isEnabled = [self, actionName] { return self && self->validateMenuItem(actionName); };
        // The state is built anew at each call, so the title follows the document as it is then.
        // An empty string comes back both when the document is gone and when the rules have no
        // title for the action.
        c.title = [self, actionName]() -> QString {
            if (!self)
                return {};
            const MyDocumentValidationState state(*self);
            return DocumentValidation(state).menuItemTitle(actionName).value_or(QString());
        };
        return c;
    };
    MenuSpec menu;
    menu.id = QStringLiteral("collection");
    menu.title = localizedString("Collection");
    // An empty QKeySequence means the item has no shortcut. Qt takes Qt::CTRL as the Command key
    // on macOS.
    menu.commands = {
        command("addDocuments", "Add Documents…", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_A), "addDocumentsAction:"),
        command("removeDocuments", "Remove Selected Documents…", QKeySequence(Qt::CTRL | Qt::Key_Backspace),
                "removeSelectedDocuments:"),
        MenuCommand::separator(),
        command("scanDocument", "Scan Document", QKeySequence(Qt::CTRL | Qt::Key_R), "scanSelectedDocuments:"),
        command("scanAll", "Scan All", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R), "scanAllDocuments:"),
        command("updateCollectionFiles", "Update Files to be Collected", QKeySequence(), "updateCollectionFiles:"),
        MenuCommand::separator(),
        command("revealInFinder", "Show in File Manager", QKeySequence(), "revealInFinder:"),
        command("openInEditor", "Open with Application", QKeySequence(), "openInEditor:"),
        command("toggleInfo", "Show Info", QKeySequence(Qt::CTRL | Qt::Key_I), "toggleInfo:"),
        command("toggleQuickLookPreview", "Quick Look", QKeySequence(Qt::CTRL | Qt::Key_Y), "toggleQuickLookPreview:"),
        MenuCommand::separator(),
        command("collect", "Collect Document", QKeySequence(), "collectFiles:"),
        command("showNotes", "Show Notes", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_N), "showNotes:"),
    };
    return menu;
}

} // namespace DocumentCommands

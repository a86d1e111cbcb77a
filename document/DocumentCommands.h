#pragma once

// The commands of a collection window by their action names ("scanAllDocuments:", …): the
// toolbar, the menus and the buttons run them through here, so each action means the same thing
// wherever it is chosen, and each is enabled by the one rule set of DocumentValidation.

#include "platform/ui/StandardMenus.h"

#include <QString>

class MyDocument;
class ToolbarItem;

namespace DocumentCommands {

// Whether the document has a command for the action.
bool handles(const QString &action);
// Runs the command of the action; sender is the toolbar item that sent it (a segmented control's
// item reads its selected segment), null from a menu or a button. Unknown actions do nothing.
void perform(MyDocument &document, const QString &action, ToolbarItem *sender = nullptr);

// Shows the current entry's file in the file manager, or opens it with its application; nothing
// without a current entry or a path, a beep when the desktop can't do it.
void revealInFinder(MyDocument &document);
void openInEditor(MyDocument &document);

// The window's "Collection" menu: adding and removing documents, scanning, the current entry's
// file, the info pane, collecting and the notes; every item asks the rules as the menu opens
// (and the info pane's item its title).
kestora::platform::MenuSpec collectionMenu(MyDocument &document);

} // namespace DocumentCommands

#pragma once

// The toolbar of a collection window ("myToolbar"): its items as the window is built with them,
// the default and allowed identifier lists, and the document as every item's target. Items run
// their commands through DocumentCommands and are enabled by DocumentValidation.

#include "widgets/Toolbar.h"
#include "widgets/ToolbarItem.h"

#include <QObject>
#include <QStringList>

class MyDocument;
class QMainWindow;

class DocumentToolbar : public QObject, public ToolbarDelegate, public ToolbarItemTarget {
    Q_OBJECT

public:
    static const QString ToolbarIdentifier; // "myToolbar"
    // "Add Document", "Remove Document", space, "Scan Document", "Scan All", "Locate Image",
    // space, "Show Notes", "Collect Document", "SelectView", flexible space, "Info".
    static QStringList defaultItemIdentifiers();
    // Every item the window has, then separator, space and flexible space.
    static QStringList allowedItemIdentifiers();

    // Builds the toolbar into window and shows the saved configuration (else the default one).
    DocumentToolbar(MyDocument &document, QMainWindow *window);

    Toolbar &toolbar() const { return *m_toolbar; }
    // validateToolbarItems: the visible items are validated now.
    void validateToolbarItems();

    // ToolbarDelegate: the items come with the window; the delegate makes none.
    QStringList toolbarDefaultItemIdentifiers(Toolbar &toolbar) const override;
    QStringList toolbarAllowedItemIdentifiers(Toolbar &toolbar) const override;

    // ToolbarItemTarget: the document's commands and rules.
    bool respondsToAction(const QString &action) const override;
    void performAction(const QString &action, ToolbarItem &sender) override;
    std::optional<bool> validateToolbarItem(ToolbarItem &item) override;

private:
    void registerItems();

    MyDocument &m_document;
    Toolbar *m_toolbar;
};

/*
 * Builds a collection window's toolbar from two constant tables and joins it to the document's
 * commands. The constructor sets the toolbar up, turns each table row into an item with this
 * object as its target, and then loads the configuration. A click comes back through
 * performAction, which runs the command and then validates the visible items again. Validation
 * reads the document's state afresh for each item, so no enabled state is kept here. The action
 * strings tie the tables, the commands and the rules together.
 */
#include "document/DocumentToolbar.h"

#include "document/DocumentCommands.h"
#include "document/DocumentValidation.h"
#include "document/MyDocument.h"
#include "platform/core/Localization.h"
#include "widgets/SegmentedControl.h"
#include "widgets/VDToolbarItem.h"

#include <QIcon>
#include <QMainWindow>

using kestora::platform::localizedString;

const QString DocumentToolbar::ToolbarIdentifier = QStringLiteral("myToolbar");

namespace {

// A bare name becomes a resource path: "ToolbarInfo" gives ":/images/ToolbarInfo.png".
QIcon toolbarImage(const char *name)
{
    return QIcon(QStringLiteral(":/images/%1.png").arg(QLatin1String(name)));
}

// The label and tool tip are keys for localizedString, so rewording them in the tables changes
// what is looked up; image and action are used as they stand.
void describe(ToolbarItem &item, const char *label, const char *toolTip, const char *image, const char *action)
{
    item.setLabel(localizedString(label));
    item.setToolTip(localizedString(toolTip));
    item.setImage(toolbarImage(image));
    item.setAction(QString::fromLatin1(action));
}

// The button items of the window, in the order of the allowed list.
struct ButtonItem {
    // Not localized: the default and allowed lists name items by these exact strings, so a change
    // here needs the same change there.
    const char *identifier;
    const char *label;
    const char *toolTip;
    const char *image;
    // The same string selects the command in DocumentCommands and the rule in DocumentValidation;
    // an action without a rule there is enabled.
    const char *action;
};
const ButtonItem kButtonItems[] = {
    {"Add Document", "Add Document", "Add documents to the collection", "ToolbarAddDocument", "addDocumentsAction:"},
    {"Remove Document", "Remove Document", "Remove the selected documents from the collection",
     "ToolbarRemoveDocument", "removeSelectedDocuments:"},
    {"Scan Document", "Scan Document", "Scan the selected documents for their images and fonts",
     "ToolbarScanDocument", "scanSelectedDocuments:"},
    {"Scan All", "Scan All", "Scan every document of the collection", "ToolbarScanAll", "scanAllDocuments:"},
    {"Locate Image", "Locate Image", "Find the selected images that are missing", "ToolbarLocateImage",
     "locateSelectedMissingImages:"},
    {"Show Notes", "Show Notes", "Edit the notes and contact details of the instructions file", "ToolbarShowNotes",
     "showNotes:"},
    {"Collect Document", "Collect Document", "Collect the documents, images and fonts into a new folder",
     "ToolbarCollectDocument", "collectFiles:"},
    {"Info", "Info", "Show or hide the information pane", "ToolbarInfo", "toggleInfo:"},
};

// The segmented items: add or remove; the lists alone or with the cover flow above them.
struct Segment {
    const char *image;
    const char *toolTip;
};
// Both segments of an item share its single action, so the action alone does not tell which one
// was clicked.
struct SegmentedItem {
    const char *identifier;
    const char *label;
    const char *toolTip;
    const char *action;
    SegmentedControl::TrackingMode mode;
    // The order matters: DocumentValidation addresses index 1 as the remove segment of "AddRemove"
    // and as the cover flow segment of "SelectView".
    Segment segments[2];
};
const SegmentedItem kSegmentedItems[] = {
    {"AddRemove", "Add/Remove", "Add documents, or remove the selected ones", "addRemoveDocumentsAction:",
     SegmentedControl::TrackingMode::Momentary,
     {{"ToolbarSegmentAdd", "Add Document"}, {"ToolbarSegmentRemove", "Remove Document"}}},
    {"SelectView", "View", "Show the lists alone, or the cover flow above them", "selectViewAction:",
     SegmentedControl::TrackingMode::SelectOne,
     {{"ToolbarViewLists", "Lists"}, {"ToolbarViewCoverFlow", "Cover Flow"}}},
};

} // namespace

// A subset of the allowed list: "AddRemove" and the separator are left out, the former because the
// two plain buttons already cover adding and removing.
QStringList DocumentToolbar::defaultItemIdentifiers()
{
    return {QStringLiteral("Add Document"),  QStringLiteral("Remove Document"), ToolbarItem::SpaceItemIdentifier,
            QStringLiteral("Scan Document"), QStringLiteral("Scan All"),        QStringLiteral("Locate Image"),
            ToolbarItem::SpaceItemIdentifier, QStringLiteral("Show Notes"),     QStringLiteral("Collect Document"),
            QStringLiteral("SelectView"),    ToolbarItem::FlexibleSpaceItemIdentifier, QStringLiteral("Info")};
}

// A new table row becomes an item through registerItems, but its identifier has to be added here
// too before it counts as allowed.
QStringList DocumentToolbar::allowedItemIdentifiers()
{
    return {QStringLiteral("Add Document"),
            QStringLiteral("Remove Document"),
            QStringLiteral("Scan Document"),
            QStringLiteral("Scan All"),
            QStringLiteral("Locate Image"),
            QStringLiteral("Show Notes"),
            QStringLiteral("Collect Document"),
            QStringLiteral("Info"),
            QStringLiteral("AddRemove"),
            QStringLiteral("SelectView"),
            ToolbarItem::SeparatorItemIdentifier,
            ToolbarItem::SpaceItemIdentifier,
            ToolbarItem::FlexibleSpaceItemIdentifier};
}

// The window is the QObject parent, so it deletes this object along with itself. The document is
// held by reference and must stay valid for as long as items can call back.
DocumentToolbar::DocumentToolbar(MyDocument &document, QMainWindow *window)
    : QObject(window), m_document(document), m_toolbar(new Toolbar(ToolbarIdentifier, window))
{
    m_toolbar->setDelegate(this);
    m_toolbar->setDefaults(&document.defaults());
    m_toolbar->setAllowsUserCustomization(true);
    m_toolbar->setAutosavesConfiguration(true);
    // A configuration refers to items by identifier and the delegate makes none, so the items have
    // to be registered by the time loadConfiguration runs. The delegate and the defaults are set
    // earlier for the same reason: loading draws on them.
    registerItems();
    m_toolbar->loadConfiguration();
}

void DocumentToolbar::registerItems()
{
    for (const ButtonItem &b : kButtonItems) {
        auto *item = new VDButtonToolbarItem(QString::fromUtf8(b.identifier));
        describe(*item, b.label, b.toolTip, b.image, b.action);
        // Through this target a click reaches performAction and an enabling check reaches
        // validateToolbarItem.
        item->setTarget(this);
        m_toolbar->registerItem(item);
    }

    for (const SegmentedItem &g : kSegmentedItems) {
        auto *item = new VDToolbarItem(QString::fromLatin1(g.identifier));
        // The palette shows the first segment's picture.
        describe(*item, g.label, g.toolTip, g.segments[0].image, g.action);
        item->setTarget(this);
        auto *control = new SegmentedControl(2, g.mode);
        for (int i = 0; i < 2; ++i) {
            control->setImage(toolbarImage(g.segments[i].image), i);
            control->setToolTip(localizedString(g.segments[i].toolTip), i);
        }
        // Segment 0, the lists, is just a starting choice; validateToolbarItem later moves the
        // selection to the view really shown. The momentary control has no lasting selection to
        // set.
        if (g.mode == SegmentedControl::TrackingMode::SelectOne)
            control->setSelectedSegment(0);
        item->setView(control);
        // The control receives the click, so its signal is passed on as the item's own action.
        // With the item as context object, Qt drops the connection when the item is destroyed, and
        // the lambda never runs with a dead pointer.
        connect(control, &SegmentedControl::activated, item, [item] { item->sendAction(); });
        m_toolbar->registerItem(item);
    }
}

void DocumentToolbar::validateToolbarItems()
{
    m_toolbar->validateVisibleItems();
}

QStringList DocumentToolbar::toolbarDefaultItemIdentifiers(Toolbar &) const
{
    return defaultItemIdentifiers();
}

QStringList DocumentToolbar::toolbarAllowedItemIdentifiers(Toolbar &) const
{
    return allowedItemIdentifiers();
}

bool DocumentToolbar::respondsToAction(const QString &action) const
{
    return DocumentCommands::handles(action);
}

void DocumentToolbar::performAction(const QString &action, ToolbarItem &sender)
{
    // The sender goes along so that a command shared by two segments can be traced back to the
    // control that was clicked.
    DocumentCommands::perform(m_document, action, &sender);
    // What the command changed shows in the items at once.
    validateToolbarItems();
}

std::optional<bool> DocumentToolbar::validateToolbarItem(ToolbarItem &item)
{
    // DocumentValidation keeps a reference to the state and not a copy, so this local has to live
    // until the check returns.
    const MyDocumentValidationState state(m_document);
    return DocumentValidation(state).validateToolbarItem(item);
}

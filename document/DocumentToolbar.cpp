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

QIcon toolbarImage(const char *name)
{
    return QIcon(QStringLiteral(":/images/%1.png").arg(QLatin1String(name)));
}

// The button items of the window, in the order of the allowed list.
struct ButtonItem {
    const char *identifier;
    const char *label;
    const char *toolTip;
    const char *image;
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

} // namespace

QStringList DocumentToolbar::defaultItemIdentifiers()
{
    return {QStringLiteral("Add Document"),  QStringLiteral("Remove Document"), ToolbarItem::SpaceItemIdentifier,
            QStringLiteral("Scan Document"), QStringLiteral("Scan All"),        QStringLiteral("Locate Image"),
            ToolbarItem::SpaceItemIdentifier, QStringLiteral("Show Notes"),     QStringLiteral("Collect Document"),
            QStringLiteral("SelectView"),    ToolbarItem::FlexibleSpaceItemIdentifier, QStringLiteral("Info")};
}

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

DocumentToolbar::DocumentToolbar(MyDocument &document, QMainWindow *window)
    : QObject(window), m_document(document), m_toolbar(new Toolbar(ToolbarIdentifier, window))
{
    m_toolbar->setDelegate(this);
    m_toolbar->setDefaults(&document.defaults());
    m_toolbar->setAllowsUserCustomization(true);
    m_toolbar->setAutosavesConfiguration(true);
    registerItems();
    m_toolbar->loadConfiguration();
}

void DocumentToolbar::registerItems()
{
    for (const ButtonItem &b : kButtonItems) {
        auto *item = new VDButtonToolbarItem(QString::fromUtf8(b.identifier));
        item->setLabel(localizedString(b.label));
        item->setToolTip(localizedString(b.toolTip));
        item->setImage(toolbarImage(b.image));
        item->setAction(QString::fromLatin1(b.action));
        item->setTarget(this);
        m_toolbar->registerItem(item);
    }

    auto *addRemove = new VDToolbarItem(QStringLiteral("AddRemove"));
    addRemove->setLabel(localizedString("Add/Remove"));
    addRemove->setToolTip(localizedString("Add documents, or remove the selected ones"));
    addRemove->setImage(toolbarImage("ToolbarAddDocument"));
    addRemove->setAction(QStringLiteral("addRemoveDocumentsAction:"));
    addRemove->setTarget(this);
    auto *addRemoveControl = new SegmentedControl(2, SegmentedControl::TrackingMode::Momentary);
    addRemoveControl->setImage(toolbarImage("ToolbarSegmentAdd"), 0);
    addRemoveControl->setToolTip(localizedString("Add Document"), 0);
    addRemoveControl->setImage(toolbarImage("ToolbarSegmentRemove"), 1);
    addRemoveControl->setToolTip(localizedString("Remove Document"), 1);
    addRemove->setView(addRemoveControl);
    connect(addRemoveControl, &SegmentedControl::activated, addRemove, [addRemove] { addRemove->sendAction(); });
    m_toolbar->registerItem(addRemove);

    auto *selectView = new VDToolbarItem(QStringLiteral("SelectView"));
    selectView->setLabel(localizedString("View"));
    selectView->setToolTip(localizedString("Show the lists alone, or the cover flow above them"));
    selectView->setImage(toolbarImage("ToolbarViewCoverFlow"));
    selectView->setAction(QStringLiteral("selectViewAction:"));
    selectView->setTarget(this);
    auto *selectViewControl = new SegmentedControl(2, SegmentedControl::TrackingMode::SelectOne);
    selectViewControl->setImage(toolbarImage("ToolbarViewLists"), 0);
    selectViewControl->setToolTip(localizedString("Lists"), 0);
    selectViewControl->setImage(toolbarImage("ToolbarViewCoverFlow"), 1);
    selectViewControl->setToolTip(localizedString("Cover Flow"), 1);
    selectViewControl->setSelectedSegment(0);
    selectView->setView(selectViewControl);
    connect(selectViewControl, &SegmentedControl::activated, selectView, [selectView] { selectView->sendAction(); });
    m_toolbar->registerItem(selectView);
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
    DocumentCommands::perform(m_document, action, &sender);
    // What the command changed shows in the items at once.
    validateToolbarItems();
}

std::optional<bool> DocumentToolbar::validateToolbarItem(ToolbarItem &item)
{
    const MyDocumentValidationState state(m_document);
    return DocumentValidation(state).validateToolbarItem(item);
}

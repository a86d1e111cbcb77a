/*
 * Decides whether a command may run by matching its action string against a chain of rules, and
 * sets up the two segmented toolbar items. The rules see the window through
 * DocumentValidationState alone; MyDocumentValidationState answers from the live document and
 * caches nothing. Toolbar items end up in validateMenuItem as well, except "SelectView", which is
 * enabled in any state. Results are therefore true just for the moment of the call and have to be
 * asked for again after a change.
 */
#include "document/DocumentValidation.h"

#include "document/MyDocument.h"
#include "platform/core/Localization.h"
#include "widgets/SegmentedControl.h"
#include "widgets/ToolbarItem.h"

#include <algorithm>

using kestora::platform::localizedString;

namespace {

// False for an empty list, so a rule built on it also covers "nothing is selected".
bool anyExists(const KSDocFileList &entries)
{
    return std::any_of(entries.cbegin(), entries.cend(), [](const KSDocFileRef &e) { return e->exists(); });
}

// Keeps the order of the entries. Without a subtype the type alone decides; with one, both must
// match, so an image of another subtype is dropped when EPS images are asked for.
KSDocFileList entriesOf(const KSDocFileList &entries, int32_t docType, std::optional<int32_t> docSubType = {})
{
    KSDocFileList kept;
    for (const KSDocFileRef &entry : entries) {
        if (entry->docType() == docType && (!docSubType || entry->docSubType() == *docSubType))
            kept.push_back(entry);
    }
    return kept;
}

} // namespace

DocumentValidationState::~DocumentValidationState() = default;

// ---- the document as it is

const KSDocFileList &MyDocumentValidationState::docFiles() const
{
    return m_document.docFiles();
}

const KSDocFileList &MyDocumentValidationState::collFiles() const
{
    return m_document.collFiles();
}

KSDocFileList MyDocumentValidationState::selectedItems() const
{
    return m_document.selectedItems();
}

KSDocFileRef MyDocumentValidationState::currDocFile() const
{
    return m_document.currDocFile();
}

bool MyDocumentValidationState::infoViewIsCollapsed() const
{
    return m_document.infoIsCollapsed();
}

bool MyDocumentValidationState::imageFlowIsVisible() const
{
    return m_document.hooks().imageFlowIsVisible(m_document);
}

bool MyDocumentValidationState::runIsUnderWay() const
{
    return m_document.hasRunUnderWay();
}

bool MyDocumentValidationState::isWaitingForRuns() const
{
    return m_document.isWaitingForRuns();
}

// ---- the rules

KSDocFileList DocumentValidation::selectedDocuments() const
{
    return entriesOf(m_state.selectedItems(), KSDocTypeDocument);
}

KSDocFileList DocumentValidation::selectedEpsImages() const
{
    return entriesOf(m_state.selectedItems(), KSDocTypeImage, KSDocSubTypeEPSImage);
}

bool DocumentValidation::validateMenuItem(const QString &action) const
{
    // These three are tested ahead of their own rules, so a waiting document refuses them even
    // when there is something to scan or collect.
    const bool startsRun = action == QLatin1String("scanAllDocuments:")
                           || action == QLatin1String("scanSelectedDocuments:")
                           || action == QLatin1String("collectFiles:");
    // While the document waits for its runs to end before closing, no new one starts.
    if (startsRun && m_state.isWaitingForRuns())
        return false;
    if (action == QLatin1String("toggleInfo:"))
        return true;
    if (action == QLatin1String("scanAllDocuments:") || action == QLatin1String("updateCollectionFiles:"))
        return !m_state.docFiles().empty();
    // One existing entry is enough: with three documents selected and two of them missing, the
    // scan stays enabled. Selected images count if they are EPS images.
    if (action == QLatin1String("scanSelectedDocuments:"))
        return anyExists(selectedDocuments()) || anyExists(selectedEpsImages());
    // Existence is not asked for, so a document whose file is missing can still be removed.
    if (action == QLatin1String("removeSelectedDocuments:"))
        return !selectedDocuments().empty();
    if (action == QLatin1String("collectFiles:")) {
        // A collect copies the tree as it is when it starts: not while a scan that will change
        // it (or another collect) is under way or waiting.
        return !m_state.collFiles().empty() && !m_state.runIsUnderWay();
    }
    if (action == QLatin1String("revealInFinder:") || action == QLatin1String("toggleQuickLookPreview:")) {
        const KSDocFileRef current = m_state.currDocFile();
        // With no current entry the null reference stops the test before it is dereferenced, and
        // the command is disabled.
        return current && current->canBeRevealed();
    }
    if (action == QLatin1String("openInEditor:")) {
        const KSDocFileRef current = m_state.currDocFile();
        return current && current->canBeOpened();
    }
    if (action == QLatin1String("locateSelectedMissingImages:")) {
        const KSDocFileList selected = m_state.selectedItems();
        // An entry qualifies by being a missing image itself or by having at least one missing
        // image below it. A selected document with all its images present gives 0 and does not
        // enable the command; one missing image does.
        return std::any_of(selected.cbegin(), selected.cend(), [](const KSDocFileRef &entry) {
            return (entry->docType() == KSDocTypeImage && !entry->exists())
                   || entry->numberOfAllMissingChildrenOfDocType(KSDocTypeImage) >= 1;
        });
    }
    // Reached by "showNotes:", "addDocumentsAction:" and "addRemoveDocumentsAction:", among
    // others. A mistyped action also lands here and comes out enabled.
    return true;
}

std::optional<QString> DocumentValidation::menuItemTitle(const QString &action) const
{
    if (action != QLatin1String("toggleInfo:"))
        return std::nullopt;
    // By the pane the command shows and hides (the drawer has nothing to do with it).
    return m_state.infoViewIsCollapsed() ? localizedString("Show Info") : localizedString("Hide Info");
}

bool DocumentValidation::validateToolbarItem(ToolbarItem &item) const
{
    // Null when the item's view is not a SegmentedControl, hence the checks before each use.
    auto *segments = qobject_cast<SegmentedControl *>(item.view());
    if (item.itemIdentifier() == QLatin1String("AddRemove")) {
        // Only segment 1, remove, follows the selection. The item as a whole stays enabled,
        // because its action has no rule, so adding works with nothing selected.
        if (segments)
            segments->setEnabled(!selectedDocuments().empty(), 1);
        return validateMenuItem(item.action());
    }
    if (item.itemIdentifier() == QLatin1String("SelectView")) {
        // The index follows the order of the segments in the toolbar's table: lists 0, cover flow
        // 1.
        const int shown = m_state.imageFlowIsVisible() ? 1 : 0;
        // Set only on a difference, since validation runs often and usually finds the right
        // segment selected.
        if (segments && segments->selectedSegment() != shown)
            segments->setSelectedSegment(shown);
        return true;
    }
    return validateMenuItem(item.action());
}

#include "document/DocumentCrossSelection.h"

#include <QSet>

CrossSelectionTarget::~CrossSelectionTarget() = default;

namespace CrossSelection {

namespace {

// Expands the entry, then every ancestor up to the top level, so its row can be seen.
void reveal(const KSDocFileRef &entry, CrossSelectionTarget &target)
{
    target.expandItem(entry);
    for (KSDocFileRef up = entry->parent(); up; up = up->parent())
        target.expandItem(up);
}

void select(const KSDocFileRef &entry, CrossSelectionTarget &target)
{
    target.selectItemExtendingSelection(entry);
    target.scrollItemToVisible(entry);
}

// Every entry below, in the order allChildren gives them, without making that list: a group of
// the collection holds tens of thousands of copies and every click walks them.
template<typename Visit>
void forEachDescendant(const KSDocFile &entry, const Visit &visit)
{
    for (const KSDocFileRef &child : entry.children())
        visit(child);
    for (const KSDocFileRef &child : entry.children())
        forEachDescendant(*child, visit);
}

} // namespace

void fromDocuments(const KSDocFileList &selected, const KSDocFileList &collFiles, CrossSelectionTarget &collection)
{
    collection.deselectAll();
    for (const KSDocFileRef &clicked : selected) {
        if (!clicked)
            continue;
        // The copies of images and fonts are owned by the image and font entries, not by the
        // document: what the document contributed is what it or anything under it owns.
        KSDocFileList contributors = clicked->allChildren();
        contributors.insert(contributors.begin(), clicked);
        for (const KSDocFileRef &group : collFiles) {
            forEachDescendant(*group, [&](const KSDocFileRef &copy) {
                if (!copy->isOwnedByAnyOf(contributors))
                    return;
                reveal(copy, collection);
                select(copy, collection);
            });
        }
    }
}

void fromCollection(const KSDocFileList &selected, const KSDocFileList &docFiles, CrossSelectionTarget &documents)
{
    documents.deselectAll();
    for (const KSDocFileRef &clicked : selected) {
        if (!clicked)
            continue;
        const KSDocFileList owners = clicked->owners();
        if (owners.empty())
            continue;
        // One walk over the document list finds every owner that is still in it, however many
        // documents placed the copy (a font used by thousands of documents).
        QSet<const KSDocFile *> wanted;
        for (const KSDocFileRef &owner : owners)
            if (owner)
                wanted.insert(owner.get());
        QSet<const KSDocFile *> found;
        for (const KSDocFileRef &document : docFiles) {
            if (wanted.contains(document.get()))
                found.insert(document.get());
            for (const KSDocFileRef &entry : document->allChildren()) {
                if (wanted.contains(entry.get()))
                    found.insert(entry.get());
            }
        }
        for (const KSDocFileRef &owner : owners) {
            if (!owner || !found.contains(owner.get()))
                continue;
            if (owner->parent())
                reveal(owner, documents);
            select(owner, documents);
        }
    }
}

KSDocFileRef currentEntry(const KSDocFileList &selected)
{
    return selected.size() == 1 ? selected.front() : KSDocFileRef();
}

} // namespace CrossSelection

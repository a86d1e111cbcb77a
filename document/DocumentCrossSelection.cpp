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

void addSubtree(const KSDocFileRef &entry, QSet<const KSDocFile *> &set)
{
    set.insert(entry.get());
    for (const KSDocFileRef &child : entry->allChildren())
        set.insert(child.get());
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
        QSet<const KSDocFile *> contributors;
        addSubtree(clicked, contributors);
        for (const KSDocFileRef &group : collFiles) {
            for (const KSDocFileRef &copy : group->allChildren()) {
                const KSDocFileList owners = copy->owners();
                const bool contributed = std::any_of(owners.cbegin(), owners.cend(), [&](const KSDocFileRef &o) {
                    return o && contributors.contains(o.get());
                });
                if (!contributed)
                    continue;
                reveal(copy, collection);
                select(copy, collection);
            }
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

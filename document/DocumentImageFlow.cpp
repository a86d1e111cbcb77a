/*
 * Flattens the expanded part of a document tree into one list and answers the strip's count and
 * item questions from that list by index. The list and its identifier lookup are built on first
 * use and dropped together, so a reference to the list must not be used across an invalidation. A
 * selection travels in two steps: the index is only recorded when the strip reports it, and is
 * resolved to an entry and then to an outline row when the strip stabilizes.
 */
#include "document/DocumentImageFlow.h"

#include "platform/core/MainThread.h"
#include "platform/files/FileFacts.h"

#include <algorithm>

ImageFlowOutline::~ImageFlowOutline() = default;

DocumentImageFlow::DocumentImageFlow(const KSDocFileList &docFiles)
    : m_docFiles(docFiles)
{
}

DocumentImageFlow::~DocumentImageFlow()
{
    setView(nullptr);
}

void DocumentImageFlow::setView(KSImageFlowView *view)
{
    // A view being replaced is detached first, so that it no longer calls into this object. The
    // destructor passes null to get the same effect.
    if (m_view && m_view != view) {
        m_view->setDataSource(nullptr);
        m_view->setDelegate(nullptr);
    }
    m_view = view;
    if (m_view) {
        m_view->setDelegate(this);
        m_view->setDataSource(this);
    }
}

// ---- the item list

KSDocFileList DocumentImageFlow::visibleImageFlowItemsForParent(const KSDocFileRef &parent,
                                                                const KSDocFileList &docFiles)
{
    const KSDocFileList &level = parent ? parent->children() : docFiles;
    KSDocFileList items;
    items.reserve(level.size() * 6);
    // An entry goes in ahead of what is open below it: an open document A with closed groups
    // Images and Fonts, followed by a document B, gives A, Images, Fonts, B.
    for (const KSDocFileRef &entry : level) {
        items.push_back(entry);
        if (entry->hasChildren() && entry->isExpanded()) {
            const KSDocFileList below = visibleImageFlowItemsForParent(entry, docFiles);
            items.insert(items.end(), below.begin(), below.end());
        }
    }
    return items;
}

const KSDocFileList &DocumentImageFlow::imageFlowItems()
{
    if (!m_itemsValid) {
        m_items = visibleImageFlowItemsForParent(nullptr, m_docFiles);
        m_itemsValid = true;
    }
    return m_items;
}

void DocumentImageFlow::invalidateImageFlowItems()
{
    m_itemsValid = false;
    m_items.clear();
    // The lookup has to go with the list: it is refilled only when empty, so a leftover one would
    // keep answering with entries of the old list.
    m_itemsByUID.clear();
}

KSDocFileRef DocumentImageFlow::entryWithImageUID(const QString &imageUID)
{
    const KSDocFileList &items = imageFlowItems();
    // Inserting replaces, so of two entries with the same identifier the later one in the list is
    // found.
    if (m_itemsByUID.isEmpty()) {
        for (const KSDocFileRef &entry : items)
            m_itemsByUID.insert(entry->imageUID(), entry);
    }
    return m_itemsByUID.value(imageUID);
}

void DocumentImageFlow::reloadView()
{
    invalidateImageFlowItems();
    if (m_view)
        m_view->reloadData();
}

void DocumentImageFlow::invalidateAndReloadImageFlowItems()
{
    if (kestora::platform::MainThread::isMainThread())
        reloadView();
    else
        kestora::platform::MainThread::runAndWait([this] { reloadView(); });
}

KSDocFileRef DocumentImageFlow::itemAtIndex(qint64 index)
{
    const KSDocFileList &items = imageFlowItems();
    // The range is tested on the signed value, before the cast would turn a negative index into a
    // huge one.
    if (index < 0 || index >= qint64(items.size()))
        return nullptr;
    return items[size_t(index)];
}

void DocumentImageFlow::selectEntry(const KSDocFileRef &entry)
{
    if (!entry || !m_view)
        return;
    const KSDocFileList &items = imageFlowItems();
    const auto found = std::find(items.begin(), items.end(), entry);
    if (found != items.end())
        m_view->setSelectedIndex(qint64(found - items.begin()));
}

KSImageFlowItem DocumentImageFlow::flowItemFor(const KSDocFile &entry)
{
    // Each part below asks whether the file is there: one look answers them all, and the next
    // item asked for (this one again included) looks anew.
    const kestora::platform::FileFactsPass facts;
    KSImageFlowItem item;
    item.imageUID = entry.imageUID();
    item.representationType = entry.imageRepresentationType() == KSImageRepresentationType::QuickLookPath
                                  ? KSImageFlowItem::RepresentationType::QuickLookPath
                                  : KSImageFlowItem::RepresentationType::Image;
    item.representation = entry.imageRepresentation();
    item.imageTitle = entry.imageTitle();
    // A group keeps the item's default icon. Other entries fall back to their second icon only
    // when the first is null.
    if (!entry.isGroup()) {
        item.icon = entry.iconImage();
        if (item.icon.isNull())
            item.icon = entry.icon();
    }
    return item;
}

// ---- data source

qint64 DocumentImageFlow::numberOfItemsInImageFlow(KSImageFlowView &)
{
    return qint64(imageFlowItems().size());
}

std::optional<KSImageFlowItem> DocumentImageFlow::imageFlowItemAtIndex(KSImageFlowView &, qint64 index)
{
    const KSDocFileRef entry = itemAtIndex(index);
    if (!entry)
        return std::nullopt;
    return flowItemFor(*entry);
}

// ---- delegate: from the strip to the outline

void DocumentImageFlow::imageFlowDidSelectItemAtIndex(KSImageFlowView &, qint64 index)
{
    // Only the latest index is kept, so several selections made while the strip moves lead to one
    // outline action, for the last of them.
    m_pendingSelectedIndex = index;
}

void DocumentImageFlow::imageFlowWillStabilize(KSImageFlowView &)
{
    if (m_pendingSelectedIndex == NoPendingIndex)
        return;
    const qint64 index = m_pendingSelectedIndex;
    // Reset first: the outline's action below may reload the strip and bring us back here.
    m_pendingSelectedIndex = NoPendingIndex;
    const KSDocFileRef entry = itemAtIndex(index);
    if (!entry || !m_outline)
        return;
    const int row = m_outline->rowForItem(entry);
    // A row that is already selected needs no action, so a selection the outline itself passed on
    // through selectEntry does not run the action again.
    if (row < 0 || row == m_outline->selectedRow())
        return;
    m_outline->selectRowAlone(row);
    m_outline->scrollRowToVisible(row);
    m_outline->outlineViewAction();
}

/*
 * Feeds a preview panel from the outline's selection and tells it where on screen each preview
 * starts. Selected entries are filtered to those that can be previewed and handed over as URLs.
 * When the panel asks about one of those URLs, it is matched back to an entry among the cover
 * flow's items, and that entry gives the rectangle. The picture source set in the constructor uses
 * the same lookup.
 */
#include "document/DocumentQuickLook.h"

#include "document/DocumentImageFlow.h"

QuickLookOutline::~QuickLookOutline() = default;

DocumentQuickLook::DocumentQuickLook(const QuickLookOutline &outline, DocumentImageFlow &flow,
                                     std::function<bool()> isFlowVisible)
    : m_outline(outline)
    , m_flow(flow)
    , m_isFlowVisible(std::move(isFlowVisible))
    , m_pictures([this](const QUrl &item) { return docFileWithQuickLookFileURL(item); })
{
    // The body runs after m_pictures is built, so the address is that of a finished object. The
    // outline and the flow are kept by reference and must outlive this controller.
    setPictureSource(&m_pictures);
}

DocumentQuickLook::~DocumentQuickLook() = default;

KSDocFileList DocumentQuickLook::quickLookItemsOf(const KSDocFileList &entries)
{
    // Null entries are skipped, so the result can be dereferenced without a test.
    KSDocFileList items;
    for (const KSDocFileRef &entry : entries) {
        if (entry && entry->canQuickLookPreview())
            items.push_back(entry);
    }
    return items;
}

KSDocFileList DocumentQuickLook::selectedQuickLookItems() const
{
    return quickLookItemsOf(m_outline.selectedItems());
}

QList<QUrl> DocumentQuickLook::selectedQuickLookItemURLs() const
{
    QList<QUrl> urls;
    for (const KSDocFileRef &entry : selectedQuickLookItems())
        urls.append(entry->previewItemURL());
    return urls;
}

KSDocFileRef DocumentQuickLook::docFileWithQuickLookFileURL(const QUrl &url)
{
    const QString path = url.toLocalFile();
    for (const KSDocFileRef &entry : m_flow.imageFlowItems()) {
        if (entry->canQuickLookPreview() && entry->path() == path)
            return entry;
    }
    return nullptr;
}

QRect DocumentQuickLook::previewPanelSourceFrameOnScreenForPreviewItem(KSPreviewPanel &, const QUrl &item)
{
    const KSDocFileRef entry = docFileWithQuickLookFileURL(item);
    // Without an entry there is no place to open from, so the rectangle is empty.
    if (!entry)
        return {};
    KSImageFlowView *view = m_flow.view();
    // The index is compared with NoSelection before it is used to fetch an item.
    if (view && m_isFlowVisible && m_isFlowVisible() && view->selectedIndex() != KSImageFlowView::NoSelection
        && m_flow.itemAtIndex(view->selectedIndex()) == entry) {
        const QRect frame = view->selectedImageFrame();
        return QRect(view->mapToGlobal(frame.topLeft()), frame.size());
    }
    return m_outline.screenRectOfItem(entry);
}

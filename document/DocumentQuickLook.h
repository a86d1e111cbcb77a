#pragma once

// A collection window as the preview panel's controller: while its window is the one the user
// works in, the panel shows the selected entries of the documents outline that can be
// previewed (documents, images and fonts whose files exist), in row order, and opens from where
// the entry is shown: the cover flow's picture when the entry is the strip's selected item,
// else its row in the outline.
//
// The list is made afresh on every request, so an index the panel holds from before a change
// is checked against the selection as it is now. Main thread only.

#include "document/QuickLookPictures.h"
#include "model/KSDocFile.h"
#include "widgets/KSPreviewPanel.h"

#include <QList>
#include <QRect>
#include <QUrl>

#include <functional>

class DocumentImageFlow;

// What the panel's controller needs of the documents outline.
class QuickLookOutline {
public:
    virtual ~QuickLookOutline();
    virtual KSDocFileList selectedItems() const = 0;
    // The entry's row on screen; empty when it has no row.
    virtual QRect screenRectOfItem(const KSDocFileRef &entry) const = 0;
};

class DocumentQuickLook : public KSPreviewItemListController {
public:
    // isFlowVisible tells whether the cover flow is shown now.
    DocumentQuickLook(const QuickLookOutline &outline, DocumentImageFlow &flow, std::function<bool()> isFlowVisible);
    ~DocumentQuickLook() override;

    // The entries of the list that can be previewed, in order.
    static KSDocFileList quickLookItemsOf(const KSDocFileList &entries);
    KSDocFileList selectedQuickLookItems() const;
    QList<QUrl> selectedQuickLookItemURLs() const;
    // The first cover-flow item that can be previewed whose path is the URL's path, exactly.
    KSDocFileRef docFileWithQuickLookFileURL(const QUrl &url);

    // KSPreviewItemListController
    QList<QUrl> previewItemURLs() const override { return selectedQuickLookItemURLs(); }
    QRect previewPanelSourceFrameOnScreenForPreviewItem(KSPreviewPanel &panel, const QUrl &item) override;

private:
    const QuickLookOutline &m_outline;
    DocumentImageFlow &m_flow;
    std::function<bool()> m_isFlowVisible;
    QuickLookPictures m_pictures;
};

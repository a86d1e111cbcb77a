#pragma once

// The documents outline of a collection window as its cover flow and its Quick Look see it
// (part of MyDocument; its files include this).

#include "document/DocumentImageFlow.h"
#include "document/DocumentOutlines.h"
#include "document/DocumentQuickLook.h"
#include "document/MyDocument.h"
#include "widgets/KSOutlineView.h"

// The documents outline as the strip and the panel see it.
class MyDocument::CoverFlowOutline : public ImageFlowOutline, public QuickLookOutline {
public:
    explicit CoverFlowOutline(MyDocument &document) : m_document(document) {}

    int rowForItem(const KSDocFileRef &entry) const override
    {
        const KSOutlineView *view = m_document.docOutlineView();
        return view ? view->rowForItem(OutlineItem(entry)) : -1;
    }
    int selectedRow() const override
    {
        const KSOutlineView *view = m_document.docOutlineView();
        return view ? view->selectedRow() : -1;
    }
    void selectRowAlone(int row) override
    {
        if (KSOutlineView *view = m_document.docOutlineView())
            view->selectRowIndexes({row}, false);
    }
    void scrollRowToVisible(int row) override
    {
        if (KSOutlineView *view = m_document.docOutlineView())
            view->scrollRowToVisible(row);
    }
    void outlineViewAction() override
    {
        // As after a click in the outline: the current entry, the other outline, the panes.
        if (DocumentOutlines *outlines = m_document.outlines()) {
            outlines->outlineViewAction(m_document.docOutlineView());
            m_document.selectionDidChange();
        }
    }
    KSDocFileList selectedItems() const override { return DocumentOutlines::selectedEntries(m_document.docOutlineView()); }
    QRect screenRectOfItem(const KSDocFileRef &entry) const override
    {
        const KSOutlineView *view = m_document.docOutlineView();
        if (!view)
            return {};
        const QRect row = view->rectOfRow(view->rowForItem(OutlineItem(entry)));
        return row.isEmpty() ? QRect() : QRect(view->mapToGlobal(row.topLeft()), row.size());
    }

private:
    MyDocument &m_document;
};

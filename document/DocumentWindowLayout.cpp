/*
 * Stands between the two split views and the pure rules of DocumentSplitLayout. For each question
 * from a split, it turns the view and pane pointers into enum values, measures the views, and
 * returns what the rules say. Showing and hiding go the other way: a position is taken from the
 * same rules and the split is told to move its divider 0 there. Collapsed state lives in the
 * splits and is read back from them, not stored here.
 */
#include "document/DocumentWindowLayout.h"

#include <QWidget>

// Both split views must be non-null, as they are used at once. The QPointers watch the same
// objects as the raw pointers in m_views, which do not notice when a view is destroyed.
DocumentWindowLayout::DocumentWindowLayout(const Views &views)
    : m_views(views), m_mainSplit(views.mainSplitView), m_infoSplit(views.infoSplitView)
{
    m_views.mainSplitView->setDelegate(this);
    m_views.infoSplitView->setDelegate(this);
}

DocumentWindowLayout::~DocumentWindowLayout()
{
    // A split that outlives this object would otherwise keep calling a destroyed delegate. One
    // that went first reads as null here and is skipped.
    for (ZRNSplitView *split : {m_mainSplit.data(), m_infoSplit.data()})
        if (split)
            split->setDelegate(nullptr);
}

// Measured anew on each call, so the limits follow a resized window. Only the two content views
// may be null and then count as 0 wide; the splits and the stage must still exist, which the
// public commands check through hasViews.
DocumentSplitSizes DocumentWindowLayout::sizes() const
{
    DocumentSplitSizes s;
    s.contentWidth = m_views.contentView ? m_views.contentView->width() : 0;
    s.infoDividerThickness = m_views.infoSplitView->dividerThickness();
    s.infoContentWidth = m_views.infoContentView ? m_views.infoContentView->width() : 0;
    s.stageCollapsed = m_views.mainSplitView->isSubviewCollapsed(m_views.imageFlowStageView);
    s.stageHeight = m_views.imageFlowStageView->height();
    s.mainDividerThickness = m_views.mainSplitView->dividerThickness();
    s.infoSplitHeight = m_views.infoSplitView->height();
    return s;
}

// Compares addresses: a split other than these two gets Other, and the rules are asked with that.
DocumentSplit DocumentWindowLayout::splitOf(const ZRNSplitView &view) const
{
    if (&view == m_views.mainSplitView)
        return DocumentSplit::Main;
    if (&view == m_views.infoSplitView)
        return DocumentSplit::Info;
    return DocumentSplit::Other;
}

DocumentPane DocumentWindowLayout::paneOf(const QWidget *pane) const
{
    if (pane == m_views.imageFlowStageView)
        return DocumentPane::Stage;
    if (pane == m_views.documentsPane)
        return DocumentPane::DocumentsPane;
    if (pane == m_views.collectionPane)
        return DocumentPane::CollectionPane;
    // Has to come before the parent test below: the info pane sits in the info split too and would
    // otherwise be taken for the content pane.
    if (pane == m_views.infoView)
        return DocumentPane::InfoPane;
    if (pane && pane->parentWidget() == m_views.infoSplitView)
        return DocumentPane::ContentPane;
    return DocumentPane::Other;
}

double DocumentWindowLayout::constrainMinCoordinate(const ZRNSplitView &view, int divider) const
{
    return DocumentSplitLayout::constrainMinCoordinate(splitOf(view), divider, view.dividerCount(), sizes());
}

double DocumentWindowLayout::constrainMaxCoordinate(const ZRNSplitView &view, int divider) const
{
    return DocumentSplitLayout::constrainMaxCoordinate(splitOf(view), divider, view.dividerCount(), sizes());
}

bool DocumentWindowLayout::canCollapseSubview(const ZRNSplitView &view, const QWidget *pane) const
{
    return DocumentSplitLayout::canCollapseSubview(splitOf(view), paneOf(pane));
}

bool DocumentWindowLayout::shouldAdjustSizeOfSubview(const ZRNSplitView &view, const QWidget *pane) const
{
    return DocumentSplitLayout::shouldAdjustSizeOfSubview(splitOf(view), paneOf(pane));
}

void DocumentWindowLayout::showInfo(bool animated)
{
    // The document may call this after its window has gone; the move is then dropped.
    if (!hasViews())
        return;
    m_views.infoSplitView->setPosition(DocumentSplitLayout::showInfoPosition(sizes()), 0, animated);
}

void DocumentWindowLayout::hideInfo(bool animated)
{
    if (!hasViews())
        return;
    // The pane is not hidden directly: the divider goes to the position the rules give for hiding,
    // and the split collapses the pane.
    m_views.infoSplitView->setPosition(DocumentSplitLayout::hideInfoPosition(sizes()), 0, animated);
}

void DocumentWindowLayout::toggleInfo(bool animated)
{
    if (!hasViews())
        return;
    if (infoIsCollapsed())
        showInfo(animated);
    else
        hideInfo(animated);
}

bool DocumentWindowLayout::infoIsCollapsed() const
{
    // With the views gone there is no pane to show, so the answer is collapsed.
    if (!hasViews())
        return true;
    return m_views.infoSplitView->isSubviewCollapsed(m_views.infoView);
}

void DocumentWindowLayout::setStageVisible(bool visible, bool animated)
{
    if (!hasViews())
        return;
    // Divider 0 lies under the stage, so its position is the stage's height: 204 when shown, 0
    // when collapsed.
    m_views.mainSplitView->setPosition(visible ? DocumentSplitLayout::StageHeight : 0, 0, animated);
}

bool DocumentWindowLayout::stageIsCollapsed() const
{
    if (!hasViews())
        return true;
    return m_views.mainSplitView->isSubviewCollapsed(m_views.imageFlowStageView);
}

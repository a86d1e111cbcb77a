/*
 * A splitter whose dividers obey a delegate's limits and collapse a neighbouring pane when moved
 * beyond them. Drags and direct calls both enter through setPosition, where resolve turns the
 * wanted position into a final one and, if need be, a pane to collapse. placeDivider then writes
 * the sizes, at once or on each animation step, and setCollapsed changes visibility. A hidden pane
 * is a collapsed pane throughout, taking up neither length nor a divider, so sizes are placed
 * again after visibility changes.
 */
#include "document/DocumentSplitView.h"

#include <QMouseEvent>
#include <QSplitterHandle>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

DocumentSplitViewDelegate::~DocumentSplitViewDelegate() = default;

// A divider the user drags: the move goes through the splitter's own rules, not QSplitter's.
class DocumentSplitView::Handle : public QSplitterHandle {
public:
    Handle(Qt::Orientation orientation, DocumentSplitView *parent) : QSplitterHandle(orientation, parent) {}

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        // Remembers where inside the handle the press fell, so the divider doesn't jump to the
        // pointer when the drag starts.
        if (event->button() == Qt::LeftButton)
            m_grab = along(event->position().toPoint());
    }
    void mouseMoveEvent(QMouseEvent *event) override
    {
        if (!(event->buttons() & Qt::LeftButton))
            return;
        auto *view = static_cast<DocumentSplitView *>(splitter());
        // QSplitter's handle i stands before pane i, so divider 0, between panes 0 and 1, is
        // handle 1.
        const int divider = view->indexOf(this) - 1;
        // Measured in the parent's coordinates because the handle itself moves during the drag.
        const int pos = along(mapToParent(event->position().toPoint())) - m_grab;
        view->setPosition(pos, divider, false);
    }
    // Left empty so that QSplitterHandle's own release handling doesn't move the divider.
    void mouseReleaseEvent(QMouseEvent *) override {}

private:
    int along(const QPoint &p) const { return orientation() == Qt::Horizontal ? p.x() : p.y(); }
    int m_grab = 0;
};

DocumentSplitView::DocumentSplitView(QWidget *parent) : DocumentSplitView(Qt::Horizontal, parent) {}

DocumentSplitView::DocumentSplitView(Qt::Orientation orientation, QWidget *parent) : QSplitter(orientation, parent)
{
    // Collapsing is the delegate's to allow, through divider moves.
    setChildrenCollapsible(false);
}

DocumentSplitView::~DocumentSplitView() = default;

void DocumentSplitView::setDelegate(const DocumentSplitViewDelegate *delegate)
{
    // Null is accepted: dividers then range over the full length and no pane collapses.
    m_delegate = delegate;
    updateStretchFactors();
}

void DocumentSplitView::updateStretchFactors()
{
    for (int i = 0; i < count(); ++i) {
        const bool adjusts = !m_delegate || m_delegate->shouldAdjustSizeOfSubview(*this, widget(i));
        // A factor of 0 lets a pane keep its size while panes with factor 1 take up a window
        // resize. Only the panes present at this moment are covered.
        setStretchFactor(i, adjusts ? 1 : 0);
    }
}

QSplitterHandle *DocumentSplitView::createHandle()
{
    return new Handle(orientation(), this);
}

double DocumentSplitView::startOfPane(int index) const
{
    // With panes of 204, 294 and 300 and handles of 1, pane 2 starts at 204 + 1 + 294 + 1 = 500.
    // If pane 0 is hidden, its size and its handle both drop out.
    const QList<int> s = sizes();
    double start = 0;
    for (int k = 0; k < index && k < s.size(); ++k) {
        if (!widget(k)->isHidden())
            start += s[k] + handleWidth();
    }
    return start;
}

double DocumentSplitView::positionOfDivider(int divider) const
{
    if (divider < 0 || divider >= dividerCount())
        return 0;
    const QList<int> s = sizes();
    const double start = startOfPane(divider);
    // The divider lies at the trailing edge of the pane before it; if that pane is hidden, at the
    // point where it would start.
    return widget(divider)->isHidden() ? start : start + s[divider];
}

bool DocumentSplitView::isSubviewCollapsed(const QWidget *pane) const
{
    return pane && indexOf(const_cast<QWidget *>(pane)) >= 0 && pane->isHidden();
}

bool DocumentSplitView::isAnimatingDividerAtIndex(int divider) const
{
    // The list grows only when setPosition runs, so a divider that has never moved may have no
    // entry yet.
    return divider >= 0 && divider < m_animations.size() && m_animations[divider]
           && m_animations[divider]->state() == QAbstractAnimation::Running;
}

// Decides where a move ends without changing anything. With both limits at 204 and a collapsible
// first pane, a request for 150 collapses that pane and ends at 0. A request for 300 is held at
// 204 if the second pane can't collapse.
DocumentSplitView::Outcome DocumentSplitView::resolve(double position, int divider) const
{
    QWidget *before = widget(divider);
    QWidget *after = widget(divider + 1);
    const double length = orientation() == Qt::Horizontal ? contentsRect().width() : contentsRect().height();
    const double min = m_delegate ? m_delegate->constrainMinCoordinate(*this, divider) : 0;
    const double max = m_delegate ? m_delegate->constrainMaxCoordinate(*this, divider) : length;
    Outcome outcome;
    if (position < min && m_delegate && m_delegate->canCollapseSubview(*this, before)) {
        outcome.position = startOfPane(divider);
        outcome.collapse = before;
    } else if (position > max && m_delegate && m_delegate->canCollapseSubview(*this, after)) {
        outcome.position = length;
        outcome.collapse = after;
    } else {
        // If the limits cross, as in a very small window, the minimum wins.
        outcome.position = std::min(std::max(position, min), std::max(min, max));
    }
    return outcome;
}

void DocumentSplitView::setCollapsed(QWidget *pane, bool collapsed)
{
    // An unchanged state returns here, so the signal reports real changes only.
    if (pane->isHidden() == collapsed)
        return;
    pane->setHidden(collapsed);
    // QSplitter hides the divider of a hidden pane (and of the first pane shown) only at its
    // next layout; the sizes set right after this must already count without it.
    int firstShown = -1;
    for (int k = 0; k < count(); ++k) {
        if (firstShown < 0 && !widget(k)->isHidden())
            firstShown = k;
        // With pane 0 of three hidden, pane 1 is the first shown, so handles 0 and 1 are hidden
        // and only handle 2 takes up room.
        handle(k)->setHidden(widget(k)->isHidden() || k == firstShown);
    }
    emit subviewCollapsedChanged(pane, collapsed);
}

// Shares out the room of the two panes beside the divider and leaves the other panes' sizes as
// they are.
void DocumentSplitView::placeDivider(double position, int divider)
{
    QList<int> s = sizes();
    if (divider + 1 >= s.size())
        return;
    const int total = orientation() == Qt::Horizontal ? contentsRect().width() : contentsRect().height();
    int visible = 0;
    int others = 0;
    for (int k = 0; k < s.size(); ++k) {
        if (widget(k)->isHidden())
            continue;
        ++visible;
        if (k != divider && k != divider + 1)
            others += s[k];
    }
    // For a total of 800, three shown panes, handles of 1 and a third pane of 300, the share is
    // 800 - 2 - 300 = 498. Position 204 at divider 0 then gives 204 and 294.
    const int share = std::max(0, total - std::max(0, visible - 1) * handleWidth() - others);
    const bool beforeShown = !widget(divider)->isHidden();
    const bool afterShown = !widget(divider + 1)->isHidden();
    int first = 0;
    // Clamping keeps both sizes from going negative. If only one of the two panes is shown, it
    // gets the whole share.
    if (beforeShown && afterShown)
        first = std::clamp(int(std::lround(position - startOfPane(divider))), 0, share);
    else if (beforeShown)
        first = share;
    s[divider] = first;
    s[divider + 1] = share - first;
    setSizes(s);
}

void DocumentSplitView::setPosition(double position, int divider, bool animated)
{
    if (divider < 0 || divider >= dividerCount() || !std::isfinite(position))
        return;
    const Outcome outcome = resolve(position, divider);
    if (!outcome.collapse) {
        // Back inside the limits: a collapsed neighbour returns, starting from nothing.
        for (QWidget *pane : {widget(divider), widget(divider + 1)}) {
            if (pane->isHidden()) {
                // Read before the pane is shown, since showing it changes what counts. Placing the
                // divider there again gives the returning pane no visible jump in size before the
                // move.
                const double from = positionOfDivider(divider);
                setCollapsed(pane, false);
                placeDivider(from, divider);
            }
        }
    }
    if (m_animations.size() < dividerCount())
        m_animations.resize(dividerCount());
    // An animation stopped before its end doesn't emit finished, so an interrupted collapse never
    // hides its pane.
    if (QVariantAnimation *running = m_animations[divider])
        running->stop(); // deletes itself; the new move starts from where it stopped
    if (!animated) {
        placeDivider(outcome.position, divider);
        if (outcome.collapse) {
            setCollapsed(outcome.collapse, true);
            // Hiding the pane also removed a handle, so the sizes are placed again to give that
            // room to the neighbour.
            placeDivider(outcome.position, divider);
        }
        return;
    }
    auto *animation = new QVariantAnimation(this);
    animation->setDuration(AnimationMilliseconds);
    // Taken after any pane was restored and the earlier animation stopped, so the motion continues
    // from what is on screen.
    animation->setStartValue(positionOfDivider(divider));
    animation->setEndValue(outcome.position);
    connect(animation, &QVariantAnimation::valueChanged, this,
            [this, divider](const QVariant &value) { placeDivider(value.toDouble(), divider); });
    // The pane could be deleted while the animation runs; the guarded pointer then becomes null
    // and the final step is skipped.
    QPointer<QWidget> collapse = outcome.collapse;
    const double end = outcome.position;
    connect(animation, &QVariantAnimation::finished, this, [this, collapse, end, divider] {
        if (collapse) {
            // The pane stays visible while it shrinks and is hidden only at the end.
            setCollapsed(collapse, true);
            placeDivider(end, divider);
        }
    });
    m_animations[divider] = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

// The limits of the collection window's dividers, and a splitter that keeps them: moves made by
// the program behave like drags (clamped, or collapsing the pane past a limit), dragging goes
// through the same rules, and a hidden info pane comes back at its content's width.

#include "document/DocumentSplitLayout.h"
#include "widgets/SteppedAnimationClock.h"
#include "widgets/ZRNSplitView.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QSplitterHandle>

#include <gtest/gtest.h>

using namespace DocumentSplitLayout;

namespace {

// Inputs for the pure layout functions, with no widget behind them. Only the collapsed flag
// varies; stageHeight stays 204 even for a collapsed stage, so a limit of 0 in that case can only
// come from the flag.
DocumentSplitSizes sizes(bool stageCollapsed)
{
    DocumentSplitSizes s;
    s.contentWidth = 900;
    s.infoDividerThickness = 1;
    s.infoContentWidth = 250;
    s.stageCollapsed = stageCollapsed;
    s.stageHeight = 204;
    s.mainDividerThickness = 5;
    s.infoSplitHeight = 600;
    return s;
}

TEST(DocumentSplitLayoutTest, DividerLimits)
{
    // Equal min and max mean a divider with a single legal position, such as the info divider at
    // 900 - 1 - 250 = 649. The lower limit of main divider 1 is stage, divider and smallest
    // documents pane: 204 + 5 + 21 = 230.
    const struct {
        DocumentSplit split;
        int divider;
        bool stageCollapsed;
        double min, max;
    } cases[] = {
        {DocumentSplit::Main, 0, false, 204, 204},
        {DocumentSplit::Main, 0, true, 204, 204},
        {DocumentSplit::Main, 1, false, 204 + 5 + 21, 600 - 21},
        {DocumentSplit::Main, 1, true, 0, 600 - 21}, // the documents pane may shrink away
        {DocumentSplit::Info, 0, false, 900 - 1 - 250, 900 - 1 - 250},
        {DocumentSplit::Other, 0, false, 20, 20},
        // Indexes that name no divider.
        {DocumentSplit::Main, 2, false, 0, 0},
        {DocumentSplit::Main, -1, false, 0, 0},
        {DocumentSplit::Info, 1, false, 0, 0},
    };
    for (const auto &c : cases) {
        // The divider count decides which indexes are valid. With two main dividers index 2 is out
        // of range and yields 0, while the last check of this test passes a count of 3 and gets 20
        // for the same index.
        const int count = c.split == DocumentSplit::Main ? 2 : 1;
        EXPECT_EQ(constrainMinCoordinate(c.split, c.divider, count, sizes(c.stageCollapsed)), c.min)
            << int(c.split) << " divider " << c.divider;
        EXPECT_EQ(constrainMaxCoordinate(c.split, c.divider, count, sizes(c.stageCollapsed)), c.max)
            << int(c.split) << " divider " << c.divider;
    }
    // A main split of more panes has limits for its further dividers too.
    EXPECT_EQ(constrainMinCoordinate(DocumentSplit::Main, 2, 3, sizes(false)), 20);
}

TEST(DocumentSplitLayoutTest, PanesThatKeepTheirSizeAndCollapse)
{
    // The panes answering false keep their size when the split is resized, so the difference goes
    // to their neighbours.
    EXPECT_FALSE(shouldAdjustSizeOfSubview(DocumentSplit::Info, DocumentPane::InfoPane));
    EXPECT_TRUE(shouldAdjustSizeOfSubview(DocumentSplit::Info, DocumentPane::ContentPane));
    EXPECT_FALSE(shouldAdjustSizeOfSubview(DocumentSplit::Main, DocumentPane::Stage));
    EXPECT_TRUE(shouldAdjustSizeOfSubview(DocumentSplit::Main, DocumentPane::DocumentsPane));
    // The answer depends on split and pane together: the same InfoPane that is fixed in the info
    // split is adjustable in another one.
    EXPECT_TRUE(shouldAdjustSizeOfSubview(DocumentSplit::Other, DocumentPane::InfoPane));

    EXPECT_TRUE(canCollapseSubview(DocumentSplit::Main, DocumentPane::Stage));
    EXPECT_FALSE(canCollapseSubview(DocumentSplit::Main, DocumentPane::CollectionPane));
    EXPECT_TRUE(canCollapseSubview(DocumentSplit::Info, DocumentPane::InfoPane));
    EXPECT_FALSE(canCollapseSubview(DocumentSplit::Info, DocumentPane::ContentPane));
    EXPECT_FALSE(canCollapseSubview(DocumentSplit::Other, DocumentPane::Stage));

    // The dividers that may be hidden are those beside a collapsible pane: stage and documents
    // pane meet at main divider 0, content and info pane at info divider 0.
    EXPECT_TRUE(shouldHideDividerAtIndex(DocumentSplit::Main, 0));
    EXPECT_FALSE(shouldHideDividerAtIndex(DocumentSplit::Main, 1));
    EXPECT_TRUE(shouldHideDividerAtIndex(DocumentSplit::Info, 0));
    EXPECT_FALSE(shouldHideDividerAtIndex(DocumentSplit::Other, 0));

    // 900 - 1 - 250 = 649 is also the divider's only legal position, so moving there shows the
    // pane unclamped.
    EXPECT_EQ(showInfoPosition(sizes(false)), 649);
    // The full width lies beyond the upper limit of 649. That overshoot is what makes the splitter
    // collapse the info pane instead of clamping the move.
    EXPECT_EQ(hideInfoPosition(sizes(false)), 900);
}

// The info split as the window has it: everything else at the left, the info pane of fixed
// width at the right, with the window's rules as delegate.
class InfoSplit : public ZRNSplitViewDelegate {
public:
    // The panes are created and added before the delegate is set, because the delegate's answers
    // compare the pane they are given with the info pointer.
    InfoSplit() : view(Qt::Horizontal)
    {
        content = new QWidget;
        info = new QWidget;
        // Has to agree with the fixed width given to the content widget below: the limits are
        // computed from this field, while the layout takes its minimum from the widget.
        infoContentWidth = 250;
        // As in the window: the pane holds content of a fixed width, whose minimum the pane's
        // layout passes on.
        auto *layout = new QHBoxLayout(info);
        // Margins would add to the pane's minimum width and push it above 250.
        layout->setContentsMargins(0, 0, 0, 0);
        auto *infoContent = new QWidget;
        infoContent->setFixedWidth(250);
        layout->addWidget(infoContent);
        // The order of adding fixes the numbering: content is pane 0, info is pane 1, and divider
        // 0 lies between them. The splitter becomes the parent of both and deletes them.
        view.addWidget(content);
        view.addWidget(info);
        view.setDelegate(this);
        view.resize(900, 400);
        view.show();
        kestora::test::processEventsUntil([&] { return view.isVisible(); });
    }
    double constrainMinCoordinate(const ZRNSplitView &v, int divider) const override
    {
        // The count comes from the view that asks and the sizes are measured on each call, so the
        // limit moves along when the window is resized.
        return DocumentSplitLayout::constrainMinCoordinate(DocumentSplit::Info, divider, v.dividerCount(), current());
    }
    double constrainMaxCoordinate(const ZRNSplitView &v, int divider) const override
    {
        return DocumentSplitLayout::constrainMaxCoordinate(DocumentSplit::Info, divider, v.dividerCount(), current());
    }
    bool canCollapseSubview(const ZRNSplitView &, const QWidget *pane) const override
    {
        // Whatever is not the info pane is treated as the content pane, which may not collapse.
        return DocumentSplitLayout::canCollapseSubview(DocumentSplit::Info, pane == info ? DocumentPane::InfoPane
                                                                                         : DocumentPane::ContentPane);
    }
    bool shouldAdjustSizeOfSubview(const ZRNSplitView &, const QWidget *pane) const override
    {
        return DocumentSplitLayout::shouldAdjustSizeOfSubview(DocumentSplit::Info, pane == info
                                                                  ? DocumentPane::InfoPane
                                                                  : DocumentPane::ContentPane);
    }
    // Takes a fresh snapshot from the live view, except for the info width. That one is a stored
    // number, because a collapsed pane has no useful width to measure.
    DocumentSplitSizes current() const
    {
        DocumentSplitSizes s;
        s.contentWidth = view.width();
        s.infoDividerThickness = view.dividerThickness();
        s.infoContentWidth = infoContentWidth;
        return s;
    }
    // Both moves go through the same setPosition as a drag would. Showing aims at the limit
    // itself, hiding at the full width beyond it, and the splitter turns the latter into a
    // collapse.
    void show() { view.setPosition(showInfoPosition(current()), 0, false); }
    void hide() { view.setPosition(hideInfoPosition(current()), 0, false); }

    ZRNSplitView view;
    QWidget *content = nullptr;
    QWidget *info = nullptr;
    double infoContentWidth = 0;
};

TEST(DocumentSplitViewTest, TheInfoPaneHidesAndComesBackAtItsContentWidth)
{
    InfoSplit split;
    split.show();
    EXPECT_FALSE(split.view.isSubviewCollapsed(split.info));
    EXPECT_EQ(split.info->width(), 250);
    // A divider's position is its left edge, which is also the width of the content pane before
    // it.
    EXPECT_EQ(split.view.positionOfDivider(0), 900 - split.view.dividerThickness() - 250);

    split.hide();
    EXPECT_TRUE(split.view.isSubviewCollapsed(split.info));
    EXPECT_TRUE(split.info->isHidden());
    EXPECT_EQ(split.content->width(), 900) << "the content takes the whole width, divider and all";
    // With the pane collapsed the divider is reported at the far edge, so the value equals the
    // view's width and no thickness is subtracted.
    EXPECT_EQ(split.view.positionOfDivider(0), 900);

    // Shown again: at the content's width, never at the collapsed pane's zero width.
    split.show();
    EXPECT_FALSE(split.view.isSubviewCollapsed(split.info));
    EXPECT_EQ(split.info->width(), 250);
}

TEST(DocumentSplitViewTest, MovesAreClampedUnlessTheyCollapseAPane)
{
    InfoSplit split;
    split.show();
    // Lower and upper limit coincide here, so this is the one place where the divider can stand
    // while the info pane is shown.
    const double fixed = split.view.positionOfDivider(0);
    // The content pane can't collapse: a move to the left edge stays at the limit.
    split.view.setPosition(10, 0, false);
    EXPECT_EQ(split.view.positionOfDivider(0), fixed);
    EXPECT_FALSE(split.view.isSubviewCollapsed(split.content));
    // Past the right limit, next to the collapsible info pane.
    split.view.setPosition(fixed + 1, 0, false);
    // One pixel beyond the limit is enough. The move to 10 above was just as illegal but was
    // clamped, because the pane on that side may not collapse.
    EXPECT_TRUE(split.view.isSubviewCollapsed(split.info));
    // At the limit again: back.
    split.view.setPosition(fixed, 0, false);
    EXPECT_FALSE(split.view.isSubviewCollapsed(split.info));
    EXPECT_EQ(split.info->width(), 250);

    // Indexes that name no divider, and positions that are no number, change nothing.
    for (int divider : {-1, 1, 7})
        split.view.setPosition(0, divider, false);
    // NaN compares false with both limits, so a plain clamp would let it through; it has to be
    // rejected before that.
    split.view.setPosition(std::numeric_limits<double>::quiet_NaN(), 0, false);
    EXPECT_EQ(split.info->width(), 250);
    // Asking for a divider that does not exist gives 0 and leaves the view alone.
    EXPECT_EQ(split.view.positionOfDivider(5), 0);
}

TEST(DocumentSplitViewTest, ResizingKeepsTheInfoPaneWidth)
{
    InfoSplit split;
    split.show();
    split.view.resize(1200, 400);
    // Before the resize the content is narrower than 650, since 250 and the divider come off 900.
    // A width above 700 therefore proves that the new size has been laid out.
    kestora::test::processEventsUntil([&] { return split.content->width() > 700; });
    EXPECT_EQ(split.info->width(), 250);
}

TEST(DocumentSplitViewTest, ADraggedDividerKeepsToTheLimits)
{
    InfoSplit split;
    split.show();
    // QSplitter numbers a handle after the pane it precedes, so handle 1 is divider 0 in this
    // view's numbering.
    QSplitterHandle *handle = split.view.handle(1);
    ASSERT_TRUE(handle->isVisible());
    // Sends the event straight to the handle, synchronously, so the result can be checked without
    // running the event loop. Positions are local to the handle and mapped to global at the moment
    // of sending, which matters once the handle has moved.
    const auto send = [&](QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QMouseEvent event(type, at, handle->mapToGlobal(at), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(handle, &event);
    };
    const QPointF grab(handle->width() / 2.0, handle->height() / 2.0);
    const QPointF dragged = grab - QPointF(200, 0);
    send(QEvent::MouseButtonPress, grab, Qt::LeftButton, Qt::LeftButton);
    // A move event names no button of its own; the held left button appears only in the button
    // state, and that is what makes it a drag.
    send(QEvent::MouseMove, dragged, Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, dragged, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(split.info->width(), 250) << "the info divider can't be dragged";
    // Dragged past the right limit, the pane collapses as a programmatic move would.
    send(QEvent::MouseButtonPress, grab, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseMove, grab + QPointF(100, 0), Qt::NoButton, Qt::LeftButton);
    // Checked before any release event: the collapse takes place during the drag, not when the
    // button is let go.
    EXPECT_TRUE(split.view.isSubviewCollapsed(split.info));
}

TEST(DocumentSplitViewTest, AnimatedMovesSlideThePaneAndCollapseItAtTheirEnd)
{
    InfoSplit split;
    split.show();
    SteppedAnimationClock clock;
    // The target of 900 and the positions on the way to it all lie beyond the upper limit. If each
    // step went through the usual rule, the pane would vanish at the first one.
    split.view.setPosition(hideInfoPosition(split.current()), 0, true);
    EXPECT_TRUE(split.view.isAnimatingDividerAtIndex(0));
    clock.step(100);
    EXPECT_FALSE(split.view.isSubviewCollapsed(split.info)) << "hidden when the move ends";
    EXPECT_GT(split.info->width(), 0);
    // Below 250 the pane is narrower than its content's minimum, which an ordinary splitter layout
    // would not allow.
    EXPECT_LT(split.info->width(), 250) << "the pane slides out, its fixed content clipped";
    // 100 + 200 = 300 milliseconds in all, by which time the move has ended and the collapse is
    // applied.
    clock.step(200);
    EXPECT_TRUE(split.view.isSubviewCollapsed(split.info));
    EXPECT_FALSE(split.view.isAnimatingDividerAtIndex(0));
    EXPECT_EQ(split.view.positionOfDivider(0), 900);

    // The target is computed while the pane is collapsed. It is still 250 from the right edge
    // because current() reports the stored content width; a measured width of 0 would put the
    // divider next to the edge.
    split.view.setPosition(showInfoPosition(split.current()), 0, true);
    EXPECT_TRUE(split.view.isSubviewCollapsed(split.info)) << "shown at the first step that gives it room";
    clock.step(16);
    EXPECT_FALSE(split.view.isSubviewCollapsed(split.info));
    EXPECT_GT(split.info->width(), 0);
    EXPECT_LT(split.info->width(), 250);
    clock.step(300);
    EXPECT_FALSE(split.view.isAnimatingDividerAtIndex(0));
    EXPECT_EQ(split.info->width(), 250);
    EXPECT_EQ(split.view.positionOfDivider(0), 900 - split.view.dividerThickness() - 250);
}

// The main split: the stage over two list panes.
class MainSplit : public ZRNSplitViewDelegate {
public:
    MainSplit() : view(Qt::Vertical)
    {
        // Goes through the members by address so that each pointer is set as its pane is added.
        // Their order gives divider 0 between stage and documents, and divider 1 between documents
        // and collection.
        for (QWidget **pane : {&stage, &documents, &collection}) {
            *pane = new QWidget;
            view.addWidget(*pane);
        }
        view.setDelegate(this);
        view.resize(600, 700);
        view.show();
        kestora::test::processEventsUntil([&] { return view.isVisible(); });
    }
    // Maps a widget to the role the layout rules know. A pane that is neither stage nor documents
    // counts as the collection pane.
    DocumentPane role(const QWidget *pane) const
    {
        return pane == stage ? DocumentPane::Stage
                             : pane == documents ? DocumentPane::DocumentsPane : DocumentPane::CollectionPane;
    }
    DocumentSplitSizes current() const
    {
        DocumentSplitSizes s;
        s.stageCollapsed = view.isSubviewCollapsed(stage);
        // The live height feeds the lower limit of divider 1, so that limit follows the stage
        // while it slides. Once the stage is collapsed the flag above takes over and the limit is
        // 0.
        s.stageHeight = stage->height();
        s.mainDividerThickness = view.dividerThickness();
        // No info split surrounds these panes here, so the view's own height takes its place: 700
        // gives divider 1 an upper limit of 700 - 21 = 679.
        s.infoSplitHeight = view.height();
        return s;
    }
    double constrainMinCoordinate(const ZRNSplitView &v, int divider) const override
    {
        return DocumentSplitLayout::constrainMinCoordinate(DocumentSplit::Main, divider, v.dividerCount(), current());
    }
    double constrainMaxCoordinate(const ZRNSplitView &v, int divider) const override
    {
        return DocumentSplitLayout::constrainMaxCoordinate(DocumentSplit::Main, divider, v.dividerCount(), current());
    }
    bool canCollapseSubview(const ZRNSplitView &, const QWidget *pane) const override
    {
        return DocumentSplitLayout::canCollapseSubview(DocumentSplit::Main, role(pane));
    }
    bool shouldAdjustSizeOfSubview(const ZRNSplitView &, const QWidget *pane) const override
    {
        return DocumentSplitLayout::shouldAdjustSizeOfSubview(DocumentSplit::Main, role(pane));
    }

    ZRNSplitView view;
    QWidget *stage = nullptr;
    QWidget *documents = nullptr;
    QWidget *collection = nullptr;
};

TEST(DocumentSplitViewTest, TheStageCollapsesAndComesBackAt204)
{
    MainSplit split;
    split.view.setPosition(StageHeight, 0, false);
    EXPECT_EQ(split.stage->height(), 204);
    // Position 0 is below the divider's limit of 204, and the stage may collapse, so the move
    // hides it instead of being clamped.
    split.view.setPosition(0, 0, false);
    EXPECT_TRUE(split.view.isSubviewCollapsed(split.stage));
    EXPECT_TRUE(split.view.handle(1)->isHidden()) << "its divider goes with it";
    // With the stage away the documents pane may shrink to nothing, but no further than the
    // limit 21 above the bottom.
    split.view.setPosition(700, 1, false);
    // The collection pane below may not collapse, so the move to 700 is clamped to 679.
    EXPECT_EQ(split.view.positionOfDivider(1), 700 - 21);
    split.view.setPosition(StageHeight, 0, false);
    EXPECT_FALSE(split.view.isSubviewCollapsed(split.stage));
    EXPECT_EQ(split.stage->height(), 204);
    EXPECT_FALSE(split.view.handle(1)->isHidden());
    // The lists keep 21 each below the stage.
    split.view.setPosition(100, 1, false);
    // The requested 100 lies above the stage's lower edge. The divider stops at 204 plus the
    // divider thickness plus 21, which leaves the documents pane exactly its 21.
    EXPECT_EQ(split.documents->height(), 21);
}

TEST(DocumentSplitViewTest, TheStageSlidesInAndOutThoughItsDividerIsFixed)
{
    MainSplit split;
    SteppedAnimationClock clock;
    split.view.setPosition(0, 0, false);
    ASSERT_TRUE(split.view.isSubviewCollapsed(split.stage));
    // Measured with the stage away, when only the divider between the lists takes space: the
    // view's height less one divider thickness.
    const int listsHeight = split.documents->height() + split.collection->height();

    // Divider 0 may only stand at 204; on the way there the steps are not held to it.
    split.view.setPosition(StageHeight, 0, true);
    clock.step(40);
    EXPECT_FALSE(split.view.isSubviewCollapsed(split.stage));
    EXPECT_GT(split.stage->height(), 0);
    EXPECT_LT(split.stage->height(), 204);
    // A full default duration on top of the 40 milliseconds already passed, so the move is
    // certainly over.
    clock.step(ZRNSplitView::DefaultAnimationMilliseconds);
    EXPECT_EQ(split.stage->height(), 204);
    // The lists give up the stage's height and its divider, which has come back. With a thickness
    // of 5, for example, 695 shrinks to 695 - 204 - 5 = 486.
    EXPECT_EQ(split.documents->height() + split.collection->height(),
              listsHeight - 204 - int(split.view.dividerThickness()));

    split.view.setPosition(0, 0, true);
    clock.step(40);
    EXPECT_FALSE(split.view.isSubviewCollapsed(split.stage)) << "it collapses when the move ends";
    EXPECT_LT(split.stage->height(), 204);
    clock.step(ZRNSplitView::DefaultAnimationMilliseconds);
    EXPECT_TRUE(split.view.isSubviewCollapsed(split.stage));
    // The lists get back both the 204 and the divider's thickness, so no gap remains where the
    // stage was.
    EXPECT_EQ(split.documents->height() + split.collection->height(), listsHeight);
}

} // namespace

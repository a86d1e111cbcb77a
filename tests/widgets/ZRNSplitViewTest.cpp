// The animated split view on its own: the divider keys, the panes that hide at zero length and
// show when they leave it, and the count of running animations, stepped by a clock the test
// moves.

#include "tests/support/TestSupport.h"
#include "widgets/SteppedAnimationClock.h"
#include "widgets/ZRNSplitView.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QVariantAnimation>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Two panes along the split, 400 long with a divider of 4 after a first pane of 200.
struct TwoPanes {
    // The handle width and the view's length are set before the sizes, which then add up exactly:
    // 200 + 4 + 196 = 400. With nothing left over, the first pane really starts at 200.
    explicit TwoPanes(Qt::Orientation orientation) : view(orientation)
    {
        a = new QWidget;
        b = new QWidget;
        view.addWidget(a);
        view.addWidget(b);
        view.setHandleWidth(4);
        view.resize(orientation == Qt::Horizontal ? QSize(400, 300) : QSize(300, 400));
        view.show();
        kestora::test::processEventsUntil([&] { return view.isVisible(); });
        view.setSizes({200, 196});
    }
    int lengthOf(const QWidget *pane) const
    {
        return view.orientation() == Qt::Horizontal ? pane->width() : pane->height();
    }

    ZRNSplitView view;
    QWidget *a = nullptr;
    QWidget *b = nullptr;
};

const QString Divider0 = QStringLiteral("zrn_0");

TEST(ZRNSplitViewTest, DividerKeys)
{
    // After the prefix a missing or unreadable number counts as 0, while one too large for an int
    // gives -1, an index that names no divider. Without the exact prefix, case included, there is
    // no divider at all.
    const struct {
        const char *key;
        std::optional<int> divider;
    } cases[] = {
        {"zrn_0", 0}, {"zrn_12", 12}, {"zrn_", 0}, {"zrn_x", 0}, {"zrn_99999999999", -1},
        {"zrn", std::nullopt}, {"width", std::nullopt}, {"ZRN_1", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ZRNSplitView::dividerForKey(QString::fromLatin1(c.key)), c.divider) << c.key;
    EXPECT_EQ(ZRNSplitView::keyForDivider(3), QStringLiteral("zrn_3"));
    EXPECT_EQ(ZRNSplitView::dividerForKey(ZRNSplitView::keyForDivider(41)), 41);
    // Only divider keys are animated, at the default pace.
    const std::unique_ptr<QVariantAnimation> animation = ZRNSplitView::defaultAnimationForKey(u"zrn_2");
    ASSERT_NE(animation, nullptr);
    EXPECT_EQ(animation->duration(), ZRNSplitView::DefaultAnimationMilliseconds);
    EXPECT_EQ(ZRNSplitView::defaultAnimationForKey(u"geometry"), nullptr);

    TwoPanes split(Qt::Horizontal);
    // Other keys are the object's properties.
    split.view.setValueForKey(7, QStringLiteral("handleWidth"));
    EXPECT_EQ(split.view.handleWidth(), 7);
    EXPECT_EQ(split.view.valueForKey(QStringLiteral("handleWidth")).toInt(), 7);
}

// Each row moves divider 0 through its key, one value after the other, from the start above.
TEST(ZRNSplitViewTest, KeyMovesHideAndShowThePanesThatReachOrLeaveZero)
{
    // Positions are held between 0 and the full 400, so -50 ends at 0 and 900 at 400. At 400 the
    // second pane is hidden, and the position counts the whole length and not 396, where the
    // divider of 4 would begin. The last value of a row decides: 0 then 200 shows the first pane
    // again.
    const struct {
        const char *what;
        std::vector<double> values;
        bool aHidden, bHidden;
        double position;
    } cases[] = {
        {"untouched", {}, false, false, 200},
        {"to the leading end", {0}, true, false, 0},
        {"and back", {0, 200}, false, false, 200},
        {"twice to the end", {0, 0}, true, false, 0},
        {"to the trailing end", {400}, false, true, 400},
        {"past both ends", {-50, 900}, false, true, 400},
        {"within", {120.4f}, false, false, 120},
    };
    for (Qt::Orientation orientation : {Qt::Horizontal, Qt::Vertical}) {
        for (const auto &c : cases) {
            // A new split for each row, since a pane hidden by one row would still be hidden in
            // the next.
            TwoPanes split(orientation);
            for (double value : c.values)
                split.view.setValueForKey(value, Divider0);
            const std::string what = std::string(c.what) + (orientation == Qt::Horizontal ? " side by side" : " stacked");
            EXPECT_EQ(split.a->isHidden(), c.aHidden) << what;
            EXPECT_EQ(split.b->isHidden(), c.bHidden) << what;
            EXPECT_EQ(split.view.valueForKey(Divider0).toDouble(), c.position) << what;
            // A hidden pane is left out of the layout and its length says nothing about the split,
            // so the sum is checked only while both show.
            if (!c.aHidden && !c.bHidden) {
                EXPECT_EQ(split.lengthOf(split.a) + 4 + split.lengthOf(split.b), 400) << what;
            }
        }
    }
}

TEST(ZRNSplitViewTest, APaneThatStaysAtZeroIsLeftAlone)
{
    TwoPanes split(Qt::Horizontal);
    // setSizes brings the pane to zero without hiding it. From there a move to zero changes
    // nothing, and hiding is tied to the change and not to the length.
    split.view.setSizes({0, 396});
    ASSERT_FALSE(split.a->isHidden());
    ASSERT_EQ(split.a->width(), 0);
    split.view.setValueForKey(0, Divider0);
    EXPECT_FALSE(split.a->isHidden()) << "its length did not change, so it keeps its visibility";
}

TEST(ZRNSplitViewTest, IndexesThatNameNoDividerAreIgnored)
{
    TwoPanes split(Qt::Horizontal);
    // Two panes have a single divider, 0, so 1 is the first index too far. The moves all go to 0:
    // if one fell through to divider 0, the first pane would be hidden and the checks after the
    // loop would fail.
    for (int divider : {-1, 1, 9}) {
        split.view.setValueForKey(0, ZRNSplitView::keyForDivider(divider));
        split.view.setPosition(0, divider, true);
        EXPECT_EQ(split.view.valueForKey(ZRNSplitView::keyForDivider(divider)).toDouble(), 0);
        EXPECT_FALSE(split.view.isAnimatingDividerAtIndex(divider));
    }
    EXPECT_EQ(split.view.positionOfDivider(0), 200);
    EXPECT_FALSE(split.a->isHidden());
}

TEST(ZRNSplitViewTest, AnimationsAreCountedFromStartToCompletion)
{
    TwoPanes split(Qt::Horizontal);
    SteppedAnimationClock clock;
    split.view.setPosition(300, 0, false);
    EXPECT_FALSE(split.view.isAnimatingDividerAtIndex(0)) << "a move at once is no animation";
    EXPECT_EQ(split.view.positionOfDivider(0), 300);

    split.view.setPosition(100, 0, true);
    EXPECT_TRUE(split.view.isAnimatingDividerAtIndex(0));
    EXPECT_EQ(split.view.animationCountOfDivider(0), 1);
    clock.step(100);
    // Despite the name only a place between 300 and 100 is expected, so the test does not depend
    // on the easing curve.
    const double halfway = split.view.positionOfDivider(0);
    EXPECT_LT(halfway, 300);
    EXPECT_GT(halfway, 100);

    // A second move takes over; the first completes at the next turn of the event loop.
    split.view.setPosition(250, 0, true);
    // The count is of animations and not of moving dividers, so the replaced one still counts
    // until its completion arrives.
    EXPECT_EQ(split.view.animationCountOfDivider(0), 2);
    clock.step(16);
    EXPECT_EQ(split.view.animationCountOfDivider(0), 1);
    clock.step(ZRNSplitView::DefaultAnimationMilliseconds);
    EXPECT_FALSE(split.view.isAnimatingDividerAtIndex(0));
    EXPECT_EQ(split.view.animationCountOfDivider(0), 0);
    EXPECT_EQ(split.view.positionOfDivider(0), 250) << "the later move has the last word";
}

TEST(ZRNSplitViewTest, AMoveAtOnceDuringAnAnimationWins)
{
    TwoPanes split(Qt::Horizontal);
    SteppedAnimationClock clock;
    split.view.setPosition(50, 0, true);
    clock.step(50);
    // The animation towards 50 is still under way here. The steps after this cover its whole
    // duration, so if it went on writing, the divider would end at 50 and not at 320.
    split.view.setPosition(320, 0, false);
    clock.step(16);
    clock.step(ZRNSplitView::DefaultAnimationMilliseconds);
    EXPECT_FALSE(split.view.isAnimatingDividerAtIndex(0));
    EXPECT_EQ(split.view.positionOfDivider(0), 320);
}

TEST(ZRNSplitViewTest, AnAnimatedRevealShowsThePaneAtItsFirstStepAboveZero)
{
    TwoPanes split(Qt::Horizontal);
    SteppedAnimationClock clock;
    split.view.setValueForKey(0, Divider0);
    ASSERT_TRUE(split.a->isHidden());
    // The move starts from the position the divider has, 0, so the length has not yet changed and
    // the pane stays hidden until the clock moves.
    split.view.setPosition(200, 0, true);
    EXPECT_TRUE(split.a->isHidden()) << "still at zero";
    clock.step(16);
    EXPECT_FALSE(split.a->isHidden());
    EXPECT_GT(split.a->width(), 0);
    EXPECT_LT(split.a->width(), 200);
    clock.step(ZRNSplitView::DefaultAnimationMilliseconds);
    EXPECT_EQ(split.a->width(), 200);

    // And away again: hidden only at the step that reaches zero.
    split.view.setPosition(0, 0, true);
    clock.step(100);
    EXPECT_FALSE(split.a->isHidden());
    EXPECT_LT(split.a->width(), 200);
    clock.step(ZRNSplitView::DefaultAnimationMilliseconds);
    EXPECT_TRUE(split.a->isHidden());
}

TEST(ZRNSplitViewTest, AnAnimatedMoveReleasesTheFixedLengthsBesideItsDivider)
{
    ZRNSplitView view(Qt::Horizontal);
    auto *fixed = new QWidget;
    auto *floor = new QWidget;
    auto *far = new QWidget;
    for (QWidget *pane : {fixed, floor, far})
        view.addWidget(pane);
    // Minimum and maximum both at 120 would hold the pane there, so the move to 300 works only if
    // the limits are lifted. The numbers leave room: 600 - 300 - 100 gives the middle pane nearly
    // 200, above its content's 150.
    fixed->setFixedWidth(120);
    floor->setMinimumWidth(50);
    far->setFixedWidth(100);
    // Fixed content inside a pane passes its minimum on through the pane's layout.
    auto *layout = new QHBoxLayout(floor);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *content = new QWidget;
    content->setFixedWidth(150);
    layout->addWidget(content);
    view.resize(600, 200);
    view.show();
    kestora::test::processEventsUntil([&] { return view.isVisible(); });

    SteppedAnimationClock clock;
    view.setPosition(300, 0, true);
    // The limits are gone as soon as the move is set, before the clock has made a step.
    EXPECT_EQ(fixed->minimumWidth(), 0);
    EXPECT_EQ(fixed->maximumWidth(), QWIDGETSIZE_MAX);
    EXPECT_EQ(floor->minimumWidth(), 50) << "a minimum alone is no fixed length";
    EXPECT_EQ(far->minimumWidth(), 100) << "not beside the divider";
    EXPECT_EQ(far->maximumWidth(), 100);
    clock.step(16);
    EXPECT_GT(fixed->width(), 120) << "it grows from its first step";
    clock.step(ZRNSplitView::DefaultAnimationMilliseconds);
    EXPECT_EQ(fixed->width(), 300);
    // Preferred both ways is what a plain QWidget starts with, so any policy set for the move has
    // to be undone.
    EXPECT_EQ(floor->sizePolicy(), QSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred)) << "the content's minimum counts again after the move";
}

TEST(ZRNSplitViewTest, AViewDestroyedWhileItAnimatesLeavesNothingBehind)
{
    SteppedAnimationClock clock;
    {
        // Declared inside the block so that it dies in mid-move, while the clock lives on. The
        // steps after the block run past the animation's end, when a leftover callback would reach
        // the dead view.
        TwoPanes split(Qt::Vertical);
        split.view.setPosition(20, 0, true);
        clock.step(16);
    }
    clock.step(16);
    clock.step(ZRNSplitView::DefaultAnimationMilliseconds);
    SUCCEED() << "no use of the destroyed view (the sanitizers watch)";
}

} // namespace

// The shaded backgrounds and the shaded split view, rendered to images: which pixels the
// gradient, the inactive colour and the frames give, and when the views repaint.

#include "tests/support/TestSupport.h"
#include "widgets/KSSplitView.h"
#include "widgets/ShadedViews.h"
#include "widgets/SteppedAnimationClock.h"

#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QPainter>
#include <QSplitterHandle>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Leaves room for rounding and for pixels being sampled at their centres, a little way into the
// gradient rather than at its very end.
constexpr int Tolerance = 2;

WindowActivity activity(bool isMain, bool isSheet, bool isPanel)
{
    WindowActivity a;
    a.isMain = isMain;
    a.isSheet = isSheet;
    a.isPanel = isPanel;
    return a;
}

// The widget painted over a backing of one colour.
QImage rendered(QWidget &widget, QColor backing = Qt::red)
{
    // DrawChildren without DrawWindowBackground keeps Qt from filling the background first, so the
    // backing stays visible wherever the widget paints nothing or paints translucently. Red is no
    // grey, which makes untouched pixels easy to tell.
    QImage image(widget.size(), QImage::Format_ARGB32);
    image.fill(backing);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// One channel is enough for a grey. Green is the one to read, because it is 0 in the red backing
// and an unpainted pixel can't pass for one of the expected greys.
int greyAt(const QImage &image, int x, int y)
{
    return qGreen(image.pixel(x, y));
}

::testing::AssertionResult near(int actual, int expected)
{
    // Both limits count as near: for 214, the values 212 to 216 pass.
    if (std::abs(actual - expected) <= Tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actual << " is not within " << Tolerance << " of " << expected;
}

TEST(ShadedViewTest, TheGradientShowsWhileTheWindowIsMainASheetOrAPanel)
{
    const struct {
        const char *what;
        WindowActivity state;
        bool shaded;
    } cases[] = {
        {"main", activity(true, false, false), true},
        {"sheet, not main", activity(false, true, false), true},
        {"panel, not main", activity(false, false, true), true},
        {"inactive document window", activity(false, false, false), false},
    };
    for (const auto &c : cases) {
        KSShadedView view;
        view.resize(40, 100);
        // The provider stands in for the real window state, so the view needs neither showing nor
        // activating.
        view.setActivityProvider([&](const QWidget *) { return c.state; });
        const QImage image = rendered(view);
        if (c.shaded) {
            // 0.84 * 255 is 214.2 and 0.64 * 255 is 163.2, so the view darkens downwards. Row 50
            // has its centre 50.5% of the way down, at about 188, which is also the midpoint in
            // whole numbers.
            EXPECT_TRUE(near(greyAt(image, 20, 0), 214)) << c.what << ": grey 0.84 at the top";
            EXPECT_TRUE(near(greyAt(image, 20, 99), 163)) << c.what << ": grey 0.64 at the bottom";
            EXPECT_TRUE(near(greyAt(image, 20, 50), (214 + 163) / 2)) << c.what;
        } else {
            const QColor inactive = view.inactiveColor();
            EXPECT_EQ(image.pixelColor(20, 0), inactive) << c.what;
            EXPECT_EQ(image.pixelColor(20, 99), inactive) << c.what;
        }
    }
}

TEST(ShadedViewTest, WithoutShadingTheInactiveColourShowsAlsoInTheMainWindow)
{
    KSShadedView view;
    view.resize(30, 30);
    view.setActivityProvider([](const QWidget *) { return activity(true, false, false); });
    // The main window would otherwise bring the gradient, so this shows that the flag overrules
    // the activity. The colour set next is no grey and can't be mistaken for part of a gradient.
    view.setUsesShading(false);
    view.setInactiveColor(QColor(10, 120, 30));
    EXPECT_EQ(rendered(view).pixelColor(15, 15), QColor(10, 120, 30));
}

TEST(ShadedViewTest, TheSemiShadedViewLetsHalfOfTheBackingThrough)
{
    KSSemiShadedView view;
    view.resize(40, 100);
    view.setActivityProvider([](const QWidget *) { return activity(true, false, false); });
    for (const QColor &c : {view.color(), view.hilightColor(), view.altColor(), view.altHilightColor(),
                            view.borderColor(), view.inactiveColor()})
        EXPECT_NEAR(c.alphaF(), 0.5, 0.001);
    // Black adds nothing to the blend, so the result is the gradient at half strength: 214.2 / 2
    // is about 107 and 163.2 / 2 about 82. The alpha limit above is tighter than one 8-bit step:
    // 128 / 255 is 0.502 and would fail.
    const QImage image = rendered(view, Qt::black);
    EXPECT_TRUE(near(greyAt(image, 20, 0), 107));
    EXPECT_TRUE(near(greyAt(image, 20, 99), 82));
}

TEST(ShadedViewTest, TheBorderFramesTheBounds)
{
    KSShadedView view;
    view.resize(40, 60);
    view.setActivityProvider([](const QWidget *) { return activity(true, false, false); });
    const QImage plain = rendered(view);
    // Halfway down, the plain gradient is near 188, far enough from the frame's 147 for this
    // sample to tell the two apart.
    EXPECT_FALSE(near(greyAt(plain, 0, 30), 147)) << "no frame by default";
    view.setDrawsBorder(true);
    const QImage framed = rendered(view);
    // The middles of the four sides, on the outermost pixels: 39 and 59 are the width and height
    // less one. A frame drawn one pixel too large would miss the right and lower edges.
    for (const QPoint &edge : {QPoint(0, 30), QPoint(39, 30), QPoint(20, 0), QPoint(20, 59)})
        EXPECT_TRUE(near(greyAt(framed, edge.x(), edge.y()), 147)) << edge.x() << "," << edge.y();
    // Darker than the pixels just inside.
    EXPECT_LT(greyAt(framed, 0, 30), greyAt(framed, 1, 30));
    EXPECT_LT(greyAt(framed, 20, 59), greyAt(framed, 20, 58));
}

TEST(ShadedViewTest, TheBlackViewIsBlack)
{
    KSBlackView view;
    view.resize(10, 10);
    EXPECT_EQ(rendered(view).pixelColor(5, 5), QColor(Qt::black));
}

TEST(WindowActivityTest, SheetsAndPanelsAreToldByTheirWindowType)
{
    QWidget document;
    // A child of an ordinary window, to ask about a widget that is not itself a window. The parent
    // deletes it.
    auto *inside = new QWidget(&document);
    QDialog panel;
    QWidget sheet(nullptr, Qt::Sheet);
    QWidget tool(nullptr, Qt::Tool);
    EXPECT_FALSE(windowActivityOf(inside).isPanel);
    EXPECT_FALSE(windowActivityOf(inside).isSheet);
    EXPECT_TRUE(windowActivityOf(&panel).isPanel);
    EXPECT_TRUE(windowActivityOf(&tool).isPanel);
    EXPECT_TRUE(windowActivityOf(&sheet).isSheet);
    // Null is accepted and gives an activity that is not main.
    EXPECT_FALSE(windowActivityOf(nullptr).isMain);
}

// Counts the paints a widget gets.
class PaintCounter : public QObject {
public:
    // Qt drops the filter when this object is destroyed, so a counter may go before its widget
    // does.
    explicit PaintCounter(QWidget *widget) { widget->installEventFilter(this); }
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        // False passes the event on, so the widget still paints as usual.
        return false;
    }
    int paints = 0;
};

// Whether a change repaints the widget: a paint reaches it once the event loop has run.
template <typename Change>
bool repaints(QWidget &widget, Change change)
{
    // Counting starts just before the change, so earlier paints don't count. One still pending
    // would, which is why the caller lets the view settle first.
    PaintCounter counter(&widget);
    change();
    // Update requests are delivered through the event loop, so the count can't be read straight
    // after the change. A paint ends the wait early; finding none takes the whole of it.
    kestora::test::processEventsUntil([&] { return counter.paints > 0; }, 300);
    return counter.paints > 0;
}

TEST(ShadedViewTest, ColourSettersAlwaysRepaintFlagSettersOnlyOnAChange)
{
    KSShadedView view;
    view.resize(50, 50);
    view.show();
    kestora::test::processEventsUntil([&] { return view.isVisible(); });
    // The condition never holds, so this just runs events for a while and lets the paints from
    // showing the view pass. Left over, they would be taken for the answer to the first setter.
    kestora::test::processEventsUntil([] { return false; }, 50);
    EXPECT_TRUE(repaints(view, [&] { view.setColor(view.color()); })) << "the same colour still repaints";
    EXPECT_TRUE(repaints(view, [&] { view.setBorderColor(view.borderColor()); }));
    EXPECT_FALSE(repaints(view, [&] { view.setUsesShading(view.usesShading()); }));
    EXPECT_FALSE(repaints(view, [&] { view.setDrawsBorder(view.drawsBorder()); }));
    EXPECT_TRUE(repaints(view, [&] { view.setDrawsBorder(!view.drawsBorder()); }));
}

// A split of two panes with a wide divider, to sample its pixels.
struct ShadedSplit {
    // The provider reads state through this at each call, so a test can change the activity
    // between two renderings of the same split. The splitter takes ownership of both panes.
    ShadedSplit(Qt::Orientation orientation, KSSplitView::MadeFrom madeFrom) : view(orientation, madeFrom)
    {
        view.addWidget(new QWidget);
        view.addWidget(new QWidget);
        view.setHandleWidth(20);
        view.resize(200, 200);
        // 90 + 20 + 90 fills the width of 200 exactly, leaving nothing to redistribute.
        view.setSizes({90, 90});
        view.setActivityProvider([this](const QWidget *) { return state; });
    }
    // In a QSplitter, handle(1) lies between the first two widgets; handle(0) is always hidden. It
    // is rendered alone, so coordinates start at the divider's own corner.
    QImage divider() { return rendered(*view.handle(1)); }

    KSSplitView view;
    WindowActivity state = activity(true, false, false);
};

TEST(KSSplitViewTest, GreysDependOnHowTheViewIsMade)
{
    const struct {
        KSSplitView::MadeFrom madeFrom;
        double color, hilight, alt, altHilight;
    } cases[] = {
        {KSSplitView::MadeFrom::InterfaceFile, 0.84, 0.64, 0.85, 0.64},
        {KSSplitView::MadeFrom::Code, 0.94, 0.84, 0.95, 0.84},
    };
    for (const auto &c : cases) {
        KSSplitView view(Qt::Horizontal, c.madeFrom);
        EXPECT_EQ(view.color(), Shading::grey(c.color));
        EXPECT_EQ(view.hilightColor(), Shading::grey(c.hilight));
        EXPECT_EQ(view.altColor(), Shading::grey(c.alt));
        EXPECT_EQ(view.altHilightColor(), Shading::grey(c.altHilight));
        EXPECT_EQ(view.borderColor(), Shading::grey(147.0 / 255.0));
        EXPECT_FALSE(view.usesShading());
        EXPECT_TRUE(view.drawsBorder());
    }
    // What an interface file makes.
    KSSplitView fromFile;
    // The default constructor gives the interface file's 0.84, where code would give 0.94.
    EXPECT_EQ(fromFile.color(), Shading::grey(0.84));
}

TEST(KSSplitViewTest, DividersAreShadedOnlyWhenAskedAndInTheMainWindow)
{
    const struct {
        const char *what;
        Qt::Orientation orientation;
        KSSplitView::MadeFrom madeFrom;
        // The order follows the gradient: hilight at the left or lower edge, color at the right or
        // upper one. 0.64, 0.84 and 0.94 of 255 round to 163, 214 and 240.
        int hilight, color; // the two ends of the gradient, in 0..255
    } cases[] = {
        {"side by side, interface file", Qt::Horizontal, KSSplitView::MadeFrom::InterfaceFile, 163, 214},
        {"side by side, code", Qt::Horizontal, KSSplitView::MadeFrom::Code, 214, 240},
        {"stacked, interface file", Qt::Vertical, KSSplitView::MadeFrom::InterfaceFile, 163, 214},
    };
    for (const auto &c : cases) {
        ShadedSplit split(c.orientation, c.madeFrom);
        const QImage off = split.divider();
        // Sampled away from the style's grip in the middle and inside the frame.
        const bool sideBySide = c.orientation == Qt::Horizontal;
        // The gradient runs across the 20 pixels of thickness. When stacked it starts at the
        // bottom, so y = 18 is as close to its start as x = 1 is side by side.
        const QPoint lead = sideBySide ? QPoint(1, 3) : QPoint(3, 18);   // left or lower edge
        const QPoint trail = sideBySide ? QPoint(18, 3) : QPoint(3, 1); // right or upper edge
        EXPECT_EQ(off.pixelColor(lead), QColor(Qt::red)) << c.what << ": no gradient until asked";

        split.view.setUsesShading(true);
        const QImage on = split.divider();
        const auto expected = [&](int hilight, int color, double t) { return int(std::lround(hilight + t * (color - hilight))); };
        // The extra half is the pixel's centre. For 163 to 214 the leading sample is 163 + 0.075 *
        // 51, about 167, and the trailing one 163 + 0.925 * 51, about 210.
        EXPECT_TRUE(near(greyAt(on, lead.x(), lead.y()), expected(c.hilight, c.color, 1.5 / 20))) << c.what;
        EXPECT_TRUE(near(greyAt(on, trail.x(), trail.y()), expected(c.hilight, c.color, 18.5 / 20))) << c.what;
        // The frame runs along the divider's edges, inside it.
        EXPECT_TRUE(near(greyAt(on, 0, 3), 147)) << c.what;
        EXPECT_TRUE(near(greyAt(on, 3, 0), 147)) << c.what;

        // The same two flags that shade a KSShadedView leave the divider's backing showing here:
        // without isMain there is no gradient, even with shading on.
        split.state = activity(false, true, true);
        EXPECT_EQ(split.divider().pixelColor(lead), QColor(Qt::red)) << c.what << ": sheets and panels get none";
    }
}

TEST(KSSplitViewTest, TheSplitterMovesAnimatedEitherWayKeepingTheFarEdge)
{
    SteppedAnimationClock clock;
    // Both values expect the same course: after the first step the pane is still wider than 40, so
    // passing false doesn't make the move immediate.
    for (bool animated : {true, false}) {
        ShadedSplit split(Qt::Horizontal, KSSplitView::MadeFrom::Code);
        split.view.show();
        kestora::test::processEventsUntil([&] { return split.view.isVisible(); });
        // Sets the starting point again now that the view is shown, so the move is known to begin
        // at 90.
        split.view.setSizes({90, 90});
        split.view.setSplitterPosition(40, animated);
        clock.step(16);
        EXPECT_GT(split.view.sizes()[0], 40) << "on its way, animated: " << animated;
        // Together with the first 16 this steps past the default duration, so the move must have
        // ended. The first pane is then 40 and the second 140, which with the 20 of the divider
        // still fill 200.
        clock.step(KSSplitView::DefaultMilliseconds);
        EXPECT_EQ(split.view.sizes()[0], 40);
        EXPECT_EQ(split.view.sizes()[1], 140);
    }
}

} // namespace

// The cover flow: what it asks of its data source (never beyond the list of its last reload),
// the glide on a stepped clock and the delegate calls around it, the user's clicks and wheel
// turns, and the previews: asked only near the selection, the icon drawn until they come.

#include "widgets/KSImageFlowView.h"

#include <QImage>
#include <QSet>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <vector>

namespace {

QImage filled(QColor colour, int side = 64)
{
    QImage image(side, side, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

// Records each index the view asks for and answers none outside the list. Tests also edit items
// directly, which changes the list without the view being told.
class ListSource : public KSImageFlowDataSource {
public:
    explicit ListSource(int count) { resize(count); }
    void resize(int count)
    {
        // Builds the whole list anew, so edits made to single items are lost. The UIDs depend only
        // on the index: "item 0" is the same identity before and after a resize. The record in
        // asked is left alone.
        items.clear();
        for (int i = 0; i < count; ++i) {
            KSImageFlowItem item;
            item.imageUID = QStringLiteral("item %1").arg(i);
            item.representationType = KSImageFlowItem::RepresentationType::QuickLookPath;
            item.representation = QStringLiteral("/files/%1.pdf").arg(i);
            item.imageTitle = QStringLiteral("%1.pdf").arg(i);
            item.icon = filled(Qt::red);
            items.push_back(item);
        }
    }
    qint64 numberOfItemsInImageFlow(KSImageFlowView &) override { return qint64(items.size()); }
    std::optional<KSImageFlowItem> imageFlowItemAtIndex(KSImageFlowView &, qint64 index) override
    {
        // Recorded before the range check, so that a request outside the list shows up in the
        // tests as well.
        asked.push_back(index);
        if (index < 0 || index >= qint64(items.size()))
            return std::nullopt;
        return items[size_t(index)];
    }
    std::vector<KSImageFlowItem> items;
    std::vector<qint64> asked;
};

// Keeps calls of all kinds in one list, so a single comparison checks their order as well as their
// number.
class RecordingDelegate : public KSImageFlowDelegate {
public:
    void imageFlowDidSelectItemAtIndex(KSImageFlowView &, qint64 index) override { calls.push_back("select " + std::to_string(index)); }
    void imageFlowWillStabilize(KSImageFlowView &) override { calls.push_back("will"); }
    void imageFlowDidStabilize(KSImageFlowView &) override { calls.push_back("did"); }
    void imageFlowCellWasDoubleClickedAtIndex(KSImageFlowView &, qint64 index) override
    {
        calls.push_back("double " + std::to_string(index));
    }
    std::vector<std::string> calls;
};

// Time stands still until a test adds to now, which makes the position in a glide independent of
// how fast the test runs.
class ManualClock : public KSImageFlowClock {
public:
    qint64 milliseconds() const override { return now; }
    qint64 now = 1000;
};

class RecordingPreviews : public KSImageFlowPreviewSource {
public:
    void imageFlowWantsPreview(KSImageFlowView &, const KSImageFlowItem &item, const QSize &size) override
    {
        // A set, so asking again for the same item doesn't change the count that tests compare
        // with the wanted range.
        wanted.insert(item.imageUID);
        lastSize = size;
    }
    QSet<QString> wanted;
    QSize lastSize;
};

class ImageFlowViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        flow.resize(600, 204);
        flow.setClock(&clock);
        flow.setDelegate(&delegate);
        // Several tests select an item right after this, so setting the source must count its
        // items without a separate reload.
        flow.setDataSource(&source);
    }
    // Lets the glide run to its end on the stepped clock.
    void settle()
    {
        // Adds a whole glide duration, so the glide is over however much of it had passed already.
        // The clock alone moves nothing; the view reads it in advanceAnimation.
        clock.now += KSImageFlowView::GlideMilliseconds;
        flow.advanceAnimation();
    }
    QRgb centrePixel()
    {
        const QRect frame = flow.selectedImageFrame();
        // The frame is in widget coordinates and the grabbed image in device pixels, so the two
        // agree at a pixel ratio of 1.
        return flow.grab().toImage().pixel(frame.center());
    }

    // The view is declared last and so destroyed first, while the source, delegate and clock it
    // was given pointers to still exist.
    ListSource source{10};
    RecordingDelegate delegate;
    ManualClock clock;
    KSImageFlowView flow;
};

TEST_F(ImageFlowViewTest, ReloadKeepsTheSelectionInsideAShorterList)
{
    flow.setSelectedIndex(8);
    settle();
    ASSERT_EQ(flow.selectedIndex(), 8);
    source.resize(3);
    // Drops the requests made for the ten-item list, so that the loop below judges only the reload
    // and the drawing after it.
    source.asked.clear();
    flow.reloadData();
    (void)flow.grab();
    EXPECT_EQ(flow.numberOfItems(), 3);
    EXPECT_EQ(flow.selectedIndex(), 2);
    // The clock has not moved since the reload: the position goes from 8 to the new last index, 2,
    // at once and without a glide.
    EXPECT_DOUBLE_EQ(flow.position(), 2.0);
    for (const qint64 index : source.asked)
        EXPECT_TRUE(index >= 0 && index < 3) << "asked for item " << index << " of 3";

    source.resize(0);
    flow.reloadData();
    EXPECT_EQ(flow.selectedIndex(), KSImageFlowView::NoSelection);
    EXPECT_TRUE(flow.selectedImageFrame().isEmpty());
}

TEST_F(ImageFlowViewTest, ASourceThatAnswersNoneIsDrawnWithoutTheItem)
{
    // The source's list got shorter after the view counted it: the missing items are blank.
    source.items.resize(4);
    // The view still counts ten items, so 7 is a valid selection although the source now answers
    // none for 4 to 9.
    flow.setSelectedIndex(7);
    settle();
    EXPECT_EQ(flow.selectedIndex(), 7);
    const QImage drawn = flow.grab().toImage();
    EXPECT_FALSE(drawn.isNull());
}

TEST_F(ImageFlowViewTest, IndexesOutsideTheListAreIgnored)
{
    // With ten items the last valid index is 9, so 10 is the first one past the end; the last
    // value needs more than 32 bits.
    for (const qint64 index : {qint64(-1), qint64(10), qint64(1) << 40}) {
        flow.setSelectedIndex(index);
        EXPECT_EQ(flow.selectedIndex(), 0) << index;
        EXPECT_FALSE(flow.isAnimating()) << index;
    }
}

TEST_F(ImageFlowViewTest, TheSelectionGlidesOnTheClockAndStabilisesOnce)
{
    flow.setSelectedIndex(4);
    EXPECT_TRUE(flow.isAnimating());
    EXPECT_TRUE(delegate.calls.empty()) << "a selection by the program is not the user's";
    // Half way through, the position only has to lie strictly between the ends, so the test
    // doesn't depend on the easing curve.
    clock.now += KSImageFlowView::GlideMilliseconds / 2;
    flow.advanceAnimation();
    EXPECT_GT(flow.position(), 0.0);
    EXPECT_LT(flow.position(), 4.0);
    EXPECT_TRUE(delegate.calls.empty());
    // The clock now stands at one and a half glide durations, yet the position must end at exactly
    // 4 and not run past it.
    settle();
    EXPECT_FALSE(flow.isAnimating());
    EXPECT_DOUBLE_EQ(flow.position(), 4.0);
    EXPECT_EQ(delegate.calls, (std::vector<std::string>{"will", "did"}));
    flow.advanceAnimation();
    EXPECT_EQ(delegate.calls.size(), 2u) << "at rest nothing more is said";
}

TEST_F(ImageFlowViewTest, AFarJumpGlidesOnlyTheLastFewItems)
{
    source.resize(5000);
    flow.reloadData();
    flow.setSelectedIndex(4000);
    // Checked before the clock moves: the selection itself must bring the position to within 10
    // items of the target, 4000 - 10 = 3990.
    EXPECT_GE(flow.position(), 3990.0) << "the strip does not race through thousands of items";
    settle();
    EXPECT_DOUBLE_EQ(flow.position(), 4000.0);
}

TEST_F(ImageFlowViewTest, ClicksAndWheelTurnsSelectForTheUser)
{
    flow.show();
    const QRect frame = flow.selectedImageFrame();
    // The next item stands to the right of the selected one.
    QTest::mouseClick(&flow, Qt::LeftButton, {}, QPoint(frame.right() + 12, frame.center().y()));
    EXPECT_EQ(flow.selectedIndex(), 1);
    settle();
    // After the glide item 1 stands where item 0 stood, so the frame taken at the start now hits
    // item 1.
    QTest::mouseDClick(&flow, Qt::LeftButton, {}, frame.center());
    // The angle delta is in eighths of a degree: -120 is 15 degrees, one notch of a common wheel,
    // turned down to move to the next item.
    QWheelEvent down(QPointF(300, 100), flow.mapToGlobal(QPointF(300, 100)), QPoint(), QPoint(0, -120), Qt::NoButton,
                     Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&flow, &down);
    EXPECT_EQ(flow.selectedIndex(), 2);
    // The double click brings no second "select 1", since that item was selected already. "select
    // 2" has no "will" and "did" after it because the clock was not moved again.
    EXPECT_EQ(delegate.calls,
              (std::vector<std::string>{"select 1", "will", "did", "double 1", "select 2"}));
}

TEST_F(ImageFlowViewTest, PreviewsAreAskedOnlyNearTheSelection)
{
    RecordingPreviews previews;
    source.resize(300);
    flow.reloadData();
    flow.setPreviewSource(&previews);
    const auto [first, last] = flow.wantedRange();
    EXPECT_EQ(first, 0);
    EXPECT_LT(last, 60) << "a 600-wide strip shows a few dozen items at most";
    // Both ends of the range are included: a range of 0 to 24, for instance, means 25 previews.
    EXPECT_EQ(previews.wanted.size(), size_t(last - first + 1));
    for (qint64 i = first; i <= last; ++i)
        EXPECT_TRUE(previews.wanted.contains(source.items[size_t(i)].imageUID)) << i;
    EXPECT_FALSE(previews.wanted.contains(source.items[200].imageUID));
    EXPECT_EQ(previews.lastSize, flow.itemSize());

    flow.setSelectedIndex(200);
    settle();
    EXPECT_TRUE(previews.wanted.contains(source.items[200].imageUID));
    // Item 120 lies outside the first range, which ends below 60, and far before 200. It would be
    // asked for only if the glide ran through the whole list.
    EXPECT_FALSE(previews.wanted.contains(source.items[120].imageUID)) << "the items passed over in a jump";
}

TEST_F(ImageFlowViewTest, TheIconIsDrawnUntilThePreviewComes)
{
    RecordingPreviews previews;
    flow.setPreviewSource(&previews);
    const QString uid = source.items[0].imageUID;
    // Must hold before setPreview is called, because a preview for an item that was not asked for
    // is dropped.
    ASSERT_TRUE(previews.wanted.contains(uid));
    EXPECT_EQ(qRed(centrePixel()), 255) << "the red icon";

    flow.setPreview(uid, filled(Qt::green, 300));
    EXPECT_EQ(qGreen(centrePixel()), 255) << "the green preview";
    // No red left means that the preview replaces the icon and is not blended over it.
    EXPECT_EQ(qRed(centrePixel()), 0);

    // A preview nobody asked for (an item that left the strip) is not taken.
    flow.setPreview(QStringLiteral("someone else"), filled(Qt::blue));
    EXPECT_FALSE(flow.hasPreview(QStringLiteral("someone else")));
}

TEST_F(ImageFlowViewTest, AGroupShowsItsOwnPicture)
{
    source.items[0].representationType = KSImageFlowItem::RepresentationType::Image;
    // The icon is still red and no preview source is set, so blue at the centre can only come from
    // this image.
    source.items[0].representation = QVariant::fromValue(filled(Qt::blue, 256));
    flow.reloadData();
    EXPECT_EQ(qBlue(centrePixel()), 255);
}

} // namespace

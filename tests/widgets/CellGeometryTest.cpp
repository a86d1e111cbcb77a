/*
 * Pins down the geometry and text rules behind the list cells with tables of inputs and expected
 * results: where an icon sits in its row, how much width it takes from the text, which substitute
 * a text field shows and how a path's information line reads. The functions under test are called
 * with plain values, so nothing is drawn here. SCOPED_TRACE names the failing row in most of the
 * loops.
 */
#include "widgets/CellGeometry.h"

#include <gtest/gtest.h>

using namespace kestora::widgets;

namespace {

struct FrameCase {
    qreal cellHeight;
    std::optional<QSizeF> image;
    QRectF expected; // for a cell at (10, 100)
    const char *why;
};

// The expected tops fit one rule: centre the icon, round up, then raise it by one. A 16-point icon
// in a 20-point row gives 100 + 2 - 1 = 101; in a 19-point row, 101.5 rounds up to 102 and again
// gives 101. The left edge is the cell's 10 plus 6.
const FrameCase frameCases[] = {
    {17, QSizeF(32, 32), QRectF(16, 99, 17, 17), "scaled down to the row, raised by one"},
    {20, QSizeF(16, 16), QRectF(16, 101, 16, 16), "never enlarged, centred"},
    {19, QSizeF(16, 16), QRectF(16, 101, 16, 16), "half a point rounds up"},
    // In single precision 17/48 * 48 is a hair below 17, so the icon lands on the row's top.
    {17, QSizeF(48, 48), QRectF(16, 100, 17 * double(float(17.0 / 48)) * 48 / 17, 48 * double(float(17.0 / 48))),
     "the single-precision scale"},
    {17, QSizeF(64, 64), QRectF(16, 99, 17, 17), "large icon"},
    {0, QSizeF(0, 0), QRectF(16, 99, 0, 0), "0/0 is not a number: scale 1"},
    {20, QSizeF(10, 0), QRectF(16, 109, 10, 0), "an infinite scale is clamped to 1"},
    {0, QSizeF(16, 16), QRectF(16, 99, 0, 0), "zero-height row"},
    {17, std::nullopt, QRectF(0, 0, 0, 0), "no image"},
};

TEST(ImageFrame, PlacesTheIconAsTheListsAlwaysHave)
{
    for (const FrameCase &c : frameCases) {
        SCOPED_TRACE(c.why);
        const QRectF frame = imageFrameForCellFrame(QRectF(10, 100, 120, c.cellHeight), c.image);
        EXPECT_DOUBLE_EQ(frame.x(), c.expected.x());
        EXPECT_DOUBLE_EQ(frame.y(), c.expected.y());
        // Sizes are compared with a tolerance since they come from a scale, while the positions
        // must match.
        EXPECT_NEAR(frame.width(), c.expected.width(), 1e-9);
        EXPECT_NEAR(frame.height(), c.expected.height(), 1e-9);
    }
}

TEST(ImageFrame, ReservesDrawAndEditSlicesAndWidensTheNaturalSize)
{
    // The draw slice is 6 before the icon, its drawn width and 3 after: a 32-point icon shrinks to
    // 17 in this row, so 6 + 17 + 3 = 26. The edit slice is the unscaled width plus 3, here 35.
    // The natural size grows by the same amount as the draw slice.
    struct Case {
        std::optional<QSizeF> image;
        qreal draw, edit, widthAdded;
    } cases[] = {
        {QSizeF(32, 32), 26, 35, 26},
        {QSizeF(64, 64), 26, 67, 26},
        {QSizeF(16, 16), 25, 19, 25},
        {QSizeF(16, 0), 25, 19, 25},
        {std::nullopt, 0, 3, 0},
    };
    const QRectF cell(0, 0, 200, 17);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.image ? c.image->width() : -1);
        EXPECT_DOUBLE_EQ(imageDrawSliceWidth(cell, c.image), c.draw);
        EXPECT_DOUBLE_EQ(imageEditSliceWidth(c.image), c.edit);
        const QSizeF size = imageAndTextCellSize(QSizeF(80, 17), c.image);
        EXPECT_DOUBLE_EQ(size.width(), 80 + c.widthAdded);
        EXPECT_DOUBLE_EQ(size.height(), 17);
    }
}

TEST(DivideRect, CutsTheSliceOffTheLeftAndNeverOverruns)
{
    // The amount is held between 0 and the width of 100, so slice and remainder always add up to
    // the whole: 26 leaves 74 starting at 36, and 150 is cut to 100.
    struct Case {
        qreal amount;
        qreal sliceWidth, remainderX, remainderWidth;
    } cases[] = {
        {26, 26, 36, 74},
        {0, 0, 10, 100},
        {100, 100, 110, 0},
        {150, 100, 110, 0}, // a column narrower than the icon: no room left for the text
        {-5, 0, 10, 100},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.amount);
        const RectDivision d = divideRectLeft(QRectF(10, 5, 100, 17), c.amount);
        EXPECT_DOUBLE_EQ(d.slice.x(), 10);
        EXPECT_DOUBLE_EQ(d.slice.width(), c.sliceWidth);
        EXPECT_DOUBLE_EQ(d.remainder.x(), c.remainderX);
        EXPECT_DOUBLE_EQ(d.remainder.width(), c.remainderWidth);
        EXPECT_DOUBLE_EQ(d.remainder.height(), 17);
    }
}

TEST(TextFieldSubstitute, ChoosesNotApplicableThenPlaceholderThenNothing)
{
    const std::optional<QString> none;
    // The not-applicable text wins whenever it is switched on and set, even over a value.
    // Otherwise the placeholder shows for an empty value only. The last row keeps an empty
    // placeholder apart from no substitute at all.
    struct Case {
        QString value;
        std::optional<QString> nil, na;
        bool showNA;
        std::optional<QString> shown;
    } cases[] = {
        {"", QString("Contact Name"), QString("N/A"), false, QString("Contact Name")},
        {"Jane", QString("Contact Name"), QString("N/A"), false, none},
        {"Jane", QString("Contact Name"), QString("N/A"), true, QString("N/A")},
        {"", QString("Contact Name"), QString("N/A"), true, QString("N/A")},
        {"", QString("Contact Name"), none, true, QString("Contact Name")},
        {"Jane", QString("Contact Name"), none, true, none},
        {"", none, none, false, none},
        {"", QString(""), QString("N/A"), false, QString("")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value.toStdString() + (c.showNA ? " NA" : ""));
        EXPECT_EQ(textFieldSubstitute(c.value, c.nil, c.na, c.showNA), c.shown);
    }
}

TEST(PathInfoLine, JoinsKindSizeAndDate)
{
    const std::optional<QString> none;
    // A missing kind and an empty one both let the line start at the size, without a leading
    // space. An empty size or date keeps its separators, as the folder row shows.
    struct Case {
        std::optional<QString> kind;
        QString size, date, line;
    } cases[] = {
        {QString("PNG image"), "2 KB", "Today, 9:05 AM", "PNG image 2 KB, Modified Today, 9:05 AM"},
        {none, "2 KB", "Today, 9:05 AM", "2 KB, Modified Today, 9:05 AM"},
        {QString(""), "0 KB", "Yesterday, 1:00 PM", "0 KB, Modified Yesterday, 1:00 PM"},
        {QString("Folder"), "", "", "Folder , Modified "},
    };
    for (const auto &c : cases)
        EXPECT_EQ(pathInfoLine(c.kind, c.size, c.date), c.line);
}

TEST(PathInfoLine, IsWhiteOnHighlightedRowsAndFadedTextElsewhere)
{
    // The given text colour plays no part on a highlighted row: white at 204 of 255 is 80 percent
    // opaque. Elsewhere the colour stays and only its alpha drops to about 153, or 60 percent.
    EXPECT_EQ(pathInfoColor(true, QColor(10, 20, 30)), QColor(255, 255, 255, 204));
    const QColor faded = pathInfoColor(false, QColor(10, 20, 30));
    EXPECT_EQ(faded.rgb(), QColor(10, 20, 30).rgb());
    EXPECT_NEAR(faded.alpha(), 153, 1);
}

} // namespace

/*
 * Checks a table whose rows are real widgets, a lookup of views by tag, and two small views. On
 * reloadData the table asks its data source for the rows; the source calls back into the table to
 * make each view from a registered template, so the template and the source must be set before the
 * reload. Heights depend on the width, which is how the tests see that a resize asks the source
 * again.
 */
#include "widgets/KSImageView.h"
#include "widgets/KSProgressSpinner.h"
#include "widgets/KSViewTableView.h"

#include <QApplication>
#include <QLabel>

#include <gtest/gtest.h>

#include <vector>

namespace {

// Rows of given heights: a tagged label each, group rows told by the flag.
class FakeRows : public KSViewTableViewDataSource {
public:
    struct Row {
        double height;
        bool group;
        QString identifier;
    };
    std::vector<Row> rows;
    std::vector<int> widthsAsked;

    int numberOfRowsInTableView(KSViewTableView &) override { return static_cast<int>(rows.size()); }
    // The factor is 1 at a width of 200 and 2 at 100. max keeps a table without any width from
    // dividing by zero.
    double tableViewHeightOfRow(KSViewTableView &table, int row) override
    {
        widthsAsked.push_back(table.boundsWidth());
        // Like a text row: twice as tall at half the width.
        return rows[static_cast<size_t>(row)].height * (200.0 / std::max(1, table.boundsWidth()));
    }
    bool tableViewIsGroupRow(KSViewTableView &, int row) override { return rows[static_cast<size_t>(row)].group; }
    // An identifier with no template makes the view null; viewWithTag then finds no label, and
    // null goes back to the table as the row's view.
    QWidget *tableViewViewForRow(KSViewTableView &table, int row) override
    {
        QWidget *view = table.makeViewWithIdentifier(rows[static_cast<size_t>(row)].identifier);
        if (auto *label = viewWithTag<QLabel>(view, 100))
            label->setText(QString::number(row));
        return view;
    }
};

QWidget *labelTemplate()
{
    auto *view = new QWidget;
    auto *label = new QLabel(view);
    label->setProperty("tag", 100);
    return view;
}

TEST(KSViewTableView, StacksTheRowViewsAtTheTableWidthAndRelaysThemOutWhenTheWidthChanges)
{
    KSViewTableView table;
    table.registerTemplate(QStringLiteral("Cell"), labelTemplate);
    FakeRows rows;
    rows.rows = {{18, true, QStringLiteral("Cell")}, {30, false, QStringLiteral("Cell")},
                 {10, false, QStringLiteral("Unknown")}};
    table.setDataSource(&rows);
    // The frame takes its width on both sides, so it is added to leave 200 for the rows and their
    // listed heights unscaled.
    table.resize(200 + 2 * table.frameWidth(), 400);
    table.show();
    table.reloadData();

    ASSERT_EQ(table.numberOfRows(), 3);
    EXPECT_EQ(table.rectOfRow(0), QRect(0, 0, table.boundsWidth(), 18));
    EXPECT_EQ(table.rectOfRow(1), QRect(0, 18, table.boundsWidth(), 30));
    EXPECT_TRUE(table.isGroupRow(0));
    EXPECT_FALSE(table.isGroupRow(1));
    EXPECT_EQ(table.viewAtRow(2), nullptr) << "an unknown template makes no view";
    ASSERT_NE(table.viewAtRow(1), nullptr);
    EXPECT_EQ(table.viewAtRow(1)->geometry(), table.rectOfRow(1));
    EXPECT_EQ(viewWithTag<QLabel>(table.viewAtRow(1), 100)->text(), QStringLiteral("1"));
    EXPECT_EQ(table.viewAtRow(3), nullptr);
    EXPECT_EQ(table.rectOfRow(-1), QRect());

    // Half as wide: the rows are asked again and grow.
    table.resize(100 + 2 * table.frameWidth(), 400);
    QApplication::processEvents();
    // 30 * 200 / 100 is 60, and row 0 above has grown from 18 to 36.
    EXPECT_EQ(table.rectOfRow(1).height(), 60);
    EXPECT_EQ(table.rectOfRow(1).top(), 36);
    EXPECT_EQ(rows.widthsAsked.back(), table.boundsWidth());
}

TEST(KSViewTableView, AReloadReplacesTheViewsOfTheOneBefore)
{
    KSViewTableView table;
    table.registerTemplate(QStringLiteral("Cell"), labelTemplate);
    FakeRows rows;
    rows.rows = {{20, false, QStringLiteral("Cell")}, {20, false, QStringLiteral("Cell")}};
    table.setDataSource(&rows);
    table.reloadData();
    QPointer<QWidget> old = table.viewAtRow(0);
    // A pointer that was null from the start would pass the check after the reload without proving
    // anything.
    ASSERT_TRUE(old);

    rows.rows.clear();
    table.reloadData();
    EXPECT_EQ(table.numberOfRows(), 0);
    // The test runs no event loop in between, so the views must be gone by the time reloadData
    // returns.
    EXPECT_TRUE(old.isNull()) << "the views of the rows gone are deleted";

    // No data source: no rows, nothing asked.
    table.setDataSource(nullptr);
    table.reloadData();
    EXPECT_EQ(table.numberOfRows(), 0);
}

TEST(KSViewTableView, ViewWithTagFindsTheViewItselfOrASubviewAndNothingElse)
{
    // inner carries no tag, so the search has to go on through it to reach deep.
    QWidget view;
    view.setProperty("tag", 7);
    auto *inner = new QWidget(&view);
    auto *deep = new QLabel(inner);
    deep->setProperty("tag", 300);
    EXPECT_EQ(viewWithTag(&view, 7), &view);
    EXPECT_EQ(viewWithTag<QLabel>(&view, 300), deep);
    EXPECT_EQ(viewWithTag(&view, 0), nullptr) << "an untagged view is not tag 0";
    EXPECT_EQ(viewWithTag(nullptr, 300), nullptr);
}

TEST(KSImageView, FitsTheImageIntoItsBoundsWithoutEnlargingIt)
{
    const QRect bounds(0, 0, 200, 100);
    // The tall image is scaled by 100 / 400 to 25 wide, which leaves 175 to share: 87.5 on the
    // left, cut to 87.
    struct Case {
        QSize image;
        QRect expected;
        const char *why;
    } cases[] = {
        {{50, 20}, QRect(75, 40, 50, 20), "small: natural size, centred"},
        {{400, 100}, QRect(0, 25, 200, 50), "wide: scaled to the width"},
        {{100, 400}, QRect(87, 0, 25, 100), "tall: scaled to the height"},
        {{0, 0}, QRect(), "no image: nothing"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(KSImageView::imageRect(c.image, bounds), c.expected);
    }
    EXPECT_EQ(KSImageView::imageRect({50, 50}, QRect()), QRect()) << "no room: nothing";
}

TEST(KSProgressSpinner, IsSeenOnlyWhileItTurns)
{
    QWidget window;
    auto *spinner = new KSProgressSpinner(&window);
    // A child not hidden by itself would appear with its window, so the checks below mean
    // something only after this show.
    window.show();
    EXPECT_FALSE(spinner->isAnimating());
    EXPECT_FALSE(spinner->isVisible());
    spinner->startAnimation();
    // Starts are not counted: a single stop ends both.
    spinner->startAnimation();
    EXPECT_TRUE(spinner->isAnimating());
    EXPECT_TRUE(spinner->isVisible());
    spinner->stopAnimation();
    EXPECT_FALSE(spinner->isAnimating());
    EXPECT_FALSE(spinner->isVisible());
    spinner->stopAnimation();
    EXPECT_FALSE(spinner->isAnimating());
}

} // namespace

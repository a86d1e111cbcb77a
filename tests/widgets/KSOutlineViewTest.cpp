/*
 * Drives an outline view through its public calls, through synthetic mouse, menu and tool tip
 * events, and through its model, then checks what the user would see and what the delegate was
 * told. The fixture attaches a small tree of two documents before each test, and tests that need
 * another answer attach a subclass of the fake outline in its place. Drawing is checked on grabbed
 * images by looking at pixels, and clicks are aimed at rectangles the view reports, so those tests
 * show the view first. Events that arrive later are waited for before the result is read.
 */
#include "FakeOutline.h"

#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QLineEdit>
#include <QHeaderView>
#include <QMenu>
#include <QMimeData>
#include <QToolTip>
#include <QUrl>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace kestora::test;

namespace {

// How many pixels of the image are the placeholder's grey (±1 per channel).
int greyPixels(const QImage &image, const QRect &area)
{
    int count = 0;
    // bottom() and right() of a QRect are the last row and column inside it, hence <= here and in
    // the inner loop.
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Accepts 127 to 129 in each channel, which leaves out the paler edge pixels of
            // smoothed text.
            if (std::abs(c.red() - 128) <= 1 && std::abs(c.green() - 128) <= 1 && std::abs(c.blue() - 128) <= 1)
                ++count;
        }
    }
    return count;
}

// A right click as the window system delivers it: the press and release, then the menu event.
void rightClick(QWidget *viewport, const QPoint &pos)
{
    QTest::mouseClick(viewport, Qt::RightButton, {}, pos);
    QContextMenuEvent menu(QContextMenuEvent::Mouse, pos, viewport->mapToGlobal(pos));
    QApplication::sendEvent(viewport, &menu);
}

// The tree is docA with a group of two images and a group of one font, then docB without children.
// All items start closed, so rows 0 and 1 are the two documents.
class OutlineViewTest : public ::testing::Test {
protected:
    // Puts the view into window for one test; it goes back out before the window is gone.
    struct InWindow {
        InWindow(KSOutlineView &v, QWidget &window)
            : view(v)
        {
            view.setParent(&window);
        }
        // A QWidget deletes its children, and the view is a member of the fixture, not a heap
        // object. Declare this guard after the window so that it is destroyed first.
        ~InWindow() { view.setParent(nullptr); }
        KSOutlineView &view;
    };

    void SetUp() override
    {
        imageA = fakeNode("a.tif");
        imageA->kind = 2;
        // The two images share kind 2 and differ only in this number, 1 here and 0 for imageB, so
        // a filter on both numbers can tell them apart.
        imageA->subKind = 1;
        imageB = fakeNode("b.tif");
        imageB->kind = 2;
        fontA = fakeNode("Helvetica");
        fontA->kind = 3;
        images = fakeNode("Images", {imageA, imageB});
        images->kind = 4;
        docA = fakeNode("Logo.ai", {images, fakeNode("Fonts", {fontA})});
        docB = fakeNode("Tabs.ai");
        outline.top = {docA, docB};
        // selectedItemsOfDocType filters by the pair of numbers returned here.
        view.setKindOfItem([](const OutlineItem &item) {
            return std::optional<KSOutlineView::ItemKind>({FakeOutline::node(item)->kind, FakeOutline::node(item)->subKind});
        });
        view.resize(400, 300);
        outline.attach(view);
    }

    // Aims at the name cell, because a click in the check column would change the box. The row
    // must be showing.
    QPoint rowCentre(int row) const
    {
        const QModelIndex index = view.outlineModel()->indexForItem(view.itemAtRow(row), view.columnIndex("name"));
        return view.visualRect(index).center();
    }

    KSOutlineView view;
    FakeOutline outline;
    FakeNodeRef docA, docB, images, imageA, imageB, fontA;
};

TEST_F(OutlineViewTest, PlaceholderShowsOnlyWhileThereAreNoRows)
{
    view.setNilString(QStringLiteral("Drag Illustrator documents to be collected here."));
    outline.top.clear();
    view.reloadData();
    view.show();
    QImage empty = view.viewport()->grab().toImage();
    // A band of half the width and 20 pixels in height around the middle: a viewport of 400 by 280
    // gives x 100 to 299 and y 130 to 149.
    const QRect centre(empty.width() / 4, empty.height() / 2 - 10, empty.width() / 2, 20);
    EXPECT_GT(greyPixels(empty, centre), 20);
    // Row stripes are switched off while there is nothing but the placeholder, and come back with
    // the first row.
    EXPECT_FALSE(view.alternatingRowColors());

    outline.top = {docB};
    view.reloadData();
    QImage filled = view.viewport()->grab().toImage();
    EXPECT_EQ(greyPixels(filled, centre), 0);
    EXPECT_TRUE(view.alternatingRowColors());
}

TEST_F(OutlineViewTest, SelectedItemsFollowRowOrderAndFilterByKind)
{
    // Opens every level below docA. Items inside closed parents have no row and could not be
    // selected.
    view.expandItem(docA, true);
    // Select the font (a lower row) before the image and the document above it.
    view.selectItems({fontA}, false);
    // Extends the selection and names the items out of order, so the expected order can only come
    // from the rows.
    view.selectItems({imageB, docA, imageA}, true);
    std::vector<QString> names;
    for (const auto &item : view.selectedItems())
        names.push_back(FakeOutline::node(item)->name);
    EXPECT_EQ(names, (std::vector<QString>{"Logo.ai", "a.tif", "b.tif", "Helvetica"}));

    // Without a second number, any sub-kind matches.
    const auto images2 = view.selectedItemsOfDocType(2);
    ASSERT_EQ(images2.size(), 2u);
    EXPECT_EQ(images2[0].get(), imageA.get());
    EXPECT_EQ(images2[1].get(), imageB.get());
    const auto eps = view.selectedItemsOfDocType(2, 1);
    ASSERT_EQ(eps.size(), 1u);
    EXPECT_EQ(eps[0].get(), imageA.get());
    EXPECT_TRUE(view.selectedItemsOfDocType(7).empty());
    view.deselectAll();
    EXPECT_TRUE(view.selectedItems().empty());
    EXPECT_EQ(view.selectedRow(), -1);
}

TEST_F(OutlineViewTest, RowsOutOfRangeAreIgnored)
{
    EXPECT_EQ(view.itemAtRow(-1), nullptr);
    // Rows count from 0, so numberOfRows() is the first number past the end.
    EXPECT_EQ(view.itemAtRow(view.numberOfRows()), nullptr);
    view.selectRowIndexes({-3, 99}, false);
    EXPECT_TRUE(view.selectedItems().empty());
    // No expectation follows: the call only has to return without harm for a row that doesn't
    // exist.
    view.scrollRowToVisible(99);
    EXPECT_EQ(view.rowForItem(imageA), -1) << "inside a closed document";
}

TEST_F(OutlineViewTest, FindsItemsBelowParentsNeverOpened)
{
    // The collection outline expands a copy and then its ancestors; the copy's parent was
    // never opened, so the view asks the source for the way down.
    view.expandItem(images);
    view.expandItem(docA);
    EXPECT_TRUE(view.isItemExpanded(docA));
    EXPECT_TRUE(view.isItemExpanded(images));
    EXPECT_GE(view.rowForItem(imageA), 0);
    // Levels count from 0: the document is 0, the group 1 and the image 2.
    EXPECT_EQ(view.levelForRow(view.rowForItem(imageA)), 2);
}

TEST_F(OutlineViewTest, DelegateCanRefuseAnExpansion)
{
    class Refusing : public FakeOutline {
    public:
        bool shouldExpandItem(KSOutlineView *, const OutlineItem &item) override { return node(item)->name != "Images"; }
    } refusing;
    refusing.top = outline.top;
    refusing.attach(view);
    view.expandItem(docA);
    view.expandItem(images);
    EXPECT_TRUE(view.isItemExpanded(docA));
    EXPECT_FALSE(view.isItemExpanded(images));
    // Only docA was opened. The refused group must be reported neither as expanded nor as
    // collapsed again.
    EXPECT_EQ(refusing.expansions, 1);
    EXPECT_EQ(refusing.collapses, 0);
}

TEST_F(OutlineViewTest, RightClickSelectsTheRowAloneAfterTakingFocus)
{
    QWidget window;
    QLineEdit other(&window);
    InWindow inWindow(view, window);
    view.move(0, 30);
    QMenu menu;
    menu.addAction("Reveal");
    int shown = 0;
    QObject::connect(&menu, &QMenu::aboutToShow, [&] {
        ++shown;
        // What the delegate sees when the menu opens.
        EXPECT_TRUE(view.isFirstResponder());
        EXPECT_EQ(view.numberOfSelectedRows(), 1);
    });
    view.setMenu(&menu);
    window.resize(420, 340);
    window.show();
    // Puts the focus elsewhere, so that the right click has to move it to the view.
    other.setFocus();
    ASSERT_FALSE(view.isFirstResponder());

    int selectionSeenWithFocus = 0;
    // Adds 1 for each change that arrives while the view has the focus, and 0 for one that comes
    // too early.
    outline.onSelectionChange = [&](KSOutlineView *v) { selectionSeenWithFocus += v->isFirstResponder(); };
    // With both rows selected, the right click has to reduce the selection to the clicked row. The
    // change made here is taken out of the count on the next line.
    view.selectRowIndexes({0, 1}, false);
    selectionSeenWithFocus = 0;

    rightClick(view.viewport(), rowCentre(1));
    // The menu may open only from the event loop, so the test waits for it before reading the
    // results.
    processEventsUntil([&] { return shown > 0; }, 1000);
    menu.hide();
    EXPECT_TRUE(view.isFirstResponder());
    ASSERT_EQ(view.selectedItems().size(), 1u);
    EXPECT_EQ(view.selectedItems().front().get(), docB.get());
    EXPECT_EQ(selectionSeenWithFocus, 1) << "the selection change must come after the focus";
    EXPECT_EQ(shown, 1);
}

TEST_F(OutlineViewTest, RightClickWhereThereIsNoRowDoesNothing)
{
    QMenu menu;
    menu.addAction("Reveal");
    int shown = 0;
    QObject::connect(&menu, &QMenu::aboutToShow, [&] { ++shown; });
    view.setMenu(&menu);
    // Goes through a copy of the columns, so the loop stays valid even if setting a width changes
    // the view's own list.
    for (auto &column : std::vector<KSTableColumn>(view.tableColumns()))
        view.setColumnWidth(column.identifier, 60);
    view.show();
    view.selectRowIndexes({0}, false);
    const int changes = outline.selectionChanges;

    // The two rows fill only the top of the 300-pixel view, which leaves empty space near its
    // lower edge.
    const QPoint belowLastRow(20, view.viewport()->height() - 5);
    const QPoint rightOfLastColumn(view.viewport()->width() - 3, rowCentre(1).y());
    rightClick(view.viewport(), belowLastRow);
    // Gives a menu that was merely queued the chance to open before the test concludes that none
    // did.
    QCoreApplication::processEvents();
    EXPECT_EQ(shown, 0);
    EXPECT_EQ(outline.selectionChanges, changes);
    ASSERT_EQ(view.selectedItems().size(), 1u);
    EXPECT_EQ(view.selectedItems().front().get(), docA.get());

    // Right of the last column is still the row.
    view.fitColumns();
    rightClick(view.viewport(), rightOfLastColumn);
    processEventsUntil([&] { return shown > 0; }, 1000);
    menu.hide();
    ASSERT_EQ(view.selectedItems().size(), 1u);
    EXPECT_EQ(view.selectedItems().front().get(), docB.get());
}

TEST_F(OutlineViewTest, HeaderClicksGoToTheDelegateAndTheHighlightShows)
{
    view.show();
    const int nameSection = view.columnIndex("name");
    const QPoint header(view.header()->sectionViewportPosition(nameSection) + 5, view.header()->height() / 2);
    QTest::mouseClick(view.header()->viewport(), Qt::LeftButton, {}, header);
    QTest::mouseClick(view.header()->viewport(), Qt::LeftButton, {}, header);
    EXPECT_EQ(outline.headerClicks, (std::vector<QString>{"name", "name"}));
    // The delegate answers true to shouldSelectTableColumn, yet a header click must not select the
    // column's cells.
    EXPECT_TRUE(view.selectionModel()->selectedColumns().isEmpty());

    view.setHighlightedTableColumn("name");
    EXPECT_TRUE(view.header()->isSortIndicatorShown());
    EXPECT_EQ(view.header()->sortIndicatorSection(), nameSection);
    // An identifier that no column has takes the sort mark away.
    view.setHighlightedTableColumn("nothing");
    EXPECT_FALSE(view.header()->isSortIndicatorShown());
}

TEST_F(OutlineViewTest, DoubleClickSendsTheDoubleActionWithTheClickedRow)
{
    view.show();
    QSignalSpy spy(&view, &KSOutlineView::doubleAction);
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, rowCentre(1));
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(view.clickedRow(), 1);
    EXPECT_FALSE(view.isItemExpanded(docA));
    // docA has children and QTreeView by default expands such a row on a double click, so this row
    // shows that the default is off.
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, rowCentre(0));
    EXPECT_FALSE(view.isItemExpanded(docA)) << "a double click is the action's, not an expansion";
}

TEST_F(OutlineViewTest, CheckBoxClickStepsTheStateTheCellAllows)
{
    // With the mixed state allowed, a click goes from 0 to -1, from -1 to 1 and from 1 to 0.
    // Without it only 0 and 1 are reached, and -1 goes to 0. A disabled box keeps its value.
    struct Case {
        bool allowsMixed;
        int before;
        bool enabled;
        int after;
    } cases[] = {
        {true, 0, true, -1}, {true, -1, true, 1}, {true, 1, true, 0},
        {false, 0, true, 1}, {false, -1, true, 0}, // a mixed state shows as on there
        {false, 1, true, 0}, {true, 0, false, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.allowsMixed) + " " + std::to_string(c.before) + " " + std::to_string(c.enabled));
        // Sets the columns again, since whether the mixed state is allowed belongs to the column.
        outline.attach(view, c.allowsMixed);
        view.show();
        docB->check = c.before;
        docB->canCollect = c.enabled;
        // Looked up after attach, whose reload may have made earlier indexes invalid.
        const QModelIndex check = view.outlineModel()->indexForItem(docB, view.columnIndex("check"));
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, view.visualRect(check).center());
        EXPECT_EQ(docB->check, c.after);
    }
}

TEST_F(OutlineViewTest, ColumnsFitTheWidthWithoutGoingBelowTheirMinimum)
{
    view.show();
    view.setColumnWidthForValues("check", {""});
    const int checkWidth = view.header()->sectionSize(view.columnIndex("check"));
    view.resize(600, 300);
    // Lets pending resize and layout events run before the widths are read.
    QCoreApplication::processEvents();
    const int total = view.header()->sectionSize(0) + view.header()->sectionSize(1);
    EXPECT_EQ(total, view.viewport()->width());
    EXPECT_EQ(view.header()->sectionSize(view.columnIndex("check")), checkWidth) << "not resizable";

    view.resize(60, 300);
    QCoreApplication::processEvents();
    // In a view 60 pixels wide the minimum wins over the fit, so the columns together may be wider
    // than the viewport.
    EXPECT_GE(view.header()->sectionSize(view.columnIndex("name")), view.tableColumns()[1].minWidth);

    const QFontMetrics fm(view.font());
    // The longest text decides the width, here the date; the bounds allow less than 20 pixels of
    // margin on top of it.
    const int wide = KSOutlineView::widthForValues(fm, {"12-31-24, 12:59 PM", "1 KB"});
    EXPECT_GE(wide, fm.horizontalAdvance("12-31-24, 12:59 PM"));
    EXPECT_LT(wide, fm.horizontalAdvance("12-31-24, 12:59 PM") + 20);
}

TEST_F(OutlineViewTest, FirstResponderIsTheWindowsFocusEvenWhenTheWindowIsInactive)
{
    QWidget window;
    QLineEdit other(&window);
    InWindow inWindow(view, window);
    window.show();
    view.setFocus();
    EXPECT_TRUE(view.isFirstResponder());
    QWidget elsewhere;
    elsewhere.show();
    elsewhere.activateWindow();
    // QWidget::hasFocus() is false in an inactive window, so the answer has to come from the focus
    // widget that the window itself remembers.
    EXPECT_TRUE(view.isFirstResponder());
    other.setFocus();
    EXPECT_FALSE(view.isFirstResponder());
}

TEST_F(OutlineViewTest, DecorationsApplyAtEachDraw)
{
    // The delegate right-aligns names of documents without children, as a size column does.
    class Aligning : public FakeOutline {
    public:
        // Replaces the base version without calling it, so the check cells get no state from the
        // nodes in this test.
        void willDisplayCell(KSOutlineView *, kestora::widgets::CellState &cell, const QString &column,
                             const OutlineItem &item) override
        {
            if (column == "name" && node(item)->children.empty())
                cell.alignment = Qt::AlignRight | Qt::AlignVCenter;
        }
    } aligning;
    aligning.top = outline.top;
    aligning.attach(view);
    view.show();
    const QImage drawn = view.viewport()->grab().toImage();
    // Measures the blank space at both sides of a cell's text. With a cell from x = 100 to 299 and
    // ink from 104 to 150, the result is 4 and 149.
    auto inkRange = [&](int row) {
        const QRect cell = view.visualRect(view.outlineModel()->indexForItem(view.itemAtRow(row), view.columnIndex("name")));
        // The colour comes from the cell's own upper right corner because alternate rows have
        // different backgrounds.
        const QRgb background = drawn.pixel(cell.right() - 1, cell.top() + 1);
        int left = -1, right = -1;
        for (int x = cell.left(); x <= cell.right(); ++x) {
            for (int y = cell.top() + 2; y < cell.bottom() - 1; ++y) {
                if (drawn.pixel(x, y) != background) {
                    if (left < 0)
                        left = x;
                    // Overwritten at each column that has ink, so it ends as the last such column,
                    // while left keeps the first.
                    right = x;
                    break;
                }
            }
        }
        return std::make_pair(left - cell.left(), cell.right() - right);
    };
    const auto [docLeft, docRight] = inkRange(0);  // Logo.ai: left-aligned
    const auto [tabsLeft, tabsRight] = inkRange(1); // Tabs.ai: right-aligned
    // Compares the two gaps with each other, not with fixed numbers, so the test doesn't depend on
    // the font's widths.
    EXPECT_LT(docLeft, docRight);
    EXPECT_GT(tabsLeft, tabsRight);
}

TEST_F(OutlineViewTest, ShortenedCellsShowTheirTextAsToolTip)
{
    docB->name = "A document whose name is far too long for its column.ai";
    view.resize(160, 300); // the name column fills what the check column leaves
    view.show();
    QCoreApplication::processEvents();
    const QModelIndex name = view.outlineModel()->indexForItem(docB, view.columnIndex("name"));
    const QPoint pos = view.visualRect(name).center();
    // Sent straight to the viewport, which avoids waiting for the pointer to rest there.
    QHelpEvent help(QEvent::ToolTip, pos, view.viewport()->mapToGlobal(pos));
    QApplication::sendEvent(view.viewport(), &help);
    EXPECT_EQ(QToolTip::text(), docB->name);

    const QModelIndex shortName = view.outlineModel()->indexForItem(docA, view.columnIndex("name"));
    const QPoint shortPos = view.visualRect(shortName).center();
    QHelpEvent shortHelp(QEvent::ToolTip, shortPos, view.viewport()->mapToGlobal(shortPos));
    QApplication::sendEvent(view.viewport(), &shortHelp);
    // A tool tip doesn't vanish at once when it is hidden, so the long name's tip may still be up
    // for a moment.
    processEventsUntil([] { return QToolTip::text().isEmpty(); }, 2000);
    EXPECT_TRUE(QToolTip::text().isEmpty()) << "a name that fits has no tool tip";
}

TEST_F(OutlineViewTest, DropsOfRegisteredTypesGoToTheSource)
{
    // Records the item's address and the index of each question and each drop, with null for the
    // top level.
    class Dropping : public FakeOutline {
    public:
        std::vector<std::pair<const void *, int>> validated, accepted;
        Qt::DropAction validateDrop(KSOutlineView *, const QMimeData *, const OutlineItem &item, int index) override
        {
            validated.emplace_back(item.get(), index);
            return item ? Qt::IgnoreAction : Qt::CopyAction; // only between top-level rows
        }
        bool acceptDrop(KSOutlineView *, const QMimeData *, const OutlineItem &item, int index) override
        {
            accepted.emplace_back(item.get(), index);
            return true;
        }
    } dropping;
    dropping.top = outline.top;
    dropping.attach(view);
    KSOutlineModel *model = view.outlineModel();
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile("/tmp/x.ai")});
    // Row 1 with an invalid parent means between the two top-level rows. The source would accept
    // that place, so the refusal comes from the missing types.
    EXPECT_FALSE(model->canDropMimeData(&files, Qt::CopyAction, 1, 0, {})) << "no types registered";

    view.setRegisteredDraggedTypes({"text/uri-list"});
    EXPECT_TRUE(view.acceptDrops());
    EXPECT_TRUE(model->canDropMimeData(&files, Qt::CopyAction, 1, 0, {}));
    // In Qt's model calls row -1 with a valid parent means a drop onto that item itself; the
    // source answers IgnoreAction for it.
    EXPECT_FALSE(model->canDropMimeData(&files, Qt::CopyAction, -1, 0, model->indexForItem(docA)));
    EXPECT_TRUE(model->dropMimeData(&files, Qt::CopyAction, 1, 0, {}));
    ASSERT_EQ(dropping.accepted.size(), 1u);
    EXPECT_EQ(dropping.accepted[0], std::make_pair(static_cast<const void *>(nullptr), 1));
    // The model must ask validateDrop here too: the drop is refused before it reaches acceptDrop,
    // so accepted keeps its one entry.
    EXPECT_FALSE(model->dropMimeData(&files, Qt::CopyAction, -1, 0, model->indexForItem(docA)));
    EXPECT_EQ(dropping.accepted.size(), 1u);
}

TEST_F(OutlineViewTest, DisclosureMarksAndIndentationBelongToTheNameColumn)
{
    EXPECT_EQ(view.outlineTableColumn(), "name");
    view.show();
    view.expandItem(docA, true);
    KSOutlineModel *model = view.outlineModel();
    const int check = view.columnIndex("check");
    const int name = view.columnIndex("name");
    const QRect docCheck = view.visualRect(model->indexForItem(docA, check));
    const QRect imageCheck = view.visualRect(model->indexForItem(imageA, check));
    // docA is at level 0 and imageA at level 2, so an indentation in the check column would show
    // as different left edges.
    EXPECT_EQ(docCheck.left(), imageCheck.left()) << "check boxes line up at every depth";
    EXPECT_EQ(docCheck.width(), imageCheck.width());
    EXPECT_GT(view.visualRect(model->indexForItem(imageA, name)).left(),
              view.visualRect(model->indexForItem(docA, name)).left());
}

TEST_F(OutlineViewTest, AChildAnsweredAsNoneIsAnEmptyRow)
{
    // A source that miscounts answers none for a child; that row must not stand for the top
    // level (whose rows would then repeat below it without end).
    class Miscounting : public FakeOutline {
    public:
        int numberOfChildrenOfItem(KSOutlineView *v, const OutlineItem &item) override
        {
            // Only the top level is counted one too high: two documents give 3.
            return FakeOutline::numberOfChildrenOfItem(v, item) + (item ? 0 : 1);
        }
        OutlineItem childOfItem(KSOutlineView *v, int index, const OutlineItem &item) override
        {
            // Index 2 is the surplus row. The base class would throw for it, so none is answered
            // here.
            if (!item && index == static_cast<int>(top.size()))
                return {};
            return FakeOutline::childOfItem(v, index, item);
        }
    } miscounting;
    miscounting.top = outline.top;
    miscounting.attach(view);
    view.show();
    EXPECT_EQ(view.numberOfRows(), 3);
    EXPECT_EQ(view.itemAtRow(2), nullptr);
    KSOutlineModel *model = view.outlineModel();
    const QModelIndex empty = model->index(2, 0);
    // The source takes a null item for the top level, so asking it about this row would give three
    // children, the last of them empty again.
    EXPECT_FALSE(model->hasChildren(empty));
    EXPECT_EQ(model->rowCount(empty), 0);
    // The edit must stop in the model, since setObjectValue in the fake outline dereferences its
    // item.
    EXPECT_FALSE(model->setData(empty, {}, Qt::CheckStateRole));
    // Painting must leave the delegate out for the empty row, because willDisplayCell reads the
    // node behind the check cell.
    view.viewport()->grab();
    // A selected row without an item has no identity to be found by after the reload. Getting
    // through both calls is the whole check.
    view.selectRowIndexes({2}, false);
    view.reloadData();
}

} // namespace

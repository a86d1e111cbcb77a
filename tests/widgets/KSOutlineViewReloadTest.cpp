/*
 * Checks what an outline view keeps when its data is reloaded: selection, current row and open
 * items, all followed by node and not by row number. The tests change the tree behind the view,
 * call reloadData, and compare node addresses, row order and the delegate's counters. Several
 * handlers reload from inside selectionDidChange, so the view must cope with being reloaded in the
 * middle of its own selection change. The rest covers expansions queued for the next reload and a
 * check box edit, which must not disturb the layout.
 */
#include "FakeOutline.h"



#include <QSignalSpy>
#include <QStringList>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

using namespace kestora::test;

namespace {

// docA holds groupA with a1 and a2; docB holds a group with one node. Nothing is open at first, so
// only the two documents have rows.
class OutlineReload : public ::testing::Test {
protected:
    void SetUp() override
    {
        a1 = fakeNode("a1");
        a2 = fakeNode("a2");
        groupA = fakeNode("Images", {a1, a2});
        docA = fakeNode("Logo.ai", {groupA});
        docB = fakeNode("Tabs.ai", {fakeNode("Fonts", {fakeNode("Helvetica")})});
        outline.top = {docA, docB};
        view.resize(400, 300);
        outline.attach(view);
    }

    KSOutlineView view;
    FakeOutline outline;
    FakeNodeRef docA, docB, groupA, a1, a2;
};

TEST_F(OutlineReload, KeepsSelectionAndExpansionByIdentityWithoutSelectionSignal)
{
    view.expandItem(docA);
    view.expandItem(groupA);
    view.selectItems({a2}, false);
    ASSERT_EQ(view.selectedItems().size(), 1u);
    // The selection above was reported already, so the test compares with this count and not with
    // zero.
    const int changesBefore = outline.selectionChanges;

    // A new document above moves every row down: the selection follows the item, not the row.
    outline.top.insert(outline.top.begin(), fakeNode("New.ai"));
    view.reloadData();

    EXPECT_TRUE(view.isItemExpanded(docA));
    EXPECT_TRUE(view.isItemExpanded(groupA));
    // docA moves from row 0 to row 1. Open state remembered by row number would end up on the
    // wrong document.
    EXPECT_FALSE(view.isItemExpanded(docB));
    ASSERT_EQ(view.selectedItems().size(), 1u);
    EXPECT_EQ(view.selectedItems().front().get(), a2.get());
    EXPECT_EQ(outline.selectionChanges, changesBefore);
}

TEST_F(OutlineReload, AReorderKeepsTheSelectionInItsNewRowOrderAndWhatWasOpen)
{
    // What a header click does: the same items in another order, reloaded.
    view.expandItem(docA);
    view.expandItem(groupA);
    // The rows are now docA 0, groupA 1, a1 2, a2 3 and docB 4.
    view.selectItems({a1, a2, docB}, false);
    const auto names = [](const std::vector<OutlineItem> &items) {
        QStringList out;
        for (const OutlineItem &item : items)
            out.append(FakeOutline::node(item)->name);
        return out;
    };
    ASSERT_EQ(names(view.selectedItems()), (QStringList{"a1", "a2", "Tabs.ai"}));
    const int changesBefore = outline.selectionChanges;

    outline.top = {docB, docA};
    std::reverse(groupA->children.begin(), groupA->children.end());
    view.reloadData();

    EXPECT_TRUE(view.isItemExpanded(docA));
    EXPECT_TRUE(view.isItemExpanded(groupA));
    EXPECT_FALSE(view.isItemExpanded(docB));
    EXPECT_EQ(names(view.selectedItems()), (QStringList{"Tabs.ai", "a2", "a1"}));
    // The new rows are docB 0, docA 1, groupA 2, a2 3 and a1 4.
    EXPECT_EQ(view.rowForItem(a2), 3);
    // docB came last in selectItems and so became the current row; it stays current while moving
    // from row 4 to row 0.
    EXPECT_EQ(view.outlineModel()->itemForIndex(view.currentIndex()).get(), docB.get());
    EXPECT_EQ(outline.selectionChanges, changesBefore);

    // Rows below a closed item move too, and show in their new order when it opens again.
    view.collapseItem(docA);
    // Turned round a second time, the children stand in their first order again, a1 before a2.
    std::reverse(groupA->children.begin(), groupA->children.end());
    view.reloadData();
    view.expandItem(docA);
    // groupA had no row during the reload, yet it must still be open once its parent opens.
    EXPECT_TRUE(view.isItemExpanded(groupA));
    EXPECT_LT(view.rowForItem(a1), view.rowForItem(a2));
    view.selectItems({a1, a2, docB}, false);

    // Rows that don't show are not among the selected ones, nor selectable.
    view.collapseItem(docA);
    EXPECT_EQ(names(view.selectedItems()), (QStringList{"Tabs.ai"}));
    // a1 lies inside the closed docA and is skipped, while docA in the same call is still
    // selected.
    view.selectItems({a1, docA}, false);
    EXPECT_EQ(names(view.selectedItems()), (QStringList{"Logo.ai"}));
}

TEST_F(OutlineReload, SelectionOfRemovedItemIsReportedOnceAndAReloadInTheHandlerDoesNotLoop)
{
    view.selectItems({docB}, false);
    int reloadsInHandler = 0;
    outline.onSelectionChange = [&](KSOutlineView *v) {
        // A failed ASSERT returns from the handler before it reloads, so the tenth call also ends
        // a chain that would otherwise go on without end.
        ASSERT_LT(++reloadsInHandler, 10) << "selection change and reload feed each other";
        v->reloadData();
    };
    const int changesBefore = outline.selectionChanges;
    outline.top = {docA}; // the selected document goes
    view.reloadData();
    EXPECT_TRUE(view.selectedItems().empty());
    // Losing the selected item is a real change and is reported once; the reload in the handler
    // finds nothing further to report.
    EXPECT_EQ(outline.selectionChanges, changesBefore + 1);
}

TEST_F(OutlineReload, SelectingRowsWhoseHandlerReloadsKeepsTheSelectionAndTheCurrentRow)
{
    // The handler lets go of the tree the selection was made in; the view must not touch its
    // rows afterwards (a sanitized build reports the use of a freed row).
    view.expandItem(docA);
    view.expandItem(groupA);
    int reloads = 0;
    outline.onSelectionChange = [&](KSOutlineView *v) {
        ++reloads;
        v->reloadData();
    };
    struct Case {
        const char *what;
        std::vector<FakeNodeRef> items;
        bool extending;
        std::vector<FakeNodeRef> selected; // in row order
    };
    // The cases share one view and their order matters: the third extends the {a2} left by the
    // second, which gives groupA in row 1 and a2 in row 3.
    const std::vector<Case> cases = {
        {"one document", {docB}, false, {docB}},
        {"a nested image", {a2}, false, {a2}},
        {"extended by a group", {groupA}, true, {groupA, a2}},
        {"several at once", {a1, docB}, false, {a1, docB}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        reloads = 0;
        view.selectItems({c.items.begin(), c.items.end()}, c.extending);
        // At least one, since the test doesn't fix how many reports a selection of several rows
        // makes.
        EXPECT_GE(reloads, 1);
        const std::vector<OutlineItem> selected = view.selectedItems();
        ASSERT_EQ(selected.size(), c.selected.size());
        for (size_t i = 0; i < selected.size(); ++i)
            EXPECT_EQ(selected[i].get(), c.selected[i].get());
        // The current row is the last item passed in, not the lowest selected row: in the third
        // case it is groupA, although a2 stands below it.
        EXPECT_EQ(view.outlineModel()->itemForIndex(view.currentIndex()).get(), c.items.back().get());
    }
}

TEST_F(OutlineReload, ItemsToExpandAreExpandedOnceWithTheirChildren)
{
    view.expandItemAfterReload(docA);
    // A second request for the same item must not add a second entry.
    view.expandItemAfterReload(docA);
    EXPECT_EQ(view.itemsToExpand().size(), 1u);
    view.reloadData();
    EXPECT_TRUE(view.isItemExpanded(docA));
    EXPECT_TRUE(view.isItemExpanded(groupA));
    // The reload uses the list up. Otherwise the next reload would open docA again after it was
    // collapsed below.
    EXPECT_TRUE(view.itemsToExpand().empty());

    view.collapseItem(docA, true);
    view.reloadData();
    EXPECT_FALSE(view.isItemExpanded(docA));
}

TEST_F(OutlineReload, ExpandingWithChildrenOpensOnlyWhatCanOpen)
{
    for (const bool afterReload : {false, true}) {
        SCOPED_TRACE(afterReload ? "after a reload" : "at once");
        // Closes groupA as well as docA, so the second round starts as the first did and both can
        // expect two expansions.
        view.collapseItem(docA, true);
        outline.expansions = 0;
        if (afterReload) {
            view.expandItemAfterReload(docA);
            view.reloadData();
        } else {
            view.expandItem(docA, true);
        }
        EXPECT_TRUE(view.isItemExpanded(docA));
        EXPECT_TRUE(view.isItemExpanded(groupA));
        // Files can't open: the delegate hears of the two that did, and nothing marks the files.
        EXPECT_FALSE(view.isItemExpanded(a1));
        EXPECT_FALSE(view.isItemExpanded(a2));
        EXPECT_EQ(outline.expansions, 2);
    }
}

TEST_F(OutlineReload, CheckEditReportsDataChangedNotLayout)
{
    KSOutlineModel *model = view.outlineModel();
    QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
    QSignalSpy layout(model, &QAbstractItemModel::layoutChanged);
    QSignalSpy reset(model, &QAbstractItemModel::modelReset);
    const QModelIndex check = model->indexForItem(docA, view.columnIndex("check"));
    ASSERT_TRUE(check.isValid());
    // The value passed is empty: the model works out the next state from the current one and hands
    // it to the source.
    ASSERT_TRUE(model->setData(check, {}, Qt::CheckStateRole));
    // A box that allows the mixed state steps from off to mixed, which the source reads as on.
    EXPECT_EQ(docA->check, -1);
    EXPECT_GE(changed.count(), 1);
    // Neither a layout change nor a reset, so the view has no reason to rebuild its rows for one
    // edited cell.
    EXPECT_EQ(layout.count(), 0);
    EXPECT_EQ(reset.count(), 0);
}

TEST_F(OutlineReload, ClicksStillSelectWhenTheHandlerReloads)
{
    // The document window reloads its outline on every selection change it acts on.
    outline.onSelectionChange = [](KSOutlineView *v) { v->reloadData(); };
    view.show();
    view.setFocus();
    // Works out the index anew for each click, because the handler's reload may have replaced the
    // rows. It aims at the name column, as a click on the check box would edit the cell.
    auto centreOf = [&](const OutlineItem &item) {
        return view.visualRect(view.outlineModel()->indexForItem(item, view.columnIndex("name"))).center();
    };
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, centreOf(docB));
    ASSERT_EQ(view.selectedItems().size(), 1u);
    EXPECT_EQ(view.selectedItems().front().get(), docB.get());

    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::ControlModifier, centreOf(docA));
    ASSERT_EQ(view.selectedItems().size(), 2u);
    // docA was clicked second but comes first, since selected items are listed in row order.
    EXPECT_EQ(view.selectedItems().front().get(), docA.get());

    // A plain click on one of two selected rows must leave that row alone selected.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, centreOf(docA));
    ASSERT_EQ(view.selectedItems().size(), 1u);
    EXPECT_EQ(view.selectedItems().front().get(), docA.get());
}

} // namespace

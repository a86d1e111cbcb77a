// The collection window's outlines and panes as a user works in them, over a scanned job: a
// click on a document selects what it brought into the collection, a click on a copy selects
// who placed it, header clicks sort (also while a scan runs), the info pane hides and shows, and
// the context menu follows the window's rules.

#include "RoadFixture.h"

#include "document/DocumentColumns.h"
#include "document/DocumentDrawer.h"
#include "document/DocumentOutlines.h"
#include "document/DocumentValidation.h"
#include "document/DocumentWindowLayout.h"
#include "widgets/KSOutlineModel.h"
#include "widgets/KSOutlineView.h"

#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>

namespace kestora::test::road {
namespace {

// A test gets its window from the base fixture, acts on the outlines through the helpers below,
// and reads the result back from the other outline, the current entry or the sort key. Tests over
// the scanned job must call makeJob() first, because it sets the two paths that scannedJob()
// passes on, and they skip when it returns false. The helpers are static and work on whichever
// outline they are given, so the same gesture can be tried on either side of the window.
class RoadOutlinesTest : public RoadTest {
protected:
    // Both documents added and scanned.
    MyDocument &scannedJob() { return scannedWindow({posterPath, flyerPath}); }

    // Looks through the given list only, not through children, and answers the first match or
    // null. A caller wanting a nested entry passes its group's children.
    static KSDocFileRef named(const KSDocFileList &list, const QString &name)
    {
        for (const KSDocFileRef &e : list)
            if (e->name() == name)
                return e;
        return nullptr;
    }

    // The user clicks the rows (the outline has focus, as after a real click).
    static void userSelects(KSOutlineView *view, const KSDocFileList &entries)
    {
        // Unlike selectInDocuments(), this moves the focus to the outline and expands no parents,
        // so a test selecting a nested entry should have its group open already.
        view->setFocus(Qt::MouseFocusReason);
        view->deselectAll();
        std::vector<OutlineItem> items(entries.begin(), entries.end());
        view->selectItems(items, false);
    }

    static QStringList selectedNames(KSOutlineView *view)
    {
        QStringList names;
        for (const KSDocFileRef &e : DocumentOutlines::selectedEntries(view))
            names.append(e->name());
        // Sorted by name so that expectations do not depend on the order of rows, which header
        // clicks can change.
        names.sort();
        return names;
    }

    // Sends a press and a release straight to the header's viewport, so whatever the click
    // triggers directly has run on return. An unknown identifier fails the assertion, which leaves
    // this helper but not the calling test.
    static void clickHeader(KSOutlineView *view, const QString &identifier)
    {
        QHeaderView *header = view->header();
        const int section = view->columnIndex(identifier);
        ASSERT_GE(section, 0);
        // The middle of the section keeps clear of its edges, where a press would start a resize.
        // A section at 100 that is 80 wide is clicked at x = 140. The viewport position already
        // takes horizontal scrolling into account.
        const QPoint at(header->sectionViewportPosition(section) + header->sectionSize(section) / 2,
                        header->height() / 2);
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            // The fifth argument is the state of the buttons after the event: left is down after a
            // press, and nothing is down after a release, although left is the button that caused
            // both.
            QMouseEvent event(type, at, header->viewport()->mapToGlobal(at), Qt::LeftButton,
                              type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(header->viewport(), &event);
        }
    }

    // Names of the top-level rows in the order the view shows them; rows of expanded children are
    // passed over by their level.
    static QStringList rowNames(KSOutlineView *view)
    {
        QStringList names;
        for (int row = 0; row < view->numberOfRows(); ++row) {
            if (view->levelForRow(row) == 0)
                names.append(DocumentOutlines::entryOf(view->itemAtRow(row))->name());
        }
        return names;
    }
};

TEST_F(RoadOutlinesTest, EveryColumnShowsItsValueAndStatusImage)
{
    if (!makeJob())
        GTEST_SKIP() << "fixture fonts are not installed";
    MyDocument &doc = scannedJob();
    KSOutlineView *documents = doc.docOutlineView();
    documents->expandItem(doc.docFiles().front(), true);
    QAbstractItemModel *model = documents->model();
    // Despite the variable's name this is whichever document comes first, and with the job sorted
    // by name that is Flyer.ai. The checks compare with the entry read from row 0, so they do not
    // depend on which one it is.
    const QModelIndex poster = model->index(0, 0);
    // Finds the column by identifier, so the checks hold if the columns are put in another order.
    const auto cell = [&](const QModelIndex &row, const QString &id) { return row.siblingAtColumn(documents->columnIndex(id)); };
    const KSDocFileRef entry = DocumentOutlines::entryOf(documents->itemAtRow(0));
    EXPECT_EQ(cell(poster, DocumentColumns::Name).data().toString(), entry->name());
    EXPECT_FALSE(cell(poster, DocumentColumns::Type).data().toString().isEmpty());
    EXPECT_FALSE(cell(poster, DocumentColumns::Size).data().toString().isEmpty());
    EXPECT_FALSE(cell(poster, DocumentColumns::DateModified).data().toString().isEmpty());
    // The status is drawn as an image, so it is read through the decoration role and not as text.
    EXPECT_FALSE(cell(poster, DocumentColumns::Status).data(Qt::DecorationRole).value<QImage>().isNull());
    // Its groups count their entries.
    const QString images = cell(model->index(0, 0, poster), DocumentColumns::Name).data().toString();
    // Either group may stand first. The opening bracket is part of the match because the count
    // follows it.
    EXPECT_TRUE(images.startsWith(QStringLiteral("Images (")) || images.startsWith(QStringLiteral("Fonts (")))
        << qPrintable(images);
    // The columns are wide enough for what they hold.
    for (const QString &id : {DocumentColumns::Type, DocumentColumns::DateModified}) {
        const QString text = cell(poster, id).data().toString();
        EXPECT_GE(documents->header()->sectionSize(documents->columnIndex(id)),
                  documents->fontMetrics().horizontalAdvance(text))
            << qPrintable(id);
    }
    doc.window()->activateWindow();
    snapshot(QStringLiteral("window-1-columns"));
}

TEST_F(RoadOutlinesTest, ClickingADocumentSelectsWhatItBroughtIntoTheCollection)
{
    if (!makeJob())
        GTEST_SKIP() << "fixture fonts are not installed";
    MyDocument &doc = scannedJob();
    const KSDocFileRef flyer = named(doc.docFiles(), QStringLiteral("Flyer.ai"));
    ASSERT_NE(flyer, nullptr);
    // Starts with every group closed, so that the expansion checked below can only come from the
    // selection that follows.
    for (const KSDocFileRef &group : doc.collFiles())
        doc.collOutlineView()->collapseItem(group);

    userSelects(doc.docOutlineView(), {flyer});
    EXPECT_EQ(doc.currDocFile(), flyer);
    // Only the flyer's own files appear: art.eps and NimbusSans-Bold come with the poster and must
    // stay unselected, while the shared font and photo count for both documents.
    EXPECT_EQ(selectedNames(doc.collOutlineView()),
              (QStringList{QStringLiteral("DejaVuSans.ttf"), QStringLiteral("Flyer.ai"), QStringLiteral("photo.tif")}));
    for (const KSDocFileRef &group : doc.collFiles())
        EXPECT_TRUE(doc.collOutlineView()->isItemExpanded(group)) << qPrintable(group->name());
    // The selection made in the collection outline is not the user's: it changes no current entry.
    EXPECT_EQ(doc.currDocFile(), flyer);
    snapshot(QStringLiteral("window-2-cross-selection"));

    // Back the other way: the shared photo selects both entries that placed it.
    const KSDocFileRef photoCopy = named(doc.collectionTree().imagesGroup()->children(), QStringLiteral("photo.tif"));
    ASSERT_NE(photoCopy, nullptr);
    userSelects(doc.collOutlineView(), {photoCopy});
    EXPECT_EQ(doc.currDocFile(), photoCopy);
    const KSDocFileList placed = DocumentOutlines::selectedEntries(doc.docOutlineView());
    // One entry below the poster and one below the flyer: both refer to the same file, which the
    // collection holds as a single copy.
    ASSERT_EQ(placed.size(), 2u);
    for (const KSDocFileRef &entry : placed) {
        EXPECT_EQ(entry->path(), photoCopy->path());
        EXPECT_TRUE(doc.docOutlineView()->isItemExpanded(entry->parent()));
    }

    // Two documents: the union, and no current entry.
    userSelects(doc.docOutlineView(), doc.docFiles());
    EXPECT_EQ(doc.currDocFile(), nullptr);
    // With every document selected, the union is the whole collection, so its size must equal the
    // documents, images and fonts added together. A shared file is counted once on both sides.
    EXPECT_EQ(DocumentOutlines::selectedEntries(doc.collOutlineView()).size(),
              doc.collectionTree().allCollectionFilesOfDocType(KSDocTypeDocument).size()
                  + doc.collectionTree().allCollectionFilesOfDocType(KSDocTypeImage).size()
                  + doc.collectionTree().allCollectionFilesOfDocType(KSDocTypeFont).size());
}

TEST_F(RoadOutlinesTest, HeaderClicksSortAndMarkTheirColumn)
{
    if (!makeJob())
        GTEST_SKIP() << "fixture fonts are not installed";
    MyDocument &doc = scannedJob();
    KSOutlineView *documents = doc.docOutlineView();
    EXPECT_EQ(rowNames(documents), (QStringList{QStringLiteral("Flyer.ai"), QStringLiteral("Poster.ai")}));

    // Ticked first: the unticked flyer goes last.
    named(doc.docFiles(), QStringLiteral("Flyer.ai"))->setShouldCollect(false);
    clickHeader(documents, DocumentColumns::Check);
    EXPECT_EQ(documents->highlightedTableColumn(), DocumentColumns::Check);
    EXPECT_EQ(doc.docSortBy(), SortByShouldCollect);
    EXPECT_EQ(rowNames(documents), (QStringList{QStringLiteral("Poster.ai"), QStringLiteral("Flyer.ai")}));

    // "size" keeps the key but sorts again.
    clickHeader(documents, DocumentColumns::Name);
    // Renamed after the sort by name, so the rows stand as Zine.ai, Poster.ai until something
    // sorts again. The click on Size must then give Poster.ai, Zine.ai while the key remains
    // SortByName. Looking the entry up as Flyer.ai works only before this line.
    named(doc.docFiles(), QStringLiteral("Flyer.ai"))->setName(QStringLiteral("Zine.ai"));
    clickHeader(documents, DocumentColumns::Size);
    EXPECT_EQ(documents->highlightedTableColumn(), DocumentColumns::Size);
    EXPECT_EQ(doc.docSortBy(), SortByName);
    EXPECT_EQ(rowNames(documents), (QStringList{QStringLiteral("Poster.ai"), QStringLiteral("Zine.ai")}));

    // The collection outline sorts its groups' children by size, largest first.
    KSOutlineView *collection = doc.collOutlineView();
    clickHeader(collection, DocumentColumns::Size);
    EXPECT_EQ(collection->highlightedTableColumn(), DocumentColumns::Size);
    EXPECT_EQ(doc.collSortBy(), SortByFileSize);
    for (const KSDocFileRef &group : doc.collFiles()) {
        const KSDocFileList &children = group->children();
        // Compares neighbours, which is enough to prove the whole order; equal sizes pass.
        // Starting at 1 means a group with no child or a single one compares nothing.
        for (size_t i = 1; i < children.size(); ++i)
            EXPECT_GE(children[i - 1]->fileSize().toULongLong(), children[i]->fileSize().toULongLong());
    }
    // This column leaves the collection's key as the click on Size set it.
    clickHeader(collection, DocumentColumns::DateModified);
    EXPECT_EQ(doc.collSortBy(), SortByFileSize) << "no key of its own";
    snapshot(QStringLiteral("window-3-sorted"));
}

TEST_F(RoadOutlinesTest, SortingWhileAScanRunsLeavesTheTreeWhole)
{
    if (!makeJob())
        GTEST_SKIP() << "fixture fonts are not installed";
    MyDocument &doc = openWindow();
    doc.addDocumentsFromPathsInArray({posterPath, flyerPath});
    trigger(QStringLiteral("scanAll"));
    // Header clicks on the main thread while the worker reads the files.
    int clicks = 0;
    // Bounded at 200 rounds so that a scan that never ends cannot hold the loop; drain() then
    // reports it. One round is four header clicks, three on the documents and one on the
    // collection.
    while (runQueue().isBusy() && clicks < 200) {
        for (const QString &id : {DocumentColumns::Status, DocumentColumns::Name, DocumentColumns::Type})
            clickHeader(doc.docOutlineView(), id);
        clickHeader(doc.collOutlineView(), DocumentColumns::Size);
        ++clicks;
        // Lets queued main-thread work run between the rounds, for about 5 ms at most, so that
        // sorting and the scan's updates interleave.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    ASSERT_TRUE(drain());
    // Without at least one round during the scan, the checks below would pass without having
    // tested any overlap.
    EXPECT_GT(clicks, 0) << "the scan ended before a header was clicked";
    const KSDocFileRef poster = named(doc.docFiles(), QStringLiteral("Poster.ai"));
    ASSERT_NE(poster, nullptr);
    // The full nesting is compared, so an entry lost, doubled or hung below the wrong parent by a
    // sort in mid-scan shows up. The poster has its own font, and art.eps carries another one
    // level deeper.
    EXPECT_EQ(shape(poster), QStringLiteral("Images[art.eps[Fonts[NimbusSans-Bold]],photo.tif],Fonts[DejaVuSans]"));
    EXPECT_EQ(doc.docOutlineView()->model()->rowCount(), 2);
}

TEST_F(RoadOutlinesTest, TheInfoPaneHidesAndShowsAndTheMenuSaysWhich)
{
    MyDocument &doc = openWindow();
    doc.window()->resize(1180, 760);
    // The resize may take effect only once events are processed, and the pane's layout is examined
    // from here on.
    processEventsUntil([&] { return doc.window()->width() == 1180; });
    DocumentWindowLayout *layout = doc.windowLayout();
    ASSERT_NE(layout, nullptr);
    QWidget *info = layout->views().infoView;
    // Built once and asked again after each toggle: the titles change from Hide Info to Show Info
    // below, so the rules must read the window's present state and not a copy taken here.
    const MyDocumentValidationState state(doc);
    const DocumentValidation rules(state);
    EXPECT_FALSE(doc.infoIsCollapsed());
    EXPECT_EQ(rules.menuItemTitle(QStringLiteral("toggleInfo:")), QStringLiteral("Hide Info"));
    snapshot(QStringLiteral("window-4-info-shown"));

    doc.toggleInfo();
    // The wait can run out without the pane having collapsed, so the assertion after it repeats
    // the condition.
    processEventsUntil([&] { return doc.infoIsCollapsed(); });
    ASSERT_TRUE(doc.infoIsCollapsed());
    EXPECT_TRUE(info->isHidden());
    EXPECT_EQ(rules.menuItemTitle(QStringLiteral("toggleInfo:")), QStringLiteral("Show Info"));
    snapshot(QStringLiteral("window-5-info-hidden"));

    // The pane comes back at its content's width, whatever its collapsed width was.
    doc.toggleInfo();
    // Waits for the divider to come to rest and not just for the pane to count as shown, because a
    // width read during the animation would be an intermediate one.
    processEventsUntil([&] { return !layout->views().infoSplitView->isAnimatingDividerAtIndex(0); });
    EXPECT_FALSE(doc.infoIsCollapsed());
    EXPECT_EQ(info->width(), layout->views().infoContentView->width());

    // A double click on a row shows it too; one below the rows does nothing.
    doc.hideInfo();
    processEventsUntil([&] { return doc.infoIsCollapsed(); });
    KSOutlineView *documents = doc.docOutlineView();
    const auto doubleClick = [&](QPoint at) {
        // A double click reaches a widget as press, release, double click, release. The second
        // press is replaced by the double-click event, and the left button counts as down during
        // it.
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                                  QEvent::MouseButtonRelease}) {
            QMouseEvent event(type, at, documents->viewport()->mapToGlobal(at), Qt::LeftButton,
                              type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(documents->viewport(), &event);
        }
    };
    // No document has been added yet, so a point 4 pixels above the bottom edge has no row under
    // it. Events are processed before the check to give an unwanted opening the chance to begin.
    doubleClick(QPoint(60, documents->viewport()->height() - 4));
    QCoreApplication::processEvents();
    EXPECT_TRUE(doc.infoIsCollapsed());
    doc.addDocument(makeFile(QStringLiteral("Card.ai")));
    doc.updateCollectionFiles();
    const QModelIndex row = documents->model()->index(0, documents->columnIndex(DocumentColumns::Name));
    // The rectangle is in viewport coordinates, the same that doubleClick() expects.
    doubleClick(documents->visualRect(row).center());
    processEventsUntil([&] { return !doc.infoIsCollapsed(); });
    EXPECT_FALSE(doc.infoIsCollapsed());
}

TEST_F(RoadOutlinesTest, TheContextMenuFollowsTheRulesOfItsCommands)
{
    if (!makeJob())
        GTEST_SKIP() << "fixture fonts are not installed";
    MyDocument &doc = scannedJob();
    QMenu *menu = doc.contextMenu();
    ASSERT_NE(menu, nullptr);
    // Items are found by the command name in their data, since a title such as Hide Info changes
    // with the state. A missing item records a failure and returns a blank one, so that the calls
    // made on the result do not dereference null.
    const auto action = [&](const char *name) -> QAction * {
        for (QAction *a : menu->actions())
            if (a->data().toString() == QLatin1String(name))
                return a;
        ADD_FAILURE() << "no menu item for " << name;
        return menu->addAction(QString());
    };
    userSelects(doc.docOutlineView(), {named(doc.docFiles(), QStringLiteral("Poster.ai"))});
    // Refreshes the items as opening the menu would. It has to be repeated after each change of
    // selection, before the items are read.
    emit menu->aboutToShow();
    EXPECT_TRUE(action("revealInFinder:")->isEnabled());
    EXPECT_TRUE(action("removeSelectedDocuments:")->isEnabled());
    EXPECT_EQ(action("toggleInfo:")->text(), QStringLiteral("Hide Info"));

    // A group is no file: nothing to reveal, nothing to remove.
    const KSDocFileRef imagesGroup = doc.collectionTree().imagesGroup();
    userSelects(doc.collOutlineView(), {imagesGroup});
    emit menu->aboutToShow();
    EXPECT_FALSE(action("revealInFinder:")->isEnabled());
    EXPECT_FALSE(action("removeSelectedDocuments:")->isEnabled());

    // A right click below the last row opens nothing.
    KSOutlineView *documents = doc.docOutlineView();
    int shown = 0;
    // Counts openings from here on. It is read before the popup() further down, which emits the
    // same signal and would raise it.
    QObject::connect(menu, &QMenu::aboutToShow, menu, [&] { ++shown; });
    const QPoint below(20, documents->viewport()->height() - 2);
    QContextMenuEvent rightClick(QContextMenuEvent::Mouse, below, documents->viewport()->mapToGlobal(below));
    QApplication::sendEvent(documents->viewport(), &rightClick);
    EXPECT_EQ(shown, 0);

    // Selects the poster again, because the group in the collection outline was the last selection
    // and the picture is to show the menu for a document.
    userSelects(doc.docOutlineView(), {named(doc.docFiles(), QStringLiteral("Poster.ai"))});
    // popup() returns at once, where exec() would block until the menu closed and leave no chance
    // to take the picture.
    menu->popup(documents->viewport()->mapToGlobal(QPoint(40, 30)));
    snapshot(QStringLiteral("window-6-context-menu"));
    menu->hide();
}

TEST_F(RoadOutlinesTest, TheSpaceKeyBelongsToQuickLookInTheDocumentsOutlineOnly)
{
    MyDocument &doc = openWindow();
    DocumentOutlines *outlines = doc.outlines();
    EXPECT_TRUE(outlines->outlineViewShouldIgnoreSpaceKey(doc.docOutlineView()));
    EXPECT_FALSE(outlines->outlineViewShouldIgnoreSpaceKey(doc.collOutlineView()));
    // With letters already typed, a space can be part of the name being searched for, so the
    // outline must receive the key itself.
    doc.docOutlineView()->setTypeaheadString(QStringLiteral("Pos"));
    EXPECT_FALSE(outlines->outlineViewShouldIgnoreSpaceKey(doc.docOutlineView())) << "a pending type-ahead takes it";
}

TEST_F(RoadOutlinesTest, TheDrawerPassesThroughItsFourStates)
{
    MyDocument &doc = openWindow();
    DocumentDrawer *drawer = doc.drawer();
    ASSERT_NE(drawer, nullptr);
    EXPECT_EQ(drawer->state(), DocumentDrawer::State::Closed);
    drawer->open();
    // Checked before any event is processed: open() must set the state itself, while reaching Open
    // needs the event loop. The same holds for Closing after toggle().
    EXPECT_EQ(drawer->state(), DocumentDrawer::State::Opening);
    processEventsUntil([&] { return drawer->state() == DocumentDrawer::State::Open; });
    EXPECT_EQ(drawer->state(), DocumentDrawer::State::Open);
    // The full width is checked only in the Open state, when the movement has ended.
    EXPECT_EQ(drawer->width(), DocumentDrawer::OpenWidth);
    drawer->toggle();
    EXPECT_EQ(drawer->state(), DocumentDrawer::State::Closing);
    processEventsUntil([&] { return drawer->state() == DocumentDrawer::State::Closed; });
    EXPECT_TRUE(drawer->isHidden());
}

} // namespace
} // namespace kestora::test::road

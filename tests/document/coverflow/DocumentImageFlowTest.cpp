// The cover flow's side of a collection window: the item list (the documents outline's rows),
// the hand-over of a selection made in the strip to the outline, bounds against a list that got
// shorter, and the rebuild that a worker thread asks for.

#include "document/DocumentImageFlow.h"
#include "platform/core/MainThread.h"
#include "tests/support/EntryNames.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include <unistd.h>

namespace {

using kestora::test::namesOf;

// Two documents, each with an Images and a Fonts group; the first document's images.
class ImageFlowItemsTest : public ::testing::Test {
protected:
    // Builds the tree that the tests open and close: One.ai and Two.ai, each with an Images group
    // and then a Fonts group. Only the first document's groups get children, two images and one
    // font, so Two.ai stays a single row as long as it is closed.
    ImageFlowItemsTest()
    {
        for (const char *name : {"One.ai", "Two.ai"}) {
            KSDocFileRef document = KSDocFile::docFileWithPath(QStringLiteral("/art/%1").arg(QLatin1String(name)),
                                                               KSDocTypeDocument);
            KSDocFileRef images = KSDocFile::docFileWithPath(QStringLiteral("Images"), KSDocTypeGroup, KSDocSubTypeImagesGroup);
            KSDocFileRef fonts = KSDocFile::docFileWithPath(QStringLiteral("Fonts"), KSDocTypeGroup, KSDocSubTypeFontsGroup);
            // Images has to go in before Fonts, because images() and fonts() find the groups by
            // their position among the children.
            document->addChild(images);
            document->addChild(fonts);
            docFiles.push_back(document);
        }
        for (const char *name : {"a.tif", "b.tif"})
            images()->addChild(KSDocFile::docFileWithPath(QStringLiteral("/art/%1").arg(QLatin1String(name)), KSDocTypeImage));
        fonts()->addChild(KSDocFile::docFileWithPath(QStringLiteral("Helvetica"), KSDocTypeFont));
    }
    // Both accessors look at the first document only. The indexes 0 and 1 rest on the order in
    // which the constructor adds the groups.
    KSDocFileRef images() const { return docFiles[0]->children()[0]; }
    KSDocFileRef fonts() const { return docFiles[0]->children()[1]; }

    // The top level of the tree. A flow built from it sees later changes to an entry's expanded
    // state, once its own list has been rebuilt.
    KSDocFileList docFiles;
};

// Runs one tree through four combinations of open and closed entries and compares the names, in
// order, from both the static walk and a flow of its own. The order matters as much as the
// content, since a strip index has to mean the same entry as the outline's row.
TEST_F(ImageFlowItemsTest, TheItemsAreTheRowsOfTheDocumentsOutline)
{
    struct Case {
        const char *what;
        bool documentOpen, imagesOpen, fontsOpen;
        QStringList names;
    };
    // Two closed documents give two names. Opening One.ai puts its two groups between the
    // documents, which makes four, and opening Images adds a.tif and b.tif behind their group,
    // which makes six. In the last case the groups are open but their document is not, so the list
    // is back to two: an entry shows only if every parent above it is open.
    const Case cases[] = {
        {"nothing expanded: one item per document", false, false, false, {"One.ai", "Two.ai"}},
        {"an expanded document adds its groups after it", true, false, false, {"One.ai", "Images", "Fonts", "Two.ai"}},
        {"an expanded Images group adds its images after the group", true, true, false,
         {"One.ai", "Images", "a.tif", "b.tif", "Fonts", "Two.ai"}},
        {"the children of open groups stay hidden under a closed document", false, true, true, {"One.ai", "Two.ai"}},
    };
    for (const Case &c : cases) {
        // All three flags are set in every case, as the cases share one tree and would otherwise
        // inherit the state of the one before.
        docFiles[0]->setIsExpanded(c.documentOpen);
        images()->setIsExpanded(c.imagesOpen);
        fonts()->setIsExpanded(c.fontsOpen);
        // With a null parent the walk starts at the entries handed in, here the documents
        // themselves.
        EXPECT_EQ(namesOf(DocumentImageFlow::visibleImageFlowItemsForParent(nullptr, docFiles)), c.names) << c.what;
        // A new flow for each case: a flow keeps the list it has built, so one carried over would
        // answer with the previous case's names.
        DocumentImageFlow flow(docFiles);
        EXPECT_EQ(namesOf(flow.imageFlowItems()), c.names) << c.what;
    }
}

// Opening a document does not by itself change what the flow answers. Whoever changes the tree has
// to invalidate the list, or the strip goes on with the old rows.
TEST_F(ImageFlowItemsTest, TheListIsKeptUntilItIsInvalidated)
{
    DocumentImageFlow flow(docFiles);
    EXPECT_EQ(flow.imageFlowItems().size(), 2u);
    docFiles[0]->setIsExpanded(true);
    EXPECT_EQ(flow.imageFlowItems().size(), 2u) << "the cached list";
    flow.invalidateImageFlowItems();
    // The two documents plus the two groups of the first one.
    EXPECT_EQ(flow.imageFlowItems().size(), 4u);
}

// The view asks for the count and for the items in separate calls, and the list may change in
// between. An index that no longer fits gets an empty optional instead of an entry.
TEST_F(ImageFlowItemsTest, TheStripIsServedWithinTheListAsItIsNow)
{
    docFiles[0]->setIsExpanded(true);
    DocumentImageFlow flow(docFiles);
    KSImageFlowView view;
    flow.setView(&view);
    EXPECT_EQ(flow.numberOfItemsInImageFlow(view), 4);
    const std::optional<KSImageFlowItem> group = flow.imageFlowItemAtIndex(view, 1);
    // Ends the test here if there is no item, because the next lines dereference the optional.
    ASSERT_TRUE(group);
    EXPECT_EQ(group->imageTitle, QStringLiteral("Images"));
    // A group is no file to preview, so its item is of the image kind and not a Quick Look path.
    EXPECT_EQ(group->representationType, KSImageFlowItem::RepresentationType::Image);
    // The selection shrank between the strip's count and its item request.
    docFiles[0]->setIsExpanded(false);
    // Needed for the checks below: without it the kept list would still have four entries, and
    // index 3 would be answered.
    flow.invalidateImageFlowItems();
    // Two entries are left, One.ai at 0 and Two.ai at 1. Index 3 was Two.ai a moment ago and is
    // now past the end, while index 1 still gets an item, though of another entry than before.
    EXPECT_FALSE(flow.imageFlowItemAtIndex(view, 3));
    EXPECT_FALSE(flow.imageFlowItemAtIndex(view, -1));
    EXPECT_TRUE(flow.imageFlowItemAtIndex(view, 1));
}

// The documents outline as the hand-over sees it.
class FakeOutline : public ImageFlowOutline {
public:
    // A linear search for the entry itself. The answer -1 means that the outline has no row for
    // it, which the hand-over must take as a reason to do nothing.
    int rowForItem(const KSDocFileRef &entry) const override
    {
        const auto found = std::find(rows.begin(), rows.end(), entry);
        return found == rows.end() ? -1 : int(found - rows.begin());
    }
    int selectedRow() const override { return selected; }
    // Changes the selection as well as recording the call, so that later questions about the
    // selected row get the new one, as from a real outline.
    void selectRowAlone(int row) override
    {
        selected = row;
        calls.append(QStringLiteral("select %1").arg(row));
    }
    void scrollRowToVisible(int row) override { calls.append(QStringLiteral("scroll %1").arg(row)); }
    void outlineViewAction() override { calls.append(QStringLiteral("action")); }

    KSDocFileList rows;
    int selected = -1;
    // The calls in the order they came in. One list for all three kinds lets a test check their
    // sequence and not just their number.
    QStringList calls;
};

// The hand-over has two steps: a selection in the strip only notes a pending index, and the
// outline hears of it when the strip is about to stabilize. A strip passing over many items
// therefore does not drag the outline's selection along.
TEST_F(ImageFlowItemsTest, ASelectionInTheStripReachesTheOutlineOnceItComesToRest)
{
    docFiles[0]->setIsExpanded(true);
    images()->setIsExpanded(true);
    struct Case {
        const char *what;
        qint64 selectedInStrip;
        int rowsShown;   // the outline shows the first items of the list only
        int selectedRow; // before
        QStringList calls;
    };
    // The full list is One.ai, Images, a.tif, b.tif, Fonts, Two.ai. Index 2 is a.tif and goes to
    // row 2, unless that row is selected already. With three rows shown the outline ends at a.tif,
    // so Fonts at index 4 has no row. Index 40 lies beyond all six items.
    const Case cases[] = {
        {"the third item", 2, 6, 0, {"select 2", "scroll 2", "action"}},
        {"its row is selected already", 2, 6, 2, {}},
        {"an item without a row", 4, 3, 0, {}},
        {"an index beyond a list rebuilt shorter", 40, 6, 0, {}},
    };
    for (const Case &c : cases) {
        DocumentImageFlow flow(docFiles);
        KSImageFlowView view;
        FakeOutline outline;
        const KSDocFileList &items = flow.imageFlowItems();
        // The rows are the start of the flow's own list, so a row number equals the strip index as
        // far as the rows go. rowsShown must not exceed the six items, or the range would run past
        // the end.
        outline.rows.assign(items.begin(), items.begin() + c.rowsShown);
        outline.selected = c.selectedRow;
        flow.setOutline(&outline);
        flow.imageFlowDidSelectItemAtIndex(view, c.selectedInStrip);
        // The index is noted as it comes, even 40. Whether it fits the list is decided at the
        // hand-over, as the list may be rebuilt until then.
        EXPECT_EQ(flow.pendingSelectedIndex(), c.selectedInStrip) << c.what;
        EXPECT_TRUE(outline.calls.isEmpty()) << c.what << ": nothing before the strip is at rest";
        flow.imageFlowWillStabilize(view);
        EXPECT_EQ(outline.calls, c.calls) << c.what;
        // The pending index is dropped even when nothing reached the outline. Were it kept, a
        // later rest could apply an old index to a different list.
        EXPECT_EQ(flow.pendingSelectedIndex(), DocumentImageFlow::NoPendingIndex) << c.what;
        flow.imageFlowWillStabilize(view);
        EXPECT_EQ(outline.calls, c.calls) << c.what << ": a second rest hands nothing over";
    }
}

// The opposite direction, from an entry to the strip's selection. An entry that is not in the list
// leaves the selection where it is.
TEST_F(ImageFlowItemsTest, TheStripFollowsTheOutlineToEntriesItShows)
{
    docFiles[0]->setIsExpanded(true);
    DocumentImageFlow flow(docFiles);
    KSImageFlowView view;
    flow.setView(&view);
    flow.selectEntry(docFiles[1]);
    // One.ai, Images and Fonts come first, so Two.ai is at index 3.
    EXPECT_EQ(view.selectedIndex(), 3);
    flow.selectEntry(images()->children()[0]); // under a closed group: not in the strip
    EXPECT_EQ(view.selectedIndex(), 3);
}

// Stands between the view and the flow and passes both questions on unchanged. Each request for
// the number of items counts as one reload, and a request from another thread leaves a mark.
class CountingSource : public KSImageFlowDataSource {
public:
    explicit CountingSource(DocumentImageFlow &flow) : m_flow(flow) {}
    qint64 numberOfItemsInImageFlow(KSImageFlowView &view) override
    {
        if (!kestora::platform::MainThread::isMainThread())
            offMainThread = true;
        ++reloads;
        return m_flow.numberOfItemsInImageFlow(view);
    }
    std::optional<KSImageFlowItem> imageFlowItemAtIndex(KSImageFlowView &view, qint64 index) override
    {
        return m_flow.imageFlowItemAtIndex(view, index);
    }
    // Atomic because it would be set on a thread other than the one that reads it, in just the
    // case it is there to detect.
    std::atomic<bool> offMainThread = false;
    int reloads = 0;

private:
    DocumentImageFlow &m_flow;
};

// The worker's call has to bring the work to the main thread and come back only when the strip has
// its new content. The count of reloads shows that one request leads to one rebuild.
TEST_F(ImageFlowItemsTest, AWorkerAsksAndTheMainThreadRebuilds)
{
    DocumentImageFlow flow(docFiles);
    KSImageFlowView view;
    flow.setView(&view);
    // The view asks the recording source (which asks the flow) so the thread of each rebuild shows.
    CountingSource source(flow);
    view.setDataSource(&source);
    ASSERT_EQ(view.numberOfItems(), 2);
    // Taken after the source is in place, so that whatever setting it up has asked for does not
    // count.
    const int before = source.reloads;
    docFiles[0]->setIsExpanded(true); // as the scan does before it asks, on the main thread

    // Tells the waiting main thread that the worker's call has come back.
    std::atomic<bool> returned = false;
    std::thread worker([&] {
        flow.invalidateAndReloadImageFlowItems();
        returned = true;
    });
    // The main thread has to go on handling events here. The worker waits for a rebuild that runs
    // on this thread, so joining it at once would leave both waiting for each other.
    kestora::test::processEventsUntil([&] { return returned.load(); });
    worker.join();
    EXPECT_TRUE(returned);
    EXPECT_FALSE(source.offMainThread) << "the list is rebuilt on the main thread";
    EXPECT_EQ(source.reloads, before + 1);
    EXPECT_EQ(view.numberOfItems(), 4) << "the worker returns after the strip has reloaded";
}

// What the strip shows of an entry comes from one look at its file per ask: a file gone or back
// between two asks shows as it is then, and every spelling of a path answers as the entry does.
class ImageFlowFilesTest : public kestora::test::TempDirTest {
protected:
    // Creates or overwrites the file. The length is given because the content includes a zero
    // byte, at which a plain C string would end. False if the file can't be opened or fewer than
    // four bytes were taken.
    bool write(const QString &file)
    {
        QFile f(file);
        return f.open(QIODevice::WriteOnly) && f.write(QByteArray("II*\0", 4)) == 4;
    }
    // Holds a finished item against the entry's own answers, one by one. The entry is asked only
    // now, so the file must not change between making the item and this call.
    static void expectAsTheEntryAnswers(const KSDocFile &entry, const KSImageFlowItem &item, const std::string &what)
    {
        // Item and entry have separate enums for the kind, so both are reduced to whether it is a
        // Quick Look path.
        const bool quickLook = entry.imageRepresentationType() == KSImageRepresentationType::QuickLookPath;
        EXPECT_EQ(item.representationType == KSImageFlowItem::RepresentationType::QuickLookPath, quickLook) << what;
        EXPECT_EQ(item.representation, entry.imageRepresentation()) << what;
        EXPECT_EQ(item.imageTitle, entry.imageTitle()) << what;
        EXPECT_EQ(item.imageUID, entry.imageUID()) << what;
        // Either of the entry's two pictures is enough for the item to have an icon; it is null
        // only if both are.
        EXPECT_EQ(item.icon.isNull(), entry.iconImage().isNull() && entry.icon().isNull()) << what;
    }
};

// The same entry is asked three times while its file is there, removed and written again. An
// answer kept from an earlier ask would show up in the second or third.
TEST_F(ImageFlowFilesTest, AnItemShowsItsFileAsItIsAtEachAsk)
{
    const QString file = path(QStringLiteral("a.tif"));
    ASSERT_TRUE(write(file));
    const KSDocFileRef entry = KSDocFile::docFileWithPath(file, KSDocTypeImage);
    const KSImageFlowItem there = DocumentImageFlow::flowItemFor(*entry);
    EXPECT_EQ(there.representationType, KSImageFlowItem::RepresentationType::QuickLookPath);
    EXPECT_EQ(there.representation.toString(), file);

    ASSERT_TRUE(QFile::remove(file));
    const KSImageFlowItem gone = DocumentImageFlow::flowItemFor(*entry);
    EXPECT_EQ(gone.representationType, KSImageFlowItem::RepresentationType::Image);
    // Without the file there is no path to hand out, and the representation holds no value at all.
    EXPECT_FALSE(gone.representation.isValid());
    expectAsTheEntryAnswers(*entry, gone, "removed");

    ASSERT_TRUE(write(file));
    const KSImageFlowItem back = DocumentImageFlow::flowItemFor(*entry);
    EXPECT_EQ(back.representationType, KSImageFlowItem::RepresentationType::QuickLookPath);
    expectAsTheEntryAnswers(*entry, back, "back");
}

// The expected answer is given in the table, then the entry's own answers are compared too. The
// second check alone would pass if item and entry were wrong in the same way.
TEST_F(ImageFlowFilesTest, EverySpellingOfAPathGetsTheAnswerTheEntryGives)
{
    // Both names read alike but are different strings: here é is one code point, in the next one
    // it is an e followed by a combining accent. Only the decomposed one is written to disk, and
    // the table expects the composed one not to be found.
    const QString composed = QString::fromUtf8("R\u00E9sum\u00E9.tif");
    const QString decomposed = QString::fromUtf8("Re\u0301sume\u0301.tif"); // as HFS+ keeps names
    // The folder must exist, because a path through sub/.. is resolved by way of sub.
    ASSERT_TRUE(QDir(root()).mkdir(QStringLiteral("sub")));
    for (const QString &name : {QStringLiteral("plain.tif"), decomposed})
        ASSERT_TRUE(write(path(name)));
    ASSERT_EQ(::symlink(QFile::encodeName(path(QStringLiteral("plain.tif"))).constData(),
                        QFile::encodeName(path(QStringLiteral("link.tif"))).constData()), 0);
    // The link itself is created, but its target gone.tif never is. The table expects false for
    // it: what counts is the file at the end of the link.
    ASSERT_EQ(::symlink(QFile::encodeName(path(QStringLiteral("gone.tif"))).constData(),
                        QFile::encodeName(path(QStringLiteral("dangling.tif"))).constData()), 0);
    const struct {
        const char *what;
        QString path;
        bool exists;
    } cases[] = {
        {"plain", path(QStringLiteral("plain.tif")), true},
        {"through ..", root() + QStringLiteral("/sub/../plain.tif"), true},
        {"doubled slash", root() + QStringLiteral("//plain.tif"), true},
        {"relative to the working folder", QDir::current().relativeFilePath(path(QStringLiteral("plain.tif"))), true},
        {"a link to a file", path(QStringLiteral("link.tif")), true},
        {"a link to nothing", path(QStringLiteral("dangling.tif")), false},
        {"decomposed, as on disk", path(decomposed), true},
        {"composed, not the name on disk", path(composed), false},
        {"missing", path(QStringLiteral("none.tif")), false},
    };
    for (const auto &c : cases) {
        const KSDocFileRef entry = KSDocFile::docFileWithPath(c.path, KSDocTypeImage);
        const KSImageFlowItem item = DocumentImageFlow::flowItemFor(*entry);
        EXPECT_EQ(item.representationType == KSImageFlowItem::RepresentationType::QuickLookPath, c.exists) << c.what;
        expectAsTheEntryAnswers(*entry, item, c.what);
    }
}

} // namespace

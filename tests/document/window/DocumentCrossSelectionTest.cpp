// Mirroring a selection between the documents outline and the collection outline, through a
// fake outline that records what it was asked, over a real collection tree.

#include "document/CollectionTree.h"
#include "document/DocumentCrossSelection.h"
#include "tests/support/TestSupport.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

// Plays selections through CrossSelection and checks which rows the other outline was told to
// select, open and scroll to. The fixture writes real files, builds three documents with their
// groups, and rebuilds a CollectionTree from them. A test passes entries of one side together with
// the list of the other side, and the functions answer through calls on this recording target. The
// selected entries, the opened names and the call order are kept here and read afterwards. Tests
// that run several passes assign a fresh recorder before each new one.
class RecordingOutline : public CrossSelectionTarget {
public:
    // Clears just the selection. The opened names and the call log run on, which is why a second
    // pass in one test needs a new recorder.
    void deselectAll() override
    {
        selected.clear();
        calls.append(QStringLiteral("deselect"));
    }
    void expandItem(const KSDocFileRef &entry) override { expanded.append(entry->name()); }
    // Adds to the selection without looking for duplicates, so an entry selected twice would
    // appear twice and fail the comparisons.
    void selectItemExtendingSelection(const KSDocFileRef &entry) override
    {
        selected.push_back(entry);
        calls.append(QStringLiteral("select ") + entry->name());
    }
    void scrollItemToVisible(const KSDocFileRef &entry) override
    {
        calls.append(QStringLiteral("scroll ") + entry->name());
    }

    // Names come in the order of selection. Tests that care about the set and not the order sort
    // the list first.
    QStringList selectedNames() const
    {
        QStringList names;
        for (const KSDocFileRef &e : selected)
            names.append(e->name());
        return names;
    }

    // Holds the entries themselves, so a test can tell two entries with the same name and path
    // apart.
    KSDocFileList selected;
    // Expansions are kept out of the call log, so the log holds deselect, select and scroll calls.
    QStringList expanded;
    QStringList calls;
};

// Two scanned documents sharing one image and one font, one with an EPS whose placed image sits
// below it, and an unticked third document.
class CrossSelectionTest : public kestora::test::TempDirTest {
protected:
    // GoogleTest makes a new fixture object for each test, so each one starts with its own files,
    // trees and recorder.
    CrossSelectionTest()
    {
        one = document(QStringLiteral("One.ai"));
        two = document(QStringLiteral("Two.ai"));
        three = document(QStringLiteral("Three.ai"));
        // Has to come before the tree is rebuilt. The third document is then left out, and
        // selecting it finds nothing in the collection.
        three->setShouldCollect(false);
        oneImages = groupUnder(one, QStringLiteral("Images"), KSDocSubTypeImagesGroup);
        oneFonts = groupUnder(one, QStringLiteral("Fonts"), KSDocSubTypeFontsGroup);
        twoImages = groupUnder(two, QStringLiteral("Images"), KSDocSubTypeImagesGroup);
        twoFonts = groupUnder(two, QStringLiteral("Fonts"), KSDocSubTypeFontsGroup);
        sharedInOne = file(oneImages, QStringLiteral("shared.tif"), KSDocTypeImage);
        eps = file(oneImages, QStringLiteral("art.eps"), KSDocTypeImage);
        // Placed below the EPS and not below the group, which makes it a grandchild of the Images
        // group.
        placedInEps = file(eps, QStringLiteral("inner.jpg"), KSDocTypeImage);
        fontInOne = file(oneFonts, QStringLiteral("Face.otf"), KSDocTypeFont);
        // Takes its path from sharedInOne, so that entry has to be made first; the same goes for
        // the two fonts.
        sharedInTwo = sameFile(twoImages, sharedInOne, KSDocTypeImage);
        fontInTwo = sameFile(twoFonts, fontInOne, KSDocTypeFont);
        // The unticked document stands between the two ticked ones, so matching has to pass over
        // it to reach Two.ai.
        docFiles = {one, three, two};
        scanDocFilesForErrors(docFiles);
        // Comes last because the copies are made from the documents, groups and ticks as they
        // stand at this moment.
        tree.rebuild(docFiles);
    }

    KSDocFileRef document(const QString &name)
    {
        const QString p = path(name);
        EXPECT_TRUE(kestora::test::writeFile(p, "%!PS"));
        KSDocFileRef d = KSDocFile::docFileWithPath(p, KSDocTypeDocument);
        d->updateFileInfo();
        // Marks the document as already scanned, since no scan is run on these files.
        d->setNeedsScan(false);
        return d;
    }
    static KSDocFileRef groupUnder(const KSDocFileRef &parent, const QString &name, int32_t subType)
    {
        KSDocFileRef g = KSDocFile::docFileWithPath(name, KSDocTypeGroup, subType);
        g->setName(name);
        parent->addChild(g);
        return g;
    }
    KSDocFileRef file(const KSDocFileRef &parent, const QString &name, int32_t kind)
    {
        const QString p = path(name);
        EXPECT_TRUE(kestora::test::writeFile(p, "data"));
        KSDocFileRef e = KSDocFile::docFileWithPath(p, kind);
        e->setPath(p); // fonts are made by name
        // Runs after setPath(), so that the information is read for the real file and not for the
        // name a font was made with.
        e->updateFileInfo();
        e->setNeedsScan(false);
        parent->addChild(e);
        return e;
    }
    // Makes a second entry for a file that file() has already written. Nothing is written here;
    // the equal path is what lets one collection copy stand for both entries.
    static KSDocFileRef sameFile(const KSDocFileRef &parent, const KSDocFileRef &like, int32_t kind)
    {
        KSDocFileRef e = KSDocFile::docFileWithPath(like->name(), kind);
        e->setPath(like->path());
        e->updateFileInfo();
        e->setNeedsScan(false);
        parent->addChild(e);
        return e;
    }
    // The collection copy of the file with that name.
    KSDocFileRef copyNamed(const QString &name) const
    {
        // Returns the first match in group order, which is enough because the file names in this
        // fixture differ.
        for (const KSDocFileRef &g : tree.collFiles())
            for (const KSDocFileRef &c : g->allChildren())
                if (c->name() == name)
                    return c;
        // ADD_FAILURE() marks the test as failed but lets it run on. The empty entry returned next
        // keeps the caller from using a null reference.
        ADD_FAILURE() << "no copy named " << name.toStdString();
        return KSDocFile::create();
    }

    KSDocFileRef one, two, three, oneImages, oneFonts, twoImages, twoFonts;
    KSDocFileRef sharedInOne, eps, placedInEps, fontInOne, sharedInTwo, fontInTwo;
    KSDocFileList docFiles;
    CollectionTree tree;
    RecordingOutline outline;
};

TEST_F(CrossSelectionTest, ADocumentSelectsItsCopyAndEverythingItContributed)
{
    CrossSelection::fromDocuments({one}, tree.collFiles(), outline);
    QStringList names = outline.selectedNames();
    // The default sort is case sensitive, with capitals first, so "One.ai" stands before "art.eps"
    // in the expected list.
    names.sort();
    EXPECT_EQ(names, (QStringList{QStringLiteral("Face.otf"), QStringLiteral("One.ai"), QStringLiteral("art.eps"),
                                  QStringLiteral("inner.jpg"), QStringLiteral("shared.tif")}));
    // Clearing has to come first, since a later deselect would wipe out the rows just selected.
    EXPECT_EQ(outline.calls.first(), QStringLiteral("deselect"));
    // Every selected row is scrolled to right after it is selected, and its group is opened.
    for (const KSDocFileRef &s : outline.selected)
        EXPECT_TRUE(outline.calls.contains(QStringLiteral("scroll ") + s->name()));
    EXPECT_TRUE(outline.expanded.contains(QStringLiteral("Images")));
    EXPECT_TRUE(outline.expanded.contains(QStringLiteral("Fonts")));
    EXPECT_TRUE(outline.expanded.contains(QStringLiteral("Documents")));
}

TEST_F(CrossSelectionTest, SelectionsOfEachKindMirrorIntoTheCollection)
{
    // The expected names are written in sorted order, to match the sorted result. In the last row
    // Three.ai adds nothing, so the union is the three names from Two.ai.
    const struct {
        const char *what;
        KSDocFileList selected;
        QStringList names;
    } cases[] = {
        {"an image selects its copy", {sharedInTwo}, {QStringLiteral("shared.tif")}},
        {"a font selects its copy", {fontInTwo}, {QStringLiteral("Face.otf")}},
        {"an EPS brings what is placed in it", {eps}, {QStringLiteral("art.eps"), QStringLiteral("inner.jpg")}},
        {"a group of the documents outline selects its members' copies",
         {oneFonts},
         {QStringLiteral("Face.otf")}},
        {"an unticked document owns nothing in the tree", {three}, {}},
        {"two documents select the union",
         {two, three},
         {QStringLiteral("Face.otf"), QStringLiteral("Two.ai"), QStringLiteral("shared.tif")}},
    };
    for (const auto &c : cases) {
        outline = RecordingOutline();
        CrossSelection::fromDocuments(c.selected, tree.collFiles(), outline);
        QStringList names = outline.selectedNames();
        names.sort();
        EXPECT_EQ(names, c.names) << c.what;
    }
}

TEST_F(CrossSelectionTest, ACopySelectsEveryEntryThatPlacedIt)
{
    CrossSelection::fromCollection({copyNamed(QStringLiteral("shared.tif"))}, docFiles, outline);
    // ASSERT ends the test when the size is wrong, because the next lines index into the vector.
    // The order checked there is that of docFiles, where One.ai comes before Two.ai.
    ASSERT_EQ(outline.selected.size(), 2u);
    EXPECT_EQ(outline.selected[0], sharedInOne);
    EXPECT_EQ(outline.selected[1], sharedInTwo);
    // The documents and groups above them are opened.
    for (const char *name : {"One.ai", "Two.ai", "Images"})
        EXPECT_TRUE(outline.expanded.contains(QString::fromLatin1(name))) << name;

    outline = RecordingOutline();
    CrossSelection::fromCollection({copyNamed(QStringLiteral("Two.ai"))}, docFiles, outline);
    ASSERT_EQ(outline.selected.size(), 1u);
    EXPECT_EQ(outline.selected[0], two);
    EXPECT_TRUE(outline.expanded.isEmpty()) << "a document is at the top level already";

    outline = RecordingOutline();
    CrossSelection::fromCollection({copyNamed(QStringLiteral("inner.jpg"))}, docFiles, outline);
    ASSERT_EQ(outline.selected.size(), 1u);
    // The image sits two levels below the document's group list, so the EPS itself has to be
    // opened for the row to show.
    EXPECT_EQ(outline.selected[0], placedInEps);
    EXPECT_TRUE(outline.expanded.contains(QStringLiteral("art.eps")));

    // A group of the collection owns nothing: the documents outline is left with no selection.
    outline = RecordingOutline();
    // Starts with a row selected, so the empty result shows that the old selection is cleared even
    // when there is nothing new to select.
    outline.selected = {one};
    CrossSelection::fromCollection({tree.imagesGroup()}, docFiles, outline);
    EXPECT_TRUE(outline.selected.empty());
}

TEST_F(CrossSelectionTest, AnOwnerThatLeftTheListIsNotSelected)
{
    const KSDocFileRef copy = copyNamed(QStringLiteral("shared.tif"));
    // The copy still has two owners, but the list passed in holds just One.ai. The owner under
    // Two.ai is dropped, which leaves one selected entry out of two.
    CrossSelection::fromCollection({copy}, {one}, outline);
    ASSERT_EQ(outline.selected.size(), 1u);
    EXPECT_EQ(outline.selected[0], sharedInOne);
}

// Needs no files or trees, so it does without the fixture. Both no selection and two selected
// entries give null; a caller gets an entry when exactly one is selected.
TEST(CrossSelectionCurrentEntry, IsTheOneSelectedEntryOnly)
{
    const KSDocFileRef a = KSDocFile::create();
    const KSDocFileRef b = KSDocFile::create();
    EXPECT_EQ(CrossSelection::currentEntry({a}), a);
    EXPECT_EQ(CrossSelection::currentEntry({a, b}), nullptr);
    EXPECT_EQ(CrossSelection::currentEntry({}), nullptr);
}

} // namespace

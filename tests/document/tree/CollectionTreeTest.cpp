/*
 * Builds document trees over temporary files, scans them for errors, gathers what is to be
 * collected, and checks the resulting groups, owners, sizes, footer texts and status levels. The
 * tree tests share one fixture: its helpers append documents to a list and hang image and font
 * entries under them, and its rebuild step scans that list before updating the tree. The order in
 * which documents are added matters, because name collisions are settled by it. The tree object
 * lives through a whole test, so a second rebuild shows what carries over from the first.
 * Parameter tables cover footer wording and file-name comparison, and the last test checks when a
 * recorded snapshot of the entries stops holding.
 */
#include "document/CollectionTree.h"

#include "model/KSDocFileFunctions.h"
#include "platform/core/Paths.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QSet>

#include <gtest/gtest.h>

#include <ostream>

#include <algorithm>
#include <functional>

namespace paths = kestora::platform::paths;

namespace {

// --- Footer texts --------------------------------------------------------------------------------

struct FooterCase {
    // Becomes the last part of the generated test name, so it must be unique within the table and
    // made of letters, digits or underscores.
    const char *label;
    // In bytes; the footer text rounds it to KB or MB.
    quint64 size;
    int documents, images, fonts;
    const char *footer;
};

// GoogleTest finds this overload by argument-dependent lookup when it prints a parameter. Without
// it a failure would show the raw bytes of the struct, pointers included.
void PrintTo(const FooterCase &c, std::ostream *os)
{
    *os << c.label;
}

// Needs no temporary folder, since footerText is called without a tree and works from the numbers
// alone.
class FooterText : public ::testing::TestWithParam<FooterCase> {};

TEST_P(FooterText, ReadsAsTheWindowShowsIt)
{
    const FooterCase &c = GetParam();
    EXPECT_EQ(CollectionTree::footerText(c.size, c.documents, c.images, c.fonts), QString::fromUtf8(c.footer));
}

INSTANTIATE_TEST_SUITE_P(
    Table, FooterText,
    ::testing::Values(FooterCase{"empty", 0, 0, 0, 0, "0 KB (Zero document files) to be collected."},
                      FooterCase{"oneDocument", 4096, 1, 0, 0, "4 KB (1 document file) to be collected."},
                      FooterCase{"allKinds", 2516582, 2, 5, 3, "2.4 MB (2 document, 5 image, 3 font files) to be collected."},
                      FooterCase{"fontsNoImages", 0, 1, 0, 2, "0 KB (1 document, 2 font files) to be collected."},
                      FooterCase{"oneImageNoDocument", 0, 0, 1, 0, "0 KB (Zero document, 1 image file) to be collected."},
                      FooterCase{"singularNouns", 1, 2, 1, 1, "0 KB (2 document, 1 image, 1 font files) to be collected."}),
    [](const ::testing::TestParamInfo<FooterCase> &p) { return std::string(p.param.label); });

// --- Trees on disk -------------------------------------------------------------------------------

// Builds document trees over real files in a temporary folder (the tree reads their sizes).
class TreeTest : public kestora::test::TempDirTest {
protected:
    // A file of the given size at the relative path (folders made as needed).
    QString file(const QString &relative, int size = 100)
    {
        const QString full = path(relative);
        // A path such as "art/logo.tif" needs its "art" folder in place before the write.
        QDir().mkpath(paths::stringByDeletingLastPathComponent(full));
        // EXPECT rather than ASSERT, because an ASSERT returns without a value and cannot be used
        // in a function that returns a QString. The bytes are filler: tests rely on the name and
        // size of a file, not on its content.
        EXPECT_TRUE(kestora::test::writeFile(full, QByteArray(size, 'x')));
        return full;
    }

    // Each call appends to docFiles, so the order of calls is the document order that decides
    // which side of a name collision is marked.
    KSDocFileRef document(const QString &relative, int size = 100)
    {
        KSDocFileRef doc = KSDocFile::docFileWithPath(file(relative, size), KSDocTypeDocument);
        // An entry that still needs a scan gets a notice level of its own, which would hide the OK
        // level that many tests compare with.
        doc->setNeedsScan(false);
        docFiles.push_back(doc);
        return doc;
    }

    // Finds the document's group of this subtype or adds it, so that repeated calls for one
    // document fill a single group instead of making a second "Images" or "Fonts".
    static KSDocFileRef group(const KSDocFileRef &doc, int32_t subType)
    {
        for (const KSDocFileRef &child : doc->children()) {
            if (child->isGroup() && child->docSubType() == subType)
                return child;
        }
        // Whatever is not the images group is named "Fonts", so callers should pass one of the two
        // group subtypes.
        KSDocFileRef g = KSDocFile::docFileWithPath(subType == KSDocSubTypeImagesGroup ? QStringLiteral("Images")
                                                                                        : QStringLiteral("Fonts"),
                                                    KSDocTypeGroup, subType);
        doc->addChild(g);
        return g;
    }

    // An image entry under the document; a relative path that is not created stays missing.
    KSDocFileRef image(const KSDocFileRef &doc, const QString &relative, int size = 100, bool create = true)
    {
        // With create false the size is ignored and the entry points at a path where this helper
        // writes nothing.
        const QString full = create ? file(relative, size) : path(relative);
        // No subtype is passed, so tests that expect a TIFF, JPEG, Photoshop or EPS subtype depend
        // on it being worked out from the file name; the content is only filler.
        KSDocFileRef img = KSDocFile::docFileWithPath(full, KSDocTypeImage);
        img->setNeedsScan(false);
        group(doc, KSDocSubTypeImagesGroup)->addChild(img);
        return img;
    }

    // A font entry; printerRelative empty: none; printerExists false: a path where nothing is.
    KSDocFileRef font(const KSDocFileRef &doc, const QString &name, const QString &relative, int32_t subType,
                      const QString &printerRelative = QString(), bool printerExists = true, int size = 100)
    {
        // The entry is made with the font's own name and gets the path of its font file
        // afterwards. That is how two faces, such as "Sans-Bold" and "Sans-Light", can be separate
        // entries that share one file.
        KSDocFileRef f = KSDocFile::docFileWithPath(name, KSDocTypeFont, subType);
        // A file already on disk is used as it is, so a second font on the same path does not
        // rewrite it and its size argument has no effect.
        f->setPath(QFile::exists(path(relative)) ? path(relative) : file(relative, size));
        if (!printerRelative.isEmpty()) {
            // The printer-font file gets 1000 bytes, unlike the default 100 of the others, so a
            // size taken from the wrong file shows up in a comparison. With printerExists false
            // nothing is written, but a file already at that path stays there.
            const QString printer = printerExists && !QFile::exists(path(printerRelative)) ? file(printerRelative, 1000)
                                                                                          : path(printerRelative);
            // Left unset when no printer path is given, which keeps "not given" apart from "given,
            // but nothing is there".
            f->setAttribute(printer, KSAttrKeyPrinterFontPath);
        }
        group(doc, KSDocSubTypeFontsGroup)->addChild(f);
        return f;
    }

    // The usual way for a test to run a pass. The scan takes no folder names here, so documents
    // are checked against the standard ones; a test that needs other names must call the scan
    // itself.
    CollectionTree::Update rebuild()
    {
        // Must come first: the scan sets the status levels, and the tree leaves entries out
        // according to them. In the other order the tree would work with the levels of the
        // previous pass.
        scanDocFilesForErrors(docFiles);
        return tree.rebuild(docFiles);
    }

    // Keeps the children in their stored order, so comparing the result with a list checks the
    // sorting as well as the content.
    static QStringList names(const KSDocFileRef &group)
    {
        QStringList result;
        for (const KSDocFileRef &child : group->children())
            result.append(child->name());
        return result;
    }

    // Compares owners without regard to order. Equal sizes plus every expected entry being found
    // also rules out repeated owners, as long as the expected list holds no entry twice: owners
    // {a, a} fail against {a} by size and against {a, b} because b is not found.
    static bool ownedBy(const KSDocFileRef &child, const KSDocFileList &expected)
    {
        const KSDocFileList owners = child->owners();
        return owners.size() == expected.size()
            && std::all_of(expected.begin(), expected.end(), [&](const KSDocFileRef &e) {
                   return std::find(owners.begin(), owners.end(), e) != owners.end();
               });
    }

    // The input of every pass, in document order. Tests may reorder, shorten or clear it between
    // passes.
    KSDocFileList docFiles;
    // Kept across the passes of a test, since what enters a group and which groups are to be
    // expanded depends on what the tree held before.
    CollectionTree tree;
};

// The three groups exist from the start, but a group without children is not listed in collFiles.
// The tests on it here are therefore made through the accessors.
TEST_F(TreeTest, EmptyListLeavesEmptyGroupsAndADisabledCollect)
{
    const CollectionTree::Update update = rebuild();
    EXPECT_TRUE(tree.collFiles().empty());
    EXPECT_EQ(tree.documentsGroup()->name(), QStringLiteral("Documents"));
    EXPECT_EQ(tree.imagesGroup()->docSubType(), KSDocSubTypeImagesGroup);
    EXPECT_EQ(tree.fontsGroup()->docType(), KSDocTypeGroup);
    EXPECT_EQ(update.footerText, QStringLiteral("0 KB (Zero document files) to be collected."));
    // With no document to collect there is nothing to start, and with fewer than two documents
    // there is nothing to collect separately.
    EXPECT_FALSE(update.collectEnabled);
    EXPECT_TRUE(update.collectSeparatelyHidden);
    EXPECT_TRUE(tree.allCollectionFilesOfDocType(KSDocTypeDocument).empty());
}

// Two entries with the same path are one file to copy, whatever names their documents give them.
// The collected entry keeps both as owners, so it can be traced back to each document.
TEST_F(TreeTest, SharedImageIsOneChildWithTwoOwnersCountedOnce)
{
    const KSDocFileRef a = document(QStringLiteral("a.ai"), 2048);
    const KSDocFileRef b = document(QStringLiteral("b.ai"), 2048);
    const KSDocFileRef inA = image(a, QStringLiteral("art/logo.tif"), 4096);
    // The same file under the name the other document gives it: still one file to copy.
    const KSDocFileRef inB = KSDocFile::docFileWithPath(inA->path(), KSDocTypeImage);
    // A different display name on the same path shows that the match is made by path and not by
    // name.
    inB->setName(QStringLiteral("Logo as placed"));
    group(b, KSDocSubTypeImagesGroup)->addChild(inB);

    const CollectionTree::Update update = rebuild();
    ASSERT_EQ(tree.collFiles().size(), 2u);
    EXPECT_EQ(tree.collFiles()[0], tree.documentsGroup());
    EXPECT_EQ(tree.collFiles()[1], tree.imagesGroup());
    ASSERT_EQ(tree.imagesGroup()->numberOfChildren(), 1);
    ASSERT_EQ(tree.documentsGroup()->numberOfChildren(), 2);
    const KSDocFileRef shared = tree.imagesGroup()->children()[0];
    EXPECT_NE(shared, inA); // a copy, not the document-tree entry
    EXPECT_TRUE(ownedBy(shared, {inA, inB}));
    EXPECT_TRUE(ownedBy(tree.documentsGroup()->children()[0], {a}));
    // 2048 + 2048 + 4096 = 8192 bytes, which the footer shows as "8 KB". Counting the image once
    // for each document would give 12288 bytes and "12 KB".
    EXPECT_EQ(tree.totalCollSize(), 2048u + 2048u + 4096u);
    EXPECT_EQ(update.footerText, QStringLiteral("8 KB (2 document, 1 image files) to be collected."));
    EXPECT_TRUE(update.collectEnabled);
    // Two collected documents are enough for the choice to be offered; with one or none it is
    // hidden.
    EXPECT_FALSE(update.collectSeparatelyHidden);
    // Both groups were empty before this pass, so both are reported as newly entered and the
    // window can expand them once.
    EXPECT_EQ(update.groupsToExpand, (KSDocFileList{tree.documentsGroup(), tree.imagesGroup()}));
    // With the choice on offer, the answer follows the flag passed in.
    EXPECT_TRUE(tree.shouldCollectSeparately(true));
    EXPECT_FALSE(tree.shouldCollectSeparately(false));

    // Nothing changed: no group enters again, nothing is added twice.
    const CollectionTree::Update again = rebuild();
    EXPECT_TRUE(again.groupsToExpand.empty());
    EXPECT_EQ(tree.imagesGroup()->numberOfChildren(), 1);
    EXPECT_EQ(tree.totalCollSize(), 8192u);
}

// Reaches the same entries by several routes and checks that owners do not pile up, neither within
// a pass nor from one pass to the next.
TEST_F(TreeTest, AnEntryListedTwiceOwnsEachOfItsCopiesOnce)
{
    const KSDocFileRef a = document(QStringLiteral("a.ai"));
    const KSDocFileRef b = document(QStringLiteral("b.ai"));
    const KSDocFileRef logo = image(a, QStringLiteral("art/logo.tif"));
    const KSDocFileRef photo = image(b, QStringLiteral("art/photo.tif"));
    const KSDocFileRef type1 = font(a, QStringLiteral("Garamond"), QStringLiteral("fonts/Garamond.suit"),
                                    KSDocSubTypeType1Font, QStringLiteral("fonts/GaramPS"));
    const KSDocFileRef sans = font(b, QStringLiteral("Sans"), QStringLiteral("fonts/Sans.ttf"), KSDocSubTypeTrueTypeFont);
    // The same entries under the other document too, the first document listed twice, and the
    // second met again only after the first's entries were.
    group(b, KSDocSubTypeImagesGroup)->addChild(logo, false);
    group(b, KSDocSubTypeFontsGroup)->addChild(type1, false);
    // The list is now a, b, a. The entries of a are met directly, again through the groups of b,
    // and once more at the end.
    docFiles.push_back(a);

    // The first round sees a, b, a and the second a, b, because each round drops the last document
    // when it is done. Both must give the same groups with the same owners, although the tree
    // still holds the copies of the first round.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        rebuild();
        ASSERT_EQ(tree.documentsGroup()->numberOfChildren(), 2);
        for (const KSDocFileRef &copy : tree.documentsGroup()->children())
            EXPECT_EQ(copy->numberOfOwners(), 1);
        ASSERT_EQ(names(tree.imagesGroup()), (QStringList{QStringLiteral("logo.tif"), QStringLiteral("photo.tif")}));
        EXPECT_TRUE(ownedBy(tree.imagesGroup()->children()[0], {logo}));
        EXPECT_TRUE(ownedBy(tree.imagesGroup()->children()[1], {photo}));
        // The Type 1 font gives two copies, its font file and its printer-font file.
        // "Garamond.suit" sorts before "GaramPS" because "o" comes before "p" with case ignored;
        // by plain character codes the capital "P" would come first.
        ASSERT_EQ(names(tree.fontsGroup()),
                  (QStringList{QStringLiteral("Garamond.suit"), QStringLiteral("GaramPS"), QStringLiteral("Sans.ttf")}));
        EXPECT_TRUE(ownedBy(tree.fontsGroup()->children()[0], {type1}));
        EXPECT_TRUE(ownedBy(tree.fontsGroup()->children()[1], {type1}));
        EXPECT_TRUE(ownedBy(tree.fontsGroup()->children()[2], {sans}));
        // Checks the owner count again over each whole group, with the name of the copy in the
        // failure message.
        for (const KSDocFileRef &group : {tree.imagesGroup(), tree.fontsGroup()}) {
            for (const KSDocFileRef &copy : group->children())
                EXPECT_EQ(copy->numberOfOwners(), 1) << copy->name().toStdString();
        }
        // The document listed once: the same tree.
        docFiles.pop_back();
    }
}

// Covers how font entries turn into files: several fonts can share a file, and one Type 1 font can
// bring two. The collected children stand for files, so they are told apart by path and not by
// font name.
TEST_F(TreeTest, FontFilesAndPrinterFontFiles)
{
    const KSDocFileRef doc = document(QStringLiteral("poster.ai"));
    // Two faces in one font file: one font-file entry.
    const KSDocFileRef bold = font(doc, QStringLiteral("Sans-Bold"), QStringLiteral("fonts/Sans.ttc"), KSDocSubTypeTrueTypeFont);
    const KSDocFileRef light = font(doc, QStringLiteral("Sans-Light"), QStringLiteral("fonts/Sans.ttc"), KSDocSubTypeTrueTypeFont);
    // Two Type 1 fonts sharing one printer-font file: one printer-font entry owned by both.
    const KSDocFileRef t1a = font(doc, QStringLiteral("Garamond"), QStringLiteral("fonts/Garamond.suit"),
                                  KSDocSubTypeType1Font, QStringLiteral("fonts/GaramPS"));
    // Shares both of its files with the font before it, so the pair adds two children to the fonts
    // group and not four.
    const KSDocFileRef t1b = font(doc, QStringLiteral("Garamond-Italic"), QStringLiteral("fonts/Garamond.suit"),
                                  KSDocSubTypeType1Font, QStringLiteral("fonts/GaramPS"));
    // Type 1 fonts whose printer-font file is not there, or not given: no printer-font entry.
    font(doc, QStringLiteral("Lost"), QStringLiteral("fonts/Lost.suit"), KSDocSubTypeType1Font,
         QStringLiteral("fonts/LostPS"), false);
    font(doc, QStringLiteral("Bare"), QStringLiteral("fonts/Bare.pfb"), KSDocSubTypeType1Font);
    // A printer-font path that is the font file itself brings nothing more.
    font(doc, QStringLiteral("Self"), QStringLiteral("fonts/Self.pfa"), KSDocSubTypeType1Font, QStringLiteral("fonts/Self.pfa"));

    // Repeated passes over unchanged entries must neither add a child again nor lose one. The
    // printer-font copies are the ones to watch, since their path comes from an attribute and not
    // from the path of the font entry.
    for (int round = 0; round < 3; ++round) {
        rebuild();
        ASSERT_EQ(names(tree.fontsGroup()),
                  (QStringList{QStringLiteral("Bare.pfb"), QStringLiteral("Garamond.suit"), QStringLiteral("GaramPS"),
                               QStringLiteral("Lost.suit"), QStringLiteral("Sans.ttc"), QStringLiteral("Self.pfa")}))
            << "round " << round;
    }
    // Gives a null reference for an unknown name. The list comparison above ends the test on a
    // mismatch, so the names looked up below are known to be there when the result is used.
    const auto child = [&](const QString &name) {
        for (const KSDocFileRef &c : tree.fontsGroup()->children()) {
            if (c->name() == name)
                return c;
        }
        return KSDocFileRef();
    };
    const KSDocFileRef sans = child(QStringLiteral("Sans.ttc"));
    EXPECT_EQ(sans->docSubType(), KSDocSubTypeFontFile);
    EXPECT_TRUE(ownedBy(sans, {bold, light}));
    const KSDocFileRef suitcase = child(QStringLiteral("Garamond.suit"));
    EXPECT_EQ(suitcase->docSubType(), KSDocSubTypeFontFile);
    // The copy stands for the font file alone; the printer-font file has a child of its own, so
    // the path is not carried along here.
    EXPECT_FALSE(suitcase->attributeForKey(KSAttrKeyPrinterFontPath).isValid());
    const KSDocFileRef printer = child(QStringLiteral("GaramPS"));
    EXPECT_EQ(printer->docSubType(), KSDocSubTypePrinterFontFile);
    EXPECT_EQ(printer->path(), path(QStringLiteral("fonts/GaramPS")));
    EXPECT_EQ(printer->fileSize().toULongLong(), 1000u); // the printer-font file's own size
    EXPECT_TRUE(ownedBy(printer, {t1a, t1b}));
    EXPECT_EQ(printer->subType(), localizedDocSubTypeName(KSDocTypeFont, KSDocSubTypePrinterFontFile));
    // The document is 100 bytes, the five font files Bare, Garamond, Lost, Sans and Self are 100
    // each, and the one printer-font file is 1000, which makes 1600. Shared files count once.
    EXPECT_EQ(tree.totalCollSize(), 100u + 5 * 100u + 1000u);
}

// An EPS image can have groups of its own, just like a document, and the walk goes down into them.
TEST_F(TreeTest, FilesPlacedInsidePlacedEPSImagesAreCollectedToo)
{
    const KSDocFileRef doc = document(QStringLiteral("a.ai"));
    const KSDocFileRef eps = image(doc, QStringLiteral("art/Badge.eps"));
    const KSDocFileRef inner = KSDocFile::docFileWithPath(QStringLiteral("Fonts"), KSDocTypeGroup, KSDocSubTypeFontsGroup);
    eps->addChild(inner);
    KSDocFileRef f = KSDocFile::docFileWithPath(QStringLiteral("Serif"), KSDocTypeFont, KSDocSubTypeOpenTypeFont);
    f->setPath(file(QStringLiteral("fonts/Serif.otf")));
    inner->addChild(f);
    rebuild();
    EXPECT_EQ(names(tree.imagesGroup()), QStringList{QStringLiteral("Badge.eps")});
    ASSERT_EQ(names(tree.fontsGroup()), QStringList{QStringLiteral("Serif.otf")});
    // The owner is the font entry inside the image, not the image or the document above it.
    EXPECT_TRUE(ownedBy(tree.fontsGroup()->children()[0], {f}));

    eps->setShouldCollect(false); // unticking the image takes its fonts along
    rebuild();
    EXPECT_TRUE(tree.fontsGroup()->children().empty());
    // The images group lost its one child and the fonts group lost the font below that image, so
    // both leave the list.
    EXPECT_EQ(tree.collFiles(), KSDocFileList{tree.documentsGroup()});
}

// Follows groups as they empty and fill again, and checks that the order of groups is fixed and
// not the order of their arrival.
TEST_F(TreeTest, UntickingADocumentTakesItsFilesOutAndRetickingPutsImagesBackInTheMiddle)
{
    const KSDocFileRef a = document(QStringLiteral("a.ai"));
    const KSDocFileRef b = document(QStringLiteral("b.ai"));
    image(a, QStringLiteral("onlyA.tif"));
    font(a, QStringLiteral("F"), QStringLiteral("F.otf"), KSDocSubTypeOpenTypeFont);
    font(b, QStringLiteral("G"), QStringLiteral("G.otf"), KSDocSubTypeOpenTypeFont);
    rebuild();
    ASSERT_EQ(tree.collFiles().size(), 3u);

    a->setShouldCollect(false);
    CollectionTree::Update update = rebuild();
    // "onlyA.tif" was the single image, so its group goes; the fonts group stays because G.otf
    // belongs to the other document.
    EXPECT_EQ(tree.collFiles(), (KSDocFileList{tree.documentsGroup(), tree.fontsGroup()}));
    EXPECT_EQ(names(tree.documentsGroup()), QStringList{QStringLiteral("b.ai")});
    EXPECT_EQ(names(tree.fontsGroup()), QStringList{QStringLiteral("G.otf")});
    // b.ai and G.otf have 100 bytes each, and 200 bytes round down to "0 KB".
    EXPECT_EQ(update.footerText, QStringLiteral("0 KB (1 document, 1 font files) to be collected."));
    EXPECT_TRUE(update.collectSeparatelyHidden);

    a->setShouldCollect(true);
    update = rebuild();
    EXPECT_EQ(tree.collFiles(), (KSDocFileList{tree.documentsGroup(), tree.imagesGroup(), tree.fontsGroup()}));
    // The documents and fonts groups never became empty, so the images group is the one that
    // enters anew.
    EXPECT_EQ(update.groupsToExpand, KSDocFileList{tree.imagesGroup()});

    b->setShouldCollect(false);
    a->setShouldCollect(false);
    update = rebuild();
    EXPECT_TRUE(tree.collFiles().empty());
    EXPECT_FALSE(update.collectEnabled);
}

// Puts the reasons for leaving an entry out side by side with entries that stay: a missing file,
// an unticked image, and an image whose document is itself missing.
TEST_F(TreeTest, EntriesThatCannotBeCollectedStayOut)
{
    const KSDocFileRef doc = document(QStringLiteral("a.ai"));
    image(doc, QStringLiteral("gone.tif"), 100, false); // missing: level 33
    const KSDocFileRef unticked = image(doc, QStringLiteral("skip.tif"));
    unticked->setShouldCollect(false);
    image(doc, QStringLiteral("keep.tif"));
    // Made by hand because the document helper would create the file.
    const KSDocFileRef missingDoc = KSDocFile::docFileWithPath(path(QStringLiteral("lost.ai")), KSDocTypeDocument);
    missingDoc->setNeedsScan(false);
    // This image does exist on disk and is ticked; it stays out because the document it hangs
    // under cannot be collected.
    image(missingDoc, QStringLiteral("ofLost.tif"));
    docFiles.push_back(missingDoc);
    const KSDocFileRef needsScan = document(QStringLiteral("fresh.ai"));
    needsScan->setNeedsScan(true); // a notice, not an error: still collected

    rebuild();
    EXPECT_EQ(missingDoc->statusLevel(), KSStatusLevelMissing);
    EXPECT_EQ(needsScan->statusLevel(), KSStatusLevelNeedsScan);
    EXPECT_EQ(names(tree.documentsGroup()), (QStringList{QStringLiteral("a.ai"), QStringLiteral("fresh.ai")}));
    EXPECT_EQ(names(tree.imagesGroup()), QStringList{QStringLiteral("keep.tif")});
}

// Choosing another sort order does not reorder the groups by itself. It takes effect in the next
// pass that adds a child.
TEST_F(TreeTest, GroupsAreSortedOnlyWhenTheyGainAChild)
{
    const KSDocFileRef doc = document(QStringLiteral("a.ai"));
    image(doc, QStringLiteral("b.tif"), 10);
    image(doc, QStringLiteral("a.tif"), 30);
    rebuild();
    EXPECT_EQ(names(tree.imagesGroup()), (QStringList{QStringLiteral("a.tif"), QStringLiteral("b.tif")}));

    tree.setCollSortBy(SortByFileSize);
    rebuild(); // nothing new: the order stays
    EXPECT_EQ(names(tree.imagesGroup()), (QStringList{QStringLiteral("a.tif"), QStringLiteral("b.tif")}));

    image(doc, QStringLiteral("c.tif"), 20);
    rebuild(); // a new child: sorted by size, larger first
    // The sizes are 30, 20 and 10 bytes, which gives a, c, b. By name the new child would have
    // come last.
    EXPECT_EQ(names(tree.imagesGroup()), (QStringList{QStringLiteral("a.tif"), QStringLiteral("c.tif"), QStringLiteral("b.tif")}));
}

// Copies of many kinds and subkinds in one rebuild each store the names of their own.
TEST_F(TreeTest, CopiesStoreTheNamesOfTheirOwnKindAndSubkind)
{
    const KSDocFileRef a = document(QStringLiteral("a.ai"));
    const KSDocFileRef b = document(QStringLiteral("b.pdf"));
    image(a, QStringLiteral("x.tif"));
    image(a, QStringLiteral("y.jpg"));
    image(b, QStringLiteral("z.psd"));
    image(b, QStringLiteral("w.tif"));
    // A Type 1 font with both files brings two copies of different subtypes from a single entry.
    font(a, QStringLiteral("Serif"), QStringLiteral("Serif.suit"), KSDocSubTypeType1Font, QStringLiteral("SeriPS"));
    font(b, QStringLiteral("Sans"), QStringLiteral("Sans.otf"), KSDocSubTypeOpenTypeFont);
    rebuild();
    QSet<QString> subTypes;
    for (const KSDocFileRef &group : {tree.documentsGroup(), tree.imagesGroup(), tree.fontsGroup()}) {
        for (const KSDocFileRef &copy : group->children()) {
            SCOPED_TRACE(copy->name().toStdString());
            // The stored text must match the copy's own type, not that of the entry it came from
            // or of the copy made just before it.
            EXPECT_EQ(copy->attributeForKey(KSAttrKeyType).toString(), localizedDocTypeName(copy->docType()));
            EXPECT_EQ(copy->attributeForKey(KSAttrKeySubType).toString(),
                      localizedDocSubTypeName(copy->docType(), copy->docSubType()));
            subTypes.insert(copy->attributeForKey(KSAttrKeySubType).toString());
        }
    }
    // Nine copies share seven subtype names: x.tif and w.tif are both TIFF images, and Serif.suit
    // and Sans.otf are both plain font files, although one font is Type 1 and the other OpenType.
    const QSet<QString> expected{
        localizedDocSubTypeName(KSDocTypeDocument, KSDocSubTypeIllustratorDocument),
        localizedDocSubTypeName(KSDocTypeDocument, KSDocSubTypePDFDocument),
        localizedDocSubTypeName(KSDocTypeImage, KSDocSubTypeTIFFImage),
        localizedDocSubTypeName(KSDocTypeImage, KSDocSubTypeJPEGImage),
        localizedDocSubTypeName(KSDocTypeImage, KSDocSubTypePhotoshopImage),
        localizedDocSubTypeName(KSDocTypeFont, KSDocSubTypeFontFile),
        localizedDocSubTypeName(KSDocTypeFont, KSDocSubTypePrinterFontFile),
    };
    EXPECT_EQ(subTypes, expected);
}

TEST_F(TreeTest, AllCollectionFilesOfAKindAreDistinct)
{
    const KSDocFileRef a = document(QStringLiteral("a.ai"));
    image(a, QStringLiteral("x.tif"));
    image(a, QStringLiteral("y.tif"));
    rebuild();
    EXPECT_EQ(tree.allCollectionFilesOfDocType(KSDocTypeImage).size(), 2u);
    // The groups in use are counted, here documents and images; the empty fonts group is not.
    EXPECT_EQ(tree.allCollectionFilesOfDocType(KSDocTypeGroup).size(), 2u);
    EXPECT_TRUE(tree.allCollectionFilesOfDocType(KSDocTypeFont).empty());
    // Counting as far as asked answers as the list does.
    for (const int32_t kind : {KSDocTypeDocument, KSDocTypeImage, KSDocTypeFont, KSDocTypeGroup}) {
        const size_t listed = tree.allCollectionFilesOfDocType(kind).size();
        // The lists hold 1 document, 2 images, 0 fonts and 2 groups, so counts from 0 to 3 lie
        // below, at and above the different sizes. A count of 0 is met even by an empty list.
        for (size_t count = 0; count <= 3; ++count)
            EXPECT_EQ(tree.holdsCollectionFilesOfDocType(kind, count), listed >= count) << kind << " " << count;
    }
}

// --- Duplicate file names ------------------------------------------------------------------------

TEST_F(TreeTest, SameNamedImagesInTwoFoldersMarkTheEarlierWithoutUntickingIt)
{
    const KSDocFileRef a = document(QStringLiteral("a.ai"));
    const KSDocFileRef b = document(QStringLiteral("b.ai"));
    const KSDocFileRef inA = image(a, QStringLiteral("one/Logo.tif"));
    const KSDocFileRef inB = image(b, QStringLiteral("two/logo.TIF")); // differs only in case

    rebuild();
    EXPECT_EQ(inA->statusLevel(), KSStatusLevelDuplicateFilename);
    EXPECT_EQ(inA->statusMessage(), QStringLiteral("Duplicate filename."));
    EXPECT_TRUE(inA->wantsCollect()); // the user's tick stays
    // The tick and the outcome are kept apart: wantsCollect is the user's choice, while
    // shouldCollect also takes the status level into account. That is why the image can come back
    // later without being ticked again.
    EXPECT_FALSE(inA->shouldCollect());
    EXPECT_EQ(inB->statusLevel(), KSStatusLevelOK);
    EXPECT_EQ(a->statusLevel(), KSStatusLevelErroredChildren); // the document shows it at once
    EXPECT_EQ(names(tree.imagesGroup()), QStringList{QStringLiteral("logo.TIF")});

    // The collision goes away: the image is collected again.
    b->setShouldCollect(false);
    rebuild();
    EXPECT_EQ(inA->statusLevel(), KSStatusLevelOK);
    EXPECT_EQ(a->statusLevel(), KSStatusLevelOK);
    EXPECT_EQ(names(tree.imagesGroup()), QStringList{QStringLiteral("Logo.tif")});
}

struct CollisionCase {
    const char *label;
    const char *first;  // relative path of the entry in document A
    const char *second; // relative path of the entry in document B
    // Concerns the entry of document A. The later entry, in document B, is expected to be OK in
    // each row.
    bool collides;
};

void PrintTo(const CollisionCase &c, std::ostream *os)
{
    *os << c.label;
}

// Joins the temporary-folder fixture with the parameter interface, so every row of the table gets
// a fresh folder, document list and tree.
class ImageNameCollision : public TreeTest, public ::testing::WithParamInterface<CollisionCase> {};

// Puts one image in each of two documents, so the first one can lose its name and the second one
// keeps it.
TEST_P(ImageNameCollision, ComparesFileNamesWithoutCase)
{
    const CollisionCase &c = GetParam();
    const KSDocFileRef a = document(QStringLiteral("a.ai"));
    const KSDocFileRef b = document(QStringLiteral("b.ai"));
    const KSDocFileRef first = image(a, QString::fromUtf8(c.first));
    const KSDocFileRef second = image(b, QString::fromUtf8(c.second));
    rebuild();
    EXPECT_EQ(first->statusLevel(), c.collides ? KSStatusLevelDuplicateFilename : KSStatusLevelOK);
    EXPECT_EQ(second->statusLevel(), KSStatusLevelOK);
}

// The same path twice is one file and no collision; otherwise the last path component decides,
// extension included. Composed and decomposed accents are equal, and the Kelvin sign meets "k",
// but a fullwidth letter stays apart from its ASCII one. The punctuation rows guard the ASCII case
// change: "@" (0x40) and "`" (0x60) differ by 0x20 just as "A" and "a" do, so flipping that bit
// for every character would wrongly join them. The pairs lie in different folders, so they remain
// two files even where the file system ignores case.
INSTANTIATE_TEST_SUITE_P(Table, ImageNameCollision,
                         ::testing::Values(CollisionCase{"samePath", "p/x.tif", "p/x.tif", false},
                                           CollisionCase{"differentNames", "p/x.tif", "q/y.tif", false},
                                           CollisionCase{"sameName", "p/x.tif", "q/x.tif", true},
                                           CollisionCase{"caseOnly", "p/Photo.JPG", "q/photo.jpg", true},
                                           CollisionCase{"composedAndDecomposed", "p/caf\xC3\xA9.tif", "q/cafe\xCC\x81.tif", true},
                                           CollisionCase{"extensionDiffers", "p/x.tif", "q/x.tiff", false},
                                           // ASCII names take a shorter road to their key: names on
                                           // either side of it must meet as before.
                                           CollisionCase{"decomposedUpperAndComposed", "p/CAFE\xCC\x81.tif", "q/caf\xC3\xA9.tif", true},
                                           CollisionCase{"nonAsciiCaseOnly", "p/\xC3\x84RGER.tif", "q/\xC3\xA4rger.tif", true},
                                           CollisionCase{"kelvinSignAndK", "p/\xE2\x84\xAA.tif", "q/k.tif", true},
                                           CollisionCase{"fullwidthAndAscii", "p/\xEF\xBC\xA1.tif", "q/a.tif", false},
                                           CollisionCase{"asciiNameInNonAsciiFolder", "\xC3\xBC/Logo.tif", "q/logo.tif", true},
                                           CollisionCase{"punctuationBesideTheLetters", "p/@[.tif", "q/`{.tif", false},
                                           CollisionCase{"punctuationAndCase", "p/@[X]_`.TIF", "q/@[x]_`.tif", true},
                                           CollisionCase{"doubledSlash", "p//Logo.tif", "q/logo.tif", true},
                                           CollisionCase{"parentStep", "p/../r/Logo.tif", "q/LOGO.tif", true}),
                         [](const ::testing::TestParamInfo<CollisionCase> &p) { return std::string(p.param.label); });

// Documents and images are checked in separate name spaces. The rule for who keeps a name differs
// too: among documents the first one stays, while among images the last one does.
TEST_F(TreeTest, ImagesOnlyCollideWithImagesAndDocumentsWithDocuments)
{
    const KSDocFileRef a = document(QStringLiteral("one/Poster.ai"));
    // Differs from its document's name in case alone, yet does not collide, because it is compared
    // with images and not with documents.
    const KSDocFileRef imageNamedLikeDocument = image(a, QStringLiteral("art/poster.ai"));
    const KSDocFileRef later = document(QStringLiteral("two/POSTER.ai"));
    const KSDocFileRef ofLater = image(later, QStringLiteral("art2/inLater.tif"));
    rebuild();
    EXPECT_EQ(imageNamedLikeDocument->statusLevel(), KSStatusLevelOK);
    EXPECT_EQ(a->statusLevel(), KSStatusLevelOK); // the first document stays
    EXPECT_EQ(later->statusLevel(), KSStatusLevelDuplicateFilename);
    EXPECT_TRUE(later->wantsCollect());
    // The mark on the document does not reach down into the ticks of its entries; they are kept
    // out by the document's state alone.
    EXPECT_TRUE(ofLater->wantsCollect());
    EXPECT_EQ(names(tree.documentsGroup()), QStringList{QStringLiteral("Poster.ai")});
    // The marked document's files stay out with it.
    EXPECT_EQ(names(tree.imagesGroup()), QStringList{QStringLiteral("poster.ai")});

    // Frees the name "Poster.ai", so the later document returns with its image, while the image of
    // the first document leaves with it.
    a->setShouldCollect(false);
    rebuild();
    EXPECT_EQ(later->statusLevel(), KSStatusLevelOK);
    EXPECT_EQ(names(tree.documentsGroup()), QStringList{QStringLiteral("POSTER.ai")});
    EXPECT_EQ(names(tree.imagesGroup()), QStringList{QStringLiteral("inLater.tif")});
}

// Font files and printer-font files share one set of names, so either kind can collide with the
// other.
TEST_F(TreeTest, FontFilesAndPrinterFontFilesCollideInTheFontsFolder)
{
    const KSDocFileRef a = document(QStringLiteral("a.ai"));
    const KSDocFileRef b = document(QStringLiteral("b.ai"));
    // A font file named like the other's, only the case differs.
    const KSDocFileRef early = font(a, QStringLiteral("Sans"), QStringLiteral("one/Sans.otf"), KSDocSubTypeOpenTypeFont);
    const KSDocFileRef late = font(b, QStringLiteral("Sans"), QStringLiteral("two/SANS.otf"), KSDocSubTypeOpenTypeFont);
    // A printer-font file named like a font file of another folder.
    const KSDocFileRef t1 = font(a, QStringLiteral("Serif"), QStringLiteral("one/Serif.suit"), KSDocSubTypeType1Font,
                                 QStringLiteral("one/SeriPS"));
    // Its file is called "SeriPS" like the printer-font file of the Type 1 font above, but lies in
    // another folder. As the later claim it keeps the name.
    const KSDocFileRef plain = font(b, QStringLiteral("SeriPS"), QStringLiteral("three/SeriPS"), KSDocSubTypeTrueTypeFont);
    // One font file used by two documents is no collision.
    const KSDocFileRef shared1 = font(a, QStringLiteral("Mono"), QStringLiteral("one/Mono.ttf"), KSDocSubTypeTrueTypeFont);
    const KSDocFileRef shared2 = font(b, QStringLiteral("Mono"), QStringLiteral("one/Mono.ttf"), KSDocSubTypeTrueTypeFont);

    rebuild();
    EXPECT_EQ(early->statusLevel(), KSStatusLevelDuplicateFilename);
    EXPECT_EQ(late->statusLevel(), KSStatusLevelOK);
    // Losing the printer-font name marks the whole font, so "Serif.suit" is missing from the list
    // below although nothing else is called that.
    EXPECT_EQ(t1->statusLevel(), KSStatusLevelDuplicateFilename);
    EXPECT_EQ(plain->statusLevel(), KSStatusLevelOK);
    EXPECT_EQ(shared1->statusLevel(), KSStatusLevelOK);
    EXPECT_EQ(shared2->statusLevel(), KSStatusLevelOK);
    ASSERT_EQ(names(tree.fontsGroup()),
              (QStringList{QStringLiteral("Mono.ttf"), QStringLiteral("SANS.otf"), QStringLiteral("SeriPS")}));
    // The name alone would fit both files; the path shows that the one from the later document was
    // taken.
    EXPECT_EQ(tree.fontsGroup()->children()[2]->path(), path(QStringLiteral("three/SeriPS")));
}

// Fonts that thousands of documents share carry one path text read once from the file; the name
// that text claims is the one its path claims, whichever side of a collision it is on.
TEST_F(TreeTest, FontsSharingOnePathTextClaimTheirNameLikeAnyPath)
{
    // Runs both orders, as the last claim wins: the group of sharing fonts must lose together in
    // one and win together in the other.
    for (const bool sharedFirst : {true, false}) {
        SCOPED_TRACE(sharedFirst ? "shared font first" : "shared font last");
        docFiles.clear();
        const QString shared = file(QStringLiteral("one/Sans.otf"));
        const QString other = file(QStringLiteral("two/SANS.otf"));
        KSDocFileList sharing;
        KSDocFileRef alone;
        // Sets the path directly instead of using the font helper, which would build a new string
        // for each call. Copies of a QString share their text until one is changed, and this test
        // depends on that sharing.
        const auto add = [&](const QString &fontPath, int index) {
            const KSDocFileRef doc = document(QStringLiteral("doc%1.ai").arg(index));
            const KSDocFileRef f = KSDocFile::docFileWithPath(QStringLiteral("Sans"), KSDocTypeFont, KSDocSubTypeOpenTypeFont);
            f->setPath(fontPath);
            group(doc, KSDocSubTypeFontsGroup)->addChild(f);
            return f;
        };
        // One of the sharing fonts has an equal path in a text of its own.
        const QString equal(shared.constData(), shared.size());
        int index = 0;
        if (!sharedFirst)
            alone = add(other, index++);
        // Four documents name the same file, three through the shared text and one through an
        // equal text of its own. All four must count as one claim, so they do not collide with
        // each other.
        for (const QString &fontPath : {shared, equal, shared, shared})
            sharing.push_back(add(fontPath, index++));
        if (sharedFirst)
            alone = add(other, index++);

        rebuild();
        // The one met last in document order stays.
        for (const KSDocFileRef &f : sharing)
            EXPECT_EQ(f->statusLevel(), sharedFirst ? KSStatusLevelDuplicateFilename : KSStatusLevelOK);
        // The lone font has the opposite outcome to the sharing ones, since its document is either
        // the last or the first.
        EXPECT_EQ(alone->statusLevel(), sharedFirst ? KSStatusLevelOK : KSStatusLevelDuplicateFilename);
        // Either the four sharing fonts fall together into one child or the lone font is left by
        // itself. The tree still holds the child of the first order when the second runs, so that
        // one must also have been replaced.
        ASSERT_EQ(tree.fontsGroup()->children().size(), 1u);
        EXPECT_EQ(tree.fontsGroup()->children()[0]->path(), sharedFirst ? other : shared);
    }
}

// A Type 1 font takes two names of the fonts folder or none: a font named like its printer-font
// file in an earlier document collides only while the Type 1 font holds that name.
TEST_F(TreeTest, AType1FontClaimsBothOfItsNamesOrNone)
{
    const struct {
        const char *what;
        const char *fontFile;
        const char *printerFile;
        const char *laterFile; // a font file of the document after the Type 1 font's
        // Whether the Type 1 font itself is expected to be marked as a duplicate.
        bool marked;
        bool earlierMarked; // the earlier document's font file "SeriPS"
        // How many children the fonts group should have. In the second row only "two/seriPS" is
        // left, in the third "serif.SUIT" and the earlier "SeriPS", and in the fourth the two Type
        // 1 files and "Other.otf".
        size_t fontFiles;
    } cases[] = {
        {"its two files named alike", "one/Serif", "two/SERIF", "three/Other.otf", true, false, 2},
        {"its printer file named like a later font", "one/Serif.suit", "one/SeriPS", "two/seriPS", true, true, 1},
        {"its font file named like a later font", "one/Serif.suit", "one/SeriPS", "two/serif.SUIT", true, false, 2},
        {"no name taken", "one/Serif.suit", "one/SeriPS", "two/Other.otf", false, true, 3},
    };
    int round = 0;
    // The document in the middle holds the Type 1 font, so its claim is weaker than the later
    // font's and stronger than the earlier one's. In the third row it loses "Serif.suit" and must
    // give up "SeriPS" as well, which leaves the earlier font unmarked. In the fourth it holds
    // both names, so the earlier font is marked.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        docFiles.clear();
        // A folder for each case keeps its files apart from those written by the cases before it.
        const QString in = QStringLiteral("case%1/").arg(round++);
        const KSDocFileRef earlier = document(in + QStringLiteral("earlier.ai"));
        const KSDocFileRef a = document(in + QStringLiteral("a.ai"));
        const KSDocFileRef b = document(in + QStringLiteral("b.ai"));
        const KSDocFileRef before = font(earlier, QStringLiteral("SeriPS"), in + QStringLiteral("zero/SeriPS"),
                                         KSDocSubTypeTrueTypeFont);
        const KSDocFileRef t1 = font(a, QStringLiteral("Serif"), in + QString::fromUtf8(c.fontFile), KSDocSubTypeType1Font,
                                     in + QString::fromUtf8(c.printerFile));
        const KSDocFileRef later = font(b, QStringLiteral("Later"), in + QString::fromUtf8(c.laterFile),
                                        KSDocSubTypeOpenTypeFont);
        rebuild();
        EXPECT_EQ(t1->statusLevel(), c.marked ? KSStatusLevelDuplicateFilename : KSStatusLevelOK);
        // The last document has the strongest claim, so its font is fine in every case.
        EXPECT_EQ(later->statusLevel(), KSStatusLevelOK);
        EXPECT_EQ(before->statusLevel(), c.earlierMarked ? KSStatusLevelDuplicateFilename : KSStatusLevelOK);
        EXPECT_EQ(tree.fontsGroup()->children().size(), c.fontFiles);
    }
}

// A placed EPS image that loses its name is met after its own placed images: those must not keep
// a name they will not be collected under.
TEST_F(TreeTest, AMarkedEPSImageClaimsNoNamesForItsPlacedImages)
{
    const KSDocFileRef a = document(QStringLiteral("a.ai"));
    const KSDocFileRef b = document(QStringLiteral("b.ai"));
    const KSDocFileRef c = document(QStringLiteral("c.ai"));
    const KSDocFileRef picture = image(a, QStringLiteral("y/Pic.tif"));
    const KSDocFileRef eps = image(b, QStringLiteral("a/Art.eps"));
    // The rest makes sense only if the name alone made this an EPS image, so the test stops here
    // otherwise.
    ASSERT_EQ(eps->docSubType(), KSDocSubTypeEPSImage);
    KSDocFileRef placedGroup = KSDocFile::docFileWithPath(QStringLiteral("Images"), KSDocTypeGroup, KSDocSubTypeImagesGroup);
    eps->addChild(placedGroup);
    // Has the same file name as the picture in the first document and comes after it, so it would
    // take the name if its image were still to be collected.
    KSDocFileRef placed = KSDocFile::docFileWithPath(file(QStringLiteral("x/Pic.tif")), KSDocTypeImage);
    placedGroup->addChild(placed);
    image(c, QStringLiteral("b/Art.eps"))->setNeedsScan(false);

    rebuild();
    EXPECT_EQ(eps->statusLevel(), KSStatusLevelDuplicateFilename);
    // The placed image is not to be collected because the EPS image above it lost its name to the
    // one in the last document.
    EXPECT_FALSE(placed->shouldCollect());
    EXPECT_EQ(picture->statusLevel(), KSStatusLevelOK);
    ASSERT_EQ(names(tree.imagesGroup()), (QStringList{QStringLiteral("Art.eps"), QStringLiteral("Pic.tif")}));
    // Both candidates are called "Pic.tif", so the path is what shows that the first document's
    // picture was collected.
    EXPECT_EQ(tree.imagesGroup()->children()[1]->path(), picture->path());
}

} // namespace

// Collected documents lie beside the folders for fonts and images, so a document with the same
// name as one of them would clash. Case is ignored, as "fonts" shows, and the whole name counts,
// so "Images.ai" is fine.
TEST_F(TreeTest, ADocumentNamedLikeACollectionFolderCollidesWithIt)
{
    const struct {
        const char *document;
        KSCollectionFolderNames folders;
        bool collides;
    } cases[] = {
        {"job/Images", {QStringLiteral("Fonts"), QStringLiteral("Images")}, true},
        {"job/fonts", {QStringLiteral("Fonts"), QStringLiteral("Images")}, true},
        {"job/Images", {QStringLiteral("Type"), QStringLiteral("Art")}, false},
        {"job/Art", {QStringLiteral("Type"), QStringLiteral("Art")}, true},
        {"job/Images.ai", {QStringLiteral("Fonts"), QStringLiteral("Images")}, false},
    };
    for (const auto &c : cases) {
        docFiles.clear();
        const KSDocFileRef doc = document(QString::fromUtf8(c.document));
        // Called directly because the rebuild helper passes no folder names. The tree is not
        // updated in this loop; the levels are all that is compared.
        scanDocFilesForErrors(docFiles, c.folders);
        EXPECT_EQ(doc->statusLevel() == KSStatusLevelDuplicateFilename, c.collides) << c.document;
        // As with other collisions, the mark leaves the user's tick alone.
        EXPECT_TRUE(doc->wantsCollect()) << c.document;
    }
    // Without names given, the folders are the standard ones.
    docFiles.clear();
    const KSDocFileRef images = document(QStringLiteral("other/Images"));
    rebuild();
    EXPECT_EQ(images->statusLevel(), KSStatusLevelDuplicateFilename);
    EXPECT_TRUE(tree.documentsGroup()->children().empty());
}

// A placed folder is one child of the images group, but its size is the sum of the files below it,
// at any depth the test sets up.
TEST_F(TreeTest, AFolderPlacedAsAnImageCountsAtItsTreesSize)
{
    const KSDocFileRef doc = document(QStringLiteral("Poster.ai"), 100);
    file(QStringLiteral("Links/Pictures.folder/a.tif"), 4000);
    file(QStringLiteral("Links/Pictures.folder/Sub/b.tif"), 6000);
    // The folder already exists, because writing the two files made it, so only its path is needed
    // here.
    KSDocFileRef folder = KSDocFile::docFileWithPath(path(QStringLiteral("Links/Pictures.folder")), KSDocTypeImage);
    folder->setNeedsScan(false);
    group(doc, KSDocSubTypeImagesGroup)->addChild(folder);
    image(doc, QStringLiteral("Links/photo.tif"), 500);
    rebuild();
    ASSERT_EQ(tree.imagesGroup()->children().size(), 2u);
    // The document has 100 bytes, the folder 4000 + 6000 = 10000 with its subfolder included, and
    // the photo 500, which makes 10600.
    EXPECT_EQ(tree.totalCollSize(), 100u + 10000u + 500u);
}

// --- What passes keep ----------------------------------------------------------------------------

TEST_F(TreeTest, EachPassSeesTheFilesAsTheyAreNow)
{
    // A pass looks at each file once; the next pass must look again.
    const KSDocFileRef a = document(QStringLiteral("a.ai"));
    const KSDocFileRef b = document(QStringLiteral("b.ai"));
    const KSDocFileRef shared = font(a, QStringLiteral("Shared"), QStringLiteral("fonts/Shared.otf"), KSDocSubTypeOpenTypeFont);
    // A second entry on the same path, so that one look at the file has to serve both within a
    // pass.
    const KSDocFileRef alsoShared = font(b, QStringLiteral("Shared"), QStringLiteral("fonts/Shared.otf"), KSDocSubTypeOpenTypeFont);
    const KSDocFileRef logo = image(a, QStringLiteral("links/logo.tif"));
    rebuild();
    ASSERT_EQ(shared->statusLevel(), KSStatusLevelOK);
    ASSERT_EQ(logo->statusLevel(), KSStatusLevelOK);

    // Changes the disk and none of the entries. A result kept from the pass before would still say
    // OK.
    ASSERT_TRUE(QFile::remove(path(QStringLiteral("fonts/Shared.otf"))));
    rebuild();
    EXPECT_EQ(shared->statusLevel(), KSStatusLevelMissing);
    EXPECT_EQ(alsoShared->statusLevel(), KSStatusLevelMissing);
    EXPECT_EQ(tree.fontsGroup()->numberOfChildren(), 0) << "a missing font is no file to collect";

    // Re-pointed at a file that is there, and back at one that is not.
    file(QStringLiteral("fonts/Moved.otf"));
    shared->setPath(path(QStringLiteral("fonts/Moved.otf")));
    logo->setPath(path(QStringLiteral("links/gone.tif")));
    rebuild();
    EXPECT_EQ(shared->statusLevel(), KSStatusLevelOK);
    // Its path was not changed, so it still points at the removed file; re-pointing one entry does
    // not affect others that had the same path.
    EXPECT_EQ(alsoShared->statusLevel(), KSStatusLevelMissing);
    EXPECT_EQ(logo->statusLevel(), KSStatusLevelMissing);
    EXPECT_EQ(names(tree.fontsGroup()), QStringList{QStringLiteral("Moved.otf")});
    EXPECT_EQ(tree.imagesGroup()->numberOfChildren(), 0);

    // The opposite change: a file appears at a path that was missing, again without any entry
    // being touched.
    file(QStringLiteral("links/gone.tif"));
    rebuild();
    EXPECT_EQ(logo->statusLevel(), KSStatusLevelOK);
    EXPECT_EQ(names(tree.imagesGroup()), QStringList{QStringLiteral("gone.tif")});
}

// A snapshot says whether earlier results may be used again. It has to give way to changes that
// can alter them, while a change in what is merely expanded must leave it standing.
TEST_F(TreeTest, ASnapshotHoldsUntilAnEntryTheListOrTheFolderNamesChange)
{
    const KSDocFileRef a = document(QStringLiteral("a.ai"));
    const KSDocFileRef b = document(QStringLiteral("b.ai"));
    const KSDocFileRef logo = image(a, QStringLiteral("logo.tif"));
    // Hides the fixture's helper of the same name inside this test.
    const KSCollectionFolderNames names{QStringLiteral("Fonts"), QStringLiteral("Images")};
    struct Case {
        const char *what;
        // The changes capture by reference and run in table order on the same entries and list, so
        // their effects add up: the image stays unticked, and the document taken out is the last
        // one after the swap. Moving a row can change what a later one does.
        std::function<void()> change;
        // Whether the snapshot is still expected to hold after the change.
        bool holds;
    };
    const std::vector<Case> cases = {
        {"nothing", [] {}, true},
        {"an image ticked off", [&] { logo->setShouldCollect(false); }, false},
        {"an image re-pointed", [&] { logo->setPath(path(QStringLiteral("elsewhere.tif"))); }, false},
        {"a document's scan state", [&] { a->setNeedsScan(true); }, false},
        {"a level set", [&] { b->setStatusLevel(KSStatusLevelMissing); }, false},
        {"an entry added below", [&] { image(b, QStringLiteral("new.tif")); }, false},
        {"an entry of another list gone", [] { (void)KSDocFile::create(); }, false},
        {"the list reordered", [&] { std::swap(docFiles[0], docFiles[1]); }, false},
        {"a document taken out", [&] { docFiles.pop_back(); }, false},
        {"expanded, which nothing is worked out from", [&] { a->setIsExpanded(!a->isExpanded()); }, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A new snapshot for each case, so that the first check sees one with nothing recorded.
        EntriesSnapshot snapshot;
        EXPECT_FALSE(snapshot.holds(docFiles, names)) << "nothing recorded yet";
        snapshot.record(docFiles, names);
        ASSERT_TRUE(snapshot.holds(docFiles, names));
        // The folder names are part of what was recorded, so one different name is enough to
        // refuse. Asking with other names must not spoil the snapshot, which the "nothing" case
        // confirms below.
        EXPECT_FALSE(snapshot.holds(docFiles, {QStringLiteral("Fonts"), QStringLiteral("Links")}));
        c.change();
        // Also false when an unrelated entry is created and dropped: the list is the same then,
        // but the snapshot gives way all the same. A refusal thus does not prove that this list
        // changed.
        EXPECT_EQ(snapshot.holds(docFiles, names), c.holds);
        // Recorded again in the changed state, so the refusal below comes from forget and not from
        // the change.
        snapshot.record(docFiles, names);
        snapshot.forget();
        EXPECT_FALSE(snapshot.holds(docFiles, names));
    }
}

// Status levels, their texts and the collect rules.

#include "ModelTestSupport.h"

#include "model/KSDocFile.h"

#include <functional>

using namespace kestora::test;

namespace {

using KSDocFileStatus = ModelFilesTest;

// Makes a group whose name follows from its subkind. The empty string at index 0 lets the subkind
// serve as the index directly; values outside 1 to 3 are named "Other" and so never reach the
// array.
KSDocFileRef group(int32_t subKind)
{
    static const char *const names[] = {"", "Documents", "Images", "Fonts"};
    return KSDocFile::docFileWithPath(QString::fromLatin1(subKind >= 1 && subKind <= 3 ? names[subKind] : "Other"),
                                      KSDocTypeGroup, subKind);
}

} // namespace

TEST_F(KSDocFileStatus, LevelsFromFileScanKindAndChildren)
{
    struct Case {
        const char *what;
        // A function instead of a finished entry, so that each file and entry is made only when
        // its case runs.
        std::function<KSDocFileRef()> make;
        int32_t level;
    };
    // A missing file outranks a pending scan: gone.ai is 33 although a new document would be 8.
    // Documents and EPS images start out needing a scan, which is why the cases for scanned files
    // clear that flag first, while a TIFF image is 0 without doing so.
    const Case cases[] = {
        {"font without a path is missing",
         [] { return KSDocFile::docFileWithPath(QStringLiteral("Futura"), KSDocTypeFont); }, 33},
        {"missing document, even when it needs a scan",
         [this] { return KSDocFile::docFileWithPath(path("gone.ai"), KSDocTypeDocument); }, 33},
        {"new Illustrator document needs a scan",
         [this] { return KSDocFile::docFileWithPath(file("new.ai"), KSDocTypeDocument); }, 8},
        {"scanned PDF document cannot be parsed reliably",
         [this] {
             auto e = KSDocFile::docFileWithPath(file("flyer.pdf"), KSDocTypeDocument);
             e->setNeedsScan(false);
             return e;
         },
         7},
        {"scanned Illustrator document is fine",
         [this] {
             auto e = KSDocFile::docFileWithPath(file("ok.ai"), KSDocTypeDocument);
             e->setNeedsScan(false);
             return e;
         },
         0},
        {"TIFF image ignores a stored needs-scan flag",
         [this] { return KSDocFile::docFileWithPath(file("pic.tif"), KSDocTypeImage); }, 0},
        {"EPS image honours it",
         [this] { return KSDocFile::docFileWithPath(file("pic.eps"), KSDocTypeImage); }, 8},
        {"duplicate-name level is replaced when all is well",
         [this] {
             // The duplicate level is stored by hand and is not kept: the update works the level
             // out again from the file, which is there, and arrives at 0.
             auto e = KSDocFile::docFileWithPath(file("dup.tif"), KSDocTypeImage);
             e->setStatusLevel(KSStatusLevelDuplicateFilename);
             return e;
         },
         0},
        {"empty group", [] { return group(KSDocSubTypeImagesGroup); }, 0},
        {"group with a child that needs a scan",
         [this] {
             auto g = group(KSDocSubTypeImagesGroup);
             auto eps = KSDocFile::docFileWithPath(file("x.eps"), KSDocTypeImage);
             eps->setStatusLevel(KSStatusLevelNeedsScan);
             g->addChild(eps);
             return g;
         },
         17},
        {"group whose child carries a notice level 7",
         [this] {
             auto g = group(KSDocSubTypeDocumentsGroup);
             auto child = KSDocFile::docFileWithPath(file("y.tif"), KSDocTypeImage);
             // A TIFF file that exists would be 0 if its level were worked out now. The group
             // still becomes 17, which shows that updateStatusLevel reads the levels stored in the
             // children and does not refresh them.
             child->setStatusLevel(KSStatusLevelCannotParse);
             g->addChild(child);
             return g;
         },
         17},
        {"entry of an unlisted kind without a file is missing",
         [] { return KSDocFile::docFileWithPath(QStringLiteral("/none/x"), 9); }, 33},
    };
    for (const Case &c : cases) {
        const KSDocFileRef e = c.make();
        e->updateStatusLevel();
        EXPECT_EQ(e->statusLevel(), c.level) << c.what;
    }
}

TEST_F(KSDocFileStatus, AnEPSImageThatNeedsAScanWarnsThroughItsGroupAndDocument)
{
    const KSDocFileRef doc = KSDocFile::docFileWithPath(file("doc.ai"), KSDocTypeDocument);
    // With its own scan done the document has nothing wrong with it, so its 17 below can come only
    // from its children.
    doc->setNeedsScan(false);
    const KSDocFileRef images = group(KSDocSubTypeImagesGroup);
    const KSDocFileRef fonts = group(KSDocSubTypeFontsGroup);
    const KSDocFileRef eps = KSDocFile::docFileWithPath(file("placed.eps"), KSDocTypeImage);
    const KSDocFileRef tif = KSDocFile::docFileWithPath(file("placed.tif"), KSDocTypeImage);
    doc->addChild(images);
    doc->addChild(fonts);
    images->addChild(eps);
    images->addChild(tif);

    // Levels have to be settled from the bottom up, as each parent depends on its children's
    // results: placed.eps becomes 8, that makes Images 17, and that in turn makes the document 17.
    // The empty Fonts group stays at 0.
    doc->updateStatusLevelWithChildren();
    EXPECT_EQ(eps->statusLevel(), 8);
    EXPECT_EQ(tif->statusLevel(), 0);
    EXPECT_EQ(images->statusLevel(), 17);
    EXPECT_EQ(fonts->statusLevel(), 0);
    EXPECT_EQ(doc->statusLevel(), 17);
    EXPECT_EQ(images->statusMessage(), QStringLiteral("One or more linked image files has errors."));
    EXPECT_EQ(images->remedyMessage(), QStringLiteral("Make sure all linked images have no errors."));

    // Once scanned, the image's level reaches the top only when asked to.
    eps->setNeedsScan(false);
    // Updates this one entry only, so the document keeps its outdated 17 until the next call.
    eps->updateStatusLevel();
    EXPECT_EQ(doc->statusLevel(), 17);
    // The level itself does not change here; passing true is what makes the group and the document
    // work out theirs again.
    eps->setStatusLevel(eps->statusLevel(), true);
    EXPECT_EQ(images->statusLevel(), 0);
    EXPECT_EQ(doc->statusLevel(), 0);
}

TEST_F(KSDocFileStatus, AFileTheScanCouldNotReadIsCannotParseUntilTheFlagIsCleared)
{
    struct Case {
        const char *what;
        const char *file; // empty: a file that isn't there
        int32_t kind;
        bool needsScan;
        bool erroredChild;
        int32_t level;
    };
    // The order of precedence is not the order of the numbers. A missing file (33) comes before a
    // pending scan (8), that before a failed read (7), and a failed read before an errored child,
    // although the child alone would give 17.
    const Case cases[] = {
        {"scanned Illustrator document", "unread.ai", KSDocTypeDocument, false, false, 7},
        {"read failure says more than an errored child", "child.ai", KSDocTypeDocument, false, true, 7},
        {"placed EPS image", "unread.eps", KSDocTypeImage, false, false, 7},
        {"a pending scan comes first", "again.ai", KSDocTypeDocument, true, false, 8},
        {"a missing file comes first", "", KSDocTypeDocument, false, false, 33},
    };
    for (const Case &c : cases) {
        // An empty name selects a path for which no file is created, so the entry is missing.
        const QString entryPath = *c.file ? file(QString::fromLatin1(c.file)) : path(QStringLiteral("gone.ai"));
        const KSDocFileRef e = KSDocFile::docFileWithPath(entryPath, c.kind);
        e->setNeedsScan(c.needsScan);
        if (c.erroredChild) {
            const KSDocFileRef images = group(KSDocSubTypeImagesGroup);
            // The image does not exist, so its level becomes 33 when the pass reaches it and would
            // make its parents 17.
            images->addChild(KSDocFile::docFileWithPath(path(QStringLiteral("gone.tif")), KSDocTypeImage));
            e->addChild(images);
        }
        e->setCouldNotRead(true);
        // Every pass works the level out anew from the entry: the flag keeps it.
        for (int pass = 0; pass < 2; ++pass) {
            e->updateStatusLevelWithChildren();
            EXPECT_EQ(e->statusLevel(), c.level) << c.what << ", pass " << pass;
        }
        if (c.level == KSStatusLevelCannotParse) {
            EXPECT_EQ(e->statusMessage(), QStringLiteral("Unable to reliably parse file.")) << c.what;
            EXPECT_EQ(e->remedyMessage(), QStringLiteral("Manually verify the document has all images and fonts."))
                << c.what;
            // Level 7 lies below 32, where the levels that prevent collecting begin.
            EXPECT_TRUE(e->canCollect()) << c.what << ": a notice, not an error";
        }
        e->setCouldNotRead(false);
        e->updateStatusLevelWithChildren();
        // Only says what the level must not be, because the cases end differently: the one with
        // the errored child, for instance, now shows that child's problem.
        EXPECT_NE(e->statusLevel(), KSStatusLevelCannotParse) << c.what << ", flag cleared";
    }

    // An unreadable placed image warns through its group and document, like any notice.
    const KSDocFileRef doc = KSDocFile::docFileWithPath(file("doc.ai"), KSDocTypeDocument);
    doc->setNeedsScan(false);
    const KSDocFileRef images = group(KSDocSubTypeImagesGroup);
    const KSDocFileRef eps = KSDocFile::docFileWithPath(file("placed.eps"), KSDocTypeImage);
    // Without this the image would be 8, since a pending scan hides the read failure.
    eps->setNeedsScan(false);
    eps->setCouldNotRead(true);
    doc->addChild(images);
    images->addChild(eps);
    doc->updateStatusLevelWithChildren();
    EXPECT_EQ(eps->statusLevel(), KSStatusLevelCannotParse);
    EXPECT_EQ(images->statusLevel(), KSStatusLevelErroredChildren);
    EXPECT_EQ(doc->statusLevel(), KSStatusLevelErroredChildren);
    // Only the level is passed up. The flag stays with the entry whose file could not be read.
    EXPECT_FALSE(doc->couldNotRead());
}

TEST(KSDocFileTexts, StatusAndRemedyByKindAndLevel)
{
    struct Case {
        int32_t kind, subKind, level;
        const char *status;
        const char *remedy;
    };
    // The same level reads differently by kind: 33 is an inactive font, a missing image or a
    // missing document. Groups have texts for 0, 17 and 35 only, chosen by subkind, and an
    // unlisted subkind such as 7 gets the general wording. Level 35 means nothing for a single
    // font, and kinds without a rule have no text even at level 0.
    const Case cases[] = {
        {KSDocTypeDocument, 1, 0, "Ready for collection.", ""},
        {KSDocTypeImage, 2, 8, "File needs scanning.", "Re-scan the document to ensure it is up-to-date."},
        {KSDocTypeDocument, 4, 7, "Unable to reliably parse file.", "Manually verify the document has all images and fonts."},
        {KSDocTypeDocument, 1, 17, "One or more linked files/fonts has errors.", "Make sure all linked images and fonts have no errors."},
        {KSDocTypeDocument, 1, 33, "The document file cannot be found.", "Locate the document."},
        {KSDocTypeFont, 2, 33, "The font is not active.", "Activate the font in your system."},
        {KSDocTypeImage, 3, 33, "The linked image file cannot be found.", "Locate the missing file."},
        {KSDocTypeImage, 3, 34, "Duplicate filename.", "Make sure no two files have the same name within a collection."},
        {KSDocTypeFont, 1, 35, "", ""},
        {KSDocTypeImage, 1, 5, "", ""},
        {KSDocTypeGroup, KSDocSubTypeImagesGroup, 0, "Ready for collection.", ""},
        {KSDocTypeGroup, KSDocSubTypeImagesGroup, 17, "One or more linked image files has errors.", "Make sure all linked images have no errors."},
        {KSDocTypeGroup, KSDocSubTypeImagesGroup, 35, "All linked image files have errors.", "Make sure all linked images have no errors."},
        {KSDocTypeGroup, KSDocSubTypeFontsGroup, 17, "One or more fonts has errors.", "Make sure all required fonts are active in your system."},
        {KSDocTypeGroup, KSDocSubTypeFontsGroup, 35, "All fonts have errors.", "Make sure all required fonts are active in your system."},
        {KSDocTypeGroup, KSDocSubTypeDocumentsGroup, 17, "One or more linked files/fonts has errors.", "Make sure all linked images and fonts have no errors."},
        {KSDocTypeGroup, 7, 35, "All linked files/fonts have errors.", "Make sure all linked images and fonts have no errors."},
        {KSDocTypeGroup, KSDocSubTypeFontsGroup, 33, "", ""},
        {KSDocTypeGroup, KSDocSubTypeFontsGroup, 8, "", ""},
        {KSDocTypeNone, 0, 0, "", ""},
        {KSDocTypeNone, 0, 33, "", ""},
        {KSDocTypeUnknown, 0, 0, "", ""},
        {9, 0, 17, "", ""},
    };
    for (const Case &c : cases) {
        const KSDocFileRef e = KSDocFile::create();
        e->setDocType(c.kind);
        // Has to follow setDocType, which stores a subkind of its own.
        e->setDocSubType(c.subKind);
        // The level is set directly, so the texts are tested without files and without working out
        // a status.
        e->setStatusLevel(c.level);
        const std::string where = "kind " + std::to_string(c.kind) + " subkind " + std::to_string(c.subKind)
            + " level " + std::to_string(c.level);
        EXPECT_EQ(e->statusMessage(), QString::fromLatin1(c.status)) << where;
        EXPECT_EQ(e->remedyMessage(), QString::fromLatin1(c.remedy)) << where;
    }
}

TEST(KSDocFileTexts, StatusIconNamesByLevel)
{
    // 8 and 7 are matched exactly; otherwise 16 to 31 is caution, 32 and up is stop, and the rest
    // is OK, including negative numbers. The value 1 << 40 has only zeros in its lower 32 bits, so
    // cutting it to 32 bits would wrongly give the OK icon.
    const std::pair<qint64, const char *> cases[] = {
        {8, "ListStatusIconScan.png"},   {7, "ListStatusIconNoScan.png"}, {17, "ListStatusIconCaution.png"},
        {16, "ListStatusIconCaution.png"}, {31, "ListStatusIconCaution.png"}, {32, "ListStatusIconStop.png"},
        {34, "ListStatusIconStop.png"},  {0, "ListStatusIconOK.png"},     {5, "ListStatusIconOK.png"},
        {15, "ListStatusIconOK.png"},    {-3, "ListStatusIconOK.png"},    {qint64(1) << 40, "ListStatusIconStop.png"},
    };
    for (const auto &[level, name] : cases)
        EXPECT_EQ(KSDocFile::statusIconNameForStatusLevel(level), QString::fromLatin1(name)) << level;
}

namespace {

// doc { Images { a, b } }
struct CollectTree {
    // None of these files exist, but the levels are not worked out in the tests below, so the
    // entries stay collectable. Calling updateStatusLevel on one of them would make it missing and
    // close it.
    KSDocFileRef doc = KSDocFile::docFileWithPath(QStringLiteral("/none/doc.ai"), KSDocTypeDocument);
    KSDocFileRef images = group(KSDocSubTypeImagesGroup);
    KSDocFileRef a = KSDocFile::docFileWithPath(QStringLiteral("/none/a.tif"), KSDocTypeImage);
    KSDocFileRef b = KSDocFile::docFileWithPath(QStringLiteral("/none/b.tif"), KSDocTypeImage);
    CollectTree()
    {
        doc->addChild(images);
        images->addChild(a);
        images->addChild(b);
    }
};

} // namespace

TEST(KSDocFileCollect, UntickingADocumentClosesItsSubtree)
{
    CollectTree t;
    EXPECT_TRUE(t.a->shouldCollect());
    EXPECT_EQ(t.a->statusMessage(), QStringLiteral("Ready for collection."));

    t.doc->setShouldCollect(false);
    // wantsCollect is the entry's own tick, canCollect says whether its level and the entries
    // above it allow collecting, and shouldCollect needs both.
    EXPECT_FALSE(t.a->wantsCollect()) << "the flag reaches the whole subtree";
    EXPECT_FALSE(t.images->canCollect());
    EXPECT_FALSE(t.a->canCollect());
    EXPECT_FALSE(t.a->shouldCollect());
    EXPECT_EQ(t.a->statusMessage(), QStringLiteral("Unable to select for collection."));
    EXPECT_EQ(t.a->remedyMessage(), QStringLiteral("Select enclosing document for collection."));
    // Being unticked is not the same as being blocked: nothing above the document closes it, so
    // the user can tick it again. That is why its message differs from that of the image below it.
    EXPECT_TRUE(t.doc->canCollect());
    EXPECT_EQ(t.doc->statusMessage(), QStringLiteral("Not selected for collection."));
    EXPECT_EQ(t.doc->remedyMessage(), QString());

    // Even a raw flag set again stays closed while the document is unticked.
    t.a->setShouldCollect(true);
    EXPECT_FALSE(t.a->shouldCollect());
    EXPECT_TRUE(t.a->wantsCollect());
}

TEST(KSDocFileCollect, TickingADocumentTicksWhatTheUserCleared)
{
    CollectTree t;
    t.a->setShouldCollect(false);
    EXPECT_EQ(t.a->statusMessage(), QStringLiteral("Not selected for collection."));
    // Counts the whole subtree, groups included: Images and b make 2. The count on the group
    // covers its own children, which leaves b alone.
    EXPECT_EQ(t.doc->numberOfAllChildrenToCollect(), 2);
    EXPECT_EQ(t.images->numberOfChildrenToCollect(), 1);
    // The document was ticked all along, so this call changes nothing on the document itself. It
    // still has to pass the tick down; returning early for an unchanged flag would leave the image
    // unticked.
    t.doc->setShouldCollect(true);
    EXPECT_TRUE(t.a->shouldCollect());
    EXPECT_EQ(t.doc->numberOfAllChildrenToCollect(), 3);
}

TEST(KSDocFileCollect, TheErrorBandIsNeverCollected)
{
    CollectTree t;
    // 31 is the last level that can be collected and 32 the first that cannot. 1000 shows that the
    // band has no upper end.
    for (int32_t level : {31, 32, 33, 1000}) {
        t.a->setStatusLevel(level);
        EXPECT_EQ(t.a->canCollect(), level < 32) << level;
        EXPECT_EQ(t.a->shouldCollect(), level < 32) << level;
    }
    // The group and b still have good levels of their own; the missing document above them is
    // enough to close both.
    t.doc->setStatusLevel(KSStatusLevelMissing);
    EXPECT_FALSE(t.doc->shouldCollect());
    EXPECT_FALSE(t.images->canCollect());
    EXPECT_FALSE(t.b->canCollect());
}

TEST(KSDocFileCollect, UpdatingTheParentKeepsTheUntickedChildUnticked)
{
    CollectTree t;
    t.a->setShouldCollect(false);
    // The group takes its tick from its children: one ticked child is enough to keep it ticked, so
    // b holds Images here. The new value must not go back down to the children as setShouldCollect
    // would send it, or a would be ticked again.
    t.a->updateParentShouldCollect();
    EXPECT_FALSE(t.a->wantsCollect()) << "the entry the user just unticked was ticked again";
    EXPECT_TRUE(t.b->wantsCollect());
    EXPECT_TRUE(t.images->wantsCollect());

    t.b->setShouldCollect(false);
    // No ticked child is left, so the group loses its tick as well.
    t.b->updateParentShouldCollect();
    EXPECT_FALSE(t.images->wantsCollect());
    EXPECT_FALSE(t.a->wantsCollect());
    EXPECT_FALSE(t.b->wantsCollect());

    t.a->setShouldCollect(true);
    t.a->updateParentShouldCollect();
    EXPECT_TRUE(t.images->wantsCollect());
    // The group is ticked again because of a, but its sibling b keeps what the user chose for it.
    EXPECT_FALSE(t.b->wantsCollect());
}

// The entry's identity and its tree: equality, the children and owners, the order of
// allChildren, the weak parent and owner links, copies and the construction rules.

#include "ModelTestSupport.h"

#include "model/KSDocFile.h"
#include "tests/support/EntryNames.h"

#include <QDir>

#include <functional>

using namespace kestora::test;

namespace {

// A null path goes through create(), so the entry has no path at all, and a null name leaves
// setName uncalled, so name() falls back to the last path component. The equality table depends on
// both: a null column means "not given".
KSDocFileRef entry(const QString &path, const QString &name = QString(), int32_t kind = KSDocTypeImage)
{
    KSDocFileRef e = path.isNull() ? KSDocFile::create() : KSDocFile::createWithPath(path);
    e->setDocType(kind);
    if (!name.isNull())
        e->setName(name);
    return e;
}

// The first argument of docFileWithPath serves as the name here: for a group it never becomes a
// path, so hasPath() stays false.
KSDocFileRef group(const QString &name, int32_t subKind)
{
    return KSDocFile::docFileWithPath(name, KSDocTypeGroup, subKind);
}

using kestora::test::namesOf;

// doc { Images { a, b }, Fonts { f } }
struct SmallTree {
    // The fixture holds a strong reference to every entry besides the links between them. An entry
    // taken out of the tree therefore stays usable until the fixture goes out of scope.
    KSDocFileRef doc = KSDocFile::docFileWithPath(QStringLiteral("/none/doc.ai"), KSDocTypeDocument);
    KSDocFileRef images = group(QStringLiteral("Images"), KSDocSubTypeImagesGroup);
    KSDocFileRef fonts = group(QStringLiteral("Fonts"), KSDocSubTypeFontsGroup);
    KSDocFileRef a = KSDocFile::docFileWithPath(QStringLiteral("/none/a.tif"), KSDocTypeImage);
    KSDocFileRef b = KSDocFile::docFileWithPath(QStringLiteral("/none/b.eps"), KSDocTypeImage);
    KSDocFileRef f = KSDocFile::docFileWithPath(QStringLiteral("Helvetica"), KSDocTypeFont);
    // The order of these calls fixes the order the tests expect: Images before Fonts, a before b.
    // Swapping two siblings would break the name lists and the index checks.
    SmallTree()
    {
        doc->addChild(images);
        doc->addChild(fonts);
        images->addChild(a);
        images->addChild(b);
        fonts->addChild(f);
    }
};

} // namespace

// An entry with a path is equal only to one with the same path and the same name. Without paths
// the names alone decide, and an entry with neither is unequal to another such entry.
TEST(KSDocFileEquality, FollowsPathThenName)
{
    struct Case {
        const char *what;
        QString pathA, nameA, pathB, nameB;
        bool equal;
    };
    const QString null;
    // Where only one property is under test, the names are made to agree. "/x/A.tif" gets the
    // explicit name "a.tif", so the case of the path alone decides, and the pathless "a.tif" meets
    // an entry whose fallback name is also "a.tif".
    const Case cases[] = {
        {"same path, same name", "/x/a.tif", null, "/x/a.tif", null, true},
        {"same path, different names", "/x/a.tif", "one", "/x/a.tif", "two", false},
        {"paths differ in case only", "/x/a.tif", null, "/x/A.tif", "a.tif", false},
        {"no paths, equal names", null, "Helvetica", null, "Helvetica", true},
        {"no paths, different names", null, "Helvetica", null, "Times", false},
        {"path against no path, same name", "/x/Helvetica", "Helvetica", null, "Helvetica", false},
        {"no path against path", null, "a.tif", "/x/a.tif", null, false},
        {"no paths and no names", null, null, null, null, false},
    };
    for (const Case &c : cases) {
        const KSDocFileRef a = entry(c.pathA, c.nameA);
        const KSDocFileRef b = entry(c.pathB, c.nameB);
        EXPECT_EQ(a->isEqual(*b), c.equal) << c.what;
        // Equality has to hold in both directions, which matters for the rows where just one side
        // has a path.
        EXPECT_EQ(b->isEqual(*a), c.equal) << c.what << " (reversed)";
        // Equal entries must hash alike. Unequal ones may collide, so nothing is asked of their
        // hashes.
        if (c.equal) {
            EXPECT_EQ(a->hash(), b->hash()) << c.what;
        }
    }
}

// The order is breadth first: both groups come before any leaf, and the leaves follow in the order
// of their groups.
TEST(KSDocFileTree, AllChildrenListsEachLevelBeforeTheNext)
{
    SmallTree t;
    EXPECT_EQ(namesOf(t.doc->allChildren()),
              (QStringList{"Images", "Fonts", "a.tif", "b.eps", "Helvetica"}));
    // Two groups plus three leaves make 5, while the plain children count stops at the two groups.
    // The root never counts itself.
    EXPECT_EQ(t.doc->numberOfAllChildren(), 5);
    EXPECT_EQ(t.doc->numberOfChildren(), 2);
    EXPECT_EQ(t.doc->numberOfAllChildrenOfDocType(KSDocTypeImage), 2);
    EXPECT_EQ(t.doc->numberOfChildrenOfDocType(KSDocTypeGroup), 2);
    EXPECT_EQ(namesOf(t.doc->allChildrenOfDocType(KSDocTypeFont)), QStringList{"Helvetica"});

    // Gathered into a list that holds entries already: they stay, the same order follows.
    KSDocFileList gathered{t.f};
    // Appending neither clears the list nor drops duplicates: 1 entry held, 5 from the document
    // and 2 from Images give 8, with Helvetica listed twice.
    t.doc->appendAllChildren(gathered);
    t.images->appendAllChildren(gathered);
    EXPECT_EQ(namesOf(gathered),
              (QStringList{"Helvetica", "Images", "Fonts", "a.tif", "b.eps", "Helvetica", "a.tif", "b.eps"}));

    // Walked backwards, every entry comes after all of its descendants.
    const KSDocFileList all = t.doc->allChildren();
    // For each entry, every descendant must sit at a higher index. Images is at 0 and its images
    // at 2 and 3, so a backward walk reaches both images before their group. std::find compares
    // the pointers here, so it looks for the very entry and not an equal one.
    for (size_t i = 0; i < all.size(); ++i) {
        for (const KSDocFileRef &below : all[i]->allChildren()) {
            const auto posBelow = std::find(all.begin(), all.end(), below) - all.begin();
            EXPECT_GT(size_t(posBelow), i) << below->name().toStdString();
        }
    }
}

TEST(KSDocFileTree, ParentsAndTopParent)
{
    SmallTree t;
    EXPECT_EQ(t.a->parent(), t.images);
    EXPECT_EQ(t.images->parent(), t.doc);
    EXPECT_EQ(t.a->topParent(), t.doc);
    // The root has no top parent; it does not answer with itself. Callers climbing from an entry
    // must handle null when they already stand at the top.
    EXPECT_EQ(t.doc->topParent(), nullptr);
    EXPECT_EQ(t.doc->parent(), nullptr);
}

// Children are unique by equality unless the caller asks otherwise, while owners form a plain list
// in which the same entry may appear twice.
TEST(KSDocFileTree, AddingAnEqualChildKeepsOneAndOwnersKeepDuplicates)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.tif"));
    // A real file of 1000 bytes is needed because addChild reads the size from the disk, and that
    // size is checked below.
    ASSERT_TRUE(writeFile(path, QByteArray(1000, 'x')));

    const KSDocFileRef parent = group(QStringLiteral("Images"), KSDocSubTypeImagesGroup);
    const KSDocFileRef first = KSDocFile::docFileWithPath(path, KSDocTypeImage);
    // A second object for the same path: equal to the first, but not the same entry, so the checks
    // can tell which of the two was kept.
    const KSDocFileRef again = KSDocFile::docFileWithPath(path, KSDocTypeImage);
    parent->addChild(first);
    parent->addChild(again);
    ASSERT_EQ(parent->numberOfChildren(), 1);
    EXPECT_EQ(parent->childAtIndex(0), first);
    EXPECT_EQ(first->parent(), parent);
    // Adding read the file's information.
    EXPECT_EQ(first->fileSize().toULongLong(), 1000u);
    // The refused entry gets no parent link. If it did, it would name a parent that does not list
    // it.
    EXPECT_EQ(again->parent(), nullptr);

    // Passing false skips the search for an equal child, so the entry refused above is now added
    // as the second one.
    parent->addChild(again, false);
    EXPECT_EQ(parent->numberOfChildren(), 2);

    const KSDocFileRef copy = first->copy();
    copy->addOwner(parent);
    copy->addOwner(parent);
    EXPECT_EQ(copy->numberOfOwners(), 2);
    EXPECT_EQ(copy->parent(), nullptr) << "owners are no parents";
    // One call removes both links to the parent, taking the count from 2 to 0.
    copy->removeOwner(parent);
    EXPECT_EQ(copy->numberOfOwners(), 0);
}

TEST(KSDocFileTree, IndexOutsideTheChildrenGivesNothing)
{
    SmallTree t;
    // The document has two children, so 0 and 1 are the valid indexes. Negative values and the
    // count itself give null instead of reading outside the list.
    EXPECT_EQ(t.doc->childAtIndex(-1), nullptr);
    EXPECT_EQ(t.doc->childAtIndex(2), nullptr);
    EXPECT_EQ(t.doc->childAtIndex(1), t.fonts);
    EXPECT_EQ(t.doc->ownerAtIndex(0), nullptr);
    EXPECT_EQ(t.doc->ownerAtIndex(-5), nullptr);
}

TEST(KSDocFileTree, AnEntryCannotBecomeItsOwnDescendant)
{
    SmallTree t;
    // Three ways to build a cycle: an ancestor under its descendant, an entry under itself, and an
    // ancestor passed through setChildren. Each is dropped silently. A cycle would keep walks such
    // as allChildren and topParent from ending, and strong child links would keep the entries
    // alive.
    t.a->addChild(t.doc);
    t.images->addChild(t.images);
    t.a->setChildren({t.doc});
    EXPECT_FALSE(t.a->hasChildren());
    // Still a and b; the group was not added to itself.
    EXPECT_EQ(t.images->numberOfChildren(), 2);
    EXPECT_EQ(t.doc->parent(), nullptr);
}

TEST(KSDocFileLinks, RemovingAChildClearsItsParentLink)
{
    SmallTree t;
    // Removal has to undo both directions: the parent's list and the child's link back. A link
    // left behind would keep topParent() leading to the document.
    t.images->removeChild(t.a);
    EXPECT_EQ(t.a->parent(), nullptr);
    EXPECT_EQ(t.a->topParent(), nullptr);
    EXPECT_EQ(t.images->numberOfChildren(), 1);
    // A removed image no longer answers through the document it left.
    t.doc->setShouldCollect(false);
    EXPECT_TRUE(t.a->canCollect());

    // Only the links of the direct children are cleared. The groups lose their parent, but the
    // subtree below each of them stays intact.
    t.doc->removeAllChildren();
    EXPECT_EQ(t.images->parent(), nullptr);
    EXPECT_EQ(t.fonts->parent(), nullptr);
    EXPECT_EQ(t.b->parent(), t.images) << "grandchildren stay with their own parent";
}

TEST(KSDocFileLinks, RemovingByEqualityRemovesEveryEqualChild)
{
    const KSDocFileRef parent = group(QStringLiteral("Images"), KSDocSubTypeImagesGroup);
    const KSDocFileRef a1 = KSDocFile::docFileWithPath(QStringLiteral("/none/a.tif"), KSDocTypeImage);
    const KSDocFileRef a2 = KSDocFile::docFileWithPath(QStringLiteral("/none/a.tif"), KSDocTypeImage);
    const KSDocFileRef c = KSDocFile::docFileWithPath(QStringLiteral("/none/c.tif"), KSDocTypeImage);
    parent->addChild(a1);
    // The false argument lets an equal entry in, so the parent holds two entries for the same
    // path.
    parent->addChild(a2, false);
    parent->addChild(c);
    // The probe was never added to the parent. Removing it works by equality and takes out both a1
    // and a2, and each must lose its parent link.
    const KSDocFileRef probe = KSDocFile::docFileWithPath(QStringLiteral("/none/a.tif"), KSDocTypeImage);
    parent->removeChild(probe);
    EXPECT_EQ(namesOf(parent->children()), QStringList{"c.tif"});
    EXPECT_EQ(a1->parent(), nullptr);
    EXPECT_EQ(a2->parent(), nullptr);

    // The argument may be the children array itself.
    parent->removeChildrenInArray(parent->children());
    EXPECT_FALSE(parent->hasChildren());
}

TEST(KSDocFileLinks, ATreeDoesNotKeepItselfAlive)
{
    // Weak pointers observe the entries without owning them. Once the fixture's references are
    // gone, they expire only if no cycle of strong links remains.
    std::weak_ptr<KSDocFile> doc, image;
    {
        SmallTree t;
        doc = t.doc;
        image = t.a;
    }
    EXPECT_TRUE(doc.expired()) << "a parent link kept the document alive";
    EXPECT_TRUE(image.expired());
}

TEST(KSDocFileLinks, AChildOutlivingItsParentHasNoParent)
{
    // Keeps one leaf while the rest of the tree is destroyed. Its weak parent link must then read
    // as null, and topParent(), canCollect() and imageUID() have to answer from the entry alone.
    KSDocFileRef child;
    {
        SmallTree t;
        child = t.a;
    }
    EXPECT_EQ(child->parent(), nullptr);
    EXPECT_EQ(child->topParent(), nullptr);
    EXPECT_TRUE(child->canCollect());
    // With no document above it, the identifier is the entry's own path.
    EXPECT_EQ(child->imageUID(), QStringLiteral("/none/a.tif"));
}

TEST(KSDocFileLinks, OwnersAreNotKeptAlive)
{
    const KSDocFileRef copy = KSDocFile::docFileWithPath(QStringLiteral("/none/a.tif"), KSDocTypeImage);
    KSDocFileRef owner = KSDocFile::docFileWithPath(QStringLiteral("/none/doc.ai"), KSDocTypeDocument);
    const KSDocFileRef other = KSDocFile::docFileWithPath(QStringLiteral("/none/other.ai"), KSDocTypeDocument);
    copy->addOwnersFromArray({owner, other});
    ASSERT_EQ(copy->numberOfOwners(), 2);
    // The list passed above was a temporary, so this drops the last strong reference to the owner.
    owner.reset();
    // A dead owner is neither counted nor given an index: `other` was added second but now answers
    // at index 0. Indexes can thus shift without any call on the copy.
    EXPECT_EQ(copy->numberOfOwners(), 1);
    EXPECT_EQ(copy->ownerAtIndex(0), other);
    EXPECT_TRUE(copy->hasOwners());
}

TEST(KSDocFileLinks, OwnershipIsAskedOfTheEntriesThemselves)
{
    const KSDocFileRef copy = KSDocFile::docFileWithPath(QStringLiteral("/none/a.tif"), KSDocTypeImage);
    const KSDocFileRef owner = KSDocFile::docFileWithPath(QStringLiteral("/none/doc.ai"), KSDocTypeDocument);
    // Equal to the owner but a different object, which is what separates identity from equality in
    // the table below.
    const KSDocFileRef equal = KSDocFile::docFileWithPath(QStringLiteral("/none/doc.ai"), KSDocTypeDocument);
    KSDocFileRef gone = KSDocFile::docFileWithPath(QStringLiteral("/none/gone.ai"), KSDocTypeDocument);
    const KSDocFileRef stranger = KSDocFile::docFileWithPath(QStringLiteral("/none/b.ai"), KSDocTypeDocument);
    // The owner that is about to vanish comes first, so the lookup has to get past a dead link
    // before it reaches the living one.
    copy->addOwnersFromArray({gone, owner});
    gone.reset();
    ASSERT_TRUE(equal->isEqual(*owner));
    // The list asked about may contain null, as in the second row, and the entries after it still
    // count. An empty list is owned by nobody.
    const struct {
        const char *what;
        KSDocFileList entries;
        bool owned;
    } cases[] = {
        {"the owner", {owner}, true},
        {"the owner among others", {stranger, nullptr, owner}, true},
        {"an equal entry that is not the owner", {equal}, false},
        {"another entry", {stranger}, false},
        {"none", {}, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(copy->isOwnedByAnyOf(c.entries), c.owned) << c.what;
}

// A copy keeps the identity, attributes and some flags, but starts with no parent, children or
// owners, and with a fresh status and creator tool.
TEST(KSDocFileCopy, StandsForTheSameFileWithoutLinks)
{
    SmallTree t;
    t.a->setAttribute(QStringLiteral("kept"), QStringLiteral("Extra"));
    t.a->setIsExpanded(true);
    t.a->setVersionIsUnsupported(true);
    t.a->setCouldNotRead(true);
    t.a->setNeedsScan(false);
    t.a->setStatusLevel(KSStatusLevelErroredChildren);
    t.a->setCreatorTool(QStringLiteral("Tool"));
    // The document's flag is set first and the image's own afterwards, so the image's raw flag is
    // certainly on while the document still blocks it. The copy must come out unticked.
    t.doc->setShouldCollect(false);
    t.a->setShouldCollect(true); // raw flag on, but the document is not collected

    const KSDocFileRef c = t.a->copy();
    EXPECT_TRUE(c->isEqual(*t.a));
    EXPECT_EQ(c->parent(), nullptr);
    EXPECT_FALSE(c->hasChildren());
    EXPECT_EQ(c->numberOfOwners(), 0);
    EXPECT_FALSE(c->wantsCollect()) << "the copy takes the effective flag, not the raw one";
    EXPECT_EQ(c->attributeForKey(QStringLiteral("Extra")).toString(), QStringLiteral("kept"));
    EXPECT_EQ(c->attributeForKey(KSAttrKeyType).toString(), QStringLiteral("Image"));
    EXPECT_EQ(c->attributeForKey(KSAttrKeySubType).toString(), QStringLiteral("TIFF Image"));
    EXPECT_TRUE(c->isExpanded());
    EXPECT_TRUE(c->versionIsUnsupported());
    EXPECT_TRUE(c->couldNotRead()) << "a collection-tree copy shows its document's read failure";
    // The status is not carried over: the source was at KSStatusLevelErroredChildren, the copy
    // starts at KSStatusLevelOK.
    EXPECT_EQ(c->statusLevel(), KSStatusLevelOK);
    EXPECT_TRUE(c->creatorTool().isEmpty());
    EXPECT_EQ(c->docSubType(), KSDocSubTypeTIFFImage);

    // An entry in the error band can't be collected, so its copy starts unticked.
    const KSDocFileRef top = KSDocFile::docFileWithPath(QStringLiteral("/none/x.ai"), KSDocTypeDocument);
    // A missing status leaves the raw flag on, so wantsCollect() stays true on the entry itself.
    // The copy takes the effective answer, which is false.
    top->setStatusLevel(KSStatusLevelMissing);
    EXPECT_TRUE(top->wantsCollect());
    EXPECT_FALSE(top->copy()->wantsCollect());
}

TEST(KSDocFileConstruction, NewEntriesNeedAScanDecodedOnesDoNot)
{
    const KSDocFileRef made = KSDocFile::docFileWithPath(QStringLiteral("/none/d.ai"), KSDocTypeDocument);
    EXPECT_TRUE(made->needsScan());
    EXPECT_TRUE(made->wantsCollect());
    EXPECT_EQ(made->statusLevel(), 0);
    // No subtype was passed, so it is worked out from the path, here one ending in .ai.
    EXPECT_EQ(made->docSubType(), KSDocSubTypeIllustratorDocument);
    // Entries made for decoding start with the scan flag off, and setting the kind afterwards must
    // not turn it on.
    const KSDocFileRef decoded = KSDocFile::createForDecoding();
    decoded->setDocType(KSDocTypeDocument);
    EXPECT_FALSE(decoded->needsScan());

    const KSDocFileRef plain = KSDocFile::create();
    EXPECT_EQ(plain->docType(), KSDocTypeNone);
    EXPECT_EQ(plain->docSubType(), KSDocSubTypeNone);
    // With neither a name nor a path there is nothing to fall back on, and the result is null
    // rather than just empty.
    EXPECT_TRUE(plain->name().isNull());

    // An unlisted kind is stored as it is.
    const KSDocFileRef odd = KSDocFile::docFileWithPath(QStringLiteral("/none/x"), 9, 12);
    EXPECT_EQ(odd->docType(), 9);
    EXPECT_EQ(odd->docSubType(), 12);
    EXPECT_TRUE(odd->type().isEmpty());
    EXPECT_EQ(odd->attributeForKey(KSAttrKeySubType).toString(), QString());
}

TEST(KSDocFileConstruction, FontsAndGroupsAreMadeWithoutLookingAtTheDisk)
{
    QTemporaryDir dir;
    // Directories with the same names as the group and the font are put in the current directory.
    // Were a name treated as a relative path, it would find something there and an icon could be
    // requested.
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("Fonts")));
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("Helvetica")));
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    RecordingImageProvider images;
    // Declared after the provider it points to, so it is destroyed first and never outlives it.
    ServicesScope services(&images);

    const KSDocFileRef fonts = KSDocFile::docFileWithPath(QStringLiteral("Fonts"), KSDocTypeGroup, KSDocSubTypeFontsGroup);
    const KSDocFileRef font = KSDocFile::docFileWithPath(QStringLiteral("Helvetica"), KSDocTypeFont);
    // The current directory belongs to the whole process, so it is put back before the checks and
    // before the temporary directory is removed.
    QDir::setCurrent(previous);

    EXPECT_TRUE(images.iconRequests.isEmpty()) << images.iconRequests.join(u',').toStdString();
    EXPECT_TRUE(fonts->storedIconImage().isNull());
    EXPECT_TRUE(font->storedIconImage().isNull());
    EXPECT_FALSE(fonts->hasPath());
    EXPECT_FALSE(font->hasPath());
    EXPECT_EQ(font->name(), QStringLiteral("Helvetica"));
    EXPECT_EQ(fonts->subType(), QString());
    EXPECT_EQ(font->docSubType(), KSDocSubTypeNone);
}

TEST(KSDocFileConstruction, NameFallsBackToTheLastPathComponent)
{
    // The fallback takes everything after the last slash, so the inner dot and the extension stay
    // in the name.
    const KSDocFileRef e = KSDocFile::createWithPath(QStringLiteral("/a/b/poster.final.ai"));
    EXPECT_EQ(e->name(), QStringLiteral("poster.final.ai"));
    e->setName(QStringLiteral("Shown"));
    EXPECT_EQ(e->name(), QStringLiteral("Shown"));
    // A null name removes the explicit one, and the fallback shows through again.
    e->setName(QString());
    EXPECT_EQ(e->name(), QStringLiteral("poster.final.ai"));
    // Taking the path away as well removes the source of the fallback. The description then prints
    // both as "(null)".
    e->setPath(QString());
    EXPECT_TRUE(e->name().isNull());
    EXPECT_TRUE(e->description().endsWith(QStringLiteral("name: (null), path: (null)")));
}

TEST(KSDocFileAttributes, TreeKeysAreNoAttributes)
{
    SmallTree t;
    // Neither a value nor an empty variant under the parent key may touch the link. For ordinary
    // keys an empty variant means removal, so the second write checks that it does not detach the
    // entry.
    t.a->setAttribute(QStringLiteral("x"), KSAttrKeyParent);
    t.a->setAttribute(QVariant(), KSAttrKeyParent);
    EXPECT_EQ(t.a->parent(), t.images);
    EXPECT_FALSE(t.images->attributes().contains(KSAttrKeyChildren));
    // Replacing the whole attribute set is another way in for a tree key. The junk value must be
    // dropped, with the two real children left as they were.
    KSAttributes replaced = t.images->attributes();
    replaced.insert(KSAttrKeyChildren, QStringLiteral("junk"));
    t.images->setAttributes(replaced);
    EXPECT_EQ(t.images->numberOfChildren(), 2);
    EXPECT_FALSE(t.images->attributes().contains(KSAttrKeyChildren));
}

// path() and the path attribute must agree whichever way the attribute was written, including as
// bytes, by removal and by replacing the whole set.
TEST(KSDocFileAttributes, ThePathIsWhatThePathAttributeHoldsAfterEveryWrite)
{
    const struct {
        const char *what;
        std::function<void(KSDocFile &)> change;
        QString expected;
    } cases[] = {
        {"set", [](KSDocFile &e) { e.setPath(QStringLiteral("/art/b.tif")); }, QStringLiteral("/art/b.tif")},
        {"through the attribute", [](KSDocFile &e) { e.setAttribute(QStringLiteral("/art/c.tif"), KSAttrKeyPath); },
         QStringLiteral("/art/c.tif")},
        {"as bytes", [](KSDocFile &e) { e.setAttribute(QByteArray("/art/d.tif"), KSAttrKeyPath); },
         QStringLiteral("/art/d.tif")},
        {"removed", [](KSDocFile &e) { e.setAttribute(QVariant(), KSAttrKeyPath); }, QString()},
        {"another attribute", [](KSDocFile &e) { e.setAttribute(QStringLiteral("x"), KSAttrKeyName); },
         QStringLiteral("/art/a.tif")},
        {"attributes replaced",
         [](KSDocFile &e) {
             KSAttributes attributes;
             attributes.insert(KSAttrKeyPath, QStringLiteral("/art/e.tif"));
             e.setAttributes(attributes);
         },
         QStringLiteral("/art/e.tif")},
        {"attributes replaced without one", [](KSDocFile &e) { e.setAttributes(KSAttributes()); }, QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a new entry, so one change cannot leak into the next.
        const KSDocFileRef entry = KSDocFile::create();
        entry->setPath(QStringLiteral("/art/a.tif"));
        // Taken before the change, to show that a later write to the original does not reach the
        // copy.
        const KSDocFileRef before = entry->copy();
        c.change(*entry);
        EXPECT_EQ(entry->path(), c.expected);
        // Qt treats a null and an empty QString as equal, so the comparison above cannot tell them
        // apart. A removed path has to be null.
        EXPECT_EQ(entry->path().isNull(), c.expected.isNull());
        EXPECT_EQ(entry->path(), entry->attributeForKey(KSAttrKeyPath).toString());
        // A copy made before holds its own.
        EXPECT_EQ(before->path(), QStringLiteral("/art/a.tif"));
        EXPECT_EQ(entry->copy()->path(), c.expected);
    }
}

// What was worked out from entries holds while the generation stays: every real change moves
// it, a write of the value held already does not (and keeps a copy's attributes shared).
TEST(KSDocFileAttributes, OnlyRealChangesMoveTheGeneration)
{
    const KSDocFileRef e = entry(QStringLiteral("/none/a.tif"), QStringLiteral("a"));
    // The size is stored before the snapshot is taken, so the first steps really do write values
    // already held.
    e->setAttribute(QVariant::fromValue<quint64>(10), KSAttrKeyFileSize);
    // The snapshot shares its data with the entry until a real change makes the entry detach,
    // which isSharedWith reveals.
    const KSAttributes before = e->attributes();
    // The steps run in order on one entry and build on each other: the size must still be held
    // when it is removed. The same number 10 as a signed value counts as a change, because the
    // variant's type differs from the stored one.
    const struct {
        const char *what;
        QVariant value;
        QString key;
        bool changes;
    } steps[] = {
        {"the held name again", QStringLiteral("a"), KSAttrKeyName, false},
        {"the held size again", QVariant::fromValue<quint64>(10), KSAttrKeyFileSize, false},
        {"an absent key removed", QVariant(), KSAttrKeyFileHFSType, false},
        {"another name", QStringLiteral("b"), KSAttrKeyName, true},
        {"the size as a signed number", QVariant::fromValue<qint64>(10), KSAttrKeyFileSize, true},
        {"a held key removed", QVariant(), KSAttrKeyFileSize, true},
        {"a new key", QStringLiteral("'TIFF'"), KSAttrKeyFileHFSType, true},
    };
    bool changedYet = false;
    for (const auto &step : steps) {
        // The generation is shared by all entries, so it is read right before each write. Only
        // whether it moved is checked, not by how much.
        const quint64 generation = KSDocFile::generation();
        e->setAttribute(step.value, step.key);
        EXPECT_EQ(KSDocFile::generation() != generation, step.changes) << step.what;
        changedYet = changedYet || step.changes;
        // Sharing ends for good at the first real change. The first three steps leave it intact;
        // from "another name" on it is gone, which is why changedYet never goes back to false.
        EXPECT_EQ(e->attributes().isSharedWith(before), !changedYet) << step.what;
    }
    EXPECT_EQ(e->name(), QStringLiteral("b"));
    EXPECT_FALSE(e->fileSize().isValid());
    EXPECT_EQ(before.value(KSAttrKeyName), QVariant(QStringLiteral("a")));
}

TEST(KSDocFileSums, SizesOfChildrenAndDescendants)
{
    SmallTree t;
    // Five billion does not fit in 32 bits, so a sum kept in a narrower type would fail here.
    t.a->setAttribute(QVariant::fromValue<quint64>(5000000000ull), KSAttrKeyFileSize);
    t.b->setAttribute(QVariant::fromValue<quint64>(24), KSAttrKeyFileSize);
    t.images->setAttribute(QVariant::fromValue<quint64>(1), KSAttrKeyFileSize);
    EXPECT_EQ(t.images->fileSizeOfChildren(), 5000000024ull);
    // Only the direct children count: 1 for Images plus 0 for Fonts, which has no size. The sum
    // over all descendants adds 5000000000 and 24 to that 1, giving 5000000025.
    EXPECT_EQ(t.doc->fileSizeOfChildren(), 1u);
    EXPECT_EQ(t.doc->fileSizeOfAllChildren(), 5000000025ull);
    EXPECT_EQ(t.fonts->fileSizeOfChildren(), 0u);
}

TEST(KSDocFileMissing, CountsEntriesWhoseFilesAreGone)
{
    QTemporaryDir dir;
    const QString present = dir.filePath(QStringLiteral("here.tif"));
    ASSERT_TRUE(writeFile(present, "x"));
    // The document's own file is never written either, but the counts cover only what lies below
    // it, so it does not appear in them.
    const KSDocFileRef doc = KSDocFile::docFileWithPath(dir.filePath(QStringLiteral("d.ai")), KSDocTypeDocument);
    const KSDocFileRef images = group(QStringLiteral("Images"), KSDocSubTypeImagesGroup);
    const KSDocFileRef fonts = group(QStringLiteral("Fonts"), KSDocSubTypeFontsGroup);
    doc->addChild(images);
    doc->addChild(fonts);
    images->addChild(KSDocFile::docFileWithPath(present, KSDocTypeImage));
    images->addChild(KSDocFile::docFileWithPath(dir.filePath(QStringLiteral("gone.tif")), KSDocTypeImage));
    // A font has no path to find on disk and counts as missing here.
    fonts->addChild(KSDocFile::docFileWithPath(QStringLiteral("Futura"), KSDocTypeFont));

    EXPECT_EQ(doc->numberOfMissingChildren(), 0) << "groups always exist";
    EXPECT_EQ(images->numberOfMissingChildren(), 1);
    // gone.tif and Futura make 2. The groups and here.tif are not counted.
    EXPECT_EQ(doc->numberOfAllMissingChildren(), 2);
    EXPECT_EQ(doc->numberOfAllMissingChildrenOfDocType(KSDocTypeFont), 1);
    // The group does have one missing child, but it is an image, so filtering by font gives 0.
    EXPECT_EQ(images->numberOfMissingChildrenOfDocType(KSDocTypeFont), 0);
    EXPECT_EQ(namesOf(doc->allMissingChildrenOfDocType(KSDocTypeImage)), QStringList{"gone.tif"});
    EXPECT_EQ(namesOf(images->missingChildrenOfDocType(KSDocTypeImage)), QStringList{"gone.tif"});
}

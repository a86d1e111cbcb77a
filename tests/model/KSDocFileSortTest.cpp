// The sort comparison under every key, the case-insensitive name comparison and the stable sort.

#include "ModelTestSupport.h"
#include "tests/support/EntryNames.h"

#include "model/KSDocFile.h"
#include "model/KSDocFileFunctions.h"

#include <QRandomGenerator>

#include <algorithm>
#include <functional>

using namespace kestora::test;

namespace {

// One entry described by position: the tables below fill the fields from the front and leave the
// rest at their defaults, so {"a"} is a ticked image with level 0, no size and no date. Changing
// the order of the fields would silently change what the rows mean.
struct Spec {
    const char *name = nullptr; // null: no name and no path
    // An image, because a group would tie with whatever it is compared with.
    int32_t kind = KSDocTypeImage;
    int32_t subKind = 0;
    qint64 size = -1;       // -1: none
    int32_t level = 0;
    bool collect = true;
    double modified = -1e300; // below -1e299: none
};

// Builds an entry from memory alone, with no file behind it. Values marked as none are left unset
// instead of being stored as a number, since the comparison treats an absent size or date
// differently from a small one.
KSDocFileRef make(const Spec &s)
{
    KSDocFileRef e = KSDocFile::create();
    // The kind goes first: setDocType also sets a subkind, which would overwrite the one given
    // here.
    e->setDocType(s.kind);
    e->setDocSubType(s.subKind);
    if (s.name)
        e->setName(QString::fromUtf8(s.name));
    // Zero passes this test and is stored as a real size; only a negative value leaves the
    // attribute out.
    if (s.size >= 0)
        e->setAttribute(QVariant::fromValue<quint64>(quint64(s.size)), KSAttrKeyFileSize);
    e->setStatusLevel(s.level);
    e->setShouldCollect(s.collect);
    // The limit lies just above the default of -1e300, so negative dates can still be given.
    if (s.modified > -1e299)
        e->setAttribute(QVariant::fromValue(KSDate(s.modified)), KSAttrKeyDateModified);
    return e;
}

} // namespace

TEST(CompareDocFiles, EveryKey)
{
    struct Case {
        const char *what;
        Spec a, b;
        QString key;
        int expected;
    };
    // Where a key should decide, the names are mostly chosen to say the opposite: with "z" at 2
    // MiB and "a" at 1 MiB, -1 proves that size was used, as the names would give 1. Where the
    // name should decide, the key's own values are equal, absent or within the tolerance. The date
    // row with 1000.0000004 against 1000.0 expects 1 because "b" follows "a"; newest first would
    // have given -1.
    const Case cases[] = {
        {"groups tie by name", {"A", KSDocTypeGroup}, {"B", KSDocTypeGroup}, SortByName, 0},
        {"a group ties with an image", {"Z", KSDocTypeGroup}, {"A"}, SortByName, 0},
        {"groups tie by size", {"A", KSDocTypeImage, 0, 5}, {"B", KSDocTypeGroup, 0, 1}, SortByFileSize, 0},
        {"names differing in case tie", {"ab"}, {"AB"}, SortByName, 0},
        {"by name", {"apple"}, {"Banana"}, SortByName, -1},
        {"by name, reversed", {"banana"}, {"Apple"}, SortByName, 1},
        {"a nameless entry goes first", {nullptr}, {"a"}, SortByName, -1},
        {"a named entry goes after a nameless one", {"a"}, {nullptr}, SortByName, 1},
        {"two nameless entries tie", {nullptr}, {nullptr}, SortByName, 0},
        {"a null key sorts by name", {"b"}, {"a"}, QString(), 1},
        {"larger file first", {"z", KSDocTypeImage, 0, 2 << 20}, {"a", KSDocTypeImage, 0, 1 << 20}, SortByFileSize, -1},
        {"equal sizes go by name", {"b", KSDocTypeImage, 0, 10}, {"a", KSDocTypeImage, 0, 10}, SortByFileSize, 1},
        {"an absent size goes by name", {"a", KSDocTypeImage, 0, -1}, {"b", KSDocTypeImage, 0, 99}, SortByFileSize, -1},
        {"sizes past 4 GiB", {"a", KSDocTypeImage, 0, 5000000000}, {"b", KSDocTypeImage, 0, 4999999999}, SortByFileSize, -1},
        {"higher level first", {"z", KSDocTypeImage, 0, -1, 33}, {"a", KSDocTypeImage, 0, -1, 8}, SortByStatus, -1},
        {"level 8 before 0", {"z", KSDocTypeImage, 0, -1, 0}, {"a", KSDocTypeImage, 0, -1, 8}, SortByStatus, 1},
        {"equal levels by name", {"a", KSDocTypeImage, 0, -1, 7}, {"b", KSDocTypeImage, 0, -1, 7}, SortByStatus, -1},
        {"document before image", {"z", KSDocTypeDocument}, {"a", KSDocTypeImage}, SortByDocType, -1},
        {"Illustrator before PDF", {"z", KSDocTypeDocument, 1}, {"a", KSDocTypeDocument, 4}, SortByDocType, -1},
        {"same kind and subkind by name", {"b", KSDocTypeFont, 2}, {"a", KSDocTypeFont, 2}, SortByDocType, 1},
        {"ticked before unticked", {"z", KSDocTypeImage, 0, -1, 0, true}, {"a", KSDocTypeImage, 0, -1, 0, false}, SortByShouldCollect, -1},
        {"two ticked by name", {"b"}, {"a"}, SortByShouldCollect, 1},
        {"newest first", {"a", KSDocTypeImage, 0, -1, 0, true, 1000.0}, {"b", KSDocTypeImage, 0, -1, 0, true, 2000.0}, SortByDateModified, 1},
        {"newest first, reversed", {"z", KSDocTypeImage, 0, -1, 0, true, 3000.0}, {"a", KSDocTypeImage, 0, -1, 0, true, 2000.0}, SortByDateModified, -1},
        {"dates within a microsecond tie, by name", {"b", KSDocTypeImage, 0, -1, 0, true, 1000.0000004}, {"a", KSDocTypeImage, 0, -1, 0, true, 1000.0}, SortByDateModified, 1},
        {"an absent date goes by name", {"b"}, {"a", KSDocTypeImage, 0, -1, 0, true, 5.0}, SortByDateModified, 1},
        {"a key without a rule sorts by name", {"b", KSDocTypeImage, 0, 99}, {"a", KSDocTypeImage, 0, 1}, QStringLiteral("Bogus"), 1},
    };
    for (const Case &c : cases) {
        const KSDocFileRef a = make(c.a);
        const KSDocFileRef b = make(c.b);
        EXPECT_EQ(compareDocFiles(*a, *b, c.key), c.expected) << c.what;
        // Swapping the arguments must flip the sign, and a tie must stay 0. A rule that looked at
        // one side only, such as a missing name or size, would fail here.
        EXPECT_EQ(compareDocFiles(*b, *a, c.key), -c.expected) << c.what << " (reversed)";
    }
}

TEST(CaseInsensitiveCompare, NormalizesAndFoldsCase)
{
    const QString composed = QString::fromUtf8("Caf\u00e9");
    const QString decomposed = QString::fromUtf8("Cafe\u0301"); // as HFS+ keeps names
    // Lowering the case is not enough for these rows. The sharp s has to match "SS", the ligature
    // has to match the two letters "FI", and the final sigma is already lower case yet has to
    // equal the ordinary one. The last two rows show that letters are ordered without regard to
    // case: by character code "B" (66) would come before "a" (97).
    const struct {
        QString a, b;
        int expected;
    } cases[] = {
        {composed, decomposed, 0},
        {composed.toUpper(), decomposed, 0},
        {QString::fromUtf8("stra\u00dfe"), QStringLiteral("STRASSE"), 0},
        {QString::fromUtf8("\ufb01le"), QStringLiteral("FILE"), 0},
        {QString::fromUtf8("\u03a3\u03bf\u03c6\u03bf\u03c2"), QString::fromUtf8("\u03c3\u03bf\u03c6\u03bf\u03c3"), 0},
        {QString::fromUtf8("\u00c5ngstr\u00f6m"), QString::fromUtf8("A\u030angstro\u0308m"), 0},
        {QStringLiteral("Poster"), QStringLiteral("poster"), 0},
        {QStringLiteral("a"), QStringLiteral("B"), -1},
        {QStringLiteral("B"), QStringLiteral("a"), 1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(caseInsensitiveCompare(c.a, c.b), c.expected) << c.a.toStdString() << " / " << c.b.toStdString();

    // The same holds for entry names.
    KSDocFileRef a = KSDocFile::docFileWithPath(QStringLiteral("/x/") + composed + QStringLiteral(".tif"), KSDocTypeImage);
    // The two entries differ in folder, Unicode form, letter case and the case of the extension. A
    // tie shows that the folder takes no part and that names taken from a path are folded as well.
    KSDocFileRef b = KSDocFile::docFileWithPath(QStringLiteral("/y/") + decomposed.toLower() + QStringLiteral(".TIF"), KSDocTypeImage);
    EXPECT_EQ(compareDocFiles(*a, *b, SortByName), 0);
}

TEST(StableSort, GroupsKeepTheirOrderUnderEveryKey)
{
    const KSDocFileRef doc = KSDocFile::docFileWithPath(QStringLiteral("/none/d.ai"), KSDocTypeDocument);
    const KSDocFileRef images = KSDocFile::docFileWithPath(QStringLiteral("Images"), KSDocTypeGroup, KSDocSubTypeImagesGroup);
    const KSDocFileRef fonts = KSDocFile::docFileWithPath(QStringLiteral("Fonts"), KSDocTypeGroup, KSDocSubTypeFontsGroup);
    // Images goes in before Fonts, against the alphabet, so a sort that compared the groups by
    // name would swap them.
    doc->addChild(images);
    doc->addChild(fonts);
    images->setStatusLevel(17);
    // The null key and the unknown one are included because both fall back to sorting by name, and
    // groups must tie there too.
    for (const QString &key : {SortByName, SortByStatus, SortByDocType, SortByShouldCollect, SortByDateModified,
                               SortByFileSize, QString(), QStringLiteral("Bogus")}) {
        doc->sortChildrenBy(key);
        // Fatal, because the next two lines read the children at 0 and 1.
        ASSERT_EQ(doc->numberOfChildren(), 2);
        EXPECT_EQ(doc->childAtIndex(0), images) << key.toStdString();
        EXPECT_EQ(doc->childAtIndex(1), fonts) << key.toStdString();
    }
}

TEST(StableSort, TiedEntriesKeepTheirOrder)
{
    KSDocFileList list;
    // Folded, these are b, a, a, b, c, b, so there are ties between different spellings and
    // between two identical names.
    const char *const names[] = {"b", "A", "a", "B", "c", "b"};
    for (const char *n : names)
        list.push_back(make({n}));
    const KSDocFileList before = list;
    ksStableSortDocFiles(list, SortByName);
    // Taken by position from the list before the sort: the a's were at 1 and 2, the b's at 0, 3
    // and 5, and c at 4. Comparing names alone could not tell the first "b" from the last one.
    const KSDocFileList expected = {before[1], before[2], before[0], before[3], before[5], before[4]};
    EXPECT_EQ(list, expected);
}

TEST(StableSort, EachSortReadsTheEntriesAsTheyAreThen)
{
    // Every key of every entry is read once a sort: a sort after a change sees the change.
    const struct {
        QString key;
        std::function<void(KSDocFile &)> change;
    } cases[] = {
        {SortByName, [](KSDocFile &e) { e.setName(QStringLiteral("zz")); }},
        {SortByFileSize, [](KSDocFile &e) { e.setAttribute(QVariant::fromValue<quint64>(0), KSAttrKeyFileSize); }},
        {SortByStatus, [](KSDocFile &e) { e.setStatusLevel(KSStatusLevelOK); }},
        {SortByDocType, [](KSDocFile &e) { e.setDocType(KSDocTypeFont); }},
        {SortByShouldCollect, [](KSDocFile &e) { e.setShouldCollect(false); }},
        {SortByDateModified, [](KSDocFile &e) { e.setAttribute(QVariant::fromValue(KSDate(1.0)), KSAttrKeyDateModified); }},
    };
    for (const auto &c : cases) {
        // Names the key in a failure, since the same checks run for each case.
        SCOPED_TRACE(c.key.toStdString());
        // "a" goes first under every key until it changes; then it goes last.
        KSDocFileList list = {make({"a", KSDocTypeImage, 0, 900, 17, true, 9000.0}),
                              make({"b", KSDocTypeImage, 0, 500, 8, true, 5000.0}),
                              make({"c", KSDocTypeImage, 0, 100, 7, true, 1000.0})};
        // Keeps hold of the entry itself, because its place in the list changes with the sort.
        const KSDocFileRef first = list.front();
        ksStableSortDocFiles(list, c.key);
        ASSERT_EQ(list.front(), first);
        c.change(*first);
        ksStableSortDocFiles(list, c.key);
        EXPECT_EQ(list.back(), first);
    }
}

TEST(StableSort, ANameKeptForSortingFollowsEveryChangeOfTheNameOrThePath)
{
    // The folded name an entry keeps between sorts must never outlive the name it came from,
    // whichever way the name or the path (which gives the name when none is set) changes.
    const struct {
        // The rows reach the name by different routes: the setter, the single attribute, removal,
        // an empty name and the whole attribute set. Each of them has to drop the folded name.
        const char *what;
        std::function<void(KSDocFile &)> change;
    } cases[] = {
        {"named again", [](KSDocFile &e) { e.setName(QStringLiteral("zz")); }},
        {"named through the attribute", [](KSDocFile &e) { e.setAttribute(QStringLiteral("Zz"), KSAttrKeyName); }},
        {"name removed, path shows", [](KSDocFile &e) { e.setAttribute(QVariant(), KSAttrKeyName); }},
        {"name cleared, path shows", [](KSDocFile &e) { e.setName(QString()); }},
        {"attributes replaced",
         [](KSDocFile &e) {
             KSAttributes attributes;
             // The sharp s folds to "ss", so this name sorts as "ssz", behind "b" and "c".
             attributes.insert(KSAttrKeyName, QStringLiteral("\u00DFz"));
             e.setAttributes(attributes);
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        KSDocFileList list = {make({"a"}), make({"b"}), make({"c"})};
        const KSDocFileRef first = list.front();
        // The path is set while the name "a" still hides it. It comes into play only in the two
        // rows that take the name away, where the entry shows as "zzz.tif".
        first->setAttribute(QStringLiteral("/art/zzz.tif"), KSAttrKeyPath);
        // This first sort is needed to make the entry keep a folded name; without it the change
        // below would have nothing outdated to expose.
        ksStableSortDocFiles(list, SortByName);
        ASSERT_EQ(list.front(), first);
        c.change(*first);
        ksStableSortDocFiles(list, SortByName);
        EXPECT_EQ(list.back(), first) << namesOf(list).join(u',').toStdString();
    }

    // Without a name the path decides, and a new path a new name.
    KSDocFileList list = {KSDocFile::create(), make({"m"})};
    const KSDocFileRef unnamed = list.front();
    unnamed->setAttribute(QStringLiteral("/art/a.tif"), KSAttrKeyPath);
    ksStableSortDocFiles(list, SortByName);
    ASSERT_EQ(list.front(), unnamed);
    unnamed->setAttribute(QStringLiteral("/art/z.tif"), KSAttrKeyPath);
    ksStableSortDocFiles(list, SortByName);
    EXPECT_EQ(list.back(), unnamed);

    // A copy sorts by its own name once that differs from the original's.
    const KSDocFileRef original = make({"a"});
    original->setAttribute(QStringLiteral("/art/z.tif"), KSAttrKeyPath);
    KSDocFileList pair = {original, make({"m"})};
    // Sorting before the copy is made gives the original a folded name that the copy could take
    // over. If the copy went on using it, it would still sort as "a" after its own name is
    // cleared.
    ksStableSortDocFiles(pair, SortByName);
    const KSDocFileRef copy = original->copy();
    KSDocFileList copies = {copy, make({"m"})};
    ksStableSortDocFiles(copies, SortByName);
    ASSERT_EQ(copies.front(), copy);
    copy->setName(QString()); // shows "z.tif"
    ksStableSortDocFiles(copies, SortByName);
    EXPECT_EQ(copies.back(), copy);
    // Clearing the name of the copy must leave the original's name alone.
    EXPECT_EQ(original->name(), QStringLiteral("a"));
}

TEST(StableSort, MixedGroupsAndEntriesStayAPermutationInGroupOrder)
{
    // Groups tie with everything, so the comparison is no ordering at all; the sort must still
    // end, touch nothing outside the list and lose nothing.
    QRandomGenerator random(42);
    for (int round = 0; round < 200; ++round) {
        KSDocFileList list;
        // The upper bound is excluded, so lists have 0 to 39 entries and the empty and
        // single-entry lists can occur too.
        const int n = int(random.bounded(0, 40));
        for (int i = 0; i < n; ++i) {
            Spec s;
            // Only ten different names and five different sizes, so that ties are frequent.
            const QByteArray name = QByteArray::number(random.bounded(0, 10));
            s.name = nullptr;
            KSDocFileRef e = make(s);
            e->setName(QString::fromLatin1(name));
            // About one entry in three becomes a group. It still gets a name and a size, which the
            // comparison has to ignore.
            if (random.bounded(0, 3) == 0)
                e->setDocType(KSDocTypeGroup);
            e->setAttribute(QVariant::fromValue<quint64>(random.bounded(0, 5)), KSAttrKeyFileSize);
            list.push_back(e);
        }
        const KSDocFileList before = list;
        ksStableSortDocFiles(list, round % 2 ? SortByFileSize : SortByName);
        // Fatal and placed first: is_permutation is given only the start of the second list and
        // would read past its end if that list were shorter.
        ASSERT_EQ(list.size(), before.size());
        EXPECT_TRUE(std::is_permutation(list.begin(), list.end(), before.begin()));
        // The groups are picked out of both lists and compared in sequence. Other entries may move
        // between them, but the groups must not change places among themselves.
        KSDocFileList groupsBefore, groupsAfter;
        std::copy_if(before.begin(), before.end(), std::back_inserter(groupsBefore), [](auto &e) { return e->isGroup(); });
        std::copy_if(list.begin(), list.end(), std::back_inserter(groupsAfter), [](auto &e) { return e->isGroup(); });
        EXPECT_EQ(groupsBefore, groupsAfter);
    }
}

TEST(StableSort, WholeSubtreeAndChildlessEntries)
{
    const KSDocFileRef doc = KSDocFile::docFileWithPath(QStringLiteral("/none/d.ai"), KSDocTypeDocument);
    const KSDocFileRef images = KSDocFile::docFileWithPath(QStringLiteral("Images"), KSDocTypeGroup, KSDocSubTypeImagesGroup);
    doc->addChild(images);
    for (const char *n : {"c.tif", "A.tif", "b.tif"})
        images->addChild(KSDocFile::docFileWithPath(QStringLiteral("/none/") + QLatin1String(n), KSDocTypeImage));
    // The call starts at the document, yet the entries to be sorted are two levels down, below the
    // Images group. The null key means by name.
    doc->sortAllChildrenBy(QString());
    QStringList order;
    for (const KSDocFileRef &e : images->children())
        order.append(e->name());
    EXPECT_EQ(order, (QStringList{"A.tif", "b.tif", "c.tif"}));
    // Sorting reorders the list of children but must leave their links to the parent intact.
    for (const KSDocFileRef &e : images->children())
        EXPECT_EQ(e->parent(), images);

    const KSDocFileRef leaf = images->childAtIndex(0);
    // Sorting an entry without children has to be harmless and must not give it any.
    leaf->sortChildrenBy(SortByName);
    EXPECT_FALSE(leaf->hasChildren());
}

// Entries in a typedstream archive: the record as collection files hold it, trees read back with
// their parents as the same objects, values of unknown keys kept, and what files written
// elsewhere may bring (icons of unknown classes, odd value types, hostile links).

#include "ModelTestSupport.h"

#include "model/KSDocFile.h"
#include "platform/archive/TypedstreamReader.h"
#include "platform/archive/TypedstreamWriter.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <limits>

using namespace kestora::test;
using namespace kestora::platform;

namespace {

// These tests write KSDocFile trees to typedstream bytes and read them back, either as entries or
// as plain records. The path is the same throughout: entries or hand-made records become an
// ArchiveValue, archive turns that into bytes, and readBack decodes them. With the registry built
// here a record becomes a KSDocFile; with a null registry it stays an opaque object whose groups
// can be inspected. ForeignEntry and ListingEntry write under the class name KSDocFile, so they
// can bring content that the entry class itself would not write.
ArchiveClassRegistry entryRegistry()
{
    ArchiveClassRegistry registry;
    KSDocFile::registerArchiveClass(registry);
    return registry;
}

// A failed write is recorded as a test failure and gives empty bytes, so the calling test carries
// on and reports its own checks too.
QByteArray archive(const ArchiveValue &root)
{
    const ArchiveResult<QByteArray> bytes = TypedstreamWriter::archivedData(root);
    EXPECT_TRUE(bytes.ok()) << bytes.errorMessage().toStdString();
    return bytes.ok() ? bytes.value() : QByteArray();
}

// A null registry is a valid choice here: the objects then come back as opaque records, which is
// how the layout tests see the written groups. A failed read is recorded and gives a nil value.
ArchiveValue readBack(const QByteArray &bytes, const ArchiveClassRegistry *registry)
{
    const TypedstreamReader reader(registry);
    const ArchiveResult<ArchiveValue> root = reader.readRootObject(bytes);
    EXPECT_TRUE(root.ok()) << root.errorMessage().toStdString();
    return root.ok() ? root.value() : ArchiveValue();
}

// Wraps the entries as the mutable array that serves as root object. Only the tops need listing,
// since descendants travel in the attributes of their parents.
ArchiveValue listOf(const KSDocFileList &entries)
{
    ArchiveValueList elements;
    for (const KSDocFileRef &e : entries)
        elements.push_back(ArchiveValue::object(e));
    return ArchiveValue::mutableArray(std::move(elements));
}

// Keeps one slot per element even when the element gives no entry, so sizes and indexes match the
// archive and callers must test the refs before use.
KSDocFileList entriesOf(const ArchiveValue &array)
{
    KSDocFileList out;
    for (const ArchiveValue &v : array.elements())
        out.push_back(v.objectAs<KSDocFile>());
    return out;
}

// An entry record written the way another writer might: fields and attribute dictionary given
// by the test.
class ForeignEntry : public ArchiveCodable, public std::enable_shared_from_this<ForeignEntry> {
public:
    // Uses version 3 where the entry class writes 0, so records with another class version must be
    // readable too.
    ArchiveClassChain archiveClassChain() const override
    {
        return {{QStringLiteral("KSDocFile"), 3}, {QStringLiteral("NSObject"), 0}};
    }
    void encodeWithCoder(ArchiveEncoder &coder) const override
    {
        // The order and types of these six calls are the record format: kind, sub kind, collect
        // flag, expanded flag, icon, attributes. A record written in another order would be
        // decoded into the wrong fields.
        coder.encodeInt(KSDocTypeImage);
        coder.encodeInt(KSDocSubTypeTIFFImage);
        coder.encodeChar(1);
        coder.encodeChar(1);
        coder.encodeObject(icon);
        // Called during encoding and handed the record itself, so that a case can build attributes
        // that refer back to their owner. With no function set, the dictionary is written as nil.
        coder.encodeObject(attributes ? attributes(*this) : ArchiveValue());
    }
    // These records go out as ForeignEntry but come back as KSDocFile through the registry, so
    // decoding into this class would be a mistake in the test.
    void initWithCoder(ArchiveDecoder &coder) override { coder.fail(QStringLiteral("write only")); }

    ArchiveValue icon;
    std::function<ArchiveValue(const ForeignEntry &)> attributes;
};

// Builds a picture object of a class the entry registry does not know. Its three groups (a struct,
// an int and an object) make the reader step over different encodings before it reaches the
// attributes that follow. Each type string must fit its values: the struct takes one array of two
// reals.
ArchiveValue nsImageIcon()
{
    ArchiveOpaqueObject image;
    image.classChain = {{QStringLiteral("NSImage"), 0}, {QStringLiteral("NSObject"), 0}};
    image.groups.push_back({"{_NSSize=ff}", {ArchiveValue::array({ArchiveValue::real(64), ArchiveValue::real(64)})}});
    image.groups.push_back({"i", {ArchiveValue::integer(2)}});
    image.groups.push_back({"@", {ArchiveValue::data(QByteArray(300, '\x7f'))}});
    return ArchiveValue::opaque(std::move(image));
}

// Appends the pairs in the order given and returns a mutable dictionary, the kind that entry
// records hold. Keys are plain Latin-1 literals, so misspelt or unknown keys can be written
// freely.
ArchiveValue dictionaryOf(std::initializer_list<std::pair<const char *, ArchiveValue>> entries)
{
    ArchiveValue d = ArchiveValue::mutableDictionary();
    for (const auto &[key, value] : entries)
        d.appendEntry(ArchiveValue::string(QString::fromLatin1(key)), value);
    return d;
}

} // namespace

// Builds a document with two groups and three leaves, then checks links, stored values and the
// state that must not be stored.
TEST(KSDocFileCoding, TreeRoundTripKeepsValuesAndParentObjects)
{
    const KSDocFileRef doc = KSDocFile::docFileWithPath(QStringLiteral("/none/poster.ai"), KSDocTypeDocument);
    const KSDocFileRef images = KSDocFile::docFileWithPath(QStringLiteral("Images"), KSDocTypeGroup, KSDocSubTypeImagesGroup);
    const KSDocFileRef fonts = KSDocFile::docFileWithPath(QStringLiteral("Fonts"), KSDocTypeGroup, KSDocSubTypeFontsGroup);
    const KSDocFileRef a = KSDocFile::docFileWithPath(QStringLiteral("/none/a.tif"), KSDocTypeImage);
    const KSDocFileRef b = KSDocFile::docFileWithPath(QStringLiteral("/none/b.eps"), KSDocTypeImage);
    const KSDocFileRef f = KSDocFile::docFileWithPath(QStringLiteral("Futura-Bold"), KSDocTypeFont, KSDocSubTypeType1Font);
    doc->addChild(images);
    doc->addChild(fonts);
    images->addChild(a);
    images->addChild(b);
    fonts->addChild(f);
    doc->setIsExpanded(true);
    doc->setAttribute(QVariant::fromValue<quint64>(5000000000ull), KSAttrKeyFileSize); // past 2^31
    // The fraction shows that dates keep more than whole seconds.
    doc->setAttribute(QVariant::fromValue(KSDate(788918400.123456)), KSAttrKeyDateModified);
    doc->setAttribute(QStringLiteral("'ART5'"), KSAttrKeyFileHFSCreator);
    a->setAttribute(QVariant::fromValue<quint64>(1024), KSAttrKeyFileSize);
    a->setIsInternal(true);
    b->setShouldCollect(false);
    f->setAttribute(QStringLiteral("/fonts/FuturaBol"), KSAttrKeyPrinterFontPath);
    doc->setNeedsScan(false);
    // This level and the read failures below are set to values other than the ones expected after
    // reading, so the checks at the end can show that they stay out of the archive.
    doc->setStatusLevel(17);
    doc->setCouldNotRead(true);
    b->setCouldNotRead(true);

    const ArchiveClassRegistry registry = entryRegistry();
    // Only doc is listed. The other five entries reach the archive through the children
    // attributes.
    const ArchiveValue root = readBack(archive(listOf({doc})), &registry);
    const KSDocFileList top = entriesOf(root);
    ASSERT_EQ(top.size(), 1u);
    const KSDocFileRef doc2 = top[0];
    ASSERT_TRUE(doc2);
    ASSERT_EQ(doc2->numberOfChildren(), 2);
    const KSDocFileRef images2 = doc2->childAtIndex(0);
    const KSDocFileRef fonts2 = doc2->childAtIndex(1);
    ASSERT_EQ(images2->numberOfChildren(), 2);
    ASSERT_EQ(fonts2->numberOfChildren(), 1);
    const KSDocFileRef a2 = images2->childAtIndex(0);
    const KSDocFileRef b2 = images2->childAtIndex(1);
    const KSDocFileRef f2 = fonts2->childAtIndex(0);

    EXPECT_EQ(doc2->parent(), nullptr);
    // Pointers are compared rather than contents: a parent link must lead to the very object that
    // holds the child, not to an equal second copy.
    EXPECT_EQ(images2->parent().get(), doc2.get());
    EXPECT_EQ(fonts2->parent().get(), doc2.get());
    EXPECT_EQ(a2->parent().get(), images2.get());
    EXPECT_EQ(b2->parent().get(), images2.get());
    EXPECT_EQ(f2->parent().get(), fonts2.get());
    // Climbs two links, from the font through its group to the document.
    EXPECT_EQ(f2->topParent().get(), doc2.get());

    EXPECT_EQ(doc2->docType(), KSDocTypeDocument);
    // doc was created without a sub type, so this is the one worked out for a path ending in .ai.
    EXPECT_EQ(doc2->docSubType(), KSDocSubTypeIllustratorDocument);
    EXPECT_EQ(images2->docSubType(), KSDocSubTypeImagesGroup);
    EXPECT_EQ(f2->docSubType(), KSDocSubTypeType1Font);
    EXPECT_TRUE(doc2->isExpanded());
    EXPECT_FALSE(a2->isExpanded());
    EXPECT_TRUE(a2->wantsCollect());
    EXPECT_FALSE(b2->wantsCollect());
    EXPECT_EQ(doc2->fileSize().toULongLong(), 5000000000ull);
    EXPECT_EQ(a2->fileSize().toULongLong(), 1024u);
    EXPECT_TRUE(a2->isInternal());
    EXPECT_FALSE(b2->isInternal());
    EXPECT_TRUE(doc2->dateModified().value<KSDate>() == KSDate(788918400.123456));
    EXPECT_EQ(doc2->fileHFSCreator(), QStringLiteral("'ART5'"));
    EXPECT_EQ(f2->name(), QStringLiteral("Futura-Bold"));
    // "Futura-Bold" was stored as a name, so reading must not turn it into a path.
    EXPECT_FALSE(f2->hasPath());
    EXPECT_EQ(f2->attributeForKey(KSAttrKeyPrinterFontPath).toString(), QStringLiteral("/fonts/FuturaBol"));
    EXPECT_EQ(f2->attributeForKey(KSAttrKeySubType).toString(), QStringLiteral("Type 1 Font"));
    EXPECT_EQ(a2->path(), QStringLiteral("/none/a.tif"));
    // The two are different objects, so this compares them as entries and not by address.
    EXPECT_TRUE(a2->isEqual(*a));

    // What is not stored: level, needs-scan, the scan's read failure, icons.
    EXPECT_EQ(doc2->statusLevel(), 0);
    EXPECT_FALSE(doc2->needsScan());
    EXPECT_FALSE(doc2->couldNotRead());
    EXPECT_FALSE(b2->couldNotRead());
    EXPECT_TRUE(doc2->storedIconImage().isNull());
}

// Parent and child refer to each other. If the link upwards owned its target, the pair would keep
// itself alive after the last outside reference is gone.
TEST(KSDocFileCoding, ReadTreeIsFreedWithItsTop)
{
    const KSDocFileRef doc = KSDocFile::docFileWithPath(QStringLiteral("/none/d.ai"), KSDocTypeDocument);
    doc->addChild(KSDocFile::docFileWithPath(QStringLiteral("Images"), KSDocTypeGroup, 2));
    const ArchiveClassRegistry registry = entryRegistry();
    // Weak pointers watch both entries without extending their lives.
    std::weak_ptr<KSDocFile> top, child;
    {
        // The decoded array and the entry reference both live in this block, so its end releases
        // the last owners the test holds.
        const ArchiveValue root = readBack(archive(listOf({doc})), &registry);
        const KSDocFileRef read = root.at(0).objectAs<KSDocFile>();
        ASSERT_TRUE(read);
        top = read;
        child = read->childAtIndex(0);
    }
    EXPECT_TRUE(top.expired()) << "a parent link read back keeps the tree alive";
    EXPECT_TRUE(child.expired());
}

// Looks at the written groups themselves, since a round trip alone would not notice writer and
// reader changing the format together.
TEST(KSDocFileCoding, RecordLayoutAsCollectionFilesHoldIt)
{
    const KSDocFileRef doc = KSDocFile::docFileWithPath(QStringLiteral("/none/d.ai"), KSDocTypeDocument);
    const KSDocFileRef leaf = KSDocFile::docFileWithPath(QStringLiteral("/none/leaf.ai"), KSDocTypeDocument);
    const KSDocFileRef images = KSDocFile::docFileWithPath(QStringLiteral("Images"), KSDocTypeGroup, 2);
    doc->addChild(images);
    // The default is to collect, so clearing the flag makes its group hold 0, which differs from
    // what an untouched entry writes.
    doc->setShouldCollect(false);
    RecordingImageProvider icons;
    {
        // Supplies the image provider for the icon work in this block. icons is declared outside
        // and so outlives the scope that uses it.
        ServicesScope services(&icons);
        // Reading never makes arrays that would then be written.
        (void)leaf->numberOfChildren();
        (void)leaf->hasOwners();
        (void)leaf->children();
        (void)leaf->owners();
        leaf->sortChildrenBy(SortByName);
        // Gives the leaf a real icon, so that finding nil in its record later shows the icon was
        // left out and not merely absent.
        leaf->setIconImage(markerImage(qRgb(1, 1, 1)));
    }

    // Read without the entry class: the records stay as the groups they were written as.
    const ArchiveValue root = readBack(archive(listOf({doc, leaf})), nullptr);
    ASSERT_EQ(root.count(), 2);
    const ArchiveValue docRecord = root.at(0);
    ASSERT_TRUE(docRecord.isOpaque());
    // The chain runs from the class to its root, and both carry version 0.
    EXPECT_EQ(docRecord.classChain(), (ArchiveClassChain{{QStringLiteral("KSDocFile"), 0}, {QStringLiteral("NSObject"), 0}}));
    const std::vector<ArchiveGroup> &groups = docRecord.opaqueObject().groups;
    ASSERT_EQ(groups.size(), 6u);
    // Two ints, two chars and two objects, matching the encode calls of ForeignEntry.
    const char *const types[] = {"i", "i", "c", "c", "@", "@"};
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ(groups[i].type, QByteArray(types[i])) << i;
    EXPECT_EQ(groups[0].values[0].toNumber().toLongLong(), 1);
    EXPECT_EQ(groups[1].values[0].toNumber().toLongLong(), 1);
    EXPECT_EQ(groups[2].values[0].toNumber().toLongLong(), 0) << "the raw collect flag";
    EXPECT_TRUE(groups[4].values[0].isNull()) << "icons are written as nil";
    const ArchiveValue attributes = groups[5].values[0];
    ASSERT_TRUE(attributes.isDictionary());
    EXPECT_TRUE(attributes.isMutable());
    EXPECT_EQ(attributes.value(KSAttrKeyPath).toString(), QStringLiteral("/none/d.ai"));
    // A top entry has no parent, and its record must lack the key altogether.
    EXPECT_FALSE(attributes.contains(KSAttrKeyParent));
    const ArchiveValue children = attributes.value(KSAttrKeyChildren);
    ASSERT_TRUE(children.isArray());
    EXPECT_TRUE(children.isMutable());
    ASSERT_EQ(children.count(), 1);
    const ArchiveValue groupRecord = children.at(0);
    ASSERT_TRUE(groupRecord.isOpaque());
    // Group 5 is the attribute dictionary, the last of the six.
    const ArchiveValue groupAttributes = groupRecord.opaqueObject().groups.at(5).values.at(0);
    EXPECT_EQ(groupAttributes.value(KSAttrKeyName).toString(), QStringLiteral("Images"));
    // Identity matters here: the parent must be written as a reference to the record already under
    // way. A second copy would break the tree on reading.
    EXPECT_TRUE(groupAttributes.value(KSAttrKeyParent).isSameObject(docRecord))
        << "the child's parent link refers back to the parent's record";

    const ArchiveValue leafAttributes = root.at(1).opaqueObject().groups.at(5).values.at(0);
    // The look-ups on leaf above must not have left empty arrays behind, as those would appear
    // here as extra keys.
    EXPECT_FALSE(leafAttributes.contains(KSAttrKeyChildren));
    EXPECT_FALSE(leafAttributes.contains(KSAttrKeyOwners));
    EXPECT_TRUE(root.at(1).opaqueObject().groups.at(4).values.at(0).isNull());
}

TEST(KSDocFileCoding, UnknownKeysSurviveWithTheirValues)
{
    const KSDocFileRef e = KSDocFile::docFileWithPath(QStringLiteral("/none/a.tif"), KSDocTypeImage);
    const ArchiveClassRegistry registry = entryRegistry();

    // As another version wrote it: keys this one doesn't know, holding Foundation values.
    const auto foreign = std::make_shared<ForeignEntry>();
    // The Foundation kinds differ on purpose: a mutable string, a short, an array, a date and
    // bytes with a zero at the front.
    foreign->attributes = [](const ForeignEntry &) {
        return dictionaryOf({
            {"KSAttrKeyPath", ArchiveValue::string(QStringLiteral("/none/a.tif"))},
            {"KSAttrKeyFutureText", ArchiveValue::mutableString(QStringLiteral("later"))},
            {"KSAttrKeyFutureCount", ArchiveValue::number(ArchiveNumber::fromInteger('s', -7))},
            {"KSAttrKeyFutureList", ArchiveValue::array({ArchiveValue::string(QStringLiteral("x")), ArchiveValue::real(2.5)})},
            {"KSAttrKeyFutureDate", ArchiveValue::date(12345.5)},
            {"KSAttrKeyFutureData", ArchiveValue::data(QByteArray("\x00\x01\x02", 3))},
        });
    };
    const QByteArray first = archive(ArchiveValue::object(foreign));
    const KSDocFileRef read = readBack(first, &registry).objectAs<KSDocFile>();
    ASSERT_TRUE(read);
    EXPECT_EQ(read->path(), QStringLiteral("/none/a.tif"));
    EXPECT_TRUE(read->attributeForKey(QStringLiteral("KSAttrKeyFutureText")).isValid());

    // Written again by this version and read generically: the values are the same.
    const ArchiveValue again = readBack(archive(ArchiveValue::object(read)), nullptr);
    const ArchiveValue attributes = again.opaqueObject().groups.at(5).values.at(0);
    // The reference is the first archive decoded the same way, so both sides have gone through one
    // round of coding.
    const ArchiveValue original = readBack(first, nullptr).opaqueObject().groups.at(5).values.at(0);
    for (const char *key : {"KSAttrKeyFutureText", "KSAttrKeyFutureCount", "KSAttrKeyFutureList",
                            "KSAttrKeyFutureDate", "KSAttrKeyFutureData"}) {
        const ArchiveValue before = original.value(QString::fromLatin1(key));
        const ArchiveValue after = attributes.value(QString::fromLatin1(key));
        EXPECT_TRUE(after.equals(before)) << key;
    }
    // Checks the stored C type apart from the value: the short must still be a short after being
    // read and rewritten.
    EXPECT_EQ(attributes.value(QStringLiteral("KSAttrKeyFutureCount")).toNumber().objCType(), 's');
}

// A reader hands each key of a file over as one shared text per spelling, so that the kind of
// a key seen before is known again without a look-up: with more keys than any such memory holds,
// in every order, each keeps its own kind (a size stays a size, an unknown key a kept value).
TEST(KSDocFileCoding, EveryKeyOfALargeReadingKeepsItsKind)
{
    const int unknownKeys = 150;
    KSDocFileList entries;
    for (int i = 0; i < 40; ++i) {
        // Known keys are set next to the unknown ones, so known and unknown kinds alternate within
        // one reading.
        const KSDocFileRef e = KSDocFile::docFileWithPath(QStringLiteral("/none/%1.tif").arg(i), KSDocTypeImage);
        e->setAttribute(QVariant::fromValue<quint64>(quint64(1000 + i)), KSAttrKeyFileSize);
        e->setAttribute(QVariant::fromValue(KSDate(1000.0 * i)), KSAttrKeyDateModified);
        e->setAttribute(QStringLiteral("NSFileTypeRegular"), KSAttrKeyFileType);
        e->setIsInternal(i % 2 == 0);
        // A different run of unknown keys for each entry, so that remembered keys keep changing.
        for (int k = 0; k < unknownKeys; k += 1 + i % 3)
            e->setAttribute(QStringLiteral("v%1").arg(k), QStringLiteral("KSAttrKeyFuture%1").arg(k));
        entries.push_back(e);
    }
    const ArchiveClassRegistry registry = entryRegistry();
    const KSDocFileList read = entriesOf(readBack(archive(listOf(entries)), &registry));
    ASSERT_EQ(read.size(), entries.size());
    for (size_t i = 0; i < read.size(); ++i) {
        ASSERT_TRUE(read[i]) << i;
        const KSDocFile &e = *read[i];
        EXPECT_EQ(e.path(), QStringLiteral("/none/%1.tif").arg(i)) << i;
        // The type is checked as well as the number, because a key taken for an unknown one would
        // keep its value in another form.
        EXPECT_EQ(e.fileSize().metaType(), QMetaType::fromType<quint64>()) << i;
        EXPECT_EQ(e.fileSize().toULongLong(), 1000u + i) << i;
        EXPECT_EQ(e.dateModified().metaType(), QMetaType::fromType<KSDate>()) << i;
        EXPECT_TRUE(e.dateModified().value<KSDate>() == KSDate(1000.0 * double(i))) << i;
        EXPECT_EQ(e.attributeForKey(KSAttrKeyFileType).metaType(), QMetaType::fromType<QString>()) << i;
        EXPECT_EQ(e.isInternal(), i % 2 == 0) << i;
        for (int k = 0; k < unknownKeys; ++k) {
            const QVariant kept = e.attributeForKey(QStringLiteral("KSAttrKeyFuture%1").arg(k));
            // Mirrors the stride of the writing loop, 1 + i % 3. Entry 4 has stride 2, so key 76
            // was written and key 75 must be absent.
            if (k % (1 + int(i) % 3) != 0) {
                EXPECT_FALSE(kept.isValid()) << i << " " << k;
                continue;
            }
            // An unknown key holds the archive value itself, even for plain text, which is what
            // lets it be written back unchanged.
            ASSERT_EQ(kept.metaType(), QMetaType::fromType<ArchiveValue>()) << i << " " << k;
            EXPECT_EQ(kept.value<ArchiveValue>().toString(), QStringLiteral("v%1").arg(k)) << i << " " << k;
        }
    }
}

TEST(KSDocFileCoding, RecordsFromTheMacWithImageIconsOpen)
{
    QTemporaryDir dir;
    // The file has to exist on disk, because the icon expected below comes from the provider for a
    // present file.
    const QString p = dir.filePath(QStringLiteral("present.tif"));
    ASSERT_TRUE(writeFile(p, "x"));
    const auto withIcon = std::make_shared<ForeignEntry>();
    withIcon->icon = nsImageIcon();
    withIcon->attributes = [p](const ForeignEntry &) {
        return dictionaryOf({{"KSAttrKeyPath", ArchiveValue::string(p)},
                             {"KSAttrKeyFileSize", ArchiveValue::number(ArchiveNumber::fromInteger('Q', 77))}});
    };
    const auto second = std::make_shared<ForeignEntry>();
    second->icon = nsImageIcon();
    second->attributes = [](const ForeignEntry &) {
        return dictionaryOf({{"KSAttrKeyName", ArchiveValue::string(QStringLiteral("second"))}});
    };
    // Two records with icons in a row: if stepping over the first picture ended at the wrong byte,
    // the second record would not decode.
    const QByteArray bytes = archive(ArchiveValue::array({ArchiveValue::object(withIcon), ArchiveValue::object(second)}));

    // Installed before the reading so that the provider is in place when icons are fetched. The
    // scope is declared after icons and therefore ends first.
    RecordingImageProvider icons;
    ServicesScope services(&icons);
    const ArchiveClassRegistry registry = entryRegistry();
    const KSDocFileList read = entriesOf(readBack(bytes, &registry));
    ASSERT_EQ(read.size(), 2u);
    ASSERT_TRUE(read[0] && read[1]);
    EXPECT_EQ(read[0]->path(), p);
    EXPECT_EQ(read[0]->fileSize().toULongLong(), 77u);
    // ForeignEntry writes 1 as its second char, which is the expanded flag.
    EXPECT_TRUE(read[0]->isExpanded());
    EXPECT_EQ(read[1]->name(), QStringLiteral("second")) << "the record after a walked icon reads";
    // The archived picture is dropped; an existing file gives its own icon.
    EXPECT_EQ(colourOf(read[0]->storedIconImage()), qRgb(10, 20, 30));
    // This record has a name but no path, so there is no file to take an icon from, and the
    // archived picture must not be used instead.
    EXPECT_TRUE(read[1]->storedIconImage().isNull());
}

TEST(KSDocFileCoding, ToleratesOddValuesAndRefusesSelfOwnership)
{
    const ArchiveClassRegistry registry = entryRegistry();
    // Pairs a writer of odd attributes with the check for the entry read from them. Every case
    // must still give an entry, since what is odd lies in the attributes.
    struct Case {
        const char *what;
        std::function<ArchiveValue(const ForeignEntry &)> attributes;
        std::function<void(const KSDocFile &)> check;
    };
    const Case cases[] = {
        {"attributes are nil", [](const ForeignEntry &) { return ArchiveValue(); },
         [](const KSDocFile &e) { EXPECT_TRUE(e.attributes().isEmpty()); }},
        {"attributes are an array",
         [](const ForeignEntry &) { return ArchiveValue::array({ArchiveValue::string(QStringLiteral("x"))}); },
         [](const KSDocFile &e) { EXPECT_TRUE(e.attributes().isEmpty()); }},
        {"known keys with values of other kinds are dropped",
         [](const ForeignEntry &) {
             // Each value has a kind its key does not accept: a number as name, text as size, a
             // plain real as date, text as children and a number as parent.
             return dictionaryOf({{"KSAttrKeyName", ArchiveValue::integer(4)},
                                  {"KSAttrKeyFileSize", ArchiveValue::string(QStringLiteral("big"))},
                                  {"KSAttrKeyDateModified", ArchiveValue::real(3.0)},
                                  {"KSAttrKeyChildren", ArchiveValue::string(QStringLiteral("none"))},
                                  {"KSAttrKeyParent", ArchiveValue::integer(1)}});
         },
         [](const KSDocFile &e) {
             EXPECT_TRUE(e.attributes().isEmpty());
             EXPECT_FALSE(e.hasChildren());
             EXPECT_EQ(e.parent(), nullptr);
         }},
        {"a size past 4 GiB written as d",
         [](const ForeignEntry &) {
             // 6442450944 is 6 times 2^30, beyond 32 bits but exact as a floating point number, so
             // the size must come back to the byte.
             return dictionaryOf({{"KSAttrKeyFileSize", ArchiveValue::real(6442450944.0)}});
         },
         [](const KSDocFile &e) { EXPECT_EQ(e.fileSize().toULongLong(), 6442450944ull); }},
        {"negative size is no size",
         [](const ForeignEntry &) { return dictionaryOf({{"KSAttrKeyFileSize", ArchiveValue::integer(-5)}}); },
         [](const KSDocFile &e) { EXPECT_FALSE(e.fileSize().isValid()); }},
        {"dates outside years 1 to 9999 are no dates",
         [](const ForeignEntry &) {
             return dictionaryOf({{"KSAttrKeyDateModified", ArchiveValue::date(1e17)},
                                  {"KSAttrKeyDateCreated", ArchiveValue::date(-1e300)}});
         },
         [](const KSDocFile &e) {
             EXPECT_FALSE(e.dateModified().isValid());
             EXPECT_FALSE(e.dateCreated().isValid());
             EXPECT_TRUE(e.dateModifiedAsString().isEmpty());
         }},
        {"the first and the last second of the showable years are dates",
         [](const ForeignEntry &) {
             // EarliestSeconds belongs to the range and EndSeconds does not, so the last second
             // accepted is EndSeconds - 1.
             return dictionaryOf({{"KSAttrKeyDateModified", ArchiveValue::date(KSDate::EndSeconds - 1)},
                                  {"KSAttrKeyDateCreated", ArchiveValue::date(KSDate::EarliestSeconds)}});
         },
         [](const KSDocFile &e) {
             EXPECT_EQ(e.dateModified().value<KSDate>().toDateTime(),
                       QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59), Qt::UTC));
             EXPECT_EQ(e.dateCreated().value<KSDate>().toDateTime(), QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC));
         }},
        {"a date just past the showable years, infinite or not a number is no date",
         [](const ForeignEntry &) {
             // EndSeconds itself is the first value refused. The valid size beside the two bad
             // dates shows that one refused value does not cost the others.
             return dictionaryOf({{"KSAttrKeyDateModified", ArchiveValue::date(KSDate::EndSeconds)},
                                  {"KSAttrKeyDateCreated", ArchiveValue::date(std::numeric_limits<double>::quiet_NaN())},
                                  {"KSAttrKeyFileSize", ArchiveValue::integer(1)}});
         },
         [](const KSDocFile &e) {
             EXPECT_FALSE(e.dateModified().isValid());
             EXPECT_FALSE(e.dateCreated().isValid());
             EXPECT_EQ(e.fileSize().toULongLong(), 1u) << "the other values are kept";
         }},
        {"internal flag as an int",
         [](const ForeignEntry &) { return dictionaryOf({{"KSAttrKeyIsInternal", ArchiveValue::integer(1)}}); },
         [](const KSDocFile &e) { EXPECT_TRUE(e.isInternal()); }},
        {"an entry listed among its own children",
         [](const ForeignEntry &self) {
             // The record is its own child and its own parent. shared_from_this on a const object
             // gives a pointer to const, hence the casts to hand it to the archive.
             return dictionaryOf({{"KSAttrKeyName", ArchiveValue::string(QStringLiteral("loop"))},
                                  {"KSAttrKeyChildren",
                                   ArchiveValue::mutableArray({ArchiveValue::object(
                                       std::const_pointer_cast<ForeignEntry>(self.shared_from_this()))})},
                                  {"KSAttrKeyParent",
                                   ArchiveValue::object(std::const_pointer_cast<ForeignEntry>(self.shared_from_this()))}});
         },
         [](const KSDocFile &e) {
             EXPECT_EQ(e.name(), QStringLiteral("loop"));
             EXPECT_FALSE(e.hasChildren());
             EXPECT_EQ(e.parent(), nullptr);
             // A self link kept here would make a walk over the children go round without end and
             // would keep the entry alive by itself.
             EXPECT_EQ(e.numberOfAllChildren(), 0);
         }},
    };
    for (const Case &c : cases) {
        const auto foreign = std::make_shared<ForeignEntry>();
        foreign->attributes = c.attributes;
        const ArchiveValue read = readBack(archive(ArchiveValue::object(foreign)), &registry);
        const KSDocFileRef e = read.objectAs<KSDocFile>();
        ASSERT_TRUE(e) << c.what;
        // The kinds come from the int groups, so they must be right even when the whole dictionary
        // was unusable.
        EXPECT_EQ(e->docType(), KSDocTypeImage) << c.what;
        EXPECT_EQ(e->docSubType(), KSDocSubTypeTIFFImage) << c.what;
        SCOPED_TRACE(c.what);
        c.check(*e);
    }
}

TEST(KSDocFileCoding, GoldenBytesOfASmallRecord)
{
    // A group entry named "G", derived by hand from the format: the record's six groups, then
    // its attribute dictionary with one NSString key and value.
    const KSDocFileRef e = KSDocFile::create();
    // Created without a path, so the name is the one attribute in the dictionary and the count
    // written below is 1.
    e->setDocType(KSDocTypeGroup);
    e->setDocSubType(KSDocSubTypeImagesGroup);
    e->setName(QStringLiteral("G"));

    // Strings and objects are numbered apart, in order of first appearance (the S and O marks). A
    // later use is one byte, 0x92 plus the number: S3 is 95, S8 is 9a, O2 is 94 and O7 is 99. 84
    // starts something new, 85 is nil or the end of a class chain, and 86 closes an object. Adding
    // or removing an item shifts the references after it.
    QByteArray expected;
    expected += QByteArray::fromHex("040b") + "streamtyped" + QByteArray::fromHex("81e803");
    expected += QByteArray::fromHex("840140");                           // type "@"            S0
    expected += QByteArray::fromHex("84");                               // the entry           O0
    // The first 84 announces a new class and the second a new string, 09 is the length of
    // "KSDocFile", and the closing zero is the class version.
    expected += QByteArray::fromHex("848409") + "KSDocFile" + '\0';      // class               O1, S1
    expected += QByteArray::fromHex("848408") + "NSObject" + '\0';       // class               O2, S2
    expected += QByteArray::fromHex("85");                               // end of the chain
    expected += QByteArray::fromHex("840169") + QByteArray::fromHex("04"); // "i" (S3) kind 4
    expected += QByteArray::fromHex("95") + QByteArray::fromHex("02");   // "i" subkind 2
    expected += QByteArray::fromHex("840163") + QByteArray::fromHex("01"); // "c" (S4) collect, raw byte
    expected += QByteArray::fromHex("96") + QByteArray::fromHex("00");   // "c" expanded
    expected += QByteArray::fromHex("92") + QByteArray::fromHex("85");   // "@" icon: nil
    expected += QByteArray::fromHex("92") + QByteArray::fromHex("84");   // "@" dictionary      O3
    // 0x13 is 19, the length of the class name. The chain then goes on to NSDictionary and ends in
    // the NSObject already written.
    expected += QByteArray::fromHex("848413") + "NSMutableDictionary" + '\0'; //               O4, S5
    expected += QByteArray::fromHex("84840c") + "NSDictionary" + '\0';   //                     O5, S6
    expected += QByteArray::fromHex("94");                               // super: NSObject (O2)
    expected += QByteArray::fromHex("95") + QByteArray::fromHex("01");   // "i" count 1
    expected += QByteArray::fromHex("92") + QByteArray::fromHex("84");   // "@" key            O6
    expected += QByteArray::fromHex("848408") + "NSString" + '\x01';     // class               O7, S7
    expected += QByteArray::fromHex("94");                               // super: NSObject
    // 0x0d is 13, the length of "KSAttrKeyName". The "+" type is new here, so it is spelt out once
    // and referred to as 9a for the value.
    expected += QByteArray::fromHex("84012b") + QByteArray::fromHex("0d") + "KSAttrKeyName"; // "+" (S8)
    expected += QByteArray::fromHex("86");                               // end of the key
    expected += QByteArray::fromHex("92") + QByteArray::fromHex("84");   // "@" value          O8
    expected += QByteArray::fromHex("99");                               // class: NSString (O7)
    expected += QByteArray::fromHex("9a") + QByteArray::fromHex("01") + "G"; // "+" (S8)
    expected += QByteArray::fromHex("86");                               // end of the value
    expected += QByteArray::fromHex("86");                               // end of the dictionary
    expected += QByteArray::fromHex("86");                               // end of the entry

    const QByteArray bytes = archive(ArchiveValue::object(e));
    // Compared as spaced hex so that a failure prints where the bytes part.
    EXPECT_EQ(bytes.toHex(' ').toStdString(), expected.toHex(' ').toStdString());

    const ArchiveClassRegistry registry = entryRegistry();
    // Decodes the bytes built by hand, not the ones just written, so the reader is checked even
    // when the writer differs.
    const KSDocFileRef read = readBack(expected, &registry).objectAs<KSDocFile>();
    ASSERT_TRUE(read);
    EXPECT_EQ(read->name(), QStringLiteral("G"));
    EXPECT_EQ(read->docType(), KSDocTypeGroup);
    EXPECT_EQ(read->docSubType(), KSDocSubTypeImagesGroup);
    EXPECT_TRUE(read->wantsCollect());
    EXPECT_FALSE(read->isExpanded());
}

// Changes one byte at a time in a good archive. Either outcome is accepted, an error or a tree
// that can be used, but no crash and no loop.
TEST(KSDocFileCoding, DamagedTreesReadAsErrorsOrAsSoundTrees)
{
    const KSDocFileRef doc = KSDocFile::docFileWithPath(QStringLiteral("/none/d.ai"), KSDocTypeDocument);
    const KSDocFileRef images = KSDocFile::docFileWithPath(QStringLiteral("Images"), KSDocTypeGroup, 2);
    const KSDocFileRef fonts = KSDocFile::docFileWithPath(QStringLiteral("Fonts"), KSDocTypeGroup, 3);
    doc->addChild(images);
    doc->addChild(fonts);
    images->addChild(KSDocFile::docFileWithPath(QStringLiteral("/none/a.eps"), KSDocTypeImage));
    fonts->addChild(KSDocFile::docFileWithPath(QStringLiteral("Futura"), KSDocTypeFont));
    doc->setAttribute(QVariant::fromValue(KSDate(1.5)), KSAttrKeyDateModified);
    const QByteArray good = archive(listOf({doc}));
    ASSERT_FALSE(good.isEmpty());

    const ArchiveClassRegistry registry = entryRegistry();
    const TypedstreamReader reader(&registry);
    int readable = 0;
    // Starts after the 16 bytes of header: two bytes, the 11 letters of "streamtyped" and three
    // more.
    for (int i = 16; i < good.size(); ++i) {
        // Zero may turn a marker or length into a plain value, and 0x93 is the reference code for
        // number 1, so links to the wrong string or object come up as well.
        for (const char replacement : {'\x00', '\x93'}) {
            QByteArray bad = good;
            bad[i] = replacement;
            const ArchiveResult<ArchiveValue> root = reader.readRootObject(bad);
            if (!root.ok())
                continue;
            // Counted so that the last check can tell that some damaged copies were read and the
            // walk below really ran.
            ++readable;
            // Whatever was read is a tree that can be walked and worked on.
            for (const ArchiveValue &v : root.value().elements()) {
                if (const KSDocFileRef e = v.objectAs<KSDocFile>()) {
                    // An entry below itself would mean a cycle in the tree.
                    for (const KSDocFileRef &below : e->allChildren())
                        ASSERT_NE(below.get(), e.get());
                    // The results are not compared. These calls visit the whole tree, and writing
                    // it out again follows the parent links as well.
                    e->updateStatusLevelWithChildren();
                    e->sortAllChildrenBy(SortByStatus);
                    (void)e->statusMessage();
                    (void)e->imageUID();
                    (void)archive(ArchiveValue::object(e));
                }
            }
        }
        // A shorter archive lacks at least the last end marker, so any cut must be reported as an
        // error.
        const QByteArray cut = good.left(i);
        EXPECT_FALSE(reader.readRootObject(cut).ok()) << "cut at " << i;
    }
    EXPECT_GT(readable, 0);
}

namespace {

// An entry record whose children list the test gives, the same object as often as it likes.
class ListingEntry : public ArchiveCodable {
public:
    // A size of 0 stands for no size: encodeWithCoder then leaves the key out.
    explicit ListingEntry(QString name, qint64 size = 0) : m_name(std::move(name)), m_size(size) {}
    ArchiveClassChain archiveClassChain() const override
    {
        return {{QStringLiteral("KSDocFile"), 0}, {QStringLiteral("NSObject"), 0}};
    }
    void encodeWithCoder(ArchiveEncoder &coder) const override
    {
        // The kind follows from the list, so a test only has to fill children to turn an image
        // into a group.
        coder.encodeInt(children.empty() ? KSDocTypeImage : KSDocTypeGroup);
        coder.encodeInt(0);
        coder.encodeChar(1);
        coder.encodeChar(0);
        coder.encodeObject(ArchiveValue());
        ArchiveValueList list;
        // A child listed twice is the same object both times, so the archive holds it once and
        // refers back to it at the second place.
        for (const auto &child : children)
            list.push_back(ArchiveValue::object(child));
        ArchiveValue attributes = dictionaryOf({{"KSAttrKeyName", ArchiveValue::string(m_name)}});
        if (m_size)
            attributes.setValue(KSAttrKeyFileSize, ArchiveValue::integer(m_size));
        // A leaf writes no children key at all, as a KSDocFile without children does.
        if (!list.empty())
            attributes.setValue(KSAttrKeyChildren, ArchiveValue::mutableArray(std::move(list)));
        coder.encodeObject(attributes);
    }
    void initWithCoder(ArchiveDecoder &coder) override { coder.fail(QStringLiteral("write only")); }

    // Filled in by the tests after construction, which lets several parents share one child.
    std::vector<std::shared_ptr<ListingEntry>> children;

private:
    QString m_name;
    qint64 m_size;
};

std::shared_ptr<ListingEntry> listing(const char *name, qint64 size = 0)
{
    return std::make_shared<ListingEntry>(QString::fromLatin1(name), size);
}

// Every entry of the tree below `top`, each as often as the tree holds it.
std::vector<const KSDocFile *> walk(const KSDocFile &top)
{
    // The plain pointers stay valid only while the tree under top is alive. They serve for
    // comparing identity.
    std::vector<const KSDocFile *> seen;
    for (const KSDocFileRef &e : top.allChildren())
        seen.push_back(e.get());
    return seen;
}

} // namespace

TEST(KSDocFileCoding, AnEntryListedInSeveralChildrenListsIsReadOnceAtItsFirstPlace)
{
    const ArchiveClassRegistry registry = entryRegistry();
    // top builds the records anew for its case, and check looks at the tree read from them.
    struct Case {
        const char *what;
        std::function<std::shared_ptr<ListingEntry>()> top;
        std::function<void(const KSDocFile &)> check;
    };
    const Case cases[] = {
        {"twice under one parent",
         [] {
             auto top = listing("top");
             auto image = listing("image", 1000);
             top->children = {image, image};
             return top;
         },
         [](const KSDocFile &top) {
             ASSERT_EQ(top.numberOfChildren(), 1);
             // 1000 and not 2000: the second listing must not count.
             EXPECT_EQ(top.fileSizeOfAllChildren(), 1000u);
         }},
        {"under two groups of one document: kept under the first, counted once in sizes",
         [] {
             auto top = listing("document");
             auto first = listing("first");
             auto second = listing("second");
             auto shared = listing("shared", 1000);
             first->children = {shared};
             // The shared image comes first here, before an entry of its own, so dropping the
             // repeat must leave the rest of the list intact.
             second->children = {shared, listing("own", 24)};
             top->children = {first, second};
             return top;
         },
         [](const KSDocFile &top) {
             ASSERT_EQ(top.numberOfChildren(), 2);
             const KSDocFileRef first = top.childAtIndex(0);
             const KSDocFileRef second = top.childAtIndex(1);
             ASSERT_EQ(first->numberOfChildren(), 1);
             EXPECT_EQ(first->childAtIndex(0)->name(), QStringLiteral("shared"));
             // The parent link has to agree with the list that kept the entry, the first group and
             // not the second.
             EXPECT_EQ(first->childAtIndex(0)->parent(), first);
             ASSERT_EQ(second->numberOfChildren(), 1);
             EXPECT_EQ(second->childAtIndex(0)->name(), QStringLiteral("own"));
             // 1000 for the shared image plus 24 for the second group's own entry; counting the
             // image twice would give 2024.
             EXPECT_EQ(top.fileSizeOfAllChildren(), 1024u);
         }},
        {"a child's child listed by the parent too",
         [] {
             auto top = listing("top");
             auto group = listing("group");
             auto leaf = listing("leaf", 7);
             group->children = {leaf};
             // group is decoded together with its own children before the next element is reached,
             // so leaf already has a place when top lists it.
             top->children = {group, leaf};
             return top;
         },
         [](const KSDocFile &top) {
             ASSERT_EQ(top.numberOfChildren(), 1);
             EXPECT_EQ(top.childAtIndex(0)->numberOfChildren(), 1);
             EXPECT_EQ(top.numberOfAllChildren(), 2);
             EXPECT_EQ(top.fileSizeOfAllChildren(), 7u);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const KSDocFileRef top = readBack(archive(ArchiveValue::object(c.top())), &registry).objectAs<KSDocFile>();
        ASSERT_TRUE(top);
        // A fatal check inside the function leaves only that function, so the search for repeats
        // below still runs.
        c.check(*top);
        std::vector<const KSDocFile *> seen = walk(*top);
        // Sorting by address brings equal pointers together, so one pass over neighbours finds any
        // entry that stands in two places.
        std::sort(seen.begin(), seen.end());
        EXPECT_EQ(std::adjacent_find(seen.begin(), seen.end()), seen.end()) << "an entry appears twice";
    }
}

TEST(KSDocFileCoding, LevelsThatEachListTheNextTwiceReadAsOneChain)
{
    // A few kilobytes that would be a tree of 2^60 entries if every listing were a place.
    std::vector<std::shared_ptr<ListingEntry>> levels;
    for (int i = 0; i < 60; ++i)
        levels.push_back(listing(("level " + std::to_string(i)).c_str(), 10));
    // The last level gets no children. Level n would stand at 2^n places if repeats were kept.
    for (size_t i = 0; i + 1 < levels.size(); ++i)
        levels[i]->children = {levels[i + 1], levels[i + 1]};
    const QByteArray bytes = archive(ArchiveValue::object(levels.front()));
    // The second listing costs only a reference, so the bytes grow with the number of levels and
    // not with the number of places.
    ASSERT_LT(bytes.size(), 8 * 1024);

    const ArchiveClassRegistry registry = entryRegistry();
    const auto started = std::chrono::steady_clock::now();
    const KSDocFileRef top = readBack(bytes, &registry).objectAs<KSDocFile>();
    ASSERT_TRUE(top);
    // 60 levels less the top itself, and in the next check 59 times 10 bytes: the size of the top
    // is not part of the sum over its children.
    EXPECT_EQ(top->numberOfAllChildren(), 59);
    EXPECT_EQ(top->fileSizeOfAllChildren(), 590u);
    top->updateStatusLevelWithChildren();
    top->sortAllChildrenBy(SortByName);
    const KSDocFileList all = top->allChildren();
    ASSERT_EQ(all.size(), 59u);
    // In a single chain the deepest level comes last in the list, still so after sorting.
    EXPECT_EQ(all.back()->name(), QStringLiteral("level 59"));
    EXPECT_EQ(all.back()->numberOfChildren(), 0);
    // A generous limit that covers reading, updating and sorting. Work that doubled at each level
    // would go far beyond it, while one visit per entry takes next to no time.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
}

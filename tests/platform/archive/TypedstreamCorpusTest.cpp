// Archives written by the macOS archiver itself (../shared/corpus/typedstream): each is walked
// to its end with the values its README lists, and the little-endian ones are written back by
// our writer byte for byte.

#include "platform/archive/TypedstreamReader.h"
#include "platform/archive/TypedstreamWriter.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>

#include <functional>
#include <unordered_set>

using namespace kestora::platform;

namespace {

// Loads archives from the test corpus, either as one root object or as a list of typed root
// groups, and compares the resulting value trees with known contents. Group reading goes through a
// helper that turns a failed read into an empty list, so callers check the size before they index.
// For large trees a recursive walk gathers counts and flags instead of comparing each value. The
// rewriting tests feed the groups to one writer in file order, because references in the output
// depend on what was written before them. A class without a registered factory comes back as an
// opaque object that keeps its groups.
std::vector<ArchiveGroup> readCorpusGroups(const QString &path, const ArchiveClassRegistry *registry = nullptr)
{
    const QByteArray bytes = kestora::test::readFile(path);
    // Both checks are non-fatal because gtest's ASSERT macros work only in functions returning
    // void; reading goes on even after this one fails.
    EXPECT_FALSE(bytes.isEmpty()) << path.toStdString();
    const ArchiveResult<std::vector<ArchiveGroup>> result = TypedstreamReader(registry).readGroups(bytes);
    EXPECT_TRUE(result.ok()) << path.toStdString() << ": " << result.errorMessage().toStdString() << " at "
                             << result.error().offset;
    // The value is taken only from a successful result; the empty list after a failure makes a
    // caller's own size check stop its test.
    return result.ok() ? result.value() : std::vector<ArchiveGroup>();
}

// Visits every value reachable from the groups once (by identity for objects).
void visitAll(const std::vector<ArchiveGroup> &groups, const std::function<void(const ArchiveValue &, const QByteArray &)> &visit)
{
    // Shared and cyclic values make the tree a graph, so identities already met are remembered for
    // the whole walk, across all root groups.
    std::unordered_set<const void *> seen;
    // A std::function rather than a plain lambda, because the body has to call itself by name;
    // `walk` is captured by reference and is complete by the first call.
    std::function<void(const ArchiveValue &, const QByteArray &)> walk = [&](const ArchiveValue &v, const QByteArray &groupType) {
        // The identity is inserted before the contents are walked. If it were inserted afterwards,
        // an object that refers back to its container would recurse without end.
        if (v.isNull() || !seen.insert(v.identity()).second)
            return;
        visit(v, groupType);
        // Elements and dictionary entries are handed the type of the group their container came
        // from, so a field of a struct is still seen with the struct's full encoding.
        for (const ArchiveValue &e : v.elements())
            walk(e, groupType);
        for (const auto &[key, value] : v.entries()) {
            walk(key, groupType);
            walk(value, groupType);
        }
        // Values inside an opaque object get the type of their own group instead. Fields that a
        // registered class keeps in C++ members are not reached, so the walk suits archives read
        // without a registry.
        for (const ArchiveGroup &g : v.opaqueObject().groups)
            for (const ArchiveValue &gv : g.values)
                walk(gv, g.type);
    };
    for (const ArchiveGroup &g : groups)
        for (const ArchiveValue &v : g.values)
            walk(v, g.type);
}

// Counts distinct values by kind: an object referred to ten times adds one, and a C string adds
// nothing because it falls to the default case. Numbers count whatever their C type, so callers
// compare the total only with a lower bound.
int objectCount(const std::vector<ArchiveGroup> &groups)
{
    int count = 0;
    visitAll(groups, [&](const ArchiveValue &v, const QByteArray &) {
        switch (v.kind()) {
        case ArchiveValue::Kind::String:
        case ArchiveValue::Kind::Number:
        case ArchiveValue::Kind::Date:
        case ArchiveValue::Kind::Data:
        case ArchiveValue::Kind::Dictionary:
        case ArchiveValue::Kind::Object:
        case ArchiveValue::Kind::Opaque: ++count; break;
        case ArchiveValue::Kind::Array: ++count; break; // also struct and array values: few
        default: break;
        }
    });
    return count;
}

// Compares the whole encoding, so "*" does not match a group "@*", and gives the first match or
// null. The pointer leads into `object` and is valid only as long as that object is.
const ArchiveGroup *groupOfType(const ArchiveOpaqueObject &object, const char *type)
{
    for (const ArchiveGroup &g : object.groups)
        if (g.type == type)
            return &g;
    return nullptr;
}

} // namespace

// Zero would fit the smallest integer type, so the check on 'q' shows that the declared C type is
// kept rather than derived from the value.
TEST(TypedstreamCorpus, NumberOfTypeLongLongZero)
{
    KESTORA_CORPUS_FILE(path, "typedstream/number-q-zero.typedstream");
    const auto root = TypedstreamReader().readRootObject(kestora::test::readFile(path));
    // Has to be fatal: the lines below dereference the result, which holds a value only on
    // success.
    ASSERT_TRUE(root.ok()) << root.errorMessage().toStdString();
    ASSERT_TRUE(root->isNumber());
    EXPECT_EQ(root->toNumber().objCType(), 'q');
    EXPECT_EQ(root->toNumber().toLongLong(), 0);
}

TEST(TypedstreamCorpus, ShortString)
{
    KESTORA_CORPUS_FILE(path, "typedstream/string-short.typedstream");
    const auto root = TypedstreamReader().readRootObject(kestora::test::readFile(path));
    ASSERT_TRUE(root.ok()) << root.errorMessage().toStdString();
    ASSERT_TRUE(root->isString());
    // The archived class decides this flag, and a plain NSString has to stay distinct from a
    // mutable one when it is written back.
    EXPECT_FALSE(root->isMutable());
    EXPECT_EQ(root->toString(), QStringLiteral("0"));
}

TEST(TypedstreamCorpus, ColorWithRawAndIntegerFloats)
{
    KESTORA_CORPUS_FILE(path, "typedstream/color-floats.typedstream");
    const auto root = TypedstreamReader().readRootObject(kestora::test::readFile(path));
    ASSERT_TRUE(root.ok()) << root.errorMessage().toStdString();
    ASSERT_TRUE(root->isOpaque());
    EXPECT_EQ(root->classChain().front().name, QStringLiteral("NSColor"));
    const auto &groups = root->opaqueObject().groups;
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].type, "c");
    EXPECT_EQ(groups[0].values[0].toNumber().toLongLong(), 1);
    ASSERT_EQ(groups[1].type, "ffff");
    // These are rounded to four decimals, hence the tolerance of 1e-4 below; the archive holds
    // single-precision floats.
    const double expected[] = {0.9686, 0.2901, 0.2431, 1.0};
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(groups[1].values[size_t(i)].toNumber().toDouble(), expected[i], 1e-4) << i;
    // Compared exactly, unlike the loop above: a whole number is stored as an integer and must
    // come back without rounding.
    EXPECT_EQ(groups[1].values[3].toNumber().toDouble(), 1.0);
}

TEST(TypedstreamCorpus, SizeStructWithIntegralFloats)
{
    KESTORA_CORPUS_FILE(path, "typedstream/value-size-struct.typedstream");
    const auto root = TypedstreamReader().readRootObject(kestora::test::readFile(path));
    ASSERT_TRUE(root.ok()) << root.errorMessage().toStdString();
    ASSERT_TRUE(root->isOpaque());
    EXPECT_EQ(root->classChain().front().name, QStringLiteral("NSValue"));
    // The object describes itself: its "*" group holds an encoding as text, and a later group has
    // that very encoding as its type and carries the fields.
    const ArchiveGroup *objCType = groupOfType(root->opaqueObject(), "*");
    ASSERT_TRUE(objCType);
    EXPECT_EQ(objCType->values[0].toData(), "{_NSSize=ff}");
    const ArchiveGroup *size = groupOfType(root->opaqueObject(), "{_NSSize=ff}");
    ASSERT_TRUE(size);
    // A struct is read as one value with its fields as elements, so the group has a single value
    // and the two floats are inside it.
    const ArchiveValue fields = size->values[0];
    ASSERT_EQ(fields.count(), 2);
    EXPECT_EQ(fields.at(0).toNumber().objCType(), 'f');
    EXPECT_EQ(fields.at(0).toNumber().toDouble(), 612.0);
    EXPECT_EQ(fields.at(1).toNumber().toDouble(), 792.0);
}

namespace {

// Reads the application class of the settings archive by its own groups.
class CompilerSettings : public ArchiveCodable {
public:
    ArchiveValue settings;
    // Lists the class first and its superclasses after it, each with its version; the first name
    // is the one registered with the registry below.
    ArchiveClassChain archiveClassChain() const override
    {
        return {{QStringLiteral("IFCompilerSettings"), 0}, {QStringLiteral("NSObject"), 0}};
    }
    // Encoding and decoding mirror each other: one object out, one object in. A field added to one
    // needs the same place in the other, since the archive is read strictly in order.
    void encodeWithCoder(ArchiveEncoder &coder) const override { coder.encodeObject(settings); }
    void initWithCoder(ArchiveDecoder &coder) override { settings = coder.decodeObject(); }
};

// Shared by the opaque and the registered reading, so both must yield the same dictionary. A fatal
// check in here ends only this function, and the calling test goes on.
void expectSettingsDictionary(const ArchiveValue &settings)
{
    ASSERT_TRUE(settings.isDictionary());
    EXPECT_TRUE(settings.isMutable());
    const ArchiveValue misc = settings.value(QStringLiteral("IFMiscSettings"));
    ASSERT_TRUE(misc.isDictionary());
    // The type is checked beside the value, because this setting is a 'c' while the version number
    // below is an 'i'; equal numbers of another type would not be written back the same.
    const ArchiveNumber strict = misc.value(QStringLiteral("IFSettingStrict")).toNumber();
    EXPECT_EQ(strict.objCType(), 'c');
    EXPECT_EQ(strict.toLongLong(), 0);
    const ArchiveNumber zcode =
        settings.value(QStringLiteral("IFOutputSettings")).value(QStringLiteral("IFSettingZCodeVersion")).toNumber();
    EXPECT_EQ(zcode.objCType(), 'i');
    EXPECT_EQ(zcode.toLongLong(), 8);
}

} // namespace

TEST(TypedstreamCorpus, SettingsWithSeveralRootGroups)
{
    KESTORA_CORPUS_FILE(path, "typedstream/settings-dictionaries.typedstream");
    const std::vector<ArchiveGroup> groups = readCorpusGroups(path);
    // The file holds three values side by side: a string, an integer and the settings object.
    // Fatal, because the groups are indexed below.
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[0].type, "@");
    EXPECT_EQ(groups[0].values[0].toString(), QStringLiteral("Inform"));
    EXPECT_EQ(groups[1].type, "i");
    EXPECT_EQ(groups[1].values[0].toNumber().toLongLong(), 1);
    const ArchiveValue opaque = groups[2].values[0];
    ASSERT_TRUE(opaque.isOpaque());
    EXPECT_EQ(opaque.classChain().front().name, QStringLiteral("IFCompilerSettings"));
    // Without a registry the unknown class keeps its raw groups, here one group with the
    // dictionary in it.
    ASSERT_EQ(opaque.opaqueObject().groups.size(), 1u);
    expectSettingsDictionary(opaque.opaqueObject().groups[0].values[0]);

    // The same archive with the application class registered: it decodes itself.
    ArchiveClassRegistry registry;
    // The factory makes a fresh object for each archived instance, and the reader then fills it
    // through initWithCoder(). The registry is passed by address and has to live through the read.
    registry.registerClass(QStringLiteral("IFCompilerSettings"), [] { return std::make_shared<CompilerSettings>(); });
    const std::vector<ArchiveGroup> decoded = readCorpusGroups(path, &registry);
    ASSERT_EQ(decoded.size(), 3u);
    // Gives null if the object is not a CompilerSettings, for example when the class was read as
    // opaque; the next line catches that.
    const auto settings = decoded[2].values[0].objectAs<CompilerSettings>();
    ASSERT_TRUE(settings);
    expectSettingsDictionary(settings->settings);
}

TEST(TypedstreamCorpus, BigEndianInterfaceArchiveWithSelectors)
{
    KESTORA_CORPUS_FILE(path, "typedstream/interface-bigendian.typedstream");
    const std::vector<ArchiveGroup> groups = readCorpusGroups(path);
    ASSERT_EQ(groups.size(), 1u);
    const ArchiveValue root = groups[0].values[0];
    ASSERT_TRUE(root.isOpaque());
    EXPECT_EQ(root.classChain().front().name, QStringLiteral("NSIBObjectData"));

    int selectors = 0;
    bool sawMenuTitle = false;
    visitAll(groups, [&](const ArchiveValue &v, const QByteArray &groupType) {
        // Selectors are read as C strings, so only the ':' in the group type tells them apart. The
        // type covers the whole group, which is why the test asks for more than none and not for
        // an exact number.
        if (v.kind() == ArchiveValue::Kind::CString && groupType.contains(':'))
            ++selectors;
        if (v.isString() && v.toString() == QStringLiteral("Check Spelling As You Type"))
            sawMenuTitle = true;
    });
    EXPECT_GT(selectors, 0);
    EXPECT_TRUE(sawMenuTitle);
    EXPECT_GT(objectCount(groups), 250);
}

TEST(TypedstreamCorpus, ColorListWithSeveralRootGroups)
{
    KESTORA_CORPUS_FILE(path, "typedstream/colorlist-emacs.clr");
    const std::vector<ArchiveGroup> groups = readCorpusGroups(path);
    ASSERT_GE(groups.size(), 3u);
    EXPECT_EQ(groups[0].type, "i");
    EXPECT_EQ(groups[1].type, "@i");
    EXPECT_TRUE(groups[1].values[0].isNull());
    // The second group is a nil object followed by the number of colours. With 3 colours the file
    // has 5 groups: these two leading ones and one per colour.
    const qint64 colors = groups[1].values[1].toNumber().toLongLong();
    EXPECT_EQ(qint64(groups.size()), colors + 2);
    QStringList names;
    for (size_t i = 2; i < groups.size(); ++i) {
        // Each remaining group pairs a colour object with its name, in that order; fatal because
        // both values are indexed next.
        ASSERT_EQ(groups[i].type, "@@");
        EXPECT_EQ(groups[i].values[0].classChain().front().name, QStringLiteral("NSColor"));
        names << groups[i].values[1].toString();
    }
    EXPECT_TRUE(names.contains(QStringLiteral("LightGreen")));
    EXPECT_TRUE(names.contains(QStringLiteral("snow")));
}

TEST(TypedstreamCorpus, GraphingDocumentWalksCompletely)
{
    KESTORA_CORPUS_FILE(path, "typedstream/grapher-empty-2d.gcx");
    const std::vector<ArchiveGroup> groups = readCorpusGroups(path);
    ASSERT_FALSE(groups.empty());
    EXPECT_GT(objectCount(groups), 1000);
    bool sawDictionary = false;
    bool sawArray = false;
    bool sawLongLong = false;
    bool sawNestedArchive = false;
    QSet<QByteArray> types;
    visitAll(groups, [&](const ArchiveValue &v, const QByteArray &) {
        // The flags are joined with |=, so one matching value anywhere is enough and later values
        // cannot clear it.
        sawDictionary |= v.isDictionary();
        // Struct values are arrays too, so mutability is asked for as well to be sure that a real
        // array object was met.
        sawArray |= v.isArray() && v.isMutable();
        sawLongLong |= v.isNumber() && v.toNumber().objCType() == 'q';
        // An NSData read from its group "[83c]" holding an archive of its own.
        sawNestedArchive |= v.isData() && v.toData().size() == 83 && TypedstreamReader::hasTypedstreamHeader(v.toData());
        // Gathers the encodings found inside opaque objects; those of the root groups are not
        // included.
        for (const ArchiveGroup &g : v.opaqueObject().groups)
            types.insert(g.type);
    });
    EXPECT_TRUE(sawDictionary);
    EXPECT_TRUE(sawArray);
    EXPECT_TRUE(sawLongLong);
    EXPECT_TRUE(sawNestedArchive);
    // Each piece is searched for within the encodings, since a code often stands inside a longer
    // group type rather than alone.
    for (const char *wanted : {"#", "B", "S", "I", "{CGSize=dd}", "cff"}) {
        bool found = false;
        for (const QByteArray &type : types)
            found |= type.contains(wanted);
        EXPECT_TRUE(found) << wanted;
    }
}

// Our writer, given what the reader made of an archive, writes the archiver's own bytes.
class CorpusRewrite : public ::testing::TestWithParam<const char *> {};

TEST_P(CorpusRewrite, WritesTheSameBytes)
{
    KESTORA_CORPUS_FILE(path, GetParam());
    const QByteArray original = kestora::test::readFile(path);
    const std::vector<ArchiveGroup> groups = readCorpusGroups(path);
    ASSERT_FALSE(groups.empty());
    // One writer takes all the groups, so strings and objects already written are referred to and
    // not repeated. A writer per group would begin its numbering again and give other bytes.
    TypedstreamWriter writer;
    for (const ArchiveGroup &g : groups)
        writer.encodeValuesOfObjCTypes(std::string_view(g.type.constData(), size_t(g.type.size())), g.values);
    ASSERT_TRUE(writer.result().ok()) << writer.result().errorMessage().toStdString();
    const QByteArray rewritten = writer.result().value();
    // The sizes are compared first and fatally, so the loop below cannot index past the end of the
    // shorter array.
    ASSERT_EQ(rewritten.size(), original.size());
    for (qsizetype i = 0; i < original.size(); ++i)
        ASSERT_EQ(quint8(rewritten[i]), quint8(original[i])) << "first difference at byte " << i;
}

// The big-endian file is left out because the writer produces the little-endian form. No name
// generator is given, so gtest names the cases by position, and inserting a file renumbers those
// after it.
INSTANTIATE_TEST_SUITE_P(LittleEndian, CorpusRewrite,
                         ::testing::Values("typedstream/number-q-zero.typedstream", "typedstream/string-short.typedstream",
                                           "typedstream/color-floats.typedstream", "typedstream/value-size-struct.typedstream",
                                           "typedstream/settings-dictionaries.typedstream", "typedstream/colorlist-emacs.clr",
                                           "typedstream/grapher-empty-2d.gcx"));

// The bytes cannot match across byte orders, so the trees are compared instead: read, written,
// read again, and equal to the first reading.
TEST(TypedstreamCorpus, BigEndianArchiveRewrittenLittleEndianReadsBackEqual)
{
    KESTORA_CORPUS_FILE(path, "typedstream/interface-bigendian.typedstream");
    const std::vector<ArchiveGroup> groups = readCorpusGroups(path);
    ASSERT_EQ(groups.size(), 1u);
    const ArchiveResult<QByteArray> rewritten = TypedstreamWriter::archivedData(groups[0].values[0]);
    ASSERT_TRUE(rewritten.ok()) << rewritten.errorMessage().toStdString();
    // 04 and then 0B, the length 11 of the signature that follows; "streamtyped" marks the
    // little-endian form.
    EXPECT_TRUE(rewritten->startsWith(QByteArray("\x04\x0bstreamtyped")));
    const ArchiveResult<ArchiveValue> back = TypedstreamReader().readRootObject(rewritten.value());
    ASSERT_TRUE(back.ok()) << back.errorMessage().toStdString();
    EXPECT_TRUE(back->equals(groups[0].values[0]));
}

// The fuzz target's seeds, made by our writer, stay readable archives.
TEST(TypedstreamSeeds, EverySeedReads)
{
    // Tests run from the project root unless KESTORA_SOURCE_DIR says where it is.
    const QString source = qEnvironmentVariable("KESTORA_SOURCE_DIR", QDir::currentPath());
    const QDir seeds(source + QStringLiteral("/tests/fuzz/seeds/archive"));
    if (!seeds.exists())
        GTEST_SKIP() << "the seed folder is not at " << seeds.path().toStdString();
    const QStringList files = seeds.entryList(QDir::Files);
    // Guards against an empty folder, with which the loop would pass without reading anything.
    ASSERT_GE(files.size(), 3);
    for (const QString &file : files) {
        const ArchiveResult<std::vector<ArchiveGroup>> groups = TypedstreamReader().readGroups(kestora::test::readFile(seeds.filePath(file)));
        EXPECT_TRUE(groups.ok()) << file.toStdString() << ": " << groups.errorMessage().toStdString();
        // Asks for a group only when the read succeeded, so a failed seed is reported once, by the
        // line above.
        EXPECT_FALSE(groups.ok() && groups->empty()) << file.toStdString();
    }
}

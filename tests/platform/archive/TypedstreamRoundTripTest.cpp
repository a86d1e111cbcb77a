// Writing then reading: Foundation values, numbers at and beyond the 32-bit limits, floats in
// both forms, identity, back-references through an application class, superclass fall-back.

#include "platform/archive/TypedstreamReader.h"
#include "platform/archive/TypedstreamWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace kestora::platform;

namespace {

// Archives a value and reads the root object back. Without a registry no application class is
// known to the reader. A failed step returns a null value, which would equal a nil original, so it
// is the EXPECT before it that makes such a test fail.
ArchiveValue roundTrip(const ArchiveValue &value, const ArchiveClassRegistry *registry = nullptr)
{
    const ArchiveResult<QByteArray> bytes = TypedstreamWriter::archivedData(value);
    EXPECT_TRUE(bytes.ok()) << bytes.errorMessage().toStdString();
    if (!bytes.ok())
        return {};
    const ArchiveResult<ArchiveValue> read = TypedstreamReader(registry).readRootObject(bytes.value());
    EXPECT_TRUE(read.ok()) << read.errorMessage().toStdString();
    return read.ok() ? read.value() : ArchiveValue();
}

// An application object with scalar groups, a name, a parent link (kept weakly, as the archive
// advises) and children.
class TestNode : public ArchiveCodable {
public:
    qint32 kind = 0;
    qint8 flag = 0;
    QString name;
    // Weak because children holds shared pointers: a strong link back up would make a cycle, and
    // no node of the tree would ever be freed.
    std::weak_ptr<TestNode> parent;
    std::vector<std::shared_ptr<TestNode>> children;

    // What reading saw.
    int versionRead = -2;
    bool parentLinkWasWeak = false;

    // The class itself comes first, then its superclasses, each with its version.
    ArchiveClassChain archiveClassChain() const override
    {
        return {{QStringLiteral("TestNode"), 3}, {QStringLiteral("NSObject"), 0}};
    }

    // Writes five groups: int, char, name, parent, list of children. initWithCoder must read the
    // same types in the same order, and the opaque test below counts these groups and finds the
    // name at index 2.
    void encodeWithCoder(ArchiveEncoder &coder) const override
    {
        coder.encodeInt(kind);
        coder.encodeChar(flag);
        coder.encodeObject(ArchiveValue::string(name));
        // A node without a parent gives an empty pointer here. The group is written all the same,
        // so the layout does not depend on the node's place in the tree.
        coder.encodeObject(ArchiveValue::object(parent.lock()));
        ArchiveValue list = ArchiveValue::mutableArray();
        for (const auto &child : children)
            list.append(ArchiveValue::object(child));
        coder.encodeObject(list);
    }

    // Runs while the object is only partly read. The parent link is decoded before the children,
    // and for a child it points to a node that is itself still inside this method.
    void initWithCoder(ArchiveDecoder &coder) override
    {
        // Asks by name and not for the first class of the chain: for a SubNode read as a TestNode
        // the answer must be 3, the superclass's version, and not 1.
        versionRead = coder.versionForClassName(QStringLiteral("TestNode"));
        kind = coder.decodeInt();
        flag = coder.decodeChar();
        name = coder.decodeObject().toString();
        const ArchiveValue link = coder.decodeObject();
        // Noted before the link is turned into a pointer, since the weak_ptr in parent can no
        // longer tell how the reader handed it over.
        parentLinkWasWeak = link.isWeakReference();
        parent = link.objectAs<TestNode>();
        const ArchiveValue list = coder.decodeObject();
        for (const ArchiveValue &e : list.elements())
            children.push_back(e.objectAs<TestNode>());
    }
};

// A subclass the reader may not know: writes its superclass's groups, then one of its own.
class SubNode : public TestNode {
public:
    ArchiveClassChain archiveClassChain() const override
    {
        return {{QStringLiteral("SubNode"), 1}, {QStringLiteral("TestNode"), 3}, {QStringLiteral("NSObject"), 0}};
    }
    // Calling the superclass first keeps its five groups at the front, where
    // TestNode::initWithCoder expects them. The double after them is a sixth group that TestNode
    // does not read.
    void encodeWithCoder(ArchiveEncoder &coder) const override
    {
        TestNode::encodeWithCoder(coder);
        coder.encodeDouble(2.5);
    }
};

// Knows TestNode but not SubNode, which the fall-back test relies on. The reader is given a
// pointer to the registry, so callers keep the returned one in a local variable while they read.
ArchiveClassRegistry testRegistry()
{
    ArchiveClassRegistry registry;
    registry.registerClass(QStringLiteral("TestNode"), [] { return std::make_shared<TestNode>(); });
    return registry;
}

std::shared_ptr<TestNode> node(const QString &name, qint32 kind = 1)
{
    auto n = std::make_shared<TestNode>();
    n->name = name;
    n->kind = kind;
    return n;
}

} // namespace

// --- Foundation values ---

struct FoundationCase {
    const char *name;
    // A plain function pointer, so the lambdas of the cases must not capture anything. The value
    // is made when the test runs.
    ArchiveValue (*make)();
};

class FoundationRoundTrip : public ::testing::TestWithParam<FoundationCase> {};

TEST_P(FoundationRoundTrip, ComesBackEqual)
{
    const ArchiveValue original = GetParam().make();
    const ArchiveValue back = roundTrip(original);
    EXPECT_TRUE(back.equals(original));
}

// The string has a character outside the 16-bit range, which QString holds as a surrogate pair.
// The date of -1e9 - 0.125 is exact in a double, so equality is a fair demand.
INSTANTIATE_TEST_SUITE_P(
    Values, FoundationRoundTrip,
    ::testing::Values(
        FoundationCase{"Nil", [] { return ArchiveValue(); }},
        FoundationCase{"EmptyString", [] { return ArchiveValue::string(QString()); }},
        FoundationCase{"UnicodeMutableString", [] { return ArchiveValue::mutableString(QStringLiteral("Caf\u00e9 \u65e5\u672c \U0001F600")); }},
        FoundationCase{"Date", [] { return ArchiveValue::date(QDateTime(QDate(2024, 2, 29), QTime(13, 14, 15, 500), Qt::UTC)); }},
        FoundationCase{"NegativeDate", [] { return ArchiveValue::date(-1e9 - 0.125); }},
        FoundationCase{"EmptyData", [] { return ArchiveValue::data(QByteArray()); }},
        FoundationCase{"MutableDataWithAllBytes",
                       [] {
                           // All 256 byte values, among them zero and those that serve as head
                           // bytes elsewhere, such as 0x84 and 0x86; inside data they must have no
                           // meaning.
                           QByteArray all;
                           for (int i = 0; i < 256; ++i)
                               all.append(char(i));
                           return ArchiveValue::data(all, ArchiveValue::Mutability::Mutable);
                       }},
        FoundationCase{"EmptyArray", [] { return ArchiveValue::array(); }},
        FoundationCase{"NestedCollections",
                       [] {
                           ArchiveValue inner = ArchiveValue::dictionary();
                           inner.setValue(QStringLiteral("size"), ArchiveValue::integer(123456789));
                           inner.setValue(QStringLiteral("flag"), ArchiveValue::boolean(true));
                           // setValue takes string keys, so the entry with a number as its key
                           // goes in through appendEntry. So does the one whose value is nil,
                           // which must come back as an entry and not vanish.
                           inner.appendEntry(ArchiveValue::integer(7), ArchiveValue::string(QStringLiteral("number key")));
                           inner.appendEntry(ArchiveValue::string(QStringLiteral("nil value")), ArchiveValue());
                           ArchiveValue list = ArchiveValue::mutableArray({inner, ArchiveValue::date(1.5), ArchiveValue()});
                           ArchiveValue root = ArchiveValue::mutableDictionary();
                           root.setValue(QStringLiteral("Document Files"), list);
                           root.setValue(QStringLiteral("Notes Text"), ArchiveValue::string(QStringLiteral("line\nline")));
                           return root;
                       }},
        FoundationCase{"OpaqueObjectWrittenBack",
                       [] {
                           // An object known only by its class chain and its groups. Each group
                           // pairs a type encoding with as many values as the encoding asks for,
                           // so "ffff" has four. The fractions are exact in binary and survive as
                           // floats unchanged.
                           ArchiveOpaqueObject color{{{QStringLiteral("NSColor"), 0}, {QStringLiteral("NSObject"), 0}},
                                                     {{"c", {ArchiveValue::number(ArchiveNumber::fromChar(1))}},
                                                      {"ffff",
                                                       {ArchiveValue::number(ArchiveNumber::fromFloat(0.25f)),
                                                        ArchiveValue::number(ArchiveNumber::fromFloat(0.5f)),
                                                        ArchiveValue::number(ArchiveNumber::fromFloat(0.75f)),
                                                        ArchiveValue::number(ArchiveNumber::fromFloat(1.0f))}}}};
                           return ArchiveValue::array({ArchiveValue::opaque(color)});
                       }}),
    [](const ::testing::TestParamInfo<FoundationCase> &p) { return p.param.name; });

// --- numbers ---

struct IntegerCase {
    const char *name;
    ArchiveNumber number;
    char expectedType; // after the round trip
    qint64 expectedValue;
};

class IntegerRoundTrip : public ::testing::TestWithParam<IntegerCase> {};

// Checks type and value apart, because a number may come back with another type and still be the
// same: 2^40 goes in as a long long and returns as a double.
TEST_P(IntegerRoundTrip, KeepsTheValue)
{
    const IntegerCase &c = GetParam();
    const ArchiveNumber back = roundTrip(ArchiveValue::number(c.number)).toNumber();
    EXPECT_EQ(back.objCType(), c.expectedType);
    EXPECT_EQ(back.toLongLong(), c.expectedValue);
}

// Both limits are widened to 64 bits so that int32Max + 1 and int32Min - 1 below are computed
// without overflow.
constexpr qint64 int32Max = std::numeric_limits<qint32>::max();
constexpr qint64 int32Min = std::numeric_limits<qint32>::min();

// Integers in the archive have at most 32 bits. A long long of 2147483647 therefore keeps its type
// 'q', while 2147483648 comes back as 'd'; the doubles used here are powers of two or close to
// 2^31 and so are exact. At the short end -110 is the byte 0x92, the lowest that stands for
// itself, and -111 would be 0x91, among the reserved bytes, so it needs a longer form. 32768 is
// one more than a signed 16-bit form can hold.
INSTANTIATE_TEST_SUITE_P(
    Limits, IntegerRoundTrip,
    ::testing::Values(
        IntegerCase{"IntMax", ArchiveNumber::fromInt(qint32(int32Max)), 'i', int32Max},
        IntegerCase{"IntMin", ArchiveNumber::fromInt(qint32(int32Min)), 'i', int32Min},
        IntegerCase{"SmallestOneByte", ArchiveNumber::fromInt(-110), 'i', -110},
        IntegerCase{"ReservedRangeUses16Bits", ArchiveNumber::fromInt(-111), 'i', -111},
        IntegerCase{"Int16Edge", ArchiveNumber::fromInt(32768), 'i', 32768},
        IntegerCase{"LongLongAtIntMax", ArchiveNumber::fromLongLong(int32Max), 'q', int32Max},
        IntegerCase{"LongLongAtIntMin", ArchiveNumber::fromLongLong(int32Min), 'q', int32Min},
        IntegerCase{"LongLongJustBeyond", ArchiveNumber::fromLongLong(int32Max + 1), 'd', int32Max + 1},
        IntegerCase{"LongLongJustBelow", ArchiveNumber::fromLongLong(int32Min - 1), 'd', int32Min - 1},
        IntegerCase{"FileSizeOf1TiB", ArchiveNumber::fromLongLong(qint64(1) << 40), 'd', qint64(1) << 40},
        IntegerCase{"FileSizeOf4GiBUnsigned", ArchiveNumber::fromUnsignedLongLong(quint64(1) << 32), 'd', qint64(1) << 32},
        IntegerCase{"UnsignedWithinRange", ArchiveNumber::fromUnsignedLongLong(123456), 'Q', 123456},
        IntegerCase{"UnsignedShortTop", ArchiveNumber::fromInteger('S', 65535), 'S', 65535},
        IntegerCase{"UnsignedCharTop", ArchiveNumber::fromInteger('C', 255), 'C', 255},
        IntegerCase{"SignedCharBottom", ArchiveNumber::fromChar(-128), 'c', -128},
        IntegerCase{"Bool", ArchiveNumber::fromInteger('B', 1), 'B', 1}),
    [](const ::testing::TestParamInfo<IntegerCase> &p) { return p.param.name; });

struct FloatCase {
    const char *name;
    ArchiveNumber number;
};

class FloatRoundTrip : public ::testing::TestWithParam<FloatCase> {};

// Unlike the large integers, floating numbers must keep their type, even when the value is
// integral and could be stored in an integer form.
TEST_P(FloatRoundTrip, KeepsTheValueAndType)
{
    const ArchiveNumber original = GetParam().number;
    const ArchiveNumber back = roundTrip(ArchiveValue::number(original)).toNumber();
    EXPECT_EQ(back.objCType(), original.objCType());
    // NaN is unequal even to itself, so it needs a check of its own.
    if (std::isnan(original.toDouble()))
        EXPECT_TRUE(std::isnan(back.toDouble()));
    else
        EXPECT_EQ(back.toDouble(), original.toDouble());
    // -0.0 == 0.0 is true, so only the sign bit shows whether negative zero was kept. An integer
    // form would lose it.
    EXPECT_EQ(std::signbit(back.toDouble()), std::signbit(original.toDouble()));
}

INSTANTIATE_TEST_SUITE_P(
    Forms, FloatRoundTrip,
    ::testing::Values(
        FloatCase{"DoubleIntegralSmall", ArchiveNumber::fromDouble(1.0)},
        FloatCase{"DoubleIntegralNegative", ArchiveNumber::fromDouble(-70000.0)},
        FloatCase{"DoubleIntegralBeyondIntRange", ArchiveNumber::fromDouble(4294967296.0)},
        FloatCase{"DoubleFraction", ArchiveNumber::fromDouble(0.1)},
        FloatCase{"DoubleNegativeZero", ArchiveNumber::fromDouble(-0.0)},
        FloatCase{"DoubleInfinity", ArchiveNumber::fromDouble(std::numeric_limits<double>::infinity())},
        FloatCase{"DoubleNaN", ArchiveNumber::fromDouble(std::numeric_limits<double>::quiet_NaN())},
        FloatCase{"DoubleTiny", ArchiveNumber::fromDouble(std::numeric_limits<double>::denorm_min())},
        FloatCase{"FloatIntegral", ArchiveNumber::fromFloat(612.0f)},
        FloatCase{"FloatFraction", ArchiveNumber::fromFloat(0.9686275f)},
        FloatCase{"FloatHuge", ArchiveNumber::fromFloat(3.0e38f)}),
    [](const ::testing::TestParamInfo<FloatCase> &p) { return p.param.name; });

// --- identity ---

TEST(ArchiveIdentity, AnObjectReachedTwiceComesBackAsOneObject)
{
    // Two empty dictionaries with equal content, so only identity can tell them apart. If the
    // writer or the reader merged equal values, the check of items 0 and 1 would fail.
    const ArchiveValue shared = ArchiveValue::mutableDictionary();
    const ArchiveValue twin = ArchiveValue::mutableDictionary();
    const ArchiveValue back = roundTrip(ArchiveValue::array({shared, twin, shared}));
    ASSERT_EQ(back.count(), 3);
    EXPECT_TRUE(back.at(0).isSameObject(back.at(2)));
    EXPECT_FALSE(back.at(0).isSameObject(back.at(1)));
    EXPECT_FALSE(back.at(2).isWeakReference()); // finished before it was reached again
}

// Enough objects and texts for the writer's and the reader's tables to grow several times:
// every object keeps its identity and every text its characters (texts that come again are
// shared by the reader, up to and past the length it shares, empty and non-ASCII ones too).
TEST(ArchiveIdentity, ManyObjectsAndTextsKeepTheirIdentityAndCharacters)
{
    const ArchiveClassRegistry registry = testRegistry();
    std::vector<std::shared_ptr<TestNode>> nodes;
    // The two runs of x differ by one character, and the last two texts only in the case of their
    // first letter, so a lookup that confuses near neighbours would return the wrong characters.
    QStringList texts = {QStringLiteral(""), QString(32, QLatin1Char('x')), QString(33, QLatin1Char('x')),
                         QStringLiteral("caf\u00e9"), QStringLiteral("Caf\u00e9")};
    for (int i = 0; i < 3000; ++i) {
        texts.push_back(QStringLiteral("t%1").arg(i));
        nodes.push_back(node(QStringLiteral("n%1").arg(i), i));
    }
    ArchiveValueList elements;
    // Made once and used in both passes, unlike the strings made inside the loop, which are new
    // objects each time.
    std::vector<ArchiveValue> strings;
    for (const QString &text : texts)
        strings.push_back(ArchiveValue::string(text));
    for (int pass = 0; pass < 2; ++pass) {
        for (const ArchiveValue &string : strings)
            elements.push_back(string); // the same object twice
        for (const QString &text : texts)
            elements.push_back(ArchiveValue::string(text)); // equal texts, new objects
        for (const auto &n : nodes)
            elements.push_back(ArchiveValue::object(n));
    }
    const ArchiveValue back = roundTrip(ArchiveValue::array(elements), &registry);
    // There are 3005 texts and 3000 nodes, so a pass has 2 * 3005 + 3000 = 9010 elements: the
    // repeated strings from 0, the new equal strings from 3005 and the nodes from 6010. The second
    // pass starts at 9010.
    const qsizetype perPass = qsizetype(2 * texts.size() + nodes.size());
    ASSERT_EQ(back.count(), 2 * perPass);
    for (qsizetype pass = 0; pass < 2; ++pass) {
        const qsizetype start = pass * perPass;
        for (qsizetype i = 0; i < texts.size(); ++i) {
            const ArchiveValue same = back.at(start + i);
            const ArchiveValue equal = back.at(start + texts.size() + i);
            ASSERT_TRUE(same.isString() && equal.isString()) << i;
            EXPECT_EQ(same.toString(), texts[i]) << i;
            EXPECT_EQ(equal.toString(), same.toString()) << i;
            // In the first pass this compares an element with itself; the second pass is the real
            // test, where element 9010 + i must be the object first read at i.
            EXPECT_TRUE(same.isSameObject(back.at(i))) << i;
            // The reader may share the characters of equal texts, but that must not turn two
            // archived objects into one.
            EXPECT_FALSE(equal.isSameObject(same)) << i;
        }
        for (qsizetype i = 0; i < qsizetype(nodes.size()); ++i) {
            const ArchiveValue object = back.at(start + 2 * texts.size() + i);
            const auto readNode = object.objectAs<TestNode>();
            ASSERT_TRUE(readNode) << i;
            EXPECT_EQ(readNode->name, QStringLiteral("n%1").arg(i));
            // As with the strings, the second pass compares a back-reference with the node read in
            // the first.
            EXPECT_TRUE(object.isSameObject(back.at(2 * texts.size() + i))) << i;
        }
    }
}

TEST(ArchiveIdentity, ACollectionContainingItselfReadsBackWithoutAReferenceCycle)
{
    ArchiveValue loop = ArchiveValue::mutableArray({ArchiveValue::string(QStringLiteral("first"))});
    // Appended weakly, since a strong reference to itself would keep the original array alive for
    // good.
    loop.append(loop.weakReference());
    ArchiveValue back = roundTrip(loop);
    ASSERT_EQ(back.count(), 2);
    // The array was not finished when its second element was read, so the reader hands over a weak
    // reference, in contrast to the shared dictionary above, which was complete by then.
    EXPECT_TRUE(back.at(1).isWeakReference());
    EXPECT_TRUE(back.at(1).isSameObject(back));

    const ArchiveValue watcher = back.weakReference();
    // back is the only strong reference to the decoded array. Once it is dropped the watcher must
    // be null, which a strong inner reference would prevent.
    back = ArchiveValue();
    EXPECT_TRUE(watcher.isNull()) << "the decoded tree keeps itself alive";
}

TEST(ArchiveIdentity, ApplicationObjectsKeepParentLinksAndSharedChildren)
{
    auto root = node(QStringLiteral("root"), 1);
    root->flag = 1;
    auto a = node(QStringLiteral("a"), 2);
    auto b = node(QStringLiteral("b"), 3);
    // The links are weak, so root has to stay alive in this function until it is archived;
    // otherwise lock() would give an empty pointer and the parent would be written as nil.
    a->parent = root;
    b->parent = root;
    // The first child is listed twice, so the second mention is a back-reference to a finished
    // object and must give the same node.
    root->children = {a, b, a};

    const ArchiveClassRegistry registry = testRegistry();
    ArchiveValue back = roundTrip(ArchiveValue::object(root), &registry);
    auto readRoot = back.objectAs<TestNode>();
    ASSERT_TRUE(readRoot);
    EXPECT_EQ(readRoot->versionRead, 3);
    EXPECT_EQ(readRoot->name, QStringLiteral("root"));
    EXPECT_EQ(readRoot->kind, 1);
    EXPECT_EQ(readRoot->flag, 1);
    ASSERT_EQ(readRoot->children.size(), 3u);
    // A reference into the root's own vector, valid only while the root lives; it must not be used
    // after the release at the end.
    const auto &readA = readRoot->children[0];
    ASSERT_TRUE(readA);
    EXPECT_EQ(readA->name, QStringLiteral("a"));
    EXPECT_EQ(readA->kind, 2);
    EXPECT_EQ(readRoot->children[2], readA);
    EXPECT_EQ(readRoot->children[1]->name, QStringLiteral("b"));
    // The parent was still being read when the children pointed back at it.
    EXPECT_TRUE(readA->parentLinkWasWeak);
    // Although the link was handed over weakly and during reading, it leads to the finished root
    // and not to a copy.
    EXPECT_EQ(readA->parent.lock(), readRoot);
    EXPECT_EQ(readRoot->children[1]->parent.lock(), readRoot);

    const std::weak_ptr<TestNode> watcher = readRoot;
    // Both readRoot and back hold the root, so both must go before the watcher can expire. If it
    // does not, some parent link is strong.
    readRoot.reset();
    back = ArchiveValue();
    EXPECT_TRUE(watcher.expired());
}

// Without a registry the reader keeps the class chain and the groups as they stand. The child's
// parent link points back into the object being read, so the cycle has to survive in opaque form
// as well.
TEST(ArchiveIdentity, UnregisteredApplicationClassIsKeptOpaqueAndWrittenBackTheSame)
{
    auto root = node(QStringLiteral("root"));
    auto child = node(QStringLiteral("child"));
    child->parent = root;
    root->children = {child};
    const ArchiveResult<QByteArray> first = TypedstreamWriter::archivedData(ArchiveValue::object(root));
    ASSERT_TRUE(first.ok());

    const ArchiveResult<ArchiveValue> opaque = TypedstreamReader().readRootObject(first.value());
    ASSERT_TRUE(opaque.ok()) << opaque.errorMessage().toStdString();
    ASSERT_TRUE(opaque->isOpaque());
    EXPECT_EQ(opaque->classChain().front().name, QStringLiteral("TestNode"));
    // One group for each encode call of TestNode, in the same order; the third is the name.
    ASSERT_EQ(opaque->opaqueObject().groups.size(), 5u);
    EXPECT_EQ(opaque->opaqueObject().groups[2].values.front().toString(), QStringLiteral("root"));

    const ArchiveResult<QByteArray> second = TypedstreamWriter::archivedData(opaque.value());
    ASSERT_TRUE(second.ok());
    // Equal bytes ask for more than equal values: class versions, type encodings, the order of
    // groups and the numbering of back-references must all be the same.
    EXPECT_EQ(second.value(), first.value());
}

// The chain is SubNode, TestNode, NSObject, and the registry knows only the second, so the factory
// for TestNode makes the object. The string behind it in the array is there to show that reading
// goes on at the right place after the unread double.
TEST(ArchiveClassFallback, UnknownSubclassOfARegisteredClassReadsAsTheSuperclass)
{
    auto sub = std::make_shared<SubNode>();
    sub->name = QStringLiteral("sub");
    sub->kind = 9;
    const ArchiveClassRegistry registry = testRegistry();
    const ArchiveValue back = roundTrip(ArchiveValue::array({ArchiveValue::object(sub), ArchiveValue::string(QStringLiteral("after"))}), &registry);
    ASSERT_EQ(back.count(), 2);
    const auto read = back.at(0).objectAs<TestNode>();
    ASSERT_TRUE(read);
    EXPECT_EQ(read->name, QStringLiteral("sub"));
    EXPECT_EQ(read->kind, 9);
    EXPECT_EQ(read->versionRead, 3);
    EXPECT_EQ(back.at(1).toString(), QStringLiteral("after")); // the subclass's own group was skipped
}

// The groups follow the layout of a dictionary, a count of 1, then key and value, with one more
// char group behind them. The first class in the chain that the reader knows is
// NSMutableDictionary, so the result is a mutable dictionary and the extra group is passed over.
TEST(ArchiveClassFallback, UnknownSubclassOfAFoundationClassReadsAsThatClass)
{
    ArchiveOpaqueObject custom{{{QStringLiteral("KSOrderedDictionary"), 2},
                                {QStringLiteral("NSMutableDictionary"), 0},
                                {QStringLiteral("NSDictionary"), 0},
                                {QStringLiteral("NSObject"), 0}},
                               {{"i", {ArchiveValue::number(ArchiveNumber::fromInt(1))}},
                                {"@", {ArchiveValue::string(QStringLiteral("key"))}},
                                {"@", {ArchiveValue::integer(42)}},
                                {"c", {ArchiveValue::number(ArchiveNumber::fromChar(1))}}}};
    const ArchiveValue back = roundTrip(ArchiveValue::opaque(custom));
    ASSERT_TRUE(back.isDictionary());
    EXPECT_TRUE(back.isMutable());
    EXPECT_EQ(back.value(QStringLiteral("key")).toNumber().toLongLong(), 42);
}

// Having NSNumber in the chain is not enough, because the first group is "iiCC" and not what
// NSNumber reads. The attempt must leave no trace: both groups are kept, the class is still
// NSDecimalNumber, and the next element is read correctly. "[8S]" counts as one value, an array of
// eight.
TEST(ArchiveClassFallback, SubclassThatDoesNotReadAsItsSuperclassIsKeptOpaque)
{
    // A decimal number writes its own groups, not NSNumber's objCType and value.
    ArchiveOpaqueObject decimal{{{QStringLiteral("NSDecimalNumber"), 0},
                                 {QStringLiteral("NSNumber"), 0},
                                 {QStringLiteral("NSValue"), 0},
                                 {QStringLiteral("NSObject"), 0}},
                                {{"iiCC", {ArchiveValue::number(ArchiveNumber::fromInt(-2)), ArchiveValue::number(ArchiveNumber::fromInt(1)),
                                           ArchiveValue::number(ArchiveNumber::fromInteger('C', 0)),
                                           ArchiveValue::number(ArchiveNumber::fromInteger('C', 1))}},
                                 {"[8S]", {ArchiveValue::array(ArchiveValueList(8, ArchiveValue::number(ArchiveNumber::fromInteger('S', 125))))}}}};
    const ArchiveValue back = roundTrip(ArchiveValue::array({ArchiveValue::opaque(decimal), ArchiveValue::string(QStringLiteral("after"))}));
    ASSERT_EQ(back.count(), 2);
    ASSERT_TRUE(back.at(0).isOpaque());
    EXPECT_EQ(back.at(0).classChain().front().name, QStringLiteral("NSDecimalNumber"));
    EXPECT_EQ(back.at(0).opaqueObject().groups.size(), 2u);
    EXPECT_EQ(back.at(1).toString(), QStringLiteral("after"));
}

// A mismatch in an application's own decoder is an error of the whole read, with no fall-back to
// an opaque object as for the decimal number above.
TEST(ArchiveClassFallback, ApplicationDecoderReadingTheWrongTypeFailsTheArchive)
{
    class Picky : public ArchiveCodable {
    public:
        ArchiveClassChain archiveClassChain() const override { return {{QStringLiteral("Picky"), 0}, {QStringLiteral("NSObject"), 0}}; }
        void encodeWithCoder(ArchiveEncoder &coder) const override { coder.encodeChar(1); }
        // Asks for an int where encodeWithCoder wrote a char. The method returns nothing, so the
        // mismatch reaches the caller only through the result of readRootObject.
        void initWithCoder(ArchiveDecoder &coder) override { coder.decodeInt(); }
    };
    ArchiveClassRegistry registry;
    registry.registerClass(QStringLiteral("Picky"), [] { return std::make_shared<Picky>(); });
    const ArchiveResult<QByteArray> bytes = TypedstreamWriter::archivedData(ArchiveValue::object(std::make_shared<Picky>()));
    ASSERT_TRUE(bytes.ok());
    const ArchiveResult<ArchiveValue> read = TypedstreamReader(&registry).readRootObject(bytes.value());
    ASSERT_FALSE(read.ok());
    // The message must quote the encoding found in the archive, "c", to make the mismatch
    // traceable.
    EXPECT_TRUE(read.errorMessage().contains(QStringLiteral("\"c\""))) << read.errorMessage().toStdString();
}

// --- Qt values ---

TEST(ArchiveVariant, FoundationTreesConvertBothWays)
{
    const QDateTime when(QDate(2020, 5, 17), QTime(8, 30, 0), Qt::UTC);
    QVariantMap map;
    map.insert(QStringLiteral("name"), QStringLiteral("Poster.ai"));
    // 5 * 2^31 is 10737418240, too large for a 32-bit integer but exact as a double.
    map.insert(QStringLiteral("size"), QVariant::fromValue(qlonglong(5) << 31));
    map.insert(QStringLiteral("count"), 3);
    map.insert(QStringLiteral("flag"), true);
    map.insert(QStringLiteral("ratio"), 0.75);
    map.insert(QStringLiteral("date"), when);
    // The length is given because the first byte is zero, and without it the array would end
    // there.
    map.insert(QStringLiteral("bytes"), QByteArray("\x00\xff", 2));
    map.insert(QStringLiteral("list"), QVariantList{1, QStringLiteral("two")});

    const ArchiveValue value = ArchiveValue::fromVariant(map);
    ASSERT_TRUE(value.isDictionary());
    EXPECT_EQ(value.value(QStringLiteral("count")).toNumber().objCType(), 'i');
    // A bool becomes a number of type 'c', so after the round trip it is read as the integer 1 and
    // not as a QVariant bool.
    EXPECT_EQ(value.value(QStringLiteral("flag")).toNumber().objCType(), 'c');

    // Through an archive, the 2^32-and-more size comes back as a double of the same value.
    const QVariantMap back = roundTrip(value).toVariant().toMap();
    EXPECT_EQ(back.value(QStringLiteral("name")).toString(), QStringLiteral("Poster.ai"));
    EXPECT_EQ(back.value(QStringLiteral("size")).toLongLong(), qlonglong(5) << 31);
    EXPECT_EQ(back.value(QStringLiteral("count")).toLongLong(), 3);
    EXPECT_EQ(back.value(QStringLiteral("flag")).toInt(), 1);
    EXPECT_EQ(back.value(QStringLiteral("ratio")).toDouble(), 0.75);
    EXPECT_EQ(back.value(QStringLiteral("date")).toDateTime(), when);
    EXPECT_EQ(back.value(QStringLiteral("bytes")).toByteArray(), QByteArray("\x00\xff", 2));
    // The list went in with an int and comes back with a qlonglong, so the expected list is
    // written with that type.
    EXPECT_EQ(back.value(QStringLiteral("list")).toList(), (QVariantList{qlonglong(1), QStringLiteral("two")}));
}

// toVariant has to notice that the second element is the array it is already converting. It leaves
// an invalid QVariant in that place, so the list keeps its two entries and the recursion ends.
TEST(ArchiveVariant, ACollectionInsideItselfStopsTheConversion)
{
    ArchiveValue loop = ArchiveValue::mutableArray({ArchiveValue::integer(1)});
    loop.append(loop.weakReference());
    const QVariantList list = loop.toVariant().toList();
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0].toLongLong(), 1);
    EXPECT_FALSE(list[1].isValid());
}

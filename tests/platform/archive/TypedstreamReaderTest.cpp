// The reader on hand-made archives: every head byte form and type encoding, both byte orders,
// and the values it makes of them.

#include "platform/archive/TypedstreamReader.h"

#include "tests/platform/archive/ArchiveTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace kestora::platform;
using kestora::test::archiveBytes;
using kestora::test::bigHeader;
using kestora::test::hex;
using kestora::test::littleHeader;
using kestora::test::text;

namespace {

// Reads a whole archive into its groups. A failure is recorded with the reader's message and
// offset, but the calling test runs on with an empty vector, so callers check the group count with
// ASSERT before they index.
std::vector<ArchiveGroup> groupsOf(const QByteArray &bytes)
{
    const ArchiveResult<std::vector<ArchiveGroup>> result = TypedstreamReader().readGroups(bytes);
    EXPECT_TRUE(result.ok()) << result.errorMessage().toStdString() << " at " << result.error().offset;
    return result.ok() ? result.value() : std::vector<ArchiveGroup>();
}

// For archives that hold a single group with a single value. Any other shape gives back a null
// value, so the caller's own comparisons run on that instead of on a missing element.
ArchiveValue onlyValue(const QByteArray &bytes)
{
    const std::vector<ArchiveGroup> groups = groupsOf(bytes);
    EXPECT_EQ(groups.size(), 1u);
    // EXPECT_EQ does not stop the function, and front() on an empty vector is undefined, so the
    // counts are tested again before anything is taken out.
    if (groups.size() != 1 || groups.front().values.size() != 1)
        return {};
    return groups.front().values.front();
}

} // namespace

TEST(TypedstreamReader, RecognisesBothHeaders)
{
    EXPECT_TRUE(TypedstreamReader::hasTypedstreamHeader(littleHeader()));
    EXPECT_TRUE(TypedstreamReader::hasTypedstreamHeader(bigHeader()));
    // Has the right length byte, 0x0b for 11 characters, but ends in "types" where the signature
    // "streamtyped" ends in "typed". A check of only the first bytes or the length would accept
    // it.
    EXPECT_FALSE(TypedstreamReader::hasTypedstreamHeader(QByteArray("\x04\x0bstreamtypes", 13)));
    EXPECT_FALSE(TypedstreamReader::hasTypedstreamHeader(QByteArray("bplist00")));
    // A header with nothing after it is a complete archive of zero groups, not an error; groupsOf
    // also expects the read to succeed.
    EXPECT_TRUE(groupsOf(littleHeader()).empty());
}

// One scalar group per case, read from the bytes after its type encoding.
struct ScalarCase {
    const char *name;
    bool bigEndian;
    // Type encoding as it stands in the archive. It is written with a single length byte, so it
    // has to stay short.
    const char *type;
    // The bytes after the type encoding, head byte included where the form has one, in the byte
    // order that bigEndian selects.
    const char *valueHex;
    char expectedType;
    // Held as a double for every type; the expected integers here need at most 32 bits, so they
    // are exact and can be compared with ==.
    double expected;
};

class ReaderScalar : public ::testing::TestWithParam<ScalarCase> {};

TEST_P(ReaderScalar, ReadsTheValue)
{
    const ScalarCase &c = GetParam();
    const QByteArray typeBytes(c.type);
    // Builds the smallest archive with one group: header, 0x84 for a new shared string, its
    // length, the encoding, then the value. For "OneByteInt" the part after the header is 84 01 69
    // 7F.
    const QByteArray bytes = (c.bigEndian ? bigHeader() : littleHeader()) + archiveBytes({hex("84")}) +
                             char(typeBytes.size()) + typeBytes + QByteArray::fromHex(c.valueHex);
    const ArchiveNumber n = onlyValue(bytes).toNumber();
    EXPECT_EQ(n.objCType(), c.expectedType);
    EXPECT_EQ(n.toDouble(), c.expected);
}

// A byte that is no head byte is the value itself: 0x92 is -110 as a signed char. 0x81 announces
// 16 bits and 0x82 announces 32, in the archive's byte order, while 0x83 announces a raw float or
// double. Unsigned types reinterpret the stored signed form at its own width, so 81 FF FF under
// "S" is 65535, and 82 FF FF FF FF under "Q" is 4294967295 rather than 2^64-1. The char types and
// "B" have no head byte, which is why 0x86 under "C" is plainly 134. Floating types also accept
// the integer forms: little-endian 81 64 02 is 0x0264, or 612.
INSTANTIATE_TEST_SUITE_P(
    Forms, ReaderScalar,
    ::testing::Values(
        ScalarCase{"OneByteInt", false, "i", "7F", 'i', 127},
        ScalarCase{"OneByteNegative", false, "i", "92", 'i', -110},
        ScalarCase{"Int16Little", false, "i", "81 00 80", 'i', -32768},
        ScalarCase{"Int16Big", true, "i", "81 80 00", 'i', -32768},
        ScalarCase{"Int32Little", false, "l", "82 00 00 00 80", 'l', -2147483648.0},
        ScalarCase{"Int32Big", true, "q", "82 7F FF FF FF", 'q', 2147483647.0},
        ScalarCase{"UnsignedShortFromSignedForm", false, "S", "81 FF FF", 'S', 65535},
        ScalarCase{"UnsignedIntFromSignedForm", false, "I", "82 FF FF FF FF", 'I', 4294967295.0},
        ScalarCase{"UnsignedLongLongFromSignedForm", true, "Q", "82 FF FF FF FF", 'Q', 4294967295.0},
        ScalarCase{"CharIsRaw", false, "c", "FF", 'c', -1},
        ScalarCase{"UnsignedCharIsRaw", false, "C", "86", 'C', 134},
        ScalarCase{"BoolIsRaw", false, "B", "01", 'B', 1},
        ScalarCase{"FloatRawLittle", false, "f", "83 00 00 80 3F", 'f', 1.0},
        ScalarCase{"FloatRawBig", true, "f", "83 3F 80 00 00", 'f', 1.0},
        ScalarCase{"FloatAsOneByte", false, "f", "01", 'f', 1.0},
        ScalarCase{"FloatAsInt16", false, "f", "81 64 02", 'f', 612},
        ScalarCase{"DoubleRawLittle", false, "d", "83 00 00 00 00 00 00 F8 3F", 'd', 1.5},
        ScalarCase{"DoubleRawBig", true, "d", "83 3F F8 00 00 00 00 00 00", 'd', 1.5},
        ScalarCase{"DoubleAsInt32", true, "d", "82 00 01 00 00", 'd', 65536}),
    [](const ::testing::TestParamInfo<ScalarCase> &p) { return p.param.name; });

// References count up from 0x92, and strings and objects are numbered separately. The encoding
// ":%+*" is itself string 0, so "alloc" is string 1 and 0x93 names it. The C string is object 0,
// so 0x92 in the second group finds it although 0x92 read as a string would be the encoding.
TEST(TypedstreamReader, ReadsStringKindsSharingTheStringTable)
{
    // Group ":%+*": a selector, an atom naming the same shared string, an unshared string,
    // a C string; then group "**" with the C string again by reference and a NIL one.
    const QByteArray bytes = littleHeader() + archiveBytes({
        hex("84 04"), text(":%+*"),
        hex("84 05"), text("alloc"), // selector: new shared string 1
        hex("93"),                   // atom: string 1 again
        hex("03"), text("abc"),      // unshared: length and bytes
        hex("84 93"),                // C string: object 0, text = shared string 1
        hex("84 02"), text("**"),
        hex("92"),                   // C string by reference to object 0
        hex("85"),
    });
    const std::vector<ArchiveGroup> groups = groupsOf(bytes);
    ASSERT_EQ(groups.size(), 2u);
    ASSERT_EQ(groups[0].values.size(), 4u);
    EXPECT_EQ(groups[0].values[0].toData(), "alloc");
    EXPECT_EQ(groups[0].values[1].toData(), "alloc");
    EXPECT_EQ(groups[0].values[2].toData(), "abc");
    EXPECT_EQ(groups[0].values[3].toData(), "alloc");
    ASSERT_EQ(groups[1].values.size(), 2u);
    EXPECT_EQ(groups[1].values[0].toData(), "alloc");
    // 0x85 still fills a place in the group: the value is there and null, which keeps the count at
    // two.
    EXPECT_TRUE(groups[1].values[1].isNull());
}

// A class is written as a new object, its name, its version and then its superclass in the same
// form, until 0x85 ends the chain. Foo takes its number before NSObject is read, so 0x92 means
// Foo, and the reference must bring back the whole chain with both versions.
TEST(TypedstreamReader, ReadsClassValuesWithVersionChains)
{
    const QByteArray bytes = littleHeader() + archiveBytes({
        hex("84 02"), text("##"),
        hex("84 84 03"), text("Foo"), hex("05"), // class object 0, version 5
        hex("84 84 08"), text("NSObject"), hex("00 85"),
        hex("92"), // the same class by reference
    });
    const std::vector<ArchiveGroup> groups = groupsOf(bytes);
    ASSERT_EQ(groups.size(), 1u);
    const ArchiveClassChain expected = {{QStringLiteral("Foo"), 5}, {QStringLiteral("NSObject"), 0}};
    EXPECT_EQ(groups[0].values[0].classChain(), expected);
    EXPECT_EQ(groups[0].values[1].classChain(), expected);
}

// The encoding is 22 characters long, hence the length 0x16. Its values follow with no marks
// between them, so a wrong width in any part shifts all later ones; the final int 5 shows that the
// reader is still in step.
TEST(TypedstreamReader, ReadsArraysStructsAndEmptyTypes)
{
    const QByteArray good = littleHeader() + archiveBytes({
        hex("84 16"), text("[3i]{P=s[2C]}![2[2c]]i"),
        hex("01 81 00 01 7F"),
        hex("81 FF 7F AA BB"),
        hex("01 02 03 04"),
        hex("05"),
    });
    const std::vector<ArchiveGroup> groups = groupsOf(good);
    ASSERT_EQ(groups.size(), 1u);
    const std::vector<ArchiveValue> &v = groups[0].values;
    ASSERT_EQ(v.size(), 4u); // '!' holds no value
    ASSERT_TRUE(v[0].isArray());
    // The elements are 1, 256 (81 00 01, little-endian) and 127: each int in an array has a form
    // of its own, so the elements differ in length.
    ASSERT_EQ(v[0].count(), 3);
    EXPECT_EQ(v[0].at(1).toNumber().toLongLong(), 256);
    // A struct becomes an array of its members, and the name before '=' is not among them. The
    // first member, 81 FF 7F, is 0x7FFF.
    ASSERT_TRUE(v[1].isArray());
    EXPECT_EQ(v[1].at(0).toNumber().toLongLong(), 32767);
    // An array of chars becomes one data value instead of a list of numbers, for "C" as here and
    // for "c" below.
    EXPECT_EQ(v[1].at(1).toData(), QByteArray::fromHex("AABB"));
    ASSERT_EQ(v[2].count(), 2);
    // The outer array has two elements of two bytes each, so the second starts at the third byte.
    EXPECT_EQ(v[2].at(1).toData(), QByteArray::fromHex("0304"));
    EXPECT_EQ(v[3].toNumber().toLongLong(), 5);
}

// Objects are numbered with their classes: the NSData object is 0, its class 1, NSObject 2. That
// is why NSDate names its superclass as 0x94, which is 0x92 + 2, and why the second group reuses
// the encoding "@" with 0x92, string 0. 0x86 ends each object.
TEST(TypedstreamReader, ReadsFoundationObjectsOfBothByteOrders)
{
    // An NSData of 2 bytes and an NSDate, big-endian.
    const QByteArray bytes = bigHeader() + archiveBytes({
        hex("84 01 40 84 84 84 06"), text("NSData"), hex("00 84 84 08"), text("NSObject"), hex("00 85"),
        hex("84 01 69 02 84 04"), text("[2c]"), hex("CA FE 86"),
        hex("92 84 84 84 06"), text("NSDate"), hex("00 94 84 01 64 83 41 D0 00 00 00 00 00 00 86"),
    });
    const std::vector<ArchiveGroup> groups = groupsOf(bytes);
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].values[0].toData(), QByteArray::fromHex("CAFE"));
    EXPECT_FALSE(groups[0].values[0].isMutable());
    // 41 D0 followed by six zero bytes is the double 2^30.
    EXPECT_EQ(groups[1].values[0].dateSeconds(), 1073741824.0);
    // Seconds count from the start of 2001 in UTC: 1073741824 is 12427 days and 49024 seconds,
    // which gives 10 January 2035, 13:37:04.
    EXPECT_EQ(groups[1].values[0].toDateTime(), QDateTime(QDate(2035, 1, 10), QTime(13, 37, 4), Qt::UTC));
}

// An archive whose first group is an int and one with no groups at all are both errors. A NIL root
// is a successful read of a null value, so callers have to test ok() before they look at the
// value.
TEST(TypedstreamReader, RootObjectNeedsAnObjectGroupFirst)
{
    const QByteArray intFirst = littleHeader() + archiveBytes({hex("84 01 69 05")});
    EXPECT_FALSE(TypedstreamReader().readRootObject(intFirst).ok());
    EXPECT_FALSE(TypedstreamReader().readRootObject(littleHeader()).ok());
    const ArchiveResult<ArchiveValue> nilRoot = TypedstreamReader().readRootObject(littleHeader() + archiveBytes({hex("84 01 40 85")}));
    ASSERT_TRUE(nilRoot.ok());
    EXPECT_TRUE(nilRoot->isNull());
}

// A reader hands hundreds of thousands of keys and values over through the same few items,
// each made again in place: whatever an item held before must neither show through nor be kept.
TEST(ArchiveItem, AnItemMadeAgainAnswersAsOneMadeNewAndLetsGoOfWhatItHeld)
{
    using M = ArchiveValue::Mutability;
    // One way to fill an item. Where the item takes held, it does so directly, inside an array, as
    // an element or only weakly, so that each kind of storage has something to let go of.
    struct Before {
        const char *name;
        std::function<ArchiveItem(const ArchiveValue &held)> make;
    };
    const Before befores[] = {
        {"nil", [](const ArchiveValue &) { return ArchiveItem(); }},
        {"array value", [](const ArchiveValue &held) { return ArchiveItem::value(ArchiveValue::mutableArray({held})); }},
        {"weak value", [](const ArchiveValue &held) { return ArchiveItem::value(held.weakReference()); }},
        {"elements", [](const ArchiveValue &held) { return ArchiveItem::arrayOfElements({held}, M::Mutable); }},
        {"string", [](const ArchiveValue &) { return ArchiveItem::string(QStringLiteral("before"), M::Mutable); }},
        {"number", [](const ArchiveValue &) { return ArchiveItem::number(ArchiveNumber::fromDouble(2.5)); }},
        {"date", [](const ArchiveValue &) { return ArchiveItem::date(99.0); }},
    };
    // One setter together with an item made new with the same content, which is the measure for
    // the item made again.
    struct After {
        const char *name;
        std::function<void(ArchiveItem &)> set;
        ArchiveItem fresh;
    };
    const After afters[] = {
        {"string", [](ArchiveItem &i) { i.setString(QStringLiteral("after")); }, ArchiveItem::string(QStringLiteral("after"))},
        {"mutable string", [](ArchiveItem &i) { i.setString(QStringLiteral("x"), M::Mutable); },
         ArchiveItem::string(QStringLiteral("x"), M::Mutable)},
        {"number", [](ArchiveItem &i) { i.setNumber(ArchiveNumber::fromInteger('s', -7)); },
         ArchiveItem::number(ArchiveNumber::fromInteger('s', -7))},
        {"date", [](ArchiveItem &i) { i.setDate(-3.5); }, ArchiveItem::date(-3.5)},
    };
    // Each of the seven earlier states meets each of the four setters, and every pair starts from
    // a newly made item, so no pair depends on the one before.
    for (const Before &before : befores) {
        for (const After &after : afters) {
            const std::string what = std::string(before.name) + " -> " + after.name;
            ArchiveValue held = ArchiveValue::string(QStringLiteral("held"));
            // Watches the held string without keeping it alive, and turns null once the last
            // strong reference has gone.
            const ArchiveValue watch = held.weakReference();
            ArchiveItem item = before.make(held);
            after.set(item);
            // Drops the test's own reference. It has to come after the setter and before the
            // check: from here on only something left inside the item could keep the string alive.
            held = ArchiveValue();
            EXPECT_TRUE(watch.isNull()) << what << ": the item still holds what it held before";
            const ArchiveItem &fresh = after.fresh;
            EXPECT_EQ(item.kind(), fresh.kind()) << what;
            // Strings, numbers and dates are all leaves, so this must hold even where the item was
            // an array or held a list of elements.
            EXPECT_TRUE(item.isLeaf()) << what;
            // Several earlier states are mutable, and setString without a second argument must not
            // inherit that.
            EXPECT_EQ(item.isMutable(), fresh.isMutable()) << what;
            EXPECT_FALSE(item.isWeakReference()) << what;
            EXPECT_EQ(item.toString(), fresh.toString()) << what;
            EXPECT_TRUE(item.toNumber() == fresh.toNumber()) << what;
            // Asked of strings and numbers too: an accessor of another kind must answer as it does
            // on a new item and not with the earlier 99.0.
            EXPECT_EQ(item.dateSeconds(), fresh.dateSeconds()) << what;
            EXPECT_TRUE(item.elements().empty()) << what;
            EXPECT_TRUE(item.heldValue().isNull()) << what;
            EXPECT_TRUE(item.toValue().equals(fresh.toValue())) << what;
            EXPECT_EQ(item.toValue().isMutable(), fresh.toValue().isMutable()) << what;
        }
    }
}

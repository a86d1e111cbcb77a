// The writer's bytes: the format notes' worked example, the Foundation classes as the macOS
// archiver lays them out, sharing through the two tables, and refusals.

#include "platform/archive/TypedstreamReader.h"
#include "platform/archive/TypedstreamWriter.h"

#include "tests/platform/archive/ArchiveTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kestora::platform;
using kestora::test::archiveBytes;
using kestora::test::hex;
using kestora::test::littleHeader;
using kestora::test::raw;
using kestora::test::text;

namespace {

// Archives one value and returns its bytes. A refusal is recorded without stopping the test, and
// the caller then gets an empty array, so value() is not read from a failed result and the byte
// comparison that follows fails as well.
QByteArray written(const ArchiveValue &root)
{
    const ArchiveResult<QByteArray> result = TypedstreamWriter::archivedData(root);
    EXPECT_TRUE(result.ok()) << result.errorMessage().toStdString();
    return result.ok() ? result.value() : QByteArray();
}

// The bytes after the header.
QByteArray body(const QByteArray &archive)
{
    // Cuts by the length of the expected header without looking at its bytes; those are compared
    // in the worked example and in the header test. An empty archive, as written() gives after a
    // refusal, stays empty.
    return archive.mid(littleHeader().size());
}

} // namespace

// In the expected bytes 84 introduces something new, 85 is nil, 86 ends an object, and a byte from
// 92 up refers back to table entry (byte - 0x92). Type strings and class names are numbered in one
// table, objects and classes in the other, both from 0 in the order they are first written, so one
// extra or missing entry shifts the later references.
TEST(TypedstreamWriter, ReproducesTheWorkedExample)
{
    ArchiveValue root = ArchiveValue::mutableDictionary();
    root.setValue(QStringLiteral("Kestora File Version"), ArchiveValue::string(QStringLiteral("1.0")));

    // Objects: 0 is the dictionary, 1 to 3 its classes, 4 the key, 5 NSString. So the superclass
    // of NSString is 95 (object 3, NSObject) and the class of the second string is 97 (object 5).
    // Strings: 0 is "@", 1 to 3 the class names, 4 "i", 5 NSString, 6 "+", so 92 stands for "@"
    // and 98 for "+". The "i" group holds the number of entries, and each key comes before its
    // value.
    const QByteArray expected = littleHeader() + archiveBytes({
        hex("84 01 40"),
        hex("84"),
        hex("84 84 13"), text("NSMutableDictionary"), hex("00"),
        hex("84 84 0C"), text("NSDictionary"), hex("00"),
        hex("84 84 08"), text("NSObject"), hex("00"),
        hex("85"),
        hex("84 01 69 01"),
        hex("92"),
        hex("84 84 84 08"), text("NSString"), hex("01 95"),
        hex("84 01 2B 14"), text("Kestora File Version"), hex("86"),
        hex("92 84 97 98 03"), text("1.0"), hex("86"),
        hex("86"),
    });
    EXPECT_EQ(written(root).toHex(' '), expected.toHex(' '));
}

TEST(TypedstreamWriter, HeaderIsLittleEndianSystemVersion1000)
{
    // Nothing is encoded here: a fresh writer already gives a good result, which holds the header
    // and no groups.
    TypedstreamWriter writer;
    ASSERT_TRUE(writer.result().ok());
    EXPECT_EQ(writer.result().value(), littleHeader());
}

// Each Foundation kind as one root object: class chain and groups as the format table gives.
struct FoundationLayoutCase {
    const char *name;
    // A plain function pointer, so the lambdas in the list below cannot capture anything. The
    // value is built while the test runs, not when the list of cases is set up.
    ArchiveValue (*make)();
    // Without the header, because the test passes the archive through body() before comparing.
    QByteArray expectedBody;
};

class FoundationLayout : public ::testing::TestWithParam<FoundationLayoutCase> {};

TEST_P(FoundationLayout, MatchesTheArchiverLayout)
{
    const FoundationLayoutCase &c = GetParam();
    EXPECT_EQ(body(written(c.make())).toHex(' '), c.expectedBody.toHex(' '));
}

// The leading 84 opens the number object, and each class follows as new with version 0 until 85
// ends the chain. After "@" and this chain, objects 0 to 3 and strings 0 to 3 are taken. The "*"
// that follows is string 4 and the type code string 5, which is why the number cases name their
// type again as 97.
const QByteArray numberChain = archiveBytes({hex("84 84 84 08"), text("NSNumber"), hex("00 84 84 07"), text("NSValue"),
                                             hex("00 84 84 08"), text("NSObject"), hex("00 85")});

// Integers take the shortest form that holds them: one byte for 0, 81 and two bytes for 1000 (E8
// 03), 82 and four bytes for -100000 (60 79 FE FF). A double with a whole value uses the same
// forms, so 612.0 becomes 81 64 02, while 0.5 needs 83 and its eight raw bytes. String lengths
// count UTF-8 bytes, so the single character in MutableStringUtf8 has length 2.
INSTANTIATE_TEST_SUITE_P(
    Classes, FoundationLayout,
    ::testing::Values(
        FoundationLayoutCase{"String", [] { return ArchiveValue::string(QStringLiteral("0")); },
                             archiveBytes({hex("84 01 40 84 84 84 08"), text("NSString"), hex("01 84 84 08"),
                                           text("NSObject"), hex("00 85 84 01 2B 01"), text("0"), hex("86")})},
        FoundationLayoutCase{"MutableStringUtf8", [] { return ArchiveValue::mutableString(QStringLiteral("\u00e9")); },
                             archiveBytes({hex("84 01 40 84 84 84 0F"), text("NSMutableString"), hex("01 84 84 08"),
                                           text("NSString"), hex("01 84 84 08"), text("NSObject"),
                                           hex("00 85 84 01 2B 02 C3 A9 86")})},
        // The corpus's number-q-zero archive, byte for byte.
        FoundationLayoutCase{"NumberLongLongZero", [] { return ArchiveValue::integer(0); },
                             archiveBytes({hex("84 01 40"), raw(numberChain), hex("84 01 2A 84 84 01 71 97 00 86")})},
        FoundationLayoutCase{"NumberIntIn16BitForm", [] { return ArchiveValue::number(ArchiveNumber::fromInt(1000)); },
                             archiveBytes({hex("84 01 40"), raw(numberChain), hex("84 01 2A 84 84 01 69 97 81 E8 03 86")})},
        FoundationLayoutCase{"NumberIntIn32BitForm", [] { return ArchiveValue::number(ArchiveNumber::fromInt(-100000)); },
                             archiveBytes({hex("84 01 40"), raw(numberChain), hex("84 01 2A 84 84 01 69 97 82 60 79 FE FF 86")})},
        FoundationLayoutCase{"NumberBool", [] { return ArchiveValue::boolean(true); },
                             archiveBytes({hex("84 01 40"), raw(numberChain), hex("84 01 2A 84 84 01 63 97 01 86")})},
        // 2^40: beyond the signed 32-bit forms, so a double, written raw.
        FoundationLayoutCase{"NumberBeyond32BitsAsDouble", [] { return ArchiveValue::integer(qint64(1) << 40); },
                             archiveBytes({hex("84 01 40"), raw(numberChain),
                                           hex("84 01 2A 84 84 01 64 97 83 00 00 00 00 00 00 70 42 86")})},
        FoundationLayoutCase{"DoubleIntegralInIntegerForm", [] { return ArchiveValue::real(612.0); },
                             archiveBytes({hex("84 01 40"), raw(numberChain), hex("84 01 2A 84 84 01 64 97 81 64 02 86")})},
        FoundationLayoutCase{"DoubleFractionalRaw", [] { return ArchiveValue::real(0.5); },
                             archiveBytes({hex("84 01 40"), raw(numberChain),
                                           hex("84 01 2A 84 84 01 64 97 83 00 00 00 00 00 00 E0 3F 86")})},
        FoundationLayoutCase{"Date", [] { return ArchiveValue::date(0.25); },
                             archiveBytes({hex("84 01 40 84 84 84 06"), text("NSDate"), hex("00 84 84 08"), text("NSObject"),
                                           hex("00 85 84 01 64 83 00 00 00 00 00 00 D0 3F 86")})},
        FoundationLayoutCase{"Data", [] { return ArchiveValue::data(QByteArray("\x01\x02\x03", 3)); },
                             archiveBytes({hex("84 01 40 84 84 84 06"), text("NSData"), hex("00 84 84 08"), text("NSObject"),
                                           hex("00 85 84 01 69 03 84 04"), text("[3c]"), hex("01 02 03 86")})},
        FoundationLayoutCase{"ArrayOfNilAndString",
                             [] {
                                 // Each element is an "@" group of its own, nil included: 92 85 is
                                 // the whole first element. The count before them is therefore 2,
                                 // not the number of real objects.
                                 return ArchiveValue::array({ArchiveValue(), ArchiveValue::string(QStringLiteral("a"))});
                             },
                             archiveBytes({hex("84 01 40 84 84 84 07"), text("NSArray"), hex("00 84 84 08"), text("NSObject"),
                                           hex("00 85 84 01 69 02 92 85 92 84 84 84 08"), text("NSString"),
                                           hex("01 94 84 01 2B 01"), text("a"), hex("86 86")})}),
    [](const ::testing::TestParamInfo<FoundationLayoutCase> &p) { return p.param.name; });

// Sharing goes by identity, not by equal content. Merging equal strings would give a reader one
// object where the tree had two.
TEST(TypedstreamWriter, WritesAnObjectReachedTwiceOnceThenByReference)
{
    const ArchiveValue shared = ArchiveValue::string(QStringLiteral("x"));
    const ArchiveValue twin = ArchiveValue::string(QStringLiteral("x")); // equal, but another object
    // The second use of shared is 95, object 3. The twin is written out again with its own text,
    // but its class is 96 (object 4) and its "+" is 97 (string 5), since classes and type strings
    // are shared whatever object uses them.
    const QByteArray bytes = body(written(ArchiveValue::array({shared, shared, twin})));

    // Object 0 is the array, 1-2 its classes, 3 the string, 4 the NSString class.
    const QByteArray expected = archiveBytes({
        hex("84 01 40 84 84 84 07"), text("NSArray"), hex("00 84 84 08"), text("NSObject"), hex("00 85"),
        hex("84 01 69 03"),
        hex("92 84 84 84 08"), text("NSString"), hex("01 94 84 01 2B 01"), text("x"), hex("86"),
        hex("92 95"),                                    // the same object again: reference to object 3
        hex("92 84 96 97 01"), text("x"), hex("86"),    // the twin: a new object of the known class
        hex("86"),
    });
    EXPECT_EQ(bytes.toHex(' '), expected.toHex(' '));
}

TEST(TypedstreamWriter, SharesTheObjCTypeCStringBetweenNumbers)
{
    // In the second number the two 98 bytes come from different tables: the first is string 6,
    // "*", the second object 6, the C string that holds the type. The 95 after them is string 3,
    // the "i" first written for the array's count. The value 02 and the end mark follow.
    const QByteArray bytes = body(written(ArchiveValue::array(
        {ArchiveValue::number(ArchiveNumber::fromInt(1)), ArchiveValue::number(ArchiveNumber::fromInt(2))})));
    // The second number refers to its class (object 4) and to the C string "i" (object 6).
    const QByteArray secondNumber = archiveBytes({hex("92 84 96 98 98 95 02 86")});
    EXPECT_TRUE(bytes.contains(secondNumber)) << bytes.toHex(' ').toStdString();
}

// Several groups may stand at the top level of one archive. They follow each other without a
// separator and share the tables, so their order is part of the format and a reader has to ask for
// them in the same order.
TEST(TypedstreamWriter, WritesRootGroupsInSequence)
{
    TypedstreamWriter writer;
    writer.encodeObject(ArchiveValue::string(QStringLiteral("Inform")));
    writer.encodeInt(1);
    const ArchiveValue pair[] = {ArchiveValue(), ArchiveValue::number(ArchiveNumber::fromInt(752))};
    // A group of two types has a single type string, "@i", which is new to the table although "@"
    // and "i" are already there. The nil is the byte 85, and 752 is 0x2F0, hence 81 F0 02.
    writer.encodeValuesOfObjCTypes("@i", pair);
    ASSERT_TRUE(writer.result().ok());
    const QByteArray expected = archiveBytes({hex("84 01 40 84 84 84 08"), text("NSString"), hex("01 84 84 08"), text("NSObject"),
                                              hex("00 85 84 01 2B 06"), text("Inform"), hex("86"),
                                              hex("84 01 69 01"), hex("84 02"), text("@i"), hex("85 81 F0 02")});
    EXPECT_EQ(body(writer.result().value()).toHex(' '), expected.toHex(' '));
}

// Values a group cannot carry are refused, never cut or written half.
struct RefusalCase {
    const char *name;
    // The type string of the group to be written; one value is offered for it.
    const char *type;
    ArchiveValue (*make)();
};

class WriterRefusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(WriterRefusal, FailsWithAMessage)
{
    const RefusalCase &c = GetParam();
    TypedstreamWriter writer;
    const ArchiveValue value = c.make();
    // The span covers the single local value, which has to outlive the call. Array and struct
    // types also take one value here, whose own length is then checked against the type.
    writer.encodeValuesOfObjCTypes(c.type, std::span<const ArchiveValue>(&value, 1));
    EXPECT_TRUE(writer.failed());
    // Stops here if the writer accepted the value, because there would be no message to look at.
    ASSERT_FALSE(writer.result().ok());
    EXPECT_FALSE(writer.result().errorMessage().isEmpty());
}

// The integer cases lie outside what their type or the 32-bit forms can hold: 2^31 is one more
// than the largest int, and 40000 is above 32767. "q" and "Q" are 64 bits wide in C, yet 2^40 and
// 2^33 are refused. An integer number object is different: with 2^40 it falls back to a double, as
// the layout cases show.
INSTANTIATE_TEST_SUITE_P(
    Cases, WriterRefusal,
    ::testing::Values(
        RefusalCase{"IntTooWide", "i", [] { return ArchiveValue::integer(qint64(1) << 31); }},
        RefusalCase{"LongLongBeyond32Bits", "q", [] { return ArchiveValue::integer(qint64(1) << 40); }},
        RefusalCase{"ShortTooWide", "s", [] { return ArchiveValue::integer(40000); }},
        RefusalCase{"NegativeForUnsigned", "I", [] { return ArchiveValue::integer(-1); }},
        RefusalCase{"UnsignedBeyond32Bits", "Q",
                    [] { return ArchiveValue::number(ArchiveNumber::fromUnsignedLongLong(quint64(1) << 33)); }},
        RefusalCase{"StringForInt", "i", [] { return ArchiveValue::string(QStringLiteral("1")); }},
        RefusalCase{"FractionForInt", "i", [] { return ArchiveValue::real(1.5); }},
        RefusalCase{"WrongByteArrayLength", "[4c]", [] { return ArchiveValue::data("abc"); }},
        RefusalCase{"WrongStructFieldCount", "{_NSSize=ff}", [] { return ArchiveValue::array({ArchiveValue::real(1)}); }},
        RefusalCase{"UnknownTypeCode", "x", [] { return ArchiveValue::integer(1); }},
        RefusalCase{"ClassValueAsObject", "@", [] { return ArchiveValue::classValue({{QStringLiteral("NSObject"), 0}}); }}),
    [](const ::testing::TestParamInfo<RefusalCase> &p) { return p.param.name; });

TEST(TypedstreamWriter, RefusesAValueCountThatDoesNotMatchTheTypes)
{
    TypedstreamWriter writer;
    const ArchiveValue one[] = {ArchiveValue::integer(1)};
    // Two types but one value: the length of the span must match the types.
    writer.encodeValuesOfObjCTypes("ii", one);
    EXPECT_FALSE(writer.result().ok());
}

TEST(TypedstreamWriter, RefusesTreesTooDeepForTheReader)
{
    ArchiveValue value = ArchiveValue::string(QStringLiteral("leaf"));
    // Wraps the leaf once for each level the reader allows, so with the leaf itself the tree is
    // one object deeper than maxNestingDepth. Tying the loop to the reader's constant keeps both
    // sides in step when the limit changes.
    for (int i = 0; i < TypedstreamReader::maxNestingDepth; ++i)
        value = ArchiveValue::array({value});
    EXPECT_FALSE(TypedstreamWriter::archivedData(value).ok());
}

// The first failure is final. A caller can therefore encode a whole sequence and look at the
// result once at the end, and the message still names the first cause.
TEST(TypedstreamWriter, AFailedWriterStaysFailed)
{
    TypedstreamWriter writer;
    writer.encodeValueOfObjCType("i", ArchiveValue::string(QStringLiteral("no")));
    // Kept before the next call so that the two messages can be compared; the encodeInt that
    // follows would be valid on a fresh writer.
    const QString first = writer.result().errorMessage();
    writer.encodeInt(1);
    ASSERT_FALSE(writer.result().ok());
    EXPECT_EQ(writer.result().errorMessage(), first);
}

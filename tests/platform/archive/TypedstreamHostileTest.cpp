// Damaged and hostile archives: each gives a clear error (never a crash, a hang or a partial
// tree). Run under the sanitizers, the loops below also show that no byte is read out of bounds.

#include "platform/archive/TypedstreamReader.h"
#include "platform/archive/TypedstreamWriter.h"

#include "tests/platform/archive/ArchiveTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

using namespace kestora::platform;
using kestora::test::archiveBytes;
using kestora::test::hex;
using kestora::test::littleHeader;
using kestora::test::text;

namespace {

// Builds archives in memory, some with our writer and some byte by byte, and checks what the
// reader makes of them. Written archives are cut or altered at each position; most handwritten
// ones break a rule of the format. The handwritten bytes rely on two tables filled in order of
// appearance, one for strings and one for objects, classes and C strings together, where 92 names
// entry 0, 93 entry 1 and so on. A piece inserted before a reference can therefore change what it
// points at. Further tests stay just within the nesting limits or bound the time a read may take.
QByteArray richArchive()
{
    ArchiveValue entry = ArchiveValue::mutableDictionary();
    entry.setValue(QStringLiteral("name"), ArchiveValue::string(QStringLiteral("Poster.ai")));
    // 3 << 31 is 6,442,450,944, too large for 32 bits, so the archive also has an eight-byte
    // integer to damage. The cast comes before the shift, which would overflow an int.
    entry.setValue(QStringLiteral("size"), ArchiveValue::integer(qint64(3) << 31));
    entry.setValue(QStringLiteral("date"), ArchiveValue::date(7.25e8));
    entry.setValue(QStringLiteral("data"), ArchiveValue::data("\x00\x01\x02"));
    entry.setValue(QStringLiteral("flag"), ArchiveValue::boolean(true));
    // The second element points back at the dictionary that holds this array, which puts a
    // reference to the root in the archive. It is weak so that the tree does not own itself in a
    // cycle.
    ArchiveValue children = ArchiveValue::mutableArray({ArchiveValue::real(0.5), entry.weakReference()});
    entry.setValue(QStringLiteral("children"), children);
    // One group with four values, in the order of its encoding: a struct of two floats, a
    // selector, a class and a C string. 64 is a whole number and 64.5 is not, so both ways of
    // storing a float occur.
    ArchiveOpaqueObject icon{{{QStringLiteral("NSImage"), 3}, {QStringLiteral("NSObject"), 0}},
                             {{"{_NSSize=ff}:#*", {ArchiveValue::array({ArchiveValue::real(64), ArchiveValue::real(64.5)}),
                                                  ArchiveValue::cString("draw"),
                                                  ArchiveValue::classValue({{QStringLiteral("NSBitmapImageRep"), 0},
                                                                            {QStringLiteral("NSObject"), 0}}),
                                                  ArchiveValue::cString("tiff")}}}};
    entry.setValue(QStringLiteral("icon"), ArchiveValue::opaque(icon));
    const ArchiveResult<QByteArray> bytes = TypedstreamWriter::archivedData(entry);
    EXPECT_TRUE(bytes.ok()) << bytes.errorMessage().toStdString();
    return bytes.ok() ? bytes.value() : QByteArray();
}

// A dictionary with a single text entry, so a failing cut here is far easier to follow by hand
// than one in richArchive().
QByteArray workedExample()
{
    ArchiveValue root = ArchiveValue::mutableDictionary();
    root.setValue(QStringLiteral("Kestora File Version"), ArchiveValue::string(QStringLiteral("1.0")));
    return TypedstreamWriter::archivedData(root).value();
}

// Callers run this in loops and over many cases, so `what` goes into each message to tell which
// input failed. The checks do not stop the caller, and one run reports all failing inputs.
void expectClearError(const QByteArray &bytes, const std::string &what)
{
    const ArchiveResult<ArchiveValue> result = TypedstreamReader().readRootObject(bytes);
    EXPECT_FALSE(result.ok()) << what;
    if (!result.ok()) {
        EXPECT_FALSE(result.errorMessage().isEmpty()) << what;
        // The offset may equal the size: that is the place where the data ended although more was
        // expected.
        EXPECT_LE(result.error().offset, bytes.size()) << what;
    }
}

// Each class is 84 for a new class, 84 for a new name, the length, the name and the version; its
// superclass follows, and 85 (nil) ends the chain. NSString has version 1 here, NSObject 0.
const QByteArray stringClasses = archiveBytes({hex("84 84 08"), text("NSString"), hex("01 84 84 08"), text("NSObject"), hex("00 85")});
// After a prefix "84 01 40 84", "@" is string 0 and the array object 0. This piece then adds
// strings 1 and 2 and classes 1 and 2, so an "i" that follows is string 3. The builders below
// refer to these as 93 and 95.
const QByteArray arrayClasses = archiveBytes({hex("84 84 07"), text("NSArray"), hex("00 84 84 08"), text("NSObject"), hex("00 85")});

// A root group of the given type encoding, without its values.
QByteArray typeGroup(const QByteArray &type)
{
    // 81 announces a 16-bit length, low byte first, which the long encodings need. The nested
    // struct type has 150 * 3 + 1 + 150 = 601 characters, written as 59 02.
    QByteArray bytes = archiveBytes({hex("84 81")});
    bytes += char(type.size() & 0xFF);
    bytes += char(type.size() >> 8);
    return bytes + type;
}

QByteArray deeplyNestedArrays(int levels)
{
    // The first array brings the class and the strings; every later one refers to them.
    QByteArray bytes = littleHeader() + archiveBytes({hex("84 01 40 84")}) + arrayClasses + archiveBytes({hex("84 01 69 01 92")});
    // One level is a new object (84) of class entry 1 (93), the type "i" (95) with the count 1,
    // and the type "@" (92) for its only element, which is the next level.
    for (int i = 1; i < levels; ++i)
        bytes += archiveBytes({hex("84 93 95 01 92")});
    // The innermost array holds nil, so its count of 1 is true as well and depth is the only
    // unusual thing about the archive.
    bytes += archiveBytes({hex("85")});
    // Each opened array needs its own end byte, and they all come last because every array sits
    // inside the one before.
    for (int i = 0; i < levels; ++i)
        bytes += archiveBytes({hex("86")});
    return bytes;
}

// The root type is "#" (23), a class by itself, so the chain is tested without an object around
// it.
QByteArray longClassChain(int classes)
{
    QByteArray bytes = littleHeader() + archiveBytes({hex("84 01 23")});
    for (int i = 0; i < classes; ++i) {
        // Each name is new, C0, C1 and so on, since a repeated class would be written as a
        // reference. The length takes one byte, enough for these short names.
        const QByteArray name = "C" + QByteArray::number(i);
        bytes += archiveBytes({hex("84 84")}) + char(name.size()) + name + archiveBytes({hex("00")});
    }
    // Nil as the superclass of the last class ends the chain properly, so nothing but its length
    // can be refused.
    return bytes + archiveBytes({hex("85")});
}

// Arrays of an unknown subclass, nested `levels` deep around one large string. Each claims one
// element more than it holds, so reading it as an array fails at its end and it is walked again
// as an unknown object, with everything inside it: a reader whose retries re-read the string
// without counting that work spends time that grows with the square of the size.
QByteArray retriedArraysAroundAString(int levels, qsizetype stringBytes)
{
    ArchiveValue inner = ArchiveValue::string(QString(stringBytes, QLatin1Char('x')));
    for (int i = 0; i < levels; ++i) {
        // The "i" group claims 2 elements and a single "@" group follows. With 3 levels the
        // innermost string lies inside three such arrays, each of which fails at its own end.
        ArchiveOpaqueObject wrapper{{{QStringLiteral("KSShortArray"), 0}, {QStringLiteral("NSArray"), 0}, {QStringLiteral("NSObject"), 0}},
                                    {{"i", {ArchiveValue::number(ArchiveNumber::fromInt(2))}}, {"@", {inner}}}};
        inner = ArchiveValue::opaque(std::move(wrapper));
    }
    const ArchiveResult<QByteArray> bytes = TypedstreamWriter::archivedData(inner);
    EXPECT_TRUE(bytes.ok()) << bytes.errorMessage().toStdString();
    return bytes.ok() ? bytes.value() : QByteArray();
}

} // namespace

TEST(TypedstreamHostile, RetriedReadsCostTimeLinearInTheSize)
{
    using Clock = std::chrono::steady_clock;
    // Times one read from start to end. A refusal is accepted as well as a value, provided it has
    // a message: the reader may give up on too much repeated work, but must do so quickly.
    const auto secondsToRead = [](const QByteArray &bytes) {
        const auto started = Clock::now();
        const ArchiveResult<ArchiveValue> result = TypedstreamReader().readRootObject(bytes);
        if (!result.ok()) {
            EXPECT_FALSE(result.errorMessage().isEmpty());
        }
        return std::chrono::duration<double>(Clock::now() - started).count();
    };
    // Both archives have 20 levels and differ only in the string, 256 Ki against 1 Mi characters,
    // so the ratio of the times reflects size and not depth.
    const QByteArray small = retriedArraysAroundAString(20, 256 * 1024);
    const QByteArray large = retriedArraysAroundAString(20, 1024 * 1024);
    const double smallSeconds = secondsToRead(small);
    const double largeSeconds = secondsToRead(large);
    // Linear work makes the 4 times larger file about 4 times slower; quadratic, 16 times.
    EXPECT_LT(largeSeconds, 8 * smallSeconds + 2.0) << smallSeconds << " s, then " << largeSeconds << " s";

    // A retried object that reads as unknown is kept, with what it holds.
    const ArchiveResult<ArchiveValue> few = TypedstreamReader().readRootObject(retriedArraysAroundAString(3, 10));
    // With three levels and ten characters the retries are few, so here the read has to succeed.
    ASSERT_TRUE(few.ok()) << few.errorMessage().toStdString();
    // The claimed count was wrong, so the object is not accepted as an array although NSArray is
    // among its superclasses.
    ASSERT_TRUE(few->isOpaque());
    EXPECT_EQ(few->classChain().front().name, QStringLiteral("KSShortArray"));
}

TEST(TypedstreamHostile, EveryTruncationIsAnError)
{
    for (const QByteArray &archive : {workedExample(), richArchive()}) {
        // The whole archive has to be readable first; otherwise the errors below would prove
        // nothing about the cuts.
        ASSERT_TRUE(TypedstreamReader().readRootObject(archive).ok());
        // Starts at 0, the empty input, and stops one byte short of the full size, so each proper
        // prefix is tried, even the one that lacks only the last end byte.
        for (qsizetype length = 0; length < archive.size(); ++length)
            expectClearError(archive.left(length), "cut at " + std::to_string(length));
    }
}

TEST(TypedstreamHostile, EveryMangledByteIsReadOrRefusedSafely)
{
    // A changed byte gives either a clear error inside the archive, or a value that the writer
    // can write again and that then reads back; and no change makes reading slow.
    const QByteArray archive = richArchive();
    // Values with a meaning where a head byte is expected: 81 and 82 announce wider integers, 83 a
    // float, 84 something new, 85 nil, 86 an end, and 92 is the first reference. The others are
    // small, extreme or reserved numbers.
    const quint8 replacements[] = {0x00, 0x01, 0x7F, 0x80, 0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0x92, 0xFF};
    // The slowest single read is bounded, so that a busy machine does not make it fail.
    std::chrono::steady_clock::duration slowest{};
    for (qsizetype i = 0; i < archive.size(); ++i) {
        for (quint8 r : replacements) {
            // A fresh copy each time, so exactly one position is changed and damage does not add
            // up over the loop.
            QByteArray mangled = archive;
            mangled[i] = char(r);
            const auto started = std::chrono::steady_clock::now();
            const ArchiveResult<ArchiveValue> result = TypedstreamReader().readRootObject(mangled);
            slowest = std::max(slowest, std::chrono::steady_clock::now() - started);
            if (!result.ok()) {
                EXPECT_FALSE(result.errorMessage().isEmpty()) << "byte " << i;
                EXPECT_GE(result.error().offset, 0) << "byte " << i;
                EXPECT_LE(result.error().offset, mangled.size()) << "byte " << i;
                // A refused archive has no value to write, so the round trip below is left out for
                // it.
                continue;
            }
            const ArchiveResult<QByteArray> again = TypedstreamWriter::archivedData(result.value());
            // The writer may refuse a strange but readable value; only what it does write has to
            // be readable again.
            if (again.ok()) {
                EXPECT_TRUE(TypedstreamReader().readRootObject(again.value()).ok()) << "byte " << i;
            }
        }
    }
    // Bounds one read and not the whole loop, whose length grows with the archive and the 12
    // replacements.
    EXPECT_LT(slowest, std::chrono::seconds(5));
}

// The name also becomes part of the gtest name through the lambda at the end of the list, so it
// has to be unique and made of letters, digits and underscores.
struct HostileCase {
    const char *name;
    QByteArray bytes;
};

class HostileBytes : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileBytes, GiveAClearError)
{
    expectClearError(GetParam().bytes, GetParam().name);
}

// Contains the signature and version only. Cases that damage the header itself spell out their
// bytes instead of starting with this.
const QByteArray h = littleHeader();

// Most cases follow a valid beginning with one broken rule. In ClassIsItsOwnSuperclass the object
// is entry 0 and Foo entry 1, so 93 as superclass names Foo itself. In ObjectReferenceToAClass, 92
// names entry 0, which is a class where an object is due. Lengths and counts are signed: FF is -1,
// and 82 00 00 00 40 claims 1,073,741,824 bytes that are not there. The two nesting cases at the
// end use 300 levels; the test below reads 200.
INSTANTIATE_TEST_SUITE_P(
    Cases, HostileBytes,
    ::testing::Values(
        HostileCase{"Empty", QByteArray()},
        HostileCase{"NotAnArchive", QByteArray("bplist00\x00\x01\x02\x03\x04\x05\x06\x07", 16)},
        HostileCase{"WrongSignatureLength", archiveBytes({hex("04 0C"), text("streamtyped"), hex("81 E8 03")})},
        HostileCase{"UnknownSignature", archiveBytes({hex("04 0B"), text("streamtypex"), hex("81 E8 03 84 01 40 85")})},
        HostileCase{"HeaderWithoutVersion", archiveBytes({hex("04 0B"), text("streamtyped")})},
        HostileCase{"ReservedHeadByte", h + archiveBytes({hex("84 01 40 80")})},
        HostileCase{"ReservedHeadByteHigh", h + archiveBytes({hex("84 01 69 87")})},
        HostileCase{"FloatHeadForAnInteger", h + archiveBytes({hex("84 01 69 83 00 00 00 00")})},
        HostileCase{"EndHeadForAnInteger", h + archiveBytes({hex("84 01 40 84 01 69 86")})},
        HostileCase{"EndAtTopLevel", h + archiveBytes({hex("86")})},
        HostileCase{"NilGroupType", h + archiveBytes({hex("85")})},
        HostileCase{"StringReferenceOutOfRange", h + archiveBytes({hex("95")})},
        HostileCase{"StringReferenceNegative", h + archiveBytes({hex("81 00 80")})},
        HostileCase{"ObjectReferenceOutOfRange", h + archiveBytes({hex("84 01 40 93")})},
        HostileCase{"ObjectReferenceToAClass", h + archiveBytes({hex("84 02"), text("#@"), hex("84 84 03"), text("Foo"), hex("00 85 92")})},
        HostileCase{"ClassReferenceToACString",
                    h + archiveBytes({hex("84 02"), text("*@"), hex("84 84 01 78"), hex("84 92")})},
        HostileCase{"CStringReferenceToAnObject",
                    h + archiveBytes({hex("84 02"), text("@*"), hex("84")}) + stringClasses + archiveBytes({hex("84 01 2B 01"), text("x"), hex("86 92")})},
        HostileCase{"ClassIsItsOwnSuperclass", h + archiveBytes({hex("84 01 40 84 84 84 03"), text("Foo"), hex("00 93")})},
        HostileCase{"ObjectWithoutClass", h + archiveBytes({hex("84 01 40 84 85 86")})},
        HostileCase{"ObjectWithoutEnd", h + archiveBytes({hex("84 01 40 84")}) + stringClasses + archiveBytes({hex("84 01 2B 01"), text("x")})},
        HostileCase{"NegativeStringLength", h + archiveBytes({hex("84 01 40 84")}) + stringClasses + archiveBytes({hex("84 01 2B FF 86")})},
        HostileCase{"StringLongerThanTheData", h + archiveBytes({hex("84 01 40 84")}) + stringClasses + archiveBytes({hex("84 01 2B 82 00 00 00 40 86")})},
        HostileCase{"StringGroupOfTheWrongType", h + archiveBytes({hex("84 01 40 84")}) + stringClasses + archiveBytes({hex("84 01 69 01 86")})},
        HostileCase{"HugeArrayCount", h + archiveBytes({hex("84 01 40 84")}) + arrayClasses + archiveBytes({hex("84 01 69 82 FF FF FF 7F 86")})},
        HostileCase{"NegativeArrayCount", h + archiveBytes({hex("84 01 40 84")}) + arrayClasses + archiveBytes({hex("84 01 69 FF 86")})},
        HostileCase{"ArrayShorterThanItsCount", h + archiveBytes({hex("84 01 40 84")}) + arrayClasses + archiveBytes({hex("84 01 69 03 92 85 86")})},
        HostileCase{"NumberWithAStructObjCType",
                    h + archiveBytes({hex("84 01 40 84 84 84 08"), text("NSNumber"), hex("00 84 84 07"), text("NSValue"),
                                      hex("00 84 84 08"), text("NSObject"), hex("00 85 84 01 2A 84 84 05"), text("{x=i}"), hex("98 01 86")})},
        HostileCase{"ByteArrayBeyondTheData", h + archiveBytes({hex("84 07"), text("[9999c]"), hex("00 01")})},
        HostileCase{"ArrayTypeCountBeyondTheData", h + archiveBytes({hex("84 0D"), text("[2147483647i]"), hex("00")})},
        HostileCase{"ArrayTypeCountOverflow", h + archiveBytes({hex("84 0E"), text("[99999999999i]"), hex("00")})},
        HostileCase{"UnknownTypeCode", h + archiveBytes({hex("84 01"), text("x"), hex("00")})},
        HostileCase{"PointerTypeCode", h + archiveBytes({hex("84 02"), text("^i"), hex("00")})},
        HostileCase{"UnterminatedStruct", h + archiveBytes({hex("84 04"), text("{a=i"), hex("00")})},
        HostileCase{"UnterminatedArray", h + archiveBytes({hex("84 03"), text("[2i"), hex("00 00")})},
        HostileCase{"ArrayWithoutCount", h + archiveBytes({hex("84 03"), text("[i]"), hex("00")})},
        HostileCase{"EmptyTypeEncoding", h + archiveBytes({hex("84 00")})},
        HostileCase{"ArrayTypeNestedTooDeeply", h + typeGroup(QByteArray(150, '[').replace("[", "[1") + "i" + QByteArray(150, ']'))},
        HostileCase{"StructTypeNestedTooDeeply", h + typeGroup(QByteArray(150, '{').replace("{", "{a=") + "i" + QByteArray(150, '}'))},
        HostileCase{"ObjectsNestedTooDeeply", deeplyNestedArrays(300)},
        HostileCase{"ClassChainTooLong", longClassChain(300)}),
    [](const ::testing::TestParamInfo<HostileCase> &p) { return p.param.name; });

// The counterpart of the two cases with 300 levels: the same builders with 200 must succeed, so
// the limits lie between the two. Moving a limit past either number needs a change here or there.
TEST(TypedstreamHostile, NestingJustBelowTheCapIsRead)
{
    const ArchiveResult<ArchiveValue> result = TypedstreamReader().readRootObject(deeplyNestedArrays(200));
    ASSERT_TRUE(result.ok()) << result.errorMessage().toStdString();
    EXPECT_TRUE(result->isArray());
    // Read as groups, because the root value of this archive is a class and not an object.
    const ArchiveResult<std::vector<ArchiveGroup>> chain = TypedstreamReader().readGroups(longClassChain(200));
    EXPECT_TRUE(chain.ok()) << chain.errorMessage().toStdString();
}

TEST(TypedstreamHostile, ManyReferencesToOneObjectStayCheap)
{
    // An array of 100,000 references to one nested array: shared, never copied.
    QByteArray bytes = littleHeader() + archiveBytes({hex("84 01 40 84")}) + arrayClasses +
                       archiveBytes({hex("84 01 69 82 A0 86 01 00"), hex("92 84 93 95 00 86")});
    // The first element was written in full above and became object entry 3, so each of the other
    // 99,999 is just the type "@" (92) and the reference 95. The count A0 86 01 00 is 100,000, low
    // byte first.
    for (int i = 1; i < 100000; ++i)
        bytes += archiveBytes({hex("92 95")});
    bytes += archiveBytes({hex("86")});
    const ArchiveResult<ArchiveValue> result = TypedstreamReader().readRootObject(bytes);
    ASSERT_TRUE(result.ok()) << result.errorMessage().toStdString();
    // Fatal, because the line below takes the element at 99,999.
    ASSERT_EQ(result->count(), 100000);
    // Compares identity and not content: two separate empty arrays would be equal, but only a
    // shared one is the same object.
    EXPECT_TRUE(result->at(99999).isSameObject(result->at(0)));
}

// The pure parts of the Mac metadata: Mac OS Roman, type codes, AppleDouble and resource maps.

#include "platform/files/AppleDouble.h"
#include "platform/files/HFSCode.h"
#include "platform/files/MacRoman.h"
#include "platform/files/ResourceMap.h"

#include "tests/platform/files/MacFixtures.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

using namespace kestora::platform;
using kestora::test::buildResourceFork;
using kestora::test::fourCC;
using kestora::test::put16;
using kestora::test::put32;

// Bytes below 0x80 map to the same number in Unicode, so 0x7F and 0x80 test either side of the
// border: 0x7F stays U+007F, while 0x80 becomes U+00C4.
TEST(MacRomanTest, HighHalfFollowsApplesTable)
{
    const struct {
        unsigned char byte;
        char16_t unicode;
    } cases[] = {
        { 0x41, u'A' }, { 0x7F, 0x007F }, { 0x80, 0x00C4 }, { 0x8E, 0x00E9 }, { 0xA5, 0x2022 },
        { 0xAA, 0x2122 }, { 0xC6, 0x2206 }, { 0xCA, 0x00A0 }, { 0xD2, 0x201C }, { 0xDB, 0x20AC },
        { 0xDE, 0xFB01 }, { 0xF0, 0xF8FF }, { 0xF5, 0x0131 }, { 0xFF, 0x02C7 },
    };
    for (const auto &c : cases)
        EXPECT_EQ(int(macroman::toUnicode(c.byte)), int(c.unicode)) << "byte 0x" << std::hex << int(c.byte);
}

// Decodes the 256 byte values in one string, then encodes that string again. The set of 256
// distinct characters shows that no two bytes share one, without which the way back would be
// ambiguous.
TEST(MacRomanTest, EveryByteRoundTripsAndNoTwoShareACharacter)
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    const QString text = macroman::toString(all);
    ASSERT_EQ(text.size(), 256);
    EXPECT_EQ(QSet<QChar>(text.begin(), text.end()).size(), 256);
    QByteArray back;
    ASSERT_TRUE(macroman::fromString(text, &back));
    EXPECT_EQ(back, all);
    // Byte 0x8E is U+00E9, two bytes in UTF-8 (C3 A9), and 0xDB is the euro sign U+20AC, three
    // bytes (E2 82 AC), so six input bytes become nine.
    EXPECT_EQ(macroman::toUtf8(QByteArray("caf\x8E \xDB", 6)), QByteArray("caf\xC3\xA9 \xE2\x82\xAC"));

    // U+4E2D has no Mac OS Roman byte. A failed conversion must report false and leave the
    // caller's buffer as it was, which the preset text makes visible.
    QByteArray untouched("keep");
    EXPECT_FALSE(macroman::fromString(QStringLiteral("\u4E2D"), &untouched));
    EXPECT_EQ(untouched, QByteArray("keep"));
}

// Each code goes to its quoted text and back. In 0x3F3F3FA5 the last byte must come out as the
// bullet U+2022; read as Latin-1, 0xA5 would be the yen sign.
TEST(HFSCodeTest, QuotedTextsBothWays)
{
    const struct {
        quint32 code;
        const char16_t *text;
    } cases[] = {
        { hfscode::code("ART5"), u"'ART5'" },
        { hfscode::code("PDF "), u"'PDF '" }, // the blank counts
        { hfscode::code("8BPS"), u"'8BPS'" },
        { 0x54455854, u"'TEXT'" },
        { 0x3F3F3FA5, u"'???\u2022'" }, // Mac OS Roman, not Latin-1
    };
    for (const auto &c : cases) {
        const QString text = QString::fromUtf16(c.text);
        EXPECT_EQ(hfscode::toText(c.code), text);
        EXPECT_EQ(hfscode::fromText(text), c.code) << text.toStdString();
    }
    // Code 0 means no code, and its text is a null string, not a pair of quotes around nothing.
    EXPECT_TRUE(hfscode::toText(0).isNull());
    EXPECT_NE(hfscode::toText(0), QStringLiteral("''"));
    // The quotes are optional on input as long as there are exactly four characters.
    EXPECT_EQ(hfscode::fromText(QStringLiteral("ART5")), hfscode::code("ART5"));
    // Zero is also the answer for text that is no code, so callers can't tell bad text from code
    // 0. The last case is five bytes of UTF-8 between the quotes but three characters, one of them
    // outside Mac OS Roman.
    for (const char *bad : { "", "'ART'", "'ART55'", "ART", "'AR\xE4\xB8\xAD'" })
        EXPECT_EQ(hfscode::fromText(QString::fromUtf8(bad)), 0u) << bad;
}

TEST(AppleDoubleTest, ReadsTheMacOSSidecarOfTheCorpus)
{
    KESTORA_CORPUS_FILE(path, "exiftool/MacOS.macos");
    const QByteArray bytes = kestora::test::readFile(path);
    const AppleDoubleResult result = parseAppleDouble(bytes);
    ASSERT_TRUE(result.value) << result.error.toStdString();
    const AppleDouble &ad = *result.value;
    EXPECT_FALSE(ad.isAppleSingle());
    EXPECT_EQ(ad.filler, QByteArray("Mac OS X        "));
    ASSERT_TRUE(ad.finderInfo);
    EXPECT_EQ(ad.finderInfo->typeCode(), 0u);
    EXPECT_EQ(ad.finderInfo->creatorCode(), 0u);
    EXPECT_TRUE(ad.finderInfo->typeText().isNull());
    EXPECT_TRUE(ad.finderInfo->creatorText().isNull());

    // Names are compared as a list, so the attributes must also keep the order expected here.
    QByteArrayList names;
    for (const AppleDoubleAttribute &a : ad.attributes)
        names.append(a.name);
    EXPECT_EQ(names, (QByteArrayList { "com.apple.quarantine", "com.apple.lastuseddate#PS",
                                       "com.apple.metadata:kMDItemDownloadedDate",
                                       "com.apple.metadata:kMDItemWhereFroms",
                                       "com.apple.metadata:kMDLabel_ooibp6bluksucqtdhkawpzukiy",
                                       "org.exiftool.metadata:TestTag",
                                       "com.apple.metadata:kMDItemFinderComment",
                                       "com.apple.metadata:_kMDItemUserTags" }));
    // The list comparison above doesn't stop the test when it fails, so this assertion has to come
    // before front(), which needs a non-empty list.
    ASSERT_FALSE(ad.attributes.isEmpty());
    EXPECT_TRUE(ad.attributes.front().value.startsWith("0082;"));

    ASSERT_TRUE(ad.resourceFork);
    const ResourceMap::Result fork = ResourceMap::parse(*ad.resourceFork);
    ASSERT_TRUE(fork.value) << fork.error.toStdString();
    // The map stores the number of types minus one, so a fork with no types holds -1, which is
    // 0xFFFF as an unsigned 16-bit value. It must give an empty map rather than 65536 types.
    EXPECT_EQ(fork.value->rawTypeCount(), 0xFFFF);
    EXPECT_TRUE(fork.value->types().isEmpty());
    EXPECT_TRUE(fork.value->isEmpty());
}

// Sends two codes and a fork through writeAppleDouble and parseAppleDouble. The first 24 bytes are
// also compared directly, since a writer and a parser that shared a mistake about the header would
// still agree with each other.
TEST(AppleDoubleTest, WriterOutputReadsBack)
{
    const QByteArray fork = buildResourceFork({ { fourCC("PICT"), 256, {}, kestora::test::smallPicture() } });
    const QByteArray written = writeAppleDouble(FinderInfo::withCodes(hfscode::code("EPSF"), hfscode::code("ART5")), fork);
    EXPECT_EQ(written.left(8), QByteArray::fromHex("0005160700020000"));
    EXPECT_EQ(written.mid(8, 16), QByteArray("Mac OS X        "));

    const AppleDoubleResult result = parseAppleDouble(written);
    ASSERT_TRUE(result.value) << result.error.toStdString();
    ASSERT_TRUE(result.value->finderInfo);
    EXPECT_EQ(result.value->finderInfo->typeText(), QStringLiteral("'EPSF'"));
    EXPECT_EQ(result.value->finderInfo->creatorText(), QStringLiteral("'ART5'"));
    EXPECT_EQ(result.value->resourceFork, fork);
    EXPECT_TRUE(result.value->attributes.isEmpty());

    // Nothing to carry still makes a sidecar that says so: zero codes, an empty fork.
    const AppleDoubleResult empty = parseAppleDouble(writeAppleDouble(std::nullopt, {}));
    ASSERT_TRUE(empty.value);
    EXPECT_EQ(empty.value->finderInfo->typeCode(), 0u);
    // The fork must be present and empty: an absent optional would compare unequal to an empty
    // byte array.
    EXPECT_EQ(empty.value->resourceFork, QByteArray());
}

// Built by hand with two entries, so the data starts at 26 + 2 × 12 = 50. Entry 1 covers "hello"
// at 50 to 54 and entry 3 covers "named" at 55 to 59. The filler is all zeros here, which the
// parser has to accept as well.
TEST(AppleDoubleTest, AppleSingleCarriesTheDataFork)
{
    QByteArray single;
    put32(single, AppleDouble::SingleMagic);
    put32(single, 0x00020000);
    single.append(QByteArray(16, '\0'));
    put16(single, 2);
    put32(single, 1); put32(single, 50); put32(single, 5);
    put32(single, 3); put32(single, 55); put32(single, 5);
    single.append("hellonamed");
    const AppleDoubleResult result = parseAppleDouble(single);
    ASSERT_TRUE(result.value) << result.error.toStdString();
    EXPECT_TRUE(result.value->isAppleSingle());
    EXPECT_EQ(result.value->dataFork, QByteArray("hello"));
    EXPECT_EQ(result.value->realName, QByteArray("named"));
    EXPECT_FALSE(result.value->finderInfo);
    EXPECT_FALSE(result.value->resourceFork);
}

namespace {

// Each entry is id, offset and length, written as given with no check against dataSize, so a case
// can claim bytes that aren't there. The zero-filled data begins at 26 + 12 × the number of
// entries, which is 38 for one entry.
QByteArray sidecarWithEntries(std::initializer_list<std::array<quint32, 3>> entries, int dataSize)
{
    QByteArray out;
    put32(out, AppleDouble::DoubleMagic);
    put32(out, 0x00020000);
    out.append("Mac OS X        ");
    put16(out, quint32(entries.size()));
    for (const auto &e : entries) {
        put32(out, e[0]);
        put32(out, e[1]);
        put32(out, e[2]);
    }
    out.append(QByteArray(dataSize, '\0'));
    return out;
}

// A well-formed sidecar whose "ATTR" block is then damaged by the case.
QByteArray sidecarWithAttributeBlock(quint32 valueOffset, quint32 valueLength, quint16 count)
{
    // The Finder-info entry runs from 50 for 100 bytes, and the file is 38 + 112 = 150 bytes long,
    // so the entry ends exactly at the end of the file.
    QByteArray out = sidecarWithEntries({ { 9, 50, 100 } }, 112);
    QByteArray attr("ATTR");
    put32(attr, 0); put32(attr, quint32(out.size())); put32(attr, 0); put32(attr, 0);
    attr.append(QByteArray(12, '\0'));
    put16(attr, 0);
    put16(attr, count);
    // The one attribute record: where its value is, how long it is, and flags. With offset 60 and
    // length 4 the value lies inside the 150 bytes, which is the undamaged case.
    put32(attr, valueOffset); put32(attr, valueLength); put16(attr, 0);
    // The name length of 2 counts the terminating NUL, and append("a", 2) copies that NUL from the
    // literal.
    attr.append(char(2)).append("a", 2);
    // The block is 49 bytes long and goes in 34 bytes after the start of the Finder-info entry at
    // 50. It ends at 133, so it overwrites zeros and leaves the file at 150 bytes; a longer block
    // would make the entry length wrong too.
    out.replace(84, attr.size(), attr);
    return out;
}

} // namespace

// Each damaged input must give no value and a non-empty error.
TEST(AppleDoubleTest, HostileBytesGiveAnError)
{
    // Both starting points are parsed undamaged first, so that a rejection below can be put down
    // to the damage and not to a faulty fixture.
    const QByteArray good = writeAppleDouble(FinderInfo::withCodes(1, 2), QByteArray(10, 'r'));
    ASSERT_TRUE(parseAppleDouble(good).value);
    ASSERT_TRUE(parseAppleDouble(sidecarWithAttributeBlock(60, 4, 1)).value);

    // The replaced bytes sit in the fixed header: 3 in the magic, 4 in the version, 24 and 25 in
    // the entry count. In the wrapping case 0xFFFFFFF0 + 0x20 is 0x10 in 32 bits, which would seem
    // to lie within the 46-byte file, so the end has to be worked out without overflow.
    const struct {
        const char *what;
        QByteArray bytes;
    } cases[] = {
        { "empty", QByteArray() },
        { "truncated header", good.left(20) },
        { "truncated entry table", good.left(40) },
        { "truncated entry data", good.left(good.size() - 1) },
        { "wrong magic", QByteArray(good).replace(3, 1, "\x08") },
        { "unknown version", QByteArray(good).replace(4, 1, "\x07") },
        { "entry count too large", QByteArray(good).replace(24, 2, "\xFF\xFF") },
        { "entry offset past the end", sidecarWithEntries({ { 2, 0xFFFFFF00, 16 } }, 8) },
        { "offset + length wraps 32 bits", sidecarWithEntries({ { 2, 0xFFFFFFF0, 0x20 } }, 8) },
        { "length past the end", sidecarWithEntries({ { 9, 38, 0x7FFFFFFF } }, 8) },
        { "attribute value past the end", sidecarWithAttributeBlock(0xFFFFFFF0, 0x100, 1) },
        { "attribute count too large", sidecarWithAttributeBlock(60, 4, 500) },
    };
    for (const auto &c : cases) {
        const AppleDoubleResult result = parseAppleDouble(c.bytes);
        EXPECT_FALSE(result.value) << c.what;
        EXPECT_FALSE(result.error.isEmpty()) << c.what;
    }
}

TEST(AppleDoubleTest, HeaderAloneGivesTheForkSize)
{
    // Fifty bytes hold the 26-byte header and two 12-byte entries but nothing of the fork. The
    // parser gets the real file size separately and checks the entries against that, so the fork's
    // length is known without reading its 5000 bytes.
    const QByteArray full = writeAppleDouble(std::nullopt, QByteArray(5000, 'x'));
    const AppleDoubleResult header = parseAppleDoubleHeader(full.left(50), quint64(full.size()));
    ASSERT_TRUE(header.value) << header.error.toStdString();
    ASSERT_NE(header.value->entry(AppleDoubleEntry::ResourceFork), nullptr);
    EXPECT_EQ(header.value->entry(AppleDoubleEntry::ResourceFork)->length, 5000u);
    EXPECT_FALSE(parseAppleDoubleHeader(full.left(50), 100).value); // the fork would lie past the end
}

// A .dfont keeps the resource map in the file's ordinary data, so the whole file goes to
// ResourceMap::parse with no sidecar around it.
TEST(ResourceMapTest, ReadsTheDataForkSuitcaseOfTheCorpus)
{
    KESTORA_CORPUS_FILE(path, "exiftool/Font.dfont");
    const ResourceMap::Result result = ResourceMap::parse(kestora::test::readFile(path));
    ASSERT_TRUE(result.value) << result.error.toStdString();
    const ResourceMap &map = *result.value;
    EXPECT_TRUE(map.types().contains(hfscode::code("sfnt")));
    EXPECT_TRUE(map.types().contains(hfscode::code("vers")));
    const std::optional<ResourceInfo> sfnt = map.resource(hfscode::code("sfnt"), 128);
    ASSERT_TRUE(sfnt);
    EXPECT_GT(sfnt->length, 0u);
    // An sfnt resource is a TrueType or OpenType font: its first word is a known version.
    const QByteArray font = map.data(*sfnt);
    ASSERT_EQ(font.size(), qsizetype(sfnt->length));
    EXPECT_TRUE(font.startsWith(QByteArray::fromHex("00010000")) || font.startsWith("OTTO") || font.startsWith("true"));
    const std::optional<QByteArray> vers = map.data(hfscode::code("vers"), 1);
    ASSERT_TRUE(vers);
    EXPECT_GE(vers->size(), 7);
    // Asking for an id the type doesn't have gives an empty optional, even though the type itself
    // is present.
    EXPECT_FALSE(map.resource(hfscode::code("sfnt"), 129));
}

TEST(ResourceMapTest, ReadsTypesResourcesNamesAndBytes)
{
    const QByteArray picture = kestora::test::smallPicture();
    // The set covers a named and an unnamed resource of one type, a negative id and a resource
    // without bytes.
    const QByteArray fork = buildResourceFork({
        { fourCC("PICT"), 256, "Preview", picture },
        { fourCC("PICT"), 128, {}, QByteArray("older") },
        { fourCC("FOND"), -16384, "Helvetica", QByteArray(40, 'f') },
        { fourCC("vers"), 1, {}, QByteArray() },
    });
    const ResourceMap::Result result = ResourceMap::parse(fork);
    ASSERT_TRUE(result.value) << result.error.toStdString();
    const ResourceMap &map = *result.value;
    EXPECT_EQ(map.types(), (QList<quint32> { fourCC("PICT"), fourCC("FOND"), fourCC("vers") }));
    // The raw count is the stored field, one less than the three types.
    EXPECT_EQ(map.rawTypeCount(), 2);
    const QList<ResourceInfo> pictures = map.resources(fourCC("PICT"));
    ASSERT_EQ(pictures.size(), 2);
    // References keep the order of the map and aren't sorted by id: 256 was put in before 128.
    EXPECT_EQ(pictures[0].id, 256);
    EXPECT_EQ(pictures[0].name, QByteArray("Preview"));
    EXPECT_FALSE(pictures[1].name);
    EXPECT_EQ(map.data(fourCC("PICT"), 256), picture);
    EXPECT_EQ(map.data(fourCC("PICT"), 128), QByteArray("older"));
    // The id -16384 is stored as 0xC000 and has to be read back as a signed 16-bit value; unsigned
    // it would be 49152 and the lookup would find nothing.
    EXPECT_EQ(map.resource(fourCC("FOND"), -16384)->name, QByteArray("Helvetica"));
    // A resource of length zero exists and gives empty bytes, whereas an id that isn't in the map
    // gives no value at all.
    EXPECT_EQ(map.data(fourCC("vers"), 1), QByteArray());
    EXPECT_FALSE(map.data(fourCC("PICT"), 1));
    EXPECT_TRUE(map.resources(fourCC("sfnt")).isEmpty());

    // No bytes at all count as a fork without resources, not as an error. A sidecar written with
    // an empty fork depends on this.
    const ResourceMap::Result empty = ResourceMap::parse(QByteArray());
    ASSERT_TRUE(empty.value);
    EXPECT_TRUE(empty.value->types().isEmpty());
}

namespace {

// The fork of one 'PICT' 256 with the byte at `at` (an offset into the map) replaced.
QByteArray forkWithMapBytes(qsizetype at, QByteArray bytes)
{
    QByteArray fork = buildResourceFork({ { fourCC("PICT"), 256, "n", QByteArray("data") } });
    // The map offset is the second big-endian word of the fork header: 256 + 4 length bytes + 4
    // data bytes = 264 here. The casts to quint8 keep bytes of 0x80 and above from being
    // sign-extended and spoiling the sum.
    const qsizetype mapOffset = qsizetype((quint8(fork[4]) << 24) | (quint8(fork[5]) << 16) | (quint8(fork[6]) << 8) | quint8(fork[7]));
    // As many bytes are replaced as are put in, so the lengths in the header stay true and the
    // chosen field alone is wrong.
    return fork.replace(mapOffset + at, bytes.size(), bytes);
}

} // namespace

TEST(ResourceMapTest, HostileBytesGiveAnError)
{
    const QByteArray good = buildResourceFork({ { fourCC("PICT"), 256, "n", QByteArray("data") } });
    ASSERT_TRUE(ResourceMap::parse(good).value);
    // These two damage the fork header instead of the map: the data offset at byte 0, and the map
    // length at byte 12, which claims 65536 bytes where the map has 52.
    QByteArray hugeHeader = good;
    hugeHeader.replace(0, 4, QByteArray::fromHex("FFFFFFF0"));
    QByteArray mapPastEnd = good;
    mapPastEnd.replace(12, 4, QByteArray::fromHex("00010000"));

    // Offsets in this one-type map: 24 type list offset, 28 type count minus one, 34 reference
    // count minus one, 36 reference list offset, 40 name offset, 43 the three-byte data offset. A
    // type count field of 0x8000 is an error, although 0xFFFF stands for no types.
    const struct {
        const char *what;
        QByteArray bytes;
    } cases[] = {
        { "shorter than the header", good.left(10) },
        { "truncated map", good.left(good.size() - 3) },
        { "data offset past the end", hugeHeader },
        { "map length past the end", mapPastEnd },
        { "type list offset past the map", forkWithMapBytes(24, QByteArray::fromHex("7FFF")) },
        { "type count too large", forkWithMapBytes(28, QByteArray::fromHex("7FFF")) },
        { "type count negative", forkWithMapBytes(28, QByteArray::fromHex("8000")) },
        { "reference count too large", forkWithMapBytes(34, QByteArray::fromHex("FFFF")) },
        { "reference list past the map", forkWithMapBytes(36, QByteArray::fromHex("FFF0")) },
        { "resource data past the data", forkWithMapBytes(43, QByteArray::fromHex("FFFFFF")) },
        { "name past the map", forkWithMapBytes(40, QByteArray::fromHex("7000")) },
    };
    for (const auto &c : cases) {
        const ResourceMap::Result result = ResourceMap::parse(c.bytes);
        EXPECT_FALSE(result.value) << c.what;
        EXPECT_FALSE(result.error.isEmpty()) << c.what;
    }

    // Many types sharing one reference list can't multiply into millions of resources: each
    // list fits in the map, their sum doesn't.
    constexpr int types = 2000, references = 1000;
    // These 24 bytes stand for the header copy, next map handle, file reference and attributes, so
    // the type list offset that follows lands at byte 24 of the map.
    QByteArray map(24, '\0');
    put16(map, 28);
    put16(map, 0xFFFF);
    put16(map, types - 1);
    // Measured from the start of the type list: 2 bytes of count and 2000 entries of 8 bytes put
    // the shared list at 16002.
    const quint32 listOffset = 2 + 8 * types;
    // Type codes are distinct, so the types can't be merged as duplicates, yet each entry points
    // to the same list. That claims 2000 × 1000 = 2,000,000 resources, or 24,000,000 bytes of
    // references, in a map of 28,030 bytes.
    for (int i = 0; i < types; ++i) {
        put32(map, 0x41414141 + quint32(i));
        put16(map, references - 1);
        put16(map, listOffset);
    }
    for (int i = 0; i < references; ++i) {
        put16(map, quint32(i));
        put16(map, 0xFFFF);
        put32(map, 0); // attributes, data at offset 0
        put32(map, 0);
    }
    // The data follows the 16-byte header directly, without padding: 4 length bytes and one byte
    // of content make 5, so the map starts at 21.
    QByteArray shared;
    put32(shared, 16);
    put32(shared, 21);
    put32(shared, 5);
    put32(shared, quint32(map.size()));
    put32(shared, 1);
    shared.append('x').append(map);
    const ResourceMap::Result multiplied = ResourceMap::parse(shared);
    EXPECT_FALSE(multiplied.value);
    // The message is checked as well, so a rejection for a reason worded differently doesn't count
    // as a pass.
    EXPECT_TRUE(multiplied.error.contains(QStringLiteral("don't fit"))) << multiplied.error.toStdString();
}

/*
 * Reads and writes a header, a table of entries and the data they point to.
 * parseAppleDoubleHeader() checks the table against the file size, and parseAppleDouble() relies
 * on that check to slice each entry it wants out of the bytes. Attributes are read only when the
 * Finder info was accepted, since their block sits behind it in the same entry. Each failure
 * returns a message and no value, and writeAppleDouble() lays out a fixed two-entry file.
 */
#include "platform/files/AppleDouble.h"

#include "platform/files/BigEndian.h"

namespace kestora::platform {

namespace {

// Magic (4 bytes), version (4), filler (16) and entry count (2).
constexpr quint64 HeaderSize = 26;
// Three 32-bit numbers: id, offset and length.
constexpr quint64 EntrySize = 12;
constexpr quint32 AttrMagic = 0x41545452; // "ATTR"
// The last two of these bytes, at 34, are the attribute count.
constexpr quint64 AttrHeaderSize = 36;
// Value offset at 0, value length at 4 and the name's length in one byte at 10; the name follows.
constexpr quint64 AttrEntryFixedSize = 11;

AppleDoubleResult failure(const QString &text)
{
    return { std::nullopt, text };
}

quint64 alignedTo4(quint64 v)
{
    // Rounds up to a multiple of 4: 82 becomes 84, and 84 stays 84.
    return (v + 3) & ~quint64(3);
}

// The "ATTR" block macOS keeps after the 32 bytes of Finder info. Its offsets count from the
// start of the file.
bool parseAttributes(QByteArrayView bytes, const AppleDoubleEntry &finderEntry,
                     QList<AppleDoubleAttribute> *out, QString *error)
{
    // Widened before adding, so two large 32-bit numbers can't wrap round to a small end.
    const quint64 entryEnd = quint64(finderEntry.offset) + finderEntry.length;
    // With the Finder entry at 50, its 32 bytes end at 82 and the block starts at 84.
    const quint64 header = alignedTo4(quint64(finderEntry.offset) + FinderInfo::Size);
    quint32 magic = 0;
    if (header + AttrHeaderSize > entryEnd || !bigendian::read32(bytes, header, &magic)
        || magic != AttrMagic)
        return true; // no block: nothing to read
    quint16 count = 0;
    if (!bigendian::read16(bytes, header + 34, &count)) {
        *error = QStringLiteral("AppleDouble: truncated attribute header");
        return false;
    }
    quint64 position = header + AttrHeaderSize;
    for (quint16 i = 0; i < count; ++i) {
        quint32 offset = 0;
        quint32 length = 0;
        if (position + AttrEntryFixedSize > entryEnd || !bigendian::read32(bytes, position, &offset)
            || !bigendian::read32(bytes, position + 4, &length)) {
            *error = QStringLiteral("AppleDouble: attribute %1 of %2 lies past the end").arg(i + 1).arg(count);
            return false;
        }
        // This byte is within the file: the check above keeps it inside the entry, and the entry
        // was checked against the file size when the table was read.
        const auto nameLength = quint8(bytes[qsizetype(position + 10)]);
        const quint64 nameStart = position + AttrEntryFixedSize;
        if (nameStart + nameLength > entryEnd) {
            *error = QStringLiteral("AppleDouble: attribute %1's name lies past the end").arg(i + 1);
            return false;
        }
        // Values are checked against the whole file, not the Finder entry, because their offsets
        // count from the file's start.
        if (!bigendian::fits(bytes, offset, length)) {
            *error = QStringLiteral("AppleDouble: attribute %1's value (offset %2, length %3) lies past "
                                    "the end of the file")
                         .arg(i + 1).arg(offset).arg(length);
            return false;
        }
        AppleDoubleAttribute attribute;
        attribute.name = bytes.sliced(qsizetype(nameStart), nameLength).toByteArray();
        // The stored length may count the terminating NUL, which isn't part of the name.
        while (attribute.name.endsWith('\0'))
            attribute.name.chop(1);
        attribute.value = bytes.sliced(offset, length).toByteArray();
        out->append(attribute);
        // The next record starts on a multiple of 4: a record at 120 with a 22-byte name ends at
        // 153, so the next is read at 156.
        position = alignedTo4(nameStart + nameLength);
    }
    return true;
}

} // namespace

// Returns the first match, or null. The pointer goes into entries and is valid only while that
// list is unchanged.
const AppleDoubleEntry *AppleDouble::entry(quint32 id) const
{
    for (const AppleDoubleEntry &e : entries) {
        if (e.id == id)
            return &e;
    }
    return nullptr;
}

AppleDoubleResult parseAppleDoubleHeader(QByteArrayView header, quint64 fileSize)
{
    // Bytes beyond the stated file size don't count as part of the file.
    if (quint64(header.size()) > fileSize)
        header = header.first(qsizetype(fileSize));
    AppleDouble out;
    quint16 count = 0;
    if (!bigendian::read32(header, 0, &out.magic) || !bigendian::read32(header, 4, &out.version)
        || !bigendian::read16(header, 24, &count))
        return failure(QStringLiteral("AppleDouble: the file is shorter than its %1-byte header").arg(HeaderSize));
    if (out.magic != AppleDouble::DoubleMagic && out.magic != AppleDouble::SingleMagic)
        return failure(QStringLiteral("AppleDouble: not an AppleDouble or AppleSingle file (magic 0x%1)")
                           .arg(out.magic, 8, 16, QLatin1Char('0')));
    if (out.version != 0x00010000 && out.version != 0x00020000)
        return failure(QStringLiteral("AppleDouble: unknown version 0x%1").arg(out.version, 8, 16, QLatin1Char('0')));
    out.filler = header.sliced(8, 16).toByteArray();
    // Once the whole table is known to fit, the reads in the loop can't fail, which is why their
    // results aren't checked.
    if (!bigendian::fits(header, HeaderSize, EntrySize * count))
        return failure(QStringLiteral("AppleDouble: %1 entries don't fit in the file").arg(count));
    for (quint16 i = 0; i < count; ++i) {
        AppleDoubleEntry e;
        const quint64 at = HeaderSize + EntrySize * i;
        bigendian::read32(header, at, &e.id);
        bigendian::read32(header, at + 4, &e.offset);
        bigendian::read32(header, at + 8, &e.length);
        // An entry may end exactly at the file's end: in an 82-byte file, offset 82 with length 0
        // passes and length 1 is refused.
        if (quint64(e.offset) + e.length > fileSize)
            return failure(QStringLiteral("AppleDouble: entry %1 (id %2, offset %3, length %4) lies past "
                                          "the end of the file (%5 bytes)")
                               .arg(i + 1).arg(e.id).arg(e.offset).arg(e.length).arg(fileSize));
        out.entries.append(e);
    }
    return { out, QString() };
}

AppleDoubleResult parseAppleDouble(QByteArrayView bytes)
{
    AppleDoubleResult result = parseAppleDoubleHeader(bytes, quint64(bytes.size()));
    if (!result.value)
        return result;
    AppleDouble &out = *result.value;
    // The first entry of each kind counts; later duplicates are ignored.
    if (const AppleDoubleEntry *e = out.entry(AppleDoubleEntry::FinderInfo)) {
        // Slicing needs no check here, as the header parser has tested every entry against this
        // same size.
        out.finderInfo = FinderInfo::fromBytes(bytes.sliced(e->offset, e->length));
        QString error;
        // A damaged attribute block fails the whole file, even if its forks are readable.
        if (out.finderInfo && !parseAttributes(bytes, *e, &out.attributes, &error))
            return failure(error);
    }
    if (const AppleDoubleEntry *e = out.entry(AppleDoubleEntry::ResourceFork))
        out.resourceFork = bytes.sliced(e->offset, e->length).toByteArray();
    if (const AppleDoubleEntry *e = out.entry(AppleDoubleEntry::DataFork))
        out.dataFork = bytes.sliced(e->offset, e->length).toByteArray();
    if (const AppleDoubleEntry *e = out.entry(AppleDoubleEntry::RealName))
        out.realName = bytes.sliced(e->offset, e->length).toByteArray();
    return result;
}

QByteArray writeAppleDouble(const std::optional<FinderInfo> &finderInfo, const QByteArray &resourceFork)
{
    constexpr quint32 entries = 2;
    // 26 + 2 × 12 = 50, so the fork that follows the 32 bytes of Finder info starts at 82.
    const quint32 finderOffset = quint32(HeaderSize + EntrySize * entries);
    const quint32 forkOffset = finderOffset + FinderInfo::Size;
    QByteArray out;
    out.reserve(int(forkOffset) + resourceFork.size());
    bigendian::append32(out, AppleDouble::DoubleMagic);
    bigendian::append32(out, 0x00020000);
    out.append("Mac OS X        ", 16);
    bigendian::append16(out, entries);
    bigendian::append32(out, AppleDoubleEntry::FinderInfo);
    bigendian::append32(out, finderOffset);
    bigendian::append32(out, FinderInfo::Size);
    bigendian::append32(out, AppleDoubleEntry::ResourceFork);
    bigendian::append32(out, forkOffset);
    bigendian::append32(out, quint32(resourceFork.size()));
    // Exactly FinderInfo::Size bytes must go in here, or the fork offset written above would be
    // wrong.
    out.append(finderInfo ? finderInfo->bytes : QByteArray(FinderInfo::Size, '\0'));
    out.append(resourceFork);
    return out;
}

} // namespace kestora::platform

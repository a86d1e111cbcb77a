/*
 * Parses a resource fork into flat lists of types and resources, then answers look-ups by scanning
 * those lists. parse() checks the header, the data and map ranges, the type list and each
 * reference in turn, and the first failure gives an error text and no map at all. A parsed
 * resource carries an offset and a length, not its bytes: data() cuts them from the fork that the
 * map keeps.
 */
#include "platform/files/ResourceMap.h"

#include "platform/files/BigEndian.h"
#include "platform/files/HFSCode.h"

namespace kestora::platform {

namespace {

constexpr quint32 ForkHeaderSize = 16;
constexpr quint32 MapHeaderSize = 28; // up to and including the name-list offset
constexpr quint32 TypeEntrySize = 8;
constexpr quint32 ReferenceSize = 12;

ResourceMap::Result failure(const QString &text)
{
    return { std::nullopt, QStringLiteral("resource fork: ") + text };
}

// A zero type has no text, so messages show 0 in its place.
QString typeName(quint32 type)
{
    return hfscode::toText(type).isEmpty() ? QStringLiteral("0") : hfscode::toText(type);
}

} // namespace

ResourceMap::Result ResourceMap::parse(const QByteArray &fork)
{
    ResourceMap out;
    out.m_fork = fork;
    // An empty fork is a valid map without resources, not a failure.
    if (fork.isEmpty())
        return { out, QString() };

    const QByteArrayView bytes(fork);
    quint32 dataOffset = 0, mapOffset = 0, dataLength = 0, mapLength = 0;
    if (!bigendian::read32(bytes, 0, &dataOffset) || !bigendian::read32(bytes, 4, &mapOffset)
        || !bigendian::read32(bytes, 8, &dataLength) || !bigendian::read32(bytes, 12, &mapLength))
        return failure(QStringLiteral("%1 bytes are too few for the %2-byte header").arg(fork.size()).arg(ForkHeaderSize));
    if (!bigendian::fits(bytes, dataOffset, dataLength))
        return failure(QStringLiteral("the resource data (offset %1, length %2) lies past the end (%3 bytes)")
                           .arg(dataOffset).arg(dataLength).arg(fork.size()));
    if (!bigendian::fits(bytes, mapOffset, mapLength))
        return failure(QStringLiteral("the resource map (offset %1, length %2) lies past the end (%3 bytes)")
                           .arg(mapOffset).arg(mapLength).arg(fork.size()));
    // The 2 extra bytes are room for a type count. Past this check the reads at 24 and 26 can't
    // fail, so their answers go unchecked.
    if (mapLength < MapHeaderSize + 2)
        return failure(QStringLiteral("the resource map is %1 bytes, too short for its header").arg(mapLength));

    // Everything the map refers to must lie inside the map; everything a reference points at
    // inside the data area.
    const QByteArrayView map = bytes.sliced(mapOffset, mapLength);
    // Both views start again at zero: later offsets count from the map or the data area, not from
    // the fork.
    const QByteArrayView data = bytes.sliced(dataOffset, dataLength);
    quint16 typeListOffset = 0, nameListOffset = 0, rawCount = 0;
    bigendian::read16(map, 24, &typeListOffset);
    bigendian::read16(map, 26, &nameListOffset);
    if (!bigendian::read16(map, typeListOffset, &rawCount))
        return failure(QStringLiteral("the type list (offset %1) lies past the end of the map").arg(typeListOffset));
    out.m_rawTypeCount = rawCount;
    // The stored count is one less than the number of types: 0 means one type, 0xFFFF reads as -1
    // and means none, and 0x8000 reads as -32768 and is refused.
    const auto signedCount = qint16(rawCount);
    if (signedCount < -1)
        return failure(QStringLiteral("the type count %1 is negative").arg(signedCount));
    const quint32 typeCount = quint32(signedCount + 1);
    if (!bigendian::fits(map, quint64(typeListOffset) + 2, quint64(typeCount) * TypeEntrySize))
        return failure(QStringLiteral("%1 types don't fit in the map").arg(typeCount));

    // References of different types could share one list; counting against the map's size keeps
    // a hostile map from multiplying them.
    const quint64 referenceBudget = mapLength / ReferenceSize;
    // Summed over the types: a 124-byte map allows 10 references, so two types sharing one list of
    // 6 fail at the second (12), though the list itself fits.
    quint64 referencesSeen = 0;
    for (quint32 t = 0; t < typeCount; ++t) {
        const quint64 entry = quint64(typeListOffset) + 2 + quint64(t) * TypeEntrySize;
        quint32 type = 0;
        quint16 countMinusOne = 0, referenceListOffset = 0;
        bigendian::read32(map, entry, &type);
        bigendian::read16(map, entry + 4, &countMinusOne);
        bigendian::read16(map, entry + 6, &referenceListOffset);
        // Also stored less one, but unsigned: 0xFFFF means 65536 references, which is why it is
        // widened before adding.
        const quint32 count = quint32(countMinusOne) + 1;
        referencesSeen += count;
        // Reference lists are placed from the start of the type list, its count word included, not
        // from the type's own entry.
        const quint64 listStart = quint64(typeListOffset) + referenceListOffset;
        if (referencesSeen > referenceBudget || !bigendian::fits(map, listStart, quint64(count) * ReferenceSize))
            return failure(QStringLiteral("the %1 references of type %2 don't fit in the map").arg(count).arg(typeName(type)));
        out.m_types.append(type);
        for (quint32 r = 0; r < count; ++r) {
            // Id at 0, name offset at 2, attributes at 4, a 24-bit data offset at 5; the last four
            // bytes aren't read.
            const quint64 at = listStart + quint64(r) * ReferenceSize;
            quint16 id = 0, nameOffset = 0;
            quint32 dataAt = 0;
            bigendian::read16(map, at, &id);
            bigendian::read16(map, at + 2, &nameOffset);
            bigendian::read24(map, at + 5, &dataAt);
            ResourceInfo info;
            info.type = type;
            info.id = qint16(id);
            info.attributes = quint8(map[qsizetype(at + 4)]);
            quint32 length = 0;
            // A 4-byte length precedes the resource's bytes, and must be read before the range it
            // gives can be checked.
            if (!bigendian::read32(data, dataAt, &length) || !bigendian::fits(data, quint64(dataAt) + 4, length))
                return failure(QStringLiteral("the data of %1 %2 (offset %3) lies past the end of the resource data")
                                   .arg(typeName(type)).arg(info.id).arg(dataAt));
            // Points at the length word, not the bytes: with the data area at 256 and a reference
            // to 40 this is 296, and data() starts at 300.
            info.dataOffset = dataOffset + dataAt;
            info.length = length;
            // 0xFFFF marks a resource without a name. Otherwise a length byte comes first, and it
            // is checked to be in the map before its value is used.
            if (nameOffset != 0xFFFF) {
                const quint64 nameAt = quint64(nameListOffset) + nameOffset;
                if (!bigendian::fits(map, nameAt, 1) || !bigendian::fits(map, nameAt + 1, quint8(map[qsizetype(nameAt)])))
                    return failure(QStringLiteral("the name of %1 %2 lies past the end of the map").arg(typeName(type)).arg(info.id));
                info.name = map.sliced(qsizetype(nameAt + 1), quint8(map[qsizetype(nameAt)])).toByteArray();
            }
            out.m_resources.append(info);
        }
    }
    return { out, QString() };
}

QList<quint32> ResourceMap::types() const
{
    return m_types;
}

QList<ResourceInfo> ResourceMap::resources(quint32 type) const
{
    QList<ResourceInfo> out;
    for (const ResourceInfo &r : m_resources) {
        if (r.type == type)
            out.append(r);
    }
    return out;
}

std::optional<ResourceInfo> ResourceMap::resource(quint32 type, qint16 id) const
{
    // Parsing doesn't refuse duplicates; the first in map order wins.
    for (const ResourceInfo &r : m_resources) {
        if (r.type == type && r.id == id)
            return r;
    }
    return std::nullopt;
}

// An info that doesn't fit the fork gives an empty array, as does a resource of length zero.
QByteArray ResourceMap::data(const ResourceInfo &resource) const
{
    // Checked against the fork when parsed; the check here guards against an info made elsewhere.
    if (!bigendian::fits(m_fork, quint64(resource.dataOffset) + 4, resource.length))
        return {};
    return m_fork.sliced(qsizetype(resource.dataOffset) + 4, resource.length);
}

// Here a missing resource is nullopt, so it can be told from one that is present but empty.
std::optional<QByteArray> ResourceMap::data(quint32 type, qint16 id) const
{
    const std::optional<ResourceInfo> info = resource(type, id);
    if (!info)
        return std::nullopt;
    return data(*info);
}

} // namespace kestora::platform

/*
 * Reads and builds Finder info kept as raw big-endian bytes: the type code at offset 0, the
 * creator code at 4 and the flags at 8.
 */
#include "platform/files/FinderInfo.h"

#include "platform/files/BigEndian.h"

namespace kestora::platform {

std::optional<FinderInfo> FinderInfo::fromBytes(QByteArrayView bytes)
{
    // Shorter input is refused; longer input is cut to Size bytes.
    if (bytes.size() < Size)
        return std::nullopt;
    FinderInfo info;
    info.bytes = bytes.first(Size).toByteArray();
    return info;
}

FinderInfo FinderInfo::withCodes(quint32 type, quint32 creator)
{
    FinderInfo info;
    QByteArray codes;
    bigendian::append32(codes, type);
    bigendian::append32(codes, creator);
    // Eight bytes replace eight, so the length and the later fields stay. Type 0x01020304 is
    // stored as 01 02 03 04.
    info.bytes.replace(0, 8, codes);
    return info;
}

quint32 FinderInfo::typeCode() const
{
    quint32 v = 0;
    bigendian::read32(bytes, 0, &v);
    return v;
}

quint32 FinderInfo::creatorCode() const
{
    quint32 v = 0;
    bigendian::read32(bytes, 4, &v);
    return v;
}

quint16 FinderInfo::finderFlags() const
{
    quint16 v = 0;
    bigendian::read16(bytes, 8, &v);
    return v;
}

} // namespace kestora::platform

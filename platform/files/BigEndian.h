/*
 * Converts between big-endian bytes and native integers, one byte at a time, so neither the
 * machine's byte order nor the data's alignment matters. The reads first ask fits() and leave *out
 * untouched when they answer false; the append functions grow the array.
 */
#pragma once

// Bounds-checked big-endian reads for the Mac formats: each answers false instead of reading past
// the bytes it is given.

#include <QByteArray>
#include <QByteArrayView>

#include <cstdint>

namespace kestora::platform::bigendian {

// Subtracts instead of adding offset and length, whose sum could wrap. Of 10 bytes, offset 8 with
// length 2 fits and length 3 doesn't.
inline bool fits(QByteArrayView bytes, quint64 offset, quint64 length)
{
    const auto size = quint64(bytes.size());
    return offset <= size && length <= size - offset;
}

inline bool read16(QByteArrayView bytes, quint64 offset, quint16 *out)
{
    if (!fits(bytes, offset, 2))
        return false;
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data()) + offset;
    *out = quint16((p[0] << 8) | p[1]);
    return true;
}

inline bool read24(QByteArrayView bytes, quint64 offset, quint32 *out)
{
    if (!fits(bytes, offset, 3))
        return false;
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data()) + offset;
    *out = (quint32(p[0]) << 16) | (quint32(p[1]) << 8) | quint32(p[2]);
    return true;
}

inline bool read32(QByteArrayView bytes, quint64 offset, quint32 *out)
{
    if (!fits(bytes, offset, 4))
        return false;
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data()) + offset;
    *out = (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | quint32(p[3]);
    return true;
}

inline void append16(QByteArray &out, quint16 v)
{
    out.append(char(v >> 8)).append(char(v & 0xFF));
}

// Highest byte first: 0x00051607 is appended as 00 05 16 07.
inline void append32(QByteArray &out, quint32 v)
{
    out.append(char(v >> 24)).append(char((v >> 16) & 0xFF)).append(char((v >> 8) & 0xFF))
        .append(char(v & 0xFF));
}

} // namespace kestora::platform::bigendian

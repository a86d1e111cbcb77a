/*
 * Finds the resolution in a TIFF's first directory by walking its 12-byte entries directly.
 * TiffBytes hides the byte order, while range checks stay with its callers. The two resolutions
 * and the unit are gathered in one pass and combined only afterwards, since the unit may follow
 * the values it applies to.
 */
#include "platform/preview/TiffResolution.h"

#include <cmath>

namespace kestora::platform {

namespace {

class TiffBytes {
public:
    TiffBytes(const QByteArray &bytes, bool littleEndian) : m_bytes(bytes), m_little(littleEndian) {}

    bool has(qint64 offset, qint64 length) const
    {
        // The length is compared with what remains after offset, so no sum of the two can
        // overflow.
        return offset >= 0 && length >= 0 && offset <= m_bytes.size() && length <= m_bytes.size() - offset;
    }
    quint32 u16(qint64 offset) const { return value(offset, 2); }
    quint32 u32(qint64 offset) const { return value(offset, 4); }

private:
    // Does no range check: callers call has() first. Bytes are taken from the most significant
    // down, so 1A 01 in a little-endian file is read as 01, then 1A, giving 0x011A = 282.
    quint32 value(qint64 offset, int size) const
    {
        quint32 v = 0;
        for (int i = 0; i < size; ++i) {
            const quint32 byte = static_cast<unsigned char>(m_bytes[offset + (m_little ? size - 1 - i : i)]);
            v = (v << 8) | byte;
        }
        return v;
    }

    // A reference, so the byte array must outlive this object.
    const QByteArray &m_bytes;
    bool m_little;
};

constexpr quint32 kTagXResolution = 282;
constexpr quint32 kTagYResolution = 283;
constexpr quint32 kTagResolutionUnit = 296;
constexpr quint32 kTypeShort = 3;
constexpr quint32 kTypeRational = 5;

std::optional<double> rational(const TiffBytes &tiff, qint64 entry)
{
    if (tiff.u16(entry + 2) != kTypeRational || tiff.u32(entry + 4) < 1)
        return std::nullopt;
    // A rational takes 8 bytes and cannot fit the entry's 4-byte value field, which therefore
    // holds its offset in the file.
    const qint64 at = tiff.u32(entry + 8);
    if (!tiff.has(at, 8))
        return std::nullopt;
    const quint32 numerator = tiff.u32(at);
    const quint32 denominator = tiff.u32(at + 4);
    if (numerator == 0 || denominator == 0)
        return std::nullopt;
    return static_cast<double>(numerator) / denominator;
}

std::optional<double> inDpi(std::optional<double> value, quint32 unit)
{
    if (!value)
        return std::nullopt;
    double dpi = *value;
    if (unit == 3)
        dpi *= 2.54;
    else if (unit != 2)
        return std::nullopt;
    // Rounding to hundredths removes conversion noise: 118.11 per centimetre times 2.54 is
    // 299.9994, which becomes 300.
    return std::round(dpi * 100.0) / 100.0;
}

} // namespace

std::optional<TiffResolution> readTiffResolution(const QByteArray &bytes)
{
    if (bytes.size() < 8)
        return std::nullopt;
    bool little = false;
    if (bytes.startsWith(QByteArray("II*\0", 4)))
        little = true;
    else if (!bytes.startsWith(QByteArray("MM\0*", 4)))
        return std::nullopt;
    const TiffBytes tiff(bytes, little);
    const qint64 directory = tiff.u32(4);
    if (!tiff.has(directory, 2))
        return std::nullopt;
    const quint32 count = tiff.u16(directory);
    // Checking the whole table once lets the loop read each entry without further checks.
    if (!tiff.has(directory + 2, qint64{count} * 12))
        return std::nullopt;

    std::optional<double> x, y;
    quint32 unit = 2; // inches, when the tag is absent
    for (quint32 i = 0; i < count; ++i) {
        const qint64 entry = directory + 2 + qint64{i} * 12;
        switch (tiff.u16(entry)) {
        case kTagXResolution: x = rational(tiff, entry); break;
        case kTagYResolution: y = rational(tiff, entry); break;
        case kTagResolutionUnit:
            // A short sits in the first two bytes of the value field in either byte order, so it
            // is read with u16().
            if (tiff.u16(entry + 2) == kTypeShort)
                unit = tiff.u16(entry + 8);
            break;
        default: break;
        }
    }
    return TiffResolution{inDpi(x, unit), inDpi(y, unit)};
}

} // namespace kestora::platform

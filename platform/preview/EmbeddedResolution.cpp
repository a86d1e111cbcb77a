/*
 * Reads resolution and pixel size out of JPEG, Photoshop and PNG bytes in memory without decoding
 * any image. Each reader checks the signature, then walks the format's length-prefixed segments,
 * blocks or chunks until it finds the wanted record or the structure breaks off. Offsets are
 * 64-bit and has() goes before the reads, so a 32-bit length from the file can neither wrap an
 * offset nor lead past the end.
 */
#include "platform/preview/EmbeddedResolution.h"

#include "platform/files/BigEndian.h"

#include <cmath>

namespace kestora::platform {

namespace {

using bigendian::fits;

// Reads whose bounds the caller has checked with fits().
quint32 big16(const QByteArray &bytes, qint64 at)
{
    quint16 value = 0;
    bigendian::read16(bytes, quint64(at), &value);
    return value;
}

quint32 big32(const QByteArray &bytes, qint64 at)
{
    quint32 value = 0;
    bigendian::read32(bytes, quint64(at), &value);
    return value;
}

bool has(const QByteArray &bytes, qint64 at, qint64 length)
{
    // The signs are tested first because a negative value would turn into a huge one when made
    // unsigned.
    return at >= 0 && length >= 0 && fits(bytes, quint64(at), quint64(length));
}

std::optional<double> fixedResolution(quint32 value)
{
    if (value == 0)
        return std::nullopt;
    // The value is 16.16 fixed point: 0x00480000 is 4,718,592, and divided by 65,536 gives 72.
    return value / 65536.0;
}

constexpr uchar kStartOfScan = 0xDA;
constexpr uchar kApp0 = 0xE0;
constexpr uchar kApp1 = 0xE1;
constexpr quint32 kResolutionInfo = 0x03ED;
// Header fields before the colour-mode data's length.
constexpr qint64 kPsdHeaderSize = 26;

// The density of the JFIF segment whose body starts at body ("JFIF\0", version, unit, x, y);
// nullopt for unit 0 (an aspect ratio only) or an unknown unit.
std::optional<TiffResolution> jfifDensity(const QByteArray &bytes, qint64 body)
{
    // The unit follows the five identifier bytes and two version bytes. The caller must have
    // checked twelve body bytes, as the vertical density ends at body + 11.
    const uchar unit = uchar(bytes[body + 7]);
    if (unit != 1 && unit != 2)
        return std::nullopt;
    const auto dpi = [&](quint32 value) -> std::optional<double> {
        if (value == 0)
            return std::nullopt;
        // Unit 2 counts dots per centimetre: 118 becomes 299.72 per inch.
        const double perInch = unit == 2 ? value * 2.54 : double(value);
        // Per-centimetre densities come back a hair off the round figure.
        return std::round(perInch * 100.0) / 100.0;
    };
    TiffResolution resolution;
    resolution.dpiWidth = dpi(big16(bytes, body + 8));
    resolution.dpiHeight = dpi(big16(bytes, body + 10));
    if (!resolution.dpiWidth && !resolution.dpiHeight)
        return std::nullopt;
    return resolution;
}

} // namespace

// A usable JFIF density is returned at once, even after an Exif segment; the Exif result is held
// back until the walk ends without one.
std::optional<TiffResolution> readJpegResolution(const QByteArray &bytes)
{
    if (!bytes.startsWith("\xFF\xD8"))
        return std::nullopt;
    std::optional<TiffResolution> exif;
    qint64 at = 2;
    while (has(bytes, at, 4)) {
        if (uchar(bytes[at]) != 0xFF)
            break;
        const uchar marker = uchar(bytes[at + 1]);
        if (marker == 0xFF) { // fill byte
            // Moves one byte only, so the second 0xFF can be the prefix of the real marker.
            ++at;
            continue;
        }
        // Markers 0xD0 to 0xD9 carry no length field, and after the start of scan comes compressed
        // data, so the walk cannot go on past either.
        if (marker == kStartOfScan || (marker >= 0xD0 && marker <= 0xD9))
            break;
        // The length includes its own two bytes. With at = 2 and length 16, the body starts at 6
        // with 14 bytes and the next segment is at 20.
        const qint64 length = big16(bytes, at + 2);
        if (length < 2 || !has(bytes, at + 2, length))
            break;
        const qint64 body = at + 4;
        const qint64 bodyLength = length - 2;
        if (marker == kApp0 && bodyLength >= 12 && bytes.mid(body, 5) == QByteArray("JFIF\0", 5)) {
            if (std::optional<TiffResolution> density = jfifDensity(bytes, body))
                return density;
        } else if (marker == kApp1 && !exif && bodyLength > 6 && bytes.mid(body, 6) == QByteArray("Exif\0\0", 6)) {
            // Offsets in Exif data count from its TIFF header, so the copy has to start right
            // after the six identifier bytes.
            exif = readTiffResolution(bytes.mid(body + 6, bodyLength - 6));
        }
        at += 2 + length;
    }
    if (exif && !exif->dpiWidth && !exif->dpiHeight)
        return std::nullopt;
    return exif;
}

std::optional<TiffResolution> readPsdResolution(const QByteArray &bytes)
{
    if (!bytes.startsWith("8BPS") || !has(bytes, kPsdHeaderSize, 4))
        return std::nullopt;
    const qint64 colourModeLength = big32(bytes, kPsdHeaderSize);
    // With no colour-mode data this is 30, and the first resource block starts at 34.
    const qint64 resourcesAt = kPsdHeaderSize + 4 + colourModeLength;
    if (!has(bytes, resourcesAt, 4))
        return std::nullopt;
    const qint64 resourcesLength = big32(bytes, resourcesAt);
    qint64 at = resourcesAt + 4;
    if (!has(bytes, at, resourcesLength))
        return std::nullopt;
    const qint64 end = at + resourcesLength;
    // Each block: "8BIM", id, a Pascal name padded to an even length, a size, data padded to even.
    while (at + 4 + 2 + 2 + 4 <= end) {
        if (bytes.mid(at, 4) != "8BIM")
            return std::nullopt;
        const quint32 id = big16(bytes, at + 4);
        const qint64 nameLength = uchar(bytes[at + 6]);
        // The length byte and the name together are padded to even: a name of 0 takes 2 bytes, 3
        // takes 4, and 4 takes 6.
        const qint64 sizeAt = at + 6 + ((nameLength + 2) & ~qint64{1});
        if (sizeAt + 4 > end)
            return std::nullopt;
        const qint64 size = big32(bytes, sizeAt);
        const qint64 dataAt = sizeAt + 4;
        // Keeps the data inside the resource section, not merely inside the file.
        if (size > end - dataAt)
            return std::nullopt;
        if (id == kResolutionInfo) {
            if (size < 16)
                return std::nullopt;
            TiffResolution resolution;
            // The vertical value is at 8 because each resolution is followed by two 16-bit unit
            // fields. The first such block settles the answer, even when both values are zero and
            // left out.
            resolution.dpiWidth = fixedResolution(big32(bytes, dataAt));
            resolution.dpiHeight = fixedResolution(big32(bytes, dataAt + 8));
            return resolution;
        }
        at = dataAt + ((size + 1) & ~qint64{1});
    }
    return std::nullopt;
}

std::optional<QSize> readPsdPixelSize(const QByteArray &bytes)
{
    if (!bytes.startsWith("8BPS") || !has(bytes, 0, kPsdHeaderSize))
        return std::nullopt;
    const quint32 version = big16(bytes, 4);
    const quint32 channels = big16(bytes, 12);
    const quint32 height = big32(bytes, 14);
    const quint32 width = big32(bytes, 18);
    const quint32 depth = big16(bytes, 22);
    // The format's own limits: 30,000 pixels a side, 300,000 in a large document.
    const quint32 maxSide = version == 2 ? 300000 : 30000;
    // An unknown version got the smaller side limit above but is refused here anyway. The side
    // limits also make the conversion to int below lossless.
    if ((version != 1 && version != 2) || channels < 1 || channels > 56 || width < 1 || height < 1
        || width > maxSide || height > maxSide || (depth != 1 && depth != 8 && depth != 16 && depth != 32))
        return std::nullopt;
    return QSize(int(width), int(height));
}

std::optional<PngFacts> readPngFacts(const QByteArray &bytes)
{
    static const QByteArray signature("\x89PNG\r\n\x1A\n", 8);
    constexpr qint64 kIhdrAt = 8;
    // IHDR must come first with exactly 13 data bytes; the 8 are its length and type. Its checksum
    // is not verified.
    if (!bytes.startsWith(signature) || !has(bytes, kIhdrAt, 8 + 13) || big32(bytes, kIhdrAt) != 13
        || bytes.mid(kIhdrAt + 4, 4) != "IHDR")
        return std::nullopt;
    const quint32 width = big32(bytes, kIhdrAt + 8);
    const quint32 height = big32(bytes, kIhdrAt + 12);
    if (width < 1 || height < 1 || width > 0x7FFFFFFF || height > 0x7FFFFFFF)
        return std::nullopt;
    PngFacts facts;
    facts.pixelSize = QSize(int(width), int(height));
    // Each chunk: length, type, data, checksum.
    for (qint64 at = kIhdrAt + 8 + 13 + 4; has(bytes, at, 8);) {
        const qint64 length = big32(bytes, at);
        const QByteArray type = bytes.mid(at + 4, 4);
        // pHYs has to precede the image data, so nothing is sought after IDAT. A chunk cut short
        // also ends the walk, and the size already read is still returned.
        if (type == "IDAT" || type == "IEND" || !has(bytes, at + 8, length))
            break;
        // The ninth data byte is the unit, and 1 means metres; a chunk with another unit gives
        // only an aspect ratio and is passed over.
        if (type == "pHYs" && length >= 9 && uchar(bytes[at + 8 + 8]) == 1) {
            const auto dpi = [](quint32 perMetre) -> std::optional<double> {
                if (perMetre == 0)
                    return std::nullopt;
                // 11,811 dots per metre give 299.9994, rounded to 300; 2,835 give 72.01.
                return std::round(perMetre * 0.0254 * 100.0) / 100.0;
            };
            facts.resolution.dpiWidth = dpi(big32(bytes, at + 8));
            facts.resolution.dpiHeight = dpi(big32(bytes, at + 12));
            break;
        }
        at += 8 + length + 4;
    }
    return facts;
}

} // namespace kestora::platform

/*
 * Makes QImages from several kinds of preview data, with a null image standing for failure.
 * Encoded images, PICT data and EPS files are handed to a PreviewRenderer made for the call; a
 * PICT is first fetched from the file's resource fork. The hexadecimal thumbnail is decoded here,
 * in a fixed order: clean the text, fill the palette, then expand the indexes into pixels.
 */
#include "platform/preview/AIPreviewExtensions.h"

#include "platform/files/HFSCode.h"
#include "platform/files/MacFile.h"
#include "platform/preview/PreviewRenderer.h"

#include <array>
#include <optional>

namespace AIPreviewExtensions {

namespace {

constexpr qsizetype kPaletteCharacters = 256 * 3 * 2;
// As an index this value always opens a run, so a single pixel of colour 253 has to be written as
// the run FD01FD.
constexpr unsigned char kRunMarker = 0xFD;

int digitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    // Such a code can exceed 15, and byteAt keeps the low eight bits of the sum: "G0" is 71 * 16 =
    // 1136, which becomes 112.
    return static_cast<unsigned char>(c);
}

// The byte at character position i, which must have a following character.
unsigned char byteAt(const QByteArray &text, qsizetype i)
{
    return static_cast<unsigned char>(digitValue(text[i]) * 16 + digitValue(text[i + 1]));
}

QByteArray cleanedThumbnailText(QByteArray text)
{
    // Must come before the plain "%" removal, which would leave the carriage return behind to
    // count as a digit and shift every later pair. "0A\r%FF" becomes "0AFF".
    text.replace("\r%", "");
    text.replace("%", "");
    return text;
}

} // namespace

QImage imageWithData(const QByteArray &bytes)
{
    return kestora::platform::PreviewRenderer().imageOfData(bytes);
}

std::optional<QByteArray> previewPICTResource(const kestora::platform::ResourceMap &map)
{
    const quint32 pict = kestora::platform::hfscode::code("PICT");
    if (std::optional<QByteArray> picture = map.data(pict, 256))
        return picture;
    return map.data(pict, 128);
}

std::optional<QByteArray> previewPICTResourceAtPath(const QString &path)
{
    if (path.isEmpty())
        return std::nullopt;
    const std::optional<kestora::platform::ResourceMap> map = kestora::platform::MacFile(path).resourceMap();
    if (!map)
        return std::nullopt;
    return previewPICTResource(*map);
}

QImage imageWithResourceForkAtPath(const QString &path)
{
    const std::optional<QByteArray> picture = previewPICTResourceAtPath(path);
    if (!picture)
        return {};
    return kestora::platform::PreviewRenderer().imageFromPICTResource(*picture);
}

QImage imageWithThumbnailDataString(const QByteArray &rawText, qint32 width, qint32 height, qint32 bitsPerPixel)
{
    Q_UNUSED(bitsPerPixel)
    if (width <= 0 || height <= 0 || width > kMaxThumbnailDimension || height > kMaxThumbnailDimension)
        return {};
    QImage image(width, height, QImage::Format_RGB888);
    if (image.isNull())
        return {};
    // A new QImage has undefined contents; black is what pixels beyond the data keep.
    image.fill(Qt::black);

    const QByteArray text = cleanedThumbnailText(rawText);
    const qsizetype length = text.size();

    std::array<std::array<uchar, 3>, 256> palette{};
    // Six characters make a colour and two a channel: i = 8 lands in colour 1, channel 1 (green).
    // The bound drops an unpaired last character.
    for (qsizetype i = 0; i + 1 < std::min(length, kPaletteCharacters); i += 2)
        palette[static_cast<size_t>(i / 6)][static_cast<size_t>((i / 2) % 3)] = byteAt(text, i);

    const qint64 pixelCount = qint64{width} * height;
    qint64 pixel = 0;
    const auto setPixels = [&](qint64 count, unsigned char index) {
        const std::array<uchar, 3> &colour = palette[index];
        // A run flows on into following rows and is cut at the last pixel. The position is split
        // per pixel because scan lines are padded to four bytes: a row of width 5 takes 16 bytes,
        // not 15.
        for (const qint64 end = std::min(pixelCount, pixel + count); pixel < end; ++pixel) {
            uchar *p = image.scanLine(static_cast<int>(pixel / width)) + (pixel % width) * 3;
            p[0] = colour[0];
            p[1] = colour[1];
            p[2] = colour[2];
        }
    };
    // A byte needs both its characters and a run all three of its bytes; a cut-off one ends the
    // pixels.
    for (qsizetype at = kPaletteCharacters; pixel < pixelCount && at + 1 < length;) {
        const unsigned char value = byteAt(text, at);
        if (value != kRunMarker) {
            setPixels(1, value);
            at += 2;
            continue;
        }
        if (at + 5 >= length)
            break;
        // FD0A03 paints ten pixels of colour 3. A count of zero paints nothing but still uses up
        // its six characters.
        setPixels(byteAt(text, at + 2), byteAt(text, at + 4));
        at += 6;
    }
    return image;
}

QImage imageWithContentsOfEPSFile(const QString &path)
{
    if (path.isEmpty())
        return {};
    return kestora::platform::PreviewRenderer().imageOfEPSFile(path);
}

} // namespace AIPreviewExtensions

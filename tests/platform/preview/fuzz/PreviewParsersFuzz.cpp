// Any bytes through the parsers that read preview data before any library sees it: an answer or
// nothing, never a read past the input.

#include "platform/preview/AIPreviewExtensions.h"
#include "platform/preview/EpsHeader.h"
#include "platform/preview/PreviewFormat.h"
#include "platform/preview/TiffResolution.h"

#include <cstddef>
#include <cstdint>

using namespace kestora::platform;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));

    detectPreviewFormat(bytes, QStringLiteral("input.pict"));
    if (const std::optional<DosEpsHeader> header = DosEpsHeader::parse(bytes)) {
        // An empty section's offset means nothing; a non-empty one must lie inside the bytes.
        const auto outside = [&](quint32 offset, quint32 length) {
            return length > 0 && qint64{offset} + length > bytes.size();
        };
        if (header->sectionsFitIn(bytes.size())
            && (outside(header->tiffOffset, header->tiffLength)
                || outside(header->postScriptOffset, header->postScriptLength)))
            __builtin_trap();
    }
    if (const std::optional<QRectF> box = epsBoundingBox(bytes)) {
        if (!(box->width() > 0) || !(box->height() > 0))
            __builtin_trap();
    }
    readTiffResolution(bytes);

    // The first two bytes pick a small thumbnail size; the rest is the text.
    if (bytes.size() >= 2) {
        const int width = static_cast<unsigned char>(bytes[0]) % 64;
        const int height = static_cast<unsigned char>(bytes[1]) % 64;
        const QImage image = AIPreviewExtensions::imageWithThumbnailDataString(bytes.mid(2), width, height, 8);
        if (!image.isNull() && image.size() != QSize(width, height))
            __builtin_trap();
    }
    return 0;
}

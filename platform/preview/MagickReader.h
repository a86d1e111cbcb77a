#pragma once

// ImageMagick (Magick++) for the raster formats Qt cannot read: Photoshop files and QuickDraw
// pictures, and the TIFF or JPEG variants Qt's readers refuse. The coder is always named by the
// caller, never guessed by ImageMagick from the bytes, and every Magick++ exception stays here.

#include <QByteArray>
#include <QImage>
#include <QSize>

#include <optional>

namespace kestora::platform {

// The header facts of an image that ImageMagick pings (reads without decoding its pixels).
struct MagickPing {
    QSize pixelSize;
    std::optional<double> dpiWidth;  // only when the file states its resolution unit
    std::optional<double> dpiHeight;
};

namespace MagickReader {

// The largest input handed to ImageMagick; a larger file gives no image.
inline constexpr qint64 kMaxInputSize = qint64{512} * 1024 * 1024;

// The first image (a Photoshop file's composite) of bytes in the coder's format ("PSD",
// "PICT"...), fitted into box (an empty box keeps its size; a smaller image is never
// enlarged); null on any failure.
QImage read(const QByteArray &bytes, const QByteArray &coder, const QSize &box = {});

// The pixel size and resolution of bytes in the coder's format; nullopt when ImageMagick
// cannot make sense of them.
std::optional<MagickPing> ping(const QByteArray &bytes, const QByteArray &coder);

} // namespace MagickReader

} // namespace kestora::platform

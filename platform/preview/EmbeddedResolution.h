#pragma once

// Resolutions read here rather than taken from ImageMagick, which prefers a JPEG's EXIF
// resolution to its JFIF density and reads a Photoshop file's ResolutionInfo without its
// fraction: a JPEG's JFIF density, else its EXIF resolution, and the ResolutionInfo image
// resource (0x03ED) of a Photoshop file.

#include "platform/preview/TiffResolution.h"

#include <QByteArray>
#include <QSize>

#include <optional>

namespace kestora::platform {

// The resolution of the JPEG bytes in pixels per inch: the density of its JFIF segment when it
// states one with a unit (1 per inch, 2 per centimetre), else XResolution, YResolution and
// ResolutionUnit of its EXIF segment (APP1 "Exif\0\0"); nullopt when neither says. Only the
// segments before the image data are looked at.
std::optional<TiffResolution> readJpegResolution(const QByteArray &bytes);

// The ResolutionInfo resource of a Photoshop file: its 16.16 fixed-point horizontal and
// vertical resolutions, which the format keeps in pixels per inch whatever unit it displays
// them in; nullopt when the file has no such resource or it is cut short.
std::optional<TiffResolution> readPsdResolution(const QByteArray &bytes);

// The pixel size of a Photoshop file (or large-document file) from its header; nullopt when the
// header is cut short or states no valid version, channel count, depth or size.
std::optional<QSize> readPsdPixelSize(const QByteArray &bytes);

// The facts of a PNG: the size in its IHDR chunk and the resolution of its pHYs chunk (per metre,
// in pixels per inch; none for pHYs without unit). nullopt when the bytes hold no PNG signature
// and whole IHDR chunk. Only the chunks before the image data are looked at.
struct PngFacts {
    QSize pixelSize;
    TiffResolution resolution;
};
std::optional<PngFacts> readPngFacts(const QByteArray &bytes);

} // namespace kestora::platform

#pragma once

// Resolutions read here rather than taken from ImageMagick, which prefers a JPEG's EXIF
// resolution to its JFIF density and reads a Photoshop file's ResolutionInfo without its
// fraction: a JPEG's JFIF density, else its EXIF resolution, and the ResolutionInfo image
// resource (0x03ED) of a Photoshop file.

#include "platform/preview/TiffResolution.h"

#include <QByteArray>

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

} // namespace kestora::platform

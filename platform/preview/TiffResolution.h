#pragma once

// The resolution tags of a TIFF file's first image, read from its directory without libtiff (see
// magickCoderFor() for why ImageMagick is not asked).

#include <QByteArray>

#include <optional>

namespace kestora::platform {

struct TiffResolution {
    std::optional<double> dpiWidth;
    std::optional<double> dpiHeight;
};

// XResolution and YResolution of the first directory, in pixels per inch (ResolutionUnit 2, the
// default, or 3 for centimetres); nothing when the unit is 1 ("no unit"). Nullopt when bytes are
// no TIFF or its first directory lies outside them.
std::optional<TiffResolution> readTiffResolution(const QByteArray &bytes);

} // namespace kestora::platform

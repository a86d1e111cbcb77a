#pragma once

// The pixel size and resolution of an image file, read from its header without decoding the
// pixels.

#include <QByteArray>
#include <QSize>
#include <QString>

#include <optional>

namespace kestora::platform {

struct ImageProperties {
    std::optional<QSize> pixelSize;  // width and height, both present or neither
    std::optional<double> dpiWidth;  // present only when the file states it with a unit
    std::optional<double> dpiHeight;

    bool isEmpty() const { return !pixelSize && !dpiWidth && !dpiHeight; }

    // The facts of the file at path: nullopt when the file cannot be opened for reading (a
    // missing file, a folder, no access); empty properties for a file that is no image.
    static std::optional<ImageProperties> ofFile(const QString &path);
    // The facts of image bytes in memory (empty properties for bytes that are no image).
    static ImageProperties ofData(const QByteArray &bytes);
};

} // namespace kestora::platform

#include "platform/preview/ImageProperties.h"

#include "platform/preview/EmbeddedResolution.h"
#include "platform/preview/MagickReader.h"
#include "platform/preview/PreviewFormat.h"
#include "platform/preview/QtImageReader.h"
#include "platform/preview/TiffResolution.h"

#include <QFile>
#include <QFileInfo>

namespace kestora::platform {

namespace {

// ImageMagick knows the resolution tags (TIFF's are read here); Qt's readers tell the size
// cheaply and cover the formats ImageMagick is not handed.
ImageProperties propertiesOf(const QByteArray &bytes, const QSize &qtSize)
{
    ImageProperties properties;
    const PreviewFormat format = detectPreviewFormat(bytes.left(kPreviewFormatHeadSize));
    const QByteArray coder = magickCoderFor(format);
    if (format == PreviewFormat::Tiff) {
        if (const std::optional<TiffResolution> resolution = readTiffResolution(bytes)) {
            properties.dpiWidth = resolution->dpiWidth;
            properties.dpiHeight = resolution->dpiHeight;
        }
    } else if (!coder.isEmpty()) {
        if (const std::optional<MagickPing> ping = MagickReader::ping(bytes, coder)) {
            properties.pixelSize = ping->pixelSize;
            properties.dpiWidth = ping->dpiWidth;
            properties.dpiHeight = ping->dpiHeight;
        }
    }
    // Read here: ImageMagick prefers a JPEG's EXIF resolution to its JFIF density, and drops the
    // fraction of a Photoshop file's resolution.
    if (format == PreviewFormat::Jpeg || format == PreviewFormat::Psd) {
        const std::optional<TiffResolution> stated =
            format == PreviewFormat::Jpeg ? readJpegResolution(bytes) : readPsdResolution(bytes);
        properties.dpiWidth = stated ? stated->dpiWidth : std::nullopt;
        properties.dpiHeight = stated ? stated->dpiHeight : std::nullopt;
    }
    if (!properties.pixelSize && qtSize.isValid() && !qtSize.isEmpty())
        properties.pixelSize = qtSize;
    // A resolution without an image to go with it is no image property.
    if (!properties.pixelSize)
        return {};
    return properties;
}

} // namespace

std::optional<ImageProperties> ImageProperties::ofFile(const QString &path)
{
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QSize qtSize = QtImageReader::sizeOfFile(path);
    if (file.size() > MagickReader::kMaxInputSize) {
        ImageProperties properties;
        if (qtSize.isValid() && !qtSize.isEmpty())
            properties.pixelSize = qtSize;
        return properties;
    }
    return propertiesOf(file.readAll(), qtSize);
}

ImageProperties ImageProperties::ofData(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return {};
    return propertiesOf(bytes, QtImageReader::sizeOfData(bytes));
}

} // namespace kestora::platform

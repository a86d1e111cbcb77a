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

// JPEG, PNG and Photoshop files state their size and resolution before their pixels, in a head
// of this size at most (a PSD's image resources, a JPEG's segments before the scan); they are
// read here, never handed whole to a reader.
constexpr qint64 kFactsHeadSize = qint64{4} * 1024 * 1024;

bool factsInHead(PreviewFormat format)
{
    return format == PreviewFormat::Jpeg || format == PreviewFormat::Png || format == PreviewFormat::Psd;
}

ImageProperties headProperties(const QByteArray &head, PreviewFormat format, const QSize &qtSize)
{
    ImageProperties properties;
    std::optional<TiffResolution> stated;
    if (format == PreviewFormat::Png) {
        if (const std::optional<PngFacts> png = readPngFacts(head)) {
            properties.pixelSize = png->pixelSize;
            stated = png->resolution;
        }
    } else if (format == PreviewFormat::Psd) {
        properties.pixelSize = readPsdPixelSize(head);
        stated = readPsdResolution(head);
    } else {
        if (qtSize.isValid() && !qtSize.isEmpty())
            properties.pixelSize = qtSize;
        stated = readJpegResolution(head);
    }
    // A resolution without an image to go with it is no image property.
    if (!properties.pixelSize)
        return {};
    if (stated) {
        properties.dpiWidth = stated->dpiWidth;
        properties.dpiHeight = stated->dpiHeight;
    }
    return properties;
}

// ImageMagick knows the resolution tags of the other formats (TIFF's are read here); Qt's
// readers tell the size cheaply and cover the formats ImageMagick is not handed.
ImageProperties propertiesOf(const QByteArray &bytes, const QSize &qtSize)
{
    const PreviewFormat format = detectPreviewFormat(bytes.left(kPreviewFormatHeadSize));
    if (factsInHead(format))
        return headProperties(bytes, format, qtSize);
    ImageProperties properties;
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
    if (!properties.pixelSize && qtSize.isValid() && !qtSize.isEmpty())
        properties.pixelSize = qtSize;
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
    const QByteArray head = file.read(kFactsHeadSize);
    const PreviewFormat format = detectPreviewFormat(head.left(kPreviewFormatHeadSize));
    if (factsInHead(format))
        return headProperties(head, format, qtSize);
    if (file.size() > MagickReader::kMaxInputSize) {
        ImageProperties properties;
        if (qtSize.isValid() && !qtSize.isEmpty())
            properties.pixelSize = qtSize;
        return properties;
    }
    return propertiesOf(head + file.readAll(), qtSize);
}

ImageProperties ImageProperties::ofData(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return {};
    return propertiesOf(bytes, QtImageReader::sizeOfData(bytes));
}

} // namespace kestora::platform

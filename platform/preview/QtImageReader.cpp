/*
 * Decodes images with QImageReader from a path or from memory, or asks only for their size. Both
 * decoding entry points set up a reader that goes by content and share read(), which requests a
 * reduced size before decoding and checks the result afterwards.
 */
#include "platform/preview/QtImageReader.h"

#include "platform/preview/PreviewFormat.h"

#include <QBuffer>
#include <QImageReader>

namespace kestora::platform::QtImageReader {

namespace {

QImage read(QImageReader &reader, const QSize &box)
{
    reader.setAutoTransform(true);
    const QSize natural = reader.size();
    if (natural.isValid() && !natural.isEmpty()) {
        // Only shrink: an enlarged bitmap shows nothing more than the original.
        QSize target = fittedSize(natural, box);
        // The box is larger than the image, so the size is worked out again without it; only the
        // kMaxPreviewDimension limit then applies.
        if (target.width() > natural.width() || target.height() > natural.height())
            target = fittedSize(natural, {});
        if (target != natural)
            reader.setScaledSize(target);
    }
    QImage image = reader.read();
    if (image.isNull())
        return {};
    // size() is taken before the automatic rotation, so the result can still overrun the box. A
    // 4000 x 3000 image stored on its side, in a 200 x 100 box, is decoded at 133 x 100, turned to
    // 100 x 133 and reduced here to 75 x 100.
    const QSize limit = fittedSize(image.size(), box);
    if (image.width() > limit.width() || image.height() > limit.height())
        image = image.scaled(limit, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

} // namespace

QImage readFile(const QString &path, const QSize &box)
{
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    return read(reader, box);
}

QImage readData(const QByteArray &bytes, const QSize &box)
{
    if (bytes.isEmpty())
        return {};
    // The reader only borrows the buffer, so the buffer is declared first and outlives it.
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    return read(reader, box);
}

QSize sizeOfFile(const QString &path)
{
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    return reader.size();
}

QSize sizeOfData(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    return reader.size();
}

} // namespace kestora::platform::QtImageReader

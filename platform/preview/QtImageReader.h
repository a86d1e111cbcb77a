#pragma once

// Qt's own image readers (PNG, JPEG, GIF, BMP, and TIFF, WebP and others through the image-format
// plugins), decoding straight to the requested size where the format allows it.

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

namespace kestora::platform::QtImageReader {

// The image of the file at path or of bytes, fitted into box (an empty box keeps the natural
// size; a smaller image is never enlarged); null when Qt cannot read it.
QImage readFile(const QString &path, const QSize &box = {});
QImage readData(const QByteArray &bytes, const QSize &box = {});

// The pixel size from the header alone; an invalid size when Qt cannot tell.
QSize sizeOfFile(const QString &path);
QSize sizeOfData(const QByteArray &bytes);

} // namespace kestora::platform::QtImageReader

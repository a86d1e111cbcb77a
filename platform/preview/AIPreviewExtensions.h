#pragma once

// Images from the preview data that artwork files carry: the decoded XMP thumbnail, the 'PICT'
// resource of a file's resource fork, the hexadecimal thumbnail text of an Illustrator file,
// and an EPS file. Each answers a null image when it makes none.
//
// The base64 text of an XMP thumbnail is decoded by the document-inspection layer
// (DecodingExtensions::dataWithBase64String); imageWithData() turns those bytes into the image.

#include "platform/files/ResourceMap.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <optional>

namespace AIPreviewExtensions {

// The image that the platform's readers make of bytes (a JPEG in practice); null when they are
// no readable image.
QImage imageWithData(const QByteArray &bytes);

// The bytes of the 'PICT' resource that stands for a file's preview: ID 256, else ID 128.
std::optional<QByteArray> previewPICTResource(const kestora::platform::ResourceMap &map);
// The same from the resource fork of the file at path; nullopt without fork or resource.
std::optional<QByteArray> previewPICTResourceAtPath(const QString &path);

// The picture of the file's 'PICT' resource 256, or 128 when there is no 256; null when the file
// has no resource fork, no such resource, or a picture without pixels.
QImage imageWithResourceForkAtPath(const QString &path);

// The largest thumbnail decoded from text: a larger width or height gives a null image.
inline constexpr qint32 kMaxThumbnailDimension = 8192;

// The RGB image of width x height pixels that an Illustrator file's hexadecimal thumbnail text
// describes. text is byte text (one character per byte, as the file holds it): line joins of a
// carriage return and "%" and then every other "%" are dropped; then each byte is two
// characters, high digit first, where a character that is no hexadecimal digit counts with its
// own code; the first 1,536 characters are a palette of 256 RGB colours, and the rest are
// palette indexes, except that 0xFD n k stands for n pixels of colour k. Pixels the data does not
// reach, and palette colours past the end of a short text, are black. A width or height of zero
// or below, or above kMaxThumbnailDimension, gives a null image. bitsPerPixel is not used: the
// text always holds 8-bit indexes.
QImage imageWithThumbnailDataString(const QByteArray &text, qint32 width, qint32 height, qint32 bitsPerPixel);

// The image of an EPS file (its embedded preview or its PostScript drawn by Ghostscript); null
// when it cannot be read or drawn.
QImage imageWithContentsOfEPSFile(const QString &path);

} // namespace AIPreviewExtensions

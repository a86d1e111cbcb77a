#pragma once

// What kind of picture a file holds, told from its first bytes (and, for the one format that has
// no reliable signature, its name), so that each kind goes to the reader that can draw it.

#include <QByteArray>
#include <QSize>
#include <QString>

namespace kestora::platform {

enum class PreviewFormat {
    Unknown,    // nothing recognised: Qt's readers may still know it
    Pdf,        // PDF, and Illustrator files saved with PDF compatibility
    DosEps,     // EPS with the binary DOS header (PostScript plus TIFF or WMF preview)
    PostScript, // EPS, PostScript and legacy Illustrator files
    Psd,        // Photoshop
    Pict,       // a QuickDraw picture file (with its 512-byte header)
    Tiff,
    Jpeg,
    Png,
    Gif,
    Bmp,
};

// How many leading bytes detectPreviewFormat() looks at.
inline constexpr int kPreviewFormatHeadSize = 1024;

// The format of a file whose leading bytes are head; fileName (may be empty) only decides for
// picture files, which have no signature of their own.
PreviewFormat detectPreviewFormat(const QByteArray &head, const QString &fileName = {});

// The ImageMagick coder for a raster format that Magick++ is allowed to read ("PSD", "PICT",
// "PNG"...); empty for formats it must never be handed: PostScript and PDF go elsewhere, an
// unrecognised file is never left to ImageMagick's own guessing, and TIFF stays with Qt, because
// ImageMagick's TIFF coder installs process-wide libtiff error handlers that then fire, with a
// stale context, inside Qt's own TIFF reader and abort the process.
QByteArray magickCoderFor(PreviewFormat format);

// The size of an image of natural size fitted into box with its proportions kept (at least
// 1 x 1). An empty box means the natural size.
QSize fittedSize(const QSize &natural, const QSize &box);

// The largest width or height of an image made here: larger requests are scaled down to it.
inline constexpr int kMaxPreviewDimension = 8192;

} // namespace kestora::platform

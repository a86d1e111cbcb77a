#pragma once

// The image of a whole file, for previews and thumbnails: the first page of a PDF or PDF-based
// Illustrator file, a raster image, a Photoshop composite, a QuickDraw picture, an EPS file by
// its embedded preview or else by Ghostscript. Every call answers a null image when it can make
// no picture; none throws, and none waits longer than the Ghostscript time limit.
//
// Safe to use from any thread; one renderer may be shared.

#include "platform/preview/EpsHeader.h"
#include "platform/preview/Ghostscript.h"
#include "platform/preview/PreviewFormat.h"

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <functional>

namespace kestora::platform {

class PreviewRenderer {
public:
    explicit PreviewRenderer(GhostscriptOptions ghostscript = {}) : m_ghostscript(std::move(ghostscript)) {}

    // The file's picture fitted into box with its proportions kept. An empty box gives the
    // natural size (pages and EPS boxes at 72 pixels per inch). Raster images are never
    // enlarged: a smaller one comes back at its own size.
    QImage imageOfFile(const QString &path, const QSize &box = {}) const;

    // The same for bytes held in memory (an EPS or PostScript program is written to a private
    // temporary file for Ghostscript).
    QImage imageOfData(const QByteArray &bytes, const QSize &box = {}) const;

    // A thumbnail: imageOfFile() fitted into size; a null image for an empty size.
    QImage thumbnail(const QString &path, const QSize &size) const;

    // A 'PICT' resource: the picture bytes without the 512-byte file header that picture files
    // carry (one is put in front before ImageMagick reads them).
    QImage imageFromPICTResource(const QByteArray &bytes, const QSize &box = {}) const;

    // An EPS file: the TIFF preview of a DOS EPS file when it has one, else Ghostscript's
    // rendering of its PostScript.
    QImage imageOfEPSFile(const QString &path, const QSize &box = {}) const;

    const Ghostscript &ghostscript() const { return m_ghostscript; }

private:
    QImage renderPostScriptFile(const QString &path, const QByteArray &head, const QSize &box) const;
    QImage renderPostScriptData(const QByteArray &postScript, const QSize &box) const;
    QImage renderDosEps(const QString &path, const QSize &box) const;
    // Limits on the DOS EPS sections taken: a larger TIFF preview is passed over, a larger
    // PostScript section gives no picture.
    struct DosEpsLimits {
        qint64 tiffPreview;
        qint64 postScript;
    };
    // A DOS EPS file's picture from its sections, wherever they are held (read(offset, length)
    // gives their bytes): the TIFF preview when Qt reads it, else the PostScript drawn.
    QImage renderDosEpsSections(const DosEpsHeader &header, const DosEpsLimits &limits,
                                const std::function<QByteArray(qint64, qint64)> &read, const QSize &box) const;

    Ghostscript m_ghostscript;
};

} // namespace kestora::platform

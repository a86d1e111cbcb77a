/*
 * Turns a file or a block of bytes into one picture by detecting its format and passing it to the
 * matching reader. PDF goes to poppler, Photoshop and QuickDraw pictures to ImageMagick,
 * PostScript to Ghostscript, and the rest to Qt with ImageMagick as a second try. Ghostscript is
 * given a path, so PostScript held in memory or cut out of a DOS EPS file goes through a temporary
 * file first. The DOS EPS routes from disk and from memory meet in renderDosEpsSections(), which
 * takes its bytes through a callback. Failures travel as empty bytes or null images.
 */
#include "platform/preview/PreviewRenderer.h"

#include "platform/preview/EpsHeader.h"
#include "platform/preview/MagickReader.h"
#include "platform/preview/PdfRenderer.h"
#include "platform/preview/QtImageReader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <algorithm>
#include <limits>

namespace kestora::platform {

namespace {

// The leading comments of an EPS file, where its bounding box is stated.
constexpr qint64 kPostScriptHeadSize = 64 * 1024;
// The largest TIFF preview read out of a DOS EPS file.
constexpr qint64 kMaxEmbeddedPreviewSize = qint64{64} * 1024 * 1024;
// The largest PostScript section copied out of a DOS EPS file for Ghostscript.
constexpr qint64 kMaxPostScriptSectionSize = qint64{512} * 1024 * 1024;

QByteArray readHead(const QString &path, qint64 size)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.read(size);
}

QByteArray readSection(QFile &file, qint64 offset, qint64 length)
{
    if (!file.seek(offset))
        return {};
    QByteArray bytes = file.read(length);
    // A short read counts as a failure, so a truncated section is not mistaken for a whole one.
    return bytes.size() == length ? bytes : QByteArray();
}

QByteArray readWholeFile(const QString &path, qint64 limit)
{
    QFile file(path);
    // The size is tested before reading, so an oversized file is not loaded; the caller gets the
    // same empty result as for a file that cannot be opened.
    if (!file.open(QIODevice::ReadOnly) || file.size() > limit)
        return {};
    return file.readAll();
}

// The resolution at which Ghostscript draws the bounding box to fill the box.
double dpiFor(const std::optional<QRectF> &boundingBox, const QSize &box)
{
    if (!boundingBox)
        return 72.0;
    const QSize natural(qMax(1, qRound(boundingBox->width())), qMax(1, qRound(boundingBox->height())));
    const QSize target = fittedSize(natural, box);
    // The smaller ratio is used so that neither side overruns target. A 300 x 200 point bounding
    // box in a 100 x 100 box has a target of 100 x 66; the ratios are 0.333 and 0.33, so the
    // result is 23.76.
    return 72.0 * std::min(target.width() / boundingBox->width(), target.height() / boundingBox->height());
}

QImage fitted(QImage image, const QSize &box)
{
    if (image.isNull())
        return image;
    const QSize target = fittedSize(image.size(), box);
    // target may be larger than the image, since fittedSize() also enlarges; such an image is
    // returned as it is. A 50 x 50 image in a 100 x 100 box stays 50 x 50.
    if (image.width() > target.width() || image.height() > target.height())
        image = image.scaled(target, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

// Qt first (it reads to the requested size), ImageMagick for what Qt refuses, but only for
// formats recognised by their signature.
QImage readRasterFile(const QString &path, PreviewFormat format, const QSize &box)
{
    QImage image = QtImageReader::readFile(path, box);
    if (!image.isNull())
        return image;
    // A TIFF or an unrecognised file ends here without a picture, because magickCoderFor() has no
    // coder for it.
    const QByteArray coder = magickCoderFor(format);
    if (coder.isEmpty())
        return {};
    return MagickReader::read(readWholeFile(path, MagickReader::kMaxInputSize), coder, box);
}

QImage readRasterData(const QByteArray &bytes, PreviewFormat format, const QSize &box)
{
    QImage image = QtImageReader::readData(bytes, box);
    if (!image.isNull())
        return image;
    const QByteArray coder = magickCoderFor(format);
    if (coder.isEmpty())
        return {};
    return MagickReader::read(bytes, coder, box);
}

} // namespace

QImage PreviewRenderer::imageOfFile(const QString &path, const QSize &box) const
{
    if (path.isEmpty())
        return {};
    const QFileInfo info(path);
    if (!info.isFile() || !info.isReadable())
        return {};
    const QByteArray head = readHead(path, kPreviewFormatHeadSize);
    if (head.isEmpty())
        return {};
    const PreviewFormat format = detectPreviewFormat(head, path);
    switch (format) {
    case PreviewFormat::Pdf:
        return PdfRenderer::renderFile(path, box);
    case PreviewFormat::DosEps:
        return renderDosEps(path, box);
    case PreviewFormat::PostScript:
        // Detection needed only the first kilobyte, but the bounding box comment may stand further
        // in, so a longer head is read.
        return renderPostScriptFile(path, readHead(path, kPostScriptHeadSize), box);
    case PreviewFormat::Psd:
    case PreviewFormat::Pict:
        return MagickReader::read(readWholeFile(path, MagickReader::kMaxInputSize), magickCoderFor(format), box);
    case PreviewFormat::Tiff:
    case PreviewFormat::Jpeg:
    case PreviewFormat::Png:
    case PreviewFormat::Gif:
    case PreviewFormat::Bmp:
    case PreviewFormat::Unknown:
        break;
    }
    return readRasterFile(path, format, box);
}

QImage PreviewRenderer::imageOfData(const QByteArray &bytes, const QSize &box) const
{
    if (bytes.isEmpty())
        return {};
    // No file name is known here, so a QuickDraw picture is recognised by its bytes alone.
    const PreviewFormat format = detectPreviewFormat(bytes.left(kPreviewFormatHeadSize));
    switch (format) {
    case PreviewFormat::Pdf:
        return PdfRenderer::renderData(bytes, box);
    case PreviewFormat::DosEps: {
        const std::optional<DosEpsHeader> header = DosEpsHeader::parse(bytes);
        if (!header || !header->sectionsFitIn(bytes.size()))
            return {};
        // Already in memory: no section is too large to take.
        constexpr qint64 unlimited = std::numeric_limits<qint64>::max();
        // The callback borrows bytes by reference, which holds because renderDosEpsSections()
        // calls it only before returning and does not store it. Each section is a copy made by
        // mid().
        return renderDosEpsSections(*header, {unlimited, unlimited},
                                    [&](qint64 offset, qint64 length) { return bytes.mid(offset, length); }, box);
    }
    case PreviewFormat::PostScript:
        return renderPostScriptData(bytes, box);
    case PreviewFormat::Psd:
    case PreviewFormat::Pict:
        return MagickReader::read(bytes, magickCoderFor(format), box);
    case PreviewFormat::Tiff:
    case PreviewFormat::Jpeg:
    case PreviewFormat::Png:
    case PreviewFormat::Gif:
    case PreviewFormat::Bmp:
    case PreviewFormat::Unknown:
        break;
    }
    return readRasterData(bytes, format, box);
}

QImage PreviewRenderer::thumbnail(const QString &path, const QSize &size) const
{
    // imageOfFile() takes an empty box to mean the natural size, so an empty thumbnail size has to
    // be stopped here or it would give a full-sized image.
    if (size.width() <= 0 || size.height() <= 0)
        return {};
    return imageOfFile(path, size);
}

QImage PreviewRenderer::imageFromPICTResource(const QByteArray &bytes, const QSize &box) const
{
    // The smallest picture: size, frame and the end opcode.
    if (bytes.size() < 12)
        return {};
    // The coder is named outright and detection is skipped, so the zero-filled header only has to
    // put the picture data at offset 512.
    QByteArray file(512, '\0');
    file += bytes;
    return MagickReader::read(file, QByteArrayLiteral("PICT"), box);
}

QImage PreviewRenderer::imageOfEPSFile(const QString &path, const QSize &box) const
{
    // The same head serves to tell the two kinds of EPS apart and, for plain PostScript, to find
    // the bounding box. Other formats are refused here, unlike in imageOfFile().
    const QByteArray head = readHead(path, kPostScriptHeadSize);
    if (head.startsWith("\xC5\xD0\xD3\xC6"))
        return renderDosEps(path, box);
    if (!head.startsWith("%!"))
        return {};
    return renderPostScriptFile(path, head, box);
}

QImage PreviewRenderer::renderPostScriptFile(const QString &path, const QByteArray &head, const QSize &box) const
{
    const std::optional<QRectF> boundingBox = epsBoundingBox(head);
    QImage image = m_ghostscript.renderFirstPage(path, dpiFor(boundingBox, box));
    // With an empty box there is nothing to fill, so fitted() only brings an image above
    // kMaxPreviewDimension down to it.
    if (image.isNull() || box.width() <= 0 || box.height() <= 0)
        return fitted(image, box);
    // Ghostscript rounds the page to whole pixels; a vector picture is made to fill the box.
    const QSize target = fittedSize(image.size(), box);
    // target already has the right proportions, so ignoring the aspect ratio costs at most a
    // rounding step and gives exactly the wanted size: 399 x 200 for a 400 x 400 box is stretched
    // to 400 x 200.
    if (image.size() != target)
        image = image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image;
}

QImage PreviewRenderer::renderPostScriptData(const QByteArray &postScript, const QSize &box) const
{
    QTemporaryFile file(QDir::tempPath() + QStringLiteral("/kestora-preview-XXXXXX.eps"));
    // The write and the flush are both checked, so a full disk gives no picture instead of a
    // cut-off program for Ghostscript.
    if (!file.open() || file.write(postScript) != postScript.size() || !file.flush())
        return {};
    // Closing keeps the file on disk and its name valid. It is removed when the QTemporaryFile
    // goes out of scope, so it has to live until renderPostScriptFile() has returned.
    file.close();
    return renderPostScriptFile(file.fileName(), postScript.left(kPostScriptHeadSize), box);
}

QImage PreviewRenderer::renderDosEps(const QString &path, const QSize &box) const
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Only the header is read at this point; the sections are fetched later from the same open
    // file, and only once the header agrees with the file's size.
    const std::optional<DosEpsHeader> header = DosEpsHeader::parse(file.read(DosEpsHeader::kSize));
    if (!header || !header->sectionsFitIn(file.size()))
        return {};
    return renderDosEpsSections(*header, {kMaxEmbeddedPreviewSize, kMaxPostScriptSectionSize},
                                [&](qint64 offset, qint64 length) { return readSection(file, offset, length); }, box);
}

QImage PreviewRenderer::renderDosEpsSections(const DosEpsHeader &header, const DosEpsLimits &limits,
                                             const std::function<QByteArray(qint64, qint64)> &read,
                                             const QSize &box) const
{
    // The limit is tested before read() is called, so a preview that is too large is not loaded.
    // An oversized, unreadable or absent preview falls through to the PostScript section.
    if (header.hasTiffPreview() && header.tiffLength <= limits.tiffPreview) {
        QImage preview = QtImageReader::readData(read(header.tiffOffset, header.tiffLength), box);
        if (!preview.isNull())
            return preview;
    }
    if (header.postScriptLength == 0 || header.postScriptLength > limits.postScript)
        return {};
    // Ghostscript is handed the PostScript section alone, so the binary header and preview
    // cannot confuse it.
    return renderPostScriptData(read(header.postScriptOffset, header.postScriptLength), box);
}

} // namespace kestora::platform

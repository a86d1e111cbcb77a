/*
 * Names a file's format from its leading bytes, picks the ImageMagick coder for it, and does the
 * size arithmetic the readers share. Detection runs from the firmest signatures to the weakest,
 * and the first match wins. QuickDraw pictures come last, because they need both a plausible
 * opcode and a fitting file name.
 */
#include "platform/preview/PreviewFormat.h"

#include <QFileInfo>

#include <algorithm>

namespace kestora::platform {

namespace {

bool startsWith(const QByteArray &bytes, const char *prefix, qsizetype length)
{
    // The length is passed in because some signatures hold zero bytes, at which a C string would
    // end: "II*\0" has to be compared over all 4 bytes.
    return bytes.size() >= length && std::equal(prefix, prefix + length, bytes.constData());
}

// A QuickDraw picture after its 512-byte file header: size (2), frame (8), then the version
// opcode: 0x1101 for version 1, 0x0011 0x02FF for version 2.
bool looksLikePictFile(const QByteArray &head)
{
    // 526 is 512 + 2 + 8 + 4, enough to read offsets 522 to 525 for either version.
    if (head.size() < 526)
        return false;
    const auto at = [&](int i) { return static_cast<unsigned char>(head[i]); };
    return (at(522) == 0x11 && at(523) == 0x01)
        || (at(522) == 0x00 && at(523) == 0x11 && at(524) == 0x02 && at(525) == 0xFF);
}

} // namespace

PreviewFormat detectPreviewFormat(const QByteArray &head, const QString &fileName)
{
    if (startsWith(head, "\xC5\xD0\xD3\xC6", 4))
        return PreviewFormat::DosEps;
    if (startsWith(head, "%!", 2))
        return PreviewFormat::PostScript;
    // PDF readers accept the header anywhere in the first kilobyte; so do we.
    if (head.left(kPreviewFormatHeadSize).contains("%PDF-"))
        return PreviewFormat::Pdf;
    if (startsWith(head, "8BPS", 4))
        return PreviewFormat::Psd;
    if (startsWith(head, "II*\0", 4) || startsWith(head, "MM\0*", 4))
        return PreviewFormat::Tiff;
    if (startsWith(head, "\xFF\xD8\xFF", 3))
        return PreviewFormat::Jpeg;
    if (startsWith(head, "\x89PNG\r\n\x1A\n", 8))
        return PreviewFormat::Png;
    if (startsWith(head, "GIF87a", 6) || startsWith(head, "GIF89a", 6))
        return PreviewFormat::Gif;
    if (startsWith(head, "BM", 2) && head.size() >= 26)
        return PreviewFormat::Bmp;
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    // An empty suffix is accepted, so bytes that come without a file name are judged by the opcode
    // alone.
    if (looksLikePictFile(head) && (suffix == QLatin1String("pict") || suffix == QLatin1String("pct")
                                    || suffix == QLatin1String("pic") || suffix.isEmpty()))
        return PreviewFormat::Pict;
    return PreviewFormat::Unknown;
}

QByteArray magickCoderFor(PreviewFormat format)
{
    switch (format) {
    case PreviewFormat::Psd: return QByteArrayLiteral("PSD");
    case PreviewFormat::Pict: return QByteArrayLiteral("PICT");
    case PreviewFormat::Jpeg: return QByteArrayLiteral("JPEG");
    case PreviewFormat::Png: return QByteArrayLiteral("PNG");
    case PreviewFormat::Gif: return QByteArrayLiteral("GIF");
    case PreviewFormat::Bmp: return QByteArrayLiteral("BMP");
    case PreviewFormat::Tiff:
    case PreviewFormat::Unknown:
    case PreviewFormat::Pdf:
    case PreviewFormat::DosEps:
    case PreviewFormat::PostScript:
        break;
    }
    return {};
}

QSize fittedSize(const QSize &natural, const QSize &box)
{
    if (natural.width() <= 0 || natural.height() <= 0)
        return {};
    QSize size = natural;
    // Fitting to a box may enlarge; callers that must not enlarge check for it themselves.
    if (box.width() > 0 && box.height() > 0)
        size = natural.scaled(box, Qt::KeepAspectRatio);
    // The proportions survive this second reduction too: 10000 x 5000 with an empty box becomes
    // 8192 x 4096.
    if (size.width() > kMaxPreviewDimension || size.height() > kMaxPreviewDimension)
        size = size.scaled(kMaxPreviewDimension, kMaxPreviewDimension, Qt::KeepAspectRatio);
    // Scaling rounds down, so a thin image can lose a side: 4000 x 10 in a 100 x 100 box gives 100
    // x 0, which is raised to 100 x 1.
    return size.expandedTo(QSize(1, 1));
}

} // namespace kestora::platform

#pragma once

// Small files of each kind the previews read, written here byte by byte (or through Qt's
// writers for the raster formats), so each test states exactly what it feeds in.

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QList>

#include <optional>

namespace kestora::test {

inline QByteArray encodedImage(const QImage &image, const char *format, int quality = -1)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, quality);
    return bytes;
}

inline QImage filledImage(int width, int height, const QColor &colour)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// A one-page PDF of width x height points filled with one colour, with a correct cross-reference
// table.
inline QByteArray onePagePdf(double width, double height, const QColor &colour)
{
    const QByteArray content = QByteArray::number(colour.redF()) + ' ' + QByteArray::number(colour.greenF()) + ' '
                             + QByteArray::number(colour.blueF()) + " rg 0 0 " + QByteArray::number(width) + ' '
                             + QByteArray::number(height) + " re f\n";
    const QList<QByteArray> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + QByteArray::number(width) + ' ' + QByteArray::number(height)
            + "] /Contents 4 0 R /Resources << >> >>",
        "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "endstream",
    };
    QByteArray pdf = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
    QList<qsizetype> offsets;
    for (int i = 0; i < objects.size(); ++i) {
        offsets.append(pdf.size());
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype xref = pdf.size();
    pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (qsizetype offset : offsets)
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n"
         + QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

// An EPS program drawing its whole bounding box in one colour; extra PostScript runs first.
inline QByteArray simpleEps(int width, int height, const QColor &colour, const QByteArray &before = {})
{
    return "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 " + QByteArray::number(width) + ' '
         + QByteArray::number(height) + "\n%%EndComments\n" + before + QByteArray::number(colour.redF()) + ' '
         + QByteArray::number(colour.greenF()) + ' ' + QByteArray::number(colour.blueF()) + " setrgbcolor\n0 0 "
         + QByteArray::number(width) + ' ' + QByteArray::number(height) + " rectfill\nshowpage\n%%EOF\n";
}

inline void putLittle32(QByteArray &out, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        out.append(char((v >> (8 * i)) & 0xFF));
}

// A DOS EPS file: the 30-byte header, the PostScript, then the TIFF preview (when given).
inline QByteArray dosEps(const QByteArray &postScript, const QByteArray &tiff)
{
    QByteArray out("\xC5\xD0\xD3\xC6", 4);
    putLittle32(out, 30);
    putLittle32(out, quint32(postScript.size()));
    putLittle32(out, 0);
    putLittle32(out, 0);
    putLittle32(out, tiff.isEmpty() ? 0 : quint32(30 + postScript.size()));
    putLittle32(out, quint32(tiff.size()));
    out.append("\xFF\xFF", 2);
    out += postScript;
    out += tiff;
    return out;
}

inline void putBig16(QByteArray &out, quint32 v)
{
    out.append(char((v >> 8) & 0xFF)).append(char(v & 0xFF));
}

inline void putBig32(QByteArray &out, quint32 v)
{
    putBig16(out, v >> 16);
    putBig16(out, v & 0xFFFF);
}

// A flat Photoshop file of one colour mode (3 RGB, 4 CMYK) with raw planes, one value each.
inline QByteArray flatPsd(quint32 width, quint32 height, quint32 mode, const QList<int> &planes, bool withPixels = true)
{
    QByteArray out("8BPS", 4);
    putBig16(out, 1);          // version
    out.append(6, '\0');       // reserved
    putBig16(out, quint32(planes.size()));
    putBig32(out, height);
    putBig32(out, width);
    putBig16(out, 8);          // depth
    putBig16(out, mode);
    putBig32(out, 0);          // colour-mode data
    putBig32(out, 0);          // image resources
    putBig32(out, 0);          // layers and masks
    putBig16(out, 0);          // raw image data
    if (withPixels) {
        for (int value : planes)
            out.append(QByteArray(qsizetype(width) * height, char(value)));
    }
    return out;
}

// A flat RGB Photoshop file of one colour.
inline QByteArray rgbPsd(quint32 width, quint32 height, const QColor &colour, bool withPixels = true)
{
    return flatPsd(width, height, 3, {colour.red(), colour.green(), colour.blue()}, withPixels);
}

// A big-endian TIFF directory with the resolution tags only (no image).
inline QByteArray tiffWithResolution(quint32 xNumerator, quint32 xDenominator, std::optional<quint32> unit)
{
    QByteArray out("MM\0*", 4);
    putBig32(out, 8);
    const quint32 entries = unit ? 3 : 2;
    putBig16(out, entries);
    const quint32 rationals = 8 + 2 + entries * 12 + 4;
    const auto entry = [&](quint32 tag, quint32 type, quint32 value) {
        putBig16(out, tag);
        putBig16(out, type);
        putBig32(out, 1);
        if (type == 3) {
            putBig16(out, value);
            putBig16(out, 0);
        } else {
            putBig32(out, value);
        }
    };
    entry(282, 5, rationals);
    entry(283, 5, rationals + 8);
    if (unit)
        entry(296, 3, *unit);
    putBig32(out, 0); // no next directory
    putBig32(out, xNumerator);
    putBig32(out, xDenominator);
    putBig32(out, 150);
    putBig32(out, 1);
    return out;
}

// The JPEG with an EXIF segment holding tiff (the EXIF directory) after its JFIF segment, or in
// its place.
inline QByteArray withExif(QByteArray jpeg, const QByteArray &tiff, bool keepJfif)
{
    if (jpeg.mid(6, 5) != QByteArray("JFIF\0", 5))
        return {}; // not the JPEG Qt writes
    if (!keepJfif) {
        const int length = (uchar(jpeg[4]) << 8) | uchar(jpeg[5]);
        jpeg.remove(2, 2 + length);
    }
    QByteArray segment("\xFF\xE1", 2);
    const QByteArray body = QByteArray("Exif\0\0", 6) + tiff;
    putBig16(segment, quint32(body.size() + 2));
    segment += body;
    jpeg.insert(keepJfif ? 2 + 2 + ((uchar(jpeg[4]) << 8) | uchar(jpeg[5])) : 2, segment);
    return jpeg;
}

// A Photoshop file whose image resources hold one ResolutionInfo block (0x03ED): horizontal
// and vertical resolution as 16.16 fixed-point pixels per inch, each with its display unit
// (the block's size stays even, so no padding follows).
inline QByteArray psdWithResolution(double x, double y, quint32 unit, bool cutShort = false)
{
    QByteArray block("8BIM", 4);
    putBig16(block, 0x03ED);
    block.append(2, '\0'); // empty name, padded to even
    QByteArray info;
    putBig32(info, quint32(x * 65536));
    putBig16(info, unit);
    putBig16(info, 1);
    putBig32(info, quint32(y * 65536));
    putBig16(info, unit);
    putBig16(info, 1);
    // Cut short, the block is still well framed but too small to hold the resolutions.
    if (cutShort)
        info.truncate(6);
    putBig32(block, quint32(info.size()));
    block += info;
    QByteArray psd = rgbPsd(20, 10, Qt::blue);
    QByteArray length;
    putBig32(length, quint32(block.size()));
    psd.replace(30, 4, length + block);
    return psd;
}

} // namespace kestora::test

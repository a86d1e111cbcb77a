#pragma once

// Small files of each kind the previews read, written here byte by byte (or through Qt's
// writers for the raster formats), so each test states exactly what it feeds in.

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QList>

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

} // namespace kestora::test

/*
 * Reads an EPS file's section table and picture box straight from its bytes, without running
 * PostScript. Parsing the binary header only decodes its fields, so a caller has to test them
 * against the real file size before using an offset. The box search is independent of that header
 * and works on whatever PostScript text it is given.
 */
#include "platform/preview/EpsHeader.h"

#include <QList>

#include <cmath>

namespace kestora::platform {

namespace {

quint32 littleEndian32(const QByteArray &bytes, int offset)
{
    // Going through unsigned char stops a byte of 0x80 or more from sign-extending and setting the
    // higher bits in the OR below.
    const auto b = [&](int i) { return static_cast<quint32>(static_cast<unsigned char>(bytes[offset + i])); };
    return b(0) | (b(1) << 8) | (b(2) << 16) | (b(3) << 24);
}

bool sectionFits(quint32 offset, quint32 length, qint64 fileSize)
{
    // An absent section passes whatever its offset holds.
    if (length == 0)
        return true;
    // The sum is taken in 64 bits because it could wrap in 32: offset 0xFFFFFFFF with length 2
    // would come out as 1 and seem to fit.
    return offset >= static_cast<quint32>(DosEpsHeader::kSize)
        && static_cast<qint64>(offset) + static_cast<qint64>(length) <= fileSize;
}

std::optional<QRectF> boxAfter(const QByteArray &text, const QByteArray &keyword)
{
    // Only a comment at the start of a line counts: "%%BoundingBox:" quoted inside a string
    // further down is not the file's own.
    qsizetype from = 0;
    while ((from = text.indexOf(keyword, from)) >= 0) {
        const bool atLineStart = from == 0 || text[from - 1] == '\n' || text[from - 1] == '\r';
        const qsizetype valueStart = from + keyword.size();
        // Moved on before the line-start test, so a rejected match is not found again forever.
        from = valueStart;
        if (!atLineStart)
            continue;
        qsizetype end = valueStart;
        while (end < text.size() && text[end] != '\n' && text[end] != '\r')
            ++end;
        const QList<QByteArray> fields = text.mid(valueStart, end - valueStart).simplified().split(' ');
        if (fields.size() != 4)
            return std::nullopt; // "(atend)" or a damaged comment
        double v[4];
        for (int i = 0; i < 4; ++i) {
            bool ok = false;
            v[i] = fields[i].toDouble(&ok);
            if (!ok || !std::isfinite(v[i]))
                return std::nullopt;
        }
        // The fields are two opposite corners: "10 20 110 70" gives a box 100 wide and 50 high,
        // while swapped corners give a negative size and are refused.
        const QRectF box(QPointF(v[0], v[1]), QPointF(v[2], v[3]));
        if (box.width() <= 0 || box.height() <= 0)
            return std::nullopt;
        return box;
    }
    return std::nullopt;
}

} // namespace

std::optional<DosEpsHeader> DosEpsHeader::parse(const QByteArray &bytes)
{
    if (bytes.size() < kSize || !bytes.startsWith("\xC5\xD0\xD3\xC6"))
        return std::nullopt;
    DosEpsHeader header;
    header.postScriptOffset = littleEndian32(bytes, 4);
    header.postScriptLength = littleEndian32(bytes, 8);
    header.metafileOffset = littleEndian32(bytes, 12);
    header.metafileLength = littleEndian32(bytes, 16);
    header.tiffOffset = littleEndian32(bytes, 20);
    header.tiffLength = littleEndian32(bytes, 24);
    return header;
}

bool DosEpsHeader::sectionsFitIn(qint64 fileSize) const
{
    return sectionFits(postScriptOffset, postScriptLength, fileSize)
        && sectionFits(metafileOffset, metafileLength, fileSize)
        && sectionFits(tiffOffset, tiffLength, fileSize);
}

std::optional<QRectF> epsBoundingBox(const QByteArray &postScriptHead)
{
    // An unusable high-resolution comment also falls through to the plain one.
    if (auto box = boxAfter(postScriptHead, QByteArrayLiteral("%%HiResBoundingBox:")))
        return box;
    return boxAfter(postScriptHead, QByteArrayLiteral("%%BoundingBox:"));
}

} // namespace kestora::platform

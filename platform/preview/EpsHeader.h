#pragma once

// The two facts an EPS file gives about its picture before any PostScript runs: the sections of
// the binary DOS EPS header, and the bounding box comment.

#include <QByteArray>
#include <QRectF>

#include <optional>

namespace kestora::platform {

// The 30-byte header of a DOS EPS file: C5D0D3C6, then little-endian offsets and lengths of the
// PostScript, Windows metafile and TIFF sections, and a checksum.
struct DosEpsHeader {
    static constexpr int kSize = 30;

    quint32 postScriptOffset = 0;
    quint32 postScriptLength = 0;
    quint32 metafileOffset = 0;
    quint32 metafileLength = 0;
    quint32 tiffOffset = 0;
    quint32 tiffLength = 0;

    bool hasTiffPreview() const { return tiffLength > 0; }

    // The header at the start of bytes; nullopt when the signature is missing or the header is
    // cut short. Section bounds are checked against a file size with sectionsFitIn().
    static std::optional<DosEpsHeader> parse(const QByteArray &bytes);

    // Whether every non-empty section lies inside a file of fileSize bytes (no section starts
    // inside the header, none runs past the end).
    bool sectionsFitIn(qint64 fileSize) const;
};

// The picture's box in points from "%%HiResBoundingBox:" or else "%%BoundingBox:" in the given
// PostScript text (the file's leading comments); nullopt when absent, "(atend)", malformed or
// empty.
std::optional<QRectF> epsBoundingBox(const QByteArray &postScriptHead);

} // namespace kestora::platform

#pragma once

// Small helpers for archive tests: bytes from readable hex-and-text pieces.

#include <QByteArray>

#include <initializer_list>
#include <string_view>

namespace kestora::test {

// A piece of an archive written by hand: hex bytes ("84 01 40") or literal text (quoted).
struct ArchivePiece {
    enum class Kind { Hex, Text } kind;
    std::string_view content;
};
inline ArchivePiece hex(std::string_view h) { return {ArchivePiece::Kind::Hex, h}; }
inline ArchivePiece text(std::string_view t) { return {ArchivePiece::Kind::Text, t}; }
// Bytes made elsewhere; `b` must outlive the piece.
inline ArchivePiece raw(const QByteArray &b) { return {ArchivePiece::Kind::Text, std::string_view(b.constData(), size_t(b.size()))}; }

inline QByteArray archiveBytes(std::initializer_list<ArchivePiece> pieces)
{
    QByteArray out;
    for (const ArchivePiece &p : pieces) {
        if (p.kind == ArchivePiece::Kind::Text)
            out.append(p.content.data(), qsizetype(p.content.size()));
        else
            out.append(QByteArray::fromHex(QByteArray(p.content.data(), qsizetype(p.content.size()))));
    }
    return out;
}

// The little-endian header with system version 1000.
inline QByteArray littleHeader() { return archiveBytes({hex("04 0B"), text("streamtyped"), hex("81 E8 03")}); }
inline QByteArray bigHeader() { return archiveBytes({hex("04 0B"), text("typedstream"), hex("81 03 E8")}); }

} // namespace kestora::test

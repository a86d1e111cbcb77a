#pragma once

// HFS type and creator codes: four bytes, shown as their Mac OS Roman characters between single
// quotes ("'ART5'", "'PDF '" with its blank), as NSFileTypeForHFSTypeCode does. A code of zero
// has no text: it is "no code", and never equals a real one.

#include <QString>

namespace kestora::platform::hfscode {

// "'ART5'" for 0x41525435; an empty (null) QString for 0.
QString toText(quint32 code);
// The code of a quoted text ("'ART5'") or of four bare characters ("ART5"); 0 when the text is
// neither or a character is not in Mac OS Roman.
quint32 fromText(const QString &text);
// Four characters given as a literal: code("ART5") == 0x41525435.
constexpr quint32 code(const char (&chars)[5])
{
    return (quint32(quint8(chars[0])) << 24) | (quint32(quint8(chars[1])) << 16)
        | (quint32(quint8(chars[2])) << 8) | quint32(quint8(chars[3]));
}

} // namespace kestora::platform::hfscode

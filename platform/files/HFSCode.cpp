/*
 * Packs four characters into a 32-bit code with the first in the highest byte, and unpacks them
 * again; zero stands for no code both ways.
 */
#include "platform/files/HFSCode.h"

#include "platform/files/MacRoman.h"

#include <QByteArray>

namespace kestora::platform::hfscode {

QString toText(quint32 code)
{
    if (code == 0)
        return {};
    const char bytes[4] = { char(code >> 24), char((code >> 16) & 0xFF), char((code >> 8) & 0xFF),
                            char(code & 0xFF) };
    return QLatin1Char('\'') + macroman::toString(QByteArrayView(bytes, 4)) + QLatin1Char('\'');
}

quint32 fromText(const QString &text)
{
    QString inner = text;
    // Quotes come off only at six characters, so the bare four characters 'AB' keep theirs as part
    // of the code.
    if (inner.size() == 6 && inner.startsWith(QLatin1Char('\'')) && inner.endsWith(QLatin1Char('\'')))
        inner = inner.mid(1, 4);
    QByteArray bytes;
    if (inner.size() != 4 || !macroman::fromString(inner, &bytes) || bytes.size() != 4)
        return 0;
    return (quint32(quint8(bytes[0])) << 24) | (quint32(quint8(bytes[1])) << 16)
        | (quint32(quint8(bytes[2])) << 8) | quint32(quint8(bytes[3]));
}

} // namespace kestora::platform::hfscode

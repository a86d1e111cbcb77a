#pragma once

// The 32 bytes of Finder info that HFS kept for a file: type code, creator code, Finder flags,
// then the icon position and extended Finder info.

#include "platform/files/HFSCode.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

namespace kestora::platform {

struct FinderInfo {
    static constexpr int Size = 32;

    QByteArray bytes = QByteArray(Size, '\0'); // always 32 bytes

    // nullopt when fewer than 32 bytes are given; extra bytes are ignored.
    static std::optional<FinderInfo> fromBytes(QByteArrayView bytes);
    static FinderInfo withCodes(quint32 type, quint32 creator);

    quint32 typeCode() const;
    quint32 creatorCode() const;
    quint16 finderFlags() const;
    QString typeText() const { return hfscode::toText(typeCode()); }       // "'TIFF'" or null
    QString creatorText() const { return hfscode::toText(creatorCode()); } // "'8BIM'" or null
    bool isEmpty() const { return bytes.count('\0') == Size; }
};

} // namespace kestora::platform

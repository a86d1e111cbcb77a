#pragma once

// AppleDouble and AppleSingle files: the container macOS writes as a `._name` sidecar where a
// volume can't keep Finder info and resource forks (and AppleSingle, which holds the data fork
// too). All integers big-endian. The parser is a pure function over bytes, safe on any thread;
// every offset and length is checked against the bytes given.

#include "platform/files/FinderInfo.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <optional>

namespace kestora::platform {

struct AppleDoubleEntry {
    enum Id : quint32 { DataFork = 1, ResourceFork = 2, RealName = 3, FinderInfo = 9 };
    quint32 id = 0;
    quint32 offset = 0;
    quint32 length = 0;
};

// One extended attribute kept in the "ATTR" block that macOS appends to the Finder-info entry.
struct AppleDoubleAttribute {
    QByteArray name; // without its terminating NUL
    QByteArray value;
};

struct AppleDouble {
    static constexpr quint32 DoubleMagic = 0x00051607;
    static constexpr quint32 SingleMagic = 0x00051600;

    quint32 magic = DoubleMagic;
    quint32 version = 0x00020000;
    QByteArray filler; // 16 bytes, "Mac OS X        " from macOS
    QList<AppleDoubleEntry> entries;

    std::optional<platform::FinderInfo> finderInfo; // entry 9 (its first 32 bytes)
    std::optional<QByteArray> resourceFork;         // entry 2 (present even when empty)
    std::optional<QByteArray> dataFork;             // entry 1 (AppleSingle)
    std::optional<QByteArray> realName;             // entry 3
    QList<AppleDoubleAttribute> attributes;         // the "ATTR" block, when there is one

    bool isAppleSingle() const { return magic == SingleMagic; }
    const AppleDoubleEntry *entry(quint32 id) const;
};

struct AppleDoubleResult {
    std::optional<AppleDouble> value;
    QString error; // set when value is absent
};

// The header and entry table only, checked against fileSize: enough to learn a fork's size
// without reading the fork. `header` must hold at least the 26 + 12 × count bytes of the table.
AppleDoubleResult parseAppleDoubleHeader(QByteArrayView header, quint64 fileSize);
// The whole file: every entry that the header lists, read and checked.
AppleDoubleResult parseAppleDouble(QByteArrayView bytes);

// An AppleDouble sidecar as macOS writes it: the filler "Mac OS X        ", a Finder-info entry of
// 32 bytes (zero when absent) and a resource-fork entry (empty when absent).
QByteArray writeAppleDouble(const std::optional<FinderInfo> &finderInfo,
                            const QByteArray &resourceFork);

} // namespace kestora::platform

#pragma once

// Fixtures for the Mac-metadata tests: resource forks built independently of the parser, and
// extended attributes kept in memory, which can be told to refuse values the way FAT volumes
// (EOPNOTSUPP) or small attribute blocks (E2BIG) do.

#include "platform/files/ExtendedAttributes.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>

#include <cerrno>

namespace kestora::test {

inline void put16(QByteArray &out, quint32 v)
{
    out.append(char((v >> 8) & 0xFF)).append(char(v & 0xFF));
}

inline void put32(QByteArray &out, quint32 v)
{
    out.append(char(v >> 24)).append(char((v >> 16) & 0xFF)).append(char((v >> 8) & 0xFF)).append(char(v & 0xFF));
}

inline quint32 fourCC(const char (&s)[5])
{
    return (quint32(quint8(s[0])) << 24) | (quint32(quint8(s[1])) << 16) | (quint32(quint8(s[2])) << 8) | quint8(s[3]);
}

struct FixtureResource {
    quint32 type;
    qint16 id;
    QByteArray name; // empty: no name
    QByteArray data;
};

// A resource fork laid out as the Resource Manager writes one: header, padding to 256, data, map.
inline QByteArray buildResourceFork(const QList<FixtureResource> &resources)
{
    QList<quint32> types;
    for (const FixtureResource &r : resources) {
        if (!types.contains(r.type))
            types.append(r.type);
    }
    QByteArray data;
    QList<quint32> dataOffsets;
    for (const FixtureResource &r : resources) {
        dataOffsets.append(quint32(data.size()));
        put32(data, quint32(r.data.size()));
        data.append(r.data);
    }
    QByteArray names;
    QList<int> nameOffsets;
    for (const FixtureResource &r : resources) {
        if (r.name.isEmpty()) {
            nameOffsets.append(0xFFFF);
            continue;
        }
        nameOffsets.append(int(names.size()));
        names.append(char(r.name.size())).append(r.name);
    }
    // Type list at map+28: count-1, entries, then each type's references.
    QByteArray typeList;
    put16(typeList, quint32(types.size() - 1) & 0xFFFF);
    QByteArray references;
    const int referencesStart = 2 + 8 * int(types.size());
    for (quint32 type : types) {
        int count = 0;
        const int listOffset = referencesStart + int(references.size());
        for (int i = 0; i < resources.size(); ++i) {
            if (resources[i].type != type)
                continue;
            ++count;
            put16(references, quint16(resources[i].id));
            put16(references, quint32(nameOffsets[i]));
            references.append('\0');
            references.append(char(dataOffsets[i] >> 16)).append(char((dataOffsets[i] >> 8) & 0xFF)).append(char(dataOffsets[i] & 0xFF));
            put32(references, 0);
        }
        put32(typeList, type);
        put16(typeList, quint32(count - 1));
        put16(typeList, quint32(listOffset));
    }
    typeList.append(references);
    const quint32 dataOffset = 256;
    const quint32 mapOffset = dataOffset + quint32(data.size());
    QByteArray map(16, '\0');
    put32(map, 0); // next map handle
    put16(map, 0); // file reference
    put16(map, 0); // attributes
    put16(map, 28);
    put16(map, 28 + quint32(typeList.size()));
    map.append(typeList).append(names);

    QByteArray header;
    put32(header, dataOffset);
    put32(header, mapOffset);
    put32(header, quint32(data.size()));
    put32(header, quint32(map.size()));
    map.replace(0, 16, header);
    QByteArray fork = header;
    fork.append(QByteArray(int(dataOffset) - 16, '\0'));
    fork.append(data).append(map);
    return fork;
}

// A picture as a 'PICT' resource keeps it: no 512-byte file header. Version 1, 16 × 16, empty.
inline QByteArray smallPicture()
{
    QByteArray pict;
    put16(pict, 10);                         // picture size (low word)
    put16(pict, 0); put16(pict, 0); put16(pict, 16); put16(pict, 16); // frame
    pict.append('\x11').append('\x01');     // version 1
    pict.append('\xFF');                    // end of picture
    return pict;
}

// The 32 bytes of Finder info with the given codes.
inline QByteArray finderInfoBytes(const char (&type)[5], const char (&creator)[5])
{
    QByteArray out(type, 4);
    out.append(creator, 4);
    out.append(QByteArray(24, '\0'));
    return out;
}

// An AppleDouble sidecar with a Finder-info entry and a resource-fork entry, in the order macOS
// writes them (Finder info first).
inline QByteArray buildAppleDouble(const QByteArray &finderInfo, const QByteArray &fork)
{
    QByteArray out;
    put32(out, 0x00051607);
    put32(out, 0x00020000);
    out.append("Mac OS X        ");
    put16(out, 2);
    put32(out, 9); put32(out, 50); put32(out, quint32(finderInfo.size()));
    put32(out, 2); put32(out, 50 + quint32(finderInfo.size())); put32(out, quint32(fork.size()));
    out.append(finderInfo).append(fork);
    return out;
}

class MemoryAttributes final : public platform::ExtendedAttributes {
public:
    QHash<QString, QMap<QByteArray, QByteArray>> values;
    int refuseAllWith = 0;        // e.g. EOPNOTSUPP: a volume without attributes
    qsizetype largestValue = -1;  // values larger than this fail with E2BIG
    int setCalls = 0;

    std::optional<QByteArrayList> names(const QString &path, int *error) const override
    {
        if (refuseAllWith) {
            if (error)
                *error = refuseAllWith;
            return std::nullopt;
        }
        return values.value(path).keys();
    }
    std::optional<QByteArray> value(const QString &path, const QByteArray &name, int *error) const override
    {
        const auto file = values.constFind(path);
        if (refuseAllWith || file == values.cend() || !file->contains(name)) {
            if (error)
                *error = refuseAllWith ? refuseAllWith : ENODATA;
            return std::nullopt;
        }
        return file->value(name);
    }
    int setValue(const QString &path, const QByteArray &name, const QByteArray &value) override
    {
        ++setCalls;
        if (refuseAllWith)
            return refuseAllWith;
        if (largestValue >= 0 && value.size() > largestValue)
            return E2BIG;
        values[path][name] = value;
        return 0;
    }
};

} // namespace kestora::test

#pragma once

// The resources of a classic Mac resource fork (or of a `.dfont`, which keeps the same layout in
// its data fork): types, resources by type and id, a resource's bytes. parse() is a pure function
// over bytes, safe on any thread; every offset and count is checked, so hostile bytes give an
// error and never a read past the end.

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <optional>

namespace kestora::platform {

struct ResourceInfo {
    quint32 type = 0;      // four-character code, e.g. hfscode::code("PICT")
    qint16 id = 0;
    std::optional<QByteArray> name; // Mac OS Roman bytes; absent when the resource has no name
    quint8 attributes = 0;
    quint32 dataOffset = 0; // of the length word, from the start of the fork
    quint32 length = 0;     // of the resource's bytes
};

class ResourceMap {
public:
    struct Result;

    // An empty fork (zero bytes) is a map without resources.
    static Result parse(const QByteArray &fork);

    // The types in the order of the type list.
    QList<quint32> types() const;
    // Resources of a type, in the order of its reference list.
    QList<ResourceInfo> resources(quint32 type) const;
    std::optional<ResourceInfo> resource(quint32 type, qint16 id) const;
    // The resource's bytes (checked at parse time, so always within the fork).
    QByteArray data(const ResourceInfo &resource) const;
    std::optional<QByteArray> data(quint32 type, qint16 id) const;

    // The type-list count field as stored: number of types minus one, 0xFFFF for none.
    quint16 rawTypeCount() const { return m_rawTypeCount; }
    bool isEmpty() const { return m_resources.isEmpty(); }
    const QList<ResourceInfo> &allResources() const { return m_resources; }

private:
    QByteArray m_fork;
    QList<quint32> m_types;
    QList<ResourceInfo> m_resources;
    quint16 m_rawTypeCount = 0xFFFF;
};

struct ResourceMap::Result {
    std::optional<ResourceMap> value;
    QString error; // set when value is absent
};

} // namespace kestora::platform

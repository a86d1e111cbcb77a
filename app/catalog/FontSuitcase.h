#pragma once

// The PostScript names a classic font suitcase declares in its 'FOND' (font family) resources:
// the family's base name expanded with the style suffixes of its style-mapping table, one name
// per style the family's fonts come in. All numbers are big-endian; every offset and count is
// the file's word and is checked against the resource's length, so a truncated or hostile
// resource gives no names rather than a read past its end. Pure functions, safe on any thread.

#include "platform/files/ResourceMap.h"

#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <optional>

namespace kestora::catalog {

// One entry of a family's font association table.
struct FondFontEntry {
    qint16 fontSize = 0;
    qint16 styleCode = 0;
    qint16 resourceId = 0;
    friend bool operator==(const FondFontEntry &, const FondFontEntry &) = default;
};

// The association table; nullopt when the resource is too short for it.
std::optional<QList<FondFontEntry>> fondFontEntries(QByteArrayView fond);

// The distinct names of one 'FOND' resource, in order of first appearance. Empty for a resource
// that is truncated, that points outside itself, or whose string table is empty.
QStringList fondPostScriptNames(QByteArrayView fond);

// The distinct names of every 'FOND' resource of a map, in resource order.
QStringList suitcasePostScriptNames(const platform::ResourceMap &resources);

// The resources of a suitcase file: its resource fork (extended attributes or AppleDouble
// sidecar), else its data fork when that is laid out as one (a data-fork suitcase). nullopt when
// it has neither.
std::optional<platform::ResourceMap> suitcaseResources(const QString &path);

} // namespace kestora::catalog

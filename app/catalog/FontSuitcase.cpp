#include "app/catalog/FontSuitcase.h"

#include "app/catalog/CatalogLog.h"
#include "platform/files/BigEndian.h"
#include "platform/files/HFSCode.h"
#include "platform/files/MacFile.h"
#include "platform/files/MacRoman.h"

#include <QFile>
#include <QSet>

#include <algorithm>
#include <limits>

namespace kestora::catalog {
namespace {

namespace be = platform::bigendian;

constexpr quint64 StyleTableOffsetAt = 24;
constexpr quint64 AssociationCountAt = 52;
constexpr quint64 AssociationEntriesAt = 54;
constexpr quint64 AssociationEntrySize = 6;
constexpr quint64 StyleIndexesAt = 10; // within the style-mapping table
constexpr quint64 StyleIndexCount = 48;
constexpr quint64 StringTableAt = 58; // within the style-mapping table

// A Pascal string holds at most 255 characters; a name built longer than that was never a
// font's name, and building it would let a small resource ask for megabytes of text.
constexpr qsizetype MaxNameLength = 255;

bool readSigned16(QByteArrayView bytes, quint64 offset, qint16 *out)
{
    quint16 raw = 0;
    if (!be::read16(bytes, offset, &raw))
        return false;
    *out = qint16(raw);
    return true;
}

template<typename T>
void appendOnce(QList<T> &list, const T &value)
{
    if (!list.contains(value))
        list.append(value);
}

// The length-prefixed strings of the style-mapping table, 1-based as the table counts them.
std::optional<QList<QByteArrayView>> styleStrings(QByteArrayView fond, quint64 tableAt)
{
    qint16 count = 0;
    if (tableAt > quint64(fond.size()) || !readSigned16(fond, tableAt + StringTableAt, &count))
        return std::nullopt;
    QList<QByteArrayView> strings;
    quint64 at = tableAt + StringTableAt + 2;
    for (qint16 i = 0; i < count; ++i) {
        if (!be::fits(fond, at, 1))
            return std::nullopt;
        const auto length = quint8(fond[qsizetype(at)]);
        if (!be::fits(fond, at + 1, length))
            return std::nullopt;
        strings.append(fond.sliced(qsizetype(at + 1), length));
        at += 1 + quint64(length);
    }
    return strings;
}

} // namespace

std::optional<QList<FondFontEntry>> fondFontEntries(QByteArrayView fond)
{
    qint16 lastIndex = 0;
    if (!readSigned16(fond, AssociationCountAt, &lastIndex))
        return std::nullopt;
    // The field holds the count less one; 0xFFFF (-1) is an empty table.
    const int count = int(lastIndex) + 1;
    QList<FondFontEntry> entries;
    for (int i = 0; i < count; ++i) {
        const quint64 at = AssociationEntriesAt + quint64(i) * AssociationEntrySize;
        FondFontEntry entry;
        if (!readSigned16(fond, at, &entry.fontSize) || !readSigned16(fond, at + 2, &entry.styleCode)
            || !readSigned16(fond, at + 4, &entry.resourceId))
            return std::nullopt;
        entries.append(entry);
    }
    return entries;
}

QStringList fondPostScriptNames(QByteArrayView fond)
{
    const std::optional<QList<FondFontEntry>> entries = fondFontEntries(fond);
    quint32 tableAt = 0;
    // Offset 0 would put the style-mapping table over the family record itself: the family has
    // none.
    if (!entries || !be::read32(fond, StyleTableOffsetAt, &tableAt) || tableAt == 0
        || !be::fits(fond, quint64(tableAt) + StyleIndexesAt, StyleIndexCount))
        return {};
    const std::optional<QList<QByteArrayView>> strings = styleStrings(fond, tableAt);
    if (!strings || strings->isEmpty())
        return {};

    // Only styles 0 to 47 have an index; each is looked up once, in order of first appearance.
    bool seenStyle[StyleIndexCount] = {};
    QList<qint8> indexes;
    for (const FondFontEntry &entry : *entries) {
        qCDebug(catalogLog, "CFSwapInt16BigToHost(fontEntry->fontStyleCode) = %i, "
                            "CFSwapInt16BigToHost(fontEntry->fontResourceNumber) = %i",
                int(entry.styleCode), int(entry.resourceId));
        const qint16 style = entry.styleCode;
        if (style < 0 || quint64(style) >= StyleIndexCount || seenStyle[style])
            continue;
        seenStyle[style] = true;
        appendOnce(indexes, qint8(fond[qsizetype(tableAt + StyleIndexesAt + quint64(style))]));
    }

    const qsizetype count = strings->size();
    const QByteArrayView base = strings->first();
    QStringList names;
    const auto collect = [&](const QByteArray &name) {
        // An empty string is no name to look a font up by.
        const QString text = platform::macroman::toString(name);
        if (!text.isEmpty() && !names.contains(text))
            names.append(text);
    };
    if (indexes.isEmpty()) {
        collect(base.toByteArray());
        return names;
    }
    for (qint8 index : indexes) {
        if (index <= 0 || index > count)
            continue;
        QByteArray name = base.toByteArray();
        for (char c : (*strings)[index - 1]) {
            const auto suffix = quint8(c);
            if (suffix > 0 && suffix <= count)
                name.append((*strings)[suffix - 1]);
            if (name.size() > MaxNameLength)
                break;
        }
        if (name.size() <= MaxNameLength)
            collect(name);
    }
    return names;
}

QStringList suitcasePostScriptNames(const platform::ResourceMap &resources)
{
    const QList<platform::ResourceInfo> fonds = resources.resources(platform::hfscode::code("FOND"));
    // Resources as the Resource Manager writes them never share bytes, so together they hold
    // no more than the span from the first one's start to the last one's end. A hostile fork
    // can point thousands of references into one long resource; reading no more than that span
    // keeps the work in step with the fork's size.
    quint64 start = std::numeric_limits<quint64>::max(), end = 0;
    for (const platform::ResourceInfo &info : fonds) {
        start = std::min<quint64>(start, info.dataOffset);
        end = std::max<quint64>(end, quint64(info.dataOffset) + 4 + info.length);
    }
    const quint64 span = end > start ? end - start : 0;
    quint64 read = 0;

    QStringList names;
    QSet<QString> known;
    QSet<quint32> offsets;
    for (const platform::ResourceInfo &info : fonds) {
        // Several references to one resource's bytes name the same family.
        if (offsets.contains(info.dataOffset))
            continue;
        offsets.insert(info.dataOffset);
        read += 4 + quint64(info.length);
        if (read > span) {
            qCWarning(catalogLog, "Suitcase resources overlap; the rest of the suitcase is not read");
            break;
        }
        for (const QString &name : fondPostScriptNames(resources.data(info))) {
            if (!known.contains(name)) {
                known.insert(name);
                names.append(name);
            }
        }
    }
    return names;
}

std::optional<platform::ResourceMap> suitcaseResources(const QString &path)
{
    if (std::optional<platform::ResourceMap> fork = platform::MacFile(path).resourceMap())
        return fork;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > platform::MacFile::MaxSidecarSize)
        return std::nullopt;
    const QByteArray data = file.readAll();
    if (data.isEmpty())
        return std::nullopt;
    return platform::ResourceMap::parse(data).value;
}

} // namespace kestora::catalog

#pragma once

// Reads the XMP packet of a document through the XMP toolkit into the XMP information: a
// QVariantMap keyed by the key texts of XmpInfoKeys.h (strings, numbers, QDateTime, QUrl,
// QStringList, nested QVariantMap, and QVariantList of QVariantMap for the arrays of
// dictionaries). One shared reader serves the application.
//
// Diagnostics go to standard output: "Unable to open " + path when the toolkit cannot open a
// file, "ERROR: " + message for each value the toolkit cannot read (a simple value where an array
// or a struct belongs, and the like): that value alone is left out, and the rest of the packet
// (the fonts, the manifest) is still read. A date that does not convert, also one the toolkit
// cannot parse, only leaves its key out.
//
// Thread safety: infoAtPath may run on several threads at once. invalidateSharedReader (at
// quit) waits for readings in progress before it shuts the toolkit down; readings that start
// later answer nullopt.

#include "inspection/XmpInfoKeys.h"

#include <QDateTime>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <cstdint>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <string_view>

namespace kestora::inspection::xmp {
class XmpMeta;
struct XmpDateRecord;
} // namespace kestora::inspection::xmp

class VDXMPReader {
public:
    // The shared reader, created on first use; nullptr while the toolkit cannot be initialised
    // (the next call tries again). Creation is serialised.
    static std::shared_ptr<VDXMPReader> sharedReader();
    // Forgets the shared reader and shuts the toolkit down once readings in progress are done.
    static void invalidateSharedReader();
    // The display title of an XMP information key: the key text through the string table.
    static QString localizedTitleForKey(const QString &key);

    // A reader of its own (initialises the toolkit); nullptr when that fails, after logging
    // "Unable to initialize document meta parser".
    static std::unique_ptr<VDXMPReader> create();
    ~VDXMPReader();
    VDXMPReader(const VDXMPReader &) = delete;
    VDXMPReader &operator=(const VDXMPReader &) = delete;

    // The XMP information of a file. Nullopt for an empty path, a path (tilde expanded) where
    // nothing is, a folder or another non-regular file, and after the reader was shut down. An
    // empty map when the toolkit cannot open the file or it holds no packet.
    std::optional<QVariantMap> infoAtPath(const QString &path) const;
    // The XMP information of a serialized packet; nullopt when it does not parse.
    std::optional<QVariantMap> infoFromPacket(std::string_view packet) const;
    // The XMP information of a metadata object.
    QVariantMap infoFromXMP(const kestora::inspection::xmp::XmpMeta &meta) const;

    // The instant of a toolkit date; nullopt unless it has a full date, a time with seconds
    // (not a whole minute), a zone and no fraction of a second.
    static std::optional<QDateTime> dateFromXMPDate(const kestora::inspection::xmp::XmpDateRecord &date);
    // The font name without its subset tag: the text after the first six capitals A-Z and "+",
    // up to the end of that line ("ABCDEF+Helvetica" gives "Helvetica"); unchanged without one.
    static QString _cleanedEmbeddedFontName(const QString &name);

    // Remembered XMP information, keyed by path, size and modification time, so that the scan,
    // the previews and the info loaders reading one file ask the toolkit once. On by default.
    void setCacheEnabled(bool enabled);
    void clearCache();

    // Shuts the toolkit down after readings in progress; later readings answer nullopt.
    void shutDown();

private:
    VDXMPReader();
    std::optional<QVariantMap> readFile(const QString &expandedPath) const;

    mutable std::shared_mutex m_lifeLock; // shared while reading, exclusive to shut down
    bool m_alive = true;
    struct Cache;
    std::unique_ptr<Cache> m_cache;
};

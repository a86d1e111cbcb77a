/*
 * Extracts a fixed set of XMP properties from a file, a packet or an already parsed XmpMeta into
 * nested QVariant maps. All three entries hold the life lock shared and end in readInfo, which
 * goes through PacketReads so that a bad property costs only itself. File results also pass
 * through a small cache keyed by path and checked against the file's stat data. The toolkit must
 * be initialised by create() before any read, and shutDown() takes the same lock exclusively, so
 * it waits for running reads before terminating the toolkit. After that the reader object still
 * exists but answers without data.
 */
#include "inspection/VDXMPReader.h"

#include "inspection/XmpConversions.h"
#include "inspection/XmpToolkit.h"
#include "platform/core/Localization.h"
#include "platform/core/Paths.h"

#include <QFile>
#include <QHash>
#include <QTimeZone>

#include <cstdio>
#include <mutex>
#include <sys/stat.h>

using namespace kestora::inspection::xmp;


namespace {

// The toolkit's strings are taken as UTF-8, which is what fromStdString decodes.
QString qs(const std::string &text)
{
    return QString::fromStdString(text);
}

// Like its siblings below, adds no key for an absent value, so contains() tells whether the packet
// had it. A present but empty string is still stored.
void putString(QVariantMap &map, const QString &key, const std::optional<std::string> &value)
{
    if (value)
        map.insert(key, qs(*value));
}

// The explicit type fixes what the QVariant holds, so a reader that checks its type finds an int
// here, a float from putFloat and a bool from putBool.
void putInt(QVariantMap &map, const QString &key, const std::optional<std::string> &value)
{
    if (value)
        map.insert(key, QVariant::fromValue<int>(xmpInt(*value)));
}

void putFloat(QVariantMap &map, const QString &key, const std::optional<std::string> &value)
{
    if (value)
        map.insert(key, QVariant::fromValue<float>(xmpFloat(*value)));
}

void putBool(QVariantMap &map, const QString &key, const std::optional<std::string> &value)
{
    if (value)
        map.insert(key, QVariant::fromValue<bool>(xmpBool(*value)));
}

void putList(QVariantMap &map, const QString &key, const QVariantList &list)
{
    if (!list.isEmpty())
        map.insert(key, list);
}

// A date that the toolkit cannot parse, or that does not convert, only leaves its key out: the
// fonts and the manifest are read after the dates and must not be lost to one.
void putDate(QVariantMap &map, const QString &key, const XmpMeta &xmp, const char *name)
{
    // Goes to XmpMeta directly, past PacketReads: a bad date prints no "ERROR: " line and does not
    // count as a failed read, so the result can still be cached.
    try {
        if (const auto record = xmp.propertyDate(kNsXmp, name)) {
            if (const auto date = VDXMPReader::dateFromXMPDate(*record))
                map.insert(key, *date);
        }
    } catch (const XmpError &) {
    }
}

void writeLine(const std::string &line)
{
    // Written by length, so a NUL byte within the text does not cut the line short. The flush
    // makes it appear at once even when stdout is a pipe or a file.
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
}

// The reads of one packet. A toolkit error in one read (a simple value where an array or a
// struct belongs, and the like) is reported with its "ERROR: " line and makes only that value
// absent, so that one malformed property does not cost the fonts and the manifest read after it.
class PacketReads {
public:
    // Keeps a reference only, so the XmpMeta must outlive this object.
    explicit PacketReads(const XmpMeta &xmp) : m_xmp(xmp) {}

    std::optional<std::string> property(const char *ns, const std::string &path) const
    {
        return guarded([&] { return m_xmp.property(ns, path); }, std::optional<std::string>());
    }
    std::optional<std::string> arrayItem(const char *ns, const std::string &arrayPath, int index) const
    {
        return guarded([&] { return m_xmp.arrayItem(ns, arrayPath, index); }, std::optional<std::string>());
    }
    std::optional<std::string> structField(const char *ns, const std::string &structPath, const char *fieldNs,
                                           const std::string &fieldName) const
    {
        return guarded([&] { return m_xmp.structField(ns, structPath, fieldNs, fieldName); },
                       std::optional<std::string>());
    }
    int countArrayItems(const char *ns, const std::string &arrayPath) const
    {
        // A count that fails reads as 0, so the loops over that array simply do not run.
        return guarded([&] { return m_xmp.countArrayItems(ns, arrayPath); }, 0);
    }
    const XmpMeta &meta() const { return m_xmp; }
    // Whether any read failed.
    bool failed() const { return m_failed; }

private:
    // Value is deduced from the fallback, and the result of read() is converted to it. Only
    // XmpError is caught; any other exception, such as a failed allocation, passes through to the
    // caller.
    template <typename Read, typename Value>
    Value guarded(const Read &read, Value absent) const
    {
        try {
            return read();
        } catch (const XmpError &error) {
            writeLine(std::string("ERROR: ") + error.what() + "\n");
            m_failed = true;
            return absent;
        }
    }

    const XmpMeta &m_xmp;
    // Mutable because the reads are const. It is never reset, so one failure marks the whole
    // packet as incomplete.
    mutable bool m_failed = false;
};

// The items of a struct array, each read by read(map, itemPath) into a map of its own; items
// that give nothing are left out. Every array of the packet is walked this way.
template <typename Read>
QVariantList readStructArray(const PacketReads &xmp, const char *ns, const std::string &arrayPath, Read read)
{
    QVariantList items;
    // XMP array items are numbered from 1, and the count is fetched once before the walk.
    for (int i = 1, n = xmp.countArrayItems(ns, arrayPath); i <= n; ++i) {
        QVariantMap item;
        read(item, XmpMeta::composeArrayItemPath(arrayPath, i));
        // Skipped items close the gap: if item 2 of 3 is empty, item 3 lands at index 1 of the
        // list, so list positions are not packet positions.
        if (!item.isEmpty())
            items.append(item);
    }
    return items;
}

// The colorant items of one colorant array (in the xmpTPg tree).
QVariantList readColorants(const PacketReads &xmp, const std::string &arrayPath)
{
    return readStructArray(xmp, kNsXmpTPg, arrayPath, [&](QVariantMap &colorant, const std::string &item) {
        // Two namespaces are at work: the path to the item resolves from its root in kNsXmpTPg,
        // while the fields inside the item belong to kNsXmpG.
        const auto field = [&](const char *name) { return xmp.structField(kNsXmpTPg, item, kNsXmpG, name); };
        putString(colorant, VDXMPSwatchNameKey, field("swatchName"));
        const std::optional<std::string> mode = field("mode");
        putString(colorant, VDXMPColorantModeKey, mode);
        putString(colorant, VDXMPColorantTypeKey, field("type"));
        putFloat(colorant, VDXMPColorantTintKey, field("tint"));
        // Upper-cased for the comparison only, so "cmyk" selects the CMYK fields while the map
        // keeps the spelling of the file. With an absent or unknown mode the colorant has just the
        // common fields read above.
        const QString upperMode = mode ? qs(*mode).toUpper() : QString();
        if (upperMode == QLatin1String("GRAY")) {
            putInt(colorant, VDXMPColorantGrayKey, field("gray"));
        } else if (upperMode == QLatin1String("RGB")) {
            putInt(colorant, VDXMPColorantRedKey, field("red"));
            putInt(colorant, VDXMPColorantGreenKey, field("green"));
            putInt(colorant, VDXMPColorantBlueKey, field("blue"));
        } else if (upperMode == QLatin1String("CMYK")) {
            // Kept as floats, unlike the integer gray and RGB values, so a fraction such as 12.5
            // survives.
            putFloat(colorant, VDXMPColorantCyanKey, field("cyan"));
            putFloat(colorant, VDXMPColorantMagentaKey, field("magenta"));
            putFloat(colorant, VDXMPColorantYellowKey, field("yellow"));
            putFloat(colorant, VDXMPColorantBlackKey, field("black"));
        } else if (upperMode == QLatin1String("LAB")) {
            putFloat(colorant, VDXMPColorantLKey, field("L"));
            putInt(colorant, VDXMPColorantAKey, field("A"));
            putInt(colorant, VDXMPColorantBKey, field("B"));
        }
    });
}

// Fills info in the toolkit's reading order; a value the toolkit cannot read is left out.
void readInfo(const PacketReads &xmp, QVariantMap &info)
{
    putString(info, VDXMPFormatKey, xmp.property(kNsDc, "format"));
    putString(info, VDXMPCreatorToolKey, xmp.property(kNsXmp, "CreatorTool"));
    putDate(info, VDXMPCreateDateKey, xmp.meta(), "CreateDate");
    putDate(info, VDXMPModifyDateKey, xmp.meta(), "ModifyDate");
    putDate(info, VDXMPMetadataDateKey, xmp.meta(), "MetadataDate");

    // The item path starts in kNsXmp, where the array lives, and the fields are looked up in
    // kNsXmpGImg. The page reader below mixes a third namespace in for the page number.
    const auto readThumbnail = [&](QVariantMap &thumbnail, const std::string &item) {
        putInt(thumbnail, VDXMPThumbnailWidthKey, xmp.structField(kNsXmp, item, kNsXmpGImg, "width"));
        putInt(thumbnail, VDXMPThumbnailHeightKey, xmp.structField(kNsXmp, item, kNsXmpGImg, "height"));
        putString(thumbnail, VDXMPThumbnailFormatKey, xmp.structField(kNsXmp, item, kNsXmpGImg, "format"));
        putString(thumbnail, VDXMPThumbnailImageKey, xmp.structField(kNsXmp, item, kNsXmpGImg, "image"));
    };
    putList(info, VDXMPThumbnailsKey, readStructArray(xmp, kNsXmp, "Thumbnails", readThumbnail));

    const auto readPage = [&](QVariantMap &page, const std::string &item) {
        putInt(page, VDXMPPageNumberKey, xmp.structField(kNsXmp, item, kNsXmpTPg, "PageNumber"));
        putInt(page, VDXMPPageWidthKey, xmp.structField(kNsXmp, item, kNsXmpGImg, "width"));
        putInt(page, VDXMPPageHeightKey, xmp.structField(kNsXmp, item, kNsXmpGImg, "height"));
        putString(page, VDXMPPageFormatKey, xmp.structField(kNsXmp, item, kNsXmpGImg, "format"));
        putString(page, VDXMPPageImageKey, xmp.structField(kNsXmp, item, kNsXmpGImg, "image"));
    };
    putList(info, VDXMPPageInfoKey, readStructArray(xmp, kNsXmp, "PageInfo", readPage));

    putInt(info, VDXMPNPagesKey, xmp.property(kNsXmpTPg, "NPages"));
    // Collected in a map of its own and inserted only when something was found, so whoever finds
    // the page size key also finds at least one of its parts.
    QVariantMap pageSize;
    putFloat(pageSize, VDXMPMaxPageSizeWidthKey, xmp.structField(kNsXmpTPg, "MaxPageSize", kNsStDim, "w"));
    putFloat(pageSize, VDXMPMaxPageSizeHeightKey, xmp.structField(kNsXmpTPg, "MaxPageSize", kNsStDim, "h"));
    putString(pageSize, VDXMPMaxPageSizeUnitKey, xmp.structField(kNsXmpTPg, "MaxPageSize", kNsStDim, "unit"));
    if (!pageSize.isEmpty())
        info.insert(VDXMPMaxPageSizeKey, pageSize);

    const auto readFont = [&](QVariantMap &font, const std::string &item) {
        const auto field = [&](const char *name) { return xmp.structField(kNsXmpTPg, item, kNsStFnt, name); };
        putBool(font, VDXMPFontCompositeKey, field("composite"));
        putString(font, VDXMPFontFaceKey, field("fontFace"));
        // The two names are not passed to putString because an embedded subset's tag has to come
        // off first: "ABCDEF+Helvetica" is stored as "Helvetica". The face and file names are
        // stored as read.
        if (const auto family = field("fontFamily"))
            font.insert(VDXMPFontFamilyKey, VDXMPReader::_cleanedEmbeddedFontName(qs(*family)));
        if (const auto name = field("fontName"))
            font.insert(VDXMPFontNameKey, VDXMPReader::_cleanedEmbeddedFontName(qs(*name)));
        putString(font, VDXMPFontFileNameKey, field("fontFileName"));
        putString(font, VDXMPFontTypeKey, field("fontType"));
        putString(font, VDXMPFontVersionStringKey, field("versionString"));
    };
    putList(info, VDXMPFontsKey, readStructArray(xmp, kNsXmpTPg, "Fonts", readFont));

    // The items are plain strings, not structs, so this array is walked here and not by
    // readStructArray. An item that cannot be read is skipped.
    QStringList plateNames;
    for (int i = 1, n = xmp.countArrayItems(kNsXmpTPg, "PlateNames"); i <= n; ++i) {
        if (const auto name = xmp.arrayItem(kNsXmpTPg, "PlateNames", i))
            plateNames.append(qs(*name));
    }
    if (!plateNames.isEmpty())
        info.insert(VDXMPPlateNamesKey, plateNames);

    // Group k = 0 stands for the top-level colorants. The group's colorant items are read in the
    // xmpTPg tree where the groups are: read in the xmpG schema their root would not resolve.
    QVariantList groups;
    const int groupCount = xmp.countArrayItems(kNsXmpTPg, "SwatchGroups");
    // The upper bound is inclusive, so with no groups at all the loop still runs once, for the
    // top-level colorants. With 2 groups it runs for 0, 1 and 2, and 1 and 2 are the toolkit's own
    // item numbers.
    for (int k = 0; k <= groupCount; ++k) {
        if (k == 0) {
            putList(info, VDXMPColorantsKey, readColorants(xmp, "Colorants"));
            continue;
        }
        const std::string group = XmpMeta::composeArrayItemPath("SwatchGroups", k);
        QVariantMap groupInfo;
        putString(groupInfo, VDXMPSwatchGroupNameKey, xmp.structField(kNsXmpTPg, group, kNsXmpG, "groupName"));
        putInt(groupInfo, VDXMPSwatchGroupTypeKey, xmp.structField(kNsXmpTPg, group, kNsXmpG, "groupType"));
        // The path is nested, of the form group item, then its Colorants field, and readColorants
        // appends its own item number to that.
        putList(groupInfo, VDXMPColorantsKey,
                readColorants(xmp, XmpMeta::composeStructFieldPath(group, kNsXmpG, "Colorants")));
        if (!groupInfo.isEmpty())
            groups.append(groupInfo);
    }
    putList(info, VDXMPSwatchGroupsKey, groups);

    const auto readManifestEntry = [&](QVariantMap &entry, const std::string &item) {
        // The link form decides which fields of the reference are read. Any other form, or none,
        // leaves the entry with at most its link form and the placed resolution.
        const std::optional<std::string> linkForm = xmp.structField(kNsXmpMM, item, kNsStMfs, "linkForm");
        putString(entry, VDXMPManifestLinkFormKey, linkForm);
        // Only composes the path; nothing is looked up until one of the branches uses it.
        const std::string reference = XmpMeta::composeStructFieldPath(item, kNsStMfs, "reference");
        if (linkForm && *linkForm == "EmbedByReference") {
            putString(entry, VDXMPManifestFilePathKey, xmp.structField(kNsXmpMM, reference, kNsStRef, "filePath"));
            putString(entry, VDXMPManifestInstanceIDKey, xmp.structField(kNsXmpMM, reference, kNsStRef, "instanceID"));
            putString(entry, VDXMPManifestDocumentIDKey, xmp.structField(kNsXmpMM, reference, kNsStRef, "documentID"));
        } else if (linkForm && *linkForm == "ReferenceStream") {
            if (const auto text = xmp.structField(kNsXmpMM, reference, kNsStRef, "lastURL")) {
                // Text that does not convert to a URL leaves out both the URL and the file path.
                if (const auto url = xmpURL(*text)) {
                    entry.insert(VDXMPManifestLastURLKey, *url);
                    // Only a file (or relative) URL names a file here; the path of an http URL
                    // would be taken for a local one.
                    if (const auto path = xmpFilePathFromURL(*url))
                        entry.insert(VDXMPManifestFilePathKey, *path);
                }
            }
        }
        // Read for each link form, since these fields sit on the manifest item itself and not on
        // its reference.
        putFloat(entry, VDXMPManifestPlacedXResolutionKey, xmp.structField(kNsXmpMM, item, kNsXmpMM, "placedXResolution"));
        putFloat(entry, VDXMPManifestPlacedYResolutionKey, xmp.structField(kNsXmpMM, item, kNsXmpMM, "placedYResolution"));
        putString(entry, VDXMPManifestPlacedResolutionUnitKey,
                  xmp.structField(kNsXmpMM, item, kNsXmpMM, "placedResolutionUnit"));
    };
    putList(info, VDXMPManifestKey, readStructArray(xmp, kNsXmpMM, "Manifest", readManifestEntry));
}

// Reads info; false when a value was left out for a toolkit error (each reported with its
// "ERROR: " line).
bool readInfoReporting(const XmpMeta &xmp, QVariantMap &info)
{
    const PacketReads reads(xmp);
    readInfo(reads, info);
    return !reads.failed();
}

// The shared reader. Its holder is never destroyed, so that the toolkit is not shut down from
// exit handlers in an order nobody controls; the application invalidates it at quit.
std::mutex g_sharedLock;
// Returns a reference to the slot, so g_sharedLock must be held for as long as the result is used.
std::shared_ptr<VDXMPReader> &sharedSlot()
{
    static auto *slot = new std::shared_ptr<VDXMPReader>;
    return *slot;
}

// What identifies one state of a file for the cache.
struct FileStamp {
    qint64 size = 0;
    qint64 modifiedNs = 0;
    qint64 changedNs = 0;
    quint64 inode = 0;
    quint64 device = 0;
    bool operator==(const FileStamp &) const = default;
};

// Only Regular comes with a filled stamp; for the other two kinds the caller's stamp is left
// untouched.
enum class PathKind { Missing, Regular, Other };

PathKind statPath(const QString &path, FileStamp *stamp)
{
    struct stat info {};
    // stat follows symbolic links, so a link to a regular file counts as regular. Every failure is
    // reported as Missing, a directory without search permission included.
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return PathKind::Missing;
    if (!S_ISREG(info.st_mode))
        return PathKind::Other;
    stamp->size = static_cast<qint64>(info.st_size);
    // The cast comes before the multiplication so that it is done in 64 bits: 1,700,000,000
    // seconds become 1.7e18 nanoseconds, below the limit of about 9.2e18.
    stamp->modifiedNs = static_cast<qint64>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    stamp->changedNs = static_cast<qint64>(info.st_ctim.tv_sec) * 1000000000 + info.st_ctim.tv_nsec;
    stamp->inode = static_cast<quint64>(info.st_ino);
    stamp->device = static_cast<quint64>(info.st_dev);
    return PathKind::Regular;
}

constexpr qsizetype kCacheCapacity = 32;

} // namespace

// A least-recently-used store with its own mutex, needed because several reads may hold the
// reader's life lock shared at the same moment.
struct VDXMPReader::Cache {
    struct Entry {
        FileStamp stamp;
        QVariantMap info;
        quint64 lastUse = 0;
    };
    std::mutex mutex;
    bool enabled = true;
    // A counter raised on each hit and each store, not a time of day. The entry with the smallest
    // lastUse is the one unused for longest.
    quint64 clock = 0;
    QHash<QString, Entry> entries;

    std::optional<QVariantMap> find(const QString &path, const FileStamp &stamp)
    {
        std::lock_guard lock(mutex);
        if (!enabled)
            return std::nullopt;
        const auto it = entries.find(path);
        // An entry with an outdated stamp is only ignored here; it stays until a store for the
        // same path replaces it or it is evicted.
        if (it == entries.end() || !(it->stamp == stamp))
            return std::nullopt;
        it->lastUse = ++clock;
        // The copy is made while the mutex is held, so another thread may replace or erase the
        // entry right afterwards.
        return it->info;
    }

    void store(const QString &path, const FileStamp &stamp, const QVariantMap &info)
    {
        std::lock_guard lock(mutex);
        if (!enabled)
            return;
        // Replacing a known path needs no room, so only a new path evicts. With 32 entries held,
        // the 33rd path removes one and the size stays at 32.
        if (!entries.contains(path) && entries.size() >= kCacheCapacity) {
            auto oldest = entries.begin();
            for (auto it = entries.begin(); it != entries.end(); ++it) {
                if (it->lastUse < oldest->lastUse)
                    oldest = it;
            }
            entries.erase(oldest);
        }
        entries.insert(path, Entry{stamp, info, ++clock});
    }
};

std::shared_ptr<VDXMPReader> VDXMPReader::sharedReader()
{
    std::lock_guard lock(g_sharedLock);
    std::shared_ptr<VDXMPReader> &slot = sharedSlot();
    // A failed creation leaves the slot empty, so the result can be null and the next call tries
    // again. After an invalidation the next call likewise builds a new reader.
    if (!slot) {
        if (std::unique_ptr<VDXMPReader> reader = create())
            slot = std::move(reader);
    }
    return slot;
}

void VDXMPReader::invalidateSharedReader()
{
    std::shared_ptr<VDXMPReader> reader;
    {
        std::lock_guard lock(g_sharedLock);
        // Only the swap happens under the lock. shutDown() can wait long for running reads, and
        // doing it inside would block each caller of sharedReader() for that time.
        reader.swap(sharedSlot());
    }
    // Others may still hold the same reader, so releasing this pointer might not destroy it; the
    // explicit call ends the toolkit use regardless.
    if (reader)
        reader->shutDown();
}

QString VDXMPReader::localizedTitleForKey(const QString &key)
{
    return kestora::platform::localizedString(key);
}

std::unique_ptr<VDXMPReader> VDXMPReader::create()
{
    // The toolkit initialises its metadata and file layers in one call, so a failure cannot be
    // told apart: it is reported as the first layer's.
    if (!XmpToolkit::initialize()) {
        qWarning("Unable to initialize document meta parser");
        return nullptr;
    }
    // From here the object owns the successful initialisation, and its shutDown() makes the
    // matching terminate() call.
    return std::unique_ptr<VDXMPReader>(new VDXMPReader());
}

VDXMPReader::VDXMPReader() : m_cache(std::make_unique<Cache>()) {}

VDXMPReader::~VDXMPReader()
{
    shutDown();
}

void VDXMPReader::shutDown()
{
    // The exclusive lock is granted only once no read holds it shared, so the toolkit is not
    // terminated under an open file or a packet being read.
    std::unique_lock lock(m_lifeLock);
    // Makes a repeated call harmless: an invalidated reader is shut down once explicitly and again
    // by its destructor, but terminate() runs once.
    if (!m_alive)
        return;
    m_alive = false;
    XmpToolkit::terminate();
}

void VDXMPReader::setCacheEnabled(bool enabled)
{
    // find() and store() test the flag under this same mutex, so a read already in progress cannot
    // put an entry back after the clearing.
    std::lock_guard lock(m_cache->mutex);
    m_cache->enabled = enabled;
    if (!enabled)
        m_cache->entries.clear();
}

void VDXMPReader::clearCache()
{
    std::lock_guard lock(m_cache->mutex);
    m_cache->entries.clear();
}

std::optional<QVariantMap> VDXMPReader::infoAtPath(const QString &path) const
{
    // nullopt means that no read was attempted: an empty path, no regular file, or a reader
    // already shut down. A file that was tried but could not be opened or parsed gives a map,
    // possibly empty.
    if (path.isEmpty())
        return std::nullopt;
    const QString expanded = kestora::platform::paths::stringByExpandingTildeInPath(path);
    // Taken before the file is opened, so that a change during the read shows up as a difference
    // at the end.
    FileStamp stamp;
    // Anything but a regular file is refused: the toolkit would block reading a pipe or device.
    if (statPath(expanded, &stamp) != PathKind::Regular)
        return std::nullopt;

    // Held until return. The file and metadata objects are declared after it and so are destroyed
    // before it is released, while the toolkit is still running.
    std::shared_lock lock(m_lifeLock);
    if (!m_alive)
        return std::nullopt;
    // Keyed by the expanded path, so "~/a.pdf" and its full spelling share one entry.
    if (auto cached = m_cache->find(expanded, stamp))
        return cached;

    const std::string nativePath = QFile::encodeName(expanded).toStdString();
    auto file = std::make_unique<XmpFile>();
    // The first attempt relies on a handler that knows the format. Should that fail, a new XmpFile
    // tries again by scanning the bytes for a packet, which needs no knowledge of the format.
    if (!file->open(nativePath, XmpFile::kOpenRead | XmpFile::kOpenOnlyXmp | XmpFile::kOpenUseSmartHandler)) {
        file = std::make_unique<XmpFile>();
        if (!file->open(nativePath, XmpFile::kOpenRead | XmpFile::kOpenUsePacketScanning)) {
            writeLine("Unable to open " + std::string(expanded.toUtf8().constData()) + "\n");
            // Returns before the store below, so a failed open is not remembered and the next call
            // tries the file again.
            return QVariantMap();
        }
    }

    // Declared outside the try block so that it can be returned after an error caught below.
    QVariantMap info;
    bool complete = false;
    try {
        XmpMeta xmp;
        file->getXmp(xmp);
        // The file is closed before the values are extracted, as xmp holds all that is needed from
        // here on.
        file->close();
        file.reset();
        complete = readInfoReporting(xmp, info);
    } catch (const XmpError &error) {
        writeLine(std::string("ERROR: ") + error.what() + "\n");
    }
    // A file that changed while it was read keeps nothing in the cache.
    FileStamp after;
    // An incomplete result is returned but not stored, so its errors are reported again at the
    // next read.
    if (complete && statPath(expanded, &after) == PathKind::Regular && after == stamp)
        m_cache->store(expanded, stamp, info);
    return info;
}

std::optional<QVariantMap> VDXMPReader::infoFromPacket(std::string_view packet) const
{
    std::shared_lock lock(m_lifeLock);
    if (!m_alive)
        return std::nullopt;
    // The life check has to come first, as parsing already uses the toolkit.
    std::optional<XmpMeta> xmp = XmpMeta::fromPacket(packet);
    if (!xmp)
        return std::nullopt;
    QVariantMap info;
    // The result is ignored because nothing is cached here; values that failed are simply absent
    // from the map.
    readInfoReporting(*xmp, info);
    return info;
}

QVariantMap VDXMPReader::infoFromXMP(const XmpMeta &meta) const
{
    std::shared_lock lock(m_lifeLock);
    QVariantMap info;
    // A reader that is shut down gives an empty map here, not nullopt as for a packet, so the two
    // cases look alike to the caller.
    if (m_alive)
        readInfoReporting(meta, info);
    return info;
}

std::optional<QDateTime> VDXMPReader::dateFromXMPDate(const XmpDateRecord &date)
{
    // The toolkit's date text must have the form yyyy-MM-ddTHH:mm:ss and a zone: it writes no
    // seconds at a whole minute and a fraction when there are nanoseconds, and such texts do
    // not convert.
    if (!date.hasDate || !date.hasTime || !date.hasTimeZone)
        return std::nullopt;
    // So 10:30:05 converts, while 10:30:00 gives nullopt.
    if (date.nanoSecond != 0 || date.second == 0)
        return std::nullopt;
    if (date.year < 1 || date.year > 9999 || date.tzHour < 0 || date.tzHour > 23 || date.tzMinute < 0
        || date.tzMinute > 59)
        return std::nullopt;
    // The ranges above do not cover the calendar: 30 February, or a second of 60, is caught by
    // isValid() below.
    const QDate day(date.year, date.month, date.day);
    const QTime time(date.hour, date.minute, date.second);
    if (!day.isValid() || !time.isValid())
        return std::nullopt;
    // The sign applies to hours and minutes together. Sign 1 with 5 hours and 30 minutes gives
    // 19800 seconds, so 12:00:05 there becomes 06:30:05 UTC.
    const int offset = date.tzSign * (date.tzHour * 3600 + date.tzMinute * 60);
    return QDateTime(day, time, Qt::OffsetFromUTC, offset).toUTC();
}

QString VDXMPReader::_cleanedEmbeddedFontName(const QString &name)
{
    // ASCII capitals only; isUpper() would also accept letters such as "É", which a subset tag
    // does not use.
    const auto isCapital = [](QChar c) { return c >= QLatin1Char('A') && c <= QLatin1Char('Z'); };
    const qsizetype n = name.size();
    // Looks for six capitals and a plus sign at any position, and the leftmost match wins. The
    // bound keeps i + 6 inside the string, so names shorter than seven characters are returned
    // unchanged.
    for (qsizetype i = 0; i + 6 < n; ++i) {
        // The plus sign is tested first, so the six letters are compared only where a tag could
        // end.
        bool tag = name.at(i + 6) == QLatin1Char('+');
        for (qsizetype k = 0; tag && k < 6; ++k)
            tag = isCapital(name.at(i + k));
        if (!tag)
            continue;
        // The rest of the line: a regular expression's "." stops at any line terminator.
        qsizetype end = i + 7;
        while (end < n) {
            const char16_t c = name.at(end).unicode();
            if (c == u'\n' || c == u'\v' || c == u'\f' || c == u'\r' || c == 0x85 || c == 0x2028 || c == 0x2029)
                break;
            ++end;
        }
        // Text before the tag is dropped as well: "XABCDEF+Arial" matches at index 1 and gives
        // "Arial". A name that is nothing but a tag, "ABCDEF+", gives an empty string.
        return name.mid(i + 7, end - (i + 7));
    }
    return name;
}

/*
 * Decides how a document's fonts and images are found, then collects them into lists without
 * duplicates. The creator tool named in the file's XMP picks one of three routes: refuse with a
 * panel, take the lists from the XMP information, or scan the file's own text by its first bytes.
 * Each route ends in the same two add functions, which look up a font's file and kind and post a
 * message for a new entry. Outside work goes through a replaceable set of service functions, held
 * process-wide behind a mutex as the panel presenter is. Callers copy the shared pointer out under
 * the lock and work without it, so a replacement cannot destroy what is in use.
 */
#include "inspection/VDDocumentScanner.h"

#include "inspection/ByteScanner.h"
#include "inspection/CompatibilityPanelHook.h"
#include "inspection/FontLookups.h"
#include "inspection/PostScriptScanner.h"
#include "inspection/ScanContext.h"
#include "inspection/ScannerRoutes.h"
#include "inspection/VDXMPReader.h"
#include "platform/core/Defaults.h"
#include "platform/core/Localization.h"
#include "platform/core/MainThread.h"
#include "platform/core/NotificationCenter.h"
#include "platform/fonts/FontRegistry.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <system_error>
#include <utility>

namespace kestora::inspection {

namespace {

// The texts of the found-item messages (the English text is the string-table key).
const char *const kFoundFontMessage = QT_TRANSLATE_NOOP("Kestora", "Found font: %@");
const char *const kFoundImageMessage = QT_TRANSLATE_NOOP("Kestora", "Found image: %@");

constexpr std::string_view kPDFMarker = "%PDF-";
constexpr std::string_view kPostScriptMarker = "%!PS-";
// Four bytes, one fewer than the text markers, so a five-byte read covers all three.
constexpr std::string_view kDOSEPSMagic = "\xC5\xD0\xD3\xC6";
constexpr std::uint64_t kSecondMarkerOffset = 32;

// --- Font activation ---------------------------------------------------------------------------

// Stands in for asking the system for a font by name, which lets a font manager activate it:
// here a font counts as activated once it lies in a font folder, so the registry reads its
// folders again when they changed since it last did. The first request for a registry rescans
// at once (the registry may be older than the fonts installed since).
class MissingFontActivation {
public:
    // Called when a font look-up came back empty. It takes no name: a rescan covers every folder,
    // so one call serves all missing fonts, and later calls cost only a read of the folder times
    // until something changes.
    void activate()
    {
        const std::shared_ptr<platform::FontRegistry> registry = platform::FontRegistry::shared();
        if (!registry)
            return;
        // Held through the rescan, so a second thread missing a font waits here, then finds the
        // new state remembered and does not rescan again.
        std::lock_guard lock(m_mutex);
        // An expired weak pointer locks to null and so differs from the live registry. A replaced
        // registry is therefore rescanned even if it happens to sit at the old one's address.
        if (m_registry.lock() != registry) {
            registry->rescan();
            remember(registry);
            return;
        }
        if (registry->generation() != m_generation) {
            // Rebuilt by someone else (the folder watcher) since: as fresh as a rescan.
            remember(registry);
            return;
        }
        // The stored times are compared as a whole map, so a folder added to or dropped from the
        // registry's list triggers a rescan just as a changed time does.
        if (folderTimes(*registry) != m_folderTimes) {
            registry->rescan();
            remember(registry);
        }
    }

private:
    using FolderTimes = std::map<QString, std::filesystem::file_time_type>;

    // A folder's write time moves when an entry directly in it is added, removed or renamed, but
    // not when an existing file is rewritten in place.
    static FolderTimes folderTimes(const platform::FontRegistry &registry)
    {
        FolderTimes times;
        for (const QString &folder : registry.fontDirectories()) {
            std::error_code error;
            const auto time = std::filesystem::last_write_time(QFile::encodeName(folder).toStdString(), error);
            // A folder that cannot be read gets the earliest possible time instead of being left
            // out. It compares equal from call to call while it stays unreadable, and differs,
            // causing one rescan, once it appears.
            times.emplace(folder, error ? std::filesystem::file_time_type::min() : time);
        }
        return times;
    }

    // Must run with m_mutex held and after any rescan, so that the generation and times stored are
    // those of the fresh state. Stored before it, they would look out of date at the next call and
    // cause a needless rescan.
    void remember(const std::shared_ptr<platform::FontRegistry> &registry)
    {
        m_registry = registry;
        m_generation = registry->generation();
        m_folderTimes = folderTimes(*registry);
    }

    std::mutex m_mutex;
    // Weak, so that remembering a registry does not keep it alive after its owner lets go.
    std::weak_ptr<platform::FontRegistry> m_registry;
    std::uint64_t m_generation = 0;
    FolderTimes m_folderTimes;
};

MissingFontActivation &missingFontActivation()
{
    static MissingFontActivation activation;
    return activation;
}

// --- Services ----------------------------------------------------------------------------------

struct ServicesState {
    std::mutex mutex;
    // Null means that nothing is installed and the standard set applies.
    std::shared_ptr<const ScannerServices> installed;
};

ServicesState &servicesState()
{
    static ServicesState state;
    return state;
}

// Built once, at first use, and kept for the life of the process, so handing out a reference is
// enough.
const std::shared_ptr<const ScannerServices> &standardServices()
{
    static const std::shared_ptr<const ScannerServices> standard =
        std::make_shared<const ScannerServices>(ScannerServices::standard());
    return standard;
}

// Calling an empty std::function throws, so a service left unset answers like a look-up that found
// nothing.
QString lookUp(const std::function<QString(const QString &)> &lookup, const QString &name)
{
    return lookup ? lookup(name) : QString();
}

platform::Defaults &defaultsOf(const ScannerServices &services)
{
    return services.defaults ? *services.defaults : platform::Defaults::standard();
}

// A default's boolean; the registered value applies when nothing is registered or stored.
bool boolDefault(const ScannerServices &services, const QString &key, bool registered)
{
    // An invalid value means the key is unknown, which is different from a stored false: only the
    // former falls back to the given value.
    const QVariant value = defaultsOf(services).objectForKey(key);
    return value.isValid() ? platform::Defaults::boolFromValue(value) : registered;
}

// --- Small helpers -----------------------------------------------------------------------------

bool startsWithMarker(std::string_view bytes, std::string_view marker)
{
    // A file shorter than the marker yields fewer bytes and simply does not match.
    return bytes.size() >= marker.size() && bytes.substr(0, marker.size()) == marker;
}

// "Adobe Illustrator " and a version number of 24 or more: digits, then the end, a "." (a
// minor version), white space or "(" (the platform).
bool namesCurrentIllustratorVersion(const QString &creatorTool)
{
    static const QLatin1String prefix("Adobe Illustrator ");
    if (!creatorTool.startsWith(prefix))
        return false;
    qsizetype at = prefix.size();
    qint64 version = 0;
    const qsizetype digitsStart = at;
    while (at < creatorTool.size() && creatorTool.at(at) >= QLatin1Char('0') && creatorTool.at(at) <= QLatin1Char('9')) {
        // Stops adding digits once the number reaches a million, so a long run of digits cannot
        // overflow. The remaining digits are still stepped over, and the result stays well above
        // 24.
        if (version < 1'000'000)
            version = version * 10 + (creatorTool.at(at).unicode() - u'0');
        ++at;
    }
    // "Adobe Illustrator CC" leaves here, having no digit after the prefix.
    if (at == digitsStart)
        return false;
    // "Adobe Illustrator 26.3" reads 26 and stops at the ".", which is accepted; "Adobe
    // Illustrator 26x" is turned down because of the "x".
    if (at < creatorTool.size()) {
        const QChar next = creatorTool.at(at);
        if (next != QLatin1Char('.') && next != QLatin1Char('(') && !next.isSpace())
            return false;
    }
    return version >= 24;
}

// "/a/b.ai//" gives "b.ai", "b.ai" gives itself, and "/" stays "/".
QString lastPathComponent(const QString &path)
{
    qsizetype end = path.size();
    // Stopping at one character keeps a path made only of slashes from becoming empty.
    while (end > 1 && path.at(end - 1) == QLatin1Char('/'))
        --end;
    const QString trimmed = path.left(end);
    const qsizetype slash = trimmed.lastIndexOf(QLatin1Char('/'));
    if (slash < 0 || trimmed == QLatin1String("/"))
        return trimmed;
    return trimmed.mid(slash + 1);
}

// The file scan: the file's first bytes choose the PDF or the PostScript scan.
void scanFileText(const ScannerServices &services, QObject *document, const QString &path, ScanLists &lists,
                  ScanDetails &details, const std::atomic<bool> *cancel)
{
    // Set before the file is opened, so a file that cannot be opened still counts as an attempted
    // scan.
    details.fileScanAttempted = true;
    const std::unique_ptr<ByteSource> file = services.openFile ? services.openFile(path) : nullptr;
    if (!file)
        return;
    details.fileFormat = fileFormatOfFile(*file);
    // One context serves one run. It takes the file's size and the caller's cancel flag, and its
    // findings are copied into the details below before it goes away.
    ScanContext context(document, file->size(), cancel);
    switch (details.fileFormat) {
    case FileFormat::PDF:
        if (services.scanPDF)
            services.scanPDF(document, *file, lists, context);
        break;
    case FileFormat::PostScript:
        if (services.scanPostScript)
            services.scanPostScript(document, *file, lists, context);
        break;
    case FileFormat::None:
        break;
    }
    details.cancelled = context.cancelled();
    // Joined with "or" so that a flag already set in the details is not cleared by this scan.
    details.partlyRead = details.partlyRead || context.partlyRead();
    details.couldNotRead = details.couldNotRead || context.notReadable();
    for (const QString &note : context.notes())
        if (!details.notes.contains(note))
            details.notes << note;
}

// --- Raw XMP text ------------------------------------------------------------------------------

// A stretch of the packet as text: UTF-8 as the packet is written, Mac OS Roman for bytes that
// are not UTF-8.
QString packetText(std::string_view bytes)
{
    // Stateless makes a sequence cut off at the end of the stretch an error too, rather than
    // something kept for a next call that never comes.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
    // One bad byte sends the whole stretch to the other encoding, not just that byte. A lone 8A,
    // for example, is not valid UTF-8 and becomes "ä" in Mac OS Roman.
    if (utf8.hasError())
        return byteTextToString(bytes);
    return text;
}

// The text between the next begin and end strings from the scanner's location (an empty text or
// a missing end gives none, and the scanner stays where the search stopped).
std::optional<std::string_view> between(ByteScanner &scanner, std::string_view begin, std::string_view end)
{
    std::string_view content;
    if (scanner.scanAfterStringUpToString(begin, end, &content, false, false))
        return content;
    return std::nullopt;
}

// Starts a new scanner at the beginning of text, so the order in which a caller asks for different
// elements does not matter. Use between with a shared scanner where order does matter.
std::optional<std::string_view> firstBetween(std::string_view text, std::string_view begin, std::string_view end)
{
    ByteScanner scanner(text);
    return between(scanner, begin, end);
}

// Calls each for the content of every begin ... end element of text in turn. An empty element is
// passed over (it holds nothing, and the elements after it still count); an element without its
// end ends the walk.
template <typename Each>
void forEachElement(std::string_view text, std::string_view begin, std::string_view end, Each each)
{
    ByteScanner scanner(text);
    while (scanner.scanPastString(begin)) {
        // Declared inside the loop so that an empty element cannot hand on the content of the one
        // before it. The result of the next scan is not tested for the same reason: an empty
        // content is allowed, and the end tag decides whether to go on.
        std::string_view content;
        scanner.scanUpToString(end, &content);
        if (!scanner.scanString(end))
            return;
        if (!content.empty())
            each(content);
    }
}

// Each resource item of a packet property that holds a list: "<prefix+property>" then its
// container ("rdf:Bag" or "rdf:Seq") then every "<rdf:li rdf:parseType="Resource">" item. The
// font list and the manifest are found the same way and differ only in what they read per item.
template <typename Each>
void forEachPacketResource(std::string_view text, std::string_view prefix, std::string_view property,
                           std::string_view container, Each each)
{
    // The prefix joins the property without a separator: "xmp" and "TPg:Fonts" make
    // "xmpTPg:Fonts".
    const std::string tag = std::string(prefix) + std::string(property);
    const auto list = firstBetween(text, "<" + tag + ">", "</" + tag + ">");
    if (!list)
        return;
    const std::string containerTag(container);
    // The search is limited to the property's own text, so a container belonging to another
    // property is never picked up. The tags are matched literally, and a container tag carrying
    // attributes is not found.
    const auto items = firstBetween(*list, "<" + containerTag + ">", "</" + containerTag + ">");
    if (!items)
        return;
    forEachElement(*items, "<rdf:li rdf:parseType=\"Resource\">", "</rdf:li>", each);
}

// Items without a font name add nothing, and the walk goes on with the next.
void scanPacketFonts(QObject *document, std::string_view text, std::string_view prefix, ScanLists &lists)
{
    forEachPacketResource(text, prefix, "TPg:Fonts", "rdf:Bag", [&](std::string_view item) {
        if (const auto name = firstBetween(item, "<stFnt:fontName>", "</stFnt:fontName>"))
            VDQNAddFoundFont(document, packetText(*name), lists.fonts);
    });
}

void scanPacketManifest(QObject *document, std::string_view text, std::string_view prefix, ScanLists &lists)
{
    forEachPacketResource(text, prefix, "MM:Manifest", "rdf:Seq", [&](std::string_view item) {
        ByteScanner scanner(item);
        // The link form comes first when present; the reference is looked for after it.
        between(scanner, "<stMfs:linkForm>", "</stMfs:linkForm>");
        // Uses the scanner left by the link form search, not a new one, so the reference is sought
        // from there on.
        const auto reference = between(scanner, "<stMfs:reference rdf:parseType=\"Resource\">", "</stMfs:reference>");
        if (!reference)
            return;
        // The path is searched within the reference only, as other parts of the item may hold a
        // path of their own. Entities are resolved before the bytes become text, so "A&amp;B.tif"
        // is added as "A&B.tif".
        if (const auto path = firstBetween(*reference, "<stRef:filePath>", "</stRef:filePath>"))
            VDQNAddFoundImage(document, packetText(*VDQNUnescapeXMLEntities(*path)), lists.placed, false);
    });
}

// Toolkits before about 2007 wrote the "xap" prefixes, every later one "xmp".
constexpr std::string_view kPacketPrefixes[] = {"xap", "xmp"};

// --- Compatibility panel -----------------------------------------------------------------------

struct PresenterState {
    std::mutex mutex;
    std::shared_ptr<VDQNCompatibilityPanelPresenter> presenter;
};

PresenterState &presenterState()
{
    static PresenterState state;
    return state;
}

} // namespace

// --- ScanLists ---------------------------------------------------------------------------------

void ScanLists::clear()
{
    fonts.clear();
    placed.clear();
    embedded.clear();
}

// Compares with each held entry in turn, and null entries are passed over. Filling a list with
// 1,000 distinct items takes 499,500 comparisons, which matters if lists grow much larger.
bool ScanLists::containsEqual(const KSDocFileList &list, const KSDocFile &entry)
{
    for (const KSDocFileRef &held : list)
        if (held && held->isEqual(entry))
            return true;
    return false;
}

// True only when the entry was appended; the add functions post their message on that answer, so a
// repeated item is not announced again. A null entry is refused. The list is not locked, so it
// must not be filled from two threads at once.
bool ScanLists::addUnique(KSDocFileList &list, const KSDocFileRef &entry)
{
    if (!entry || containsEqual(list, *entry))
        return false;
    list.push_back(entry);
    return true;
}

// --- Format decision ---------------------------------------------------------------------------

CreatorRoute routeForCreatorTool(const QString &creatorTool)
{
    // The order of the tests decides, because the names share prefixes. "Adobe Illustrator CS6
    // (Windows)" is accepted as a longer CS6 name before the general CS test could refuse it,
    // while "Adobe Illustrator CS5.5" matches nothing earlier and is refused.
    const QString &t = creatorTool;
    const auto equals = [&](const char *text) { return t == QLatin1String(text); };
    const auto startsWith = [&](const char *text) { return t.startsWith(QLatin1String(text)); };
    // "at least N+1 characters, the first N equal": starts with it and goes on.
    const auto startsWithAndLonger = [&](const char *text) {
        const QLatin1String prefix(text);
        // The bare name fails this test: "Adobe Illustrator CC 2019" passes, while "Adobe
        // Illustrator CC" alone goes on to the final file scan.
        return t.size() > prefix.size() && t.startsWith(prefix);
    };

    if (equals("Adobe Illustrator CS3") || equals("Adobe Illustrator CS4") || equals("Adobe Illustrator CS5") ||
        equals("Adobe Illustrator CS5.1") || equals("Adobe Illustrator CS6"))
        return CreatorRoute::XMPInformation;
    if (startsWithAndLonger("Adobe Illustrator CS6") || startsWithAndLonger("Adobe Illustrator CC"))
        return CreatorRoute::XMPInformation;
    // Versions 24 and 25 by name, and every later one: they write the same XMP, and the file scan
    // reads text documents of versions 11 to 17 only, so it would lose their fonts.
    if (startsWithAndLonger("Adobe Illustrator 24") || startsWithAndLonger("Adobe Illustrator 25") ||
        namesCurrentIllustratorVersion(t))
        return CreatorRoute::XMPInformation;
    if (startsWith("Esko") || equals("ODLPAI"))
        return CreatorRoute::XMPInformation;
    // Must stay ahead of the refusal below: plain CS and CS2 begin with the same text and would
    // otherwise be turned away.
    if (equals("Illustrator") || startsWith("Adobe Illustrator 8") || startsWith("Adobe Illustrator 9") ||
        startsWith("Adobe Illustrator 10") || equals("Adobe Illustrator CS") || equals("Adobe Illustrator CS2"))
        return CreatorRoute::FileScan;
    if (startsWith("Adobe Illustrator CS"))
        return CreatorRoute::Refusal;
    // Reached by other programs' names, an empty name and versions not listed above, such as
    // "Adobe Illustrator 23.0".
    return CreatorRoute::FileScan;
}

// The PDF marker is tried at both offsets before PostScript is considered, so "%!PS-" at 0 with
// "%PDF-" at 32 counts as PDF.
FileFormat fileFormatOfHeader(std::string_view bytesAt0, std::string_view bytesAt32)
{
    if (startsWithMarker(bytesAt0, kPDFMarker) || startsWithMarker(bytesAt32, kPDFMarker))
        return FileFormat::PDF;
    if (startsWithMarker(bytesAt0, kPostScriptMarker) || startsWithMarker(bytesAt32, kPostScriptMarker))
        return FileFormat::PostScript;
    // A DOS EPS file: the binary header says where its PostScript section is, which need not be
    // at offset 32.
    if (startsWithMarker(bytesAt0, kDOSEPSMagic))
        return FileFormat::PostScript;
    return FileFormat::None;
}

FileFormat fileFormatOfFile(const ByteSource &file)
{
    // The PDF marker's five bytes are also the length of the PostScript one. A longer marker would
    // need a longer read here, or it could never match.
    const std::string at0 = file.readAt(0, kPDFMarker.size());
    const std::string at32 = file.readAt(kSecondMarkerOffset, kPDFMarker.size());
    return fileFormatOfHeader(at0, at32);
}

// --- Services ----------------------------------------------------------------------------------

ScannerServices ScannerServices::standard()
{
    ScannerServices services;
    services.xmpInfoAtPath = [](const QString &path) -> std::optional<QVariantMap> {
        const std::shared_ptr<VDXMPReader> reader = VDXMPReader::sharedReader();
        // No reader gives the same answer as no XMP information, which leads the entry to the file
        // scan.
        if (!reader)
            return std::nullopt;
        return reader->infoAtPath(path);
    };
    services.openFile = [](const QString &path) -> std::unique_ptr<ByteSource> { return FileByteSource::open(path); };
    services.scanPDF = [](QObject *document, const ByteSource &file, ScanLists &lists, ScanContext &context) {
        VDQNScanPDFDocument(document, file, lists, context);
    };
    services.scanPostScript = [](QObject *document, const ByteSource &file, ScanLists &lists,
                                 ScanContext &context) {
        return VDQNScanPostScriptDocument(document, file, lists, context);
    };
    services.fontFilePath = [](const QString &name) { return VDFontFilePathForName(name); };
    services.outlineFontFilePath = [](const QString &name) { return VDOutlineFontFilePathForName(name); };
    services.fontFormatCode = [](const QString &name) { return VDFontFormatCodeForName(name); };
    // The name is dropped because activation looks at the font folders as a whole.
    services.activateFont = [](const QString &) { missingFontActivation().activate(); };
    return services;
}

// Returns a shared copy, so a caller's set stays alive and unchanged when another is installed
// meanwhile.
std::shared_ptr<const ScannerServices> scannerServices()
{
    ServicesState &state = servicesState();
    std::lock_guard lock(state.mutex);
    // The first call builds the standard set while the mutex is held. Building it must therefore
    // not call back into this function, as the mutex is not recursive.
    return state.installed ? state.installed : standardServices();
}

// Passing null goes back to the standard set.
void setScannerServices(std::shared_ptr<const ScannerServices> services)
{
    ServicesState &state = servicesState();
    std::lock_guard lock(state.mutex);
    state.installed = std::move(services);
}

// The replacement holds for the whole process, not just this thread. Nested scopes must end in
// reverse order, since each puts back what it found at its start.
ScopedScannerServices::ScopedScannerServices(ScannerServices services)
{
    ServicesState &state = servicesState();
    std::lock_guard lock(state.mutex);
    // May be null, in which case the destructor brings back the standard set.
    m_previous = state.installed;
    state.installed = std::make_shared<const ScannerServices>(std::move(services));
}

ScopedScannerServices::~ScopedScannerServices()
{
    ServicesState &state = servicesState();
    std::lock_guard lock(state.mutex);
    state.installed = std::move(m_previous);
}

} // namespace kestora::inspection

using namespace kestora::inspection;

// --- Entry -------------------------------------------------------------------------------------

bool VDQNScanDocumentAtPath(QObject *document, const QString &path, ScanLists &lists, ScanDetails *details,
                            const std::atomic<bool> *cancel)
{
    // One set is kept for this function's own steps. The add functions fetch the installed set
    // again for each font, so a replacement during a scan reaches their look-ups.
    const std::shared_ptr<const ScannerServices> services = scannerServices();
    ScanDetails own;
    // A caller who wants no details gets a local one, so the code below need not test for null.
    // Both it and the lists start afresh, and nothing from an earlier scan remains.
    ScanDetails &done = details ? *details : own;
    done = ScanDetails{};
    lists.clear();

    const std::optional<QVariantMap> info =
        services->xmpInfoAtPath ? services->xmpInfoAtPath(path) : std::optional<QVariantMap>();
    QString creatorTool;
    bool hasCreatorTool = false;
    if (info) {
        const QVariant value = info->value(VDXMPCreatorToolKey);
        // The stored type is tested rather than converted, because a QVariant holding a number
        // would also turn into text and be taken for a tool name.
        if (value.metaType() == QMetaType::fromType<QString>()) {
            creatorTool = value.toString();
            hasCreatorTool = true;
        }
    }
    done.route = hasCreatorTool ? routeForCreatorTool(creatorTool) : CreatorRoute::FileScan;

    switch (done.route) {
    case CreatorRoute::Refusal:
        // The only route that returns false. The lists have already been cleared, so the caller
        // gets them empty.
        VDQNShowCompatibilityPanel(lastPathComponent(path), creatorTool, document);
        return false;
    case CreatorRoute::XMPInformation:
        // Runs before the deep scan, so entries from the XMP come first and the scan adds only
        // what they lack.
        VDQNAddFilesFromXMPInfo(document, info, lists);
        if (boolDefault(*services, VDQNEnableDeepScanningDefaultsKey, false)) {
            scanFileText(*services, document, path, lists, done, cancel);
            // The XMP information is the document's own list: a text the deep scan could not
            // read (its notes say so) makes it no less reliable.
            done.couldNotRead = false;
            done.partlyRead = false;
        }
        return true;
    case CreatorRoute::FileScan:
        scanFileText(*services, document, path, lists, done, cancel);
        // There is no XMP list to rely on here, so a format of None marks the document as
        // unreadable. The answer is still true, which means "not refused" rather than "read";
        // callers must look at the details.
        done.couldNotRead = done.couldNotRead || done.fileFormat == FileFormat::None;
        return true;
    }
    return true;
}

// False only when there is no information at all; information with empty or absent lists gives
// true and adds nothing.
bool VDQNAddFilesFromXMPInfo(QObject *document, const std::optional<QVariantMap> &info, ScanLists &lists)
{
    if (!info)
        return false;
    // A missing key or a value of another type becomes an empty string, which both loops below
    // skip.
    const auto textOf = [](const QVariantMap &item, const QString &key) {
        const QVariant value = item.value(key);
        return value.metaType() == QMetaType::fromType<QString>() ? value.toString() : QString();
    };
    const QVariantList fonts = info->value(VDXMPFontsKey).toList();
    for (const QVariant &font : fonts) {
        const QString name = textOf(font.toMap(), VDXMPFontNameKey);
        if (!name.isEmpty())
            VDQNAddFoundFont(document, name, lists.fonts);
    }
    const QVariantList manifest = info->value(VDXMPManifestKey).toList();
    for (const QVariant &item : manifest) {
        const QString path = textOf(item.toMap(), VDXMPManifestFilePathKey);
        if (!path.isEmpty())
            VDQNAddFoundImage(document, path, lists.placed, false);
    }
    return true;
}

// --- Found items -------------------------------------------------------------------------------

void VDQNAddFoundFont(QObject *document, const QString &name, KSDocFileList &fonts)
{
    // The name is stripped before anything else, so a subset and the full font lead to the same
    // entry. A name left empty is dropped.
    const QString fontName = VDFontNameWithoutSubsetPrefix(name);
    if (fontName.isEmpty())
        return;
    const std::shared_ptr<const ScannerServices> services = scannerServices();

    const KSDocFileRef entry = KSDocFile::docFileWithPath(fontName, KSDocTypeFont);
    const QString entryName = entry->name();
    QString path = lookUp(services->fontFilePath, entryName);
    // Activation may rescan the font folders, so it is tried only after a failed look-up and only
    // if the default, on unless stored otherwise, allows it. The look-up is then repeated once.
    if (path.isEmpty() && services->activateFont &&
        boolDefault(*services, VDQNAutoActivateMissingFontsDefaultsKey, true)) {
        services->activateFont(fontName);
        path = lookUp(services->fontFilePath, entryName);
    }
    if (!path.isEmpty())
        entry->setPath(path);
    const std::int32_t subType = VDQNSubTypeForFontFormat(lookUp(services->fontFormatCode, entryName));
    entry->setDocSubType(subType);
    // A Type 1 font keeps its outlines in a separate file, unless the file found is an .otf, which
    // holds them itself. A font whose file was not found has an empty suffix, so its outline file
    // is still looked for.
    if (subType == KSDocSubTypeType1Font && QFileInfo(path).suffix().toLower() != QLatin1String("otf")) {
        const QString outline = lookUp(services->outlineFontFilePath, entryName);
        entry->setAttribute(outline.isEmpty() ? QVariant() : QVariant(outline), KSAttrKeyPrinterFontPath);
    }
    // Comes last so that the entry is compared with its path and kind filled in. A repeated font
    // therefore goes through all the look-ups before it is dropped.
    if (ScanLists::addUnique(fonts, entry))
        VDQNPostScanningMessage(document, kestora::platform::localizedFormat(kFoundFontMessage, entry->name()));
}

void VDQNAddFoundImage(QObject *document, const QString &path, KSDocFileList &list, bool internal)
{
    if (path.isEmpty())
        return;
    // The path is taken as the document gives it; nothing here checks that the file exists.
    const KSDocFileRef entry = KSDocFile::docFileWithPath(path, KSDocTypeImage);
    entry->setIsInternal(internal);
    if (ScanLists::addUnique(list, entry))
        VDQNPostScanningMessage(document, kestora::platform::localizedFormat(kFoundImageMessage, entry->name()));
}

// True means that there was text to search, not that anything was found.
bool VDQNScanXMPPacketText(QObject *document, std::string_view text, ScanLists &lists)
{
    if (text.empty())
        return false;
    // Both prefixes are searched, as the text does not say beforehand which it uses. An item
    // listed under both is added once, because the lists refuse duplicates.
    for (const std::string_view prefix : kPacketPrefixes)
        scanPacketFonts(document, text, prefix, lists);
    for (const std::string_view prefix : kPacketPrefixes)
        scanPacketManifest(document, text, prefix, lists);
    return true;
}

// --- Progress ----------------------------------------------------------------------------------

void VDQNPostScanningProgress(QObject *document, double fraction)
{
    // Written as a negation so that NaN is turned away along with 1.0 and above. Observers hear of
    // 0.99 but never of 1.0 from here, so they cannot take this post as the sign that the scan
    // ended.
    if (!(fraction < 1.0))
        return;
    kestora::platform::NotificationCenter::defaultCenter().post(
        VDQNScanningStatusChangedNotification, document, {{VDQNScanningStatusCompleteKey, QVariant(fraction)}});
}

void VDQNPostScanningMessage(QObject *document, const QString &text)
{
    if (text.isEmpty())
        return;
    kestora::platform::NotificationCenter::defaultCenter().post(VDQNScanningStatusMessageNotification, document,
                                                                {{VDQNScanningStatusMessageKey, text}});
}

// --- Font kinds and look-ups -------------------------------------------------------------------

std::int32_t VDQNSubTypeForFontFormat(const QString &formatCode)
{
    if (formatCode == kVDFontFormatCodeTrueType)
        return KSDocSubTypeTrueTypeFont;
    if (formatCode == kVDFontFormatCodeType1)
        return KSDocSubTypeType1Font;
    // Both OpenType codes lead to one subtype, so the kind of outlines inside cannot be told from
    // it.
    if (formatCode == kVDFontFormatCodeOpenTypePostScript || formatCode == kVDFontFormatCodeOpenType)
        return KSDocSubTypeOpenTypeFont;
    return KSDocSubTypeUnknown;
}

std::int32_t VDQNSubTypeForFontName(const QString &name)
{
    // The temporary shared pointer lives until the end of the full expression, which keeps the
    // service function alive while it runs.
    return VDQNSubTypeForFontFormat(lookUp(scannerServices()->fontFormatCode, name));
}

QString VDQNFontFilePathForName(const QString &name)
{
    return lookUp(scannerServices()->fontFilePath, name);
}

QString VDQNOutlineFontFilePathForName(const QString &name)
{
    return lookUp(scannerServices()->outlineFontFilePath, name);
}

// --- Paths -------------------------------------------------------------------------------------

QString VDQNFileSystemPathString(const QString &path)
{
    if (path.isEmpty())
        return QString();
    // Goes through the byte form used for file names and back, so a character that form cannot
    // hold comes back replaced.
    return QFile::decodeName(QFile::encodeName(path));
}

// --- Compatibility panel -----------------------------------------------------------------------

void VDQNSetCompatibilityPanelPresenter(std::shared_ptr<VDQNCompatibilityPanelPresenter> presenter)
{
    PresenterState &state = presenterState();
    std::lock_guard lock(state.mutex);
    state.presenter = std::move(presenter);
}

// Hands out a shared copy, so a presenter replaced while its panel is showing lives until the call
// is over.
std::shared_ptr<VDQNCompatibilityPanelPresenter> VDQNCompatibilityPanelPresenterInstalled()
{
    PresenterState &state = presenterState();
    std::lock_guard lock(state.mutex);
    return state.presenter;
}

void VDQNShowCompatibilityPanel(const QString &documentTitle, const QString &documentCreator, QObject *document)
{
    // The lock is already released when the panel is shown, so the presenter may itself install
    // another without blocking on the mutex.
    const std::shared_ptr<VDQNCompatibilityPanelPresenter> presenter = VDQNCompatibilityPanelPresenterInstalled();
    if (!presenter)
        return;
    // The lambda captures the arguments by reference, so this must remain a call that waits. A
    // caller must not hold a lock that the main thread needs, or neither would go on.
    kestora::platform::MainThread::runAndWait(
        [&] { presenter->showCompatibilityPanel(documentTitle, documentCreator, document); });
}

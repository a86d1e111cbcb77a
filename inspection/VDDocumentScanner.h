#pragma once

// The document scanner's entry: which fonts a document uses, which image files it places (links)
// and which images it embeds.
//
// VDQNScanDocumentAtPath asks the XMP reader for the document's XMP information and decides by
// its creator tool: current Illustrator versions (and two other tools) are read from the XMP
// information; the Illustrator versions the system does not support are refused with the
// compatibility panel; everything else has its own text scanned, as PDF or as PostScript by the
// file's first bytes (ScannerRoutes.h).
//
// Everything found goes into one ScanLists through VDQNAddFoundFont and VDQNAddFoundImage, which
// every parser shares: each list holds an item once (KSDocFile equality), in the order the
// parsers first met it, and each new item is announced with "Found font: %@" / "Found image: %@".
// Progress and messages are posted on the default NotificationCenter, with the document as the
// notification object, synchronously on the scanning thread.
//
// Names and paths enter here as text (QString): the parsers decode the file's byte text (Mac OS
// Roman) where a name or path leaves them, with byteTextToString of ByteScanner.h.
//
// The document is a QObject identity (never dereferenced here); it may be nullptr. The scan keeps
// nothing between calls and may run on any thread; the compatibility panel is shown on the main
// thread (CompatibilityPanelHook.h).

#include "model/KSDocFile.h"
#include "inspection/ByteSource.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

class QObject;

namespace kestora::platform {
class Defaults;
}

// --- Scanning-status notifications -------------------------------------------------------------

// Progress of the current document; user info {VDQNScanningStatusCompleteKey: double below 1.0}.
inline const QString VDQNScanningStatusChangedNotification = QStringLiteral("VDQNScanningStatusChangedNotification");
inline const QString VDQNScanningStatusCompleteKey = QStringLiteral("VDQNScanningStatusCompleteKey");
// A found item; user info {VDQNScanningStatusMessageKey: the non-empty localized message}.
inline const QString VDQNScanningStatusMessageNotification = QStringLiteral("VDQNScanningStatusMessageNotification");
inline const QString VDQNScanningStatusMessageKey = QStringLiteral("VDQNScanningStatusMessageKey");
// Defined beside the others; no notification carries it.
inline const QString VDQNScanningStatusCategoryKey = QStringLiteral("VDQNScanningStatusCategoryKey");

// --- Defaults read -------------------------------------------------------------------------------

// After the XMP route, also scan the file's text (registered NO).
inline const QString VDQNEnableDeepScanningDefaultsKey = QStringLiteral("Enable Deep Scanning");
// Ask the system once for a font that is not installed before giving up on it (registered YES).
inline const QString VDQNAutoActivateMissingFontsDefaultsKey = QStringLiteral("Auto Activate Missing Fonts");

namespace kestora::inspection {

class ScanContext;

// --- Result lists --------------------------------------------------------------------------------

// The three lists one scan fills: fonts (kind 3), placed images (kind 2, linked files) and
// embedded images (kind 2, stored in the document).
struct ScanLists {
    KSDocFileList fonts;
    KSDocFileList placed;
    KSDocFileList embedded;

    void clear();
    bool isEmpty() const { return fonts.empty() && placed.empty() && embedded.empty(); }

    // Appends entry unless list already holds an equal one; true when it was appended.
    static bool addUnique(KSDocFileList &list, const KSDocFileRef &entry);
    static bool containsEqual(const KSDocFileList &list, const KSDocFile &entry);
};

// --- Format decision -----------------------------------------------------------------------------

enum class CreatorRoute {
    XMPInformation, // fonts and placed files from the XMP information
    FileScan,       // the file's own text
    Refusal,        // an unsupported Illustrator version: the compatibility panel, nothing read
};

// The route for an XMP creator tool, compared exactly (case and length). "Adobe Illustrator "
// followed by a version number of 24 or more ("Adobe Illustrator 24", "Adobe Illustrator 28.0
// (Macintosh)") takes the XMP route like the other current versions.
CreatorRoute routeForCreatorTool(const QString &creatorTool);

enum class FileFormat {
    None,       // neither marker where they are looked for: nothing is scanned
    PDF,        // "%PDF-" at offset 0 or 32
    PostScript, // "%!PS-" at offset 0 or 32, or a DOS EPS binary header at offset 0
};

// The format by the bytes at offset 0 and at offset 32 (each needs its five bytes to match).
FileFormat fileFormatOfHeader(std::string_view bytesAt0, std::string_view bytesAt32);
FileFormat fileFormatOfFile(const ByteSource &file);

// What a scan did, beside its answer.
struct ScanDetails {
    CreatorRoute route = CreatorRoute::FileScan;
    // The file scan ran (the file route, or the XMP route with deep scanning).
    bool fileScanAttempted = false;
    FileFormat fileFormat = FileFormat::None;
    // The document could not be read at all: the file route was taken and the file could not be
    // opened, or holds neither "%PDF-" nor "%!PS-" (nor a DOS EPS header) where they are looked
    // for. Never set for the XMP route (its information was read from the file) or a refusal.
    // Also set when the file's structure is one the scanner does not read (a PDF whose
    // cross-reference data is a stream): nothing of it could be read.
    bool couldNotRead = false;
    // Only part of the document was read (its data passed what a scan may hold, older sections
    // lay beyond the chain the scanner follows): what was found is kept, more may be missing.
    bool partlyRead = false;
    // The run's Cancel stopped the scan: the lists are incomplete and must not be used.
    bool cancelled = false;
    // Why the document could not be read, or was read only in part: one line each.
    QStringList notes;

    // The user should check the document by hand: what the scan found may not be all.
    bool needsManualCheck() const { return couldNotRead || partlyRead; }
};

// --- What the scanner calls ----------------------------------------------------------------------

// The scanner's outside calls, replaceable as a whole (tests, tools). Every member of standard()
// is set; a member left empty in an installed set does nothing (a look-up gives a null text, no
// XMP information, no file).
struct ScannerServices {
    // The XMP information of a file; nullopt when there is none (shared VDXMPReader).
    std::function<std::optional<QVariantMap>(const QString &path)> xmpInfoAtPath;
    // Opens the file for the file scan; nullptr when it cannot be opened (FileByteSource).
    std::function<std::unique_ptr<ByteSource>(const QString &path)> openFile;
    // The two file scans (ScannerRoutes.h), with the scan's context (Cancel, progress, memory,
    // what could not be read).
    std::function<void(QObject *document, const ByteSource &file, ScanLists &lists, ScanContext &context)> scanPDF;
    std::function<bool(QObject *document, const ByteSource &file, ScanLists &lists, ScanContext &context)>
        scanPostScript;
    // Font look-ups by PostScript name (FontLookups.h over the shared registry).
    std::function<QString(const QString &name)> fontFilePath;
    std::function<QString(const QString &name)> outlineFontFilePath;
    std::function<QString(const QString &name)> fontFormatCode;
    // Asks the system for a font that was not found, so that it can be made available. The
    // standard one has the shared font registry read its font folders again when they changed
    // since it last did (a font installed a moment ago becomes visible).
    std::function<void(const QString &name)> activateFont;
    // The defaults read; nullptr: Defaults::standard().
    kestora::platform::Defaults *defaults = nullptr;

    static ScannerServices standard();
};

// The services in use: an installed set, else standard().
std::shared_ptr<const ScannerServices> scannerServices();
// Installs a set for every later call (nullptr: back to standard()).
void setScannerServices(std::shared_ptr<const ScannerServices> services);

// Installs a set for its lifetime and puts the previous one back.
class ScopedScannerServices {
public:
    explicit ScopedScannerServices(ScannerServices services);
    ~ScopedScannerServices();
    ScopedScannerServices(const ScopedScannerServices &) = delete;
    ScopedScannerServices &operator=(const ScopedScannerServices &) = delete;

private:
    std::shared_ptr<const ScannerServices> m_previous;
};

} // namespace kestora::inspection

// --- Entry ---------------------------------------------------------------------------------------

// Empties the lists and fills them for the file at path. NO only when the document was refused
// (the compatibility panel was shown over the document's window, the file was not read and the
// lists stay empty); YES otherwise, also when nothing could be read (details say so). cancel is
// the run's Cancel (may be null): once it is set the file scan stops soon and details say it was
// cancelled.
bool VDQNScanDocumentAtPath(QObject *document, const QString &path, kestora::inspection::ScanLists &lists,
                            kestora::inspection::ScanDetails *details = nullptr,
                            const std::atomic<bool> *cancel = nullptr);

// Adds the fonts ("Fonts"[i]."fontName") and placed files ("Manifest"[i]."filePath") of XMP
// information, in order. NO only when there is no information.
bool VDQNAddFilesFromXMPInfo(QObject *document, const std::optional<QVariantMap> &info,
                             kestora::inspection::ScanLists &lists);

// --- Found items ---------------------------------------------------------------------------------

// A font entry for name (subset tag removed) with its font file, subkind and, for a Type 1 font
// whose file is not ".otf", its printer-font file; appended to fonts and announced unless an
// equal entry is there. An empty name adds nothing.
void VDQNAddFoundFont(QObject *document, const QString &name, KSDocFileList &fonts);

// An image entry for path (subkind from the file) with the internal flag; appended to list and
// announced unless an equal entry is there. A null or empty path adds nothing.
void VDQNAddFoundImage(QObject *document, const QString &path, KSDocFileList &list, bool internal);

// The fonts and placed files of an XMP packet read as raw text, as the PostScript route reads the
// packet of Illustrator 13 and later: "Fonts"/"Bag" items' "stFnt:fontName", then "Manifest"/"Seq"
// items' "stMfs:reference" "stRef:filePath" (XML entities decoded), under the "xap" and the "xmp"
// prefixes. Each name and path is decoded as UTF-8, as the packet is written, or as Mac OS Roman
// when its bytes are not UTF-8. NO for an empty text.
bool VDQNScanXMPPacketText(QObject *document, std::string_view text, kestora::inspection::ScanLists &lists);

// --- Progress ------------------------------------------------------------------------------------

// Posts VDQNScanningStatusChangedNotification when fraction is below 1.0.
void VDQNPostScanningProgress(QObject *document, double fraction);
// Posts VDQNScanningStatusMessageNotification when text is not empty.
void VDQNPostScanningMessage(QObject *document, const QString &text);

// --- Font kinds and look-ups ---------------------------------------------------------------------

// "'true'" 1 (TrueType), "'LWFN'" 2 (Type 1), "'typ1'" and "'OTTO'" 3 (OpenType); anything else,
// a null text included, -1.
std::int32_t VDQNSubTypeForFontFormat(const QString &formatCode);
// The subkind of the installed font of that PostScript name (-1 when it is not installed).
std::int32_t VDQNSubTypeForFontName(const QString &name);
// The font file of that PostScript name, or a null text.
QString VDQNFontFilePathForName(const QString &name);
// The printer-font file of that Type 1 font, or a null text.
QString VDQNOutlineFontFilePathForName(const QString &name);

// --- Paths ---------------------------------------------------------------------------------------

// The path as the file system spells it (its file-name encoding and back); a null text for a null
// or empty path.
QString VDQNFileSystemPathString(const QString &path);

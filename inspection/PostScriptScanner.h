#pragma once

// The scan of PostScript documents: which fonts they use and which images they place or embed.
//
// VDQNScanPostScriptDocument (declared in ScannerRoutes.h, defined here) tells three kinds of
// file apart by their first bytes:
//   - written by Illustrator 13 or later ("%%Creator: Adobe Illustrator(R) 13" or more in the
//     first 5,120 bytes): the XMP packet that follows is read as raw text;
//   - an EPS file (first line "%!PS-… EPSF-…"): the DSC header comments that list placed files
//     and fonts (VDQNScanDSCComments), with "(atend)" values read from the trailer;
//   - anything else, above all native Illustrator 3-10 documents: the legacy markers, in chunks
//     of the whole file, then every font definition and every embedded document.
// A DOS EPS file (binary header C5 D0 D3 C6) is scanned as the PostScript section its header
// points at.
//
// Line ends: wherever a comment line, a name line or a path line ends, CR, LF and CR LF all
// count; files come from Macs (CR), Windows (CR LF) and everything else (LF).
//
// Every read goes through the ByteSource at explicit offsets and stays inside the file; no pass
// holds more than one chunk. The parsers work on byte text (one char per byte) and decode a name
// or path as Mac OS Roman only when it leaves them. Everything found goes to the lists through
// VDQNAddFoundFont / VDQNAddFoundImage (VDDocumentScanner.h); nothing is reported to the user.

#include "inspection/ByteScanner.h"
#include "inspection/ByteSource.h"
#include "inspection/ScanContext.h"
#include "inspection/ScannerRoutes.h"
#include "inspection/VDDocumentScanner.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class QObject;

namespace kestora::inspection {

// --- Reading sizes (bytes) -----------------------------------------------------------------------

// The stretch searched for the Illustrator creator comment, from offset 0.
inline constexpr std::size_t kPostScriptHeaderLength = 5'120;
// The raw XMP text of an Illustrator 13+ file: the bytes after the header.
inline constexpr std::size_t kRawXMPTextLength = 1'048'576;
// The EPS comment header, from offset 0; and the file's tail searched for "%%Trailer".
inline constexpr std::size_t kEPSCommentHeaderLength = 131'072;
inline constexpr std::size_t kEPSTrailerSearchLength = 131'072;
// Legacy chunks; a full chunk's last bytes are read again at the start of the next one, and
// an item whose marker starts there is left to that next chunk, so it is read whole, once.
inline constexpr std::size_t kLegacyChunkLength = 524'288;
inline constexpr std::size_t kLegacyChunkOverlap = 512;
// Font-definition and embedded-document passes: the same scheme with larger chunks. The
// overlap holds a whole marker line, so a marker across a chunk boundary is found, with its
// complete name or path.
inline constexpr std::size_t kMarkerChunkLength = 1'048'576;
inline constexpr std::size_t kMarkerChunkOverlap = 4'096;

// Illustrator 13 and later write XMP that lists the fonts and placed files.
inline constexpr float kRawXMPFirstIllustratorVersion = 13.0f;
// The version the legacy chunk pass hands the font parser: the "/_" rule of versions below 12.
inline constexpr std::int32_t kLegacyChunkFontVersion = -128;

// --- Markers -------------------------------------------------------------------------------------

inline constexpr std::string_view kIllustratorCreatorMarker = "%%Creator: Adobe Illustrator(R)";
inline constexpr std::string_view kPlaceBeginMarker = "%AI5_BeginPlace";
inline constexpr std::string_view kPlaceEndMarker = "%AI5_EndPlace";
inline constexpr std::string_view kRasterBeginMarker = "%AI5_BeginRaster";
inline constexpr std::string_view kRasterEndMarker = "%AI5_EndRaster";
// Each at the start of a line.
inline constexpr std::string_view kFontDefinitionMarker = "/FontName /";
inline constexpr std::string_view kEmbeddedDocumentMarker = "%%BeginDocument: (";

// --- Route ---------------------------------------------------------------------------------------

enum class PostScriptRoute {
    RawXMP,      // Illustrator 13 or later: the raw XMP packet
    EPSComments, // an EPS file: its DSC header (nothing when "%%EndComments" is missing)
    Legacy,      // the legacy markers over the whole file
};

// The route of a PostScript text (a DOS EPS file's PostScript section, not the file itself).
PostScriptRoute postScriptRouteOf(const ByteSource &postScript);

// Where a DOS EPS file's PostScript section lies (offset and length from its binary header,
// cut to the file); nullopt when the file has no such header or the section is empty.
struct ByteRange {
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
};
std::optional<ByteRange> dosEPSPostScriptSection(const ByteSource &file);

// --- The three legacy passes ---------------------------------------------------------------------

// Each pass reports its progress chunk by chunk and stops at the next chunk once the scan is
// cancelled.
// Legacy chunks from offset 0: "/_" fonts, placed files and rasters, each chunk read as byte text
// (bytes above 127 included: names decode as Mac OS Roman).
void scanLegacyChunks(QObject *document, const ByteSource &file, ScanLists &lists, const ScanPass &pass = {});
// Every line-starting "/FontName /" in the file: the name up to the next white space.
void scanFontDefinitions(QObject *document, const ByteSource &file, KSDocFileList &fonts, const ScanPass &pass = {});
// Every line-starting "%%BeginDocument: (": the path up to the last ")" of that line, unchanged.
void scanEmbeddedDocuments(QObject *document, const ByteSource &file, KSDocFileList &placed,
                           const ScanPass &pass = {});

} // namespace kestora::inspection

// --- Parsers -------------------------------------------------------------------------------------

// The DSC header comments of an EPS file (header: the text after the first line up to and with
// "%%EndComments"); "%%+" lines continue a list, and a value is the rest of its own line without
// surrounding blanks (an empty one names nothing):
//   - "%%DocumentFiles:": each value an HFS or POSIX path of a placed image;
//   - "%%DocumentFonts:" and "%%DocumentNeededFonts:": each blank-separated name of a value a font;
//   - "%%DocumentNeededResources:": the names after "font" on a value ("font Times-Roman
//     Courier"); values of other resource types ("procset …") name no font.
// A first value "(atend)" is replaced by the same comment's list in trailer (the text after the
// file's last "%%Trailer"). A font named by several comments is listed once. Answers YES.
bool VDQNScanDSCComments(QObject *document, std::string_view header, KSDocFileList &fonts, KSDocFileList &placed,
                         std::string_view trailer = {});

// The legacy font markers of the scanner's text, from location 0 (left at the end). Version
// below 12: "/_" name, up to three numbers, "Tf". From 12 on: "%AI3_BeginEncoding: _" name, cut
// before a second hyphen. Names end at white space. A marker starting at or after markerLimit
// is left alone (the next chunk reads it).
void VDQNScanLegacyFonts(QObject *document, std::int32_t version, kestora::inspection::ByteScanner &scanner,
                         KSDocFileList &fonts, std::size_t markerLimit = std::string_view::npos);

// The placed ("%AI5_BeginPlace") or raster ("%AI5_BeginRaster") images of the scanner's text,
// from location 0 (left at the end). The name is the text between the "(" after the marker and
// the last ")" of that line without white space at its start, unescaped and converted from HFS; a placed file is linked when "`"
// follows the name, a raster when "XF" ends a line before its end marker. Linked images go to
// placed, the others to embedded (internal). markerLimit as for VDQNScanLegacyFonts; with one, the
// text is a chunk of a longer file, and a raster whose end marker lies beyond it is judged by
// what the chunk holds of it (without one, a raster without end marker is embedded).
void VDQNScanPlacedImages(QObject *document, kestora::inspection::ByteScanner &scanner, std::string_view beginMarker,
                          KSDocFileList &placed, KSDocFileList &embedded,
                          std::size_t markerLimit = std::string_view::npos);

// --- Text helpers (byte text in and out) -----------------------------------------------------------

// PostScript string escapes: a backslash with three octal digits (the byte, mod 256), "\\",
// "\(" and "\)". Every other backslash stays, with what follows it.
std::string VDQNUnescapePostScriptString(std::string_view text);

// "&lt;", "&gt;", "&apos;", "&quot;" and "&amp;" (any case), in that order, each replaced once
// over the whole text: "&amp;lt;" gives "&lt;". No numeric references. Nullopt gives nullopt.
std::optional<std::string> VDQNUnescapeXMLEntities(std::optional<std::string_view> text);

// A POSIX path for an HFS-style path: "Macintosh HD:Art:logo.eps" gives
// "/Volumes/Macintosh HD/Art/logo.eps" ("/" inside a name becomes ":", an empty component goes
// up one folder, a leading ":" makes a relative path). A path starting with "/" and a bare name
// come back unchanged; an empty text gives nullopt.
std::optional<std::string> VDQNPOSIXPathFromHFSPath(std::string_view path);

// Answers YES.
bool VDQNReturnYes();

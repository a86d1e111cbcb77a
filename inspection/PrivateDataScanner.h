#pragma once

// The scan of PDF-based Illustrator documents: the fonts and the placed and embedded images
// named in Illustrator's private data.
//
// VDQNScanPDFDocument (declared in ScannerRoutes.h, defined here) finds the classic
// cross-reference table through the file's last "startxref", lists the private-data objects
// (PDFCrossReference.h) and walks them once, in turns. A turn gathers the stream contents of
// consecutive objects into one text; from version 12 on the zlib data behind the marker
// "AI12_CompressedData" (in the gathered text, and for version 12 in the piece objects that
// follow) is inflated into the turn's text. Versions 11 to 17 store text documents in it as
// ASCII85 lines behind "/AI11TextDocument : /ASCII85Decode ," + line end + "%": their font sets
// and paragraph runs give the fonts of the text. The legacy markers (PostScriptScanner.h) give
// fonts and placed and embedded images. Progress goes out after each turn.
//
// Line ends: wherever Illustrator writes a carriage return (the text-document marker, the lines
// of a text document, the line around "endstream") a CR, an LF or a CR LF counts.
//
// Memory: the compressed pieces go into one buffer (the gathered text) or straight into the
// inflater, and the inflated text grows in place (DecodingExtensions::IncrementalInflater), so a
// large document needs about its compressed plus its inflated private data, each once. Both
// together stop at the scan's memory limit (ScanContext.h): private data that inflates past it
// keeps and scans what was inflated up to there, and the scan ends there as partly read.
//
// Speed: each turn's text is indexed once for every marker the turn searches for (MarkerIndex.h)
// and the parsers' searches are answered from the index, so a turn costs about one pass over
// its text beside the inflating.
//
// Cancel and progress: the scan polls the context's Cancel between objects, between stretches
// of compressed data and between the passes over a turn's text; a cancelled scan stops there
// (its lists are then incomplete). Progress follows the bytes read and inflated.

#include "inspection/ByteScanner.h"
#include "inspection/ByteSource.h"
#include "inspection/PDFCrossReference.h"
#include "inspection/ScanContext.h"
#include "inspection/ScannerRoutes.h"
#include "inspection/StreamDecoders.h"
#include "inspection/VDDocumentScanner.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QObject;

namespace kestora::inspection {

// --- Sizes and versions --------------------------------------------------------------------------

// The compressed-data buffer's first capacity; it grows as needed.
inline constexpr std::size_t kCompressedDataInitialCapacity = 1'048'576;
// The first capacity of a font set's name list.
inline constexpr std::size_t kFontSetNamesCapacity = 10;
// Version 12 (CS2) writes its compressed data as one zlib stream cut over several objects.
inline constexpr std::int32_t kPiecewiseCompressedVersion = 12;
// From this version on the private data may be compressed.
inline constexpr std::int32_t kCompressedDataFirstVersion = 12;
// The versions whose text documents are read (both included).
inline constexpr std::int32_t kTextDocumentFirstVersion = 11;
inline constexpr std::int32_t kTextDocumentLastVersion = 17;
// Font-set names are stored behind a two-byte mark; shorter texts name no font.
inline constexpr std::size_t kFontNameMarkLength = 2;
inline constexpr std::size_t kFontNameMinimumLength = 3;

// --- Markers -------------------------------------------------------------------------------------

inline constexpr std::string_view kCompressedDataMarker = "AI12_CompressedData";
// Followed by a line end and "%".
inline constexpr std::string_view kTextDocumentMarker = "/AI11TextDocument : /ASCII85Decode ,";
// The marker VDQNDecodeAI11TextDocument looks for.
inline constexpr std::string_view kTextDocumentDecodeMarker = "/AI11TextDocument : /ASCII85Decode";
inline constexpr std::string_view kASCII85EndMarker = "~>";
inline constexpr std::string_view kEndStreamKeyword = "endstream";
inline constexpr std::string_view kFontSetMarker = "/FontSet";
inline constexpr std::string_view kFontSetBegin = "[";
inline constexpr std::string_view kFontSetEnd = "]";
inline constexpr std::string_view kFontNameBegin = "/Name (";
inline constexpr std::string_view kFontNameEnd = ")";
inline constexpr std::string_view kParagraphRunMarker = "/ParagraphRun <<";
inline constexpr std::string_view kRunsEndMarker = "/OriginalNormalStyleFeatures";
// The blank matters: "/FontSize" is not a font reference.
inline constexpr std::string_view kRunFontMarker = "/Font ";

// --- Text documents ------------------------------------------------------------------------------

// The text with every line end + "%" (CR, LF or CR LF before the "%") taken out: a text
// document's lines joined.
std::string removeLineEndPercents(std::string_view text);

// The text with every zero byte taken out (two-byte characters become one).
std::string removeZeroBytes(std::string_view text);

// The position just after the next text-document marker with its line end and "%" at or after
// from (the marker's letters without regard to case); nullopt when there is none. through: a
// scanner over text whose searches (index, remembered answers) are used.
std::optional<std::size_t> findTextDocumentStart(std::string_view text, std::size_t from = 0,
                                                 const ByteScanner *through = nullptr);

// Where the line end before the next "endstream" (itself followed by a line end or the end of
// the text) begins, at or after from; nullopt when there is none. through as above.
std::optional<std::size_t> findEndStreamLineEnd(std::string_view text, std::size_t from = 0,
                                                const ByteScanner *through = nullptr);

// The font set of a decoded text document (zero bytes already removed): one entry per
// "/Name (" of the array after "/FontSet", each without its two-byte mark. A name too short to
// hold one keeps its place as an empty entry, so that later indexes still point at their
// fonts. Nullopt when there is no font set.
std::optional<std::vector<std::string>> textDocumentFontSet(std::string_view decoded);

// Adds the fonts of a decoded text document (zero bytes already removed) that its paragraph
// runs name, run by run, in the order of their "/Font " indexes. Answers whether the text held
// a font set.
bool addTextDocumentFonts(QObject *document, std::string_view decoded, KSDocFileList &fonts);

// --- The scan, with what it did --------------------------------------------------------------

// One turn of the scan: the objects it covered and the text it searched.
struct PrivateDataTurn {
    std::size_t firstObject = 0; // index into the object list
    std::size_t lastObject = 0;
    bool gathered = false;       // the text is the gathered stream contents, not an object's text
    bool compressed = false;     // the compressed-data marker was found and its data inflated
    bool inflateFailed = false;  // the compressed data did not inflate: the turn's text is empty
    bool memoryCut = false;      // the text stopped at the scan's memory limit (what came before is kept)
    std::size_t textLength = 0;  // of the text searched for text documents and markers
    std::size_t textDocuments = 0; // text documents that decoded (with or without a font set)
};

struct PrivateDataScanReport {
    bool tableFound = false;     // "startxref" and a non-empty object list
    std::int32_t version = 0;    // "/RoundtripVersion", 0 without one
    std::size_t objectCount = 0;
    std::vector<PrivateDataTurn> turns;
    PdfXRefReading xref;         // what the cross-reference sections held beside entries
    bool partlyRead = false;     // the scan stopped at its memory limit, or sections were left out
    bool cancelled = false;      // the context's Cancel stopped the scan
};

// The whole scan of VDQNScanPDFDocument, answering what it did. The context's notes say why a
// document was read in part or not at all (a cross-reference stream).
PrivateDataScanReport scanPrivateData(QObject *document, const ByteSource &file, ScanLists &lists,
                                      ScanContext &context);
// With a context of its own (nothing cancels it).
PrivateDataScanReport scanPrivateData(QObject *document, const ByteSource &file, ScanLists &lists);

} // namespace kestora::inspection

// The ASCII85 lines after "/AI11TextDocument : /ASCII85Decode" in text (the rest of the marker's
// line skipped, each line's leading "%" dropped, up to "~>" or the end), decoded, as byte text.
// Nullopt when there is no marker or the lines do not decode to anything.
std::optional<std::string> VDQNDecodeAI11TextDocument(std::string_view text);

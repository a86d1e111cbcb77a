#pragma once

// The file structure the PDF-based Illustrator scan needs, without a PDF parser: the classic
// cross-reference tables listed as object records, the Illustrator private data picked out and
// ordered, and one object's text with its Flate stream decoded.
//
// All text is byte text (one char per byte) searched by the ByteScanner rules. Every read goes
// through a ByteSource and stays inside the file: a table is read section by section in chunks,
// an object is read with at most kPDFObjectLengthCap bytes.
//
// Line ends: wherever Illustrator writes a carriage return (table entries, the "stream" and
// "endstream" markers) a CR, an LF or a CR LF is accepted, since Illustrator on Windows writes
// CR LF + "endstream" + CR and other writers use LF.

#include "inspection/ByteSource.h"
#include "inspection/KSPDFObjectInfo.h"
#include "inspection/ScanContext.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// --- Sizes ---

// Where "xref" is looked for from a section's offset.
inline constexpr std::size_t kPDFXRefReadLength = 524'288;
// Records longer than this are not read as text.
inline constexpr std::uint64_t kPDFObjectTextLimit = 524'288;
// The private dictionary is read to its "endobj", up to this many bytes (millions of pieces).
inline constexpr std::uint64_t kPDFDictionaryObjectLimit = 64ull * 1024 * 1024;
// The length of an object whose next entry is farther away, lower, or missing.
inline constexpr std::uint64_t kPDFObjectLengthCap = 65'999;
// Bytes read at an entry's offset for the object and generation numbers.
inline constexpr std::size_t kPDFObjectHeaderLength = 16;
// Shorter table lines are not entries.
inline constexpr std::size_t kPDFMinimumEntryLength = 18;
// The stretch of an object text searched for its dictionary.
inline constexpr std::size_t kPDFDictionaryWindow = 512;
// The end of the file searched for "startxref".
inline constexpr std::size_t kPDFTailLength = 128;
// How many sections a "/Prev" chain may have; a longer chain is cut there.
inline constexpr int kPDFMaxSections = 64;

// --- Cross-reference tables ---

namespace kestora::inspection {
// What reading the cross-reference sections met beside their entries.
struct PdfXRefReading {
    int sections = 0;
    // A section is a cross-reference stream (PDF 1.5 and later), which this reader does not read;
    // newest: it is the one "startxref" names, so no object of the file is listed.
    bool crossReferenceStream = false;
    bool newestIsCrossReferenceStream = false;
    // The "/Prev" chain went on beyond kPDFMaxSections: the older sections were not read.
    bool chainCut = false;
};
} // namespace kestora::inspection

// The in-use objects of the section at offset and of every older section its "/Prev" chain
// leads to (each section read once, at most kPDFMaxSections), older sections first. When two
// sections list the same object and generation numbers, only the newest section's record is
// kept. With a version pointer the Illustrator private data is selected: when the document
// names any, only the private-data records remain, the "/RoundtripVersion" number is stored
// through the pointer (left alone when there is none); the list is then ordered by index
// (stable). With a context, object streams inflate within its allowance and a cancelled scan
// stops reading (the list is then incomplete); reading, when given, says what was met.
std::vector<KSPDFObjectInfo> VDQNReadPDFXRefTable(const kestora::inspection::ByteSource &file, std::uint64_t offset,
                                                  std::int32_t *version,
                                                  kestora::inspection::ScanContext *context = nullptr,
                                                  kestora::inspection::PdfXRefReading *reading = nullptr);

// --- Objects ---

// The record's bytes as text with a Flate stream decoded in place, and "SymbolList" NUL CR
// turned into "SymbolList" CR. Nullopt for a record longer than kPDFObjectTextLimit; an empty
// text when nothing could be read at its place. With a context the stream inflates within its
// allowance (beyond it the stream stays as it is, and the context notes a partial read).
std::optional<std::string> VDQNReadPDFObjectText(const kestora::inspection::ByteSource &file,
                                                 const KSPDFObjectInfo &record,
                                                 kestora::inspection::ScanContext *context = nullptr);

// The object text with its stream inflated (ASCII85 first when the stream is ASCII85 text),
// when the dictionary within the first kPDFDictionaryWindow bytes, up to its first ">>", names
// "/Filter" and "FlateDecode" but not "/Image". Any other text, or a stream that does not
// decode, comes back unchanged.
std::string VDQNDecodePDFObjectStream(std::string_view text, kestora::inspection::ScanContext *context);
std::string VDQNDecodePDFObjectStream(std::string_view text);
std::string VDQNDecodePDFObjectStream(const std::string &text);
std::optional<std::string> VDQNDecodePDFObjectStream(const std::optional<std::string> &text);

// The bytes of the object's stream, exactly as they stand after "stream" and its line end, up
// to the line end before "endstream" (or the end of the text). Nullopt when there is no stream
// or it is empty. A view into text.
std::optional<std::string_view> VDQNStreamContent(std::string_view text);
std::optional<std::string_view> VDQNStreamContent(const std::string &text);
std::optional<std::string_view> VDQNStreamContent(const std::optional<std::string> &text);
// The answer would point into a temporary.
std::optional<std::string_view> VDQNStreamContent(std::string &&text) = delete;
std::optional<std::string_view> VDQNStreamContent(std::optional<std::string> &&text) = delete;

// True for any non-empty text.
bool VDQNObjectHasDictionary(std::string_view text);
bool VDQNObjectHasDictionary(const std::string &text);
bool VDQNObjectHasDictionary(const std::optional<std::string> &text);

// -1, 0 or 1: the index (or the object number) of a against b's, as signed 32-bit numbers.
int VDQNCompareObjectIndexes(const KSPDFObjectInfo &a, const KSPDFObjectInfo &b);
int VDQNCompareObjectNumbers(const KSPDFObjectInfo &a, const KSPDFObjectInfo &b);

// Whether the 128 bytes at the record's offset hold anything.
bool VDQNObjectHeaderHasLength(const kestora::inspection::ByteSource &file, const KSPDFObjectInfo &record);
// The record's lengthInFile bytes at its offset.
std::string VDQNReadPDFObjectData(const kestora::inspection::ByteSource &file, const KSPDFObjectInfo &record);
// Always empty: stream data is read through the object text.
std::string VDQNReadPDFStreamData(const kestora::inspection::ByteSource &file, const KSPDFObjectInfo &record);
// LZW streams are not decoded.
std::string VDQNDecodeLZWPlaceholder();

namespace kestora::inspection {

// Where a stream's bytes lie in an object text. The data starts after "stream" and its line end
// (CR LF, LF or a lone CR); it ends at the line end (CR LF, CR or LF) before "endstream", or at
// the end of the text when the end marker is missing (an object cut by its length).
struct PdfStreamBounds {
    std::size_t dataBegin = 0;
    std::size_t dataEnd = 0;
    // Where the end marker's line end starts; text.size() when there is no end marker.
    std::size_t endMarker = 0;
    bool hasEndMarker = false;

    std::size_t dataLength() const { return dataEnd - dataBegin; }
};

// The first stream from position from on ("endstream" does not count as a start), or nullopt.
std::optional<PdfStreamBounds> findPdfStream(std::string_view text, std::size_t from = 0);

// The number after the last "startxref" in the file's final kPDFTailLength bytes; nullopt when
// there is none or it is negative.
std::optional<std::uint64_t> pdfStartXRefOffset(const ByteSource &file);

} // namespace kestora::inspection

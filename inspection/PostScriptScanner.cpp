/*
 * Collects the fonts and the placed and embedded images that a PostScript, EPS or old Illustrator
 * file names. The entry function narrows a DOS EPS file to its PostScript section, then sends the
 * text down one of three routes: an XMP packet after a recent Illustrator creator line, the DSC
 * comments of an EPS header, or three chunked passes over the whole file. The parsers cut names
 * out of the byte text, unescape them and turn HFS paths into POSIX paths where needed, and hand
 * each find to the shared lists. Large files are read in overlapping chunks, and a marker limit
 * decides which of two neighbouring chunks reports a marker in the overlap. Views point into the
 * chunk or header buffer, so they must be used before that buffer is refilled or destroyed.
 */
#include "inspection/PostScriptScanner.h"

#include <QString>

#include <algorithm>
#include <utility>
#include <vector>

using namespace kestora::inspection;

namespace {

constexpr std::string_view kPostScriptMagic = "%!PS-";
constexpr std::string_view kEPSMarker = "EPSF-";
constexpr std::string_view kEndCommentsMarker = "%%EndComments";
constexpr std::string_view kTrailerMarker = "%%Trailer";
constexpr std::string_view kAtEndValue = "(atend)";
constexpr std::string_view kDocumentFilesComment = "%%DocumentFiles:";
constexpr std::string_view kDocumentFontsComment = "%%DocumentFonts:";
constexpr std::string_view kDocumentNeededFontsComment = "%%DocumentNeededFonts:";
constexpr std::string_view kDocumentNeededResourcesComment = "%%DocumentNeededResources:";
constexpr std::string_view kFontResourceType = "font";
constexpr std::string_view kContinuationComment = "%%+";
// Before kEncodingRuleVersion a font is written as this marker, the name, some numbers and the
// "Tf" operator; from that version on kEncodingFontMarker introduces it instead.
constexpr std::string_view kOldFontMarker = "/_";
constexpr std::string_view kOldFontOperator = "Tf";
constexpr std::string_view kEncodingFontMarker = "%AI3_BeginEncoding: _";
constexpr std::string_view kDOSEPSMagic = "\xC5\xD0\xD3\xC6";
constexpr std::size_t kDOSEPSHeaderLength = 30;
constexpr std::int32_t kEncodingRuleVersion = 12;
constexpr int kOldFontNumbers = 3;

bool isLineEnd(char c)
{
    return c == '\r' || c == '\n';
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

// The white space that ends a PostScript name.
bool isWhiteSpace(char c)
{
    // The range from tab to CR also takes in LF, vertical tab and form feed. A NUL is not white
    // space here and stays part of a name.
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// The first CR or LF at or after from, or the end of the text.
std::size_t lineEndFrom(std::string_view text, std::size_t from)
{
    for (std::size_t p = from; p < text.size(); ++p) {
        if (isLineEnd(text[p]))
            return p;
    }
    return text.size();
}

// Just after the line end at position (CR, LF or CR LF); position itself when none is there.
std::size_t afterLineEnd(std::string_view text, std::size_t position)
{
    if (position < text.size() && text[position] == '\r') {
        ++position;
        if (position < text.size() && text[position] == '\n')
            ++position;
    } else if (position < text.size() && text[position] == '\n') {
        ++position;
    }
    return position;
}

std::string_view trimmedBlanks(std::string_view text)
{
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// The bytes from from up to the next white space (or the end).
std::string_view nameFrom(std::string_view text, std::size_t from)
{
    std::size_t p = from;
    while (p < text.size() && !isWhiteSpace(text[p]))
        ++p;
    return text.substr(from, p - from);
}

// Up to length bytes at offset into buffer (resized to what was read).
std::size_t readChunk(const ByteSource &file, std::uint64_t offset, std::size_t length, std::string &buffer)
{
    const std::uint64_t size = file.size();
    if (offset >= size) {
        buffer.clear();
        return 0;
    }
    // The minimum is taken in 64 bits before the cast, so a large remaining size is not truncated.
    // The test above keeps the subtraction from wrapping.
    const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(length, size - offset));
    buffer.resize(wanted);
    const std::size_t read = file.readInto(offset, buffer.data(), wanted);
    // The buffer shrinks to the bytes really delivered, so text left from an earlier chunk is
    // never scanned again. Callers compare the returned length with the chunk length to notice a
    // short read.
    buffer.resize(std::min(read, wanted));
    return buffer.size();
}

// The caller must make sure that four bytes exist from at on. The cast to unsigned char stops
// bytes of 0x80 and above from being sign-extended: 1E 00 00 00 gives 30, and 00 80 00 00 gives
// 32768.
std::uint32_t littleEndian32(std::string_view bytes, std::size_t at)
{
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i)
        value |= std::uint32_t(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
    return value;
}

// A stretch of another source, seen as a whole file (a DOS EPS file's PostScript section).
class ByteSourceWindow final : public ByteSource {
public:
    // Only a reference to the base is kept, so the base must outlive the window. The range is
    // taken as given and has to lie inside the base, which dosEPSPostScriptSection ensures by
    // clamping it.
    ByteSourceWindow(const ByteSource &base, ByteRange range) : m_base(base), m_range(range) {}

    std::uint64_t size() const override { return m_range.length; }

    std::size_t readInto(std::uint64_t offset, char *buffer, std::size_t length) const override
    {
        // Offsets count from the start of the section. With a range of offset 30 and length 100, a
        // request for 50 bytes at 90 reads 10 bytes at base offset 120, so nothing behind the
        // section leaks into the text.
        if (offset >= m_range.length)
            return 0;
        const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(length, m_range.length - offset));
        return m_base.readInto(m_range.offset + offset, buffer, wanted);
    }

private:
    const ByteSource &m_base;
    ByteRange m_range;
};

bool namesRawXMPIllustrator(std::string_view header)
{
    ByteScanner scanner(header);
    // The number right behind the creator marker decides: without the marker, without a number, or
    // with a version below the first raw XMP one, the file goes on to the next test.
    float version = 0.0f;
    return scanner.scanPastString(kIllustratorCreatorMarker) && scanner.scanFloat(&version)
        && version >= kRawXMPFirstIllustratorVersion;
}

// "%!PS-", at least one character, then "EPSF-" on the first line.
bool isEPSFirstLine(std::string_view firstLine)
{
    ByteScanner scanner(firstLine);
    return scanner.scanString(kPostScriptMagic) && scanner.scanUpToString(kEPSMarker) && scanner.scanString(kEPSMarker);
}

std::string_view firstLineOf(std::string_view text)
{
    return text.substr(0, lineEndFrom(text, 0));
}

// The text after the last "%%Trailer" of the file's final stretch, or nothing.
std::string trailerTextOf(const ByteSource &file)
{
    const std::uint64_t size = file.size();
    const std::uint64_t offset = size > kEPSTrailerSearchLength ? size - kEPSTrailerSearchLength : 0;
    std::string tail;
    readChunk(file, offset, kEPSTrailerSearchLength, tail);
    std::size_t last = std::string_view::npos;
    // Moving on by one byte after each hit leaves the last occurrence in last. An earlier trailer
    // can belong to an embedded document, while the final one closes the file itself.
    for (std::size_t p = asciiFindIgnoringCase(tail, kTrailerMarker); p != std::string_view::npos;
         p = asciiFindIgnoringCase(tail, kTrailerMarker, p + 1))
        last = p;
    if (last == std::string_view::npos)
        return {};
    return tail.substr(last + kTrailerMarker.size());
}

// Calls each with the value of every line of one DSC list comment: its own line, then each
// "%%+" line that follows. A value is the rest of its line without blanks around it.
template <typename Each>
void forEachDSCValue(std::string_view text, std::string_view comment, std::string_view trailer, bool mayDefer,
                     const Each &each)
{
    // Only the first occurrence of the comment is used. For "%%DocumentFonts: Helvetica Courier"
    // followed by "%%+ Times-Roman", each is called twice, with "Helvetica Courier" and with
    // "Times-Roman". The recursion below passes mayDefer as false and so goes one level deep at
    // most.
    ByteScanner scanner(text);
    if (!scanner.scanPastString(comment))
        return;
    std::size_t valueStart = scanner.scanLocation();
    bool firstLine = true;
    for (;;) {
        const std::size_t lineEnd = lineEndFrom(text, valueStart);
        const std::string_view value = trimmedBlanks(text.substr(valueStart, lineEnd - valueStart));
        if (firstLine && asciiEqualsIgnoringCase(value, kAtEndValue)) {
            // The list is given after "%%Trailer"; a trailer that defers again names nothing.
            if (mayDefer && !trailer.empty())
                forEachDSCValue(trailer, comment, {}, false, each);
            return;
        }
        firstLine = false;
        // An empty first line does not end the list, because the names may start on the
        // continuation line.
        if (!value.empty())
            each(value);
        // The scanner is put on the line end, not behind it, so matching "%%+" depends on the
        // scanner skipping white space first.
        scanner.setScanLocation(lineEnd);
        if (!scanner.scanString(kContinuationComment))
            return;
        valueStart = scanner.scanLocation();
    }
}

// Calls each with every blank-separated word of a DSC value (a PostScript name holds no blank).
template <typename Each>
void forEachWord(std::string_view value, const Each &each)
{
    std::size_t p = 0;
    while (p < value.size()) {
        while (p < value.size() && isBlank(value[p]))
            ++p;
        const std::size_t start = p;
        while (p < value.size() && !isBlank(value[p]))
            ++p;
        if (p > start)
            each(value.substr(start, p - start));
    }
}

// The font names of a resource line ("font Name Name …"); a line of another resource type
// ("procset …", "file …") names none.
template <typename Each>
void forEachFontResource(std::string_view value, const Each &each)
{
    // The type is judged anew on each call, that is for each line, so a continuation line has to
    // start with "font" again for its names to count.
    bool first = true;
    bool fonts = false;
    forEachWord(value, [&](std::string_view word) {
        if (first)
            fonts = asciiEqualsIgnoringCase(word, kFontResourceType);
        else if (fonts)
            each(word);
        first = false;
    });
}

// Calls each(chunk, position after the marker) for every occurrence of marker at the start of
// a line, reading the file in marker chunks. A full chunk's last kMarkerChunkOverlap bytes are
// the start of the next one, and an occurrence whose line end lies there is left to it.
template <typename Each>
void forEachLineMarker(const ByteSource &file, std::string_view marker, const Each &each, const ScanPass &pass)
{
    const std::uint64_t size = file.size();
    std::string chunk;
    std::uint64_t offset = 0;
    while (offset < size) {
        // Progress and cancellation are handled once per chunk, so a cancelled scan stops before
        // the next read and keeps what it has found so far.
        pass.reportProgress(double(offset) / double(size));
        if (pass.cancelled())
            return;
        const std::size_t length = readChunk(file, offset, kMarkerChunkLength, chunk);
        if (length <= marker.size())
            return;
        // A short read counts as the last chunk even when the file should go on, which ends the
        // loop instead of repeating the read.
        const bool full = length == kMarkerChunkLength && offset + length < size;
        // If a chunk had 1000 bytes and the overlap were 100, the limit would be 900. A marker at
        // 900 has its line end at 899 and is taken here; the next chunk sees it at 0 and skips it.
        // A marker at 901 is left alone here and found at 1 in the next chunk. The overlap must
        // therefore hold a marker together with the name or path behind it.
        const std::size_t limit = full ? length - kMarkerChunkOverlap : length;
        for (std::size_t p = asciiFindIgnoringCase(chunk, marker); p != std::string_view::npos;
             p = asciiFindIgnoringCase(chunk, marker, p + 1)) {
            if (p == 0)
                continue; // the line end before it is in the chunk before, which took it
            if (p - 1 >= limit)
                break;
            // The view handed to each is valid only during the call, because the next read reuses
            // the buffer.
            if (isLineEnd(chunk[p - 1]))
                each(std::string_view(chunk), p + marker.size());
        }
        if (!full)
            return;
        // The step equals the limit used above; changing one without the other would lose or
        // repeat markers. The chunk length has to exceed the overlap, or the loop would not
        // advance.
        offset += limit;
    }
}

// The name of a placed or raster image from the text between its "(" and the last ")" of the
// line: inner parentheses and white space belong to the name, white space at its start does
// not (it would become part of the volume name of an HFS path).
std::string_view placedName(std::string_view text)
{
    static const CharacterSet whiteSpace = CharacterSet::whitespaceAndNewlines();
    while (!text.empty() && whiteSpace.contains(text.front()))
        text.remove_prefix(1);
    return text;
}

// A linked raster section holds a line ending with "XF".
bool endsALineWithXF(std::string_view section)
{
    // The search is case-sensitive and needs the line end behind "XF", so an "XF" cut off at the
    // very end of the section does not count.
    return section.find("XF\r") != std::string_view::npos || section.find("XF\n") != std::string_view::npos;
}

QString pathText(const std::optional<std::string> &path)
{
    // HFS conversion has no result for some paths; these become a null QString, which the callers
    // pass on without a check.
    return path ? byteTextToString(*path) : QString();
}

} // namespace

namespace kestora::inspection {

std::optional<ByteRange> dosEPSPostScriptSection(const ByteSource &file)
{
    const std::string header = file.readAt(0, kDOSEPSHeaderLength);
    // The length test comes first because the two numbers below are read from bytes 4 to 11. A
    // file too short for the whole header has no section.
    if (header.size() < kDOSEPSHeaderLength || std::string_view(header).substr(0, 4) != kDOSEPSMagic)
        return std::nullopt;
    const std::uint64_t offset = littleEndian32(header, 4);
    const std::uint64_t length = littleEndian32(header, 8);
    const std::uint64_t size = file.size();
    if (offset >= size || length == 0)
        return std::nullopt;
    // A length that runs past the file is cut: in a file of 1000 bytes, offset 30 and length 5000
    // give a section of 970 bytes. The test above has already ensured that offset is below size.
    return ByteRange{offset, std::min(length, size - offset)};
}

// These tests must stay in step with scanPostScriptText, which makes the same choice in the same
// order. The XMP test comes first, so a file that passes both is not treated as plain EPS. For a
// DOS EPS file the argument has to be the PostScript section, since the EPS test wants "%!PS-" at
// the start.
PostScriptRoute postScriptRouteOf(const ByteSource &postScript)
{
    if (namesRawXMPIllustrator(postScript.readAt(0, kPostScriptHeaderLength)))
        return PostScriptRoute::RawXMP;
    // The view from firstLineOf points into the temporary text, which lives until the end of this
    // condition. It must not be stored in a variable without storing the text too.
    if (isEPSFirstLine(firstLineOf(postScript.readAt(0, kEPSCommentHeaderLength))))
        return PostScriptRoute::EPSComments;
    return PostScriptRoute::Legacy;
}

void scanLegacyChunks(QObject *document, const ByteSource &file, ScanLists &lists, const ScanPass &pass)
{
    const std::uint64_t size = file.size();
    std::string chunk;
    std::uint64_t offset = 0;
    while (offset < size) {
        pass.reportProgress(double(offset) / double(size));
        if (pass.cancelled())
            return;
        const std::size_t length = readChunk(file, offset, kLegacyChunkLength, chunk);
        if (length == 0)
            return;
        const bool full = length == kLegacyChunkLength && offset + length < size;
        // A marker that starts at the limit or later is reported by the next chunk, so none is
        // counted twice. For the last chunk npos means no limit, and it also tells
        // VDQNScanPlacedImages that the text is not cut off at its end.
        const std::size_t limit = full ? length - kLegacyChunkOverlap : std::string_view::npos;
        // Every chunk is byte text, as the other passes read it: one accented name or a binary
        // data section must not hide the fonts and markers around it.
        ByteScanner scanner(chunk);
        // One scanner serves all three calls, because each parser starts by going back to position
        // 0.
        VDQNScanLegacyFonts(document, kLegacyChunkFontVersion, scanner, lists.fonts, limit);
        VDQNScanPlacedImages(document, scanner, kPlaceBeginMarker, lists.placed, lists.embedded, limit);
        VDQNScanPlacedImages(document, scanner, kRasterBeginMarker, lists.placed, lists.embedded, limit);
        if (!full)
            return;
        // This is the same distance as limit, so the next chunk begins exactly where this one
        // stopped taking markers.
        offset += length - kLegacyChunkOverlap;
    }
}

void scanFontDefinitions(QObject *document, const ByteSource &file, KSDocFileList &fonts, const ScanPass &pass)
{
    forEachLineMarker(file, kFontDefinitionMarker, [&](std::string_view chunk, std::size_t nameStart) {
        // The name starts directly behind the marker; when white space stands there it is empty
        // and nothing is added.
        const std::string_view name = nameFrom(chunk, nameStart);
        if (!name.empty())
            VDQNAddFoundFont(document, byteTextToString(name), fonts);
    }, pass);
}

void scanEmbeddedDocuments(QObject *document, const ByteSource &file, KSDocFileList &placed, const ScanPass &pass)
{
    forEachLineMarker(file, kEmbeddedDocumentMarker, [&](std::string_view chunk, std::size_t pathStart) {
        const std::string_view line = chunk.substr(pathStart, lineEndFrom(chunk, pathStart) - pathStart);
        // The last ")" of the line closes the path, so parentheses inside it survive. Unlike in
        // VDQNScanPlacedImages, the path is neither unescaped nor converted from HFS form.
        const std::size_t close = line.rfind(')');
        if (close != std::string_view::npos && close > 0)
            VDQNAddFoundImage(document, byteTextToString(line.substr(0, close)), placed, false);
    }, pass);
}

} // namespace kestora::inspection

// --- Entry ---------------------------------------------------------------------------------------

namespace {

// Only the XMP route can return true, with the answer of the packet parser. The EPS and legacy
// routes return false even when they have filled the lists.
bool scanPostScriptText(QObject *document, const ByteSource &file, ScanLists &lists, ScanContext &context)
{
    if (namesRawXMPIllustrator(file.readAt(0, kPostScriptHeaderLength)))
        return VDQNScanXMPPacketText(document, file.readAt(kPostScriptHeaderLength, kRawXMPTextLength), lists);

    // The text is kept in a variable because firstLine and comments are views into it.
    const std::string text = file.readAt(0, kEPSCommentHeaderLength);
    const std::string_view firstLine = firstLineOf(text);
    if (isEPSFirstLine(firstLine)) {
        ByteScanner scanner(text);
        scanner.setScanLocation(firstLine.size());
        std::string_view comments;
        // Without an end marker in the stretch read, no comment is parsed, and the file still does
        // not fall back to the legacy passes.
        if (scanner.scanUpToString(kEndCommentsMarker, &comments) && scanner.scanString(kEndCommentsMarker)) {
            const std::string header = std::string(comments) + std::string(kEndCommentsMarker);
            // The end of the file is read only when some comment in the header defers its value to
            // the trailer.
            const std::string trailer =
                asciiFindIgnoringCase(header, kAtEndValue) != std::string_view::npos ? trailerTextOf(file) : std::string();
            VDQNScanDSCComments(document, header, lists.fonts, lists.placed, trailer);
        }
        return false;
    }

    // Three passes over the whole file, a third of the progress each.
    scanLegacyChunks(document, file, lists, {&context, 0.0, 1.0 / 3});
    scanFontDefinitions(document, file, lists.fonts, {&context, 1.0 / 3, 1.0 / 3});
    scanEmbeddedDocuments(document, file, lists.placed, {&context, 2.0 / 3, 1.0 / 3});
    return false;
}

} // namespace

bool VDQNScanPostScriptDocument(QObject *document, const ByteSource &file, ScanLists &lists, ScanContext &context)
{
    if (file.readAt(0, kDOSEPSMagic.size()) == kDOSEPSMagic) {
        const std::optional<ByteRange> section = dosEPSPostScriptSection(file);
        // A file with the DOS EPS magic but no usable section is given up here; it is not scanned
        // as plain PostScript.
        if (!section)
            return false;
        // The temporary window lives until the call returns, so nothing below may keep a reference
        // to it.
        return scanPostScriptText(document, ByteSourceWindow(file, *section), lists, context);
    }
    return scanPostScriptText(document, file, lists, context);
}

bool VDQNScanPostScriptDocument(QObject *document, const ByteSource &file, ScanLists &lists)
{
    ScanContext context(document, file.size());
    return VDQNScanPostScriptDocument(document, file, lists, context);
}

// --- Parsers -------------------------------------------------------------------------------------

bool VDQNScanDSCComments(QObject *document, std::string_view header, KSDocFileList &fonts, KSDocFileList &placed,
                         std::string_view trailer)
{
    // A whole line is one path here and may contain blanks, whereas the font comments below are
    // split into words.
    forEachDSCValue(header, kDocumentFilesComment, trailer, true, [&](std::string_view value) {
        VDQNAddFoundImage(document, pathText(VDQNPOSIXPathFromHFSPath(value)), placed, false);
    });
    const auto addFont = [&](std::string_view name) { VDQNAddFoundFont(document, byteTextToString(name), fonts); };
    // A font listed under both comments is handed on twice, as no duplicates are filtered here.
    for (const std::string_view comment : {kDocumentFontsComment, kDocumentNeededFontsComment})
        forEachDSCValue(header, comment, trailer, true, [&](std::string_view value) { forEachWord(value, addFont); });
    forEachDSCValue(header, kDocumentNeededResourcesComment, trailer, true,
                    [&](std::string_view value) { forEachFontResource(value, addFont); });
    return true;
}

void VDQNScanLegacyFonts(QObject *document, std::int32_t version, ByteScanner &scanner, KSDocFileList &fonts,
                         std::size_t markerLimit)
{
    const std::string_view text = scanner.string();
    scanner.setScanLocation(0);
    const std::string_view marker = version < kEncodingRuleVersion ? kOldFontMarker : kEncodingFontMarker;
    while (!scanner.isAtEnd()) {
        if (!scanner.scanPastString(marker, nullptr, false))
            break;
        // The scanner stands behind the marker, so its length is subtracted to get the start. With
        // "/_" ending at 902 and a limit of 900, the marker starts at 900 and is left to the next
        // chunk.
        if (scanner.scanLocation() - marker.size() >= markerLimit)
            break;
        const std::string_view word = nameFrom(text, scanner.scanLocation());
        scanner.setScanLocation(scanner.scanLocation() + word.size());
        if (version < kEncodingRuleVersion) {
            // The results are ignored, so fewer than three numbers are accepted too. What counts
            // is that "Tf" comes next; otherwise the word was some other name and is dropped.
            for (int i = 0; i < kOldFontNumbers; ++i)
                scanner.scanFloat(nullptr);
            if (scanner.scanString(kOldFontOperator) && !word.empty())
                VDQNAddFoundFont(document, byteTextToString(word), fonts);
        } else {
            // The encoding name is cut before a second hyphen: "Helvetica-Bold" stays whole.
            const std::size_t hyphen = word.find('-');
            // In "Helvetica-Bold-Roman" the hyphens are at 9 and 14, so the first 14 characters,
            // "Helvetica-Bold", remain. With one hyphen or none, second is npos and the whole word
            // is kept.
            const std::size_t second = hyphen == std::string_view::npos ? hyphen : word.find('-', hyphen + 1);
            const std::string_view name = word.substr(0, second);
            if (!name.empty())
                VDQNAddFoundFont(document, byteTextToString(name), fonts);
        }
    }
    scanner.setScanLocation(text.size());
}

void VDQNScanPlacedImages(QObject *document, ByteScanner &scanner, std::string_view beginMarker,
                          KSDocFileList &placed, KSDocFileList &embedded, std::size_t markerLimit)
{
    const std::string_view text = scanner.string();
    const bool raster = asciiEqualsIgnoringCase(beginMarker, kRasterBeginMarker);
    scanner.setScanLocation(0);
    while (!scanner.isAtEnd()) {
        if (!scanner.scanPastString(beginMarker, nullptr, false))
            break;
        if (scanner.scanLocation() - beginMarker.size() >= markerLimit)
            break;
        if (!scanner.scanPastString("("))
            continue;

        const std::size_t lineStart = scanner.scanLocation();
        const std::size_t lineEnd = lineEndFrom(text, lineStart);
        const std::string_view line = text.substr(lineStart, lineEnd - lineStart);
        // In "Disk:Art (1).eps) `" the last ")" ends the name, so "(1)" stays in it. Without any
        // ")" the name is empty and nothing is recorded, but the section is still stepped over.
        const std::size_t close = line.rfind(')');
        const std::string_view name = close == std::string_view::npos ? std::string_view() : placedName(line.substr(0, close));
        const std::size_t nextLine = afterLineEnd(text, lineEnd);

        bool linked = false;
        scanner.setScanLocation(nextLine);
        if (!raster) {
            if (close != std::string_view::npos) {
                // For a placed file, a backquote as the first non-blank character after the
                // closing parenthesis marks it as linked; otherwise it goes to the embedded list.
                const std::string_view after = trimmedBlanks(line.substr(close + 1));
                linked = !after.empty() && after.front() == '`';
            }
            // Jumping behind the end marker keeps begin markers inside the placed content from
            // being reported as images of their own.
            scanner.scanPastString(kPlaceEndMarker);
        } else {
            // The search does not go through scanPastString, since the section between nextLine
            // and the end marker has to be examined before moving on. A complete text without an
            // end marker leaves the raster embedded.
            const std::size_t end = scanner.findFrom(kRasterEndMarker, nextLine);
            if (end != std::string_view::npos) {
                linked = endsALineWithXF(text.substr(nextLine, end - nextLine));
                scanner.setScanLocation(end + kRasterEndMarker.size());
            } else if (markerLimit != std::string_view::npos) {
                // The text is a chunk that ends inside this raster: what it holds of the raster
                // decides (a linked raster says "XF" early; an embedded one's data follows).
                const std::size_t next = scanner.findFrom(kRasterBeginMarker, nextLine);
                // The stretch stops at the next raster's begin marker, so that an "XF" belonging
                // to that raster does not make this one linked.
                linked = endsALineWithXF(text.substr(nextLine, next == std::string_view::npos ? next : next - nextLine));
            }
        }

        if (!name.empty()) {
            // Unescaping comes first, so the path is split on its real characters. "Disk:Art
            // \(1\).eps" becomes "Disk:Art (1).eps" and then "/Volumes/Disk/Art (1).eps".
            const QString path = pathText(VDQNPOSIXPathFromHFSPath(VDQNUnescapePostScriptString(name)));
            if (linked)
                VDQNAddFoundImage(document, path, placed, false);
            else
                VDQNAddFoundImage(document, path, embedded, true);
        }
    }
    scanner.setScanLocation(text.size());
}

// --- Text helpers --------------------------------------------------------------------------------

std::string VDQNUnescapePostScriptString(std::string_view text)
{
    std::string result;
    if (text.empty())
        return result;
    result.reserve(text.size());
    ByteScanner scanner(text);
    // Blanks are part of the string; with the scanner's usual skipping, those next to an escape
    // would be lost.
    scanner.setSkipsNothing();
    while (!scanner.isAtEnd()) {
        std::string_view part;
        if (scanner.scanUpToString("\\", &part))
            result.append(part);
        if (scanner.isAtEnd())
            break;
        std::string octal;
        // The order matters: the single backslash comes last, as it would otherwise match the
        // start of each longer escape. It also guarantees progress, because an unknown escape such
        // as "\q" keeps its backslash and the "q" is copied in the next round.
        if (scanner.scanEscapedOctal(&octal))
            result.append(octal);
        else if (scanner.scanString("\\\\"))
            result.push_back('\\');
        else if (scanner.scanString("\\("))
            result.push_back('(');
        else if (scanner.scanString("\\)"))
            result.push_back(')');
        else if (scanner.scanString("\\"))
            result.push_back('\\');
    }
    return result;
}

std::optional<std::string> VDQNUnescapeXMLEntities(std::optional<std::string_view> text)
{
    if (!text)
        return std::nullopt;
    // "&amp;" has to be last. "&amp;lt;" then becomes the literal "&lt;"; replaced first, it would
    // yield a new entity that a later pass turned into "<".
    static constexpr std::pair<std::string_view, char> kEntities[] = {
        {"&lt;", '<'}, {"&gt;", '>'}, {"&apos;", '\''}, {"&quot;", '"'}, {"&amp;", '&'},
    };
    std::string result(*text);
    for (const auto &[entity, character] : kEntities) {
        std::string replaced;
        replaced.reserve(result.size());
        std::size_t from = 0;
        // Each pass reads result and writes to replaced, so characters just produced are not
        // searched again in that pass. Case is ignored, and numeric references are left as they
        // are.
        for (std::size_t p = asciiFindIgnoringCase(result, entity); p != std::string_view::npos;
             p = asciiFindIgnoringCase(result, entity, from)) {
            replaced.append(result, from, p - from);
            replaced.push_back(character);
            from = p + entity.size();
        }
        replaced.append(result, from, std::string::npos);
        result = std::move(replaced);
    }
    return result;
}

std::optional<std::string> VDQNPOSIXPathFromHFSPath(std::string_view path)
{
    if (path.empty())
        return std::nullopt;
    // A path that starts with "/" or has no colon is not in HFS form and is returned unchanged.
    if (path.front() == '/' || path.find(':') == std::string_view::npos)
        return std::string(path);

    std::vector<std::string_view> components;
    for (std::size_t start = 0;;) {
        const std::size_t colon = path.find(':', start);
        components.push_back(path.substr(start, colon == std::string_view::npos ? colon : colon - start));
        if (colon == std::string_view::npos)
            break;
        start = colon + 1;
    }
    // A trailing ":" names a folder; the path is the same without it.
    if (components.size() > 1 && components.back().empty())
        components.pop_back();

    // A leading colon gives an empty first component and means a relative path: ":Art:a.eps"
    // becomes "Art/a.eps", while "Disk:Art:a.eps" becomes "/Volumes/Disk/Art/a.eps".
    const bool relative = components.front().empty();
    std::vector<std::string> folders;
    for (std::size_t i = 1; i < components.size(); ++i) {
        // "Disk:A::b" drops "A" and gives "/Volumes/Disk/b". With nothing left to drop, "Disk::b"
        // stays at the volume, while the relative "::b" becomes "../b" and ":::b" becomes
        // "../../b".
        if (components[i].empty()) {
            // Each further colon goes up one folder, never above the volume.
            if (!folders.empty() && folders.back() != "..")
                folders.pop_back();
            else if (relative)
                folders.emplace_back("..");
            continue;
        }
        std::string name(components[i]);
        // A slash is legal in an HFS name and a colon is not, so the slash is stored as a colon:
        // "a/b.eps" becomes "a:b.eps". This must follow the split, or the new colon would be taken
        // for a separator.
        std::replace(name.begin(), name.end(), '/', ':');
        folders.push_back(std::move(name));
    }

    std::string result;
    if (!relative) {
        std::string volume(components.front());
        std::replace(volume.begin(), volume.end(), '/', ':');
        result = "/Volumes/" + volume;
    }
    for (const std::string &folder : folders) {
        // The separator is left out at the start, so a relative path does not turn into an
        // absolute one.
        if (!result.empty())
            result.push_back('/');
        result += folder;
    }
    // A relative path can come to nothing, as ":" does; the caller gets no path rather than an
    // empty one.
    if (result.empty())
        return std::nullopt;
    return result;
}

bool VDQNReturnYes()
{
    return true;
}

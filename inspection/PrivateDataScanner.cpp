#include "inspection/PrivateDataScanner.h"

#include "inspection/ByteScanner.h"
#include "inspection/KSPDFObjectInfo.h"
#include "inspection/PDFCrossReference.h"
#include "inspection/PostScriptScanner.h"
#include "inspection/StreamDecoders.h"

#include <algorithm>
#include <functional>

namespace kestora::inspection {

// --- Text helpers --------------------------------------------------------------------------------

namespace {

bool isLineEndByte(char c) { return c == '\r' || c == '\n'; }

// The position after the default skip set (white space and line breaks) from position.
std::size_t skipWhiteSpace(std::string_view text, std::size_t position)
{
    static const CharacterSet skip = CharacterSet::whitespaceAndNewlines();
    while (position < text.size() && skip.contains(text[position]))
        ++position;
    return position;
}

} // namespace

std::string removeLineEndPercents(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t lineEnd = lineEndLengthAt(text, at);
        if (lineEnd > 0 && at + lineEnd < text.size() && text[at + lineEnd] == '%') {
            at += lineEnd + 1;
            continue;
        }
        out.push_back(text[at]);
        ++at;
    }
    return out;
}

std::string removeZeroBytes(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        if (c != '\0')
            out.push_back(c);
    }
    return out;
}

std::optional<std::size_t> findTextDocumentStart(std::string_view text, std::size_t from)
{
    std::size_t at = from;
    while ((at = asciiFindIgnoringCase(text, kTextDocumentMarker, at)) != std::string_view::npos) {
        const std::size_t afterMarker = at + kTextDocumentMarker.size();
        const std::size_t lineEnd = lineEndLengthAt(text, afterMarker);
        if (lineEnd > 0 && afterMarker + lineEnd < text.size() && text[afterMarker + lineEnd] == '%')
            return afterMarker + lineEnd + 1;
        at = afterMarker;
    }
    return std::nullopt;
}

std::optional<std::size_t> findEndStreamLineEnd(std::string_view text, std::size_t from)
{
    if (from >= text.size())
        return std::nullopt;
    std::size_t at = from;
    while ((at = asciiFindIgnoringCase(text, kEndStreamKeyword, at)) != std::string_view::npos) {
        const std::size_t after = at + kEndStreamKeyword.size();
        if (at > from && isLineEndByte(text[at - 1]) && (after == text.size() || isLineEndByte(text[after]))) {
            std::size_t begin = at - 1;
            if (text[begin] == '\n' && begin > from && text[begin - 1] == '\r')
                --begin;
            return begin;
        }
        at = after;
    }
    return std::nullopt;
}

namespace {

// The font set's names, and where its array's text ends (the runs are searched from there).
std::optional<std::vector<std::string>> parseFontSet(std::string_view decoded, std::size_t *end)
{
    ByteScanner scanner(decoded);
    std::string_view fontSet;
    if (!scanner.scanUpToString(kFontSetMarker) || !scanner.scanString(kFontSetMarker) ||
        !scanner.scanUpToString(kFontSetBegin) || !scanner.scanString(kFontSetBegin) ||
        !scanner.scanUpToString(kFontSetEnd, &fontSet))
        return std::nullopt;
    *end = scanner.scanLocation();

    std::vector<std::string> names;
    names.reserve(kFontSetNamesCapacity);
    ByteScanner entries(fontSet);
    while (!entries.isAtEnd()) {
        if (!entries.scanPastString(kFontNameBegin, nullptr, false))
            break;
        std::string_view name;
        const bool taken = entries.scanUpToString(kFontNameEnd, &name);
        // A name without room for its mark keeps its place, so later indexes stay aligned.
        names.emplace_back(taken && name.size() >= kFontNameMinimumLength ? name.substr(kFontNameMarkLength)
                                                                          : std::string_view());
    }
    return names;
}

} // namespace

std::optional<std::vector<std::string>> textDocumentFontSet(std::string_view decoded)
{
    std::size_t end = 0;
    return parseFontSet(decoded, &end);
}

namespace {

// The "/Font " indexes of one paragraph run.
void addRunFonts(QObject *document, std::string_view run, const std::vector<std::string> &names,
                 KSDocFileList &fonts)
{
    ByteScanner scanner(run);
    if (!scanner.scanUpToString(kRunFontMarker))
        return;
    while (!scanner.isAtEnd()) {
        std::int32_t index = 0;
        if (!scanner.scanString(kRunFontMarker) || !scanner.scanInt(&index))
            return;
        if (index >= 0 && static_cast<std::size_t>(index) < names.size() &&
            !names[static_cast<std::size_t>(index)].empty())
            VDQNAddFoundFont(document, byteTextToString(names[static_cast<std::size_t>(index)]), fonts);
        if (!scanner.scanUpToString(kRunFontMarker))
            return;
    }
}

} // namespace

bool addTextDocumentFonts(QObject *document, std::string_view decoded, KSDocFileList &fonts)
{
    std::size_t fontSetEnd = 0;
    const std::optional<std::vector<std::string>> names = parseFontSet(decoded, &fontSetEnd);
    if (!names)
        return false;
    if (names->empty())
        return true;

    ByteScanner scanner(decoded);
    scanner.setScanLocation(fontSetEnd);
    while (!scanner.isAtEnd()) {
        const std::size_t start = scanner.scanLocation();
        if (!scanner.scanPastString(kParagraphRunMarker, nullptr, false))
            break;
        std::string_view run;
        if (!scanner.scanUpToString(kParagraphRunMarker, &run))
            continue; // past this marker: the next repetition starts after it
        if (scanner.isAtEnd()) {
            // The last run: from its marker up to the features after the runs.
            scanner.setScanLocation(start);
            scanner.scanUpToString(kRunsEndMarker, &run);
        }
        addRunFonts(document, run, *names, fonts);
        if (scanner.scanLocation() <= start)
            break;
    }
    return true;
}

} // namespace kestora::inspection

// --- VDQNDecodeAI11TextDocument ------------------------------------------------------------------

std::optional<std::string> VDQNDecodeAI11TextDocument(std::string_view text)
{
    using namespace kestora::inspection;
    const std::size_t marker = asciiFindIgnoringCase(text, kTextDocumentDecodeMarker);
    if (marker == std::string_view::npos)
        return std::nullopt;
    std::size_t at = marker + kTextDocumentDecodeMarker.size();
    while (at < text.size() && !isLineEndByte(text[at]))
        ++at; // the rest of the marker's line (" ,") is not data

    std::string digits;
    while (at < text.size()) {
        at += lineEndLengthAt(text, at);
        std::size_t lineEnd = at;
        while (lineEnd < text.size() && !isLineEndByte(text[lineEnd]))
            ++lineEnd;
        std::string_view line = text.substr(at, lineEnd - at);
        if (!line.empty() && line.front() == '%')
            line.remove_prefix(1);
        const std::size_t end = line.find(kASCII85EndMarker);
        digits.append(line.substr(0, end));
        if (end != std::string_view::npos)
            break;
        at = lineEnd;
    }
    std::optional<std::string> decoded = DecodingExtensions::initWithASCII85String(digits);
    if (!decoded || decoded->empty())
        return std::nullopt;
    return decoded;
}

// --- The scan ------------------------------------------------------------------------------------

namespace kestora::inspection {

namespace {

class PrivateDataScan {
public:
    PrivateDataScan(QObject *document, const ByteSource &file, const std::vector<KSPDFObjectInfo> &objects,
                    std::int32_t version, ScanLists &lists)
        : m_document(document), m_file(file), m_objects(objects), m_version(version), m_lists(lists),
          m_walkReadsLeft(4 * objects.size() + 16)
    {
        // The bytes the objects from k on can hold, for buffer sizes.
        m_bytesFrom.assign(objects.size() + 1, 0);
        for (std::size_t k = objects.size(); k-- > 0;)
            m_bytesFrom[k] = m_bytesFrom[k + 1] + objects[k].lengthInFile();
    }

    void run(PrivateDataScanReport &report)
    {
        const std::size_t n = m_objects.size();
        for (std::size_t i = 0; i < n; ++i) {
            const std::size_t first = i;
            PrivateDataTurn turn;
            if (scanTurn(i, turn)) {
                turn.firstObject = first;
                turn.lastObject = i;
                report.turns.push_back(turn);
            }
            VDQNPostScanningProgress(m_document, static_cast<double>(i) / static_cast<double>(n));
        }
    }

private:
    // The object's text; empty when it cannot be read (also when it is too long to be read).
    std::optional<std::string> readObject(std::size_t k) const
    {
        return VDQNReadPDFObjectText(m_file, m_objects[k]);
    }

    // A buffer size for the objects from k on: never more than the file holds.
    std::size_t bytesFrom(std::size_t k) const
    {
        return static_cast<std::size_t>(std::min<std::uint64_t>(m_bytesFrom[std::min(k, m_objects.size())], m_file.size()));
    }

    // One turn from object i; i ends at the last object the turn covered. False when the
    // object had no text.
    bool scanTurn(std::size_t &i, PrivateDataTurn &turn)
    {
        const std::size_t n = m_objects.size();
        const std::string objectText = readObject(i).value_or(std::string());
        if (objectText.empty())
            return false;

        // Gathering: the stream contents of the following objects, up to one without text, or
        // for version 12 up to the one holding the compressed-data marker.
        std::optional<std::string> gathered;
        const auto gather = [&](std::string_view text) {
            const std::optional<std::string_view> content = VDQNStreamContent(text);
            if (!content)
                return;
            if (!gathered) {
                gathered.emplace();
                gathered->reserve(std::max(bytesFrom(i), content->size()));
            }
            gathered->append(*content);
        };
        const auto holdsMarker = [&](std::string_view text) {
            return m_version == kPiecewiseCompressedVersion && text.find(kCompressedDataMarker) != std::string_view::npos;
        };
        std::string current;
        std::string_view cur = objectText;
        bool movedOn = false;
        for (std::size_t j = i + 1; !holdsMarker(cur) && !cur.empty() && j < n; ++j) {
            gather(cur);
            current = readObject(j).value_or(std::string());
            cur = current;
            movedOn = true;
            ++i;
        }
        // The last object's stream belongs to the text too (also when it is the first stream).
        if (movedOn)
            gather(cur);
        current = std::string();

        turn.gathered = gathered.has_value();
        std::string_view text = gathered ? std::string_view(*gathered) : std::string_view(objectText);

        std::optional<DecodingExtensions::IncrementalInflater> inflater;
        if (m_version >= kCompressedDataFirstVersion) {
            ByteScanner scanner(text);
            if (scanner.scanUpToString(kCompressedDataMarker) && scanner.scanString(kCompressedDataMarker) &&
                !scanner.isAtEnd()) {
                inflater.emplace(expectedInflatedSize(text.size() + bytesFrom(i + 1)));
                inflateCompressedData(text, scanner.scanLocation(), i, *inflater);
                turn.compressed = !inflater->failed();
                turn.inflateFailed = inflater->failed();
                text = inflater->output();
                gathered.reset(); // the compressed bytes are no longer needed
            }
        }
        turn.textLength = text.size();

        ByteScanner scanner(text);
        if (m_version >= kTextDocumentFirstVersion && m_version <= kTextDocumentLastVersion)
            turn.textDocuments = scanTextDocuments(scanner, i);

        VDQNScanLegacyFonts(m_document, m_version, scanner, m_lists.fonts);
        VDQNScanPlacedImages(m_document, scanner, kPlaceBeginMarker, m_lists.placed, m_lists.embedded);
        VDQNScanPlacedImages(m_document, scanner, kRasterBeginMarker, m_lists.placed, m_lists.embedded);
        return true;
    }

    // Private data compresses at 2 to 4 : 1; the buffer grows beyond in place.
    static std::size_t expectedInflatedSize(std::size_t compressed)
    {
        return compressed > SIZE_MAX / 4 ? SIZE_MAX : compressed * 4;
    }

    // The zlib data after the marker up to the stream's end, then, object by object, the
    // streams of the pieces that follow (each "<<…>>stream"); i moves over every piece taken.
    void inflateCompressedData(std::string_view text, std::size_t dataBegin, std::size_t &i,
                               DecodingExtensions::IncrementalInflater &inflater) const
    {
        // Taken byte for byte: compressed data may well begin with a white-space byte.
        const std::size_t dataEnd = findEndStreamLineEnd(text, dataBegin).value_or(text.size());
        inflater.feed(text.substr(dataBegin, dataEnd - dataBegin));
        for (std::size_t k = i + 1; k < m_objects.size(); ++k) {
            const std::string piece = readObject(k).value_or(std::string());
            if (!isStreamObject(piece))
                break;
            const std::optional<std::string_view> content = VDQNStreamContent(piece);
            if (!content)
                break;
            inflater.feed(*content);
            i = k;
        }
    }

    // A dictionary whose ">>" is followed, on its line, by "stream".
    static bool isStreamObject(std::string_view text)
    {
        ByteScanner scanner(text);
        if (!scanner.scanPastString(">>"))
            return false;
        static const CharacterSet lineEnds = CharacterSet::fromCharacters("\r\n");
        std::string_view line;
        if (!scanner.scanUpToCharactersFromSet(lineEnds, &line))
            return false;
        ByteScanner lineScanner(line);
        return lineScanner.scanString("stream");
    }

    // Every text document of the turn's text; answers how many decoded.
    std::size_t scanTextDocuments(ByteScanner &scanner, std::size_t i)
    {
        const std::string_view text = scanner.string();
        std::size_t decodedCount = 0;
        std::optional<std::string> continuation; // the same for every text document of the turn
        // The text documents come in order, so each stretch of the text is searched once for
        // the data's end and once for the stream's.
        ForwardSearch dataEnds([text](std::size_t from) { return text.find(kASCII85EndMarker, from); });
        ForwardSearch streamEnds([text](std::size_t from) {
            return findEndStreamLineEnd(text, from).value_or(std::string_view::npos);
        });
        scanner.setScanLocation(0);
        while (!scanner.isAtEnd()) {
            const std::optional<std::size_t> start = findTextDocumentStart(text, scanner.scanLocation());
            if (!start)
                break;
            scanner.setScanLocation(*start);

            std::string digits;
            if (appendDataUpToEnd(text, *start, dataEnds.next(*start), streamEnds.next(*start), digits)) {
                if (!continuation)
                    continuation = walkFollowingObjects(i);
                digits += *continuation;
            }
            const std::optional<std::string> decoded =
                DecodingExtensions::initWithASCII85String(removeLineEndPercents(digits));
            if (!decoded || decoded->empty())
                continue;
            ++decodedCount;
            addTextDocumentFonts(m_document, removeZeroBytes(*decoded), m_lists.fonts);
        }
        return decodedCount;
    }

    // The next match at or after a position, for positions that only grow: a match found from
    // an earlier position is still the next one for every position up to it.
    class ForwardSearch {
    public:
        explicit ForwardSearch(std::function<std::size_t(std::size_t)> find) : m_find(std::move(find)) {}
        std::size_t next(std::size_t from)
        {
            if (!m_searched || from < m_from || (m_found != std::string_view::npos && from >= m_found)) {
                m_searched = true;
                m_from = from;
                m_found = m_find(from);
            }
            return m_found;
        }

    private:
        std::function<std::size_t(std::size_t)> m_find;
        bool m_searched = false;
        std::size_t m_from = 0;
        std::size_t m_found = std::string_view::npos;
    };

    // Appends the ASCII85 text from position from (white space skipped) up to the data's end
    // ("~>") or the stream's end, whichever comes first (npos: absent). True when the text goes
    // on in the next object (the stream ended first, or neither was found).
    static bool appendDataUpToEnd(std::string_view text, std::size_t from, std::size_t dataEnd, std::size_t streamEnd,
                                  std::string &digits)
    {
        const std::size_t end = std::min(dataEnd, streamEnd);
        if (end == std::string_view::npos)
            return true;
        const std::size_t begin = skipWhiteSpace(text, from);
        if (begin < end)
            digits.append(text.substr(begin, end - begin));
        return streamEnd < dataEnd;
    }

    // The rest of a text document in the objects after i, each from its stream's start.
    std::string walkFollowingObjects(std::size_t i)
    {
        std::string digits;
        for (std::size_t k = i + 1; k < m_objects.size(); ++k) {
            // Hostile files can ask for the same long walk in every turn.
            if (m_walkReadsLeft == 0)
                break;
            --m_walkReadsLeft;
            const std::string text = readObject(k).value_or(std::string());
            const std::optional<PdfStreamBounds> stream = findPdfStream(text);
            const std::size_t from = stream ? stream->dataBegin : text.size();
            if (!appendDataUpToEnd(text, from, text.find(kASCII85EndMarker, from),
                                   findEndStreamLineEnd(text, from).value_or(std::string_view::npos), digits))
                break;
        }
        return digits;
    }

    QObject *m_document;
    const ByteSource &m_file;
    const std::vector<KSPDFObjectInfo> &m_objects;
    const std::int32_t m_version;
    ScanLists &m_lists;
    std::vector<std::uint64_t> m_bytesFrom;
    std::size_t m_walkReadsLeft;
};

} // namespace

PrivateDataScanReport scanPrivateData(QObject *document, const ByteSource &file, ScanLists &lists)
{
    PrivateDataScanReport report;
    const std::optional<std::uint64_t> startXRef = pdfStartXRefOffset(file);
    if (!startXRef)
        return report;
    std::int32_t version = 0;
    const std::vector<KSPDFObjectInfo> objects = VDQNReadPDFXRefTable(file, *startXRef, &version);
    report.version = version;
    report.objectCount = objects.size();
    if (objects.empty())
        return report;
    report.tableFound = true;
    PrivateDataScan(document, file, objects, version, lists).run(report);
    return report;
}

} // namespace kestora::inspection

void VDQNScanPDFDocument(QObject *document, const kestora::inspection::ByteSource &file,
                         kestora::inspection::ScanLists &lists)
{
    kestora::inspection::scanPrivateData(document, file, lists);
}

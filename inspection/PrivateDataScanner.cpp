#include "inspection/PrivateDataScanner.h"

#include "inspection/ByteScanner.h"
#include "inspection/KSPDFObjectInfo.h"
#include "inspection/MarkerIndex.h"
#include "inspection/PDFCrossReference.h"
#include "inspection/PostScriptScanner.h"
#include "inspection/StreamDecoders.h"

#include <QCoreApplication>

#include <algorithm>
#include <functional>
#include <new>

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

namespace {

// A search of text by the scanner rules: through a scanner over it (its index and remembered
// searches), or directly.
std::size_t findIn(std::string_view text, std::string_view s, std::size_t from, const ByteScanner *through)
{
    return through ? through->findFrom(s, from) : asciiFindIgnoringCase(text, s, from);
}

} // namespace

std::optional<std::size_t> findTextDocumentStart(std::string_view text, std::size_t from, const ByteScanner *through)
{
    std::size_t at = from;
    while ((at = findIn(text, kTextDocumentMarker, at, through)) != std::string_view::npos) {
        const std::size_t afterMarker = at + kTextDocumentMarker.size();
        const std::size_t lineEnd = lineEndLengthAt(text, afterMarker);
        if (lineEnd > 0 && afterMarker + lineEnd < text.size() && text[afterMarker + lineEnd] == '%')
            return afterMarker + lineEnd + 1;
        at = afterMarker;
    }
    return std::nullopt;
}

std::optional<std::size_t> findEndStreamLineEnd(std::string_view text, std::size_t from, const ByteScanner *through)
{
    if (from >= text.size())
        return std::nullopt;
    std::size_t at = from;
    while ((at = findIn(text, kEndStreamKeyword, at, through)) != std::string_view::npos) {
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

QString scanText(const char *text)
{
    return QCoreApplication::translate("Kestora", text);
}

// Compressed data goes to the inflater in stretches of this size, between which Cancel is
// polled and progress posted.
constexpr std::size_t kInflateStretch = 1024 * 1024;
// The ASCII85 text a turn may decode beside four times its own length.
constexpr std::size_t kTextDocumentWorkFloor = 4 * 1024 * 1024;

// A byte the ASCII85 decoder refuses wherever it stands: above 127, or outside "!" to "u" and
// neither white space nor "z" (a "z" fails only inside a group, which depends on where the data
// starts).
bool refusedByASCII85(unsigned char c)
{
    if (c > 127)
        return true;
    if (c == 'z' || c == 0 || c == ' ' || (c >= 9 && c <= 13))
        return false;
    return c < '!' || c > 'u';
}

// The next match at or after a position, for positions that only grow: a match found from
// an earlier position is still the next one for every position up to it.
class ForwardSearch {
public:
    explicit ForwardSearch(std::function<std::size_t(std::size_t)> find) : m_find(std::move(find)) {}
    std::size_t next(std::size_t from)
    {
        if (!m_searched || from < m_from || (m_found != std::string_view::npos && from > m_found)) {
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

class PrivateDataScan {
public:
    PrivateDataScan(QObject *document, const ByteSource &file, const std::vector<KSPDFObjectInfo> &objects,
                    std::int32_t version, ScanLists &lists, ScanContext &context)
        : m_document(document), m_file(file), m_objects(objects), m_version(version), m_lists(lists),
          m_context(context), m_walkReadsLeft(4 * objects.size() + 16)
    {
        // The bytes the objects from k on can hold, for buffer sizes and progress.
        m_bytesFrom.assign(objects.size() + 1, 0);
        for (std::size_t k = objects.size(); k-- > 0;)
            m_bytesFrom[k] = m_bytesFrom[k + 1] + objects[k].lengthInFile();
    }

    void run(PrivateDataScanReport &report)
    {
        const std::size_t n = m_objects.size();
        for (std::size_t i = 0; i < n && !m_stopped; ++i) {
            const std::size_t first = i;
            m_turnStart = first;
            m_turnRead = 0;
            m_turnInflated = 0;
            PrivateDataTurn turn;
            if (scanTurn(i, turn)) {
                turn.firstObject = first;
                turn.lastObject = i;
                report.turns.push_back(turn);
            }
            if (m_context.cancelled())
                m_stopped = true;
            else
                m_context.reportProgress(fractionBefore(i + 1));
        }
        report.cancelled = m_context.cancelled();
    }

private:
    // --- Reading ---

    // The object's text; empty when it cannot be read (also when it is too long to be read).
    std::optional<std::string> readObject(std::size_t k)
    {
        std::optional<std::string> text = VDQNReadPDFObjectText(m_file, m_objects[k], &m_context);
        m_turnRead += m_objects[k].lengthInFile();
        reportTurnProgress();
        return text;
    }

    // A buffer size for the objects from k on: never more than the file holds.
    std::size_t bytesFrom(std::size_t k) const
    {
        return static_cast<std::size_t>(std::min<std::uint64_t>(m_bytesFrom[std::min(k, m_objects.size())], m_file.size()));
    }

    // --- Progress: every object's bytes count twice, once read and once inflated or searched ---

    double fractionBefore(std::size_t k) const
    {
        const double total = double(m_bytesFrom[0]);
        return total > 0 ? double(m_bytesFrom[0] - m_bytesFrom[std::min(k, m_objects.size())]) / total : 0.0;
    }
    void reportTurnProgress()
    {
        const double total = 2.0 * double(m_bytesFrom[0]);
        if (total <= 0)
            return;
        const double before = 2.0 * double(m_bytesFrom[0] - m_bytesFrom[m_turnStart]);
        const double inTurn = double(m_turnRead) + double(std::min(m_turnInflated, m_turnRead));
        m_context.reportProgress((before + inTurn) / total);
    }

    // --- One turn ---

    // One turn from object i; i ends at the last object the turn covered. False when the
    // object had no text.
    bool scanTurn(std::size_t &i, PrivateDataTurn &turn)
    {
        const std::size_t n = m_objects.size();
        const std::string objectText = readObject(i).value_or(std::string());
        if (objectText.empty())
            return false;

        // Gathering: the stream contents of the following objects, up to one without text, or
        // for version 12 up to the one holding the compressed-data marker. What passes the
        // memory limit is left out, and the scan ends with this turn.
        std::optional<std::string> gathered;
        const auto gather = [&](std::string_view text) {
            const std::optional<std::string_view> content = VDQNStreamContent(text);
            if (!content)
                return true;
            if (!m_context.holdMemory(content->size()))
                return false;
            if (!gathered) {
                gathered.emplace();
                gathered->reserve(std::min<std::uint64_t>(std::max(bytesFrom(i), content->size()),
                                                          m_context.memoryLimit()));
            }
            gathered->append(*content);
            return true;
        };
        const auto holdsMarker = [&](std::string_view text) {
            return m_version == kPiecewiseCompressedVersion && text.find(kCompressedDataMarker) != std::string_view::npos;
        };
        std::string current;
        std::string_view cur = objectText;
        bool movedOn = false;
        for (std::size_t j = i + 1; !holdsMarker(cur) && !cur.empty() && j < n; ++j) {
            if (m_context.cancelled())
                return false;
            if (!gather(cur)) {
                turn.memoryCut = true;
                break;
            }
            current = readObject(j).value_or(std::string());
            cur = current;
            movedOn = true;
            ++i;
        }
        // The last object's stream belongs to the text too (also when it is the first stream).
        if (movedOn && !turn.memoryCut && !gather(cur))
            turn.memoryCut = true;
        current = std::string();

        turn.gathered = gathered.has_value();
        std::string_view text = gathered ? std::string_view(*gathered) : std::string_view(objectText);

        std::optional<DecodingExtensions::IncrementalInflater> inflater;
        if (m_version >= kCompressedDataFirstVersion && !m_context.cancelled()) {
            ByteScanner scanner(text);
            if (scanner.scanUpToString(kCompressedDataMarker) && scanner.scanString(kCompressedDataMarker) &&
                !scanner.isAtEnd()) {
                // Whatever the gathered text left of the memory limit: past it the inflated text
                // stops, and is kept up to there.
                const std::size_t ceiling = static_cast<std::size_t>(m_context.memoryLeft());
                inflater.emplace(std::min(expectedInflatedSize(text.size() + bytesFrom(i + 1)), ceiling), ceiling,
                                 DecodingExtensions::IncrementalInflater::AtCeiling::KeepOutput);
                inflateCompressedData(text, scanner.scanLocation(), i, *inflater);
                turn.compressed = !inflater->failed();
                turn.inflateFailed = inflater->failed();
                turn.memoryCut = turn.memoryCut || inflater->reachedCeiling();
                text = inflater->output();
                m_context.holdMemory(text.size());
                gathered.reset(); // the compressed bytes are no longer needed
            }
        }
        turn.textLength = text.size();
        if (turn.memoryCut) {
            m_context.notePartlyRead(
                scanText("The document's private data is larger than a scan may hold; only its first part was read."));
            m_stopped = true;
        }
        if (m_context.cancelled())
            return true;

        searchText(text, i, turn);
        m_turnInflated = m_turnRead;
        return true;
    }

    // The text documents, legacy fonts and placed and raster images of a turn's text.
    void searchText(std::string_view text, std::size_t i, PrivateDataTurn &turn)
    {
        const bool textDocuments = m_version >= kTextDocumentFirstVersion && m_version <= kTextDocumentLastVersion;
        std::vector<std::string_view> markers = {legacyFontMarker(m_version), kPlaceBeginMarker, kPlaceEndMarker,
                                                 kRasterBeginMarker, kRasterEndMarker};
        if (textDocuments)
            markers.insert(markers.end(), {kTextDocumentMarker, kASCII85EndMarker, kEndStreamKeyword});
        const MarkerIndex index(text, markers, [this] { return m_context.cancelled(); });

        ByteScanner scanner(text);
        scanner.setMarkerIndex(&index);
        if (textDocuments)
            turn.textDocuments = scanTextDocuments(scanner, index, i);
        if (m_context.cancelled())
            return;
        VDQNScanLegacyFonts(m_document, m_version, scanner, m_lists.fonts);
        if (m_context.cancelled())
            return;
        VDQNScanPlacedImages(m_document, scanner, kPlaceBeginMarker, m_lists.placed, m_lists.embedded);
        if (m_context.cancelled())
            return;
        VDQNScanPlacedImages(m_document, scanner, kRasterBeginMarker, m_lists.placed, m_lists.embedded);
    }

    // Private data compresses at 2 to 4 : 1; the buffer grows beyond in place.
    static std::size_t expectedInflatedSize(std::size_t compressed)
    {
        return compressed > SIZE_MAX / 4 ? SIZE_MAX : compressed * 4;
    }

    // Feeds data in stretches, with Cancel and progress between them, until the inflater takes
    // no more (failed, complete, at its ceiling) or the scan is cancelled.
    void feed(DecodingExtensions::IncrementalInflater &inflater, std::string_view data)
    {
        for (std::size_t at = 0; at < data.size(); at += kInflateStretch) {
            if (m_context.cancelled() || inflater.failed() || inflater.complete())
                return;
            const std::string_view stretch = data.substr(at, kInflateStretch);
            inflater.feed(stretch);
            m_turnInflated += stretch.size();
            reportTurnProgress();
        }
    }

    // The zlib data after the marker up to the stream's end, then, object by object, the
    // streams of the pieces that follow (each "<<…>>stream"); i moves over every piece taken.
    void inflateCompressedData(std::string_view text, std::size_t dataBegin, std::size_t &i,
                               DecodingExtensions::IncrementalInflater &inflater)
    {
        // Taken byte for byte: compressed data may well begin with a white-space byte.
        const std::size_t dataEnd = findEndStreamLineEnd(text, dataBegin).value_or(text.size());
        feed(inflater, text.substr(dataBegin, dataEnd - dataBegin));
        // The pieces belong to this turn whether or not the inflater still takes them.
        for (std::size_t k = i + 1; k < m_objects.size(); ++k) {
            if (m_context.cancelled())
                return;
            const std::string piece = readObject(k).value_or(std::string());
            if (!isStreamObject(piece))
                break;
            const std::optional<std::string_view> content = VDQNStreamContent(piece);
            if (!content)
                break;
            i = k;
            feed(inflater, *content);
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

    // --- Text documents ---

    // Every text document of the turn's text; answers how many decoded.
    std::size_t scanTextDocuments(ByteScanner &scanner, const MarkerIndex &index, std::size_t i)
    {
        const std::string_view text = scanner.string();
        std::size_t decodedCount = 0;
        std::optional<std::string> continuation; // the same for every text document of the turn
        std::optional<bool> continuationRefused;
        // The text documents come in order, so each stretch of the text is searched once for
        // the data's end, once for the stream's and once for a byte ASCII85 refuses.
        ForwardSearch dataEnds([&](std::size_t from) {
            return index.next(kASCII85EndMarker, from).value_or(text.find(kASCII85EndMarker, from));
        });
        ForwardSearch streamEnds([&](std::size_t from) {
            return findEndStreamLineEnd(text, from, &scanner).value_or(std::string_view::npos);
        });
        ForwardSearch refusedBytes([text](std::size_t from) {
            for (std::size_t p = from; p < text.size(); ++p)
                if (refusedByASCII85(static_cast<unsigned char>(text[p])))
                    return p;
            return std::string_view::npos;
        });
        std::size_t decodeWorkLeft = 4 * text.size() + kTextDocumentWorkFloor;
        scanner.setScanLocation(0);
        while (!scanner.isAtEnd()) {
            if (m_context.cancelled())
                break;
            const std::optional<std::size_t> start = findTextDocumentStart(text, scanner.scanLocation(), &scanner);
            if (!start)
                break;
            scanner.setScanLocation(*start);

            const std::size_t dataEnd = dataEnds.next(*start);
            const std::size_t streamEnd = streamEnds.next(*start);
            const std::size_t end = std::min(dataEnd, streamEnd);
            const bool continues = end == std::string_view::npos || streamEnd < dataEnd;
            // A byte the decoder refuses in this document's own stretch fails it wherever its data
            // begins: a document whose data runs on over the next ones is judged at once, without
            // copying the rest of the text for each of them.
            const std::size_t refused = refusedBytes.next(*start);
            if (end != std::string_view::npos && refused < end)
                continue;
            if (continues) {
                if (!continuation)
                    continuation = walkFollowingObjects(i);
                if (!continuationRefused)
                    continuationRefused = std::any_of(continuation->begin(), continuation->end(), [](char c) {
                        return refusedByASCII85(static_cast<unsigned char>(c));
                    });
                if (*continuationRefused)
                    continue;
            }
            // Documents whose data all run on to the same end are each decoded whole: past a
            // bound in proportion to the text the rest of them are left out.
            const std::size_t own = end == std::string_view::npos ? 0 : end - std::min(end, *start);
            const std::size_t cost = own + (continues ? continuation->size() : 0);
            if (cost > decodeWorkLeft) {
                m_context.notePartlyRead(scanText("The document's text documents overlap too much to be read."));
                break;
            }
            decodeWorkLeft -= cost;
            std::string digits;
            appendDataUpToEnd(text, *start, dataEnd, streamEnd, digits);
            if (continues)
                digits += *continuation;
            const std::optional<std::string> decoded =
                DecodingExtensions::initWithASCII85String(removeLineEndPercents(digits));
            if (!decoded || decoded->empty())
                continue;
            ++decodedCount;
            addTextDocumentFonts(m_document, removeZeroBytes(*decoded), m_lists.fonts);
        }
        return decodedCount;
    }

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
            if (m_walkReadsLeft == 0 || m_context.cancelled())
                break;
            --m_walkReadsLeft;
            const std::string text = VDQNReadPDFObjectText(m_file, m_objects[k], &m_context).value_or(std::string());
            const std::optional<PdfStreamBounds> stream = findPdfStream(text);
            const std::size_t from = stream ? stream->dataBegin : text.size();
            if (!appendDataUpToEnd(text, from, text.find(kASCII85EndMarker, from),
                                   findEndStreamLineEnd(text, from).value_or(std::string_view::npos), digits))
                break;
        }
        return digits;
    }

    static std::string_view legacyFontMarker(std::int32_t version)
    {
        return version < kPiecewiseCompressedVersion ? std::string_view("/_") : std::string_view("%AI3_BeginEncoding: _");
    }

    QObject *m_document;
    const ByteSource &m_file;
    const std::vector<KSPDFObjectInfo> &m_objects;
    const std::int32_t m_version;
    ScanLists &m_lists;
    ScanContext &m_context;
    std::vector<std::uint64_t> m_bytesFrom;
    std::size_t m_walkReadsLeft;
    bool m_stopped = false;
    // The turn under way: its first object, the bytes read and those inflated or searched.
    std::size_t m_turnStart = 0;
    std::uint64_t m_turnRead = 0;
    std::uint64_t m_turnInflated = 0;
};

} // namespace

PrivateDataScanReport scanPrivateData(QObject *document, const ByteSource &file, ScanLists &lists,
                                      ScanContext &context)
{
    PrivateDataScanReport report;
    // Memory that runs out anywhere in the scan ends it with what was found, never the program.
    try {
        const std::optional<std::uint64_t> startXRef = pdfStartXRefOffset(file);
        if (!startXRef)
            return report;
        std::int32_t version = 0;
        const std::vector<KSPDFObjectInfo> objects =
            VDQNReadPDFXRefTable(file, *startXRef, &version, &context, &report.xref);
        report.version = version;
        report.objectCount = objects.size();
        if (report.xref.newestIsCrossReferenceStream) {
            context.noteNotReadable(scanText("The document's cross-reference data is a stream (PDF 1.5 or later), "
                                             "which this scanner does not read."));
        } else if (report.xref.crossReferenceStream) {
            context.notePartlyRead(scanText("An older part of the document keeps its cross-reference data in a "
                                            "stream, which this scanner does not read."));
        }
        if (report.xref.chainCut)
            context.notePartlyRead(scanText("The document was saved more times than the scanner follows; its "
                                            "oldest parts were not read."));
        if (!objects.empty() && !context.cancelled()) {
            report.tableFound = true;
            PrivateDataScan(document, file, objects, version, lists, context).run(report);
        }
    } catch (const std::bad_alloc &) {
        context.notePartlyRead(scanText("The scan ran out of memory; only part of the document was read."));
    }
    report.cancelled = context.cancelled();
    report.partlyRead = context.partlyRead();
    return report;
}

PrivateDataScanReport scanPrivateData(QObject *document, const ByteSource &file, ScanLists &lists)
{
    ScanContext context(document, file.size());
    return scanPrivateData(document, file, lists, context);
}

} // namespace kestora::inspection

void VDQNScanPDFDocument(QObject *document, const kestora::inspection::ByteSource &file,
                         kestora::inspection::ScanLists &lists, kestora::inspection::ScanContext &context)
{
    kestora::inspection::scanPrivateData(document, file, lists, context);
}

void VDQNScanPDFDocument(QObject *document, const kestora::inspection::ByteSource &file,
                         kestora::inspection::ScanLists &lists)
{
    kestora::inspection::scanPrivateData(document, file, lists);
}

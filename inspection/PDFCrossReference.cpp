/*
 * Reads the cross-reference tables of a PDF file into object records and turns an object's bytes
 * into readable text. VDQNReadPDFXRefTable follows the chain of sections from the newest to the
 * oldest, keeps the newest version of each object and, when the caller asks for the version,
 * narrows the records to the Illustrator private data. VDQNReadPDFObjectText reads one record and
 * passes it through VDQNDecodePDFObjectStream, which locates the stream with findPdfStream and
 * inflates it under a ceiling. pdfStartXRefOffset finds the offset at which such a chain starts.
 * The ScanContext, which carries cancellation and the inflate allowance, may be null.
 */
#include "inspection/PDFCrossReference.h"

#include "inspection/ByteScanner.h"
#include "inspection/StreamDecoders.h"

#include <QCoreApplication>

#include <algorithm>
#include <cctype>
#include <functional>
#include <map>
#include <new>
#include <set>
#include <unordered_map>
#include <utility>

using kestora::inspection::ByteScanner;
using kestora::inspection::ByteSource;
using kestora::inspection::CharacterSet;
using kestora::inspection::PdfStreamBounds;
using kestora::inspection::PdfXRefReading;
using kestora::inspection::ScanContext;
using kestora::inspection::asciiFindIgnoringCase;

namespace {

// Table text is read in stretches of this size until its "trailer".
constexpr std::size_t kTableChunkLength = 524'288;
// An entry needs only its first few characters; a longer line is cut (a hostile table without
// line ends must not grow one line without bound).
constexpr std::size_t kLongestTableLine = 4'096;
// Where the trailer dictionary is looked for after "trailer".
constexpr std::size_t kTrailerReadLength = 524'288;
constexpr std::string_view kTrailer = "trailer";

bool isLineEnd(char c) { return c == '\r' || c == '\n'; }

// Cuts streamed table text into lines at CR or LF and hands each line on.
class TableLineSplitter {
public:
    explicit TableLineSplitter(std::function<void(std::string_view)> onLine) : m_onLine(std::move(onLine)) {}

    // A line may be spread over several calls: its first part waits in m_line until a later call
    // brings the line end, so the caller can cut the text anywhere.
    void feed(std::string_view text)
    {
        std::size_t start = 0;
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (!isLineEnd(text[i]))
                continue;
            append(text.substr(start, i - start));
            finishLine();
            start = i + 1;
        }
        append(text.substr(start));
    }

    // Must follow the last feed, or a last line without a line end would never reach onLine.
    void finish() { finishLine(); }

private:
    void append(std::string_view part)
    {
        // The inner min keeps the subtraction from wrapping. Of a line of 5,000 characters the
        // first 4,096 are kept and the rest is passed over.
        const std::size_t room = kLongestTableLine - std::min(kLongestTableLine, m_line.size());
        m_line.append(part.substr(0, std::min(room, part.size())));
    }
    void finishLine()
    {
        if (!m_line.empty())
            m_onLine(m_line);
        m_line.clear();
    }

    std::function<void(std::string_view)> m_onLine;
    std::string m_line;
};

// One cross-reference section: the offsets of its in-use entries, in table order, and the
// offset of the next older section.
struct XRefSection {
    std::vector<std::uint64_t> entryOffsets;
    std::optional<std::uint64_t> previous;
    // Set for a section that is a stream object; its entries are not read and the chain ends with
    // it.
    bool crossReferenceStream = false;
};

// Where the dictionary of an object at the start of a section is looked for "/XRef".
constexpr std::size_t kXRefStreamDictionaryWindow = 4'096;

// "N G obj" at the start of the text whose dictionary, before its stream, names the type
// "/XRef": a cross-reference stream, which stands where a classic table would.
bool isCrossReferenceStream(std::string_view head)
{
    ByteScanner scanner(head.substr(0, kXRefStreamDictionaryWindow));
    if (!scanner.scanInt() || !scanner.scanInt() || !scanner.scanString("obj"))
        return false;
    const std::string_view rest = scanner.string().substr(scanner.scanLocation());
    // Without "stream", find gives npos and min takes the whole rest. The cut keeps stream bytes
    // from passing for a "/Type" key.
    const std::string_view dictionary = rest.substr(0, std::min(rest.size(), rest.find("stream")));
    std::size_t at = dictionary.find("/Type");
    // The first "/Type" may belong to a nested dictionary or begin a longer name, so the search
    // goes on after one that fails. The name must also end after "/XRef": "/Type/XRef/Size"
    // passes, "/Type/XRefs" does not.
    while (at != std::string_view::npos) {
        ByteScanner type(dictionary.substr(at + 5));
        if (type.scanString("/XRef") && (type.isAtEnd() || !std::isalnum(static_cast<unsigned char>(
                                                               type.string()[type.scanLocation()]))))
            return true;
        at = dictionary.find("/Type", at + 5);
    }
    return false;
}

std::optional<std::uint64_t> entryOffset(std::string_view line, std::uint64_t fileSize)
{
    if (line.size() < kPDFMinimumEntryLength)
        return std::nullopt;
    ByteScanner scanner(line);
    std::int64_t offset = 0;
    static const CharacterSet inUse = CharacterSet::fromCharacters("n");
    // Subsection headers such as "5 3" and free entries, marked "f", have no "n" after two numbers
    // and so give no offset. "0000000015 00000 n" passes with 15.
    if (!scanner.scanLongLong(&offset) || !scanner.scanInt() || !scanner.scanCharactersFromSet(inUse))
        return std::nullopt;
    // An offset outside the file names no object that could be read.
    if (offset < 0 || static_cast<std::uint64_t>(offset) >= fileSize)
        return std::nullopt;
    return static_cast<std::uint64_t>(offset);
}

// Only the text between "trailer" and "startxref" is searched, so that a "/Prev" of another
// section further on is not taken for this one's.
std::optional<std::uint64_t> trailerPrevious(const ByteSource &file, std::uint64_t trailerOffset)
{
    const std::string text = file.readAt(trailerOffset, kTrailerReadLength);
    ByteScanner scanner(text);
    std::string_view dictionary;
    if (!scanner.scanString(kTrailer) || !scanner.scanUpToString("startxref", &dictionary))
        return std::nullopt;
    ByteScanner inDictionary(dictionary);
    std::int64_t previous = 0;
    if (!inDictionary.scanUpToString("/Prev") || !inDictionary.scanString("/Prev") ||
        !inDictionary.scanLongLong(&previous) || previous < 0)
        return std::nullopt;
    return static_cast<std::uint64_t>(previous);
}

// An offset past the end, a cross-reference stream or a missing "xref" header gives a section
// without entries and without previous, which ends the chain.
XRefSection readSection(const ByteSource &file, std::uint64_t offset)
{
    XRefSection section;
    const std::uint64_t size = file.size();
    if (offset >= size)
        return section;

    const std::string head = file.readAt(offset, kPDFXRefReadLength);
    if (isCrossReferenceStream(head)) {
        section.crossReferenceStream = true;
        return section;
    }
    ByteScanner scanner(head);
    if (!scanner.scanPastString("xref") || !scanner.scanInt() || !scanner.scanInt())
        return section;

    TableLineSplitter lines([&](std::string_view line) {
        if (const auto entry = entryOffset(line, size))
            section.entryOffsets.push_back(*entry);
    });

    // The table runs to its "trailer", however long it is. The last bytes of each stretch wait
    // for the next one, so that a "trailer" across the boundary is seen whole.
    constexpr std::size_t keep = kTrailer.size() - 1;
    std::uint64_t position = offset + scanner.scanLocation();
    std::string pending;
    // The file offset of the first byte of the next text. It trails position by the bytes held
    // back in pending, so trailerAt can be turned into a file offset.
    std::uint64_t pendingOffset = position;
    while (true) {
        std::string text = std::move(pending);
        text += file.readAt(position, kTableChunkLength);
        // A read that brings nothing leaves only the held-back bytes; the second test then ends
        // the loop.
        const bool atEnd = pendingOffset + text.size() >= size || text.size() <= keep;
        const std::size_t trailerAt = asciiFindIgnoringCase(text, kTrailer);
        if (trailerAt != std::string_view::npos) {
            lines.feed(std::string_view(text).substr(0, trailerAt));
            lines.finish();
            section.previous = trailerPrevious(file, pendingOffset + trailerAt);
            return section;
        }
        if (atEnd) {
            lines.feed(text);
            lines.finish();
            return section;
        }
        // keep is 6, one less than the length of "trailer". If a stretch ends in "trail", these
        // five characters are among the six held back and meet "er" in the next text. What is held
        // back is not fed yet, so no byte reaches lines twice.
        lines.feed(std::string_view(text).substr(0, text.size() - keep));
        position = pendingOffset + text.size();
        pendingOffset += text.size() - keep;
        pending = text.substr(text.size() - keep);
    }
}

// The object and generation numbers at an entry's offset.
void readObjectNumbers(const ByteSource &file, std::uint64_t offset, std::uint32_t &objectNumber,
                       std::uint32_t &revisionNumber)
{
    const std::string header = file.readAt(offset, kPDFObjectHeaderLength);
    ByteScanner scanner(header);
    std::int32_t number = 0;
    // A header that does not start with two numbers keeps the numbers of the entry before.
    if (scanner.scanInt(&number))
        objectNumber = static_cast<std::uint32_t>(number);
    if (scanner.scanInt(&number))
        revisionNumber = static_cast<std::uint32_t>(number);
}

struct SectionRecord {
    KSPDFObjectInfo record;
    int age = 0; // 0 for the newest section
};

std::vector<SectionRecord> readSections(const ByteSource &file, std::uint64_t offset, ScanContext *context,
                                        PdfXRefReading &reading)
{
    // Newest first; a chain that comes back to a section already read, or runs too deep, ends.
    std::vector<XRefSection> sections;
    std::set<std::uint64_t> visited;
    std::optional<std::uint64_t> next = offset;
    // insert answers false for an offset already visited, which ends a loop of "/Prev" links. The
    // limit is tested first, so an offset refused for depth is not marked as visited, and chainCut
    // below can tell the two endings apart.
    while (next && static_cast<int>(sections.size()) < kPDFMaxSections && visited.insert(*next).second) {
        if (context && context->cancelled())
            break;
        sections.push_back(readSection(file, *next));
        if (sections.back().crossReferenceStream) {
            reading.crossReferenceStream = true;
            reading.newestIsCrossReferenceStream = reading.newestIsCrossReferenceStream || sections.size() == 1;
        }
        next = sections.back().previous;
    }
    reading.sections = static_cast<int>(sections.size());
    reading.chainCut = next && static_cast<int>(sections.size()) >= kPDFMaxSections && !visited.count(*next);

    std::vector<SectionRecord> records;
    // Records are built from the oldest section to the newest, so age falls along the list.
    for (int age = static_cast<int>(sections.size()) - 1; age >= 0; --age) {
        // Both start anew in each section, since readObjectNumbers leaves them as they were when a
        // header cannot be read.
        std::uint32_t objectNumber = 0;
        std::uint32_t revisionNumber = 0;
        for (const std::uint64_t location : sections[static_cast<std::size_t>(age)].entryOffsets) {
            if (!records.empty()) {
                // A length is known only when the next entry comes, so it is set on the record
                // before: locations 15 and 115 give 100, if the cap allows it.
                KSPDFObjectInfo &last = records.back().record;
                // Below the last location the subtraction wraps, which gives the cap as well.
                last.setLengthInFile(std::min(location - last.locationInFile(), kPDFObjectLengthCap));
            }
            readObjectNumbers(file, location, objectNumber, revisionNumber);
            SectionRecord entry;
            entry.record.setLocationInFile(location);
            entry.record.setObjectNumber(objectNumber);
            entry.record.setRevisionNumber(revisionNumber);
            entry.age = age;
            records.push_back(entry);
        }
        // No entry of this section follows to measure against, so its last one takes the cap; the
        // first entry of a newer section sets it again.
        if (!records.empty())
            records.back().record.setLengthInFile(kPDFObjectLengthCap);
    }
    return records;
}

// After an incremental update the older versions of an object must not be used.
std::vector<KSPDFObjectInfo> newestRecords(const std::vector<SectionRecord> &records)
{
    // The first pass finds the lowest age of each number pair, the second keeps the records of
    // that age. With object 5 0 in sections of age 2 and 0, only the one of age 0 stays. Two
    // entries of one section with the same numbers both stay.
    std::map<std::pair<std::uint32_t, std::uint32_t>, int> newestAge;
    for (const SectionRecord &entry : records) {
        const auto key = std::make_pair(entry.record.objectNumber(), entry.record.revisionNumber());
        const auto found = newestAge.find(key);
        if (found == newestAge.end() || entry.age < found->second)
            newestAge[key] = entry.age;
    }
    std::vector<KSPDFObjectInfo> kept;
    kept.reserve(records.size());
    for (const SectionRecord &entry : records) {
        if (newestAge[{entry.record.objectNumber(), entry.record.revisionNumber()}] == entry.age)
            kept.push_back(entry.record);
    }
    return kept;
}

bool sameNumbers(const KSPDFObjectInfo &record, std::int32_t objectNumber, std::int32_t revisionNumber)
{
    // Without the sign tests a scanned -1 would turn into 4,294,967,295 and could match a record.
    return objectNumber >= 0 && revisionNumber >= 0 &&
           record.objectNumber() == static_cast<std::uint32_t>(objectNumber) &&
           record.revisionNumber() == static_cast<std::uint32_t>(revisionNumber);
}

// Text up to key (at least one character), key, and then what follows must scan.
bool scanUpToAndKey(ByteScanner &scanner, std::string_view key)
{
    return scanner.scanUpToString(key) && scanner.scanString(key);
}

// The first record with the numbers whose text passes parse; false when none does.
template <typename Parse, typename Read>
bool firstPassing(const std::vector<KSPDFObjectInfo> &records, std::int32_t objectNumber,
                  std::int32_t revisionNumber, Parse parse, Read read)
{
    for (const KSPDFObjectInfo &record : records) {
        if (!sameNumbers(record, objectNumber, revisionNumber))
            continue;
        const std::optional<std::string> text = read(record);
        // parse may store some values before it fails, so what it captured counts only when the
        // result is true.
        if (text && parse(std::string_view(*text)))
            return true;
    }
    return false;
}

// The first record of each object and generation number pair, found in constant time: a
// private dictionary may name millions of pieces.
class RecordIndex {
public:
    explicit RecordIndex(const std::vector<KSPDFObjectInfo> &records)
    {
        m_first.reserve(records.size());
        // try_emplace leaves an existing key alone, so the lowest position wins, as in a search
        // from the front.
        for (std::size_t i = 0; i < records.size(); ++i)
            m_first.try_emplace(key(records[i].objectNumber(), records[i].revisionNumber()), i);
    }
    // The position of the first record with the numbers, or npos.
    std::size_t find(std::int32_t objectNumber, std::int32_t revisionNumber) const
    {
        if (objectNumber < 0 || revisionNumber < 0)
            return npos;
        const auto found = m_first.find(key(std::uint32_t(objectNumber), std::uint32_t(revisionNumber)));
        return found == m_first.end() ? npos : found->second;
    }
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);

private:
    static std::uint64_t key(std::uint32_t objectNumber, std::uint32_t revisionNumber)
    {
        // The object number fills the upper 32 bits: 12 and 1 give 12 * 2^32 + 1, so no two pairs
        // share a key.
        return (std::uint64_t(objectNumber) << 32) | revisionNumber;
    }
    std::unordered_map<std::uint64_t, std::size_t> m_first;
};

// The private dictionary lists one reference per piece of private data and names its version
// after them, so a large document's dictionary outgrows the length estimate that serves other
// objects: cut there, the version and the later pieces would be lost, and with them every font
// and image. It holds no stream, so it is read on to its "endobj", bounded by the file.
std::optional<std::string> readDictionaryObjectText(const ByteSource &file, const KSPDFObjectInfo &record,
                                                    ScanContext *context)
{
    const std::uint64_t location = record.locationInFile();
    if (location >= file.size())
        return std::nullopt;
    const std::uint64_t available = std::min<std::uint64_t>(file.size() - location, kPDFDictionaryObjectLimit);
    // The length starts at 65,536 bytes or more and doubles: for a record of 20,000 bytes it is
    // 65,536, then 131,072, up to available. Each round reads from the object's start again, so an
    // "endobj" that an earlier read cut in two is found whole.
    std::uint64_t length = std::min<std::uint64_t>(std::max<std::uint64_t>(record.lengthInFile(), 65'536), available);
    for (;;) {
        if (context && context->cancelled())
            return std::nullopt;
        std::string bytes = file.readAt(location, static_cast<std::size_t>(length));
        const std::size_t end = bytes.find("endobj");
        if (end != std::string::npos) {
            bytes.resize(end);
            return bytes;
        }
        // Nothing more can be had, or the read came back short: the text is returned without an
        // "endobj" having been met.
        if (length >= available || bytes.size() < length)
            return bytes;
        length = std::min(length * 2, available);
    }
}

// Follows three links: a record with "/PieceInfo" names the Illustrator object, that one's
// "/Private" the private dictionary, and the dictionary the pieces. If this breaks off before a
// piece reference is read, records keeps all its entries, unmarked. version is written as soon as
// "/RoundtripVersion" has been scanned.
void selectPrivateData(const ByteSource &file, std::vector<KSPDFObjectInfo> &records, std::int32_t *version,
                       ScanContext *context)
{
    const auto objectText = [&](const KSPDFObjectInfo &record) { return VDQNReadPDFObjectText(file, record, context); };
    std::int32_t illustratorNumber = 0;
    std::int32_t illustratorRevision = 0;
    bool ownerFound = false;
    for (const KSPDFObjectInfo &record : records) {
        if (context && context->cancelled())
            return;
        const std::optional<std::string> text = objectText(record);
        if (!text)
            continue;
        ByteScanner scanner(*text);
        // "/Illustrator" must be the first key inside "/PieceInfo <<". "/Illustrator 7 0 R" makes
        // object 7 of generation 0 the owner.
        if (scanUpToAndKey(scanner, "/PieceInfo") && scanner.scanString("<<") && scanner.scanString("/Illustrator") &&
            scanner.scanInt(&illustratorNumber) && scanner.scanInt(&illustratorRevision) && scanner.scanString("R")) {
            ownerFound = true;
            break;
        }
    }
    if (!ownerFound)
        return;

    std::int32_t privateNumber = 0;
    std::int32_t privateRevision = 0;
    if (!firstPassing(records, illustratorNumber, illustratorRevision, [&](std::string_view text) {
            ByteScanner scanner(text);
            return scanUpToAndKey(scanner, "/Private") && scanner.scanInt(&privateNumber) &&
                   scanner.scanInt(&privateRevision) && scanner.scanString("R");
        }, objectText))
        return;

    std::optional<std::string> privateText;
    // "/RoundtripVersion" decides which of several records with these numbers is taken. The text
    // comes from readDictionaryObjectText because objectText would stop at the record's length.
    if (!firstPassing(records, privateNumber, privateRevision, [&](std::string_view text) {
            ByteScanner scanner(text);
            if (!scanUpToAndKey(scanner, "/RoundtripVersion") || !scanner.scanInt(version))
                return false;
            privateText = std::string(text);
            return true;
        }, [&](const KSPDFObjectInfo &record) { return readDictionaryObjectText(file, record, context); }))
        return;

    bool referenceRead = false;
    const RecordIndex index(records);
    ByteScanner scanner(*privateText);
    // "/AIPrivateData3 12 0 R" gives index 3 to the record of object 12, generation 0. If two keys
    // name one object, the later key stays. The first reference that cannot be scanned ends the
    // list, and those before it still count.
    while (scanner.scanPastString("/AIPrivateData")) {
        std::int32_t keyNumber = 0;
        std::int32_t objectNumber = 0;
        std::int32_t revisionNumber = 0;
        if (!scanner.scanInt(&keyNumber) || !scanner.scanInt(&objectNumber) || !scanner.scanInt(&revisionNumber) ||
            !scanner.scanString("R"))
            break;
        referenceRead = true;
        const std::size_t named = index.find(objectNumber, revisionNumber);
        if (named != RecordIndex::npos) {
            records[named].setIndex(static_cast<std::uint32_t>(keyNumber));
            records[named].setPrivateData(true);
        }
    }
    // The erase waits until after the loop because index holds positions in records. One scanned
    // reference is enough to narrow the list, even to nothing when no record has the numbers.
    if (referenceRead)
        std::erase_if(records, [](const KSPDFObjectInfo &record) { return !record.isPrivateData(); });
}

std::string replaceAll(std::string text, std::string_view from, std::string_view to)
{
    std::size_t at = 0;
    // The search goes on behind the inserted text, so a replacement that contains from is not
    // replaced again. from must not be empty, or the loop would not end.
    while ((at = text.find(from, at)) != std::string::npos) {
        text.replace(at, from.size(), to);
        at += to.size();
    }
    return text;
}

int compareSigned(std::uint32_t a, std::uint32_t b)
{
    // Numbers from 2^31 up count as negative: 4,294,967,295 compares as -1, below 0. Comparing
    // instead of subtracting avoids signed overflow.
    const auto left = static_cast<std::int32_t>(a);
    const auto right = static_cast<std::int32_t>(b);
    return left < right ? -1 : (left > right ? 1 : 0);
}

} // namespace

std::vector<KSPDFObjectInfo> VDQNReadPDFXRefTable(const ByteSource &file, std::uint64_t offset, std::int32_t *version,
                                                  ScanContext *context, PdfXRefReading *reading)
{
    PdfXRefReading own;
    PdfXRefReading &met = reading ? *reading : own;
    // A reading used before starts afresh, since readSections only sets the stream flags and does
    // not clear them.
    met = PdfXRefReading{};
    std::vector<KSPDFObjectInfo> records = newestRecords(readSections(file, offset, context, met));
    if (version)
        selectPrivateData(file, records, version, context);
    // Private pieces come out in the order of their key numbers, whatever their place in the file.
    // Where no record was marked, every index is 0 and the stable sort leaves the order as it was.
    std::stable_sort(records.begin(), records.end(), [](const KSPDFObjectInfo &a, const KSPDFObjectInfo &b) {
        return VDQNCompareObjectIndexes(a, b) < 0;
    });
    return records;
}

std::optional<std::string> VDQNReadPDFObjectText(const ByteSource &file, const KSPDFObjectInfo &record,
                                                 ScanContext *context)
{
    // A record above the limit is refused whole rather than cut.
    if (record.lengthInFile() > kPDFObjectTextLimit)
        return std::nullopt;
    const std::string bytes = file.readAt(record.locationInFile(), static_cast<std::size_t>(record.lengthInFile()));
    using namespace std::string_view_literals;
    // The sv literal counts the NUL inside it, where a plain C string would end. The replacement
    // runs after decoding, so it also reaches inflated text.
    return replaceAll(VDQNDecodePDFObjectStream(std::string_view(bytes), context), "SymbolList\0\r"sv,
                      "SymbolList\r"sv);
}

std::string VDQNDecodePDFObjectStream(std::string_view text)
{
    return VDQNDecodePDFObjectStream(text, nullptr);
}

// No dictionary, another filter, an image, no stream or a failed inflation all give the text back
// unchanged, so the result does not tell whether anything was decoded.
std::string VDQNDecodePDFObjectStream(std::string_view text, ScanContext *context)
{
    if (text.empty())
        return {};
    ByteScanner head(text.substr(0, kPDFDictionaryWindow));
    std::string_view dictionary;
    if (!head.scanPastString("<<") || !head.scanUpToString(">>", &dictionary))
        return std::string(text);
    constexpr auto npos = std::string_view::npos;
    if (asciiFindIgnoringCase(dictionary, "/Filter") == npos || asciiFindIgnoringCase(dictionary, "FlateDecode") == npos ||
        asciiFindIgnoringCase(dictionary, "/Image") != npos)
        return std::string(text);

    const std::optional<PdfStreamBounds> stream = kestora::inspection::findPdfStream(text);
    if (!stream || stream->dataLength() == 0)
        return std::string(text);
    const std::string_view raw = text.substr(stream->dataBegin, stream->dataLength());

    // ASCII85 is tried on each stream that gets here, whether or not the filter names it; where it
    // gives nothing, the raw bytes are inflated. Only the ASCII85 attempt loses the line feeds,
    // since in binary data a byte of value 10 is content.
    std::string withoutLineFeeds(raw);
    std::erase(withoutLineFeeds, '\n');
    const std::optional<std::string> ascii85 = DecodingExtensions::initWithASCII85String(withoutLineFeeds);
    const std::size_t ceiling = context ? context->inflateAllowance() : DecodingExtensions::kFlateOutputCeiling;
    bool overCeiling = false;
    const std::optional<std::string> inflated = DecodingExtensions::initWithFlateData(
        ascii85 && !ascii85->empty() ? std::string_view(*ascii85) : raw, ceiling, &overCeiling);
    if (context) {
        // What was inflated costs the same whether it is kept or refused.
        context->spendInflate(inflated ? inflated->size() : (overCeiling ? ceiling : 0));
        if (overCeiling)
            context->notePartlyRead(QCoreApplication::translate(
                "Kestora", "A stream of the document inflates beyond what a scan may hold; it was not read."));
    }
    if (!inflated || inflated->empty())
        return std::string(text);

    // Only the data is exchanged. The dictionary still names FlateDecode and any "/Length" still
    // gives the packed size, so the data must be found by its markers, as VDQNStreamContent does.
    std::string decoded;
    decoded.reserve(stream->dataBegin + inflated->size() + (text.size() - stream->dataEnd));
    decoded.append(text.substr(0, stream->dataBegin));
    decoded.append(*inflated);
    decoded.append(text.substr(stream->dataEnd));
    return decoded;
}

// A std::string converts to both string_view and optional<string>, so without this overload such a
// call would be ambiguous.
std::string VDQNDecodePDFObjectStream(const std::string &text)
{
    return VDQNDecodePDFObjectStream(std::string_view(text));
}

std::optional<std::string> VDQNDecodePDFObjectStream(const std::optional<std::string> &text)
{
    if (!text)
        return std::nullopt;
    return VDQNDecodePDFObjectStream(std::string_view(*text));
}

// The result is a view into text and must not outlive it. A stream without data gives nullopt,
// just like no stream at all.
std::optional<std::string_view> VDQNStreamContent(std::string_view text)
{
    const std::optional<PdfStreamBounds> stream = kestora::inspection::findPdfStream(text);
    if (!stream || stream->dataLength() == 0)
        return std::nullopt;
    return text.substr(stream->dataBegin, stream->dataLength());
}

std::optional<std::string_view> VDQNStreamContent(const std::string &text)
{
    return VDQNStreamContent(std::string_view(text));
}

std::optional<std::string_view> VDQNStreamContent(const std::optional<std::string> &text)
{
    if (!text)
        return std::nullopt;
    return VDQNStreamContent(std::string_view(*text));
}

// Tests only whether there is any text; "<<" is not looked for.
bool VDQNObjectHasDictionary(std::string_view text) { return !text.empty(); }

bool VDQNObjectHasDictionary(const std::string &text) { return !text.empty(); }

bool VDQNObjectHasDictionary(const std::optional<std::string> &text) { return text && !text->empty(); }

int VDQNCompareObjectIndexes(const KSPDFObjectInfo &a, const KSPDFObjectInfo &b)
{
    return compareSigned(a.index(), b.index());
}

int VDQNCompareObjectNumbers(const KSPDFObjectInfo &a, const KSPDFObjectInfo &b)
{
    return compareSigned(a.objectNumber(), b.objectNumber());
}

// True when reading up to 128 bytes at the object's offset brings anything; the bytes themselves
// are not examined.
bool VDQNObjectHeaderHasLength(const ByteSource &file, const KSPDFObjectInfo &record)
{
    return VDQNObjectHasDictionary(file.readAt(record.locationInFile(), 128));
}

std::string VDQNReadPDFObjectData(const ByteSource &file, const KSPDFObjectInfo &record)
{
    // lengthInFile never exceeds the cap for records of the reader; a hand-made one is bounded
    // by the file all the same.
    const std::uint64_t size = file.size();
    // With the start held to the file's size, size - start cannot wrap: in a file of 1,000 bytes a
    // location of 1,200 becomes 1,000 and the length 0.
    const std::uint64_t start = std::min(record.locationInFile(), size);
    const std::uint64_t length = std::min(record.lengthInFile(), size - start);
    return file.readAt(start, static_cast<std::size_t>(length));
}

std::string VDQNReadPDFStreamData(const ByteSource &, const KSPDFObjectInfo &) { return {}; }

std::string VDQNDecodeLZWPlaceholder() { return "LZW decoded string should have been here."; }

namespace kestora::inspection {

namespace {

bool endsWithIgnoringCase(std::string_view text, std::size_t end, std::string_view suffix)
{
    // end is where the suffix should stop; the size test comes first because the subtraction would
    // wrap near the start of the text.
    return end >= suffix.size() && asciiEqualsIgnoringCase(text.substr(end - suffix.size(), suffix.size()), suffix);
}

} // namespace

// Finds the next stream at or after from. In "stream" LF "ABC" CR LF "endstream" the data begins
// at 7 and ends at 10, before the CR, so the line end in front of the marker is not counted as
// data.
std::optional<PdfStreamBounds> findPdfStream(std::string_view text, std::size_t from)
{
    constexpr std::string_view start = "stream";
    constexpr std::string_view end = "endstream";
    std::size_t at = from;
    while ((at = asciiFindIgnoringCase(text, start, at)) != std::string_view::npos) {
        const std::size_t afterKeyword = at + start.size();
        const std::size_t lineEnd = lineEndLengthAt(text, afterKeyword);
        // A keyword that opens a stream has a line end after it and is not the tail of
        // "endstream".
        if (lineEnd == 0 || endsWithIgnoringCase(text, at, "end")) {
            at = afterKeyword;
            continue;
        }
        PdfStreamBounds bounds;
        bounds.dataBegin = afterKeyword + lineEnd;
        // These ends stand when no end marker is found, as in a text cut short; the data then runs
        // to the end of the text.
        bounds.dataEnd = text.size();
        bounds.endMarker = text.size();
        // The data ends at the line end that stands before "endstream".
        std::size_t endAt = bounds.dataBegin;
        while ((endAt = asciiFindIgnoringCase(text, end, endAt)) != std::string_view::npos) {
            // An "endstream" in the middle of a line is passed over as part of the data.
            if (endAt > bounds.dataBegin && isLineEnd(text[endAt - 1])) {
                std::size_t markerStart = endAt - 1;
                if (text[markerStart] == '\n' && markerStart > bounds.dataBegin && text[markerStart - 1] == '\r')
                    --markerStart;
                bounds.dataEnd = markerStart;
                bounds.endMarker = markerStart;
                bounds.hasEndMarker = true;
                break;
            }
            endAt += end.size();
        }
        return bounds;
    }
    return std::nullopt;
}

std::optional<std::uint64_t> pdfStartXRefOffset(const ByteSource &file)
{
    const std::uint64_t size = file.size();
    const std::uint64_t start = size > kPDFTailLength ? size - kPDFTailLength : 0;
    const std::string tail = file.readAt(start, static_cast<std::size_t>(size - start));
    // An incremental update appends a newer "startxref": the last one is the file's.
    constexpr std::string_view keyword = "startxref";
    std::size_t last = std::string_view::npos;
    for (std::size_t at = 0; (at = asciiFindIgnoringCase(tail, keyword, at)) != std::string_view::npos;
         at += keyword.size())
        last = at;
    if (last == std::string_view::npos)
        return std::nullopt;
    ByteScanner scanner(tail);
    scanner.setScanLocation(last + keyword.size());
    std::int64_t offset = 0;
    // The offset is not compared with the file's size here; readSection gives an empty section for
    // one at or past the end.
    if (!scanner.scanLongLong(&offset) || offset < 0)
        return std::nullopt;
    return static_cast<std::uint64_t>(offset);
}

} // namespace kestora::inspection

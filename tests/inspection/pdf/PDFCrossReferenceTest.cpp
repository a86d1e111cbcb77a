/*
 * Checks how a PDF's cross-reference tables become object records, and how those lead to object
 * texts and stream data. Most tests build a file in memory and pass it to readTable, which finds
 * startxref in the tail and hands its offset to VDQNReadPDFXRefTable. A version pointer given to
 * that call also turns on the selection of private data, which narrows the records to the numbered
 * pieces if the chain of dictionaries is complete. VDQNReadPDFObjectText then reads and decodes a
 * record's text, and VDQNStreamContent returns a view of its stream data. The last groups cover
 * damaged files and real documents.
 */
#include "inspection/PDFCrossReference.h"

#include "inspection/ByteSource.h"
#include "inspection/StreamDecoders.h"
#include "tests/support/TestSupport.h"
#include "tests/support/fixtures/DocumentFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

using namespace kestora::inspection;
using namespace kestora::test;
using namespace std::string_literals;

namespace {

// Finds the newest table through startxref and reads the chain of sections from there. With the
// default null version no private data is selected; with a pointer the result may hold just the
// private pieces. A file without a usable startxref gives an empty vector and leaves *version as
// it was, so callers set it to 0 first.
std::vector<KSPDFObjectInfo> readTable(const std::string &bytes, std::int32_t *version = nullptr)
{
    const MemoryByteSource source(bytes);
    const std::optional<std::uint64_t> start = pdfStartXRefOffset(source);
    if (!start)
        return {};
    return VDQNReadPDFXRefTable(source, *start, version);
}

std::vector<std::uint32_t> objectNumbers(const std::vector<KSPDFObjectInfo> &records)
{
    std::vector<std::uint32_t> numbers;
    for (const KSPDFObjectInfo &record : records)
        numbers.push_back(record.objectNumber());
    return numbers;
}

// Looks for revision 0 only, so an object of another generation gives null. The result points into
// records and is good only while that vector lives unchanged.
const KSPDFObjectInfo *recordFor(const std::vector<KSPDFObjectInfo> &records, std::uint32_t number)
{
    return KSPDFObjectInfo::objectFromArray(records, number, 0);
}

// A PDF whose table offsets are written by hand, for the length rules.
std::string fileWithEntries(const std::vector<std::uint64_t> &offsets, std::size_t fileSize,
                            std::string_view entryEnd = "\r\n")
{
    // Spaces fill the gaps, so the file has its full size while each object is just a header.
    // Offsets must lie within fileSize, as replace throws for a start past the end.
    std::string bytes(fileSize, ' ');
    bytes.replace(0, 9, "%PDF-1.4\r");
    for (std::size_t i = 0; i < offsets.size(); ++i) {
        // Numbers follow the position in the list, not the offset: {15, 7000, 300} puts object 3
        // at 300, before object 2.
        const std::string object = std::to_string(i + 1) + " 0 obj";
        bytes.replace(offsets[i], object.size(), object);
    }
    const std::size_t xref = bytes.size();
    // Entry 0 is the free one, so the table counts one entry more than there are offsets.
    bytes += "xref\r0 " + std::to_string(offsets.size() + 1) + "\r0000000000 65535 f" + std::string(entryEnd);
    for (const std::uint64_t offset : offsets) {
        char entry[32];
        // Ten digits, a space, five digits, a space and n make 18 characters; a two-byte entryEnd
        // brings the entry to the 20 bytes that the format asks for.
        std::snprintf(entry, sizeof entry, "%010llu 00000 n", static_cast<unsigned long long>(offset));
        bytes += entry + std::string(entryEnd);
    }
    bytes += "trailer\r<</Size 4>>\rstartxref\r" + std::to_string(xref) + "\r%%EOF\r";
    return bytes;
}

} // namespace

// --- The record ---

TEST(KSPDFObjectInfoTest, NewRecordIsZeroAndDescribesItself)
{
    KSPDFObjectInfo record = KSPDFObjectInfo::pdfObjectInfo();
    EXPECT_EQ(record, KSPDFObjectInfo());
    record.setObjectNumber(7);
    record.setRevisionNumber(1);
    record.setIndex(3);
    record.setLocationInFile(1234);
    record.setLengthInFile(99);
    record.setPrivateData(true);
    const std::string text = record.description();
    EXPECT_NE(text.find("<KSPDFObjectInfo: "), std::string::npos) << text;
    EXPECT_NE(text.find("> - objNum: 7, rev: 1, idx: 3, locInFile: 1234, lenInFile: 99 privData: YES"),
              std::string::npos)
        << text;

    const std::vector<KSPDFObjectInfo> records{KSPDFObjectInfo(), record, record};
    // The third argument is the revision: 1 finds the record, 0 does not. Of two equal records the
    // first is returned, as a pointer into the vector and not to a copy.
    EXPECT_EQ(KSPDFObjectInfo::objectFromArray(records, 7, 1), &records[1]);
    EXPECT_EQ(KSPDFObjectInfo::objectFromArray(records, 7, 0), nullptr);
}

TEST(KSPDFObjectInfoTest, ComparisonsAreSigned)
{
    KSPDFObjectInfo a;
    KSPDFObjectInfo b;
    a.setIndex(1);
    b.setIndex(0xFFFFFFFFu); // -1 as a signed number
    // Read as unsigned, 0xFFFFFFFF would be the largest index and this result would turn round to
    // -1.
    EXPECT_EQ(VDQNCompareObjectIndexes(a, b), 1);
    EXPECT_EQ(VDQNCompareObjectIndexes(b, a), -1);
    EXPECT_EQ(VDQNCompareObjectIndexes(a, a), 0);
    a.setObjectNumber(2);
    b.setObjectNumber(3);
    EXPECT_EQ(VDQNCompareObjectNumbers(a, b), -1);
}

TEST(KSPDFObjectInfoTest, UncalledHelpers)
{
    const MemoryByteSource source("1 0 obj\r<<>>\rendobj\r"s);
    KSPDFObjectInfo record;
    // The location is still 0, so a length of 7 reads just the header. The longer length below is
    // cut at the end of the source and gives all 20 bytes.
    record.setLengthInFile(7);
    EXPECT_EQ(VDQNReadPDFObjectData(source, record), "1 0 obj");
    record.setLengthInFile(1'000'000);
    EXPECT_EQ(VDQNReadPDFObjectData(source, record).size(), source.size());
    EXPECT_TRUE(VDQNObjectHeaderHasLength(source, record));
    // Past the end there is no header to find, and reading gives an empty string instead of
    // failing.
    record.setLocationInFile(500);
    EXPECT_FALSE(VDQNObjectHeaderHasLength(source, record));
    EXPECT_EQ(VDQNReadPDFStreamData(source, record), "");
    EXPECT_EQ(VDQNDecodeLZWPlaceholder(), "LZW decoded string should have been here.");
    // Being present and not empty is enough: a single space counts, so the answer says nothing
    // about a << in the text.
    EXPECT_FALSE(VDQNObjectHasDictionary(std::optional<std::string>()));
    EXPECT_FALSE(VDQNObjectHasDictionary(""s));
    EXPECT_TRUE(VDQNObjectHasDictionary(" "s));
}

// --- Entries ---

struct EntryEndCase {
    // Becomes the last part of the test's name, so it may hold only characters that such a name
    // allows.
    const char *name;
    // The two bytes that close a table entry. They are set apart from lineEnd, which the rest of
    // the file uses, so the two can differ.
    std::string entryEnd;
    LineEnd lineEnd;
};

class XRefEntryEnds : public ::testing::TestWithParam<EntryEndCase> {};

TEST_P(XRefEntryEnds, EveryInUseEntryIsListedWithItsOwnNumbers)
{
    PdfFixture pdf;
    pdf.setEntryEnd(GetParam().entryEnd);
    pdf.setLineEnd(GetParam().lineEnd);
    pdf.addObject("<</Type/Catalog/Pages 2 0 R>>");
    pdf.addObject("<</Type/Pages/Count 0>>");
    // Entry 3 is free and must give no record, so the third record is object 4. Its generation 2
    // shows that the revision is read and not assumed to be 0.
    pdf.addFreeEntry(3);
    pdf.setObject(4, "<</Generation 2>>", 2);
    const std::string bytes = pdf.bytes();

    const std::vector<KSPDFObjectInfo> records = readTable(bytes);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(objectNumbers(records), (std::vector<std::uint32_t>{1, 2, 4}));
    EXPECT_EQ(records[2].revisionNumber(), 2u);
    for (const KSPDFObjectInfo &record : records) {
        EXPECT_EQ(record.locationInFile(), pdf.objectOffset(static_cast<int>(record.objectNumber())));
        EXPECT_FALSE(record.isPrivateData());
        // Index 0 goes with records outside the private data; the private pieces count from 1.
        EXPECT_EQ(record.index(), 0u);
    }
    // A length is the distance to the next listed record, so it can cover more than the object
    // itself. The last record has no next one and gets the cap.
    EXPECT_EQ(records[0].lengthInFile(), records[1].locationInFile() - records[0].locationInFile());
    EXPECT_EQ(records[2].lengthInFile(), kPDFObjectLengthCap);
}

INSTANTIATE_TEST_SUITE_P(LineEnds, XRefEntryEnds,
                         ::testing::Values(EntryEndCase{"CRLF", "\r\n", LineEnd::CR},
                                           EntryEndCase{"SpaceLF", " \n", LineEnd::LF},
                                           EntryEndCase{"SpaceCR", " \r", LineEnd::CRLF},
                                           EntryEndCase{"LFLF", "\n\n", LineEnd::LF}),
                         [](const auto &test) { return std::string(test.param.name); });

TEST(XRefEntries, LengthsComeFromTheNextEntryAndAreCapped)
{
    // Object 1 runs to the next entry: 7,000 - 15 = 6,985. Object 2 is followed by an entry that
    // lies before it and object 3 by none, so both get the cap of 65,999, although the file is
    // little more than 8,000 bytes long. A length is therefore an estimate, and reading has to
    // stop at the end of the file.
    const std::string bytes = fileWithEntries({15, 7000, 300}, 8000);
    const std::vector<KSPDFObjectInfo> records = readTable(bytes);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].lengthInFile(), 6985u);
    EXPECT_EQ(records[1].lengthInFile(), 65'999u); // 300 is below 7000
    EXPECT_EQ(records[2].lengthInFile(), 65'999u); // last
    EXPECT_EQ(objectNumbers(records), (std::vector<std::uint32_t>{1, 2, 3}));
}

TEST(XRefEntries, HostileEntriesArePassedOver)
{
    // Offsets past the end, negative offsets, short lines, letters other than "n".
    std::string bytes = "%PDF-1.4\r1 0 obj\r<<>>\rendobj\r";
    const std::size_t xref = bytes.size();
    // Only the first entry is usable, as the object starts at offset 9. The others fail for one
    // reason each: a minus sign, an offset past the end, too few digits in the second number, a
    // capital N and a letter within the offset. Each is skipped without ending the table.
    bytes += "xref\r0 6\r"
             "0000000009 00000 n\r\n"
             "-000000009 00000 n\r\n"
             "9999999999 00000 n\r\n"
             "0000000009 0 n\r\n"
             "0000000009 00000 N\r\n"
             "00000000x9 00000 n\r\n"
             "trailer\r<</Size 2>>\rstartxref\r" +
             std::to_string(xref) + "\r%%EOF\r";
    const std::vector<KSPDFObjectInfo> records = readTable(bytes);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].locationInFile(), 9u);
    // The entry stands at place 0 of the table, yet the record says 1, because the number is read
    // from the header "1 0 obj" at the offset.
    EXPECT_EQ(records[0].objectNumber(), 1u);
}

TEST(XRefEntries, HeaderWithoutNumbersKeepsTheNumbersBefore)
{
    std::string bytes = fileWithEntries({20, 40}, 100);
    // This overwrites the header "2 0 obj". With no number to read there, the record keeps the 1
    // parsed for the record before it, so two records can share a number while each has its own
    // location.
    bytes.replace(40, 7, "garbage");
    const std::vector<KSPDFObjectInfo> records = readTable(bytes);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1].objectNumber(), 1u);
    EXPECT_EQ(records[1].locationInFile(), 40u);
}

TEST(XRefEntries, NoTableGivesNothing)
{
    const struct {
        const char *name;
        std::string bytes;
        // Where reading starts. It is given directly because none of these files has a startxref
        // to find it by.
        std::uint64_t offset;
    } cases[] = {
        {"no xref", "%PDF-1.4\rtrailer\r<<>>\r", 0},
        {"xref stream", "%PDF-1.4\r5 0 obj<</Type/XRef/W[1 2 1]>>stream\r\n\x01\x02\rendstream", 9},
        {"offset past the end", "%PDF-1.4\rxref\r0 1\r0000000000 65535 f\r\ntrailer<<>>", 1'000'000},
        {"empty file", "", 0},
    };
    for (const auto &c : cases) {
        const MemoryByteSource source(c.bytes);
        // Starts at 0 and must still be 0 afterwards, since without a table there is no private
        // dictionary to take a version from.
        std::int32_t version = 0;
        EXPECT_TRUE(VDQNReadPDFXRefTable(source, c.offset, &version).empty()) << c.name;
        EXPECT_EQ(version, 0) << c.name;
    }
}

// --- Sections ---

TEST(XRefSections, IncrementalUpdateListsOlderRecordsFirstAndNewestWins)
{
    PdfFixture pdf;
    pdf.addObject("<</Type/Catalog/Pages 2 0 R>>");
    pdf.addObject("<</Old true>>");
    pdf.addObject("<</Third 1>>");
    pdf.endSection();
    // Object 2 is written again in the second section, so its first record must go. That leaves 1
    // and 3 from the older section, followed by 2 and 4 from the newer one.
    pdf.setObject(2, "<</New true>>");
    pdf.addObject("<</Fourth 1>>");
    const std::string bytes = pdf.bytes();
    ASSERT_EQ(pdf.sectionCount(), 2);

    const std::vector<KSPDFObjectInfo> records = readTable(bytes);
    EXPECT_EQ(objectNumbers(records), (std::vector<std::uint32_t>{1, 3, 2, 4}));
    const KSPDFObjectInfo *two = recordFor(records, 2);
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(two->locationInFile(), pdf.objectOffset(2));
    const MemoryByteSource source(bytes);
    const std::optional<std::string> text = VDQNReadPDFObjectText(source, *two);
    ASSERT_TRUE(text);
    EXPECT_NE(text->find("/New true"), std::string::npos);
    // The older section's last record ends at the newer section's first entry.
    const KSPDFObjectInfo *three = recordFor(records, 3);
    ASSERT_NE(three, nullptr);
    // The older table and trailer lie between object 3 and the newer object 2, so this length
    // spans them as well, and text read with it can hold more than object 3.
    EXPECT_EQ(three->lengthInFile(), pdf.objectOffset(2) - three->locationInFile());
}

TEST(XRefSections, PrevChainsThatLoopOrRunDeepEnd)
{
    struct Case {
        const char *name;
        int sections;
        std::vector<std::pair<int, int>> redirects; // section -> the section its /Prev names
        std::size_t expectedRecords;
    };
    // Section 1 naming itself never leads to section 0, so one record is left. In the loops of two
    // and three, each section is still read once before the repeat ends the walk. The chain of 100
    // stops after kPDFMaxSections, counted from the newest.
    const Case cases[] = {
        {"chain of three", 3, {}, 3},
        {"loop to itself", 2, {{1, 1}}, 1},
        {"loop between two", 2, {{0, 1}}, 2},
        {"loop back to the newest", 3, {{0, 2}}, 3},
        {"deep chain is cut", 100, {}, static_cast<std::size_t>(kPDFMaxSections)},
    };
    for (const Case &c : cases) {
        PdfFixture pdf;
        for (int section = 0; section < c.sections; ++section) {
            // One object per section lets the record count stand for the number of sections read.
            // Section n, counted from 0, adds object n + 1.
            pdf.addObject("<</Section " + std::to_string(section) + ">>");
            pdf.endSection();
        }
        for (const auto &[section, target] : c.redirects)
            pdf.setPrevious(section, target);
        const std::vector<KSPDFObjectInfo> records = readTable(pdf.bytes());
        ASSERT_EQ(records.size(), c.expectedRecords) << c.name;
        // The newest sections are the ones read, and none twice.
        const std::vector<std::uint32_t> numbers = objectNumbers(records);
        const std::set<std::uint32_t> distinct(numbers.begin(), numbers.end());
        EXPECT_EQ(distinct.size(), records.size()) << c.name;
        // Older sections are listed first, so the last record belongs to the newest section, whose
        // object number equals the section count.
        EXPECT_EQ(records.back().objectNumber(), static_cast<std::uint32_t>(c.sections)) << c.name;
    }
}

TEST(XRefSections, TableBeyondHalfAMebibyteIsReadToItsTrailer)
{
    constexpr int objects = 30'000; // 600,000 bytes of entries
    PdfFixture pdf;
    // This object can be reached only through the /Prev behind the long table. A reader that gave
    // up before the trailer would return one record fewer.
    pdf.addObject("<</Older 1>>");
    pdf.endSection();
    for (int i = 0; i < objects; ++i)
        pdf.addObject("<<>>");
    const std::string bytes = pdf.bytes();
    // Makes sure of the premise: with a table of 524,288 bytes or less the test would show nothing
    // about longer ones.
    ASSERT_GT(bytes.size() - pdf.lastXRefOffset(), 524'288u);

    const std::vector<KSPDFObjectInfo> records = readTable(bytes);
    ASSERT_EQ(records.size(), static_cast<std::size_t>(objects) + 1);
    EXPECT_EQ(records.front().objectNumber(), 1u); // the older section, through /Prev
    EXPECT_EQ(records.back().objectNumber(), static_cast<std::uint32_t>(objects) + 1);
}

TEST(XRefSections, TrailerAcrossAReadBoundaryIsFound)
{
    // Pad the entries so that "trailer" straddles the end of each possible read stretch.
    for (const std::size_t shift : {0u, 1u, 3u, 6u, 7u}) {
        PdfFixture pdf;
        pdf.addObject("<</Older 1>>");
        pdf.endSection();
        pdf.addObject("<<>>");
        std::string bytes = pdf.bytes();
        const std::size_t trailer = bytes.rfind("trailer");
        // Distances are counted from behind the keyword and its CR, five bytes into the table.
        const std::size_t xrefBody = pdf.lastXRefOffset() + 5;
        // After the insertion "trailer" begins 524,290 - shift bytes behind xrefBody. For shift 3
        // that is 524,287, so one letter lies below the half-mebibyte mark and six above it. Shift
        // 7 leaves five below and two above, while shifts 0 and 1 start past the mark.
        const std::size_t pad = 524'288 - (trailer - xrefBody) - shift + 2;
        bytes.insert(trailer, std::string(pad, ' '));
        // The padding goes in behind the last xref keyword, so the table's own offset does not
        // change. It is written back over ten bytes, filled with zeros on the left, which keeps
        // the length of the file.
        const std::size_t startxref = bytes.rfind("startxref\r") + 10;
        bytes.replace(startxref, 10, "0000000000");
        bytes.replace(startxref, 10, std::to_string(pdf.lastXRefOffset()).insert(0, 10 - std::to_string(pdf.lastXRefOffset()).size(), '0'));
        const std::vector<KSPDFObjectInfo> records = readTable(bytes);
        // One of the two records comes from the older section, so both together show that the
        // trailer and its /Prev were found.
        EXPECT_EQ(records.size(), 2u) << "shift " << shift;
    }
}

TEST(XRefSections, StartXRefIsTheLastOneInTheTail)
{
    // Of several updates the last startxref counts, and the keyword is matched without regard to
    // case. A missing or negative number gives no offset at all, not 0, which would be a valid
    // position.
    const struct {
        const char *name;
        std::string tail;
        std::optional<std::uint64_t> offset;
    } cases[] = {
        {"one", "startxref\r116\r%%EOF\r", 116},
        {"appended update", "startxref\r100\r%%EOF\rstartxref\r200\r%%EOF\r", 200},
        {"LF and case", "StartXRef\n42\n%%EOF\n", 42},
        {"missing", "%%EOF\r", std::nullopt},
        {"no number", "startxref\r%%EOF\r", std::nullopt},
        {"negative", "startxref\r-5\r%%EOF\r", std::nullopt},
    };
    for (const auto &c : cases) {
        // The 4,000 bytes in front make the file longer than the tail that is searched, so each
        // case is found from the end.
        const MemoryByteSource source(std::string(4000, 'x') + c.tail);
        EXPECT_EQ(pdfStartXRefOffset(source), c.offset) << c.name;
    }
    // Only the final bytes are searched.
    const MemoryByteSource early("startxref\r9\r" + std::string(200, ' '));
    EXPECT_EQ(pdfStartXRefOffset(early), std::nullopt);
}

// --- Private data selection ---

TEST(PrivateDataSelection, KeysListedOutOfOrderAreSortedByTheirNumber)
{
    PrivateDataOptions options;
    options.roundtripVersion = 15;
    options.pieceSize = 100;
    // The dictionary lists the keys as 2, 1, 3. The records have to come back by key number,
    // because the pieces join into the stored text only in that order.
    options.keyOrder = {2, 1, 3};
    IllustratorPdfFixture ai(mixedContent(300), options);
    ASSERT_EQ(ai.privateDataObjects().size(), 3u);

    std::int32_t version = 0;
    const std::vector<KSPDFObjectInfo> records = readTable(ai.bytes(), &version);
    EXPECT_EQ(version, 15);
    ASSERT_EQ(records.size(), 3u);
    for (std::size_t i = 0; i < records.size(); ++i) {
        EXPECT_TRUE(records[i].isPrivateData());
        // The index is the number at the end of the key, counted from 1. It is separate from the
        // object number, which is checked against the piece behind that key.
        EXPECT_EQ(records[i].index(), i + 1);
        EXPECT_EQ(records[i].objectNumber(), static_cast<std::uint32_t>(ai.privateDataObjects()[i]));
    }
}

TEST(PrivateDataSelection, WithoutVersionPointerEveryObjectStays)
{
    IllustratorPdfFixture ai(mixedContent(300));
    // No version pointer is passed, so nothing is selected and the records stay unmarked, even
    // though the file holds a complete chain.
    const std::vector<KSPDFObjectInfo> records = readTable(ai.bytes());
    EXPECT_EQ(records.size(), 7u); // catalog, pages, page, contents, Illustrator, private, one piece
    EXPECT_TRUE(std::none_of(records.begin(), records.end(), [](const auto &r) { return r.isPrivateData(); }));
}

TEST(PrivateDataSelection, BrokenChainsSelectNothing)
{
    struct Case {
        const char *name;
        std::string page;
        std::string illustrator;
        std::string privateDictionary;
        std::int32_t expectedVersion;
    };
    // The chain runs from the page's inline /PieceInfo over /Illustrator and /Private to the
    // dictionary with /RoundtripVersion and the numbered keys. A reference in place of the inline
    // /PieceInfo, a missing /Private or a missing version leaves the version at 0. The last case
    // reports version 9 but has no keys to select by.
    const Case cases[] = {
        {"indirect PieceInfo", "<</Type/Page/PieceInfo 4 0 R>>", "<</Private 5 0 R>>",
         "<</RoundtripVersion 12/AIPrivateData1 6 0 R>>", 0},
        {"no Private", "<</Type/Page/PieceInfo<</Illustrator 4 0 R>>>>", "<</Other 5 0 R>>",
         "<</RoundtripVersion 12/AIPrivateData1 6 0 R>>", 0},
        {"no RoundtripVersion", "<</Type/Page/PieceInfo<</Illustrator 4 0 R>>>>", "<</Private 5 0 R>>",
         "<</AIPrivateData1 6 0 R>>", 0},
        {"version but no keys", "<</Type/Page/PieceInfo<</Illustrator 4 0 R>>>>", "<</Private 5 0 R>>",
         "<</RoundtripVersion 9>>", 9},
    };
    for (const Case &c : cases) {
        PdfFixture pdf;
        // The order of these calls gives the objects their numbers, and the references in the
        // cases rely on it: 3 is the page, 4 the Illustrator dictionary, 5 the private dictionary
        // and 6 the stream.
        pdf.addObject("<</Type/Catalog/Pages 2 0 R>>");
        pdf.addObject("<</Type/Pages/Kids[3 0 R]/Count 1>>");
        pdf.addObject(c.page);
        pdf.addObject(c.illustrator);
        pdf.addObject(c.privateDictionary);
        pdf.addStream("", "private");
        std::int32_t version = 0;
        const std::vector<KSPDFObjectInfo> records = readTable(pdf.bytes(), &version);
        EXPECT_EQ(records.size(), 6u) << c.name;
        EXPECT_EQ(version, c.expectedVersion) << c.name;
        // When selection fails the full list has to remain, in its order, and not an empty one.
        EXPECT_EQ(objectNumbers(records), (std::vector<std::uint32_t>{1, 2, 3, 4, 5, 6})) << c.name;
    }
}

TEST(PrivateDataSelection, AReferenceToAMissingObjectStillCounts)
{
    PrivateDataOptions options;
    options.keyOrder = {1, 2}; // key 2 names an object that does not exist
    IllustratorPdfFixture ai("plain private text", options);
    std::int32_t version = 0;
    const std::vector<KSPDFObjectInfo> records = readTable(ai.bytes(), &version);
    // Key 2 adds no record but does not undo the selection either: the piece behind key 1 comes
    // back alone, not together with the other objects of the file.
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].objectNumber(), static_cast<std::uint32_t>(ai.privateDataObjects()[0]));
}

TEST(PrivateDataSelection, AfterAnUpdateTheNewPrivateDataIsUsed)
{
    PrivateDataOptions options;
    options.roundtripVersion = 16;
    IllustratorPdfFixture ai("first save", options);
    PdfFixture &pdf = ai.pdf();
    // Closing the section makes what follows an update. The private dictionary keeps its number
    // and now names the new piece, so the piece of the first save is still in the file but no
    // longer selected.
    pdf.endSection();
    const int newPiece = pdf.addStream("", "second save");
    pdf.setObject(ai.privateObject(), "<</RoundtripVersion 17/AIPrivateData1 " + std::to_string(newPiece) + " 0 R>>");
    const std::string bytes = ai.bytes();

    std::int32_t version = 0;
    const std::vector<KSPDFObjectInfo> records = readTable(bytes, &version);
    EXPECT_EQ(version, 17);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].objectNumber(), static_cast<std::uint32_t>(newPiece));
    const MemoryByteSource source(bytes);
    const std::optional<std::string> text = VDQNReadPDFObjectText(source, records[0]);
    EXPECT_EQ(VDQNStreamContent(text), std::optional<std::string_view>("second save"));
}

// --- Object texts and streams ---

TEST(ObjectStreams, StreamContentIsTakenByteForByte)
{
    // One line end after stream and one before endstream belong to the syntax; the rest is data.
    // In DATA CR CR LF the final CR LF is dropped and one CR stays. An endstream with no line end
    // before it is data too, and an empty stream gives no value instead of an empty one. The
    // literals are split after \xCA because the D and A of DATA are hex digits and would be taken
    // into the escape.
    const struct {
        const char *name;
        std::string text;
        std::optional<std::string> content;
    } cases[] = {
        {"Mac", "1 0 obj<</Length 4>>stream\r\nDATA\rendstream\rendobj\r", "DATA"},
        {"Windows", "1 0 obj<</Length 4>>stream\r\nDATA\r\nendstream\rendobj\r", "DATA"},
        {"line feeds", "1 0 obj<</Length 4>>stream\nDATA\nendstream\nendobj\n", "DATA"},
        {"lone CR after stream", "<<>>stream\rDATA\rendstream\r", "DATA"},
        {"leading white space is data", "<<>>stream\r\n \t\r\n\xCA" "DATA\rendstream\r", " \t\r\n\xCA" "DATA"},
        {"trailing CR is data before CR LF", "<<>>stream\r\nDATA\r\r\nendstream\r", "DATA\r"},
        {"no end marker runs to the end", "<<>>stream\r\nDATA cut", "DATA cut"},
        {"endstream inside data without line end", "<<>>stream\r\nAendstreamB\rendstream\r", "AendstreamB"},
        {"empty stream", "<<>>stream\r\n\rendstream\r", std::nullopt},
        {"no stream", "1 0 obj<</Type/Page>>\rendobj\r", std::nullopt},
        {"endstream is no start", "<<>>\rendstream\r\nX", std::nullopt},
        {"stream without line end", "<<>>streamDATA\rendstream\r", std::nullopt},
    };
    for (const auto &c : cases) {
        const std::optional<std::string_view> content = VDQNStreamContent(c.text);
        EXPECT_EQ(content ? std::optional<std::string>(std::string(*content)) : std::nullopt, c.content) << c.name;
    }
}

TEST(ObjectStreams, FlateStreamsAreDecodedInPlace)
{
    const std::string plain = "%AI5_BeginLayer\r0 0 0 1 k\r%AI5_EndLayer\r";
    const std::string deflated = zlibCompress(plain);
    const std::string digits = ascii85Digits(deflated);
    const std::string ascii85 = digits + "~>";
    std::string ascii85LineFeeds = digits;
    std::string ascii85CarriageReturns = digits;
    // Puts a break after every ten digits: the first at 10, the next at 21, since the step of 11
    // counts the break just inserted. The size is read anew each turn because the string grows.
    for (std::size_t at = 10; at < ascii85LineFeeds.size(); at += 11)
        ascii85LineFeeds.insert(at, "\n");
    for (std::size_t at = 10; at < ascii85CarriageReturns.size(); at += 11)
        ascii85CarriageReturns.insert(at, "\r");
    // The end mark is added after the breaks, so none of them can split it.
    ascii85LineFeeds += "~>";
    ascii85CarriageReturns += "~>";

    struct Case {
        const char *name;
        std::string dictionary;
        std::string data;
        StreamStyle style;
        // Whether the data is replaced by its plain form. If not, the whole text has to come back
        // unchanged.
        bool decoded;
    };
    // Three kinds of text stay as they are despite a /Filter: images, dictionaries where /Filter
    // follows a nested dictionary, and data that cannot be inflated. The last must not turn into
    // an empty or missing text.
    const Case cases[] = {
        {"Flate", "<</Length 9/Filter/FlateDecode>>", deflated, StreamStyle::mac(), true},
        {"Flate, Windows line ends", "<</Filter/FlateDecode>>", deflated, StreamStyle::windows(), true},
        {"Flate, line feeds", "<</Filter /FlateDecode>>", deflated, StreamStyle::lineFeeds(), true},
        {"filter array", "<</Filter[/ASCII85Decode/FlateDecode]>>", ascii85, StreamStyle::mac(), true},
        {"ASCII85 with LF breaks", "<</Filter[/ASCII85Decode/FlateDecode]>>", ascii85LineFeeds, StreamStyle::mac(), true},
        // Line breaks are white space in ASCII85 data, whatever their kind.
        {"ASCII85 with CR breaks", "<</Filter[/ASCII85Decode/FlateDecode]>>", ascii85CarriageReturns,
         StreamStyle::mac(), true},
        {"image XObject", "<</Subtype/Image/Filter/FlateDecode>>", deflated, StreamStyle::mac(), false},
        {"Filter after a nested dictionary", "<</DecodeParms<</K 1>>/Filter/FlateDecode>>", deflated,
         StreamStyle::mac(), false},
        {"no filter", "<</Length 9>>", deflated, StreamStyle::mac(), false},
        {"corrupt data", "<</Filter/FlateDecode>>", "\x78\x9C garbage", StreamStyle::mac(), false},
    };
    for (const Case &c : cases) {
        const std::string head = "5 0 obj\r" + c.dictionary + "stream" + c.style.afterStream;
        const std::string rest = c.style.beforeEndstream + "endstream" + c.style.afterEndstream + "endobj\r";
        const std::string text = head + c.data + rest;
        // Only the bytes between the two line ends change. The dictionary is kept as written, so
        // after decoding its /Filter and /Length no longer describe the data.
        const std::string expected = c.decoded ? head + plain + rest : text;
        EXPECT_EQ(VDQNDecodePDFObjectStream(text), expected) << c.name;

        const MemoryByteSource source(text);
        KSPDFObjectInfo record;
        record.setLengthInFile(text.size());
        // Reading through a record decodes as well, so both ways must give the same text.
        EXPECT_EQ(VDQNReadPDFObjectText(source, record), std::optional<std::string>(expected)) << c.name;
    }
    EXPECT_EQ(VDQNDecodePDFObjectStream(std::optional<std::string>()), std::nullopt);
    EXPECT_EQ(VDQNDecodePDFObjectStream(""s), "");
}

TEST(ObjectStreams, ObjectTextLimitsAndSymbolList)
{
    // The s suffix keeps the NUL in the source text. It is gone from what is read back, while the
    // CR behind it stays.
    const std::string text = "1 0 obj<</SymbolList\0\r/X 1>>\rendobj\r"s;
    const MemoryByteSource source(text);
    KSPDFObjectInfo record;
    record.setLengthInFile(text.size());
    EXPECT_EQ(VDQNReadPDFObjectText(source, record), std::optional<std::string>("1 0 obj<</SymbolList\r/X 1>>\rendobj\r"));
    // The limit applies to the record's length, not to the bytes available: this source is tiny,
    // and the read still gives no value. A location past the end, as below, gives an empty text
    // instead.
    record.setLengthInFile(kPDFObjectTextLimit + 1);
    EXPECT_EQ(VDQNReadPDFObjectText(source, record), std::nullopt);
    record.setLocationInFile(10'000);
    record.setLengthInFile(10);
    EXPECT_EQ(VDQNReadPDFObjectText(source, record), std::optional<std::string>(""));
}

// --- Private data of each version class, read back byte for byte ---

TEST(PrivateDataPieces, EveryPieceIsReadByteForByte)
{
    const std::string privateText = mixedContent(400'000, 7);
    struct Case {
        const char *name;
        int version;
        StreamStyle style;
    };
    const Case cases[] = {
        {"V 11 plain", 11, StreamStyle::mac()},
        {"V 12", 12, StreamStyle::mac()},
        {"V 16 Windows", 16, StreamStyle::windows()},
        {"V 17 line feeds", 17, StreamStyle::lineFeeds()},
        {"V 24", 24, StreamStyle::mac()},
    };
    for (const Case &c : cases) {
        PrivateDataOptions options;
        options.roundtripVersion = c.version;
        options.style = c.style;
        // A plain prefix moves the compression marker away from the start of the stored data,
        // which is why it is searched for below and not expected at 0.
        if (c.version >= 13)
            options.plainPrefix = "%!PS-Adobe-3.0 \r%%Creator: Adobe Illustrator(R) " + std::to_string(c.version) + ".0\r";
        // Built just to look at the stored bytes. The second fixture gets the same text and
        // options plus the cuts, which land on the chosen bytes only if its stored data is the
        // same.
        IllustratorPdfFixture first(privateText, options);
        // Cut the pieces where the stored data holds white space and line-end bytes, which a
        // skipping scanner would eat.
        std::vector<std::size_t> cuts;
        std::size_t last = 0;
        for (std::size_t at = 1; at < first.storedPrivateData().size() && cuts.size() < 12; ++at) {
            const unsigned char byte = static_cast<unsigned char>(first.storedPrivateData()[at]);
            // The byte at the cut becomes the first of the next piece, directly behind the line
            // end that follows stream. More than 4,000 bytes have to lie between two cuts, so the
            // twelve cuts do not crowd together at the start.
            if ((byte == ' ' || byte == '\r' || byte == '\n' || byte == '\t' || byte == 0xCA) && at - last > 4000) {
                // Holds a size, not a position: cuts at 4,100 and 8,300 are kept as 4,100 and
                // 4,200.
                cuts.push_back(at - last);
                last = at;
            }
        }
        options.pieceSizes = cuts;
        IllustratorPdfFixture ai(privateText, options);
        ASSERT_GT(ai.pieces().size(), 5u) << c.name;

        const std::string bytes = ai.bytes();
        const MemoryByteSource source(bytes);
        std::int32_t version = 0;
        const std::vector<KSPDFObjectInfo> records =
            VDQNReadPDFXRefTable(source, *pdfStartXRefOffset(source), &version);
        EXPECT_EQ(version, c.version) << c.name;
        ASSERT_EQ(records.size(), ai.pieces().size()) << c.name;
        std::string gathered;
        for (std::size_t i = 0; i < records.size(); ++i) {
            const std::optional<std::string> text = VDQNReadPDFObjectText(source, records[i]);
            const std::optional<std::string_view> content = VDQNStreamContent(text);
            ASSERT_TRUE(content) << c.name << " piece " << i;
            // The comparison is done inside EXPECT_TRUE, so a mismatch prints the two sizes and
            // not thousands of binary bytes.
            EXPECT_TRUE(*content == ai.pieces()[i])
                << c.name << " piece " << i << ": " << content->size() << " bytes read, " << ai.pieces()[i].size()
                << " stored";
            // Appending in record order restores the stored data, because the records come sorted
            // by key number.
            gathered.append(*content);
        }
        ASSERT_TRUE(gathered == ai.storedPrivateData()) << c.name;
        // Version 11 is stored plain, so the comparison above already covers it. For the others
        // the search leaves out the percent sign, which makes the marker 19 characters long, and
        // the zlib data begins right behind it.
        if (c.version >= 12) {
            const std::size_t marker = gathered.find("AI12_CompressedData");
            ASSERT_NE(marker, std::string::npos);
            const auto inflated =
                DecodingExtensions::initWithFlateData(std::string_view(gathered).substr(marker + 19));
            ASSERT_TRUE(inflated) << c.name;
            EXPECT_TRUE(*inflated == privateText) << c.name;
        }
    }
}

// --- Truncated and hostile files ---

TEST(HostileFiles, TruncatedFilesEndWithWhatWasRead)
{
    PrivateDataOptions options;
    options.pieceSize = 2'000;
    IllustratorPdfFixture ai(mixedContent(20'000, 3), options);
    const std::string bytes = ai.bytes();
    // Taken from the whole file, because a cut can remove startxref. Files cut at or before this
    // offset have no table to read.
    const std::uint64_t start = ai.pdf().lastXRefOffset();
    // Steps of 97 bytes make the cuts fall at varying places within lines, entries and streams
    // without trying every length.
    for (std::size_t length = 0; length < bytes.size(); length += 97) {
        const MemoryByteSource source(bytes.substr(0, length));
        std::int32_t version = 0;
        const std::vector<KSPDFObjectInfo> records = VDQNReadPDFXRefTable(source, start, &version);
        for (const KSPDFObjectInfo &record : records) {
            // A table entry can name an offset at or past the cut; such an entry must not become a
            // record.
            EXPECT_LT(record.locationInFile(), length);
            EXPECT_LE(record.lengthInFile(), kPDFObjectLengthCap);
            const std::optional<std::string> text = VDQNReadPDFObjectText(source, record);
            ASSERT_TRUE(text);
            // The bound holds for text as it is stored. A decoded stream could be longer than its
            // bytes in the file.
            EXPECT_LE(text->size(), length - record.locationInFile());
        }
    }
}

TEST(HostileFiles, MutatedFilesNeverCrash)
{
    IllustratorPdfFixture ai(mixedContent(5'000, 5));
    const std::string original = ai.bytes();
    // The fixed start value makes all 300 rounds the same on each run, so a failure can be
    // repeated.
    std::uint32_t state = 12345;
    auto next = [&state] {
        // Unsigned arithmetic wraps around by definition. The low bits of such a generator repeat
        // quickly, the lowest one merely alternating, so they are shifted out before % picks a
        // value from the rest.
        state = state * 1'103'515'245u + 12'345u;
        return state >> 8;
    };
    static constexpr std::string_view pieces[] = {"xref", "trailer", "/Prev -1", "/Prev 0", "startxref\r0",
                                                  "<<",   ">>",      "stream\r\n", "\rendstream\r", "9999999999"};
    for (int round = 0; round < 300; ++round) {
        std::string bytes = original;
        for (int edit = 0; edit < 4; ++edit) {
            // The size is asked for on each edit because an insertion makes the file longer.
            const std::size_t at = next() % bytes.size();
            // About half of the edits insert a token that means something in a PDF, which shifts
            // all later offsets. The others overwrite a single byte and leave the offsets right.
            if (next() % 2)
                bytes.insert(at, pieces[next() % std::size(pieces)]);
            else
                bytes[at] = static_cast<char>(next());
        }
        const MemoryByteSource source(bytes);
        std::int32_t version = 0;
        const auto start = pdfStartXRefOffset(source);
        // If the edits destroyed startxref, reading starts at 0, so the table reader runs in every
        // round. Nothing is compared: the test passes by getting through all the rounds.
        for (const KSPDFObjectInfo &record : VDQNReadPDFXRefTable(source, start.value_or(0), &version))
        {
            const std::optional<std::string> text = VDQNReadPDFObjectText(source, record);
            (void)VDQNStreamContent(text);
        }
    }
}

// --- Real documents ---

namespace {

struct CorpusDocument {
    const char *path;
    std::int32_t version;
    // How many pieces the selection must return, which is also the highest index.
    std::size_t privateObjects;
    // Bytes that come out when the joined pieces are inflated from behind the marker.
    std::size_t inflatedSize;
};

class IllustratorCorpus : public ::testing::TestWithParam<CorpusDocument> {};

} // namespace

TEST_P(IllustratorCorpus, PrivateDataIsFoundAndInflatesCompletely)
{
    KESTORA_CORPUS_FILE(path, GetParam().path);
    const auto source = FileByteSource::open(path);
    ASSERT_TRUE(source);
    const std::optional<std::uint64_t> start = pdfStartXRefOffset(*source);
    ASSERT_TRUE(start);
    std::int32_t version = 0;
    const std::vector<KSPDFObjectInfo> records = VDQNReadPDFXRefTable(*source, *start, &version);
    EXPECT_EQ(version, GetParam().version);
    ASSERT_EQ(records.size(), GetParam().privateObjects);

    std::string gathered;
    for (std::size_t i = 0; i < records.size(); ++i) {
        EXPECT_TRUE(records[i].isPrivateData());
        EXPECT_EQ(records[i].index(), i + 1);
        const std::optional<std::string> text = VDQNReadPDFObjectText(*source, records[i]);
        const std::optional<std::string_view> content = VDQNStreamContent(text);
        ASSERT_TRUE(content) << "piece " << i;
        // The pieces are joined first and inflated afterwards, since the compressed data runs on
        // from one piece to the next.
        gathered.append(*content);
    }
    const std::size_t marker = gathered.find("AI12_CompressedData");
    ASSERT_NE(marker, std::string::npos);
    const auto inflated = DecodingExtensions::initWithFlateData(std::string_view(gathered).substr(marker + 19));
    ASSERT_TRUE(inflated);
    EXPECT_EQ(inflated->size(), GetParam().inflatedSize);
    // One text document each.
    std::size_t documents = 0;
    // The ++at steps off the match just found; without it find would return the same place again
    // and the loop would not end.
    for (std::size_t at = 0; (at = inflated->find("/AI11TextDocument : /ASCII85Decode ,", at)) != std::string::npos;
         ++at)
        ++documents;
    EXPECT_EQ(documents, 1u);
}

INSTANTIATE_TEST_SUITE_P(Corpus, IllustratorCorpus,
                         ::testing::Values(CorpusDocument{"illustrator/runc-icon-color.ai", 16, 5, 819'977},
                                           CorpusDocument{"illustrator/runc-horizontal-black.ai", 16, 5, 824'451},
                                           CorpusDocument{"illustrator/oci-icon-color.ai", 17, 10, 1'442'729}),
                         [](const auto &test) {
                             // Test names take letters, digits and underscores, so
                             // illustrator/runc-icon-color.ai becomes runc_icon_color_ai, without
                             // its folder.
                             std::string name = test.param.path;
                             name = name.substr(name.find('/') + 1);
                             std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(c); }, '_');
                             return name;
                         });

TEST(PdfCorpus, BlueSquareAiIsLinearizedWithTenPiecesOutOfOrder)
{
    KESTORA_CORPUS_FILE(path, "xmp-sdk/BlueSquare.ai");
    const auto source = FileByteSource::open(path);
    ASSERT_TRUE(source);
    // In a linearized file startxref leads to a table near the start, and the rest of the objects
    // are reached from there through /Prev.
    ASSERT_EQ(pdfStartXRefOffset(*source), std::optional<std::uint64_t>(116));

    // The same offset is read twice: here without a version, for the objects of both tables, and
    // below with a pointer, for the selected pieces alone.
    const std::vector<KSPDFObjectInfo> all = VDQNReadPDFXRefTable(*source, 116, nullptr);
    EXPECT_GT(all.size(), 21u); // both sections
    std::int32_t version = 0;
    const std::vector<KSPDFObjectInfo> records = VDQNReadPDFXRefTable(*source, 116, &version);
    EXPECT_EQ(version, 12);
    ASSERT_EQ(records.size(), 10u);
    // A plain header piece, then the compressed data in 64 KiB pieces; /AIPrivateData10 is
    // object 17, listed first.
    const std::size_t sizes[] = {29'243, 65'536, 65'536, 65'536, 65'536, 65'536, 65'536, 65'536, 65'536, 60'257};
    std::string gathered;
    for (std::size_t i = 0; i < records.size(); ++i) {
        EXPECT_EQ(records[i].index(), i + 1);
        // Keys 1 to 9 are objects 18 to 26, and key 10 is object 17. Sorting by object number
        // would put the last piece first and spoil the joined data.
        EXPECT_EQ(records[i].objectNumber(), i + 1 < 10 ? i + 18 : 17) << i;
        const std::optional<std::string> text = VDQNReadPDFObjectText(*source, records[i]);
        const std::optional<std::string_view> content = VDQNStreamContent(text);
        ASSERT_TRUE(content);
        EXPECT_EQ(content->size(), sizes[i]) << i;
        gathered.append(*content);
    }
    const std::size_t marker = gathered.find("%AI12_CompressedData");
    // The marker opens the second piece, right behind the 29,243 bytes of plain header. This
    // search includes the percent sign, so 20 characters are skipped to reach the zlib data.
    EXPECT_EQ(marker, sizes[0]);
    const auto inflated = DecodingExtensions::initWithFlateData(std::string_view(gathered).substr(marker + 20));
    ASSERT_TRUE(inflated);
    EXPECT_EQ(inflated->size(), 1'289'004u);
    EXPECT_TRUE(inflated->ends_with("%%Trailer\r%%EOF\r"));
}

TEST(PdfCorpus, BlueSquarePdfHasNoPrivateDataAndKeepsEveryObject)
{
    KESTORA_CORPUS_FILE(path, "xmp-sdk/BlueSquare.pdf");
    const auto source = FileByteSource::open(path);
    ASSERT_TRUE(source);
    const std::optional<std::uint64_t> start = pdfStartXRefOffset(*source);
    ASSERT_TRUE(start);
    std::int32_t version = 0;
    const std::vector<KSPDFObjectInfo> records = VDQNReadPDFXRefTable(*source, *start, &version);
    EXPECT_EQ(version, 0);
    EXPECT_FALSE(records.empty());
    EXPECT_TRUE(std::none_of(records.begin(), records.end(), [](const auto &r) { return r.isPrivateData(); }));
    // Asking for a version must not drop objects when there is none to find, so both ways of
    // reading give the same count.
    EXPECT_EQ(records.size(), VDQNReadPDFXRefTable(*source, *start, nullptr).size());
}

// A document with thousands of pieces has a private dictionary far longer than the length
// estimate of other objects, and its version comes after the piece references.
TEST(PrivateDataSelection, ALargePrivateDictionaryKeepsItsVersionAndEveryPiece)
{
    PrivateDataOptions options;
    options.roundtripVersion = 16;
    // Each piece needs a reference such as /AIPrivateData2000 2006 0 R, about 27 bytes. More than
    // 3,000 of them make the dictionary longer than the 65,999-byte cap of other records. A reader
    // that stopped there would miss the version at the end and select nothing.
    options.pieceSize = 16;
    IllustratorPdfFixture ai(mixedContent(200'000), options);
    ASSERT_GT(ai.privateDataObjects().size(), 3000u);
    std::int32_t version = 0;
    const std::vector<KSPDFObjectInfo> records = readTable(ai.bytes(), &version);
    EXPECT_EQ(version, 16);
    EXPECT_EQ(records.size(), ai.privateDataObjects().size());
}

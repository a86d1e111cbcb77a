// Text documents: the marker and its line ends, the lines joined, the font set and the fonts
// that paragraph runs name.

#include "PrivateDataTestSupport.h"

#include "inspection/StreamDecoders.h"

#include <optional>
#include <string>
#include <vector>

namespace kestora::test::privatedata {
namespace {

using inspection::addTextDocumentFonts;
using inspection::findTextDocumentStart;
using inspection::removeLineEndPercents;
using inspection::removeZeroBytes;

// Gives the fixture's decoded text the form in which the tests hand it to the font functions:
// removeZeroBytes has to run first, as those functions are called here on text without zero bytes.
std::string decodedWithoutZeros(const TextDocumentFixture &document) { return removeZeroBytes(document.decodedText()); }

// Runs only the font step on already decoded text, with no document (null) and with lists.fonts as
// its one output. The returned list keeps its order, so the callers compare order as well as
// content.
QStringList fontsOf(const std::string &decoded)
{
    inspection::ScanLists lists;
    addTextDocumentFonts(nullptr, decoded, lists.fonts);
    return Found::of(lists).fonts;
}

// One row: the font set and the runs go into the fixture, each inner list holding the font indexes
// of one run. The name becomes part of the test's name, so it must be unique and made of letters,
// digits or underscores.
struct FontCase {
    const char *name;
    TextDocumentFixture document;
    QStringList fonts;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// FontCase. A failing row then prints its name instead of a dump of its bytes.
void PrintTo(const FontCase &c, std::ostream *out) { *out << c.name; }

// The expected fonts stand in the order in which runs first name them, not in the order of the
// set. In RunsInOrder, index 1 gives MyriadPro-Regular first, index 0 then gives ArialMT, and
// index 2 adds nothing. An index outside the set, below or above, is passed over without ending
// the search.
const FontCase kFontCases[] = {
    // Runs name fonts 1, then 0; index 2 is outside the set.
    {"RunsInOrder", {{"ArialMT", "MyriadPro-Regular"}, {{1}, {0}, {2}}}, {"MyriadPro-Regular", "ArialMT"}},
    {"SeveralFontsInOneRun", {{"ArialMT", "Courier"}, {{0, 1}}}, {"ArialMT", "Courier"}},
    {"RepeatedFontOnce", {{"ArialMT"}, {{0}, {0}, {0}}}, {"ArialMT"}},
    {"NegativeIndex", {{"ArialMT"}, {{-1}}}, {}},
    // A name too short for its mark keeps its place: index 1 is still Courier.
    {"ShortNameKeepsItsPlace", {{"", "Courier"}, {{1}, {0}}}, {"Courier"}},
    {"OneCharacterName", {{"X"}, {{0}}}, {"X"}},
    {"NoRuns", {{"ArialMT"}, {}}, {}},
    {"RunWithoutFont", {{"ArialMT"}, {{}}}, {}},
    {"EmptyFontSet", {{}, {{0}}}, {}},
};

class TextDocumentFontTest : public PrivateDataTest, public ::testing::WithParamInterface<FontCase> {};

TEST_P(TextDocumentFontTest, RunsNameFontsOfTheSet)
{
    EXPECT_EQ(fontsOf(decodedWithoutZeros(GetParam().document)), GetParam().fonts);
}

INSTANTIATE_TEST_SUITE_P(PrivateData, TextDocumentFontTest, ::testing::ValuesIn(kFontCases),
                         [](const ::testing::TestParamInfo<FontCase> &param) { return std::string(param.param.name); });

TEST_F(PrivateDataTest, FontSetNamesDropTheirMark)
{
    // The empty name must stay as an empty entry. Were it dropped, "B" would move from index 2 to
    // index 1 and runs would name the wrong font.
    const auto names = inspection::textDocumentFontSet(decodedWithoutZeros({{"ArialMT", "", "B"}, {}}));
    ASSERT_TRUE(names);
    EXPECT_EQ(*names, (std::vector<std::string>{"ArialMT", "", "B"}));
    // A text without a font set gives no value, which a caller can tell from a set that was found
    // but is empty.
    EXPECT_FALSE(inspection::textDocumentFontSet("/TextDocument << /ParagraphRun << /Font 0 >> >>"));
}

// "/FontSize" is no font reference, and the last run ends before the features after the runs.
TEST_F(PrivateDataTest, RunFontMarkerNeedsItsBlank)
{
    // Cutting at "/TextDocument" keeps the font set and drops the fixture's own runs, so that the
    // handwritten ones can take their place.
    const std::string names = decodedWithoutZeros({{"ArialMT", "Courier"}, {}});
    // Each number here is 1, a valid index, so taking any of these keys for a font reference would
    // show up as Courier in the result.
    const std::string runs = " /ParagraphRun << /RunArray [ /ParagraphRun << /FontSize 1 /Fonts 1 >> ] >> "
                             "/OriginalNormalStyleFeatures << /Font 1 >>";
    EXPECT_EQ(fontsOf(names.substr(0, names.find("/TextDocument")) + runs), QStringList{});
}

struct LineEndCase {
    const char *text;
    const char *joined;
};

TEST(PrivateDataText, RemovesLineEndPercents)
{
    // A line end goes only together with the one "%" right after it. So "\r%%" keeps its second
    // percent, "a\r\r%b" keeps the first line break, and a line end without a percent stays, also
    // at the end of the text.
    const LineEndCase cases[] = {
        {"ab\r%cd", "abcd"},   {"ab\n%cd", "abcd"},     {"ab\r\n%cd", "abcd"}, {"ab\r%%cd", "ab%cd"},
        {"ab\r\ncd", "ab\r\ncd"}, {"a%b\r", "a%b\r"},   {"\r%", ""},           {"ab\r", "ab\r"},
        {"a\r\r%b", "a\rb"},
    };
    for (const LineEndCase &c : cases)
        EXPECT_EQ(removeLineEndPercents(c.text), c.joined) << c.text;
    // The length 6 is given because the literal holds zero bytes, which would otherwise end it
    // early. The expected literal is split because the hex escape would take in the "A" that
    // follows.
    EXPECT_EQ(removeZeroBytes(std::string("\xFE\xFF\0A\0r", 6)), "\xFE\xFF" "Ar");
}

TEST(PrivateDataText, FindsTheMarkerWithEveryLineEnd)
{
    const std::string marker(inspection::kTextDocumentMarker);
    for (const std::string eol : {"\r", "\n", "\r\n"}) {
        const std::string text = "xx" + marker + eol + "%87cUR~>";
        // The answer is the offset of the first data byte: 2 for "xx", then the marker, the line
        // end, and 1 for the "%".
        EXPECT_EQ(findTextDocumentStart(text), 2 + marker.size() + eol.size() + 1) << eol.size();
    }
    // Letters without regard to case; a marker without its "%" line is passed over.
    const std::string lower = "/ai11textdocument : /ascii85decode ,\r%";
    // A marker with nothing after its "%" still counts as found, so the offset may equal the size
    // of the text.
    EXPECT_EQ(findTextDocumentStart(lower), lower.size());
    const std::string text = marker + "\rX" + marker + "\n%";
    // The first marker is followed by "X" instead of "%", so the search goes on to the second one,
    // whose "%" is the last byte.
    EXPECT_EQ(findTextDocumentStart(text), text.size());
    EXPECT_FALSE(findTextDocumentStart(marker + " %"));
    EXPECT_FALSE(findTextDocumentStart(marker + "\r"));
    EXPECT_FALSE(findTextDocumentStart(text, text.size()));
}

TEST(PrivateDataText, FindsTheStreamEndWithEveryLineEnd)
{
    // The answer is the length of the data in front of the line end. For "\r\n" it is 3, not 4,
    // since both bytes belong to the line end.
    EXPECT_EQ(inspection::findEndStreamLineEnd("abc\rendstream\r"), 3u);
    EXPECT_EQ(inspection::findEndStreamLineEnd("abc\r\nendstream\r"), 3u);
    EXPECT_EQ(inspection::findEndStreamLineEnd("abc\nendstream\n"), 3u);
    // At the end of the buffer the keyword needs no line end after it, but other text directly
    // behind it, as in "endstreamX", rules it out.
    EXPECT_EQ(inspection::findEndStreamLineEnd("abc\nendstream"), 3u);
    EXPECT_FALSE(inspection::findEndStreamLineEnd("abc endstream\r"));
    EXPECT_FALSE(inspection::findEndStreamLineEnd("abc\rendstreamX"));
    // The false "endstreamX" fills bytes 2 to 11, so the line end of the real keyword is byte 12.
    EXPECT_EQ(inspection::findEndStreamLineEnd("a\rendstreamX\rendstream\r"), 12u);
}

class DecodeTextDocumentTest : public PrivateDataTest, public ::testing::WithParamInterface<LineEnd> {};

TEST_P(DecodeTextDocumentTest, DecodesTheLinesAfterTheMarker)
{
    // Other lines stand before the marker and after the data, so the decoder has to find both ends
    // itself. It is compared with the decoded text before removeZeroBytes, which is a separate
    // step.
    const TextDocumentFixture document{{"ArialMT"}, {{0}}};
    const std::string text = "%AI9_PrivateDataBegin\r" + document.privateDataText(GetParam(), 40) + "%%EOF\r";
    EXPECT_EQ(VDQNDecodeAI11TextDocument(text), document.decodedText());
}

INSTANTIATE_TEST_SUITE_P(PrivateData, DecodeTextDocumentTest, ::testing::Values(LineEnd::CR, LineEnd::LF, LineEnd::CRLF));

// No value comes back for empty input, data without a marker, a marker with no data before "~>",
// or a "{", which lies outside the ASCII85 alphabet. In the last check the lines join to 87cURDZ,
// and what follows "~>" is left out.
TEST_F(PrivateDataTest, DecodeTextDocumentFailures)
{
    EXPECT_FALSE(VDQNDecodeAI11TextDocument(""));
    EXPECT_FALSE(VDQNDecodeAI11TextDocument("%87cURD]i,\"Ebo80~>"));
    EXPECT_FALSE(VDQNDecodeAI11TextDocument("/AI11TextDocument : /ASCII85Decode ,\r%~>"));
    EXPECT_FALSE(VDQNDecodeAI11TextDocument("/AI11TextDocument : /ASCII85Decode ,\r%ab{cd~>"));
    EXPECT_EQ(VDQNDecodeAI11TextDocument("/AI11TextDocument : /ASCII85Decode ,\r%87cUR\r%DZ~>\r%junk"),
              DecodingExtensions::initWithASCII85String("87cURDZ"));
}

// Through the whole scan: a text document whose lines keep a line break not followed by "%"
// still decodes (ASCII85 passes white space over); one that holds a bad character is skipped
// and the next one is read.
TEST_F(PrivateDataTest, UndecodableTextDocumentIsSkipped)
{
    const TextDocumentFixture good{{"Courier"}, {{0}}};
    // The "{{" makes the first document undecodable although its marker and its "~>" are in order.
    const std::string broken = "/AI11TextDocument : /ASCII85Decode ,\r%87cUR{{\r%DZ~>\r";
    const std::string text = broken + good.privateDataText(LineEnd::LF, 30) + "\r\n" +
                             TextDocumentFixture{{"Symbol"}, {{0}}}.privateDataText(LineEnd::CR, 10000);
    PrivateDataOptions options;
    options.roundtripVersion = 13;
    const ScanResult result = scanBytes(IllustratorPdfFixture(text, options).bytes());
    ASSERT_EQ(result.report.turns.size(), 1u);
    // Only documents that decode are counted: three markers are in the text, two are reported.
    EXPECT_EQ(result.report.turns.front().textDocuments, 2u);
    EXPECT_EQ(result.found.fonts, (QStringList{"Courier", "Symbol"}));
}

} // namespace
} // namespace kestora::test::privatedata

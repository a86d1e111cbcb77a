// The scanner rules the document parsers are written against.

#include "inspection/ByteScanner.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <string>

using kestora::inspection::ByteScanner;
using kestora::inspection::CharacterSet;
using namespace std::string_literals;

namespace {

// Whether a test keeps the scanner's default skip set or turns skipping off, so that blanks count
// as text.
enum class Skip { Default, Nothing };

// Builds a scanner standing at a given byte. The text comes in as a view, so it should outlive the
// scanner; the callers pass strings of their table row, which lasts as long as the test.
ByteScanner scannerAt(std::string_view text, std::size_t location, Skip skip = Skip::Default)
{
    ByteScanner s(text);
    if (skip == Skip::Nothing)
        s.setSkipsNothing();
    s.setScanLocation(location);
    return s;
}

// Names parameterised cases after their table row.
struct CaseName {
    // A template, so that one functor serves every table whose rows have a name member. GoogleTest
    // accepts only letters, digits and underscores in these names, and no name twice in one table.
    template <typename Info>
    std::string operator()(const Info &row) const
    {
        return row.param.name;
    }
};

} // namespace

TEST(ByteScannerSkipSet, DefaultSkipsExactlyWhiteSpaceLineBreaksAndMacNoBreakSpace)
{
    const CharacterSet skip = CharacterSet::whitespaceAndNewlines();
    // The counter is an int because an unsigned char would wrap from 255 to 0 and the loop would
    // not end.
    for (int b = 0; b < 256; ++b) {
        // Bytes 9 to 13 are tab, line feed, vertical tab, form feed and carriage return. The zero
        // byte is not among the skipped ones, so it counts as text.
        const bool expected = (b >= 9 && b <= 13) || b == 32 || b == 0xCA;
        EXPECT_EQ(skip.contains(static_cast<unsigned char>(b)), expected) << "byte " << b;
    }
}

// The location is where the scanner must stand after the call, on failure too; it counts from the
// start of the text, not from start.
struct ScanStringCase {
    const char *name;
    std::string text;
    std::size_t start;
    Skip skip;
    std::string s;
    bool answer;
    std::size_t location;
};

class ScanStringTable : public ::testing::TestWithParam<ScanStringCase> {};

TEST_P(ScanStringTable, AnswersAndMoves)
{
    const ScanStringCase &c = GetParam();
    ByteScanner s = scannerAt(c.text, c.start, c.skip);
    std::string_view result;
    EXPECT_EQ(s.scanString(c.s, &result), c.answer);
    EXPECT_EQ(s.scanLocation(), c.location);
    if (c.answer) {
        // Only the length is compared, because letters match without regard to case: the text may
        // say "STREAM" where the row asks for "stream".
        EXPECT_EQ(result.size(), c.s.size());
    }
}

// Success moves past the skipped blanks and the string: in AfterBlanks 5 bytes are skipped and 3
// matched, giving 8. Failure goes back to before the blanks, so FailRestoresBeforeSkip ends at 0
// and not at 3. The empty string must not match, as a match without length would let a loop run on
// without moving.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScanStringTable,
    ::testing::Values(
        ScanStringCase{"AtOnce", "stream\r\n", 0, Skip::Default, "stream", true, 6},
        ScanStringCase{"CaseFolded", "STREAM", 0, Skip::Default, "stream", true, 6},
        ScanStringCase{"AfterBlanks", "  \r\n\tobj", 0, Skip::Default, "OBJ", true, 8},
        ScanStringCase{"MacNoBreakSpaceSkipped", "\xCA" "obj", 0, Skip::Default, "obj", true, 4},
        ScanStringCase{"FailRestoresBeforeSkip", "   xref", 0, Skip::Default, "trailer", false, 0},
        ScanStringCase{"SkipNothingKeepsBlanks", "  obj", 0, Skip::Nothing, "obj", false, 0},
        ScanStringCase{"NotAtLocation", "a obj", 0, Skip::Default, "obj", false, 0},
        ScanStringCase{"AtEndOfBuffer", "xx/Filter", 2, Skip::Default, "/filter", true, 9},
        ScanStringCase{"LongerThanRest", "xx/Filt", 2, Skip::Default, "/Filter", false, 2},
        // Folding is ASCII only: 0xA7 (Mac OS Roman sharp s) is not "ss", 0xDE (fi ligature) is not "fi".
        ScanStringCase{"NoUnicodeFoldingSharpS", "\xA7", 0, Skip::Default, "ss", false, 0},
        ScanStringCase{"NoUnicodeFoldingLigature", "/\xDElter", 0, Skip::Default, "/Filter", false, 0},
        ScanStringCase{"HighBytesExact", "\xE9t\xE9", 0, Skip::Default, "\xE9T\xE9", true, 3},
        ScanStringCase{"HighBytesNotFolded", "\xE9", 0, Skip::Default, "\xC9", false, 0},
        ScanStringCase{"EmptyNeverMatches", "abc", 0, Skip::Default, "", false, 0}),
    CaseName());

// The result is what must be taken on success; for rows whose answer is false it is not compared.
struct UpToCase {
    const char *name;
    std::string text;
    std::size_t start;
    Skip skip;
    std::string s;
    bool answer;
    std::string result;
    std::size_t location;
};

class ScanUpToTable : public ::testing::TestWithParam<UpToCase> {};

TEST_P(ScanUpToTable, TakesUpToTheMatch)
{
    const UpToCase &c = GetParam();
    ByteScanner s = scannerAt(c.text, c.start, c.skip);
    // The preset value shows whether a failed call leaves the caller's result alone.
    std::string_view result = "untouched";
    EXPECT_EQ(s.scanUpToString(c.s, &result), c.answer);
    EXPECT_EQ(s.scanLocation(), c.location);
    EXPECT_EQ(std::string(result), c.answer ? c.result : "untouched"s);
}

// Blanks in front are skipped and left out of the result, but a blank before the match stays:
// ToMatch gives "abc " and location 4. An absent string takes the rest and still answers true, so
// a true answer does not prove that the string follows. A match at once is a failure, since
// nothing would be taken, and it restores the location to before the blanks.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScanUpToTable,
    ::testing::Values(
        UpToCase{"ToMatch", "abc trailer x", 0, Skip::Default, "trailer", true, "abc ", 4},
        UpToCase{"CaseFolded", "abcTRAILER", 0, Skip::Default, "trailer", true, "abc", 3},
        UpToCase{"SkippedBlanksNotInResult", "  \r abc>>", 0, Skip::Default, ">>", true, "abc", 7},
        UpToCase{"SkipNothingKeepsBlanks", "  abc>>", 0, Skip::Nothing, ">>", true, "  abc", 5},
        UpToCase{"AbsentTakesRest", "abc", 0, Skip::Default, "zz", true, "abc", 3},
        UpToCase{"MatchAtOnceFails", "  >>abc", 0, Skip::Default, ">>", false, "", 0},
        UpToCase{"NothingLeftFails", "abc  ", 3, Skip::Default, "x", false, "", 3},
        UpToCase{"MarkerAtBufferEnd", "abc~>", 0, Skip::Default, "~>", true, "abc", 3},
        UpToCase{"PartialMarkerAtBufferEnd", "abc~", 0, Skip::Default, "~>", true, "abc~", 4},
        UpToCase{"NulBytesAreText", "a\0b\0>>"s, 0, Skip::Default, ">>", true, "a\0b\0"s, 4}),
    CaseName());

TEST(ByteScannerCharacterSets, RunsAreExactAndNeedOneByte)
{
    ByteScanner s("  0123abc");
    std::string_view run;
    // The run must start right after the skipped blanks. Here "0" stands there, so the call fails
    // and the location returns to 0.
    EXPECT_FALSE(s.scanCharactersFromSet(CharacterSet::fromCharacters("abc"), &run));
    EXPECT_EQ(s.scanLocation(), 0u);
    ASSERT_TRUE(s.scanCharactersFromSet(CharacterSet::octalDigits(), &run));
    EXPECT_EQ(run, "0123");
    // Case matters for sets, unlike string matches.
    EXPECT_FALSE(s.scanCharactersFromSet(CharacterSet::fromCharacters("ABC"), &run));
    // Stops in front of the "c": 2 blanks, 4 digits and "ab" make location 8.
    EXPECT_TRUE(s.scanUpToCharactersFromSet(CharacterSet::fromCharacters("c"), &run));
    EXPECT_EQ(run, "ab");
    EXPECT_EQ(s.scanLocation(), 8u);
}

// The value is 64 bits wide so that it can hold any expected result without narrowing.
struct NumberCase {
    const char *name;
    std::string text;
    bool answer;
    std::int64_t value;
    std::size_t location;
};

class ScanIntTable : public ::testing::TestWithParam<NumberCase> {};

TEST_P(ScanIntTable, Int32)
{
    const NumberCase &c = GetParam();
    ByteScanner s(c.text);
    // No row expects -7, so a call that answers true without setting the value is caught.
    std::int32_t value = -7;
    EXPECT_EQ(s.scanInt(&value), c.answer);
    if (c.answer) {
        EXPECT_EQ(value, c.value);
    }
    EXPECT_EQ(s.scanLocation(), c.location);
}

// A number too large is clamped, yet all its digits are passed: ClampHigh ends at 11, before the
// blank, so no leftover digits are read as the next number. Min needs care because 2147483648
// without its sign does not fit in 32 bits. A sign without a digit restores the location to before
// both sign and blanks.
INSTANTIATE_TEST_SUITE_P(Cases, ScanIntTable,
                         ::testing::Values(NumberCase{"Plain", " 42 0 R", true, 42, 3},
                                           NumberCase{"Signs", "-17x", true, -17, 3},
                                           NumberCase{"Plus", "+8", true, 8, 2},
                                           NumberCase{"ClampHigh", "99999999999 n", true, INT32_MAX, 11},
                                           NumberCase{"ClampLow", "-99999999999", true, INT32_MIN, 12},
                                           NumberCase{"Min", "-2147483648", true, INT32_MIN, 11},
                                           NumberCase{"SignWithoutDigit", "  -x", false, 0, 0},
                                           NumberCase{"NoDigit", "abc", false, 0, 0},
                                           NumberCase{"Empty", "", false, 0, 0}),
                         CaseName());

TEST(ByteScannerNumbers, LongLongClampsAndNullResultOnlyPasses)
{
    // The first number has 24 digits, far beyond 64 bits. The second check succeeds only if the
    // clamped number was passed completely.
    ByteScanner s("123456789012345678901234 -9223372036854775808 77");
    std::int64_t v = 0;
    ASSERT_TRUE(s.scanLongLong(&v));
    EXPECT_EQ(v, INT64_MAX);
    ASSERT_TRUE(s.scanLongLong(&v));
    EXPECT_EQ(v, INT64_MIN);
    // With a null result the number is still passed, so a caller can step over a value it does not
    // need.
    EXPECT_TRUE(s.scanLongLong(nullptr));
    EXPECT_TRUE(s.isAtEnd());
}

struct FloatCase {
    const char *name;
    std::string text;
    bool answer;
    double value;
    std::size_t location;
};

class ScanFloatTable : public ::testing::TestWithParam<FloatCase> {};

TEST_P(ScanFloatTable, DotIsTheDecimalPoint)
{
    const FloatCase &c = GetParam();
    ByteScanner s(c.text);
    // No row expects -1, so an answer of true with the value left unset would fail.
    float value = -1.0f;
    EXPECT_EQ(s.scanFloat(&value), c.answer);
    if (c.answer) {
        EXPECT_FLOAT_EQ(value, static_cast<float>(c.value));
    }
    EXPECT_EQ(s.scanLocation(), c.location);
}

// An exponent counts only if digits follow it. For "1e" and "2E+x" the value is the number before
// the letter and the location stays at 1, leaving the "e" or "E+" in the text. A dot may lead or
// trail, but needs a digit on one side, and a comma is no decimal point.
INSTANTIATE_TEST_SUITE_P(Cases, ScanFloatTable,
                         ::testing::Values(FloatCase{"Version", " 13.0\r", true, 13.0, 5},
                                           FloatCase{"Fraction", "612.5", true, 612.5, 5},
                                           FloatCase{"LeadingDot", ".5", true, 0.5, 2},
                                           FloatCase{"TrailingDot", "12.x", true, 12.0, 3},
                                           FloatCase{"Exponent", "-1.5e2", true, -150.0, 6},
                                           FloatCase{"ExponentWithoutDigits", "1e", true, 1.0, 1},
                                           FloatCase{"ExponentSignWithoutDigits", "2E+x", true, 2.0, 1},
                                           FloatCase{"LoneDot", ".", false, 0, 0},
                                           FloatCase{"Comma", ",5", false, 0, 0},
                                           FloatCase{"Word", "abc", false, 0, 0}),
                         CaseName());

// Numbers beyond the range of float are no failure: they give infinity with the right sign, and
// ones too small give 0. Each is passed whole, or the next scan would start inside it.
TEST(ByteScannerNumbers, HugeFloatsSaturate)
{
    ByteScanner s("1e999 -1e999 1e-999");
    float v = 0;
    ASSERT_TRUE(s.scanFloat(&v));
    EXPECT_TRUE(std::isinf(v) && v > 0);
    ASSERT_TRUE(s.scanFloat(&v));
    EXPECT_TRUE(std::isinf(v) && v < 0);
    ASSERT_TRUE(s.scanFloat(&v));
    EXPECT_EQ(v, 0.0f);
}

// The end is judged after skipping, so a text of blanks is at its end at once. With skipping off
// the same blanks are content. A location beyond the text is clamped to its size, here from 99 to
// 2.
TEST(ByteScannerEnd, OnlySkipCharactersLeftIsTheEnd)
{
    EXPECT_TRUE(ByteScanner("  \r\n").isAtEnd());
    EXPECT_TRUE(ByteScanner("").isAtEnd());
    EXPECT_FALSE(ByteScanner("  x").isAtEnd());
    ByteScanner nothing("  ");
    nothing.setSkipsNothing();
    EXPECT_FALSE(nothing.isAtEnd());
    ByteScanner s("ab");
    s.setScanLocation(99);
    EXPECT_EQ(s.scanLocation(), 2u);
    EXPECT_TRUE(s.isAtEnd());
}

// The restore flag matters only when the string is absent: it decides between going back to the
// start and staying where the search ended.
struct PastCase {
    const char *name;
    std::string text;
    std::size_t start;
    std::string s;
    bool restore;
    bool answer;
    std::size_t location;
};

class ScanPastTable : public ::testing::TestWithParam<PastCase> {};

TEST_P(ScanPastTable, MovesJustAfterTheString)
{
    const PastCase &c = GetParam();
    ByteScanner s = scannerAt(c.text, c.start);
    EXPECT_EQ(s.scanPastString(c.s, nullptr, c.restore), c.answer);
    EXPECT_EQ(s.scanLocation(), c.location);
}

// Several header lines, so that a search for the creator has to pass over others. Expected
// locations are taken from this string and follow it if it changes.
const std::string kHeader = "%!PS-Adobe-3.0\r%%Title: x\r%%Creator: Adobe Illustrator(R) 13.0\r";

// In AfterOtherLines the scanner stops right before " 13.0", where a number scan could go on. An
// absent string without restore leaves the scanner at the end of the text, but with only blanks
// left it stays at 3. A string cut off by the end of the buffer is no match.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScanPastTable,
    ::testing::Values(PastCase{"AfterOtherLines", kHeader, 0, "%%Creator: Adobe Illustrator(R)", true, true,
                               kHeader.find(" 13.0")},
                      PastCase{"AbsentRestores", kHeader, 3, "%%BoundingBox:", true, false, 3},
                      PastCase{"AbsentNoRestoreAtEnd", kHeader, 3, "%%BoundingBox:", false, false, kHeader.size()},
                      PastCase{"AtOnce", "  xref 0 1", 0, "XREF", true, true, 6},
                      PastCase{"AtBufferEnd", "abc\r/FontName /", 0, "/FontName /", true, true, 15},
                      PastCase{"TruncatedAtBufferEnd", "abc\r/FontName", 0, "/FontName /", false, false, 13},
                      PastCase{"NothingLeft", "abc   ", 3, "x", false, false, 3}),
    CaseName());

TEST(ByteScannerScanPast, ResultOnlyWhenTheStringStandsAtTheLocation)
{
    ByteScanner s("obj stream");
    std::string_view result = "untouched";
    // The answer is true although "obj " had to be passed over, but the result is then left unset.
    // A caller may read it only when the string stood at the location itself.
    ASSERT_TRUE(s.scanPastString("stream", &result));
    EXPECT_EQ(result, "untouched");
    s.setScanLocation(0);
    ASSERT_TRUE(s.scanPastString("OBJ", &result));
    // The result holds the letters as they stand in the text, not as the caller spelled them.
    EXPECT_EQ(result, "obj");
}

TEST(ByteScannerScanPast, LoopOverOccurrencesEnds)
{
    // Restore-on-failure leaves the location where it was; the false answer is what ends a loop.
    const std::string text = "/_A x /_B y /_C";
    ByteScanner s(text);
    int found = 0;
    // The bound of 100 turns a scanner that stops moving into a failed count instead of an endless
    // test. After the third match "C" is still left, so isAtEnd() is false and the failed scan
    // ends the loop.
    while (!s.isAtEnd() && found < 100) {
        if (!s.scanPastString("/_"))
            break;
        ++found;
    }
    EXPECT_EQ(found, 3);
}

// With canNest, inner pairs of begin and end belong to the content; without it, the first end
// closes it. The result is compared only where the answer is true.
struct BetweenCase {
    const char *name;
    std::string text;
    std::string begin, end;
    bool canNest;
    bool restore;
    bool answer;
    std::string result;
    std::size_t location;
};

class BetweenTable : public ::testing::TestWithParam<BetweenCase> {};

TEST_P(BetweenTable, TakesTheContent)
{
    const BetweenCase &c = GetParam();
    ByteScanner s(c.text);
    std::string_view result;
    EXPECT_EQ(s.scanAfterStringUpToString(c.begin, c.end, &result, c.canNest, c.restore), c.answer);
    if (c.answer) {
        EXPECT_EQ(std::string(result), c.result);
    }
    EXPECT_EQ(s.scanLocation(), c.location);
}

// The row with capitals has the same length, so this string's size serves as its expected location
// too.
const std::string kFont = "<stFnt:fontName>Helvetica</stFnt:fontName>";

// Without nesting, success ends after the end string; with nesting, it ends just after the begin
// string, so in "(a(b)c)d" the location is 1 and a further scan can reach the inner pair. Nesting
// also makes the match case-sensitive. Empty or blank content is a failure: without restore the
// scanner then stands after the begin string, as at 16 in EmptyContentFails. A missing begin
// string leaves it at 0 even without restore.
INSTANTIATE_TEST_SUITE_P(
    Cases, BetweenTable,
    ::testing::Values(
        BetweenCase{"Element", kFont, "<stFnt:fontName>", "</stFnt:fontName>", false, false, true, "Helvetica",
                    kFont.size()},
        BetweenCase{"EmptyContentFails", "<stFnt:fontName></stFnt:fontName>", "<stFnt:fontName>",
                    "</stFnt:fontName>", false, false, false, "", 16},
        BetweenCase{"EmptyContentRestores", "<a></a>", "<a>", "</a>", false, true, false, "", 0},
        BetweenCase{"BlankContentFails", "<a> \r </a>", "<a>", "</a>", false, false, false, "", 3},
        BetweenCase{"CapitalsMatchWithoutNesting", "<STFNT:FONTNAME>Helvetica</STFNT:FONTNAME>",
                    "<stFnt:fontName>", "</stFnt:fontName>", false, false, true, "Helvetica", kFont.size()},
        BetweenCase{"CapitalsFailWithNesting", "<STFNT:FONTNAME>Helvetica</STFNT:FONTNAME>", "<stFnt:fontName>",
                    "</stFnt:fontName>", true, true, false, "", 0},
        BetweenCase{"Nested", "(a(b)c)d", "(", ")", true, false, true, "a(b)c", 1},
        BetweenCase{"NestedUnbalancedFails", "(a(b c", "(", ")", true, true, false, "", 0},
        BetweenCase{"MissingEndNoRestoreAtEnd", "<a>abc", "<a>", "</a>", false, false, false, "", 6},
        BetweenCase{"MissingBeginStays", "xx abc", "<a>", "</a>", false, false, false, "", 0},
        BetweenCase{"EndAtBufferEnd", "<a>x</a>", "<a>", "</a>", false, false, true, "x", 8},
        // One string begins the other: the search still moves on.
        BetweenCase{"OverlappingStrings", "<<a<<b>>>>", "<<", "<<b", true, false, false, "", 2}),
    CaseName());

TEST(ByteScannerBetween, WithinBeginningElementAnswersNoAndChangesNothing)
{
    ByteScanner s("<a>x</a>");
    std::string_view result = "untouched";
    EXPECT_FALSE(s.scanStringWithinBeginningElement("<a>", "</a>", &result, false, false));
    EXPECT_EQ(result, "untouched");
    EXPECT_EQ(s.scanLocation(), 0u);
}

// The decoded byte is held in a string, so that a zero byte can be expected as text of length 1.
struct OctalCase {
    const char *name;
    std::string text;
    std::size_t start;
    bool answer;
    std::string byte;
    std::size_t location;
};

class OctalTable : public ::testing::TestWithParam<OctalCase> {};

TEST_P(OctalTable, FourCharactersExactlyAtTheLocation)
{
    const OctalCase &c = GetParam();
    // Default skipping is on here, yet the blank in BlankBeforeNotSkipped makes the call fail:
    // this scan does not apply the skip set.
    ByteScanner s = scannerAt(c.text, c.start);
    std::string result = "untouched";
    EXPECT_EQ(s.scanEscapedOctal(&result), c.answer);
    EXPECT_EQ(result, c.answer ? c.byte : "untouched"s);
    EXPECT_EQ(s.scanLocation(), c.location);
}

// A backslash and exactly three octal digits are taken. "\1234" gives octal 123, which is 83 or
// "S", and leaves the "4". Values above 255 keep their low 8 bits: octal 777 is 511 and gives 255,
// octal 400 is 256 and gives 0. With fewer than four bytes left nothing is read and the location
// stays.
INSTANTIATE_TEST_SUITE_P(Cases, OctalTable,
                         ::testing::Values(OctalCase{"Letter", "\\101", 0, true, "A", 4},
                                           OctalCase{"FourthDigitLeft", "\\1234", 0, true, "S", 4},
                                           OctalCase{"Byte255", "\\777", 0, true, "\xFF", 4},
                                           OctalCase{"Modulo", "\\400", 0, true, "\0"s, 4},
                                           OctalCase{"NotOctal", "\\8xyz", 0, false, "", 0},
                                           OctalCase{"TwoDigitsAtEnd", "ab\\12", 2, false, "", 2},
                                           OctalCase{"NoBackslash", "0101", 0, false, "", 0},
                                           OctalCase{"BlankBeforeNotSkipped", " \\101", 0, false, "", 0},
                                           OctalCase{"AtEndOfBuffer", "x\\101", 1, true, "A", 5}),
                         CaseName());

// A zero byte and an empty text both pass; 0x80 is the lowest byte that is refused.
TEST(ByteText, AsciiTextRefusesAnyHighByte)
{
    EXPECT_TRUE(kestora::inspection::isAsciiText("plain\r\n\0text"s));
    EXPECT_TRUE(kestora::inspection::isAsciiText(""));
    EXPECT_FALSE(kestora::inspection::isAsciiText("caf\xE9"));
    EXPECT_FALSE(kestora::inspection::isAsciiText("\x80"));
}

TEST(ByteText, MacRomanNamesBecomeUtf8)
{
    // 0x8E is e acute, 0xCA the no-break space, 0xDB the euro sign in Mac OS Roman.
    EXPECT_EQ(kestora::inspection::byteTextToUtf8("Caf\x8E\xCA\xDB"), QByteArray("Caf\xC3\xA9\xC2\xA0\xE2\x82\xAC"));
    // The zero byte becomes a character of its own and does not end the string, so the length is
    // 3.
    EXPECT_EQ(kestora::inspection::byteTextToString("a\0b"s).size(), 3);
}

// A start offset limits where the search begins, but the answer still counts from the beginning of
// the text: from 1 the second "abc" is found at 3. A start at or beyond the end gives npos. Upper
// and lower case lie 0x20 apart, and so do "@" and "`", so folding must check for letters first.
TEST(ByteScannerCaseFolding, FindIsAsciiOnlyAndBounded)
{
    using kestora::inspection::asciiFindIgnoringCase;
    EXPECT_EQ(asciiFindIgnoringCase("xxFlateDECODE", "flatedecode"), 2u);
    EXPECT_EQ(asciiFindIgnoringCase("xxFlate", "flatedecode"), std::string_view::npos);
    EXPECT_EQ(asciiFindIgnoringCase("abcabc", "ABC", 1), 3u);
    EXPECT_EQ(asciiFindIgnoringCase("abc", "c", 3), std::string_view::npos);
    EXPECT_EQ(asciiFindIgnoringCase("abc", "c", 99), std::string_view::npos);
    EXPECT_EQ(asciiFindIgnoringCase("\xE9", "\xC9"), std::string_view::npos);
    // '@' and '[' lie next to the letters: folding must not join them with '`' and '{'.
    EXPECT_EQ(asciiFindIgnoringCase("`{", "@["), std::string_view::npos);
}

// Neither search is timed; one that rescans shows itself by a test that does not finish in
// reasonable time.
TEST(ByteScannerCaseFolding, RepetitiveTextStaysLinear)
{
    // Millions of candidates for the first byte in one case and none in the other: a search
    // that rescans for every candidate would not finish.
    const std::string text(4 * 1024 * 1024, 's');
    EXPECT_EQ(kestora::inspection::asciiFindIgnoringCase(text, "stream"), std::string_view::npos);
    // All 200000 opening brackets come before the first closing one, so the match for the first
    // bracket is the very last byte. The content is all but that outer pair, 399998 bytes.
    const std::string brackets = std::string(200000, '(') + std::string(200000, ')');
    ByteScanner nested(brackets);
    std::string_view result;
    EXPECT_TRUE(nested.scanAfterStringUpToString("(", ")", &result, true, false));
    EXPECT_EQ(result.size(), 400000u - 2u);
}

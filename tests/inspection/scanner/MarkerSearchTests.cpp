// The one-pass marker index and the scanner's remembered searches answer exactly what a plain
// search of the text answers, from every position, for overlapping, cut and differently cased
// markers, for markers too frequent to keep, and for texts built to make searching slow.

#include "inspection/ByteScanner.h"
#include "inspection/MarkerIndex.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using kestora::inspection::ByteScanner;
using kestora::inspection::MarkerIndex;
using kestora::inspection::asciiFindIgnoringCase;

namespace {

constexpr auto npos = std::string_view::npos;

const std::vector<std::string_view> kMarkers = {
    "%AI5_BeginPlace", "%AI5_EndPlace", "%AI3_BeginEncoding: _", "/AI11TextDocument : /ASCII85Decode ,",
    "~>", "endstream", "/_", "(",
};

// Text that holds the markers in every form the search must handle.
std::string markerText(std::uint32_t seed)
{
    static constexpr std::string_view pieces[] = {
        "%AI5_BeginPlace\r", "%ai5_beginplace", "%AI5_BEGINPLACE(", "%AI5_EndPlace\n", "%AI5_BeginPlac",
        "%AI3_BeginEncoding: _Helvetica Helvetica\r", "/AI11TextDocument : /ASCII85Decode ,\r%", "~>~>~", "~",
        ">", "endstream", "ENDSTREAM\r", "endstrea", "/_Font 1 2 3 Tf\r", "//__", "(a(b)c)", "%%", "\r\n",
        "\xCA\xFF\x80", "plain words ", "_", ":",
    };
    std::string text;
    std::uint32_t state = seed;
    for (int k = 0; k < 400; ++k) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        text += pieces[state % std::size(pieces)];
    }
    return text;
}

TEST(MarkerIndex, AgreesWithAPlainSearchFromEveryPosition)
{
    for (const std::uint32_t seed : {1u, 7u, 12345u}) {
        const std::string text = markerText(seed);
        const MarkerIndex index(text, kMarkers);
        for (const std::string_view marker : kMarkers) {
            ASSERT_TRUE(index.holds(marker)) << marker;
            for (std::size_t from = 0; from <= text.size() + 1; ++from)
                ASSERT_EQ(index.next(marker, from), asciiFindIgnoringCase(text, marker, from))
                    << marker << " from " << from << " seed " << seed;
        }
        EXPECT_FALSE(index.next("%AI5_BeginRaster", 0).has_value()) << "not indexed";
    }
}

// Markers at the very start and end of the text, cut by its end, and texts shorter than them.
TEST(MarkerIndex, EdgesOfTheText)
{
    const std::string texts[] = {"", "~", "~>", "endstream", "xendstrea", "%AI5_BeginPlace", "(",
                                 std::string(40, '~') + ">"};
    for (const std::string &text : texts) {
        const MarkerIndex index(text, kMarkers);
        for (const std::string_view marker : kMarkers) {
            const std::optional<std::size_t> found = index.next(marker, 0);
            if (found) {
                EXPECT_EQ(*found, asciiFindIgnoringCase(text, marker, 0)) << marker << " in " << text;
            }
        }
    }
}

// A marker frequent enough to fill the index is dropped from it; the scanner still finds every
// match, from the text itself.
TEST(MarkerIndex, TooFrequentMarkerFallsBackToTheText)
{
    std::string text;
    for (int k = 0; k < 200'000; ++k)
        text += "~>";
    text += "%AI5_BeginPlace";
    const MarkerIndex index(text, kMarkers);
    EXPECT_FALSE(index.holds("~>"));
    EXPECT_TRUE(index.holds("%AI5_BeginPlace"));
    ByteScanner scanner(text);
    scanner.setMarkerIndex(&index);
    for (const std::size_t from : {std::size_t{0}, std::size_t{1}, std::size_t{399'998}, text.size() - 15})
        EXPECT_EQ(scanner.findFrom("~>", from), asciiFindIgnoringCase(text, "~>", from)) << from;
    EXPECT_EQ(scanner.findFrom("%AI5_BeginPlace", 0), 400'000u);
}

TEST(MarkerIndex, StopLeavesItEmpty)
{
    const std::string text = markerText(3);
    const MarkerIndex index(text, kMarkers, [] { return true; });
    for (const std::string_view marker : kMarkers)
        EXPECT_FALSE(index.holds(marker));
}

// The scanner remembers its last searches: any order of searches (forwards, backwards, for
// different strings, for temporaries) answers what a plain search answers.
TEST(ByteScannerSearches, RememberedAnswersAreExact)
{
    const std::string text = markerText(99);
    ByteScanner scanner(text);
    std::uint32_t state = 5;
    for (int k = 0; k < 5'000; ++k) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        const std::string marker(kMarkers[state % kMarkers.size()]); // a temporary each time
        const std::size_t from = (state >> 8) % (text.size() + 2);
        ASSERT_EQ(scanner.findFrom(marker, from), asciiFindIgnoringCase(text, marker, from)) << marker << " " << from;
    }
    ByteScanner plain(text);
    EXPECT_EQ(plain.findFrom("", 0), npos);
}

} // namespace

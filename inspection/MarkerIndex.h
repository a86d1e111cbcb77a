#pragma once

// Every place a few fixed markers stand in a large text, found in one pass.
//
// The private-data scan searches hundreds of megabytes of inflated text for half a dozen markers
// (text documents, "~>", "endstream", the legacy font, place and raster markers), each by the
// ByteScanner rules (ASCII letters without regard to case, overlapping matches count). Searched
// one by one, each marker costs a pass of its own, and markers that begin with "%" or "/" stop
// at nearly every line. The index walks the text once: each marker is watched for through one of
// its bytes, chosen to be rare in such text (a "_" or ":" rather than "%" or a letter), all
// those bytes are compared sixteen at a time, and each hit is checked against the markers that
// byte belongs to. A ByteScanner given the index (setMarkerIndex) answers its searches for those
// markers from it, so the parsers run unchanged and give the same results.
//
// Memory: four bytes per match, and no more than an eighth of the text's size in all: a marker
// that turns out to be too frequent to be worth keeping is dropped from the index and searched
// for as usual (its matches are then close together, which is cheap).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestora::inspection {

class MarkerIndex {
public:
    // Indexes text (which must outlive the index) for the markers; stop is asked between
    // stretches of the text, and when it answers true the index is left empty (every search then
    // falls back to the text).
    MarkerIndex(std::string_view text, const std::vector<std::string_view> &markers,
                const std::function<bool()> &stop = {});

    // The first match of marker at or after from, or npos; nullopt when the index does not hold
    // that marker (never indexed, or dropped as too frequent).
    std::optional<std::size_t> next(std::string_view marker, std::size_t from) const;

    // Whether the index holds the marker's matches.
    bool holds(std::string_view marker) const;

private:
    struct Entry {
        std::string marker;
        std::size_t anchor = 0;            // the byte of the marker watched for
        // The marker's last eight bytes (the most telling ones: "ginPlace", "ndRaster"), letters
        // in lower case, and the bits that fold a text's letters to lower case there: most hits
        // of the anchor byte are told from the marker with one comparison.
        std::uint64_t tail = 0;
        std::uint64_t tailFold = 0;
        std::vector<std::uint32_t> matches; // ascending
        bool kept = true;

        bool matchesAt(std::string_view text, std::size_t at) const;
    };
    const Entry *entryFor(std::string_view marker) const;

    std::string_view m_text;
    std::vector<Entry> m_entries;
};

} // namespace kestora::inspection

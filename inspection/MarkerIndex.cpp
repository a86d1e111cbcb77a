/*
 * Builds, in one walk over a text, ascending lists of match positions for a set of markers and
 * answers searches from them. The constructor gives each entry an anchor byte by anchorScore,
 * walks the text for those bytes and confirms a hit by the marker's tail and then by matchesAt.
 * All entries draw on one shared budget of matches, and an entry that finds it empty is dropped.
 * Afterwards the lists are only read: next bisects them, and holds tells whether a marker still
 * has one.
 */
#include "inspection/MarkerIndex.h"

#include "inspection/ByteScanner.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kestora::inspection {

namespace {

// Letters from the most to the least frequent in English and in the words of PostScript-like text.
constexpr std::string_view kLetterFrequency = "etaoinsrhldcumfpgwybvkxjqz";

bool isLetter(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

unsigned char lowered(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}

// How often a byte can be expected in the inflated private data (lower: rarer). Punctuation that
// rarely starts a token comes first; "%", "/", white space and line ends stand at nearly every
// line; a letter is two bytes to watch (both cases), the more frequent the higher.
int anchorScore(unsigned char c)
{
    // "e" scores 10 + 2 * 26 = 62 and "z" 10 + 2 * 1 = 12, so letters lie between a digit (8) and
    // "%" (70).
    if (isLetter(c)) {
        const std::size_t rank = kLetterFrequency.find(char(lowered(c)));
        return 10 + 2 * int(kLetterFrequency.size() - (rank == std::string_view::npos ? 0 : rank));
    }
    if (c >= '0' && c <= '9')
        return 8;
    switch (c) {
    case '_': case '~': case '|': case '`': return 1;
    case ':': case ';': case '!': case '"': case '\'': case '?': case '@': case '#': case '$': return 2;
    case ',': case '=': case '+': case '*': case '&': case '^': return 3;
    case '<': case '>': case '[': case ']': case '{': case '}': return 4;
    case '(': case ')': case '.': case '-': return 6;
    case '%': case '/': return 70;
    case ' ': case '\r': case '\n': case '\t': return 90;
    default: return 5;
    }
}

// The matches kept in all, at most: an eighth of the text in four-byte positions.
std::size_t matchBudget(std::size_t textSize)
{
    // A match takes four bytes: a text of 320,000 bytes may keep 10,000 matches, or 40,000 bytes.
    // Short texts get the floor of 4,096 matches.
    return std::max<std::size_t>(4'096, textSize / 32);
}

// The walk asks stop once per stretch, so a stop takes effect after at most 4 MiB more of text.
constexpr std::size_t kStretch = 4 * 1024 * 1024;

} // namespace

MarkerIndex::MarkerIndex(std::string_view text, const std::vector<std::string_view> &markers,
                         const std::function<bool()> &stop)
    : m_text(text)
{
    // Matches are stored as 32-bit positions, so a longer text is left unindexed.
    if (text.size() > std::numeric_limits<std::uint32_t>::max())
        return;
    // Which markers each byte value announces.
    std::array<std::vector<std::size_t>, 256> watchers;
    for (const std::string_view marker : markers) {
        // A marker given twice gets one entry; a second would spend the budget on the same
        // matches.
        if (marker.empty() || marker.size() > text.size() || entryFor(marker))
            continue;
        Entry entry;
        entry.marker = std::string(marker);
        if (marker.size() >= sizeof entry.tail) {
            unsigned char tail[sizeof entry.tail];
            unsigned char fold[sizeof entry.tail];
            for (std::size_t i = 0; i < sizeof tail; ++i) {
                const auto c = static_cast<unsigned char>(marker[marker.size() - sizeof tail + i]);
                tail[i] = lowered(c);
                fold[i] = isLetter(c) ? 0x20 : 0;
            }
            // The tail and the words of the text are both loaded by memcpy, so they compare alike
            // in either byte order.
            std::memcpy(&entry.tail, tail, sizeof tail);
            std::memcpy(&entry.tailFold, fold, sizeof fold);
        }
        // The strict comparison keeps the first of equally rare bytes. In "endstream" the "m"
        // scores 36 and the next best, "d", 42, so the anchor is 8.
        for (std::size_t i = 0; i < marker.size(); ++i) {
            if (anchorScore(static_cast<unsigned char>(marker[i])) <
                anchorScore(static_cast<unsigned char>(marker[entry.anchor])))
                entry.anchor = i;
        }
        const auto byte = static_cast<unsigned char>(marker[entry.anchor]);
        const std::size_t at = m_entries.size();
        // Entries are named by position, not by pointer, because m_entries still grows and may
        // move them.
        watchers[lowered(byte)].push_back(at);
        if (isLetter(byte))
            watchers[lowered(byte) - 'a' + 'A'].push_back(at);
        m_entries.push_back(std::move(entry));
    }
    if (m_entries.empty())
        return;

    std::vector<unsigned char> watched;
    for (int b = 0; b < 256; ++b)
        if (!watchers[std::size_t(b)].empty())
            watched.push_back(static_cast<unsigned char>(b));

    std::size_t budget = matchBudget(text.size());
    // q is where an anchor byte stands and p where the marker would start: an "m" at 108 puts
    // "endstream" at 100. q only rises during the walk, so each list comes out ascending, which
    // next relies on.
    const auto check = [&](std::size_t q) __attribute__((always_inline)) {
        for (const std::size_t e : watchers[static_cast<unsigned char>(text[q])]) {
            Entry &entry = m_entries[e];
            if (!entry.kept || q < entry.anchor)
                continue;
            const std::size_t p = q - entry.anchor;
            const std::size_t length = entry.marker.size();
            // Most hits fail on the tail, compared here without a call.
            if (length >= sizeof entry.tail && text.size() - p >= length) {
                std::uint64_t word = 0;
                std::memcpy(&word, text.data() + p + length - sizeof word, sizeof word);
                if ((word | entry.tailFold) != entry.tail)
                    continue;
            }
            if (!entry.matchesAt(text, p))
                continue;
            if (budget == 0) {
                // Too frequent to keep: searched for in the text instead.
                budget += entry.matches.size();
                // A partial list would make next miss matches, so the whole list goes, and its
                // share of the budget is free for the other markers.
                entry.matches = {};
                entry.kept = false;
                continue;
            }
            --budget;
            entry.matches.push_back(static_cast<std::uint32_t>(p));
        }
    };

    const char *data = text.data();
    for (std::size_t start = 0; start < text.size(); start += kStretch) {
        if (stop && stop()) {
            // A half-filled index would report markers as absent, so a stopped one holds none.
            m_entries.clear();
            return;
        }
        // A marker may run across this end: stretches divide only the anchor positions, while
        // check compares with the whole text.
        const std::size_t end = std::min(text.size(), start + kStretch);
        std::size_t q = start;
#if defined(__SSE2__)
        constexpr std::size_t kProbes = 8;
        __m128i probes[kProbes];
        const std::size_t probeCount = std::min(watched.size(), kProbes);
        for (std::size_t k = 0; k < probeCount; ++k)
            probes[k] = _mm_set1_epi8(static_cast<char>(watched[k]));
        // With more than eight watched bytes the block loop is left out, and the byte loop below
        // covers the whole stretch.
        if (watched.size() <= kProbes) {
            for (; q + 16 <= end; q += 16) {
                const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + q));
                __m128i hits = _mm_cmpeq_epi8(block, probes[0]);
                for (std::size_t k = 1; k < probeCount; ++k)
                    hits = _mm_or_si128(hits, _mm_cmpeq_epi8(block, probes[k]));
                unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hits));
                while (mask != 0) {
                    // The lowest set bit is the leftmost hit, and the next line clears it: 0b0110
                    // gives q + 1, then q + 2.
                    check(q + static_cast<std::size_t>(__builtin_ctz(mask)));
                    mask &= mask - 1;
                }
            }
        }
#endif
        for (; q < end; ++q) {
            if (!watchers[static_cast<unsigned char>(data[q])].empty())
                check(q);
        }
    }
}

bool MarkerIndex::Entry::matchesAt(std::string_view text, std::size_t at) const
{
    const std::size_t length = marker.size();
    // The first test keeps the subtraction in the second from wrapping.
    if (at > text.size() || text.size() - at < length)
        return false;
    if (length < sizeof tail)
        return asciiEqualsIgnoringCase(text.substr(at, length), marker);
    // A letter's bit 5 set gives its lower case, and no other byte becomes a letter that way.
    std::uint64_t word = 0;
    std::memcpy(&word, text.data() + at + length - sizeof tail, sizeof word);
    if ((word | tailFold) != tail)
        return false;
    return asciiEqualsIgnoringCase(text.substr(at, length - sizeof tail),
                                   std::string_view(marker).substr(0, length - sizeof tail));
}

// The marker's own case counts here: a search must spell it as it was indexed, although its
// matches in the text ignore case.
const MarkerIndex::Entry *MarkerIndex::entryFor(std::string_view marker) const
{
    for (const Entry &entry : m_entries)
        if (entry.marker == marker)
            return &entry;
    return nullptr;
}

bool MarkerIndex::holds(std::string_view marker) const
{
    const Entry *entry = entryFor(marker);
    return entry && entry->kept;
}

std::optional<std::size_t> MarkerIndex::next(std::string_view marker, std::size_t from) const
{
    const Entry *entry = entryFor(marker);
    if (!entry || !entry->kept)
        return std::nullopt;
    if (from > m_text.size())
        return std::string_view::npos;
    // With matches at 3, 10 and 20, from 10 gives 10, from 11 gives 20 and from 21 gives npos.
    // Here npos is a definite answer, whereas nullopt above leaves the question open.
    const auto found = std::lower_bound(entry->matches.begin(), entry->matches.end(), from,
                                        [](std::uint32_t match, std::size_t at) { return match < at; });
    return found == entry->matches.end() ? std::string_view::npos : std::size_t(*found);
}

} // namespace kestora::inspection

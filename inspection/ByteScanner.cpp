/*
 * Walks a stretch of file bytes as text, taking strings, runs of bytes from a set, and numbers
 * from a moving location. The basic scans share one pattern: skippedLocation() gives the start,
 * the work is done on local positions, and m_location is written only on success, which is what
 * leaves it untouched on failure. Forward searches go through findFrom, which tries its few
 * remembered answers, then an attached index, then a direct search. scanPastString and
 * scanAfterStringUpToString chain the basic scans, so they save the location themselves to be able
 * to go back.
 */
#include "inspection/ByteScanner.h"

#include "inspection/MarkerIndex.h"
#include "platform/files/MacRoman.h"

#include <charconv>
#include <cmath>
#include <algorithm>
#include <cstring>
#include <limits>

namespace kestora::inspection {

namespace {

// Works on byte values, not the locale, so bytes above 127 come back unchanged and accented Mac OS
// Roman letters compare exactly.
constexpr unsigned char asciiLower(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}

constexpr unsigned char asciiUpper(unsigned char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - ('a' - 'A')) : c;
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Decimal digits from p, accumulated with saturation at limit (the magnitude allowed for the
// sign); every digit is consumed.
template <typename Int>
Int accumulateClamped(std::string_view text, std::size_t &p, bool negative)
{
    using U = std::make_unsigned_t<Int>;
    // The magnitude of the minimum is one more than the maximum, so it is held unsigned: for 32
    // bits the limit is 2147483647, or 2147483648 after a minus sign.
    const U limit = negative ? U(U(std::numeric_limits<Int>::max()) + 1U) : U(std::numeric_limits<Int>::max());
    U value = 0;
    bool saturated = false;
    for (; p < text.size() && isDigit(text[p]); ++p) {
        const U digit = U(text[p] - '0');
        if (!saturated) {
            // Tests before multiplying, so value * 10 + digit cannot pass the limit. With limit
            // 2147483647 and value 214748364, digit 7 gives (2147483647 - 7) / 10 = 214748364 and
            // is accepted; digit 8 gives 214748363 and saturates. The loop still runs on, so the
            // leftover digits are not read as a second number.
            if (value > (limit - digit) / 10U) {
                saturated = true;
                value = limit;
            } else {
                value = U(value * 10U + digit);
            }
        }
    }
    if (!negative)
        return Int(value);
    // The magnitude of the minimum does not fit a positive Int, so negating it below would
    // overflow; it is returned directly.
    if (value == U(U(std::numeric_limits<Int>::max()) + 1U))
        return std::numeric_limits<Int>::min();
    return Int(-Int(value));
}

// An optional sign and at least one decimal digit at p, clamped to Int; on success p is past the
// digits and the value is stored when result is given. scanInt and scanLongLong differ only in
// the width they clamp to.
template <typename Int>
bool scanSignedClamped(std::string_view text, std::size_t &p, Int *result)
{
    // Works on a copy of the position, so a sign without a digit, such as "-" or "+-5", fails with
    // p unchanged.
    std::size_t q = p;
    bool negative = false;
    if (q < text.size() && (text[q] == '+' || text[q] == '-'))
        negative = text[q++] == '-';
    if (q >= text.size() || !isDigit(text[q]))
        return false;
    const Int value = accumulateClamped<Int>(text, q, negative);
    if (result)
        *result = value;
    p = q;
    return true;
}

} // namespace

// --- CharacterSet ---

CharacterSet CharacterSet::fromCharacters(std::string_view chars)
{
    CharacterSet set;
    for (char c : chars)
        set.insert(static_cast<unsigned char>(c));
    return set;
}

CharacterSet CharacterSet::whitespaceAndNewlines()
{
    CharacterSet set;
    for (unsigned char c : {9, 10, 11, 12, 13, 32, 0xCA})
        set.insert(c);
    return set;
}

CharacterSet CharacterSet::octalDigits()
{
    return fromCharacters("01234567");
}

CharacterSet &CharacterSet::insert(unsigned char byte)
{
    m_bits.set(byte);
    return *this;
}

CharacterSet CharacterSet::inverted() const
{
    CharacterSet set;
    // Flips all 256 bits, so the inverse of a set of letters also holds NUL and the bytes above
    // 127.
    set.m_bits = ~m_bits;
    return set;
}

// --- Case folding ---

std::size_t lineEndLengthAt(std::string_view text, std::size_t position)
{
    if (position >= text.size())
        return 0;
    // CR is tested first so that CR LF counts as one line end. In "a\r\nb" position 1 gives 2, but
    // position 2, inside the pair, gives 1.
    if (text[position] == '\r')
        return position + 1 < text.size() && text[position + 1] == '\n' ? 2 : 1;
    return text[position] == '\n' ? 1 : 0;
}

bool asciiEqualsIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (asciiLower(static_cast<unsigned char>(a[i])) != asciiLower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

std::size_t asciiFindIgnoringCase(std::string_view haystack, std::string_view needle, std::size_t from)
{
    constexpr std::size_t npos = std::string_view::npos;
    // The order matters: from is checked against the size before the subtraction, which would
    // otherwise wrap around.
    if (needle.empty() || from > haystack.size() || haystack.size() - from < needle.size())
        return npos;
    const std::size_t last = haystack.size() - needle.size(); // last possible start
    const auto first = static_cast<unsigned char>(needle[0]);
    const unsigned char lower = asciiLower(first);
    const unsigned char upper = asciiUpper(first);
    const std::string_view rest = needle.substr(1);
    // Next position of the first byte in each case, at or after p (npos: none left). Each is
    // searched for again only once passed, so the whole search stays linear.
    const auto next = [&](unsigned char c, std::size_t p) -> std::size_t {
        if (p > last)
            return npos;
        // The range ends at the last possible start, so a hit leaves room for the whole needle.
        const void *hit = std::memchr(haystack.data() + p, c, last - p + 1);
        return hit ? static_cast<std::size_t>(static_cast<const char *>(hit) - haystack.data()) : npos;
    };
    std::size_t nextLower = next(lower, from);
    // For a first byte that is not a letter both cases are the same, and one search is enough.
    std::size_t nextUpper = upper != lower ? next(upper, from) : npos;
    while (nextLower != npos || nextUpper != npos) {
        // npos is the largest value, so a case with nothing left loses to the other. For "ab" in
        // "xAaB" the candidates are 2 (lower) and 1 (upper); 1 fails on its second byte, upper
        // becomes npos, and 2 matches.
        const std::size_t p = std::min(nextLower, nextUpper);
        if (asciiEqualsIgnoringCase(haystack.substr(p + 1, rest.size()), rest))
            return p;
        if (p == nextLower)
            nextLower = next(lower, p + 1);
        if (p == nextUpper)
            nextUpper = next(upper, p + 1);
    }
    return npos;
}

// --- ByteScanner ---

ByteScanner::ByteScanner(std::string_view text) : m_text(text), m_skip(CharacterSet::whitespaceAndNewlines()) {}

void ByteScanner::setScanLocation(std::size_t location)
{
    m_location = location < m_text.size() ? location : m_text.size();
}

// Only computes where the next scan would start; the caller decides whether to move there.
std::size_t ByteScanner::skippedLocation() const
{
    std::size_t p = m_location;
    if (m_skip.isEmpty())
        return p;
    while (p < m_text.size() && m_skip.contains(m_text[p]))
        ++p;
    return p;
}

// Compares at one position only, without a search, so a failed scanString stays cheap in a long
// text.
bool ByteScanner::matchesAt(std::string_view s, std::size_t at) const
{
    if (s.empty() || at > m_text.size() || m_text.size() - at < s.size())
        return false;
    return asciiEqualsIgnoringCase(m_text.substr(at, s.size()), s);
}

std::size_t ByteScanner::findFrom(std::string_view s, std::size_t from) const
{
    constexpr std::size_t npos = std::string_view::npos;
    if (s.empty())
        return npos;
    // An answer found at 50 for a search from 10 serves starts 10 to 50. A start of 5 needs a new
    // search, since an earlier match may lie before 10, and so does 51. An answer of npos serves
    // each later start. Unused slots have length 0 and cannot equal s, which is not empty here.
    // The spelling must be identical, so "OBJ" and "obj" take separate slots.
    for (const Search &done : m_searches) {
        // The first match from done.from is also the first from any later position up to it.
        if (done.length == s.size() && done.string() == s && done.from <= from &&
            (done.found == npos || from <= done.found))
            return done.found;
    }
    std::size_t found = npos;
    // An empty optional means the index gives no answer and the text is searched directly. A value
    // that is present is final, even when it is npos.
    if (const std::optional<std::size_t> indexed = m_index ? m_index->next(s, from) : std::nullopt)
        found = *indexed;
    else
        found = asciiFindIgnoringCase(m_text, s, from);
    if (s.size() <= Search::kLongest) {
        Search &kept = m_searches[m_nextSearch];
        std::copy(s.begin(), s.end(), kept.bytes.begin());
        kept.length = s.size();
        kept.from = from;
        kept.found = found;
        // Slots are reused in turn, the oldest first. This changes mutable members in a const
        // method, so even const use of one scanner from two threads would race.
        m_nextSearch = (m_nextSearch + 1) % m_searches.size();
    }
    return found;
}

bool ByteScanner::scanString(std::string_view s, std::string_view *result)
{
    // The skip comes before the comparison, so a string that itself begins with a skipped byte
    // cannot match; it needs a skip set without that byte.
    const std::size_t start = skippedLocation();
    if (!matchesAt(s, start))
        return false;
    // Taken from the text, not from s, so the result keeps the case found in the file: "obj"
    // against "  OBJ" gives "OBJ" and location 5.
    if (result)
        *result = m_text.substr(start, s.size());
    m_location = start + s.size();
    return true;
}

bool ByteScanner::scanUpToString(std::string_view s, std::string_view *result)
{
    const std::size_t start = skippedLocation();
    if (start >= m_text.size())
        return false;
    // The match itself is left for the next scan. In "  abc %%End", searching for "%%End" starts
    // at 2 and stops at 6: the result is "abc " with its trailing space, while the leading spaces
    // are dropped.
    std::size_t stop = find(s, start);
    if (stop == start)
        return false;
    if (stop == std::string_view::npos)
        stop = m_text.size();
    if (result)
        *result = m_text.substr(start, stop - start);
    m_location = stop;
    return true;
}

bool ByteScanner::scanCharactersFromSet(const CharacterSet &set, std::string_view *result)
{
    const std::size_t start = skippedLocation();
    std::size_t p = start;
    // Bytes in both the skip set and this set are lost at the front but kept inside the run: with
    // digits and space as the set, " 1 2" gives "1 2" under the default skip.
    while (p < m_text.size() && set.contains(m_text[p]))
        ++p;
    if (p == start)
        return false;
    if (result)
        *result = m_text.substr(start, p - start);
    m_location = p;
    return true;
}

bool ByteScanner::scanUpToCharactersFromSet(const CharacterSet &set, std::string_view *result)
{
    return scanCharactersFromSet(set.inverted(), result);
}

bool ByteScanner::scanInt(std::int32_t *result)
{
    // The type of result picks the width to clamp to, even when the pointer is null.
    std::size_t p = skippedLocation();
    if (!scanSignedClamped(m_text, p, result))
        return false;
    m_location = p;
    return true;
}

bool ByteScanner::scanLongLong(std::int64_t *result)
{
    std::size_t p = skippedLocation();
    if (!scanSignedClamped(m_text, p, result))
        return false;
    m_location = p;
    return true;
}

// Measures the number by hand first and then converts exactly that stretch, so the location moves
// by these rules: "-12.5e3x" gives -12500 and stops before "x", and "3e" gives 3 and stops before
// "e".
bool ByteScanner::scanDouble(double *result)
{
    const std::size_t start = skippedLocation();
    std::size_t p = start;
    const std::size_t n = m_text.size();
    bool negative = false;
    if (p < n && (m_text[p] == '+' || m_text[p] == '-'))
        negative = m_text[p++] == '-';
    const std::size_t numberStart = p;
    std::size_t digits = 0;
    while (p < n && isDigit(m_text[p])) {
        ++p;
        ++digits;
    }
    if (p < n && m_text[p] == '.') {
        std::size_t q = p + 1;
        std::size_t fraction = 0;
        while (q < n && isDigit(m_text[q])) {
            ++q;
            ++fraction;
        }
        // A lone "." after digits belongs to the number; without any digit there is none.
        if (digits > 0 || fraction > 0) {
            p = q;
            digits += fraction;
        }
    }
    // Besides rejecting "." and a lone sign, this keeps from_chars from being offered words it
    // would accept, such as "inf" or "nan".
    if (digits == 0)
        return false;
    if (p < n && (m_text[p] == 'e' || m_text[p] == 'E')) {
        std::size_t q = p + 1;
        if (q < n && (m_text[q] == '+' || m_text[q] == '-'))
            ++q;
        if (q < n && isDigit(m_text[q])) {
            while (q < n && isDigit(m_text[q]))
                ++q;
            p = q;
        }
    }
    double value = 0.0;
    // The sign stays out of the range because from_chars does not accept a leading "+"; a minus is
    // applied after the conversion.
    const char *first = m_text.data() + numberStart;
    const char *last = m_text.data() + p;
    const auto parsed = std::from_chars(first, last, value, std::chars_format::general);
    if (parsed.ec == std::errc::result_out_of_range) {
        // from_chars leaves the value alone: decide between overflow and underflow ourselves by
        // the exponent's sign as written.
        const std::string_view number(first, static_cast<std::size_t>(last - first));
        const std::size_t e = number.find_first_of("eE");
        const bool tiny = e != std::string_view::npos && e + 1 < number.size() && number[e + 1] == '-';
        value = tiny ? 0.0 : std::numeric_limits<double>::infinity();
    } else if (parsed.ec != std::errc()) {
        return false;
    }
    if (negative)
        value = -value;
    if (result)
        *result = value;
    m_location = p;
    return true;
}

bool ByteScanner::scanFloat(float *result)
{
    double value = 0.0;
    if (!scanDouble(&value))
        return false;
    if (result) {
        // Converting a double outside the range of float is undefined, so such values are turned
        // into infinities by comparison first.
        constexpr double maxFloat = std::numeric_limits<float>::max();
        if (value > maxFloat)
            *result = std::numeric_limits<float>::infinity();
        else if (value < -maxFloat)
            *result = -std::numeric_limits<float>::infinity();
        else
            *result = static_cast<float>(value);
    }
    return true;
}

bool ByteScanner::isAtEnd() const
{
    return skippedLocation() >= m_text.size();
}

// Tries s at the location, then moves up to the next match and takes it. For "key" in "abc key"
// the first try fails, the second stops at 4, and the location ends at 7. The text passed over and
// the later match go to locals, so result stays as it was in that case.
bool ByteScanner::scanPastString(std::string_view s, std::string_view *result, bool restore)
{
    const std::size_t start = m_location;
    if (scanString(s, result))
        return true;
    std::string_view skipped;
    if (scanUpToString(s, &skipped)) {
        std::string_view matched;
        if (scanString(s, &matched))
            return true;
    }
    if (restore)
        m_location = start;
    return false;
}

bool ByteScanner::scanAfterStringUpToString(std::string_view begin, std::string_view end, std::string_view *result,
                                            bool canNest, bool restore)
{
    const std::size_t start = m_location;
    // A missing begin string puts the location back whatever restore says; restore matters only
    // once begin has been found.
    if (!scanPastString(begin, nullptr, true))
        return false;
    if (!canNest) {
        // The first end string closes the content, and the location moves past it: "(ab)c" gives
        // "ab" and location 4. The nested form below does not move past its end string.
        if (scanUpToString(end, result) && scanString(end))
            return true;
        if (restore)
            m_location = start;
        return false;
    }

    // Nesting: after the case-insensitive first step, both strings are searched exactly.
    const std::size_t contentStart = m_location;
    const std::size_t n = m_text.size();
    // Depth starts at 1 for the begin string already taken. In "(a(b)c)" the content starts at 1;
    // "(" at 2 raises the depth to 2, ")" at 4 lowers it to 1, and ")" at 6 closes, giving "a(b)c"
    // with the location still at 1.
    std::size_t depth = 1;
    std::size_t x = contentStart;
    // Occurrences are searched for again only once the cursor has passed them.
    std::size_t b = m_text.find(begin, x);
    std::size_t e = m_text.find(end, x);
    while (x <= n) {
        if (b != std::string_view::npos && b < x)
            b = m_text.find(begin, x);
        if (e != std::string_view::npos && e < x)
            e = m_text.find(end, x);
        // Without another end string the open levels cannot close, however many begin strings
        // remain.
        if (e == std::string_view::npos)
            break;
        if (b == std::string_view::npos || e < b) {
            if (depth <= 1) {
                if (result)
                    *result = m_text.substr(contentStart, e - contentStart);
                return true;
            }
            --depth;
            x = e + end.size();
        } else if (b < e) {
            ++depth;
            x = b + begin.size();
        } else {
            // One string begins the other: step over the shorter, always moving on.
            const std::size_t step = std::max<std::size_t>(1, std::min(begin.size(), end.size()));
            // Equal begin and end strings come here each time, so no level closes and the call
            // fails. The minimum step of 1 keeps the loop moving even for an empty end string.
            x = b + step;
        }
    }
    if (restore)
        m_location = start;
    return false;
}

bool ByteScanner::scanStringWithinBeginningElement(std::string_view, std::string_view, std::string_view *, bool,
                                                   bool)
{
    return false;
}

bool ByteScanner::scanEscapedOctal(std::string *result)
{
    if (!result || m_location > m_text.size() || m_text.size() - m_location < 4)
        return false;
    // Four bytes bound the run of digits to three, so "\1012" takes only "\101". The inner scanner
    // may skip a leading blank, but then at most two digits fit in the window and the size check
    // fails.
    const std::string_view window = m_text.substr(m_location, 4);
    ByteScanner inner(window);
    inner.setCharactersToBeSkipped(m_skip);
    std::string_view digits;
    if (!inner.scanString("\\") || !inner.scanCharactersFromSet(CharacterSet::octalDigits(), &digits)
        || digits.size() < 3)
        return false;
    // "\101" gives 64 + 0 + 1 = 65, the letter A; "\777" gives 511, which wraps to 255.
    const unsigned value = (unsigned(digits[0] - '0') * 64U + unsigned(digits[1] - '0') * 8U + unsigned(digits[2] - '0'))
        % 256U;
    result->assign(1, static_cast<char>(value));
    m_location += 4;
    return true;
}

// --- Byte text ---

bool isAsciiText(std::string_view bytes)
{
    for (char c : bytes) {
        // Plain char may be signed, and bytes above 127 would then be negative and pass the test
        // without the cast. Empty text counts as ASCII.
        if (static_cast<unsigned char>(c) > 127)
            return false;
    }
    return true;
}

QString byteTextToString(std::string_view bytes)
{
    // The length is passed explicitly, so NUL bytes inside the text do not end it.
    return platform::macroman::toString(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

QByteArray byteTextToUtf8(std::string_view bytes)
{
    // Bytes above 127 take more than one byte in UTF-8, so scanner locations do not apply to the
    // result.
    return platform::macroman::toUtf8(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

} // namespace kestora::inspection

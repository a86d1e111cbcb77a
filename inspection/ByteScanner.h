#pragma once

// The text scanner the document parsers walk file bytes with, and the byte-text helpers.
//
// Byte text: the document scanner treats a stretch of a file as Mac OS Roman text with one
// character per byte, so positions are byte offsets. Here that text is simply the file's bytes
// (std::string_view, NUL bytes included); it is decoded to UTF-8 only where a name or a path
// leaves the parsers (byteTextToUtf8).
//
// ByteScanner rules, which every parser relies on:
// - Before each scan the characters to be skipped are passed over: by default the bytes 9-13,
//   32 and 0xCA (the Mac OS Roman no-break space); or none.
// - A scan that fails leaves the location where it was before the call (before the skip).
// - String matches ignore case for ASCII letters only; scanCharactersFromSet is exact.
// - Numbers use "." as the decimal point whatever the process locale.
// - No operation reads outside the text or loops without progress.
// Results are views into the scanned text: they live as long as that text does.
//
// One scanner per parse; not shared between threads.

#include <QByteArray>
#include <QString>

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kestora::inspection {

class MarkerIndex;

// A set of byte values.
class CharacterSet {
public:
    CharacterSet() = default;
    // The bytes of chars.
    static CharacterSet fromCharacters(std::string_view chars);
    // Bytes 9, 10, 11, 12, 13, 32 and 0xCA: the scanner's default skip set.
    static CharacterSet whitespaceAndNewlines();
    // "0" to "7".
    static CharacterSet octalDigits();

    bool contains(unsigned char byte) const { return m_bits.test(byte); }
    bool contains(char byte) const { return contains(static_cast<unsigned char>(byte)); }
    bool isEmpty() const { return m_bits.none(); }
    CharacterSet &insert(unsigned char byte);
    CharacterSet inverted() const;
    bool operator==(const CharacterSet &other) const = default;

private:
    std::bitset<256> m_bits;
};

class ByteScanner {
public:
    // At location 0, skipping white space and line breaks.
    explicit ByteScanner(std::string_view text);
    explicit ByteScanner(const char *text) : ByteScanner(std::string_view(text)) {}
    // The scanner only views its text: a temporary string would be gone before the first scan.
    explicit ByteScanner(std::string &&) = delete;

    std::string_view string() const { return m_text; }
    std::size_t scanLocation() const { return m_location; }
    // Clamped to the length of the text.
    void setScanLocation(std::size_t location);

    const CharacterSet &charactersToBeSkipped() const { return m_skip; }
    void setCharactersToBeSkipped(const CharacterSet &skip) { m_skip = skip; }
    // Skip nothing: every byte is significant.
    void setSkipsNothing() { m_skip = CharacterSet(); }

    // Answers searches for the markers it holds from an index of this scanner's text, made in
    // one pass beforehand (null: none). The index must outlive the scanner's use of it.
    void setMarkerIndex(const MarkerIndex *index) { m_index = index; }

    // The first match of s at or after from (ASCII letters without regard to case), or npos;
    // what every search of the scanner goes through. A search that comes after an earlier one
    // for the same string, from a position up to that one's answer, is answered at once, so a
    // begin marker whose end marker is missing costs one search in all, not one per marker.
    std::size_t findFrom(std::string_view s, std::size_t from) const;

    // --- Operations of the platform scanner ---

    // True when s stands at the location (ASCII letters without regard to case); moves past it.
    // An empty s never matches.
    bool scanString(std::string_view s, std::string_view *result = nullptr);
    // Takes the bytes up to the first match of s, or to the end; true when at least one byte was
    // taken. False, location unchanged, when s matches at once or nothing is left.
    bool scanUpToString(std::string_view s, std::string_view *result = nullptr);
    // The longest run of bytes of the set (exact); true when not empty.
    bool scanCharactersFromSet(const CharacterSet &set, std::string_view *result = nullptr);
    // The longest run of bytes not in the set; true when not empty.
    bool scanUpToCharactersFromSet(const CharacterSet &set, std::string_view *result = nullptr);
    // Optional sign and decimal digits; a value out of range gives the type's limit (all digits
    // consumed). False without a digit.
    bool scanInt(std::int32_t *result = nullptr);
    bool scanLongLong(std::int64_t *result = nullptr);
    // Optional sign, digits, "." fraction and exponent (an "e" without digits is not taken).
    bool scanDouble(double *result = nullptr);
    bool scanFloat(float *result = nullptr);
    // True when only characters to be skipped remain.
    bool isAtEnd() const;

    // --- PDFExtensions ---

    // Moves to just after the next occurrence of s. The result is filled only when s stands at
    // the location. On failure the location goes back when restore is true, and otherwise stays
    // at the end of the text when s does not occur. A false answer always means "not found": a
    // loop over occurrences must stop on it.
    bool scanPastString(std::string_view s, std::string_view *result = nullptr, bool restore = true);
    // The text between the next begin string and its end string. Without nesting: an empty
    // content or a missing end fails (the result may already hold the text taken); on failure
    // the location goes back when restore is true, otherwise it stays where the scan stopped.
    // With nesting: begin is found as by scanPastString, then begin and end are searched exactly
    // (case matters, nothing skipped) with depth counting; on success the location stays just
    // after the first begin string.
    bool scanAfterStringUpToString(std::string_view begin, std::string_view end, std::string_view *result,
                                   bool canNest, bool restore);
    // Answers false and changes nothing.
    bool scanStringWithinBeginningElement(std::string_view begin, std::string_view end, std::string_view *result,
                                          bool canNest, bool restore);
    // A backslash and three octal digits exactly at the location (nothing skipped first) become
    // one byte, (64*d1 + 8*d2 + d3) mod 256; the location moves on by four. False, nothing
    // changed, otherwise.
    bool scanEscapedOctal(std::string *result);

private:
    // The location after the skip set, from the current location.
    std::size_t skippedLocation() const;
    std::size_t find(std::string_view s, std::size_t from) const { return findFrom(s, from); }
    bool matchesAt(std::string_view s, std::size_t at) const;

    std::string_view m_text;
    std::size_t m_location = 0;
    CharacterSet m_skip;
    const MarkerIndex *m_index = nullptr;

    // The last searches' answers: the string searched from `from` first matched at `found` (npos:
    // none). The string is kept by value (callers may search for a temporary); longer ones are
    // not kept.
    struct Search {
        static constexpr std::size_t kLongest = 48;
        std::array<char, kLongest> bytes{};
        std::size_t length = 0;
        std::size_t from = 0;
        std::size_t found = 0;
        std::string_view string() const { return std::string_view(bytes.data(), length); }
    };
    mutable std::array<Search, 4> m_searches{};
    mutable std::size_t m_nextSearch = 0;
};

// ASCII-only case-insensitive helpers (bytes above 127 compare exactly).
bool asciiEqualsIgnoringCase(std::string_view a, std::string_view b);
// Position of the first match of needle in haystack at or after from, or npos.
std::size_t asciiFindIgnoringCase(std::string_view haystack, std::string_view needle, std::size_t from = 0);

// The length of the line end at position (CR LF, CR or LF), 0 when there is none: the three
// line ends the writers of PDF, PostScript and private data use.
std::size_t lineEndLengthAt(std::string_view text, std::size_t position);

// True when every byte is 0-127 (the "ASCII text" form: other buffers give no text).
bool isAsciiText(std::string_view bytes);

// Byte text (Mac OS Roman) decoded for names and paths that leave the parsers.
QString byteTextToString(std::string_view bytes);
QByteArray byteTextToUtf8(std::string_view bytes);

} // namespace kestora::inspection

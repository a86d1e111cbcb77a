#pragma once

// Decoders for the encoded data inside documents: ASCII85 and Flate (whole, or fed in stretches)
// for the streams and private data of PDF-based documents, base64 for XMP thumbnails; an ASCII85
// encoder; an LZW entry that decodes nothing. Bytes in and out are byte text (std::string, one
// char per byte).
//
// Text inputs (ASCII85, base64) are taken as ASCII: an input holding a byte above 127 gives empty
// data, without a message.
//
// Safe on any thread: no state is shared between threads (each thread keeps its own reusable
// zlib stream; an IncrementalInflater is used by one thread at a time).

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace DecodingExtensions {

// The most bytes a Flate stream may inflate to; a larger output is a decoding failure.
inline constexpr std::size_t kFlateOutputCeiling = std::size_t{1} << 30; // 1 GiB

// ASCII85: an optional "<~", then the text up to "~>" or the end (white space before "<~" is
// skipped; with nothing between, the whole input is decoded). White space and line breaks
// inside the data are passed over. Nullopt, with a log line, for "z" inside a group or a byte
// outside "!" to "u":
//   "ASCII85 decode failed! String contains z inside ascii85 5-tuple"
//   "ASCII85 decode failed! String contains bad character %c"
std::optional<std::string> initWithASCII85String(std::string_view text);

// The ASCII85 text of bytes ("z" for a zero group, a final group of n bytes as n + 1 digits), no
// delimiters.
std::string ascii85String(std::string_view bytes);

// Inflates zlib-format data (the FlateDecode filter). Nullopt for corrupt data, a wrong header,
// a stream that needs a preset dictionary, an output beyond outputCeiling (overCeiling, when
// given, says so) or memory that ran out. A truncated stream gives the bytes inflated before
// the input ran out; input after the stream's end is ignored. The output buffer doubles as it
// fills and never grows past the ceiling, so refusing a bomb holds at most about the ceiling.
std::optional<std::string> initWithFlateData(std::string_view data,
                                             std::size_t outputCeiling = kFlateOutputCeiling,
                                             bool *overCeiling = nullptr);

// Inflates zlib-format data fed in stretches, into one buffer that grows in place (realloc, which
// for large buffers remaps pages instead of copying them), for data that arrives in pieces too
// large to join first. It shares its inflating core with initWithFlateData, so the outcome is
// the same: corrupt data, a preset dictionary or an output beyond the ceiling fail (silently:
// the caller reports); a truncated stream keeps what was inflated; input after the stream's end
// is ignored.
class IncrementalInflater {
public:
    // What an output beyond the ceiling does: fail (the whole-data decoder's rule), or keep the
    // output up to the ceiling and take no more input (reachedCeiling says so). Memory that runs
    // out counts as the ceiling then, too.
    enum class AtCeiling { Fail, KeepOutput };

    // expectedOutput: the first capacity to reserve (0: a small default).
    explicit IncrementalInflater(std::size_t expectedOutput = 0, std::size_t outputCeiling = kFlateOutputCeiling,
                                 AtCeiling atCeiling = AtCeiling::Fail);
    ~IncrementalInflater();
    IncrementalInflater(const IncrementalInflater &) = delete;
    IncrementalInflater &operator=(const IncrementalInflater &) = delete;

    // Inflates the next stretch of input; false once the data has failed.
    bool feed(std::string_view input);

    bool failed() const { return m_failed; }
    // The zlib stream's end was reached.
    bool complete() const { return m_complete; }
    // With AtCeiling::KeepOutput: the output stopped at the ceiling (or where memory ran out);
    // what came before it is kept.
    bool reachedCeiling() const { return m_reachedCeiling; }
    // Input bytes taken so far.
    std::size_t inputTaken() const { return m_inputTaken; }
    // The bytes inflated so far; empty once the data has failed.
    std::string_view output() const;

private:
    struct State;
    State *m_state = nullptr;
    AtCeiling m_atCeiling;
    bool m_failed = false;
    bool m_complete = false;
    bool m_reachedCeiling = false;
    std::size_t m_inputTaken = 0;
};

// LZW is not decoded: always nullopt.
std::optional<std::string> initWithLZWData(std::string_view data);

// Base64: "A"-"Z", "a"-"z", "0"-"9", "+", "/"; every other byte is skipped; "=" ends the data.
// Never fails. Values left over at the end without "=" padding are decoded as if padded.
std::string initWithBase64String(std::string_view text);
std::string dataWithBase64String(std::string_view text);

} // namespace DecodingExtensions

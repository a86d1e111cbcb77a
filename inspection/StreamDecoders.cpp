#include "inspection/StreamDecoders.h"

#include "inspection/ByteScanner.h"

#include <QtGlobal>

#include <zlib.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace DecodingExtensions {

namespace {

using kestora::inspection::ByteScanner;
using kestora::inspection::isAsciiText;

constexpr std::array<std::uint64_t, 5> kAscii85Weights = {52200625, 614125, 7225, 85, 1};

// White space the ASCII85 format lets writers put anywhere in the data (PDF's white-space set).
bool isAscii85WhiteSpace(unsigned char c)
{
    return c == 0 || c == 9 || c == 10 || c == 11 || c == 12 || c == 13 || c == 32;
}

void appendBigEndian32(std::string &out, std::uint64_t value, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
        out.push_back(static_cast<char>((value >> (24 - 8 * i)) & 0xFF));
}

// One zlib stream per thread, reset for each call, so decoding many small objects does not
// allocate zlib's state and window every time.
class ThreadInflater {
public:
    ~ThreadInflater()
    {
        if (m_ready)
            inflateEnd(&m_stream);
    }
    // The stream ready for new zlib-format input; nullptr when zlib cannot be initialised.
    z_stream *fresh()
    {
        if (!m_ready) {
            m_stream = z_stream{};
            if (inflateInit(&m_stream) != Z_OK)
                return nullptr;
            m_ready = true;
        } else if (inflateReset(&m_stream) != Z_OK) {
            inflateEnd(&m_stream);
            m_ready = false;
            return nullptr;
        }
        return &m_stream;
    }

private:
    z_stream m_stream{};
    bool m_ready = false;
};

thread_local ThreadInflater t_inflater;

// First output size: enough for typical ratios of small objects without reserving the full
// window each time; the buffer then doubles.
constexpr std::size_t kFlateMinimumStart = 64 * 1024;
constexpr std::size_t kFlateWindow = 2 * 1024 * 1024;

// --- The inflating core, shared by initWithFlateData and IncrementalInflater ---

// How far one run of zlib over a stretch of input came.
enum class InflateOutcome {
    InputTaken,  // all input consumed, the stream not ended yet (more may follow, or it is cut)
    StreamEnd,   // the zlib stream's end; input after it is left alone
    Stalled,     // no progress with input and room left: zlib does not do this in practice, but the
                 // whole-data decoder has always kept what it had and the inflater has failed
    OverCeiling, // more output than the ceiling allows
    NoRoom,      // the output could not grow (no memory)
    Corrupt,     // corrupt data, a wrong header or a preset dictionary
};

// The buffer may grow to one byte past the ceiling: that byte is how an over-long stream is
// told from one that ends exactly at it.
std::size_t outputLimit(std::size_t outputCeiling)
{
    return outputCeiling == SIZE_MAX ? SIZE_MAX : outputCeiling + 1;
}

// The next capacity of an output buffer: first, then doubling, then the limit itself.
std::size_t grownCapacity(std::size_t capacity, std::size_t first, std::size_t limit)
{
    if (capacity == 0)
        return std::min(std::max<std::size_t>(first, 1), limit);
    return capacity > limit / 2 ? limit : capacity * 2;
}

// Runs zlib over input, asking output for room as it fills. Output provides
//   char *room(std::size_t &length): free space after what was produced, grown when there is
//       none; nullptr when it cannot grow;
//   void produced(std::size_t n): n more bytes were written into the room;
//   std::size_t size(): the bytes produced so far.
// zlib counts in 32-bit units, so larger input and room are handed over in parts.
template <typename Output>
InflateOutcome inflateInto(z_stream &stream, std::string_view input, std::size_t outputCeiling, Output &output)
{
    stream.avail_in = 0;
    for (;;) {
        if (stream.avail_in == 0 && !input.empty()) {
            const std::size_t piece = std::min<std::size_t>(input.size(), UINT_MAX);
            stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(input.data()));
            stream.avail_in = static_cast<uInt>(piece);
            input.remove_prefix(piece);
        }
        std::size_t length = 0;
        char *room = output.room(length);
        if (!room)
            return output.size() >= outputLimit(outputCeiling) ? InflateOutcome::OverCeiling : InflateOutcome::NoRoom;
        const std::size_t space = std::min<std::size_t>(length, UINT_MAX);
        stream.next_out = reinterpret_cast<Bytef *>(room);
        stream.avail_out = static_cast<uInt>(space);
        const int rc = inflate(&stream, Z_SYNC_FLUSH);
        output.produced(space - stream.avail_out);
        if (output.size() > outputCeiling)
            return InflateOutcome::OverCeiling;
        switch (rc) {
        case Z_OK:
            continue;
        case Z_STREAM_END:
            return InflateOutcome::StreamEnd;
        case Z_BUF_ERROR:
            // No progress: either the room ran out (more follows) or the input did.
            if (stream.avail_out == 0 || (stream.avail_in == 0 && !input.empty()))
                continue;
            return stream.avail_in == 0 ? InflateOutcome::InputTaken : InflateOutcome::Stalled;
        default:
            return InflateOutcome::Corrupt;
        }
    }
}

// Output into a std::string that doubles as it fills (the whole-data decoder's result).
class StringOutput {
public:
    StringOutput(std::size_t first, std::size_t limit) : m_first(first), m_limit(limit) {}

    char *room(std::size_t &length)
    {
        if (m_produced == m_out.size()) {
            if (m_out.size() >= m_limit)
                return nullptr;
            m_out.resize(grownCapacity(m_out.size(), m_first, m_limit));
        }
        length = m_out.size() - m_produced;
        return m_out.data() + m_produced;
    }
    void produced(std::size_t n) { m_produced += n; }
    std::size_t size() const { return m_produced; }
    std::string take()
    {
        m_out.resize(m_produced);
        return std::move(m_out);
    }

private:
    std::string m_out;
    std::size_t m_produced = 0;
    std::size_t m_first;
    std::size_t m_limit;
};

// Output into a buffer grown with realloc, which moves the pages of a large block without
// copying them (mremap): private data of hundreds of megabytes is held once, not twice.
class ReallocOutput {
public:
    ReallocOutput(std::size_t first, std::size_t limit) : m_first(first), m_limit(limit) {}
    ~ReallocOutput() { std::free(m_buffer); }
    ReallocOutput(const ReallocOutput &) = delete;
    ReallocOutput &operator=(const ReallocOutput &) = delete;

    char *room(std::size_t &length)
    {
        if (m_size == m_capacity) {
            if (m_capacity >= m_limit)
                return nullptr;
            const std::size_t wanted = grownCapacity(m_capacity, m_first, m_limit);
            char *grown = static_cast<char *>(std::realloc(m_buffer, wanted));
            if (!grown)
                return nullptr;
            m_buffer = grown;
            m_capacity = wanted;
        }
        length = m_capacity - m_size;
        return m_buffer + m_size;
    }
    void produced(std::size_t n) { m_size += n; }
    std::size_t size() const { return m_size; }
    // Drops what lies beyond length (output past a ceiling).
    void truncate(std::size_t length) { m_size = std::min(m_size, length); }
    std::string_view view() const { return m_buffer ? std::string_view(m_buffer, m_size) : std::string_view(); }
    // A failed inflation keeps no partial text.
    void discard()
    {
        std::free(m_buffer);
        m_buffer = nullptr;
        m_size = 0;
        m_capacity = 0;
    }

private:
    char *m_buffer = nullptr;
    std::size_t m_size = 0;
    std::size_t m_capacity = 0;
    std::size_t m_first;
    std::size_t m_limit;
};

// The first capacity of an IncrementalInflater when the caller has no idea of the size.
constexpr std::size_t kInflateMinimumCapacity = 64 * 1024;

std::optional<std::string> ascii85Decoded(std::string_view text);

} // namespace

// --- IncrementalInflater ---

struct IncrementalInflater::State {
    State(std::size_t first, std::size_t ceiling) : output(first, outputLimit(ceiling)), outputCeiling(ceiling) {}

    z_stream stream{};
    bool streamReady = false;
    ReallocOutput output;
    std::size_t outputCeiling;
};

IncrementalInflater::IncrementalInflater(std::size_t expectedOutput, std::size_t outputCeiling, AtCeiling atCeiling)
    : m_atCeiling(atCeiling)
{
    const std::size_t first = std::clamp<std::size_t>(expectedOutput, kInflateMinimumCapacity,
                                                      std::max(outputCeiling, kInflateMinimumCapacity));
    m_state = new (std::nothrow) State(first, outputCeiling);
    if (m_state && inflateInit(&m_state->stream) == Z_OK)
        m_state->streamReady = true;
    else
        m_failed = true;
}

IncrementalInflater::~IncrementalInflater()
{
    if (m_state && m_state->streamReady)
        inflateEnd(&m_state->stream);
    delete m_state;
}

std::string_view IncrementalInflater::output() const
{
    return m_failed || !m_state ? std::string_view() : m_state->output.view();
}

bool IncrementalInflater::feed(std::string_view input)
{
    if (m_failed)
        return false;
    if (m_complete || input.empty())
        return true;
    const std::size_t before = m_state->stream.total_in;
    const InflateOutcome outcome = inflateInto(m_state->stream, input, m_state->outputCeiling, m_state->output);
    m_inputTaken += static_cast<std::size_t>(m_state->stream.total_in - before);
    switch (outcome) {
    case InflateOutcome::InputTaken:
        return true;
    case InflateOutcome::StreamEnd:
        m_complete = true;
        return true;
    case InflateOutcome::OverCeiling:
    case InflateOutcome::NoRoom:
        if (m_atCeiling == AtCeiling::KeepOutput) {
            m_state->output.truncate(m_state->outputCeiling);
            m_reachedCeiling = true;
            m_complete = true;
            return true;
        }
        break;
    case InflateOutcome::Stalled: // zlib cannot go on with this input, so later input cannot help
    case InflateOutcome::Corrupt:
        break;
    }
    m_failed = true;
    m_state->output.discard();
    return false;
}

std::optional<std::string> initWithASCII85String(std::string_view text)
{
    try {
        return ascii85Decoded(text);
    } catch (const std::bad_alloc &) {
        qWarning("ASCII85 decode failed! Not enough memory");
        return std::nullopt;
    }
}

namespace {

std::optional<std::string> ascii85Decoded(std::string_view text)
{
    if (!isAsciiText(text))
        return std::string();
    std::string_view encoded = text;
    ByteScanner scanner(text);
    scanner.scanString("<~");
    std::string_view body;
    if (scanner.scanUpToString("~>", &body) && !body.empty())
        encoded = body;

    std::string out;
    out.reserve(encoded.size() / 5 * 4 + 4);
    std::uint64_t value = 0;
    std::size_t count = 0;
    for (char ch : encoded) {
        const auto c = static_cast<unsigned char>(ch);
        if (isAscii85WhiteSpace(c))
            continue;
        if (c == 'z') {
            if (count > 0) {
                qWarning("ASCII85 decode failed! String contains z inside ascii85 5-tuple");
                return std::nullopt;
            }
            out.append(4, '\0');
            continue;
        }
        if (c < '!' || c > 'u') {
            qWarning("ASCII85 decode failed! String contains bad character %c", c);
            return std::nullopt;
        }
        value += std::uint64_t(c - '!') * kAscii85Weights[count];
        if (++count == 5) {
            appendBigEndian32(out, value, 4);
            value = 0;
            count = 0;
        }
    }
    if (count >= 2) {
        value += kAscii85Weights[count - 1];
        appendBigEndian32(out, value, count - 1);
    }
    return out;
}

} // namespace

std::string ascii85String(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size() / 4 * 5 + 5);
    std::size_t i = 0;
    for (; i + 4 <= bytes.size(); i += 4) {
        std::uint32_t value = 0;
        for (std::size_t k = 0; k < 4; ++k)
            value = (value << 8) | static_cast<unsigned char>(bytes[i + k]);
        if (value == 0) {
            out.push_back('z');
            continue;
        }
        char digits[5];
        for (int k = 4; k >= 0; --k) {
            digits[k] = static_cast<char>(value % 85 + 33);
            value /= 85;
        }
        out.append(digits, 5);
    }
    const std::size_t tail = bytes.size() - i;
    if (tail > 0) {
        std::uint32_t value = 0;
        for (std::size_t k = 0; k < 4; ++k)
            value = (value << 8) | (k < tail ? static_cast<unsigned char>(bytes[i + k]) : 0U);
        char digits[5];
        for (int k = 4; k >= 0; --k) {
            digits[k] = static_cast<char>(value % 85 + 33);
            value /= 85;
        }
        out.append(digits, tail + 1);
    }
    return out;
}

std::optional<std::string> initWithFlateData(std::string_view data, std::size_t outputCeiling, bool *overCeiling)
{
    if (overCeiling)
        *overCeiling = false;
    z_stream *stream = t_inflater.fresh();
    if (!stream)
        return std::nullopt;
    const std::size_t first = std::min(
        data.size() <= kFlateWindow / 4 ? std::max(kFlateMinimumStart, data.size() * 4) : kFlateWindow,
        outputLimit(outputCeiling));
    // Memory that runs out is a decoding failure like any other, never the end of the program.
    try {
        StringOutput output(first, outputLimit(outputCeiling));
        switch (inflateInto(*stream, data, outputCeiling, output)) {
        case InflateOutcome::InputTaken: // a truncated stream gives what was inflated before it ends
        case InflateOutcome::Stalled:
        case InflateOutcome::StreamEnd:
            return output.take();
        case InflateOutcome::OverCeiling:
            if (overCeiling)
                *overCeiling = true;
            qWarning("Flate decode failed! Inflated data exceeds %zu bytes", outputCeiling);
            return std::nullopt;
        case InflateOutcome::NoRoom:
        case InflateOutcome::Corrupt:
            break;
        }
    } catch (const std::bad_alloc &) {
        qWarning("Flate decode failed! Not enough memory");
    }
    return std::nullopt;
}

std::optional<std::string> initWithLZWData(std::string_view)
{
    return std::nullopt;
}

std::string initWithBase64String(std::string_view text)
{
    std::string out;
    if (text.empty() || !isAsciiText(text))
        return out;
    out.reserve(text.size() / 4 * 3 + 3);
    unsigned values[4] = {0, 0, 0, 0};
    std::size_t count = 0;
    bool padded = false;
    for (char ch : text) {
        int v;
        if (ch >= 'A' && ch <= 'Z')
            v = ch - 'A';
        else if (ch >= 'a' && ch <= 'z')
            v = ch - 'a' + 26;
        else if (ch >= '0' && ch <= '9')
            v = ch - '0' + 52;
        else if (ch == '+')
            v = 62;
        else if (ch == '/')
            v = 63;
        else if (ch == '=') {
            padded = true;
            break;
        } else
            continue;
        values[count++] = static_cast<unsigned>(v);
        if (count == 4) {
            out.push_back(static_cast<char>(((values[0] << 2) | (values[1] >> 4)) & 0xFF));
            out.push_back(static_cast<char>(((values[1] << 4) | (values[2] >> 2)) & 0xFF));
            out.push_back(static_cast<char>(((values[2] << 6) | values[3]) & 0xFF));
            count = 0;
        }
    }
    // Pending values decode the same with or without "=" padding (unpadded base64 is common and
    // would otherwise lose its last bytes). A single value holds too few bits for a byte: at "="
    // it still gives one, with its two low bits 0; without "=" it is dropped.
    if (count >= 2)
        out.push_back(static_cast<char>(((values[0] << 2) | (values[1] >> 4)) & 0xFF));
    if (count == 3)
        out.push_back(static_cast<char>(((values[1] << 4) | (values[2] >> 2)) & 0xFF));
    if (count == 1 && padded)
        out.push_back(static_cast<char>((values[0] << 2) & 0xFF));
    return out;
}

std::string dataWithBase64String(std::string_view text)
{
    return initWithBase64String(text);
}

} // namespace DecodingExtensions

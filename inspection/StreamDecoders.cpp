#include "inspection/StreamDecoders.h"

#include "inspection/ByteScanner.h"

#include <QtGlobal>

#include <zlib.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>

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

} // namespace

std::optional<std::string> initWithASCII85String(std::string_view text)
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

std::optional<std::string> initWithFlateData(std::string_view data, std::size_t outputCeiling)
{
    z_stream *stream = t_inflater.fresh();
    if (!stream)
        return std::nullopt;

    // The buffer may grow to one byte past the ceiling: that byte is how an over-long stream is
    // told from one that ends exactly at it.
    const std::size_t bufferLimit = outputCeiling == SIZE_MAX ? SIZE_MAX : outputCeiling + 1;
    std::size_t start = data.size() <= kFlateWindow / 4 ? std::max(kFlateMinimumStart, data.size() * 4) : kFlateWindow;
    start = std::min(start, bufferLimit);

    std::string out(start, '\0');
    std::size_t produced = 0;
    const auto *input = reinterpret_cast<const Bytef *>(data.data());
    std::size_t inputLeft = data.size();
    stream->next_in = const_cast<Bytef *>(input);
    stream->avail_in = 0;

    const auto overCeiling = [outputCeiling] {
        qWarning("Flate decode failed! Inflated data exceeds %zu bytes", outputCeiling);
        return std::nullopt;
    };

    for (;;) {
        if (stream->avail_in == 0 && inputLeft > 0) {
            const std::size_t piece = std::min<std::size_t>(inputLeft, UINT_MAX);
            stream->avail_in = static_cast<uInt>(piece);
            inputLeft -= piece;
        }
        if (produced == out.size()) {
            if (out.size() >= bufferLimit)
                return overCeiling();
            const std::size_t grown = out.size() > bufferLimit / 2 ? bufferLimit : std::max<std::size_t>(out.size() * 2, 1);
            out.resize(std::min(grown, bufferLimit));
        }
        const std::size_t space = std::min<std::size_t>(out.size() - produced, UINT_MAX);
        stream->next_out = reinterpret_cast<Bytef *>(out.data() + produced);
        stream->avail_out = static_cast<uInt>(space);
        const int rc = inflate(stream, Z_SYNC_FLUSH);
        produced += space - stream->avail_out;
        if (produced > outputCeiling)
            return overCeiling();
        switch (rc) {
        case Z_OK:
            continue;
        case Z_STREAM_END:
            out.resize(produced);
            return out;
        case Z_BUF_ERROR:
            // No progress: either the output space ran out (more follows) or the input ended
            // before the stream did, which gives what was inflated so far.
            if (stream->avail_out == 0 || (stream->avail_in == 0 && inputLeft > 0))
                continue;
            out.resize(produced);
            return out;
        default:
            return std::nullopt;
        }
    }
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

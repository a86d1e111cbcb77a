// ASCII85, Flate and base64 decoding: known vectors, round trips against zlib, truncated and
// hostile input, the inflate ceiling.

#include "inspection/StreamDecoders.h"

#include <QString>
#include <QtGlobal>

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <string>
#include <vector>

using namespace DecodingExtensions;
using namespace std::string_literals;

namespace {

// Collects the messages logged while it lives.
class LogCapture {
public:
    // The list is emptied before the handler goes in, so a test sees no messages of an earlier
    // capture. A second capture alive at the same time would clear and share the same list.
    LogCapture() { s_messages.clear(), m_previous = qInstallMessageHandler(&LogCapture::handle); }
    ~LogCapture() { qInstallMessageHandler(m_previous); }
    // A copy would put the previous handler back twice, the first time while the original is still
    // capturing.
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;
    const std::vector<std::string> &messages() const { return s_messages; }

private:
    static void handle(QtMsgType, const QMessageLogContext &, const QString &message)
    {
        // The message is not passed on to the previous handler, so it does not reach the test
        // output.
        s_messages.push_back(message.toStdString());
    }
    // Static because Qt takes a plain function as handler, which has no object to store into.
    static inline std::vector<std::string> s_messages;
    QtMessageHandler m_previous;
};

std::string deflateWithZlib(const std::string &bytes, int level = Z_DEFAULT_COMPRESSION)
{
    // The size goes in as the room available and comes back as the length written, hence the
    // resize below. compressBound gives enough room for incompressible input too.
    uLongf size = compressBound(static_cast<uLong>(bytes.size()));
    std::string out(size, '\0');
    EXPECT_EQ(compress2(reinterpret_cast<Bytef *>(out.data()), &size, reinterpret_cast<const Bytef *>(bytes.data()),
                        static_cast<uLong>(bytes.size()), level),
              Z_OK);
    out.resize(size);
    return out;
}

std::string randomBytes(std::size_t n, unsigned seed)
{
    // The same seed and length give the same bytes on each call, which lets a test build its
    // expected data a second time instead of keeping it.
    std::mt19937 random(seed);
    std::string bytes(n, '\0');
    for (char &c : bytes)
        c = static_cast<char>(random() & 0xFF);
    return bytes;
}

const std::string kHello = "Hello World!";
// Twelve bytes are three full groups of four, so these are exactly fifteen digits with no partial
// group. Cases that append or insert a character rely on that.
const std::string kHelloAscii85 = "87cURD]i,\"Ebo80";

} // namespace

// --- ASCII85 ---

struct Ascii85Case {
    // Becomes part of the test's name, so it may hold no blanks or punctuation.
    const char *name;
    std::string text;
    // nullopt means the text was refused; an empty string means it was accepted but gave no bytes.
    std::optional<std::string> decoded;
    const char *message; // logged text, or nullptr for none
};

class Ascii85Table : public ::testing::TestWithParam<Ascii85Case> {};

TEST_P(Ascii85Table, Decodes)
{
    const Ascii85Case &c = GetParam();
    LogCapture log;
    EXPECT_EQ(initWithASCII85String(c.text), c.decoded);
    if (c.message) {
        // Stops the test here when nothing was logged, since front() on an empty list is
        // undefined.
        ASSERT_EQ(log.messages().size(), 1u);
        EXPECT_EQ(log.messages().front(), c.message);
    } else {
        EXPECT_TRUE(log.messages().empty());
    }
}

// The over-large group is worked out as follows: u is digit 84, and five of them make 85^5 - 1 =
// 4437053124. Taking off 2^32 leaves 142085828, which is 0x08780EC4. The letter v is one past the
// last digit and is refused. Text with a non-ASCII byte gives an empty result without a message,
// unlike the refused cases.
INSTANTIATE_TEST_SUITE_P(
    Cases, Ascii85Table,
    ::testing::Values(
        Ascii85Case{"Delimited", "<~" + kHelloAscii85 + "~>", kHello, nullptr},
        Ascii85Case{"Bare", kHelloAscii85, kHello, nullptr},
        Ascii85Case{"BlanksBeforeDelimiter", " \r\n<~" + kHelloAscii85 + "~>", kHello, nullptr},
        // White space inside the data is passed over, whatever line ends the writer used.
        Ascii85Case{"LineBreakLF", "<~87cUR\nD]i,\"Ebo80~>", kHello, nullptr},
        Ascii85Case{"LineBreakCRLF", "87cUR\r\nD]i,\"E\rbo80", kHello, nullptr},
        Ascii85Case{"BlanksAndTabs", "87 cU\tRD ]i,\"Ebo 80", kHello, nullptr},
        Ascii85Case{"Z", "z", "\0\0\0\0"s, nullptr},
        Ascii85Case{"ZBetweenGroups", "87cURzD]i,\"", "Hell\0\0\0\0o Wo"s, nullptr},
        Ascii85Case{"ZInsideGroup", "!!z", std::nullopt,
                    "ASCII85 decode failed! String contains z inside ascii85 5-tuple"},
        Ascii85Case{"BadCharacter", "87cU~RD", std::nullopt, "ASCII85 decode failed! String contains bad character ~"},
        Ascii85Case{"BadCharacterV", "87cvU", std::nullopt, "ASCII85 decode failed! String contains bad character v"},
        Ascii85Case{"EmptyBlockDecodedWhole", "<~~>", std::nullopt,
                    "ASCII85 decode failed! String contains bad character ~"},
        Ascii85Case{"TrailingSingleDigitDropped", kHelloAscii85 + "8", kHello, nullptr},
        Ascii85Case{"NonAsciiGivesEmpty", "87cUR\xE9", ""s, nullptr},
        Ascii85Case{"Empty", "", ""s, nullptr},
        Ascii85Case{"OnlyWhiteSpace", " \r\n ", ""s, nullptr},
        // An over-large group keeps its low 32 bits.
        Ascii85Case{"OverlargeGroup", "uuuuu", "\x08\x78\x0E\xC4"s, nullptr}),
    [](const auto &row) { return std::string(row.param.name); });

TEST(Ascii85, EncoderKnownVectors)
{
    EXPECT_EQ(ascii85String(kHello), kHelloAscii85);
    EXPECT_EQ(ascii85String("\0\0\0\0"s), "z");
    // A final partial group is never "z".
    EXPECT_EQ(ascii85String("\0"s), "!!");
    EXPECT_EQ(ascii85String(""), "");
    // The largest value a group can hold: digits 82, 23, 54, 12 and 0 add up to 4294967295.
    EXPECT_EQ(ascii85String("\xFF\xFF\xFF\xFF"), "s8W-!");
}

TEST(Ascii85, EveryTailRoundTrips)
{
    // Tails of 1 to 3 bytes over every value of their last byte, behind random full groups.
    for (std::size_t tail = 1; tail <= 3; ++tail) {
        for (int last = 0; last < 256; ++last) {
            // Two full groups precede the tail. As the tail is below 7, last * 7 + tail gives each
            // combination its own seed.
            std::string bytes = randomBytes(8 + tail, static_cast<unsigned>(last * 7 + tail));
            bytes.back() = static_cast<char>(last);
            const std::string text = ascii85String(bytes);
            ASSERT_EQ(initWithASCII85String(text), bytes) << "tail " << tail << " last byte " << last;
        }
    }
    for (unsigned seed = 0; seed < 50; ++seed) {
        // The length runs from 1 to 97 and is never 0, because an empty block between delimiters
        // is refused by the decoder.
        const std::string bytes = randomBytes(1 + seed * 13 % 97, seed);
        ASSERT_EQ(initWithASCII85String("<~" + ascii85String(bytes) + "~>"), bytes) << "seed " << seed;
    }
}

// --- Flate ---

TEST(Flate, RoundTripsAgainstZlib)
{
    const std::vector<std::string> inputs = {
        ""s, "a"s, kHello, std::string(100000, 'x'), randomBytes(300000, 1),
        // Beyond the 2 MB window, highly compressible: the output grows several times.
        std::string(5 * 1024 * 1024 + 17, 'q')};
    for (const std::string &input : inputs) {
        // Level 0 stores the bytes uncompressed, so the stream is longer than its input; 1 and 9
        // are the fastest and the strongest compression.
        for (int level : {0, 1, 9}) {
            const auto inflated = initWithFlateData(deflateWithZlib(input, level));
            ASSERT_TRUE(inflated) << "size " << input.size() << " level " << level;
            // Compared inside EXPECT_TRUE, so a failure does not print two strings of up to 5 MB.
            EXPECT_TRUE(*inflated == input) << "size " << input.size() << " level " << level;
        }
    }
}

TEST(Flate, TruncatedStreamGivesWhatWasInflated)
{
    // The random part hardly shrinks while the run of z shrinks to very little, so half of the
    // deflated stream ends within the random part. A wrong byte there would show in the prefix
    // comparison below.
    const std::string input = randomBytes(40000, 2) + std::string(200000, 'z');
    const std::string deflated = deflateWithZlib(input);
    const auto half = initWithFlateData(std::string_view(deflated).substr(0, deflated.size() / 2));
    ASSERT_TRUE(half);
    EXPECT_GT(half->size(), 0u);
    EXPECT_LT(half->size(), input.size());
    EXPECT_EQ(*half, input.substr(0, half->size()));
    // Only the header: nothing inflated yet, but not an error.
    EXPECT_EQ(initWithFlateData(deflated.substr(0, 2)), std::string());
}

TEST(Flate, TrailingBytesAfterTheStreamAreIgnored)
{
    // A zlib stream marks its own end, so the PDF text behind it must neither be decoded nor turn
    // the result into a failure.
    EXPECT_EQ(initWithFlateData(deflateWithZlib(kHello) + "\r\nendstream\r\ngarbage"), kHello);
}

TEST(Flate, HostileInputIsAnError)
{
    // The low four bits of the first byte must be 8 for deflate. The letter n is 0x6E, so the
    // header is already refused.
    EXPECT_EQ(initWithFlateData("not zlib data at all"), std::nullopt);
    EXPECT_EQ(initWithFlateData(""), std::string()); // no input: nothing inflated
    std::string corrupt = deflateWithZlib(randomBytes(5000, 3));
    // XOR with a non-zero value is certain to change the byte, whatever the compressor wrote
    // there.
    corrupt[corrupt.size() / 2] = static_cast<char>(corrupt[corrupt.size() / 2] ^ 0x55);
    corrupt[corrupt.size() / 2 + 1] = static_cast<char>(corrupt[corrupt.size() / 2 + 1] ^ 0xAA);
    const auto damaged = initWithFlateData(corrupt);
    // Damage is either detected by zlib or caught by the checksum at the end.
    EXPECT_FALSE(damaged && *damaged == randomBytes(5000, 3));
    // Raw deflate and gzip are other formats.
    std::string gzip = "\x1F\x8B\x08\x00\x00\x00\x00\x00\x00\x03"s;
    // The first byte, 0x1F, fails the zlib header check in the same way as plain text does.
    EXPECT_EQ(initWithFlateData(gzip), std::nullopt);
}

TEST(Flate, PresetDictionaryCannotBeInflated)
{
    z_stream stream{};
    ASSERT_EQ(deflateInit(&stream, Z_DEFAULT_COMPRESSION), Z_OK);
    const std::string dictionary = "Helvetica Times-Roman";
    // The dictionary has to be set before the first deflate call. The stream header then says that
    // one is needed, and initWithFlateData has no parameter through which to receive it.
    ASSERT_EQ(deflateSetDictionary(&stream, reinterpret_cast<const Bytef *>(dictionary.data()),
                                   static_cast<uInt>(dictionary.size())),
              Z_OK);
    std::string input = "Helvetica Helvetica Times-Roman";
    std::string out(256, '\0');
    stream.next_in = reinterpret_cast<Bytef *>(input.data());
    stream.avail_in = static_cast<uInt>(input.size());
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    // One call with Z_FINISH is enough because 256 bytes hold the whole output; any other result
    // would mean an incomplete stream.
    ASSERT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    EXPECT_EQ(initWithFlateData(out), std::nullopt);
}

TEST(Flate, OutputCeilingIsADecodingFailure)
{
    static_assert(kFlateOutputCeiling >= (std::size_t{1} << 30));
    const std::string input(100000, 'b');
    const std::string bomb = deflateWithZlib(input, 9);
    LogCapture log;
    // One byte below the real size is enough to fail, and the output so far is not handed back,
    // unlike for a truncated stream.
    EXPECT_EQ(initWithFlateData(bomb, 99999), std::nullopt);
    ASSERT_EQ(log.messages().size(), 1u);
    // The message must name the ceiling that was in force, not the default one.
    EXPECT_NE(log.messages().front().find("99999"), std::string::npos);
    // Exactly at the ceiling is still fine, and so is a ceiling smaller than the first buffer.
    EXPECT_EQ(initWithFlateData(bomb, 100000), input);
    EXPECT_EQ(initWithFlateData(deflateWithZlib("abc"), 3), "abc");
    EXPECT_EQ(initWithFlateData(deflateWithZlib("abcd"), 3), std::nullopt);
    // A ceiling of 0 still admits a stream that inflates to nothing, since the limit is passed
    // only by a byte beyond it.
    EXPECT_EQ(initWithFlateData(deflateWithZlib(""), 0), std::string());
}

TEST(Flate, ReusedStreamDoesNotCarryStateBetweenCalls)
{
    // A failed or truncated call leaves the per-thread stream mid-way; the next must start clean.
    const std::string deflated = deflateWithZlib(std::string(50000, 'k'));
    // The order of these four calls is the test: a cut-off stream, then a refused one, then a
    // short and a long stream that must both come out whole.
    EXPECT_TRUE(initWithFlateData(deflated.substr(0, deflated.size() / 3)));
    EXPECT_EQ(initWithFlateData("bad"), std::nullopt);
    EXPECT_EQ(initWithFlateData(deflateWithZlib(kHello)), kHello);
    EXPECT_EQ(initWithFlateData(deflated), std::string(50000, 'k'));
}

TEST(LZW, NeverDecodes)
{
    EXPECT_EQ(initWithLZWData("\x80\x0B\x60\x50\x22\x0C\x0C\x85\x01"), std::nullopt);
    // Empty input is a failure here too, whereas the Flate decoder answers it with an empty
    // string.
    EXPECT_EQ(initWithLZWData(""), std::nullopt);
}

// --- Base64 ---

struct Base64Case {
    const char *name;
    std::string text;
    // There is no separate failure value: input that cannot be decoded gives an empty string, just
    // as empty input does.
    std::string decoded;
};

class Base64Table : public ::testing::TestWithParam<Base64Case> {};

TEST_P(Base64Table, Decodes)
{
    EXPECT_EQ(initWithBase64String(GetParam().text), GetParam().decoded);
    // Both entry points must give the same answer for each case.
    EXPECT_EQ(dataWithBase64String(GetParam().text), GetParam().decoded);
}

// A single value left over counts only when padding follows. In "SGVsbG8hS=" the S is 18, and its
// six bits followed by two zero bits make 72, the letter H; without the "=" it is dropped. The
// first padding ends the data, so a second block behind it is ignored. One non-ASCII byte empties
// the whole result, even though the four characters before it are valid.
INSTANTIATE_TEST_SUITE_P(Cases, Base64Table,
                         ::testing::Values(Base64Case{"Padded", "SGVsbG8=", "Hello"},
                                           // Unpadded data keeps its last bytes.
                                           Base64Case{"Unpadded", "SGVsbG8", "Hello"},
                                           Base64Case{"UnpaddedOneByte", "SGVsbG8hIQ", "Hello!!"},
                                           Base64Case{"LineBreaks", "SGVs\nbG8=", "Hello"},
                                           Base64Case{"CRLFAndBlanks", "SG Vs\r\nbG8=", "Hello"},
                                           Base64Case{"StopsAtPadding", "SGk=SGVsbG8=", "Hi"},
                                           Base64Case{"LeadingPadding", "=SGVsbG8=", ""},
                                           Base64Case{"Empty", "", ""},
                                           Base64Case{"SingleValueAtPadding", "SGVsbG8hS=", "Hello!H"},
                                           Base64Case{"SingleValueUnpaddedDropped", "SGVsbG8hS", "Hello!"},
                                           Base64Case{"AllValues", "+/+/", "\xFB\xFF\xBF"},
                                           Base64Case{"NonAscii", "SGVs\xC3\xA9" "bG8=", ""}),
                         [](const auto &row) { return std::string(row.param.name); });

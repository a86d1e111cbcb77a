/*
 * Turns XMP value texts into numbers, booleans, URLs and file paths with hand-written scans,
 * std::from_chars and Qt. The number and boolean functions have no failure result, so unreadable
 * text becomes 0 or false. The two URL functions can be chained: xmpURL vets a text and builds the
 * QUrl, xmpFilePathFromURL extracts its decoded path, and either answers nullopt on failure.
 */
#include "inspection/XmpConversions.h"

#include <QStringDecoder>

#include <charconv>
#include <limits>

namespace kestora::inspection::xmp {

namespace {

// Spelled out because std::isspace consults the C locale.
bool isCSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Leading white space, then an optional sign, as strtol and strtod take them; true for "-".
bool skipSpaceAndSign(std::string_view text, std::size_t &p)
{
    while (p < text.size() && isCSpace(text[p]))
        ++p;
    if (p < text.size() && (text[p] == '+' || text[p] == '-'))
        return text[p++] == '-';
    return false;
}

} // namespace

std::int32_t xmpInt(std::string_view text)
{
    std::size_t p = 0;
    const bool negative = skipSpaceAndSign(text, p);
    std::int64_t value = 0;
    // 2147483648, one above the int maximum: the magnitude of the int minimum, so "-2147483648"
    // converts exactly.
    constexpr std::int64_t limit = std::int64_t(std::numeric_limits<std::int32_t>::max()) + 1;
    for (; p < text.size() && text[p] >= '0' && text[p] <= '9'; ++p) {
        // Further digits are skipped once the limit is reached, which keeps value far inside 64
        // bits: "99999999999" stops at 9999999999 and is clamped to 2147483647.
        if (value < limit)
            value = value * 10 + (text[p] - '0');
    }
    if (value > limit)
        value = limit;
    if (negative)
        return static_cast<std::int32_t>(-value);
    return static_cast<std::int32_t>(value >= limit ? limit - 1 : value);
}

float xmpFloat(std::string_view text)
{
    std::size_t p = 0;
    const bool negative = skipSpaceAndSign(text, p);
    const std::string_view rest = text.substr(p);
    double value = 0.0;
    std::from_chars_result parsed{};
    char exponentMark = 'e';
    if (rest.size() > 2 && rest[0] == '0' && (rest[1] == 'x' || rest[1] == 'X')) {
        // from_chars takes no "0x" prefix, so parsing starts behind it. The exponent mark becomes
        // p because e is a hexadecimal digit.
        parsed = std::from_chars(rest.data() + 2, rest.data() + rest.size(), value, std::chars_format::hex);
        exponentMark = 'p';
        if (parsed.ec == std::errc::invalid_argument) {
            // "0x" without hexadecimal digits reads as the number 0 followed by text.
            value = 0.0;
            parsed.ec = std::errc();
        }
    } else {
        parsed = std::from_chars(rest.data(), rest.data() + rest.size(), value, std::chars_format::general);
    }
    if (parsed.ec == std::errc::invalid_argument)
        return 0.0f;
    if (parsed.ec == std::errc::result_out_of_range) {
        // from_chars leaves value unchanged when out of range, so the sign of the exponent picks
        // the result: "1e-400" gives 0, "1e400" infinity.
        const std::string_view number(rest.data(), static_cast<std::size_t>(parsed.ptr - rest.data()));
        const std::size_t e = number.find_last_of(exponentMark == 'p' ? "pP" : "eE");
        const bool tiny = e != std::string_view::npos && e + 1 < number.size() && number[e + 1] == '-';
        value = tiny ? 0.0 : std::numeric_limits<double>::infinity();
    }
    if (negative)
        value = -value;
    // Narrowing a double outside the float range is undefined, so "1e39" becomes infinity here.
    // NaN fails both comparisons and reaches the cast.
    constexpr double maxFloat = std::numeric_limits<float>::max();
    if (value > maxFloat)
        return std::numeric_limits<float>::infinity();
    if (value < -maxFloat)
        return -std::numeric_limits<float>::infinity();
    return static_cast<float>(value);
}

bool xmpBool(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toLower() == QLatin1String("true");
}

std::optional<QUrl> xmpURL(std::string_view text)
{
    if (text.empty())
        return std::nullopt;
    static constexpr std::string_view kRefused = "\"<>\\^`{|}";
    const auto isHex = [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c <= 0x20 || c >= 0x7F || kRefused.find(static_cast<char>(c)) != std::string_view::npos)
            return std::nullopt;
        // Two hexadecimal digits have to follow: "a%4" and "a%zz" are refused, "a%41" passes.
        if (c == '%' && (i + 2 >= text.size() || !isHex(text[i + 1]) || !isHex(text[i + 2])))
            return std::nullopt;
    }
    // Only ASCII is left at this point, so fromLatin1 loses nothing.
    const QUrl url(QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())), QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

std::optional<QString> xmpFilePathFromURL(const QUrl &url)
{
    if (!url.isValid() || !(url.scheme().isEmpty() || url.scheme() == QLatin1String("file")))
        return std::nullopt;
    // The fully encoded path is ASCII; decoding it to bytes first lets the UTF-8 check below see
    // "%FF" as an error.
    const QByteArray decoded = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    if (decoded.isEmpty())
        return std::nullopt;
    // Stateless makes a sequence cut off at the end count as an error.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString path = utf8.decode(decoded);
    if (utf8.hasError())
        return std::nullopt;
    return path;
}

} // namespace kestora::inspection::xmp

#pragma once

// Conversions of XMP value texts (the toolkit hands every simple value over as UTF-8 text), with
// the rules of the C library's atoi and atof but independent of the process locale: Qt sets the
// user's locale at start-up, and under a German one the C library reads "612.5" as 612.

#include <QString>
#include <QUrl>

#include <cstdint>
#include <optional>
#include <string_view>

namespace kestora::inspection::xmp {

// atoi: leading white space, optional sign, decimal digits up to the first other character; 0
// without digits; clamped to the int range.
std::int32_t xmpInt(std::string_view text);
// atof narrowed to float: leading white space, then the longest decimal (or hexadecimal,
// "inf", "nan") number; 0 without one.
float xmpFloat(std::string_view text);
// Lower-cased text equals "true".
bool xmpBool(std::string_view text);
// The URL of a stRef:lastURL text, with the rules of a strict URL parser: nullopt for spaces,
// characters such as " < > \ ^ ` { | }, non-ASCII bytes, a bad percent escape, or a text that
// does not form a URL.
std::optional<QUrl> xmpURL(std::string_view text);
// The percent-decoded path of a file or relative URL; nullopt for other schemes, an empty path
// or a path that is not UTF-8 once decoded.
std::optional<QString> xmpFilePathFromURL(const QUrl &url);

} // namespace kestora::inspection::xmp

// The text helpers that turn what the parsers find into names and paths.

#include "inspection/PostScriptScanner.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

struct TextCase {
    const char *label;
    // Owns its bytes, so results can be compared with it directly as std::string.
    std::string input;
    std::string expected;
};

TEST(UnescapePostScriptString, TranslatesOnlyThreeDigitOctalAndParenthesesAndBackslash)
{
    // The C++ literals double each backslash, so "\\1234" is the text \1234. Its first three
    // digits are octal 123, which is 83 or 'S', and the 4 stays as text. Octal 777 is 511, and 511
    // modulo 256 is 255, hence "\xFF". Escapes outside the handled forms keep their backslash.
    const TextCase cases[] = {
        {"octal parentheses", "\\050Logo\\051", "(Logo)"},
        {"double backslash", "Art\\\\Logo", "Art\\Logo"},
        {"escaped parentheses", "\\(a\\)", "(a)"},
        {"newline escape kept", "a\\nb", "a\\nb"},
        {"four digits: three taken", "\\1234", "S4"},
        {"octal modulo 256", "\\777", "\xFF"},
        {"eight is no octal", "\\8", "\\8"},
        {"two digits kept", "x\\12", "x\\12"},
        {"trailing lone backslash", "abc\\", "abc\\"},
        {"backslash before line end kept", "a\\\rb", "a\\\rb"},
        {"white space kept", "  My (old) file.tif ", "  My (old) file.tif "},
        {"empty", "", ""},
    };
    for (const TextCase &c : cases)
        EXPECT_EQ(VDQNUnescapePostScriptString(c.input), c.expected) << c.label;
}

TEST(UnescapeXMLEntities, ReplacesEachEntityOnceInOrder)
{
    // The ampersand entity has to be replaced last. "&amp;lt;" then becomes "&lt;" and stays so;
    // replacing it first would let the new "&lt;" turn into "<", decoding the text twice.
    const TextCase cases[] = {
        {"escaped entity decoded once", "Tom &amp;amp; Jerry", "Tom &amp; Jerry"},
        {"amp then lt stays", "&amp;lt;", "&lt;"},
        {"any case", "&LT;b&Gt;", "<b>"},
        {"all five", "&lt;&gt;&apos;&quot;&amp;", "<>'\"&"},
        {"numeric references untouched", "&#38;&#x26;", "&#38;&#x26;"},
        {"incomplete entity untouched", "a &amp b &lt", "a &amp b &lt"},
    };
    for (const TextCase &c : cases)
        EXPECT_EQ(VDQNUnescapeXMLEntities(c.input), std::optional<std::string>(c.expected)) << c.label;
    // A missing value passes through as missing and does not become an empty string.
    EXPECT_EQ(VDQNUnescapeXMLEntities(std::nullopt), std::nullopt);
}

TEST(POSIXPathFromHFSPath, MapsVolumesFoldersAndParents)
{
    // The first part names the volume, and each extra colon climbs one folder: in
    // "Work:a:b::c.tif" the double colon leaves b, giving /Volumes/Work/a/c.tif. A leading colon
    // makes the path relative. Slashes inside a name become colons, since a slash separates
    // folders in the result. Text that starts with "/" or has no colon comes back unchanged.
    const TextCase cases[] = {
        {"volume and folders", "Macintosh HD:Art:logo.eps", "/Volumes/Macintosh HD/Art/logo.eps"},
        {"slash inside a name", "Work:A/B:c.tif", "/Volumes/Work/A:B/c.tif"},
        {"trailing colon", "Work:Art:", "/Volumes/Work/Art"},
        {"volume only", "Work:", "/Volumes/Work"},
        {"double colon goes up", "Work:a:b::c.tif", "/Volumes/Work/a/c.tif"},
        {"never above the volume", "Work:::c.tif", "/Volumes/Work/c.tif"},
        {"relative", ":Links:c.tif", "Links/c.tif"},
        {"relative parent", "::c.tif", "../c.tif"},
        {"posix unchanged", "/Users/me/a:b.tif", "/Users/me/a:b.tif"},
        {"bare name unchanged", "logo.tif", "logo.tif"},
        {"inner white space kept", "Work:My (old) file.tif", "/Volumes/Work/My (old) file.tif"},
    };
    for (const TextCase &c : cases)
        EXPECT_EQ(VDQNPOSIXPathFromHFSPath(c.input), std::optional<std::string>(c.expected)) << c.label;
    // Neither input names a file, so the result is no path at all, which is not the same as an
    // empty one.
    EXPECT_EQ(VDQNPOSIXPathFromHFSPath(""), std::nullopt);
    EXPECT_EQ(VDQNPOSIXPathFromHFSPath(":"), std::nullopt);
    EXPECT_TRUE(VDQNReturnYes());
}

} // namespace

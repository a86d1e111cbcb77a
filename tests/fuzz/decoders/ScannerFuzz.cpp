// Drives the byte scanner with operations chosen by the input over text taken from the input:
// no operation may read outside the text, leave the location beyond it, or loop without end.

#include "inspection/ByteScanner.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

using kestora::inspection::ByteScanner;
using kestora::inspection::CharacterSet;

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

// The result must be a view into the scanned text.
void checkInside(std::string_view text, std::string_view result)
{
    if (result.empty())
        return;
    check(result.data() >= text.data() && result.data() + result.size() <= text.data() + text.size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Layout: one byte of program length n, n operation bytes, one byte of marker length m, m
    // marker bytes, then the text.
    std::string_view input(reinterpret_cast<const char *>(data), size);
    if (input.empty())
        return 0;
    const std::size_t programLength = std::min<std::size_t>(static_cast<unsigned char>(input[0]), input.size() - 1);
    const std::string_view program = input.substr(1, programLength);
    input.remove_prefix(1 + programLength);
    std::string_view marker;
    if (!input.empty()) {
        const std::size_t markerLength = std::min<std::size_t>(static_cast<unsigned char>(input[0]) % 16, input.size() - 1);
        marker = input.substr(1, markerLength);
        input.remove_prefix(1 + markerLength);
    }
    const std::string text(input);
    ByteScanner scanner(text);
    const std::string_view view = scanner.string();
    for (char op : program) {
        std::string_view result;
        const auto code = static_cast<unsigned char>(op);
        switch (code % 14) {
        case 0: scanner.scanString(marker, &result); break;
        case 1: scanner.scanUpToString(marker, &result); break;
        case 2: scanner.scanPastString(marker, &result, code & 0x80); break;
        case 3: scanner.scanAfterStringUpToString(marker.substr(0, marker.size() / 2), marker.substr(marker.size() / 2),
                                                  &result, code & 0x40, code & 0x80);
            break;
        case 4: scanner.scanInt(nullptr); break;
        case 5: scanner.scanLongLong(nullptr); break;
        case 6: scanner.scanFloat(nullptr); break;
        case 7: {
            std::string byte;
            if (scanner.scanEscapedOctal(&byte))
                check(byte.size() == 1);
            break;
        }
        case 8: scanner.scanCharactersFromSet(CharacterSet::fromCharacters(marker), &result); break;
        case 9: scanner.scanUpToCharactersFromSet(CharacterSet::fromCharacters(marker), &result); break;
        case 10: scanner.setSkipsNothing(); break;
        case 11: scanner.setCharactersToBeSkipped(CharacterSet::whitespaceAndNewlines()); break;
        case 12: scanner.setScanLocation(code * 37u); break;
        default: (void)scanner.isAtEnd(); break;
        }
        checkInside(view, result);
        check(scanner.scanLocation() <= view.size());
    }
    return 0;
}

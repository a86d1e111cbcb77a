// Every input goes through the whole PostScript scan and through each parser on its own: none may
// crash, hang or read outside its text; every parser leaves its scanner at the end, every name
// found is a real one, and the text helpers give nothing out of nothing.

#include "inspection/ByteScanner.h"
#include "inspection/ByteSource.h"
#include "inspection/PostScriptScanner.h"
#include "inspection/VDDocumentScanner.h"
#include "tests/fuzz/FuzzScanSupport.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

using namespace kestora::inspection;

// No font look-ups and no activation: the scan alone is exercised.
const bool g_setUp = kestora::fuzz::installScanOnlyServices(QStringLiteral("kestora-fuzz-postscript.ini"));

using kestora::fuzz::check;
using kestora::fuzz::checkLists;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    (void)g_setUp;
    const std::string_view input(reinterpret_cast<const char *>(data), size);

    {
        ScanLists lists;
        const MemoryByteSource source{std::string(input)};
        VDQNScanPostScriptDocument(nullptr, source, lists);
        checkLists(lists);
    }
    {
        ScanLists lists;
        check(VDQNScanDSCComments(nullptr, input, lists.fonts, lists.placed, input));
        ByteScanner scanner(input);
        for (const std::int32_t version : {-128, 12}) {
            VDQNScanLegacyFonts(nullptr, version, scanner, lists.fonts);
            check(scanner.scanLocation() == input.size());
        }
        for (const std::string_view marker : {kPlaceBeginMarker, kRasterBeginMarker}) {
            VDQNScanPlacedImages(nullptr, scanner, marker, lists.placed, lists.embedded, size / 2);
            check(scanner.scanLocation() == input.size());
        }
        checkLists(lists);
    }

    const std::string unescaped = VDQNUnescapePostScriptString(input);
    check(unescaped.size() <= input.size());
    const std::optional<std::string> xml = VDQNUnescapeXMLEntities(input);
    check(xml && xml->size() <= input.size());
    const std::optional<std::string> path = VDQNPOSIXPathFromHFSPath(input);
    check(input.empty() ? !path : (!path || !path->empty()));
    return 0;
}

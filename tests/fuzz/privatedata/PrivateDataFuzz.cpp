// Every input goes through the whole PDF-based Illustrator scan and through the text-document
// helpers on their own: none may crash, hang or read outside its text; every name found is a
// real one; the inflater agrees with the Flate decoder however its input is cut.

#include "inspection/ByteSource.h"
#include "inspection/PrivateDataScanner.h"
#include "inspection/StreamDecoders.h"
#include "inspection/VDDocumentScanner.h"
#include "tests/fuzz/FuzzScanSupport.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

using namespace kestora::inspection;

// No font look-ups and no activation: the scan alone is exercised.
const bool g_setUp = kestora::fuzz::installScanOnlyServices(QStringLiteral("kestora-fuzz-privatedata.ini"));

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
        const PrivateDataScanReport report = scanPrivateData(nullptr, source, lists);
        check(report.turns.size() <= report.objectCount);
        for (const PrivateDataTurn &turn : report.turns)
            check(turn.firstObject <= turn.lastObject && turn.lastObject < report.objectCount);
        checkLists(lists);
    }
    {
        ScanLists lists;
        addTextDocumentFonts(nullptr, input, lists.fonts);
        checkLists(lists);
        const std::optional<std::vector<std::string>> names = textDocumentFontSet(input);
        check(!names || names->size() <= size);
        check(removeLineEndPercents(input).size() <= size);
        check(removeZeroBytes(input).size() <= size);
        const std::optional<std::size_t> start = findTextDocumentStart(input);
        check(!start || *start <= size);
        const std::optional<std::size_t> end = findEndStreamLineEnd(input);
        check(!end || *end < size);
        const std::optional<std::string> decoded = VDQNDecodeAI11TextDocument(input);
        check(!decoded || !decoded->empty());
    }
    {
        const std::optional<std::string> whole = DecodingExtensions::initWithFlateData(input, 1 << 24);
        DecodingExtensions::IncrementalInflater inflater(0, 1 << 24);
        inflater.feed(input.substr(0, size / 3));
        inflater.feed(input.substr(size / 3));
        check(inflater.failed() == !whole);
        check(inflater.output() == whole.value_or(std::string()));
    }
    return 0;
}

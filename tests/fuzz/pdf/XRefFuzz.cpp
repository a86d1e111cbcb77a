// The cross-reference reader and the object reading over arbitrary bytes: no crash, no read
// outside the source, no endless "/Prev" chain.
#include "inspection/ByteSource.h"
#include "inspection/PDFCrossReference.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

using namespace kestora::inspection;

// Follows a PDF from its start offset, or 0 when none is found, through the table records to the
// text and stream content of single objects. Each stage works on what the previous one returned,
// so a bad range aborts before it is used.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const MemoryByteSource source(std::string(reinterpret_cast<const char *>(data), size));
    const std::uint64_t start = pdfStartXRefOffset(source).value_or(0);
    std::int32_t version = 0;
    const std::vector<KSPDFObjectInfo> records = VDQNReadPDFXRefTable(source, start, &version);
    std::size_t read = 0;
    for (const KSPDFObjectInfo &record : records) {
        if (record.locationInFile() >= size || record.lengthInFile() > kPDFObjectLengthCap)
            std::abort();
        // The count comes after the range check, so a 65th record is still checked but its object
        // is not read.
        if (++read > 64)
            break;
        const std::optional<std::string> text = VDQNReadPDFObjectText(source, record);
        if (const std::optional<std::string_view> content = VDQNStreamContent(text)) {
            if (content->data() < text->data() || content->data() + content->size() > text->data() + text->size())
                std::abort();
        }
    }
    return 0;
}

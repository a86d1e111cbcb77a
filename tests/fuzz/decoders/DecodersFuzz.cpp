// Every input goes through every decoder: none may crash, hang, read out of bounds or inflate
// beyond its ceiling, and the ASCII85 encoder and decoder must stay inverse.

#include "inspection/StreamDecoders.h"

#include <QtGlobal>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

constexpr std::size_t kFuzzCeiling = std::size_t{16} << 20;

void quiet(QtMsgType, const QMessageLogContext &, const QString &) {}

const bool g_quiet = [] {
    qInstallMessageHandler(quiet);
    return true;
}();

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    (void)g_quiet;
    const std::string_view input(reinterpret_cast<const char *>(data), size);
    using namespace DecodingExtensions;

    if (const auto decoded = initWithASCII85String(input); decoded && !decoded->empty()) {
        // Whatever was accepted re-encodes to text that decodes to the same bytes.
        if (initWithASCII85String(ascii85String(*decoded)) != decoded)
            std::abort();
    }
    if (!input.empty() && initWithASCII85String(ascii85String(input)) != std::string(input))
        std::abort();

    const std::string base64 = initWithBase64String(input);
    if (base64.size() > input.size())
        std::abort();

    if (const auto inflated = initWithFlateData(input, kFuzzCeiling); inflated && inflated->size() > kFuzzCeiling)
        std::abort();
    (void)initWithLZWData(input);
    return 0;
}

// Any bytes through the AppleDouble and resource-map parsers: an answer or an error, never a read
// past the input.

#include "platform/files/AppleDouble.h"
#include "platform/files/MacRoman.h"
#include "platform/files/ResourceMap.h"

#include <cstddef>
#include <cstdint>

using namespace kestora::platform;

namespace {

// Reads the bytes and name of each resource the map lists. A fork that is refused is an acceptable
// outcome and ends the walk.
void walkResources(const QByteArray &fork)
{
    const ResourceMap::Result map = ResourceMap::parse(fork);
    if (!map.value)
        return;
    for (quint32 type : map.value->types()) {
        for (const ResourceInfo &info : map.value->resources(type)) {
            const QByteArray bytes = map.value->data(info);
            // A length that disagrees with the bytes returned is a broken promise of the parser;
            // the trap turns it into a crash the fuzzer records.
            if (bytes.size() != qsizetype(info.length))
                __builtin_trap();
            if (info.name)
                macroman::toString(*info.name);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const AppleDoubleResult full = parseAppleDouble(bytes);
    if (full.value && full.value->resourceFork)
        walkResources(*full.value->resourceFork);
    // The header parser sees at most 64 bytes but is told the full size.
    parseAppleDoubleHeader(bytes.left(64), quint64(size));
    // The input is also tried as a bare fork, with no sidecar needed around it.
    walkResources(bytes);
    return 0;
}

// Any bytes through the suitcase reader: as one family resource and as a resource fork whose
// family resources are read. Names or none, never a read past the input.

#include "app/catalog/FontSuitcase.h"
#include "platform/files/ResourceMap.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

using namespace kestora;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // A copy of exactly the input's length, so that a read past it is one past an allocation.
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    for (const QString &name : catalog::fondPostScriptNames(bytes)) {
        if (name.isEmpty() || name.size() > 255)
            __builtin_trap();
    }
    const platform::ResourceMap::Result fork = platform::ResourceMap::parse(bytes);
    if (fork.value)
        catalog::suitcasePostScriptNames(*fork.value);
    return 0;
}

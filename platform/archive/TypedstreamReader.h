#pragma once

// Reads typedstream (non-keyed) archives: both byte orders ("streamtyped" little-endian,
// "typedstream" big-endian), every head byte and type encoding of the format, the shared-string
// and object tables, several root value groups in sequence.
//
// Foundation classes (NSString, NSMutableString, NSNumber, NSDate, NSData, NSMutableData,
// NSArray, NSMutableArray, NSDictionary, NSMutableDictionary) become ArchiveValues of their
// kind; registered application classes decode themselves; any other class is walked to its END
// and kept as an Opaque value, never refused. An object of an unknown class is read as the
// first class of its superclass chain that is known; groups its own class wrote after those are
// walked and dropped, and when it cannot be read as that superclass at all (its class writes
// other groups) it is walked and kept opaque instead.
//
// The input is untrusted: every length and count is checked against the bytes left, every
// reference against its table and its kind, nesting is capped at maxNestingDepth, and anything
// that cannot be read by the format's rules gives an error (never a crash, a hang or a part of
// the tree). The reader keeps no state between calls, so one reader may serve several threads
// at once while its registry is left unchanged; the values it returns belong to the caller's
// thread.

#include "platform/archive/ArchiveCoder.h"
#include "platform/archive/ArchiveResult.h"
#include "platform/archive/ArchiveValue.h"

#include <QByteArray>

#include <string_view>
#include <vector>

namespace kestora::platform {

class TypedstreamReader {
public:
    // Objects, arrays and structs nested deeper than this make the archive unreadable (the
    // writer refuses to write deeper trees, so whatever it writes reads back).
    static constexpr int maxNestingDepth = 256;

    // How ArchiveDecoder::decodeDictionaryEntries reads a dictionary: in place (its String,
    // Number and Date keys and values are made as objects only when something asks for them,
    // its Array values are handed over as their elements; an archive that names such a
    // dictionary or array again is read once more as values), or as values (every object made,
    // then handed over). Both give the same objects.
    enum class DictionaryReading { InPlace, AsValues };

    // `registry` (may be null: Foundation classes only) must outlive the reader.
    explicit TypedstreamReader(const ArchiveClassRegistry *registry = nullptr,
                               DictionaryReading dictionaryReading = DictionaryReading::InPlace)
        : m_registry(registry), m_dictionaryReading(dictionaryReading)
    {
    }

    // Every root value group of the archive, in order.
    ArchiveResult<std::vector<ArchiveGroup>> readGroups(std::string_view bytes) const;
    ArchiveResult<std::vector<ArchiveGroup>> readGroups(const QByteArray &bytes) const
    {
        return readGroups(std::string_view(bytes.constData(), size_t(bytes.size())));
    }

    // The root object of an archive whose first group is "@" (what NSArchiver makes of one
    // root object). The rest of the archive must be readable too.
    ArchiveResult<ArchiveValue> readRootObject(std::string_view bytes) const;
    ArchiveResult<ArchiveValue> readRootObject(const QByteArray &bytes) const
    {
        return readRootObject(std::string_view(bytes.constData(), size_t(bytes.size())));
    }

    // Whether the bytes begin with a typedstream header of either byte order.
    static bool hasTypedstreamHeader(std::string_view bytes);
    static bool hasTypedstreamHeader(const QByteArray &bytes)
    {
        return hasTypedstreamHeader(std::string_view(bytes.constData(), size_t(bytes.size())));
    }

private:
    const ArchiveClassRegistry *m_registry = nullptr;
    DictionaryReading m_dictionaryReading = DictionaryReading::InPlace;
};

} // namespace kestora::platform

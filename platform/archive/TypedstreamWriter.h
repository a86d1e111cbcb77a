#pragma once

// Writes typedstream archives as the macOS archiver does: little-endian ("streamtyped"),
// system version 1000, Foundation values as the classes of the format (NSString v1,
// NSMutableString v1, NSNumber v0 / NSValue v0, NSDate v0, NSData v0, NSMutableData v0,
// NSArray v0, NSMutableArray v0, NSDictionary v0, NSMutableDictionary v0, NSObject v0 as root),
// sharing type encodings, class names, classes, C strings and objects through the two tables.
//
// Identity decides sharing: an ArchiveValue reached a second time (the same object, see
// ArchiveValue::isSameObject) is written as a reference to its first appearance.
//
// Numbers: the 4-byte integer form reads back as a signed 32-bit value, so an NSNumber whose
// value lies outside the signed 32-bit range is written with objCType "d" (a double; exact up
// to 2^53). Floats and doubles holding an integral value within that range are written in the
// integer forms, as the macOS archiver does; other floats are written raw.
//
// Opaque values (objects of classes a reader did not know) are written back as they were read.

#include "platform/archive/ArchiveCoder.h"
#include "platform/archive/ArchiveResult.h"
#include "platform/archive/ArchiveValue.h"

#include <QByteArray>

#include <memory>
#include <span>
#include <string_view>

namespace kestora::platform {

class TypedstreamWriter final : public ArchiveEncoder {
public:
    TypedstreamWriter(); // writes the header
    ~TypedstreamWriter() override;
    TypedstreamWriter(const TypedstreamWriter &) = delete;
    TypedstreamWriter &operator=(const TypedstreamWriter &) = delete;

    // Root groups are written in sequence; an archive of one root object is encodeObject(root).
    void encodeValuesOfObjCTypes(std::string_view types, std::span<const ArchiveValue> values) override;
    void encodeNumber(std::string_view type, const ArchiveNumber &number) override;
    void encodeDictionary(std::span<const ArchiveItemEntry> entries, ArchiveValue::Mutability m) override;
    void fail(const QString &message) override;
    bool failed() const override;

    // The archive so far, or the first error.
    ArchiveResult<QByteArray> result() const;

    // The archive of one root object (a single group "@").
    static ArchiveResult<QByteArray> archivedData(const ArchiveValue &rootObject);

private:
    class Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace kestora::platform

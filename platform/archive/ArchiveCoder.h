#pragma once

// How application classes take part in an archive, in the manner of NSCoder.
//
// An application class derives from ArchiveCodable. Writing, the archiver calls
// encodeWithCoder(), which writes the object's value groups in its own order
// (encodeValueOfObjCType("i", ...), encodeObject(...)). Reading, the reader makes the object with
// the factory registered under its class name, registers it in its object table (so
// back-references to it from inside its own contents resolve to it) and then calls
// initWithCoder(), which reads the same groups in the same order.
//
// Type encodings are those of the typedstream format: c C s S i I l L q Q f d B, * (C string),
// + (unshared string), : (selector), % (atom), # (class), @ (object), ! (no data),
// [N t] arrays and {name=t1t2...} structs. A group may hold several types ("iicc").
//
// Errors do not throw: once a coder has failed (damaged bytes, a group of another type than the
// one asked for, a value that does not fit its type), every later call is a no-op answering nil
// or zero, and the archive as a whole answers the first error. An initWithCoder() may call
// fail() to refuse what it read.

#include "platform/archive/ArchiveValue.h"

#include <QHash>
#include <QString>

#include <functional>
#include <memory>
#include <span>
#include <string_view>

namespace kestora::platform {

class ArchiveEncoder;
class ArchiveDecoder;

class ArchiveCodable {
public:
    virtual ~ArchiveCodable() = default;
    // The class chain to write, e.g. {{"KSDocFile", 1}, {"NSObject", 0}}.
    virtual ArchiveClassChain archiveClassChain() const = 0;
    virtual void encodeWithCoder(ArchiveEncoder &coder) const = 0;
    // Called on a freshly made object, already registered in the reader's object table.
    virtual void initWithCoder(ArchiveDecoder &coder) = 0;
};

class ArchiveEncoder {
public:
    virtual ~ArchiveEncoder() = default;

    // One value group holding one value per type in `types` (in order).
    virtual void encodeValuesOfObjCTypes(std::string_view types, std::span<const ArchiveValue> values) = 0;
    virtual void fail(const QString &message) = 0;
    virtual bool failed() const = 0;

    void encodeValueOfObjCType(std::string_view type, const ArchiveValue &value);
    // A group of one number of the given type. The same as encodeValueOfObjCType with a number
    // value; an encoder may write it without making the value.
    virtual void encodeNumber(std::string_view type, const ArchiveNumber &number);
    // A group "@".
    void encodeObject(const ArchiveValue &object) { encodeValueOfObjCType("@", object); }
    void encodeObject(const std::shared_ptr<ArchiveCodable> &object) { encodeObject(ArchiveValue::object(object)); }
    // Groups of one scalar.
    void encodeInt(qint32 v) { encodeNumber("i", ArchiveNumber::fromInt(v)); }
    void encodeChar(qint8 v) { encodeNumber("c", ArchiveNumber::fromChar(v)); }
    void encodeDouble(double v) { encodeNumber("d", ArchiveNumber::fromDouble(v)); }
};

class ArchiveDecoder {
public:
    virtual ~ArchiveDecoder() = default;

    // Reads the next value group of the current object; its type encoding must be exactly
    // `types`. Answers one value per type (a [N c] array as Data, other arrays and structs as
    // Array values, ! as nothing). On failure: an empty list.
    virtual std::vector<ArchiveValue> decodeValuesOfObjCTypes(std::string_view types) = 0;
    // The version the archive gives for a class of the object being read (or of any class
    // read so far); -1 when the archive holds no such class.
    virtual int versionForClassName(const QString &className) const = 0;
    virtual void fail(const QString &message) = 0;
    virtual bool failed() const = 0;

    // A group of one value; nil on failure. A decoder may read it without the list.
    virtual ArchiveValue decodeValueOfObjCType(std::string_view type);
    // A group of one number of the given type; 0 on failure (or when it holds no number). A
    // decoder may read it without making the value.
    virtual ArchiveNumber decodeNumber(std::string_view type);
    ArchiveValue decodeObject() { return decodeValueOfObjCType("@"); }
    qint32 decodeInt() { return qint32(decodeNumber("i").toLongLong()); }
    qint8 decodeChar() { return qint8(decodeNumber("c").toLongLong()); }
    double decodeDouble() { return decodeNumber("d").toDouble(); }
};

// The application classes a reader can make, by archived class name. A reader meeting a class
// it has no factory for falls back along the archived superclass chain to the first class it
// knows (registered here, or a Foundation class of the format); an object none of whose classes
// is known is kept as an Opaque value.
class ArchiveClassRegistry {
public:
    using Factory = std::function<std::shared_ptr<ArchiveCodable>()>;

    void registerClass(const QString &className, Factory factory);
    bool contains(const QString &className) const { return m_factories.contains(className); }
    // Null when not registered.
    std::shared_ptr<ArchiveCodable> make(const QString &className) const;

private:
    QHash<QString, Factory> m_factories;
};

} // namespace kestora::platform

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
#include <utility>

namespace kestora::platform {

class ArchiveEncoder;
class ArchiveDecoder;

// A key or a value of a dictionary written or read entry by entry (encodeDictionary,
// decodeDictionaryEntries). A String, Number or Date is held as its content alone, so that the
// many small values of a large archive need no object each, and so may an Array a reader read
// in place (its elements); anything else is held as a value.
class ArchiveItem {
public:
    ArchiveItem() = default; // nil

    static ArchiveItem string(QString text, ArchiveValue::Mutability m = ArchiveValue::Mutability::Immutable);
    static ArchiveItem number(const ArchiveNumber &n);
    static ArchiveItem date(double secondsSince2001);
    static ArchiveItem value(ArchiveValue v);
    // An array read in place: its elements, without an array object.
    static ArchiveItem arrayOfElements(ArchiveValueList elements, ArchiveValue::Mutability m);

    // Whether the item holds its content alone (String, Number, Date or an array's elements),
    // not a value.
    bool isLeaf() const { return m_leaf != ArchiveValue::Kind::Null; }
    ArchiveValue::Kind kind() const { return isLeaf() ? m_leaf : m_value.kind(); }
    bool isNull() const { return kind() == ArchiveValue::Kind::Null; }
    bool isString() const { return kind() == ArchiveValue::Kind::String; }
    bool isNumber() const { return kind() == ArchiveValue::Kind::Number; }
    bool isDate() const { return kind() == ArchiveValue::Kind::Date; }
    bool isArray() const { return kind() == ArchiveValue::Kind::Array; }
    bool isMutable() const { return isLeaf() ? m_mutable : m_value.isMutable(); }
    bool isWeakReference() const { return !isLeaf() && m_value.isWeakReference(); }

    // As ArchiveValue's accessors: an empty/zero value for another kind.
    QString toString() const;
    ArchiveNumber toNumber() const;
    double dateSeconds() const;
    const ArchiveValueList &elements() const;
    // The item as a value. An array read in place answers a new array of its elements (the
    // archive names it nowhere else: a reader that meets it again reads it as values). A leaf read from an archive answers the archive's own object (the
    // one any other reference to it names); a leaf made here answers a new object each time.
    ArchiveValue toValue() const;
    // The value of an item that is no leaf (nil for a leaf).
    const ArchiveValue &heldValue() const { return m_value; }

    // How a reader hands out the archive's own object for a leaf it read in place.
    class Source {
    public:
        virtual ArchiveValue objectForLeaf(size_t objectNumber) = 0;

    protected:
        ~Source() = default;
    };
    // Makes this leaf one read from an archive: `source` makes its object on demand.
    void setReadFrom(Source *source, size_t objectNumber)
    {
        m_source = source;
        m_objectNumber = objectNumber;
    }

    // The item becomes what string(), number() or date() make, in place: a reader handing over
    // hundreds of thousands of leaves through one item makes no new item for each.
    void setString(QString text, ArchiveValue::Mutability m = ArchiveValue::Mutability::Immutable);
    void setNumber(const ArchiveNumber &n);
    void setDate(double secondsSince2001);

private:
    // Lets go of what the item held, as a new leaf of this kind.
    void becomeLeaf(ArchiveValue::Kind kind, bool isMutable);

    ArchiveValue::Kind m_leaf = ArchiveValue::Kind::Null;
    bool m_mutable = false;
    QString m_text;
    ArchiveNumber m_number;
    ArchiveValueList m_elements;
    double m_seconds = 0.0;
    ArchiveValue m_value;
    Source *m_source = nullptr;
    size_t m_objectNumber = 0;
};

using ArchiveItemEntry = std::pair<ArchiveItem, ArchiveItem>;
// Called with each key and value of a dictionary in the archive's order. The items are valid
// during the call only, and the call must not use the decoder.
using ArchiveEntryVisitor = std::function<void(const ArchiveItem &key, const ArchiveItem &value)>;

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
    // A group "@" holding a new dictionary of these entries: the same bytes as encodeObject of a
    // dictionary value made of them. An encoder may write it without making the values.
    virtual void encodeDictionary(std::span<const ArchiveItemEntry> entries, ArchiveValue::Mutability m);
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
    // A group "@". When its object is a dictionary, hands each entry to `visit` and answers
    // true; otherwise answers false with the object in `other` (nil on failure). A decoder may
    // read a new dictionary in place, making neither it nor its String, Number and Date keys and
    // values nor the array objects of its Array values (their items hold the elements); then it
    // may also call `visit` for an object that at last turns out not to read as a dictionary
    // (answering false), so keep what `visit` gathers until the answer is known.
    virtual bool decodeDictionaryEntries(const ArchiveEntryVisitor &visit, ArchiveValue &other);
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
    // The factory of the class, null when not registered; it stays valid while the registry is
    // left unchanged (a reader looks it up once per class, not once per object).
    const Factory *factory(const QString &className) const;

private:
    QHash<QString, Factory> m_factories;
};

} // namespace kestora::platform

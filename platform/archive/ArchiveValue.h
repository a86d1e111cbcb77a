#pragma once

// The values a typedstream archive holds, as one small handle type.
//
// ArchiveValue has reference semantics, like the Foundation objects it stands for: copying a
// value copies the handle, and both copies are the same object (isSameObject). The writer keeps
// that identity (an object reached twice is written once and referenced after), and the reader
// gives back one handle per archived object, so identity survives a round trip.
//
// Kinds:
//   Null        nil
//   String      NSString / NSMutableString (isMutable)
//   Number      NSNumber: an ArchiveNumber with its objCType (c C s S i I l L q Q f d B)
//   Date        NSDate: seconds since 2001-01-01 00:00:00 UTC
//   Data        NSData / NSMutableData; also the bytes of a [N c] / [N C] array inside a group
//   Array       NSArray / NSMutableArray; also the elements of other [N t] arrays and the
//               fields of {name=...} structs inside a group
//   Dictionary  NSDictionary / NSMutableDictionary as an ordered list of key/value pairs (keys
//               may be any object; the order is the archive's, never rely on it)
//   Object      an application object (ArchiveCodable) whose class was registered for reading
//   Opaque      an object of a class the reader does not know: its class chain and the value
//               groups it wrote, walked by their type encodings; the writer writes it back as is
//   CString     the bytes of a C string (*), selector (:), atom (%) or unshared string (+) inside
//               a value group (no NSString object)
//   Class       a class value (#) inside a value group: its class chain
//
// Weak handles: a back-reference to an object that is still being read (an entry's parent link,
// read while the parent's contents are being read) comes back as a weak handle
// (isWeakReference). It answers like the object itself while something else keeps the object
// alive, so an archived cycle never becomes a reference cycle in memory. Application classes
// that keep such a link should keep it weakly too (std::weak_ptr), or break the cycle themselves.
// When building a tree to write, make back links with weakReference() for the same reason.
//
// Handles to one object are not safe to use from two threads while one of them changes it.

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVariant>

#include <memory>
#include <utility>
#include <variant>
#include <vector>

namespace kestora::platform {

class ArchiveCodable;

// One class of an archived class chain, e.g. {"NSMutableString", 1}.
struct ArchiveClass {
    QString name;
    int version = 0;
    bool operator==(const ArchiveClass &) const = default;
};
// The object's own class first, its root class (normally NSObject) last.
using ArchiveClassChain = std::vector<ArchiveClass>;

// A number with the C type it was made of. Integer types keep 64 bits; the unsigned ones are
// kept unsigned. B holds 0 or 1; f and d hold a double (f rounded to float on writing).
class ArchiveNumber {
public:
    ArchiveNumber() = default; // the int 0

    static ArchiveNumber fromChar(qint8 v) { return fromInteger('c', v); }
    static ArchiveNumber fromBool(bool v); // Foundation's BOOL: objCType "c"
    static ArchiveNumber fromInt(qint32 v) { return fromInteger('i', v); }
    static ArchiveNumber fromLongLong(qint64 v) { return fromInteger('q', v); }
    static ArchiveNumber fromUnsignedLongLong(quint64 v);
    static ArchiveNumber fromFloat(float v);
    static ArchiveNumber fromDouble(double v);
    // Any integer type (c C s S i I l L q Q B); the value is cut to the type's width.
    static ArchiveNumber fromInteger(char objCType, qint64 v);

    char objCType() const { return m_type; }
    bool isFloatingPoint() const { return m_type == 'f' || m_type == 'd'; }
    bool isUnsigned() const;

    qint64 toLongLong() const;     // floats truncated toward zero
    quint64 toULongLong() const;
    double toDouble() const;
    bool toBool() const { return toDouble() != 0.0; }

    // Same type and same value.
    bool operator==(const ArchiveNumber &other) const;

private:
    char m_type = 'i';
    // One of the three, as the type says: a number is copied with every value that holds one.
    union {
        qint64 m_int = 0;   // signed types and B
        quint64 m_unsigned; // C S I L Q
        double m_double;    // f d
    };
};

class ArchiveValue;
using ArchiveValueList = std::vector<ArchiveValue>;
using ArchiveEntry = std::pair<ArchiveValue, ArchiveValue>;

// One value group: its type encoding ("i", "@", "iicc@@", "{_NSSize=ff}") and one value per
// type in it.
struct ArchiveGroup {
    QByteArray type;
    std::vector<ArchiveValue> values;
};

struct ArchiveOpaqueObject {
    ArchiveClassChain classChain;
    std::vector<ArchiveGroup> groups;
};

class ArchiveValue {
public:
    enum class Kind { Null, String, Number, Date, Data, Array, Dictionary, Object, Opaque, CString, Class };
    enum class Mutability { Immutable, Mutable };

    ArchiveValue() = default; // nil

    // Each call makes a new object.
    static ArchiveValue string(const QString &text, Mutability m = Mutability::Immutable);
    static ArchiveValue mutableString(const QString &text) { return string(text, Mutability::Mutable); }
    static ArchiveValue number(const ArchiveNumber &n);
    static ArchiveValue date(double secondsSince2001);
    static ArchiveValue date(const QDateTime &when);
    static ArchiveValue data(const QByteArray &bytes, Mutability m = Mutability::Immutable);
    static ArchiveValue array(ArchiveValueList elements = {}, Mutability m = Mutability::Immutable);
    static ArchiveValue mutableArray(ArchiveValueList elements = {}) { return array(std::move(elements), Mutability::Mutable); }
    static ArchiveValue dictionary(std::vector<ArchiveEntry> entries = {}, Mutability m = Mutability::Immutable);
    static ArchiveValue mutableDictionary(std::vector<ArchiveEntry> entries = {}) { return dictionary(std::move(entries), Mutability::Mutable); }
    static ArchiveValue opaque(ArchiveOpaqueObject object);
    static ArchiveValue cString(const QByteArray &bytes);
    static ArchiveValue classValue(ArchiveClassChain chain);
    // The handle of an application object: identity is the object's own, so two handles made
    // from the same pointer are the same object. A null pointer gives nil.
    static ArchiveValue object(std::shared_ptr<ArchiveCodable> object);
    static ArchiveValue weakObject(const std::weak_ptr<ArchiveCodable> &object);

    // Conveniences for NSNumber values.
    static ArchiveValue integer(qint64 v) { return number(ArchiveNumber::fromLongLong(v)); }
    static ArchiveValue boolean(bool v) { return number(ArchiveNumber::fromBool(v)); }
    static ArchiveValue real(double v) { return number(ArchiveNumber::fromDouble(v)); }

    // Null for nil and for a weak handle whose object is gone.
    Kind kind() const;
    bool isNull() const { return kind() == Kind::Null; }
    bool isString() const { return kind() == Kind::String; }
    bool isNumber() const { return kind() == Kind::Number; }
    bool isDate() const { return kind() == Kind::Date; }
    bool isData() const { return kind() == Kind::Data; }
    bool isArray() const { return kind() == Kind::Array; }
    bool isDictionary() const { return kind() == Kind::Dictionary; }
    bool isObject() const { return kind() == Kind::Object; }
    bool isOpaque() const { return kind() == Kind::Opaque; }
    // String, Data, Array and Dictionary made as their mutable classes.
    bool isMutable() const;

    // Each accessor answers an empty/zero value for another kind.
    QString toString() const;
    ArchiveNumber toNumber() const;
    double dateSeconds() const;          // since 2001-01-01 00:00:00 UTC
    QDateTime toDateTime() const;        // UTC; invalid for another kind
    QByteArray toData() const;           // Data, and the bytes of a CString
    const ArchiveValueList &elements() const;
    const std::vector<ArchiveEntry> &entries() const;
    const ArchiveOpaqueObject &opaqueObject() const;
    // Opaque and Class values: the class chain; Object: the object's own chain.
    ArchiveClassChain classChain() const;
    std::shared_ptr<ArchiveCodable> toObject() const;
    template <typename T>
    std::shared_ptr<T> objectAs() const { return std::dynamic_pointer_cast<T>(toObject()); }

    // Arrays.
    qsizetype count() const;
    ArchiveValue at(qsizetype index) const; // nil out of range
    void append(const ArchiveValue &element);

    // Dictionaries. value() looks up the first entry whose key is a String equal to `key`;
    // setValue() replaces that entry's value or appends a new entry (key made as an NSString).
    ArchiveValue value(const QString &key) const;
    bool contains(const QString &key) const;
    void setValue(const QString &key, const ArchiveValue &value);
    void appendEntry(const ArchiveValue &key, const ArchiveValue &value);

    // Opaque values: adds a value group (how the reader builds them).
    void appendGroup(ArchiveGroup group);

    // Identity.
    bool isSameObject(const ArchiveValue &other) const { return !isNull() && identity() == other.identity(); }
    const void *identity() const; // null for nil
    // Foundation values, opaque objects and the other kinds held in a value node: a number no
    // other node made in this process has had, so it stays unique after the object is gone (an
    // address may be reused). 0 for nil and for application objects.
    quint64 serialNumber() const;
    bool isWeakReference() const
    {
        return std::holds_alternative<WeakNode>(m_handle) || std::holds_alternative<WeakObject>(m_handle);
    }
    ArchiveValue weakReference() const;   // a weak handle to the same object
    ArchiveValue strongReference() const; // a strong handle (nil when the object is gone)

    // Qt values for Foundation trees: String -> QString, Number -> bool (B), qlonglong (signed
    // types, c included), qulonglong (unsigned types) or double (f, d), Date -> QDateTime (UTC),
    // Data -> QByteArray, Array -> QVariantList, Dictionary -> QVariantMap of its String keys
    // (other keys skipped; the first of equal keys wins). nil, application objects, opaque
    // objects and an object met again inside itself give an invalid QVariant.
    QVariant toVariant() const;
    // The reverse, making new objects: QString, bool (objCType "c"), int ("i"), other integers
    // ("q"; unsigned ones "Q"), float and double ("d"), QDateTime, QByteArray, QVariantList and
    // QStringList (NSMutableArray), QVariantMap (NSMutableDictionary, in key order); anything
    // else gives nil.
    static ArchiveValue fromVariant(const QVariant &value);

    // Structural equality: same kinds, same contents, recursively (identity ignored; an object
    // met again while it is being compared counts as equal; application objects compare by
    // identity).
    bool equals(const ArchiveValue &other) const;

    struct Node; // implementation detail

private:
    Node *node() const;
    Node *makeNode(Kind kind, bool isMutable = false);
    std::shared_ptr<ArchiveCodable> codable() const;
    // Foundation values and opaque objects live in a Node; application objects are held
    // directly, so a weak handle to one lives exactly as long as the object does. One of the
    // four (or none, for nil) is held at a time: a value stays as small as one pointer pair.
    using StrongNode = std::shared_ptr<Node>;
    using WeakNode = std::weak_ptr<Node>;
    using StrongObject = std::shared_ptr<ArchiveCodable>;
    using WeakObject = std::weak_ptr<ArchiveCodable>;
    std::variant<std::monostate, StrongNode, WeakNode, StrongObject, WeakObject> m_handle;
};

} // namespace kestora::platform

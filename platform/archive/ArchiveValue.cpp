/*
 * Implements the values of an archive: numbers that carry their type letter, and values that are
 * handles to a shared node or to an application object. A factory makes a node through makeNode()
 * and fills it before handing the value out; an accessor finds it again through node() or
 * codable() and answers something empty or zero when the kind does not fit. A handle may be weak,
 * so a value turns to Null once its target is gone. Values can form cycles, so the conversion to
 * QVariant and the deep comparison carry a set of visited identities through their recursion.
 */
#include "platform/archive/ArchiveValue.h"

#include "platform/archive/ArchiveCoder.h"

#include <atomic>
#include <cmath>
#include <limits>
#include <set>

namespace kestora::platform {

// ---------------------------------------------------------------------------------------------
// ArchiveNumber

namespace {

// Decides which member of a number is live: m_unsigned for these letters, m_int for the other
// integer types. 'B' is not listed, as fromInteger() keeps it in m_int.
bool isUnsignedType(char type)
{
    return type == 'C' || type == 'S' || type == 'I' || type == 'L' || type == 'Q';
}

// Converts with saturation, since casting a double that is out of range, or NaN, to an integer is
// undefined in C++. The fraction is cut toward zero: 2.9 gives 2 and -2.9 gives -2.
template <typename Int>
Int clampedFromDouble(double v)
{
    if (std::isnan(v))
        return 0;
    // The bounds as doubles: max() rounds up to 2^N, so compare with >= to stay defined.
    if (v >= double(std::numeric_limits<Int>::max()))
        return std::numeric_limits<Int>::max();
    // For an unsigned type the minimum is 0, so negative input ends here as 0.
    if (v <= double(std::numeric_limits<Int>::min()))
        return std::numeric_limits<Int>::min();
    return Int(v);
}

} // namespace

// The result has type 'c', not 'B', so variantOf() turns it into an integer variant rather than a
// bool.
ArchiveNumber ArchiveNumber::fromBool(bool v)
{
    return fromInteger('c', v ? 1 : 0);
}

ArchiveNumber ArchiveNumber::fromUnsignedLongLong(quint64 v)
{
    ArchiveNumber n;
    n.m_type = 'Q';
    n.m_unsigned = v;
    return n;
}

ArchiveNumber ArchiveNumber::fromFloat(float v)
{
    ArchiveNumber n;
    n.m_type = 'f';
    n.m_double = double(v);
    return n;
}

ArchiveNumber ArchiveNumber::fromDouble(double v)
{
    ArchiveNumber n;
    n.m_type = 'd';
    n.m_double = v;
    return n;
}

// Narrows the value to the width of its type at once, so that the stored number is one the type
// can hold. For example 300 as 'C' is stored as 44, and 200 as 'c' as -56. An unsigned type fills
// m_unsigned and a floating one m_double; the readers below pick the member by the type alone, so
// the two must agree.
ArchiveNumber ArchiveNumber::fromInteger(char objCType, qint64 v)
{
    ArchiveNumber n;
    n.m_type = objCType;
    switch (objCType) {
    case 'c': n.m_int = qint8(v); break;
    case 's': n.m_int = qint16(v); break;
    // Both letters are 32 bits wide here, whatever the size of long on the platform; only 'q' and
    // 'Q' keep 64 bits.
    case 'i':
    case 'l': n.m_int = qint32(v); break;
    case 'q': n.m_int = v; break;
    case 'B': n.m_int = v != 0 ? 1 : 0; break;
    case 'C': n.m_unsigned = quint8(v); break;
    case 'S': n.m_unsigned = quint16(v); break;
    case 'I':
    case 'L': n.m_unsigned = quint32(v); break;
    case 'Q': n.m_unsigned = quint64(v); break;
    case 'f': n.m_double = double(float(v)); break;
    case 'd': n.m_double = double(v); break;
    // An unknown letter becomes 'q', which keeps the whole value and leaves the number with a type
    // the accessors can read.
    default:
        n.m_type = 'q';
        n.m_int = v;
        break;
    }
    return n;
}

bool ArchiveNumber::isUnsigned() const
{
    return isUnsignedType(m_type);
}

// Floating values saturate, but an unsigned value above the signed range keeps its bits: 2^64 - 1
// answers -1.
qint64 ArchiveNumber::toLongLong() const
{
    if (isFloatingPoint())
        return clampedFromDouble<qint64>(m_double);
    if (isUnsigned())
        return qint64(m_unsigned);
    return m_int;
}

// A negative floating value goes through the signed type first, so that -1.0 answers 2^64 - 1,
// just as the integer -1 does. Clamping it straight to quint64 would give 0.
quint64 ArchiveNumber::toULongLong() const
{
    if (isFloatingPoint())
        return m_double < 0 ? quint64(clampedFromDouble<qint64>(m_double)) : clampedFromDouble<quint64>(m_double);
    if (isUnsigned())
        return m_unsigned;
    return quint64(m_int);
}

// Integers beyond 2^53 in magnitude may be rounded, as a double has no more than 53 bits of
// precision.
double ArchiveNumber::toDouble() const
{
    if (isFloatingPoint())
        return m_double;
    if (isUnsigned())
        return double(m_unsigned);
    return double(m_int);
}

// The type is part of the value: 1 as 'i' differs from 1 as 'q'. NaN equals NaN here, unlike in
// plain C++, so a number holding it still equals its copy.
bool ArchiveNumber::operator==(const ArchiveNumber &other) const
{
    if (m_type != other.m_type)
        return false;
    if (isFloatingPoint())
        return m_double == other.m_double || (std::isnan(m_double) && std::isnan(other.m_double));
    if (isUnsigned())
        return m_unsigned == other.m_unsigned;
    return m_int == other.m_int;
}

// ---------------------------------------------------------------------------------------------
// ArchiveValue

namespace {
// The last serial given out. Nodes count from 1, which leaves 0 free for serialNumber() to mean
// "no node". Relaxed order is enough because only uniqueness matters, not the order against other
// memory.
std::atomic<quint64> lastNodeSerial{0};
} // namespace

// What only collections and objects hold, apart, so that the many strings and numbers of an
// archive take little memory each.
struct NodeContents {
    ArchiveValueList elements;         // Array
    std::vector<ArchiveEntry> entries; // Dictionary
    ArchiveOpaqueObject opaque;        // Opaque; Class keeps its chain in opaque.classChain
};

// The shared state behind a value. The kind is set at construction and says which of the fields
// below has meaning; the others keep their defaults.
struct ArchiveValue::Node {
    explicit Node(Kind k, bool isMutable = false)
        : kind(k), mutableClass(isMutable), serial(lastNodeSerial.fetch_add(1, std::memory_order_relaxed) + 1)
    {
    }
    // The kinds makeNode() must build as a ContentsNode. A kind whose accessors follow `contents`
    // has to be listed here, or they would go through a null pointer.
    static bool holdsContents(Kind k) { return k == Kind::Array || k == Kind::Dictionary || k == Kind::Opaque || k == Kind::Class; }

    Kind kind;
    // Whether the archived class is the mutable one. The functions that change a node do not
    // consult it; deepEquals() does.
    bool mutableClass;
    quint64 serial;
    QString string;
    ArchiveNumber number;
    double seconds = 0.0;
    QByteArray bytes; // Data, CString
    // Points into the same allocation, so it is not deleted separately. It is null for the other
    // kinds, hence the check of the kind before each use.
    NodeContents *contents = nullptr; // a ContentsNode's own, for the kinds that hold contents
};

namespace {

// A node of a kind that holds contents, made in one allocation with them.
struct ContentsNode : ArchiveValue::Node {
    // The base is built before ownContents, so only the address is taken here; nothing may be read
    // through it until this constructor ends.
    ContentsNode(ArchiveValue::Kind k, bool isMutable) : Node(k, isMutable) { contents = &ownContents; }
    NodeContents ownContents;
};

} // namespace

namespace {

// Stands in when elements() is asked of another kind. It returns a reference, so the empty answer
// has to outlive the call; emptyEntries() and emptyOpaque() serve their accessors the same way.
const ArchiveValueList &emptyList()
{
    static const ArchiveValueList list;
    return list;
}

const std::vector<ArchiveEntry> &emptyEntries()
{
    static const std::vector<ArchiveEntry> entries;
    return entries;
}

const ArchiveOpaqueObject &emptyOpaque()
{
    static const ArchiveOpaqueObject opaque;
    return opaque;
}

// Seconds between 1970-01-01 and 2001-01-01 (UTC).
constexpr qint64 referenceDateOffset = 978307200;

} // namespace

ArchiveValue ArchiveValue::string(const QString &text, Mutability m)
{
    ArchiveValue v;
    Node *made = v.makeNode(Kind::String, m == Mutability::Mutable);
    made->string = text;
    return v;
}

ArchiveValue ArchiveValue::number(const ArchiveNumber &n)
{
    ArchiveValue v;
    Node *made = v.makeNode(Kind::Number);
    made->number = n;
    return v;
}

ArchiveValue ArchiveValue::date(double secondsSince2001)
{
    ArchiveValue v;
    Node *made = v.makeNode(Kind::Date);
    made->seconds = secondsSince2001;
    return v;
}

// Moves the epoch from 1970 to 2001 while still in whole milliseconds, then divides. Thus
// 978307201500 ms since 1970 becomes 1500 ms, stored as 1.5 seconds.
ArchiveValue ArchiveValue::date(const QDateTime &when)
{
    const qint64 ms = when.toMSecsSinceEpoch() - referenceDateOffset * 1000;
    return date(double(ms) / 1000.0);
}

ArchiveValue ArchiveValue::data(const QByteArray &bytes, Mutability m)
{
    ArchiveValue v;
    Node *made = v.makeNode(Kind::Data, m == Mutability::Mutable);
    made->bytes = bytes;
    return v;
}

ArchiveValue ArchiveValue::array(ArchiveValueList elements, Mutability m)
{
    ArchiveValue v;
    Node *made = v.makeNode(Kind::Array, m == Mutability::Mutable);
    made->contents->elements = std::move(elements);
    return v;
}

ArchiveValue ArchiveValue::dictionary(std::vector<ArchiveEntry> entries, Mutability m)
{
    ArchiveValue v;
    Node *made = v.makeNode(Kind::Dictionary, m == Mutability::Mutable);
    made->contents->entries = std::move(entries);
    return v;
}

ArchiveValue ArchiveValue::opaque(ArchiveOpaqueObject object)
{
    ArchiveValue v;
    Node *made = v.makeNode(Kind::Opaque);
    made->contents->opaque = std::move(object);
    return v;
}

ArchiveValue ArchiveValue::cString(const QByteArray &bytes)
{
    ArchiveValue v;
    Node *made = v.makeNode(Kind::CString);
    made->bytes = bytes;
    return v;
}

// Uses only the chain of the opaque part. opaqueObject() answers empty for this kind; classChain()
// is the way to read it.
ArchiveValue ArchiveValue::classValue(ArchiveClassChain chain)
{
    ArchiveValue v;
    Node *made = v.makeNode(Kind::Class);
    made->contents->opaque.classChain = std::move(chain);
    return v;
}

// A null pointer gives nil instead of an empty strong handle, because kind() reports a strong
// object handle as Object without looking at the pointer.
ArchiveValue ArchiveValue::object(std::shared_ptr<ArchiveCodable> object)
{
    ArchiveValue v;
    if (object)
        v.m_handle = std::move(object);
    return v;
}

// An expired pointer is stored as it is; kind() then answers Null.
ArchiveValue ArchiveValue::weakObject(const std::weak_ptr<ArchiveCodable> &object)
{
    ArchiveValue v;
    v.m_handle = object;
    return v;
}

// Replaces this value's handle with a new node and returns a raw pointer for the factory to fill.
// The pointer is taken before the shared pointer is moved from, and stays valid as long as the
// handle owns the node.
ArchiveValue::Node *ArchiveValue::makeNode(Kind kind, bool isMutable)
{
    if (Node::holdsContents(kind)) {
        // Held as a Node; the shared block destroys it as the ContentsNode it is.
        auto node = std::make_shared<ContentsNode>(kind, isMutable);
        Node *raw = node.get();
        m_handle = std::shared_ptr<Node>(std::move(node));
        return raw;
    }
    auto node = std::make_shared<Node>(kind, isMutable);
    Node *raw = node.get();
    m_handle = std::move(node);
    return raw;
}

// A weak handle that resolves is backed by a strong one elsewhere, so the raw pointer stays
// valid after the temporary lock is gone (values belong to one thread at a time).
ArchiveValue::Node *ArchiveValue::node() const
{
    if (const auto *strong = std::get_if<StrongNode>(&m_handle))
        return strong->get();
    if (const auto *weak = std::get_if<WeakNode>(&m_handle))
        return weak->lock().get();
    return nullptr;
}

// Answers a strong pointer, so the caller keeps the object alive while using it; null for nodes,
// nil and objects already gone.
std::shared_ptr<ArchiveCodable> ArchiveValue::codable() const
{
    if (const auto *strong = std::get_if<StrongObject>(&m_handle))
        return *strong;
    if (const auto *weak = std::get_if<WeakObject>(&m_handle))
        return weak->lock();
    return nullptr;
}

// A strong node is read without a null check, which relies on makeNode() and strongReference()
// storing only nodes that exist. Weak handles are looked up on each call, so the answer can change
// from Object or a node's kind to Null.
ArchiveValue::Kind ArchiveValue::kind() const
{
    if (const auto *strong = std::get_if<StrongNode>(&m_handle))
        return (*strong)->kind;
    if (std::holds_alternative<StrongObject>(m_handle))
        return Kind::Object;
    if (const auto *weak = std::get_if<WeakObject>(&m_handle))
        return weak->expired() ? Kind::Null : Kind::Object;
    if (const Node *n = node())
        return n->kind;
    return Kind::Null;
}

bool ArchiveValue::isMutable() const
{
    const Node *n = node();
    return n && n->mutableClass;
}

QString ArchiveValue::toString() const
{
    const Node *n = node();
    return n && n->kind == Kind::String ? n->string : QString();
}

ArchiveNumber ArchiveValue::toNumber() const
{
    const Node *n = node();
    return n && n->kind == Kind::Number ? n->number : ArchiveNumber();
}

double ArchiveValue::dateSeconds() const
{
    const Node *n = node();
    return n && n->kind == Kind::Date ? n->seconds : 0.0;
}

// Answers an invalid QDateTime for another kind, for infinite or NaN seconds and for dates too far
// away. Otherwise it undoes date(): 1.5 seconds become 1500 ms, plus 978307200000 ms, in UTC.
QDateTime ArchiveValue::toDateTime() const
{
    const Node *n = node();
    if (!n || n->kind != Kind::Date || !std::isfinite(n->seconds))
        return {};
    // Beyond a few million years QDateTime has no answer either.
    if (std::fabs(n->seconds) > 1e14)
        return {};
    // The limit above also keeps this in range: 1e14 seconds are 1e17 ms, well below the 64-bit
    // maximum of about 9.2e18.
    const qint64 ms = qint64(std::llround(n->seconds * 1000.0)) + referenceDateOffset * 1000;
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
}

QByteArray ArchiveValue::toData() const
{
    const Node *n = node();
    return n && (n->kind == Kind::Data || n->kind == Kind::CString) ? n->bytes : QByteArray();
}

// The reference is to the node's own list, so append() on any handle to the same node may
// invalidate references and iterators into it.
const ArchiveValueList &ArchiveValue::elements() const
{
    // The reference stays valid while a strong handle holds the node (see node()).
    const Node *n = node();
    return n && n->kind == Kind::Array ? n->contents->elements : emptyList();
}

const std::vector<ArchiveEntry> &ArchiveValue::entries() const
{
    const Node *n = node();
    return n && n->kind == Kind::Dictionary ? n->contents->entries : emptyEntries();
}

const ArchiveOpaqueObject &ArchiveValue::opaqueObject() const
{
    const Node *n = node();
    return n && n->kind == Kind::Opaque ? n->contents->opaque : emptyOpaque();
}

// A live object is asked for its chain on each call; Opaque and Class nodes answer the one they
// store. Other kinds answer an empty chain, even if they have a class in the archive.
ArchiveClassChain ArchiveValue::classChain() const
{
    if (const auto o = codable())
        return o->archiveClassChain();
    const Node *n = node();
    if (n && (n->kind == Kind::Opaque || n->kind == Kind::Class))
        return n->contents->opaque.classChain;
    return {};
}

std::shared_ptr<ArchiveCodable> ArchiveValue::toObject() const
{
    return codable();
}

// Counts elements or entries only; a string, data or an opaque object answers 0 whatever its size.
qsizetype ArchiveValue::count() const
{
    const Node *n = node();
    if (!n)
        return 0;
    if (n->kind == Kind::Array)
        return qsizetype(n->contents->elements.size());
    if (n->kind == Kind::Dictionary)
        return qsizetype(n->contents->entries.size());
    return 0;
}

// Nil for an index out of range. A nil element answers the same, so compare with count() to tell
// the two apart.
ArchiveValue ArchiveValue::at(qsizetype index) const
{
    const Node *n = node();
    if (!n || n->kind != Kind::Array || index < 0 || size_t(index) >= n->contents->elements.size())
        return {};
    return n->contents->elements[size_t(index)];
}

// Changes the node itself, so other handles to the same array see the new element. On any other
// kind nothing happens.
void ArchiveValue::append(const ArchiveValue &element)
{
    if (Node *n = node(); n && n->kind == Kind::Array)
        n->contents->elements.push_back(element);
}

// Searches the entries in order and answers the first match, so a lookup takes time in proportion
// to their number. Keys that are not strings are passed over. Nil can mean a missing key or a nil
// value; contains() tells which.
ArchiveValue ArchiveValue::value(const QString &key) const
{
    const Node *n = node();
    if (!n || n->kind != Kind::Dictionary)
        return {};
    for (const auto &[k, v] : n->contents->entries)
        if (k.isString() && k.toString() == key)
            return v;
    return {};
}

bool ArchiveValue::contains(const QString &key) const
{
    const Node *n = node();
    if (!n || n->kind != Kind::Dictionary)
        return false;
    for (const auto &entry : n->contents->entries)
        if (entry.first.isString() && entry.first.toString() == key)
            return true;
    return false;
}

// Replaces the value of the first matching entry, keeping its key and its place, or adds a new
// entry at the end. Place matters because deepEquals() compares entries in order.
void ArchiveValue::setValue(const QString &key, const ArchiveValue &value)
{
    Node *n = node();
    if (!n || n->kind != Kind::Dictionary)
        return;
    for (auto &entry : n->contents->entries) {
        if (entry.first.isString() && entry.first.toString() == key) {
            entry.second = value;
            return;
        }
    }
    n->contents->entries.emplace_back(string(key), value);
}

// Adds without looking for the key, so it takes keys of any kind and keeps duplicates. With two
// entries for one string key, value() and setValue() go on using the first.
void ArchiveValue::appendEntry(const ArchiveValue &key, const ArchiveValue &value)
{
    if (Node *n = node(); n && n->kind == Kind::Dictionary)
        n->contents->entries.emplace_back(key, value);
}

// Groups go to Opaque nodes only; a Class node is left alone although it has the same storage.
void ArchiveValue::appendGroup(ArchiveGroup group)
{
    if (Node *n = node(); n && n->kind == Kind::Opaque)
        n->contents->opaque.groups.push_back(std::move(group));
}

// 0 for nil and for application objects, which have no node. Unlike the address from identity(), a
// serial is not given again after its node is freed.
quint64 ArchiveValue::serialNumber() const
{
    if (codable())
        return 0;
    const Node *n = node();
    return n ? n->serial : 0;
}

// The address of the node or object, the same through a weak handle as through a strong one; null
// for nil or a target that is gone. It identifies something only while that thing lives, as a
// later allocation may reuse the address.
const void *ArchiveValue::identity() const
{
    if (const auto *strong = std::get_if<StrongNode>(&m_handle))
        return strong->get();
    if (const auto *strong = std::get_if<StrongObject>(&m_handle))
        return strong->get();
    if (const auto *weak = std::get_if<WeakObject>(&m_handle); weak && !weak->expired())
        return weak->lock().get();
    return node();
}

// Nil, or an object already gone, gives an empty weak handle, which reads as Null. The result
// keeps nothing alive: if the last strong handle is dropped, it becomes Null too.
ArchiveValue ArchiveValue::weakReference() const
{
    ArchiveValue v;
    if (const auto o = codable())
        v.m_handle = WeakObject(o);
    else if (const auto *weak = std::get_if<WeakNode>(&m_handle))
        v.m_handle = *weak;
    else if (const auto *strong = std::get_if<StrongNode>(&m_handle))
        v.m_handle = WeakNode(*strong);
    else
        v.m_handle = WeakNode();
    return v;
}

// Locks once and stores that same pointer, so the target cannot vanish between the check and the
// use. When it is already gone the result is nil.
ArchiveValue ArchiveValue::strongReference() const
{
    if (!isWeakReference())
        return *this;
    ArchiveValue v;
    if (const auto *weak = std::get_if<WeakObject>(&m_handle)) {
        if (auto o = weak->lock())
            v.m_handle = std::move(o);
    } else if (const auto *weakNode = std::get_if<WeakNode>(&m_handle)) {
        if (auto n = weakNode->lock())
            v.m_handle = std::move(n);
    }
    return v;
}

namespace {

// `open` holds the collections being converted right now, from the outermost down. Meeting one of
// them again means a cycle and gives an invalid variant: an array whose only element is itself
// becomes a list holding one invalid variant.
QVariant variantOf(const ArchiveValue &v, std::set<const void *> &open)
{
    using Kind = ArchiveValue::Kind;
    switch (v.kind()) {
    case Kind::String: return v.toString();
    case Kind::Number: {
        const ArchiveNumber n = v.toNumber();
        // Tested first because 'B' is neither floating nor unsigned and would otherwise come out
        // as a qlonglong.
        if (n.objCType() == 'B')
            return n.toBool();
        if (n.isFloatingPoint())
            return n.toDouble();
        if (n.isUnsigned())
            return QVariant::fromValue(qulonglong(n.toULongLong()));
        return QVariant::fromValue(qlonglong(n.toLongLong()));
    }
    case Kind::Date: return v.toDateTime();
    case Kind::Data: return v.toData();
    case Kind::Array: {
        if (!open.insert(v.identity()).second)
            return {};
        QVariantList list;
        list.reserve(v.count());
        for (const ArchiveValue &e : v.elements())
            list.append(variantOf(e, open));
        // Taken out again so that an array met twice side by side is converted both times; only
        // one nested in itself is cut off.
        open.erase(v.identity());
        return list;
    }
    case Kind::Dictionary: {
        if (!open.insert(v.identity()).second)
            return {};
        QVariantMap map;
        // A QVariantMap has string keys, one value for each, so other keys are dropped and the
        // first of several equal keys wins, as in value(). The map sorts its keys, so the
        // archive's order is lost.
        for (const auto &[key, value] : v.entries())
            if (key.isString() && !map.contains(key.toString()))
                map.insert(key.toString(), variantOf(value, open));
        open.erase(v.identity());
        return map;
    }
    // Null, Object, Opaque, Class and CString values have no variant form and give an invalid
    // variant.
    default: return {};
    }
}

} // namespace

QVariant ArchiveValue::toVariant() const
{
    std::set<const void *> open;
    return variantOf(*this, open);
}

// Not an exact inverse of toVariant(): an Int comes back as a qlonglong, and all unsigned types
// become 'Q'. A type not listed, a QVariantHash for instance, gives nil, also when it is nested in
// a list or map.
ArchiveValue ArchiveValue::fromVariant(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::QString: return string(value.toString());
    case QMetaType::Bool: return boolean(value.toBool());
    case QMetaType::Int: return number(ArchiveNumber::fromInt(value.toInt()));
    case QMetaType::Short:
    case QMetaType::Long:
    case QMetaType::LongLong: return integer(value.toLongLong());
    case QMetaType::UShort:
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong: return number(ArchiveNumber::fromUnsignedLongLong(value.toULongLong()));
    case QMetaType::Float:
    case QMetaType::Double: return real(value.toDouble());
    case QMetaType::QDateTime: return date(value.toDateTime());
    case QMetaType::QByteArray: return data(value.toByteArray());
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        ArchiveValueList elements;
        for (const QVariant &e : value.toList())
            elements.push_back(fromVariant(e));
        return mutableArray(std::move(elements));
    }
    case QMetaType::QVariantMap: {
        const QVariantMap map = value.toMap();
        std::vector<ArchiveEntry> entries;
        entries.reserve(size_t(map.size()));
        // Entries follow the sorted key order of QVariantMap, so equal maps give dictionaries
        // whose entries are in the same order.
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            entries.emplace_back(string(it.key()), fromVariant(it.value()));
        return mutableDictionary(std::move(entries));
    }
    default: return {};
    }
}

namespace {

using SeenPairs = std::set<std::pair<const void *, const void *>>;

// Declared ahead because listsEqual() and deepEquals() call each other.
bool deepEquals(const ArchiveValue &a, const ArchiveValue &b, SeenPairs &seen);

bool chainsEqual(const ArchiveClassChain &a, const ArchiveClassChain &b)
{
    return a == b;
}

bool listsEqual(const ArchiveValueList &a, const ArchiveValueList &b, SeenPairs &seen)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (!deepEquals(a[i], b[i], seen))
            return false;
    return true;
}

// Compares content for nodes but identity for application objects, whose content it cannot see.
// Kind and mutability must match first, so a mutable and an immutable string with the same text
// differ. Whether a handle is weak or strong is not compared; a weak one whose target is gone
// counts as nil.
bool deepEquals(const ArchiveValue &a, const ArchiveValue &b, SeenPairs &seen)
{
    using Kind = ArchiveValue::Kind;
    const Kind kind = a.kind();
    if (kind != b.kind())
        return false;
    if (kind == Kind::Null)
        return true;
    if (kind == Kind::Object)
        return a.isSameObject(b);
    if (a.isMutable() != b.isMutable())
        return false;
    // A pair met before is either equal or still being compared further up, since the first
    // difference ends the whole comparison with false. Answering true is therefore right, and it
    // stops cycles. Pairs are never removed, so shared parts are compared only once.
    if (!seen.emplace(a.identity(), b.identity()).second)
        return true;
    switch (kind) {
    case Kind::String: return a.toString() == b.toString();
    case Kind::Number: return a.toNumber() == b.toNumber();
    case Kind::Date: return a.dateSeconds() == b.dateSeconds();
    case Kind::Data:
    case Kind::CString: return a.toData() == b.toData();
    case Kind::Array: return listsEqual(a.elements(), b.elements(), seen);
    // Entries are compared place by place, not by key: {a: 1, b: 2} and {b: 2, a: 1} are unequal.
    case Kind::Dictionary: {
        const auto &ea = a.entries();
        const auto &eb = b.entries();
        if (ea.size() != eb.size())
            return false;
        for (size_t i = 0; i < ea.size(); ++i)
            if (!deepEquals(ea[i].first, eb[i].first, seen) || !deepEquals(ea[i].second, eb[i].second, seen))
                return false;
        return true;
    }
    // The type encodings must match as well as the values, so the same numbers grouped
    // differently, such as "ii" against two groups "i", are unequal.
    case Kind::Opaque: {
        const auto &oa = a.opaqueObject();
        const auto &ob = b.opaqueObject();
        if (!chainsEqual(oa.classChain, ob.classChain) || oa.groups.size() != ob.groups.size())
            return false;
        for (size_t i = 0; i < oa.groups.size(); ++i)
            if (oa.groups[i].type != ob.groups[i].type || !listsEqual(oa.groups[i].values, ob.groups[i].values, seen))
                return false;
        return true;
    }
    case Kind::Class: return chainsEqual(a.classChain(), b.classChain());
    // Both kinds were answered before the switch.
    case Kind::Null:
    case Kind::Object: break;
    }
    return false;
}

} // namespace

// Each call starts with an empty set: pairs left from an earlier comparison may have been unequal,
// or name addresses that other nodes use by now.
bool ArchiveValue::equals(const ArchiveValue &other) const
{
    SeenPairs seen;
    return deepEquals(*this, other, seen);
}

} // namespace kestora::platform

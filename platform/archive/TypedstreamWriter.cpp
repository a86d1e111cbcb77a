#include "platform/archive/TypedstreamWriter.h"

#include "platform/archive/TypeEncoding.h"
#include "platform/archive/TypedstreamReader.h"

#include <QHash>

#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <unordered_map>

namespace kestora::platform {

using namespace typedstream;

namespace {

const ArchiveClass nsObject{QStringLiteral("NSObject"), 0};

bool fitsInt32(qint64 v)
{
    return v >= std::numeric_limits<qint32>::min() && v <= std::numeric_limits<qint32>::max();
}

// The integer an integral float is written as, when the integer forms can carry it.
std::optional<qint64> integralForm(double v)
{
    if (!std::isfinite(v) || v != std::trunc(v) || std::signbit(v) != (v < 0))
        return std::nullopt; // also keeps -0.0 raw
    if (v < double(std::numeric_limits<qint32>::min()) || v > double(std::numeric_limits<qint32>::max()))
        return std::nullopt;
    return qint64(v);
}

// The archive's bytes, written through a pointer into a QByteArray that grows by doubling (its
// new bytes are left unset, and the finished archive is handed over without a copy): writing a
// byte is a store and a comparison.
class OutputBuffer {
public:
    OutputBuffer() { grow(4096); }

    void put(char byte)
    {
        if (m_at == m_end)
            grow(1);
        *m_at++ = byte;
    }

    // Room for `count` bytes, which the caller fills.
    char *claim(size_t count)
    {
        if (size_t(m_end - m_at) < count)
            grow(count);
        char *start = m_at;
        m_at += count;
        return start;
    }

    void append(const char *bytes, size_t count)
    {
        if (count)
            std::memcpy(claim(count), bytes, count);
    }

    // Takes back the last `count` bytes claimed.
    void unclaim(size_t count) { m_at -= count; }

    // The bytes so far. Writing on afterwards copies them first (the answer shares them).
    QByteArray bytes()
    {
        const qsizetype used = m_at - m_bytes.constData();
        m_bytes.resize(used);
        m_end = m_at; // the next byte grows (and so detaches) the array
        return m_bytes;
    }

private:
    void grow(size_t count)
    {
        const qsizetype used = m_bytes.isNull() ? 0 : m_at - m_bytes.constData();
        const qsizetype needed = used + qsizetype(count);
        m_bytes.resize(std::max<qsizetype>(needed, std::max<qsizetype>(m_bytes.size() * 2, 4096)));
        m_at = m_bytes.data() + used;
        m_end = m_bytes.data() + m_bytes.size();
    }

    QByteArray m_bytes;
    char *m_at = nullptr;
    char *m_end = nullptr;
};

// Object numbers by identity (an address or a serial number, both never 0): one open table
// probed in a run, so that a look-up of a large tree's entry mostly costs one cache miss. The
// keys come from this process, never from the bytes of an archive.
class ObjectNumbers {
public:
    // The number given to the key, or -1.
    int find(quint64 key) const
    {
        if (m_slots.empty())
            return -1;
        const size_t mask = m_slots.size() - 1;
        for (size_t at = slotOf(key) & mask;; at = (at + 1) & mask) {
            const Slot &slot = m_slots[at];
            if (slot.number < 0)
                return -1;
            if (slot.key == key)
                return slot.number;
        }
    }

    // For a key not held yet.
    void insert(quint64 key, int number)
    {
        if ((m_used + 1) * 2 > m_slots.size())
            grow();
        place(key, number);
        ++m_used;
    }

private:
    struct Slot {
        quint64 key = 0;
        int number = -1; // free while negative
    };

    static size_t slotOf(quint64 key)
    {
        const quint64 h = key * 0x9E3779B97F4A7C15ull;
        return size_t(h ^ (h >> 29));
    }

    void place(quint64 key, int number)
    {
        const size_t mask = m_slots.size() - 1;
        size_t at = slotOf(key) & mask;
        while (m_slots[at].number >= 0)
            at = (at + 1) & mask;
        m_slots[at] = {key, number};
    }

    void grow()
    {
        std::vector<Slot> old = std::move(m_slots);
        m_slots.assign(std::max<size_t>(1024, old.size() * 2), Slot());
        for (const Slot &slot : old) {
            if (slot.number >= 0)
                place(slot.key, slot.number);
        }
    }

    std::vector<Slot> m_slots;
    size_t m_used = 0;
};

} // namespace

// A group's type encoding as the writer uses it: parsed once, and its shared-string entry once
// it has one.
struct GroupType {
    std::vector<TypeNode> types;
    size_t valueCount = 0;
    int sharedIndex = -1;
};

class TypedstreamWriter::Impl {
public:
    Impl()
    {
        putByte(0x04);
        putByte(0x0B);
        m_out.append(littleEndianSignature.data(), littleEndianSignature.size());
        writeInt(1000);
    }

    void fail(const QString &message)
    {
        if (!m_error)
            m_error = ArchiveError{message, -1};
    }
    bool failed() const { return m_error.has_value(); }

    ArchiveResult<QByteArray> result()
    {
        if (m_error)
            return *m_error;
        return m_out.bytes();
    }

    // One value group at the given nesting depth (0 for the archive's root groups).
    void writeGroup(std::string_view types, std::span<const ArchiveValue> values, int depth)
    {
        if (failed())
            return;
        GroupType &group = groupType(types);
        if (failed())
            return;
        const std::vector<TypeNode> &parsed = group.types;
        const size_t valueCount = group.valueCount;
        if (valueCount != values.size()) {
            fail(QStringLiteral("type encoding \"%1\" needs %2 values, %3 given")
                     .arg(QString::fromLatin1(types.data(), qsizetype(types.size())))
                     .arg(valueCount)
                     .arg(values.size()));
            return;
        }
        writeGroupTypeString(group, types);
        size_t index = 0;
        for (const auto &t : parsed) {
            if (!t.hasValue())
                continue;
            writeValue(t, values[index++], depth);
            if (failed())
                return;
        }
    }

    // Groups written by an application object's encodeWithCoder nest inside that object.
    void writeOwnerGroup(std::string_view types, std::span<const ArchiveValue> values)
    {
        writeGroup(types, values, m_objectDepth.empty() ? 0 : m_objectDepth.back());
    }

    // A group of one number, written as writeGroup writes it but without a value object.
    void writeNumberGroup(std::string_view type, const ArchiveNumber &n)
    {
        if (failed())
            return;
        GroupType &group = groupType(type);
        if (failed())
            return;
        if (group.types.size() != 1 || !isNumberType(group.types.front().code)) {
            const ArchiveValue value = ArchiveValue::number(n);
            writeOwnerGroup(type, std::span<const ArchiveValue>(&value, 1));
            return;
        }
        writeGroupTypeString(group, type);
        writeNumber(group.types.front(), n);
    }

    TypedstreamWriter *m_owner = nullptr;

private:
    // --- bytes and integers ---

    void putByte(int b) { m_out.put(char(quint8(b))); }

    void putLittleEndian(quint64 v, int bytes)
    {
        for (int i = 0; i < bytes; ++i)
            putByte(int((v >> (8 * i)) & 0xFF));
    }

    // A value of the signed 32-bit range in the shortest integer form. Nearly every integer
    // written (references, lengths, counts) takes one byte: that form is written in place.
    Q_ALWAYS_INLINE void writeInt(qint64 v)
    {
        if (v >= smallIntMin && v <= 127)
            putByte(int(v));
        else
            writeWideInt(v);
    }

    void writeWideInt(qint64 v)
    {
        if (v >= std::numeric_limits<qint16>::min() && v <= std::numeric_limits<qint16>::max()) {
            putByte(headInt16);
            putLittleEndian(quint64(v), 2);
        } else {
            putByte(headInt32);
            putLittleEndian(quint64(v), 4);
        }
    }

    // How many bytes writeInt writes for the value.
    static size_t intSize(qint64 v)
    {
        if (v >= smallIntMin && v <= 127)
            return 1;
        if (v >= std::numeric_limits<qint16>::min() && v <= std::numeric_limits<qint16>::max())
            return 3;
        return 5;
    }

    void writeReference(int index) { writeInt(qint64(index) + referenceBase); }

    // Integers are checked against their type's range: the archive must read back what was
    // given, so nothing is cut silently. Unsigned values above the signed range of their width
    // are written as their bit pattern (the reader takes unsigned types back unsigned).
    void writeIntegerValue(const TypeNode &type, const ArchiveNumber &n)
    {
        const bool unsignedType = type.code == 'S' || type.code == 'I' || type.code == 'L' || type.code == 'Q';
        if (n.isFloatingPoint() && n.toDouble() != std::trunc(n.toDouble())) {
            fail(QStringLiteral("a fractional number given for an integer type"));
            return;
        }
        if (unsignedType) {
            if (!n.isUnsigned() && n.toLongLong() < 0) {
                fail(QStringLiteral("a negative number given for an unsigned type"));
                return;
            }
            const quint64 u = n.toULongLong();
            const quint64 max = type.code == 'S' ? 0xFFFFu : 0xFFFFFFFFu;
            if (u > max) {
                fail(QStringLiteral("the value %1 does not fit type '%2' in an archive").arg(u).arg(QChar::fromLatin1(type.code)));
                return;
            }
            if (u <= 0x7FFF) {
                writeInt(qint64(u));
            } else if (type.code == 'S') {
                putByte(headInt16);
                putLittleEndian(u, 2);
            } else {
                putByte(headInt32);
                putLittleEndian(u, 4);
            }
            return;
        }
        if (n.isUnsigned() && n.toULongLong() > quint64(std::numeric_limits<qint64>::max())) {
            fail(QStringLiteral("the value %1 does not fit the 32-bit integer forms").arg(n.toULongLong()));
            return;
        }
        const qint64 v = n.toLongLong();
        const qint64 min = type.code == 's' ? std::numeric_limits<qint16>::min() : std::numeric_limits<qint32>::min();
        const qint64 max = type.code == 's' ? std::numeric_limits<qint16>::max() : std::numeric_limits<qint32>::max();
        if (v < min || v > max) {
            fail(QStringLiteral("the value %1 does not fit type '%2' in an archive").arg(v).arg(QChar::fromLatin1(type.code)));
            return;
        }
        writeInt(v);
    }

    void writeFloatValue(const TypeNode &type, double v)
    {
        if (type.code == 'f')
            v = double(float(v));
        if (const auto i = integralForm(v)) {
            writeInt(*i);
            return;
        }
        putByte(headFloat);
        if (type.code == 'f') {
            const float f = float(v);
            quint32 bits;
            std::memcpy(&bits, &f, 4);
            putLittleEndian(bits, 4);
        } else {
            quint64 bits;
            std::memcpy(&bits, &v, 8);
            putLittleEndian(bits, 8);
        }
    }

    // --- strings ---

    void writeUnsharedString(const QByteArray &bytes)
    {
        writeInt(bytes.size());
        m_out.append(bytes.constData(), size_t(bytes.size()));
    }

    // An NSString's text as UTF-8, written without a converted copy when it is plain ASCII (as
    // nearly every name and path is).
    void writeUnsharedText(const QString &text)
    {
        const char16_t *chars = reinterpret_cast<const char16_t *>(text.constData());
        const qsizetype size = text.size();
        writeInt(size);
        char *out = m_out.claim(size_t(size));
        char16_t seen = 0;
        for (qsizetype i = 0; i < size; ++i) {
            seen |= chars[i];
            out[i] = char(chars[i]);
        }
        if (seen < 0x80)
            return;
        m_out.unclaim(size_t(size) + intSize(size));
        writeUnsharedString(text.toUtf8());
    }

    // Answers the string's table entry.
    int writeSharedString(const QByteArray &bytes)
    {
        const auto it = m_sharedStrings.constFind(bytes);
        if (it != m_sharedStrings.constEnd()) {
            writeReference(*it);
            return *it;
        }
        const int index = int(m_sharedStrings.size());
        m_sharedStrings.insert(bytes, index);
        putByte(headNew);
        writeUnsharedString(bytes);
        return index;
    }

    // The same for a string written again and again (a type encoding): once it has its table
    // entry, no look-up is needed.
    void writeCachedSharedString(const QByteArray &bytes, int &index)
    {
        if (index >= 0)
            writeReference(index);
        else
            index = writeSharedString(bytes);
    }

    void writeGroupTypeString(GroupType &group, std::string_view types)
    {
        if (group.sharedIndex >= 0)
            writeReference(group.sharedIndex);
        else
            group.sharedIndex = writeSharedString(QByteArray(types.data(), qsizetype(types.size())));
    }

    void writeCString(const QByteArray &bytes)
    {
        const auto it = m_cStrings.constFind(bytes);
        if (it != m_cStrings.constEnd()) {
            writeReference(*it);
            return;
        }
        m_cStrings.insert(bytes, m_nextObject++);
        putByte(headNew);
        writeSharedString(bytes);
    }

    static std::optional<QByteArray> stringBytes(const ArchiveValue &v)
    {
        switch (v.kind()) {
        case ArchiveValue::Kind::CString: return v.toData();
        case ArchiveValue::Kind::String: return v.toString().toUtf8();
        default: return std::nullopt;
        }
    }

    // --- classes ---

    // A chain the writer writes often: once its first class has its object number, it is a
    // reference without any look-up.
    struct KnownChain {
        ArchiveClassChain chain;
        int firstClass = -1;
    };

    void writeClassChain(KnownChain &known)
    {
        if (known.firstClass >= 0) {
            writeReference(known.firstClass);
            return;
        }
        writeClassChain(known.chain);
        const auto it = m_classes.constFind(known.chain.front().name);
        if (!failed() && it != m_classes.constEnd())
            known.firstClass = *it;
    }

    void writeClassChain(const ArchiveClassChain &chain)
    {
        if (chain.empty()) {
            fail(QStringLiteral("an object without a class"));
            return;
        }
        if (chain.size() >= size_t(TypedstreamReader::maxNestingDepth)) {
            fail(QStringLiteral("class chain too long"));
            return;
        }
        for (const ArchiveClass &cls : chain) {
            if (cls.name.isEmpty()) {
                fail(QStringLiteral("a class without a name"));
                return;
            }
            const auto it = m_classes.constFind(cls.name);
            if (it != m_classes.constEnd()) {
                writeReference(*it);
                return;
            }
            m_classes.insert(cls.name, m_nextObject++);
            putByte(headNew);
            writeSharedString(cls.name.toUtf8());
            writeInt(cls.version);
        }
        putByte(headNil);
    }

    // --- values ---

    void writeValue(const TypeNode &type, const ArchiveValue &value, int depth)
    {
        if (failed())
            return;
        switch (type.code) {
        case 'c': case 'C': case 'B':
        case 's': case 'S': case 'i': case 'I': case 'l': case 'L': case 'q': case 'Q':
        case 'f': case 'd':
            if (!value.isNumber())
                return failType(type, value);
            writeNumber(type, value.toNumber());
            return;
        case '+':
        case ':':
        case '%':
        case '*': {
            // The string codes take the same values (NIL or text) and differ only in how the
            // text is stored: inline, shared by reference, or as a C-string object.
            if (value.isNull()) {
                putByte(headNil);
                return;
            }
            const auto bytes = stringBytes(value);
            if (!bytes)
                return failType(type, value);
            if (type.code == '+')
                writeUnsharedString(*bytes);
            else if (type.code == '*')
                writeCString(*bytes);
            else
                writeSharedString(*bytes);
            return;
        }
        case '#':
            if (value.isNull()) {
                putByte(headNil);
                return;
            }
            if (value.kind() != ArchiveValue::Kind::Class)
                return failType(type, value);
            writeClassChain(value.classChain());
            return;
        case '@':
            writeObject(value, depth);
            return;
        case '[': {
            const TypeNode &element = type.members.front();
            if (type.isByteArray()) {
                if (!value.isData() && value.kind() != ArchiveValue::Kind::CString)
                    return failType(type, value);
                const QByteArray bytes = value.toData();
                if (bytes.size() != type.count)
                    return failCount(type, bytes.size());
                m_out.append(bytes.constData(), size_t(bytes.size()));
                return;
            }
            if (!value.isArray())
                return failType(type, value);
            if (value.count() != type.count)
                return failCount(type, value.count());
            if (!enter(depth))
                return;
            for (const ArchiveValue &e : value.elements())
                writeValue(element, e, depth + 1);
            return;
        }
        case '{': {
            if (!value.isArray())
                return failType(type, value);
            qsizetype fields = 0;
            for (const auto &m : type.members)
                if (m.hasValue())
                    ++fields;
            if (value.count() != fields)
                return failCount(type, value.count());
            if (!enter(depth))
                return;
            size_t index = 0;
            for (const auto &m : type.members) {
                if (!m.hasValue())
                    continue;
                writeValue(m, value.elements()[index++], depth + 1);
            }
            return;
        }
        case '!':
            return;
        default:
            fail(QStringLiteral("unknown type code"));
            return;
        }
    }

    void writeNumber(const TypeNode &type, const ArchiveNumber &n)
    {
        if (type.isRawByte())
            putByte(type.code == 'B' ? (n.toBool() ? 1 : 0) : int(n.toLongLong() & 0xFF));
        else if (type.isFloat())
            writeFloatValue(type, n.toDouble());
        else
            writeIntegerValue(type, n);
    }

    bool enter(int depth)
    {
        if (depth + 1 >= TypedstreamReader::maxNestingDepth) {
            fail(QStringLiteral("values nested too deeply to archive"));
            return false;
        }
        return true;
    }

    void failType(const TypeNode &type, const ArchiveValue &value)
    {
        fail(QStringLiteral("a value of kind %1 cannot be written as type '%2'")
                 .arg(int(value.kind()))
                 .arg(QChar::fromLatin1(type.code)));
    }

    void failCount(const TypeNode &type, qsizetype given)
    {
        fail(QStringLiteral("type '%1' needs %2 elements, %3 given")
                 .arg(QChar::fromLatin1(type.code))
                 .arg(type.count)
                 .arg(given));
    }

    void writeObject(const ArchiveValue &value, int depth)
    {
        if (value.isNull()) {
            putByte(headNil);
            return;
        }
        // Value nodes are told apart by their serial numbers, which are never reused, so the
        // many values made only to be written can go as soon as they are written. An
        // application object is known by its address and kept alive, so that no later object
        // can reuse that address while the archive grows.
        const quint64 serial = value.serialNumber();
        const void *identity = serial ? nullptr : value.identity();
        const int known = serial ? m_nodeObjects.find(serial) : m_objects.find(quint64(quintptr(identity)));
        if (known >= 0) {
            writeReference(known);
            return;
        }
        if (!enter(depth))
            return;
        if (serial) {
            m_nodeObjects.insert(serial, m_nextObject++);
        } else {
            m_keepAlive.push_back(value.strongReference());
            m_objects.insert(quint64(quintptr(identity)), m_nextObject++);
        }
        putByte(headNew);
        writeObjectBody(value, depth + 1);
        if (!failed())
            putByte(headEnd);
    }

    // The Foundation classes write fixed groups: written directly, without value objects.

    void writeCountGroup(qsizetype count)
    {
        if (count > std::numeric_limits<qint32>::max()) {
            fail(QStringLiteral("too many elements to archive"));
            return;
        }
        writeCachedSharedString(m_intType, m_intTypeIndex);
        writeInt(count);
    }

    void writeObjectGroup(const ArchiveValue &value, int depth)
    {
        writeCachedSharedString(m_objectType, m_objectTypeIndex);
        writeObject(value, depth);
    }

    void writeObjectBody(const ArchiveValue &value, int depth)
    {
        using Kind = ArchiveValue::Kind;
        switch (value.kind()) {
        case Kind::String:
            writeStringBody(value.toString(), value.isMutable());
            return;
        case Kind::Number:
            writeNumberBody(value.toNumber());
            return;
        case Kind::Date:
            writeDateBody(value.dateSeconds());
            return;
        case Kind::Data: {
            writeClassChain(value.isMutable() ? m_mutableDataChain : m_dataChain);
            const QByteArray bytes = value.toData();
            writeCountGroup(bytes.size());
            writeSharedString("[" + QByteArray::number(bytes.size()) + "c]");
            m_out.append(bytes.constData(), size_t(bytes.size()));
            return;
        }
        case Kind::Array: {
            writeClassChain(value.isMutable() ? m_mutableArrayChain : m_arrayChain);
            const ArchiveValueList &elements = value.elements();
            writeCountGroup(qsizetype(elements.size()));
            for (const ArchiveValue &e : elements)
                writeObjectGroup(e, depth);
            return;
        }
        case Kind::Dictionary: {
            writeClassChain(value.isMutable() ? m_mutableDictionaryChain : m_dictionaryChain);
            const std::vector<ArchiveEntry> &entries = value.entries();
            writeCountGroup(qsizetype(entries.size()));
            for (const auto &[key, v] : entries) {
                writeObjectGroup(key, depth);
                writeObjectGroup(v, depth);
            }
            return;
        }
        case Kind::Opaque: {
            const ArchiveOpaqueObject &opaque = value.opaqueObject();
            writeClassChain(opaque.classChain);
            for (const ArchiveGroup &group : opaque.groups)
                writeGroup(std::string_view(group.type.constData(), size_t(group.type.size())), group.values, depth);
            return;
        }
        case Kind::Object: {
            const auto object = value.toObject();
            writeClassChain(object->archiveClassChain());
            m_objectDepth.push_back(depth);
            object->encodeWithCoder(*m_owner);
            m_objectDepth.pop_back();
            return;
        }
        case Kind::CString:
        case Kind::Class:
            fail(QStringLiteral("a C string or class value is not an object"));
            return;
        case Kind::Null:
            return;
        }
    }

    void writeStringBody(const QString &text, bool isMutable)
    {
        writeClassChain(isMutable ? m_mutableStringChain : m_stringChain);
        writeCachedSharedString(m_plusType, m_plusTypeIndex);
        writeUnsharedText(text);
    }

    void writeNumberBody(ArchiveNumber n)
    {
        writeClassChain(m_numberChain);
        // The 4-byte integer form reads back as signed 32 bits: wider values go as doubles.
        if (!n.isFloatingPoint()) {
            const bool fits = n.isUnsigned() ? n.toULongLong() <= quint64(std::numeric_limits<qint32>::max())
                                             : fitsInt32(n.toLongLong());
            if (!fits)
                n = ArchiveNumber::fromDouble(n.toDouble());
        }
        const QByteArray objCType(1, n.objCType());
        writeCachedSharedString(m_cStringType, m_cStringTypeIndex);
        writeCString(objCType);
        writeSharedString(objCType);
        TypeNode scalar;
        scalar.code = n.objCType();
        writeNumber(scalar, n);
    }

    void writeDateBody(double seconds)
    {
        writeClassChain(m_dateChain);
        writeCachedSharedString(m_doubleType, m_doubleTypeIndex);
        TypeNode scalar;
        scalar.code = 'd';
        writeFloatValue(scalar, seconds);
    }

public:
    // What writeOwnerGroup("@", a new dictionary of these entries) writes, with the dictionary
    // and the leaf items written straight from what they hold. Nothing else can name these
    // objects (no value of them exists), so they take their object numbers without being
    // remembered.
    void writeDictionaryGroup(std::span<const ArchiveItemEntry> entries, ArchiveValue::Mutability m)
    {
        if (failed())
            return;
        GroupType &group = groupType("@");
        if (failed())
            return;
        writeGroupTypeString(group, "@");
        const int depth = m_objectDepth.empty() ? 0 : m_objectDepth.back();
        if (!enter(depth))
            return;
        ++m_nextObject;
        putByte(headNew);
        writeClassChain(m == ArchiveValue::Mutability::Mutable ? m_mutableDictionaryChain : m_dictionaryChain);
        writeCountGroup(qsizetype(entries.size()));
        for (const auto &[key, value] : entries) {
            writeItemGroup(key, depth + 1);
            writeItemGroup(value, depth + 1);
        }
        if (!failed())
            putByte(headEnd);
    }

private:
    void writeItemGroup(const ArchiveItem &item, int depth)
    {
        if (failed())
            return;
        writeCachedSharedString(m_objectType, m_objectTypeIndex);
        if (!item.isLeaf()) {
            writeObject(item.heldValue(), depth);
            return;
        }
        if (item.isArray()) {
            writeObject(item.toValue(), depth);
            return;
        }
        if (!enter(depth))
            return;
        ++m_nextObject;
        putByte(headNew);
        switch (item.kind()) {
        case ArchiveValue::Kind::String:
            writeStringBody(item.toString(), item.isMutable());
            break;
        case ArchiveValue::Kind::Number:
            writeNumberBody(item.toNumber());
            break;
        default:
            writeDateBody(item.dateSeconds());
            break;
        }
        if (!failed())
            putByte(headEnd);
    }

    GroupType &groupType(std::string_view types)
    {
        // Nearly every group is one code ("@", "i", "c"): those are found without hashing.
        const bool single = types.size() == 1 && quint8(types.front()) < 128;
        if (single && m_singleCodeTypes[quint8(types.front())])
            return *m_singleCodeTypes[quint8(types.front())];
        auto it = m_typeCache.find(types);
        if (it == m_typeCache.end()) {
            ParsedTypes parsed = parseTypes(types);
            if (!parsed.ok())
                fail(parsed.error);
            GroupType group;
            for (const auto &t : parsed.types)
                if (t.hasValue())
                    ++group.valueCount;
            group.types = std::move(parsed.types);
            it = m_typeCache.emplace(std::string(types), std::move(group)).first;
        }
        if (single) // the map's entries stay where they are while it grows
            m_singleCodeTypes[quint8(types.front())] = &it->second;
        return it->second;
    }

private:
    OutputBuffer m_out;
    std::optional<ArchiveError> m_error;
    QHash<QByteArray, int> m_sharedStrings;
    QHash<QByteArray, int> m_cStrings;
    QHash<QString, int> m_classes;
    // By address (application objects) and by serial number (value nodes).
    ObjectNumbers m_objects;
    ObjectNumbers m_nodeObjects;
    std::vector<ArchiveValue> m_keepAlive;
    struct TypeKeyHash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
    };
    std::unordered_map<std::string, GroupType, TypeKeyHash, std::equal_to<>> m_typeCache;
    GroupType *m_singleCodeTypes[128] = {};
    // Depth of the application objects being encoded, so that their groups nest correctly.
    std::vector<int> m_objectDepth;
    int m_nextObject = 0;

    const QByteArray m_objectType = QByteArrayLiteral("@");
    const QByteArray m_intType = QByteArrayLiteral("i");
    const QByteArray m_plusType = QByteArrayLiteral("+");
    const QByteArray m_cStringType = QByteArrayLiteral("*");
    const QByteArray m_doubleType = QByteArrayLiteral("d");
    int m_objectTypeIndex = -1;
    int m_intTypeIndex = -1;
    int m_plusTypeIndex = -1;
    int m_cStringTypeIndex = -1;
    int m_doubleTypeIndex = -1;
    KnownChain m_stringChain = {{{QStringLiteral("NSString"), 1}, nsObject}};
    KnownChain m_mutableStringChain = {{{QStringLiteral("NSMutableString"), 1}, {QStringLiteral("NSString"), 1}, nsObject}};
    KnownChain m_numberChain = {{{QStringLiteral("NSNumber"), 0}, {QStringLiteral("NSValue"), 0}, nsObject}};
    KnownChain m_dateChain = {{{QStringLiteral("NSDate"), 0}, nsObject}};
    KnownChain m_dataChain = {{{QStringLiteral("NSData"), 0}, nsObject}};
    KnownChain m_mutableDataChain = {{{QStringLiteral("NSMutableData"), 0}, {QStringLiteral("NSData"), 0}, nsObject}};
    KnownChain m_arrayChain = {{{QStringLiteral("NSArray"), 0}, nsObject}};
    KnownChain m_mutableArrayChain = {{{QStringLiteral("NSMutableArray"), 0}, {QStringLiteral("NSArray"), 0}, nsObject}};
    KnownChain m_dictionaryChain = {{{QStringLiteral("NSDictionary"), 0}, nsObject}};
    KnownChain m_mutableDictionaryChain = {{{QStringLiteral("NSMutableDictionary"), 0}, {QStringLiteral("NSDictionary"), 0}, nsObject}};
};

TypedstreamWriter::TypedstreamWriter() : m_impl(std::make_unique<Impl>())
{
    m_impl->m_owner = this;
}

TypedstreamWriter::~TypedstreamWriter() = default;

void TypedstreamWriter::encodeValuesOfObjCTypes(std::string_view types, std::span<const ArchiveValue> values)
{
    m_impl->writeOwnerGroup(types, values);
}

void TypedstreamWriter::encodeNumber(std::string_view type, const ArchiveNumber &number)
{
    m_impl->writeNumberGroup(type, number);
}

void TypedstreamWriter::encodeDictionary(std::span<const ArchiveItemEntry> entries, ArchiveValue::Mutability m)
{
    m_impl->writeDictionaryGroup(entries, m);
}

void TypedstreamWriter::fail(const QString &message)
{
    m_impl->fail(message);
}

bool TypedstreamWriter::failed() const
{
    return m_impl->failed();
}

ArchiveResult<QByteArray> TypedstreamWriter::result() const
{
    return m_impl->result();
}

ArchiveResult<QByteArray> TypedstreamWriter::archivedData(const ArchiveValue &rootObject)
{
    TypedstreamWriter writer;
    writer.encodeObject(rootObject);
    return writer.result();
}

} // namespace kestora::platform

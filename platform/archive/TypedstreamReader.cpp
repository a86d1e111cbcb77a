#include "platform/archive/TypedstreamReader.h"

#include "platform/archive/TypeEncoding.h"

#include <QHash>

#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>

namespace kestora::platform {

using namespace typedstream;

namespace {

// Foundation classes the reader turns into ArchiveValues of their kind.
enum class FoundationClass { None, String, MutableString, Number, Date, Data, MutableData, Array, MutableArray, Dictionary, MutableDictionary };

FoundationClass foundationClass(const QString &name)
{
    static const QHash<QString, FoundationClass> classes = {
        {QStringLiteral("NSString"), FoundationClass::String},
        {QStringLiteral("NSMutableString"), FoundationClass::MutableString},
        {QStringLiteral("NSNumber"), FoundationClass::Number},
        {QStringLiteral("NSDate"), FoundationClass::Date},
        {QStringLiteral("NSData"), FoundationClass::Data},
        {QStringLiteral("NSMutableData"), FoundationClass::MutableData},
        {QStringLiteral("NSArray"), FoundationClass::Array},
        {QStringLiteral("NSMutableArray"), FoundationClass::MutableArray},
        {QStringLiteral("NSDictionary"), FoundationClass::Dictionary},
        {QStringLiteral("NSMutableDictionary"), FoundationClass::MutableDictionary},
    };
    return classes.value(name, FoundationClass::None);
}

constexpr size_t maxSharedTextSize = 32;

// The short texts of one archive, each converted once (see Parser::textOf). An open table probed
// a few slots at most: a text that finds no slot there is converted on its own, so texts made to
// collide cost no more than any other (sharing saves work, it never decides a result).
class ShortTexts {
public:
    QString text(std::string_view bytes)
    {
        const quint64 h = hash(bytes);
        if (m_used * 2 >= m_slots.size())
            grow();
        const size_t mask = m_slots.size() - 1;
        for (size_t probe = 0; probe < maxProbes; ++probe) {
            Slot &slot = m_slots[(h + probe) & mask];
            if (!slot.used) {
                slot.used = true;
                slot.hash = h;
                slot.bytes = bytes;
                slot.text = QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
                ++m_used;
                return slot.text;
            }
            if (slot.hash == h && sameBytes(slot.bytes, bytes))
                return slot.text;
        }
        return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
    }

private:
    static constexpr size_t maxProbes = 8;
    // Over at most 32 bytes, eight at a time; the last word may overlap the one before it.
    static quint64 hash(std::string_view bytes)
    {
        const size_t n = bytes.size();
        const char *p = bytes.data();
        quint64 h = 0x9E3779B97F4A7C15ull ^ n;
        if (n >= 8) {
            for (size_t i = 0; i + 8 < n; i += 8)
                h = mix(h, load8(p + i));
            h = mix(h, load8(p + n - 8));
        } else if (n >= 4) {
            h = mix(h, (quint64(load4(p)) << 32) | load4(p + n - 4));
        } else if (n > 0) {
            h = mix(h, (quint64(quint8(p[0])) << 16) | (quint64(quint8(p[n / 2])) << 8) | quint8(p[n - 1]));
        }
        h *= 0xC4CEB9FE1A85EC53ull;
        return h ^ (h >> 29);
    }
    static quint64 mix(quint64 h, quint64 word)
    {
        h = (h ^ word) * 0xFF51AFD7ED558CCDull;
        return h ^ (h >> 32);
    }
    static quint64 load8(const char *p)
    {
        quint64 word;
        std::memcpy(&word, p, 8);
        return word;
    }
    static quint32 load4(const char *p)
    {
        quint32 word;
        std::memcpy(&word, p, 4);
        return word;
    }
    // Texts of at most 32 bytes, compared a word at a time without a call.
    static bool sameBytes(std::string_view a, std::string_view b)
    {
        const size_t n = a.size();
        if (n != b.size())
            return false;
        if (n >= 8) {
            for (size_t i = 0; i + 8 < n; i += 8) {
                if (load8(a.data() + i) != load8(b.data() + i))
                    return false;
            }
            return load8(a.data() + n - 8) == load8(b.data() + n - 8);
        }
        for (size_t i = 0; i < n; ++i) {
            if (a[i] != b[i])
                return false;
        }
        return true;
    }

    void grow()
    {
        std::vector<Slot> old = std::move(m_slots);
        m_slots.assign(std::max<size_t>(64, old.size() * 2), Slot());
        m_used = 0;
        const size_t mask = m_slots.size() - 1;
        for (Slot &slot : old) {
            if (!slot.used)
                continue;
            for (size_t probe = 0; probe < maxProbes; ++probe) {
                Slot &to = m_slots[(slot.hash + probe) & mask];
                if (!to.used) {
                    to = std::move(slot);
                    ++m_used;
                    break;
                }
            }
        }
    }

    struct Slot {
        quint64 hash = 0;
        std::string_view bytes; // the archive's own bytes, which outlive the parser
        QString text;
        bool used = false;
    };
    std::vector<Slot> m_slots;
    size_t m_used = 0;
};

// One reading of one archive. It is also the decoder that application classes read their
// groups through, so both walk the bytes with the same checks.
class Parser final : public ArchiveDecoder, private ArchiveItem::Source {
public:
    Parser(std::string_view bytes, const ArchiveClassRegistry *registry, TypedstreamReader::DictionaryReading reading)
        : m_bytes(bytes), m_registry(registry),
          // A leaf read in place is found again by its offset, which the table keeps in 32 bits.
          m_inPlace(reading == TypedstreamReader::DictionaryReading::InPlace &&
                    bytes.size() <= std::numeric_limits<quint32>::max())
    {
        // Every value read costs a step, and so does every byte taken, every type code walked
        // and every class of a chain copied: a legitimate archive spends a few steps per byte,
        // so this only stops inputs that make much work out of few bytes (values out of
        // nothing, or the retries below reading the same large string again and again), and it
        // keeps the cost of any input linear in its size.
        m_budget = qint64(bytes.size()) * 16 + 4096;
        // An object takes about ten bytes in a collection file: growing the table by copying
        // would move each entry several times. Reserving takes only address space until used.
        m_objects.reserve(std::min<size_t>(bytes.size() / 8, size_t(1) << 22));
        m_strings.reserve(std::min<size_t>(bytes.size() / 32, size_t(1) << 15));
        m_stringViews.reserve(m_strings.capacity());
        // About one object in ten has a value (an application object or a collection); growing
        // the list by copying would also make the allocator tidy its whole heap each time.
        m_values.reserve(std::min<size_t>(bytes.size() / 64, size_t(1) << 20));
    }

    ArchiveResult<std::vector<ArchiveGroup>> readAll()
    {
        std::vector<ArchiveGroup> groups;
        if (readHeader()) {
            while (!failed() && m_pos < m_bytes.size()) {
                ArchiveGroup group;
                if (!readGroup(group, 0))
                    break;
                groups.push_back(std::move(group));
            }
        }
        if (failed())
            return *m_error;
        return groups;
    }

    // --- ArchiveDecoder, for application classes ---

    std::vector<ArchiveValue> decodeValuesOfObjCTypes(std::string_view types) override
    {
        if (failed())
            return {};
        if (m_objectDepths.empty()) {
            fail(QStringLiteral("decoding outside of an object"));
            return {};
        }
        std::vector<ArchiveValue> values;
        if (!expectGroup(types, values, m_objectDepths.back()))
            return {};
        return values;
    }

    ArchiveValue decodeValueOfObjCType(std::string_view type) override
    {
        ArchiveValue value;
        if (!beginOwnGroup(type))
            return {};
        const ParsedTypes &types = parsed(m_groupTypeIndex);
        if (types.ok() && types.types.size() == 1 && types.types.front().hasValue()) {
            if (!readValue(types.types.front(), value, m_objectDepths.back()))
                return {};
            return value;
        }
        std::vector<ArchiveValue> values;
        if (!readGroupValues(m_groupTypeIndex, values, m_objectDepths.back()) || values.size() != 1)
            return {};
        return std::move(values.front());
    }

    ArchiveNumber decodeNumber(std::string_view type) override
    {
        if (!beginOwnGroup(type))
            return {};
        if (type.size() == 1 && isNumberType(type.front())) {
            // The group's encoding is this one code: nothing to parse.
            ArchiveNumber number;
            if (!step() || !readNumber(type.front(), number))
                return {};
            return number;
        }
        const ParsedTypes &types = parsed(m_groupTypeIndex);
        if (types.ok() && types.types.size() == 1 && isNumberType(types.types.front().code)) {
            ArchiveNumber number;
            if (!step() || !readNumber(types.types.front(), number))
                return {};
            return number;
        }
        std::vector<ArchiveValue> values;
        if (!readGroupValues(m_groupTypeIndex, values, m_objectDepths.back()) || values.size() != 1)
            return {};
        return values.front().toNumber();
    }

    bool decodeDictionaryEntries(const ArchiveEntryVisitor &visit, ArchiveValue &other) override
    {
        if (!m_inPlace)
            return ArchiveDecoder::decodeDictionaryEntries(visit, other);
        other = {};
        // As decodeValueOfObjCType("@") reads it, with the same checks and the same work.
        if (!beginOwnGroup("@") || !step())
            return false;
        InPlace inPlace;
        inPlace.entries = &visit;
        if (!readObject(other, m_objectDepths.back(), &inPlace)) {
            other = {};
            return false;
        }
        if (inPlace.done)
            return true;
        if (!other.isDictionary())
            return false;
        for (const auto &[key, value] : other.entries())
            visit(ArchiveItem::value(key), ArchiveItem::value(value));
        return true;
    }

    // Whether the archive names again a dictionary that was read in place: it must then be
    // read again with every object made.
    bool needsValues() const { return m_needsValues; }

    int versionForClassName(const QString &className) const override
    {
        return m_classVersions.value(className, -1);
    }

    void fail(const QString &message) override
    {
        if (!m_error)
            m_error = ArchiveError{message, qint64(m_pos)};
    }

    bool failed() const override { return m_error.has_value(); }

private:
    // One entry of the object table; what classes and C strings hold besides is kept apart
    // (they are few), so that the many objects of a large archive take little memory each.
    // A String, Number or Date read in place: no object is made until something asks for it.
    enum class Leaf : quint8 { None, String, MutableString, Number, Date };

    // Twelve bytes an entry: a large archive holds over a million objects, most of them leaves
    // read in place that never get a value, so the values are kept apart, in m_values.
    struct ObjectEntry {
        enum class Kind : quint8 { Object, Class, CString };
        Kind kind : 2 = Kind::Object;
        bool inProgress : 1 = true;
        bool inPlace : 1 = false; // a collection read in place: it has no value to hand out
        Leaf leaf : 3 = Leaf::None;
        char leafType = 0; // a Number leaf's objCType
        // Classes: index into m_classInfos; C strings: into m_cStringTexts; leaves: the offset
        // of their content.
        quint32 extra = 0;
        // 1 + the index of the object's value in m_values; 0 while it has none.
        quint32 valueSlot = 0;
    };

    // The value the table holds for an object: nil while it has none.
    const ArchiveValue &valueOf(const ObjectEntry &entry) const
    {
        static const ArchiveValue nil;
        return entry.valueSlot ? m_values[entry.valueSlot - 1] : nil;
    }

    void setValue(size_t number, const ArchiveValue &value)
    {
        ObjectEntry &entry = m_objects[number];
        if (entry.valueSlot) {
            m_values[entry.valueSlot - 1] = value;
            return;
        }
        if (m_values.size() >= std::numeric_limits<quint32>::max()) {
            fail(QStringLiteral("the archive holds too many objects"));
            return;
        }
        m_values.push_back(value);
        entry.valueSlot = quint32(m_values.size());
    }

    // What readObject may read in place instead of making values.
    struct InPlace {
        ArchiveItem *leaf = nullptr;                   // a String, Number, Date or Array object
        const ArchiveEntryVisitor *entries = nullptr; // a dictionary, entry by entry
        bool done = false;                             // it was read so
    };

    struct ClassInfo {
        ArchiveClassChain chain; // this class and its superclasses
        // How objects of the class read, worked out for its first object.
        bool decided = false;
        size_t decidingClass = 0; // the first class of the chain the reader knows
        bool registered = false;  // that class is an application class of the registry
        const ArchiveClassRegistry::Factory *factory = nullptr; // and this makes its objects
        FoundationClass foundation = FoundationClass::None;
    };

    ClassInfo &classOf(size_t entry) { return m_classInfos[m_objects[entry].extra]; }

    void pushEntry(ObjectEntry::Kind kind)
    {
        ObjectEntry entry;
        entry.kind = kind;
        if (kind == ObjectEntry::Kind::Class) {
            entry.extra = quint32(m_classInfos.size());
            m_classInfos.emplace_back();
        } else if (kind == ObjectEntry::Kind::CString) {
            entry.extra = quint32(m_cStringTexts.size());
            m_cStringTexts.emplace_back();
        }
        m_objects.push_back(std::move(entry));
    }

    // Records the error and answers false: most reading steps end this way on bad input. Cold,
    // so that the checks of every byte read stay out of the way of the reading itself.
    Q_DECL_COLD_FUNCTION bool refuse(const QString &message)
    {
        fail(message);
        return false;
    }

    // --- bytes ---

    size_t bytesLeft() const { return m_bytes.size() - m_pos; }

    bool need(size_t count)
    {
        if (count > bytesLeft())
            return refuse(QStringLiteral("the archive ends early"));
        return true;
    }

    bool readRaw(size_t count, const char *&out)
    {
        if (!need(count) || !charge(qint64(count)))
            return false;
        out = m_bytes.data() + m_pos;
        m_pos += count;
        return true;
    }

    quint64 readOrdered(const char *p, int count) const
    {
        quint64 v = 0;
        for (int i = 0; i < count; ++i) {
            const quint64 b = quint8(p[i]);
            if (m_bigEndian)
                v = (v << 8) | b;
            else
                v |= b << (8 * i);
        }
        return v;
    }

    bool readHead(int &head)
    {
        const char *p = nullptr;
        if (!readRaw(1, p))
            return false;
        head = qint8(*p);
        return true;
    }

    bool peekHead(int &head)
    {
        if (!need(1))
            return false;
        head = qint8(m_bytes[m_pos]);
        return true;
    }

    bool step() { return charge(1); }

    bool charge(qint64 work)
    {
        m_budget -= work;
        if (m_budget < 0)
            return refuse(QStringLiteral("the archive holds more values than its size allows"));
        return true;
    }

    // The integer that a head byte starts (the one-byte, 2-byte or 4-byte form).
    bool readIntegerAfter(int head, qint64 &out)
    {
        if (head >= smallIntMin) {
            out = head;
            return true;
        }
        const char *p = nullptr;
        if (head == headInt16) {
            if (!readRaw(2, p))
                return false;
            out = qint16(quint16(readOrdered(p, 2)));
            return true;
        }
        if (head == headInt32) {
            if (!readRaw(4, p))
                return false;
            out = qint32(quint32(readOrdered(p, 4)));
            return true;
        }
        return refuse(QStringLiteral("unexpected head byte 0x%1 where an integer belongs")
                          .arg(quint8(head), 2, 16, QLatin1Char('0')));
    }

    bool readInteger(qint64 &out)
    {
        int head = 0;
        return readHead(head) && readIntegerAfter(head, out);
    }

    bool readFloat(bool isDouble, double &out)
    {
        int head = 0;
        if (!readHead(head))
            return false;
        if (head == headFloat) {
            const char *p = nullptr;
            if (isDouble) {
                if (!readRaw(8, p))
                    return false;
                const quint64 bits = readOrdered(p, 8);
                std::memcpy(&out, &bits, 8);
            } else {
                if (!readRaw(4, p))
                    return false;
                const quint32 bits = quint32(readOrdered(p, 4));
                float f;
                std::memcpy(&f, &bits, 4);
                out = double(f);
            }
            return true;
        }
        qint64 v = 0;
        if (!readIntegerAfter(head, v))
            return false;
        out = double(v);
        return true;
    }

    // --- header ---

    bool readHeader()
    {
        const char *p = nullptr;
        if (m_bytes.size() < 13 || quint8(m_bytes[0]) != 0x04 || quint8(m_bytes[1]) != 0x0B)
            return refuse(QStringLiteral("not a typedstream archive"));
        m_pos = 2;
        readRaw(11, p);
        const std::string_view signature(p, 11);
        if (signature != littleEndianSignature && signature != bigEndianSignature)
            return refuse(QStringLiteral("not a typedstream archive"));
        m_bigEndian = signature == bigEndianSignature;
        qint64 systemVersion = 0;
        if (!readInteger(systemVersion))
            return false;
        return true;
    }

    // --- strings ---

    // `+`: a length and bytes, or NIL (nullopt).
    bool readUnsharedString(std::optional<QByteArray> &out)
    {
        std::string_view bytes;
        bool nil = false;
        if (!readUnsharedBytes(bytes, nil))
            return false;
        if (nil)
            out.reset();
        else
            out = QByteArray(bytes.data(), qsizetype(bytes.size()));
        return true;
    }

    // The same, as a view of the archive's own bytes (no copy for a text converted at once).
    bool readUnsharedBytes(std::string_view &out, bool &nil)
    {
        // Nearly always a length in one byte with its bytes there: taken here, with the same
        // checks and the same work, in the same order, as below.
        if (m_pos < m_bytes.size()) {
            const int length = qint8(m_bytes[m_pos]);
            if (length >= 0 && size_t(length) < bytesLeft()) {
                if (!charge(1))
                    return false;
                ++m_pos;
                if (!charge(length))
                    return false;
                nil = false;
                out = std::string_view(m_bytes.data() + m_pos, size_t(length));
                m_pos += size_t(length);
                return true;
            }
        }
        int head = 0;
        if (!readHead(head))
            return false;
        nil = head == headNil;
        if (nil)
            return true;
        qint64 length = 0;
        if (!readIntegerAfter(head, length))
            return false;
        if (length < 0)
            return refuse(QStringLiteral("negative string length"));
        const char *p = nullptr;
        if (!readRaw(size_t(length), p))
            return false;
        out = std::string_view(p, size_t(length));
        return true;
    }

    bool readSharedString(std::optional<QByteArray> &out, size_t *stringIndex = nullptr)
    {
        int head = 0;
        if (!readHead(head))
            return false;
        if (head == headNil) {
            out.reset();
            return true;
        }
        if (head == headNew) {
            if (!readUnsharedString(out))
                return false;
            if (!out)
                return refuse(QStringLiteral("a shared string without text"));
            if (stringIndex)
                *stringIndex = m_strings.size();
            m_strings.push_back(*out);
            m_stringViews.emplace_back(m_strings.back().constData(), size_t(m_strings.back().size()));
            return true;
        }
        size_t index = 0;
        if (!readStringReference(head, index))
            return false;
        if (stringIndex)
            *stringIndex = index;
        out = m_strings[index];
        return true;
    }

    // The table entry that a reference (the integer a head byte starts) names.
    bool readStringReference(int head, size_t &stringIndex)
    {
        qint64 reference = 0;
        if (!readIntegerAfter(head, reference))
            return false;
        const qint64 index = reference - referenceBase;
        if (index < 0 || index >= qint64(m_strings.size()))
            return refuse(QStringLiteral("string reference %1 out of range").arg(index));
        stringIndex = size_t(index);
        return true;
    }

    bool readCString(std::optional<QByteArray> &out)
    {
        int head = 0;
        if (!readHead(head))
            return false;
        if (head == headNil) {
            out.reset();
            return true;
        }
        if (head == headNew) {
            const size_t number = m_objects.size();
            pushEntry(ObjectEntry::Kind::CString);
            if (!readSharedString(out))
                return false;
            if (!out)
                return refuse(QStringLiteral("a C string without text"));
            m_cStringTexts[m_objects[number].extra] = *out;
            m_objects[number].inProgress = false;
            return true;
        }
        const ObjectEntry *entry = referencedEntry(head, ObjectEntry::Kind::CString);
        if (!entry)
            return false;
        out = m_cStringTexts[entry->extra];
        return true;
    }

    ObjectEntry *referencedEntry(int head, ObjectEntry::Kind kind)
    {
        qint64 reference = 0;
        if (!readIntegerAfter(head, reference))
            return nullptr;
        const qint64 index = reference - referenceBase;
        if (index < 0 || index >= qint64(m_objects.size())) {
            fail(QStringLiteral("object reference %1 out of range").arg(index));
            return nullptr;
        }
        ObjectEntry &entry = m_objects[size_t(index)];
        if (entry.kind != kind) {
            static const char *const names[] = {"an object", "a class", "a C string"};
            fail(QStringLiteral("reference %1 is not %2").arg(index).arg(QLatin1String(names[int(kind)])));
            return nullptr;
        }
        return &entry;
    }

    // --- classes ---

    // `chainLength`: classes of this chain read so far (a chain is capped like nesting, but
    // apart from it, so that a deep object still has room for its class chain).
    bool readClass(ArchiveClassChain &chain, int chainLength)
    {
        std::optional<size_t> entry;
        if (!readClassEntry(chainLength, entry))
            return false;
        if (!entry) {
            chain.clear();
            return true;
        }
        if (!charge(qint64(classOf(*entry).chain.size())))
            return false;
        chain = classOf(*entry).chain;
        return true;
    }

    // The object-table entry of the class that comes next (its chain is kept there); none for
    // NIL. `chainLength`: classes of this chain read so far (a chain is capped like nesting, but
    // apart from it, so that a deep object still has room for its class chain).
    bool readClassEntry(int chainLength, std::optional<size_t> &entry)
    {
        if (!enter(chainLength))
            return false;
        // Nearly always a one-byte reference to a class read before: taken here, with the same
        // checks and the same work as below (which also say what is wrong when this doesn't hold).
        if (m_pos < m_bytes.size()) {
            const int head = qint8(m_bytes[m_pos]);
            const qint64 index = qint64(head) - referenceBase;
            if (head >= smallIntMin && index < qint64(m_objects.size())) {
                const ObjectEntry &referenced = m_objects[size_t(index)];
                if (referenced.kind == ObjectEntry::Kind::Class && !referenced.inProgress) {
                    if (!charge(1))
                        return false;
                    ++m_pos;
                    entry = size_t(index);
                    return true;
                }
            }
        }
        int head = 0;
        if (!readHead(head))
            return false;
        if (head == headNil) {
            entry.reset();
            return true;
        }
        if (head == headNew) {
            const size_t number = m_objects.size();
            pushEntry(ObjectEntry::Kind::Class);
            std::optional<QByteArray> name;
            if (!readSharedString(name))
                return false;
            if (!name || name->isEmpty())
                return refuse(QStringLiteral("a class without a name"));
            qint64 version = 0;
            if (!readInteger(version))
                return false;
            std::optional<size_t> superEntry;
            if (!readClassEntry(chainLength + 1, superEntry))
                return false;
            ArchiveClass cls{QString::fromUtf8(*name), int(version)};
            m_classVersions.insert(cls.name, cls.version);
            ArchiveClassChain chain;
            if (superEntry) {
                const ArchiveClassChain &superChain = classOf(*superEntry).chain;
                if (!charge(qint64(superChain.size())))
                    return false;
                chain.reserve(superChain.size() + 1);
                chain.push_back(std::move(cls));
                chain.insert(chain.end(), superChain.begin(), superChain.end());
            } else {
                chain.push_back(std::move(cls));
            }
            classOf(number).chain = std::move(chain);
            m_objects[number].inProgress = false;
            entry = number;
            return true;
        }
        const ObjectEntry *referenced = referencedEntry(head, ObjectEntry::Kind::Class);
        if (!referenced)
            return false;
        if (referenced->inProgress)
            return refuse(QStringLiteral("a class is its own superclass"));
        entry = size_t(referenced - m_objects.data());
        return true;
    }

    // The first class along the chain that the reader knows decides how the object reads; the
    // answer is kept with the class.
    bool decideClass(size_t classEntry)
    {
        ClassInfo &cls = classOf(classEntry);
        if (cls.decided)
            return true;
        if (!charge(qint64(cls.chain.size())))
            return false;
        size_t deciding = 0;
        for (; deciding < cls.chain.size(); ++deciding) {
            const QString &name = cls.chain[deciding].name;
            if (m_registry && m_registry->contains(name)) {
                cls.registered = true;
                cls.factory = m_registry->factory(name);
                break;
            }
            cls.foundation = foundationClass(name);
            if (cls.foundation != FoundationClass::None)
                break;
        }
        cls.decidingClass = deciding;
        cls.decided = true;
        return true;
    }

    // --- objects ---

    bool enter(int depth)
    {
        if (depth >= TypedstreamReader::maxNestingDepth)
            return refuse(QStringLiteral("values nested too deeply"));
        return step();
    }

    bool readObject(ArchiveValue &out, int depth, InPlace *inPlace = nullptr)
    {
        if (!enter(depth))
            return false;
        int head = 0;
        if (!readHead(head))
            return false;
        if (head == headNil) {
            out = {};
            return true;
        }
        if (head != headNew) {
            ObjectEntry *entry = referencedEntry(head, ObjectEntry::Kind::Object);
            if (!entry)
                return false;
            if (entry->inPlace) {
                m_needsValues = true;
                return refuse(QStringLiteral("a collection read in place is named again"));
            }
            const size_t index = size_t(entry - m_objects.data());
            if (entry->leaf != Leaf::None && !entry->valueSlot)
                setValue(index, leafValue(*entry));
            const ArchiveValue &value = valueOf(m_objects[index]);
            if (value.isNull() && entry->inProgress) {
                // Its class is still being read: nothing can point there yet.
                return refuse(QStringLiteral("reference to an object before its class"));
            }
            // A link back to an object still being read stays weak: no cycle in memory.
            out = entry->inProgress ? value.weakReference() : value;
            return true;
        }

        const size_t number = m_objects.size();
        pushEntry(ObjectEntry::Kind::Object);
        std::optional<size_t> classEntry;
        if (!readClassEntry(0, classEntry))
            return false;
        if (!classEntry)
            return refuse(QStringLiteral("an object without a class"));
        if (!decideClass(*classEntry))
            return false;

        std::shared_ptr<ArchiveCodable> codable;
        const FoundationClass foundation = classOf(*classEntry).foundation;
        const size_t decidingClass = classOf(*classEntry).decidingClass;
        if (classOf(*classEntry).registered) {
            const QString &name = classOf(*classEntry).chain[decidingClass].name;
            const ArchiveClassRegistry::Factory *factory = classOf(*classEntry).factory;
            if (factory)
                codable = (*factory)();
            if (!codable)
                return refuse(QStringLiteral("class %1 could not be made").arg(name));
        }

        const int inner = depth + 1;
        if (codable || foundation != FoundationClass::None) {
            const Checkpoint checkpoint = this->checkpoint();
            bool read = false;
            if (codable)
                read = readApplicationObject(codable, number, out, inner);
            else if (inPlace && inPlace->leaf && isLeafClass(foundation))
                read = readLeafInPlace(foundation, number, *inPlace, inner);
            else if (inPlace && inPlace->leaf && isArrayClass(foundation))
                read = readArrayInPlace(foundation, number, *inPlace, inner);
            else if (inPlace && inPlace->entries && isDictionaryClass(foundation))
                read = readDictionaryInPlace(number, *inPlace, inner);
            else
                read = readFoundationObject(foundation, number, out, inner);
            if (read && skipRemainingGroups(inner)) {
                m_objects[number].inProgress = false;
                return true;
            }
            // A subclass read as its superclass may have written its groups differently (as
            // NSDecimalNumber does under NSNumber): it is walked as an unknown class instead.
            // Work spent on the attempt stays spent, so retries cannot multiply without bound.
            if (decidingClass == 0 || m_budget <= 0 || m_needsValues)
                return false;
            restore(checkpoint, number);
            if (inPlace)
                inPlace->done = false;
        }
        // Registered before its groups are read, so that links back to it resolve.
        if (!charge(qint64(classOf(*classEntry).chain.size())))
            return false;
        out = ArchiveValue::opaque({classOf(*classEntry).chain, {}});
        setValue(number, out);
        for (;;) {
            int next = 0;
            if (!peekHead(next))
                return false;
            if (next == headEnd) {
                ++m_pos;
                break;
            }
            ArchiveGroup group;
            if (!readGroup(group, inner))
                return false;
            out.appendGroup(std::move(group));
        }
        m_objects[number].inProgress = false;
        return true;
    }

    struct Checkpoint {
        size_t pos;
        size_t strings;
        size_t objects;
        size_t classes;
        size_t cStrings;
    };

    Checkpoint checkpoint() const
    {
        return {m_pos, m_strings.size(), m_objects.size(), m_classInfos.size(), m_cStringTexts.size()};
    }

    // Forgets everything read since the checkpoint: the object `number` is read again.
    void restore(const Checkpoint &c, size_t number)
    {
        m_error.reset();
        m_pos = c.pos;
        m_strings.resize(c.strings);
        m_stringViews.resize(c.strings);
        if (m_parsedByString.size() > c.strings)
            m_parsedByString.resize(c.strings);
        m_objects.resize(c.objects);
        m_classInfos.resize(c.classes);
        m_cStringTexts.resize(c.cStrings);
        // Values made by the attempt stay in m_values (an entry before the checkpoint may have
        // been given one) until the reading ends; retries are charged, so they stay few.
        m_objects[number].valueSlot = 0;
        m_objects[number].leaf = Leaf::None;
        m_objects[number].inPlace = false;
    }

    bool readApplicationObject(const std::shared_ptr<ArchiveCodable> &codable, size_t number, ArchiveValue &out, int depth)
    {
        out = ArchiveValue::object(codable);
        setValue(number, out);
        m_objectDepths.push_back(depth);
        codable->initWithCoder(*this);
        m_objectDepths.pop_back();
        return !failed();
    }

    // Groups a subclass wrote after those of the class the object was read as: walked, dropped.
    bool skipRemainingGroups(int depth)
    {
        for (;;) {
            int head = 0;
            if (!peekHead(head))
                return false;
            if (head == headEnd) {
                ++m_pos;
                return true;
            }
            ArchiveGroup group;
            if (!readGroup(group, depth))
                return false;
        }
    }

    // The Foundation classes' fixed groups are read directly, without intermediate values.
    bool readFoundationObject(FoundationClass cls, size_t number, ArchiveValue &out, int depth)
    {
        using M = ArchiveValue::Mutability;
        switch (cls) {
        case FoundationClass::String:
        case FoundationClass::MutableString:
        case FoundationClass::Number:
        case FoundationClass::Date: {
            // Read as a leaf, then made from what it holds: one reading of these groups.
            ArchiveItem leaf;
            InPlace inPlace;
            inPlace.leaf = &leaf;
            if (!readLeafInPlace(cls, number, inPlace, depth))
                return false;
            switch (leaf.kind()) {
            case ArchiveValue::Kind::String:
                out = ArchiveValue::string(leaf.toString(), leaf.isMutable() ? M::Mutable : M::Immutable);
                break;
            case ArchiveValue::Kind::Number:
                out = ArchiveValue::number(leaf.toNumber());
                break;
            default:
                out = ArchiveValue::date(leaf.dateSeconds());
                break;
            }
            setValue(number, out);
            return true;
        }
        case FoundationClass::Data:
        case FoundationClass::MutableData: {
            const qint64 length = readCount();
            if (length < 0)
                return false;
            const QByteArray expected = "[" + QByteArray::number(length) + "c]";
            const char *bytes = nullptr;
            if (!expectGroupType(std::string_view(expected.constData(), size_t(expected.size()))) || !step() ||
                !readRaw(size_t(length), bytes))
                return false;
            out = ArchiveValue::data(QByteArray(bytes, qsizetype(length)),
                                     cls == FoundationClass::MutableData ? M::Mutable : M::Immutable);
            setValue(number, out);
            return true;
        }
        case FoundationClass::Array:
        case FoundationClass::MutableArray: {
            const qint64 count = readCount();
            if (count < 0)
                return false;
            // Made at its size (up to a bound: a hostile count only grows it as elements come).
            ArchiveValueList elements;
            elements.reserve(size_t(std::min<qint64>(count, 1024)));
            out = ArchiveValue::array(std::move(elements), cls == FoundationClass::MutableArray ? M::Mutable : M::Immutable);
            setValue(number, out);
            ArchiveValue element;
            for (qint64 i = 0; i < count; ++i) {
                if (!readObjectGroup(element, depth))
                    return false;
                out.append(element);
            }
            return true;
        }
        case FoundationClass::Dictionary:
        case FoundationClass::MutableDictionary: {
            out = ArchiveValue::dictionary({}, cls == FoundationClass::MutableDictionary ? M::Mutable : M::Immutable);
            setValue(number, out);
            const qint64 count = readCount();
            if (count < 0)
                return false;
            ArchiveValue key;
            ArchiveValue value;
            for (qint64 i = 0; i < count; ++i) {
                if (!readObjectGroup(key, depth) || !readObjectGroup(value, depth))
                    return false;
                out.appendEntry(key, value);
            }
            return true;
        }
        case FoundationClass::None:
            break;
        }
        return false;
    }

    static bool isLeafClass(FoundationClass cls)
    {
        return cls == FoundationClass::String || cls == FoundationClass::MutableString ||
               cls == FoundationClass::Number || cls == FoundationClass::Date;
    }

    static bool isArrayClass(FoundationClass cls)
    {
        return cls == FoundationClass::Array || cls == FoundationClass::MutableArray;
    }

    // An array read as readFoundationObject reads it (the same checks, the same work), its
    // elements handed over in `inPlace.leaf` without an array object: an entry's children list
    // is then gone with the entry's reading instead of held to the end. Named again (even from
    // inside itself), the archive is read once more as values.
    bool readArrayInPlace(FoundationClass cls, size_t number, InPlace &inPlace, int depth)
    {
        m_objects[number].inPlace = true;
        const qint64 count = readCount();
        if (count < 0)
            return false;
        ArchiveValueList elements;
        elements.reserve(size_t(std::min<qint64>(count, 1024)));
        ArchiveValue element;
        for (qint64 i = 0; i < count; ++i) {
            if (!readObjectGroup(element, depth))
                return false;
            elements.push_back(element);
        }
        *inPlace.leaf = ArchiveItem::arrayOfElements(std::move(elements), cls == FoundationClass::MutableArray
                                                                               ? ArchiveValue::Mutability::Mutable
                                                                               : ArchiveValue::Mutability::Immutable);
        inPlace.done = true;
        return true;
    }

    static bool isDictionaryClass(FoundationClass cls)
    {
        return cls == FoundationClass::Dictionary || cls == FoundationClass::MutableDictionary;
    }

    // A String, Number or Date read as readFoundationObject reads it (the same checks, the same
    // work), its content handed over in `inPlace.leaf` and its offset kept for leafValue().
    bool readLeafInPlace(FoundationClass cls, size_t number, InPlace &inPlace, int depth)
    {
        (void)depth; // leaves hold no objects
        // Made in the caller's item once nothing more can fail.
        ArchiveItem &leaf = *inPlace.leaf;
        Leaf kind = Leaf::None;
        char leafType = 0;
        size_t offset = 0;
        switch (cls) {
        case FoundationClass::String:
        case FoundationClass::MutableString: {
            std::string_view text;
            bool nil = false;
            if (!expectGroupType("+") || !step())
                return false;
            offset = m_pos;
            if (!readUnsharedBytes(text, nil))
                return false;
            const bool isMutable = cls == FoundationClass::MutableString;
            leaf.setString(nil ? QString() : textOf(text),
                           isMutable ? ArchiveValue::Mutability::Mutable : ArchiveValue::Mutability::Immutable);
            kind = isMutable ? Leaf::MutableString : Leaf::String;
            break;
        }
        case FoundationClass::Number: {
            std::optional<QByteArray> objCType;
            if (!expectGroupType("*") || !step() || !readCString(objCType))
                return false;
            if (!objCType || objCType->size() != 1 || !isNumberType(objCType->front()))
                return refuse(QStringLiteral("NSNumber of objCType \"%1\"")
                                  .arg(QString::fromLatin1(objCType.value_or(QByteArray()))));
            if (!expectGroupType(std::string_view(objCType->constData(), 1)) || !step())
                return false;
            const char code = objCType->front();
            offset = m_pos;
            ArchiveNumber n;
            if (!readNumber(code, n))
                return false;
            leaf.setNumber(n);
            kind = Leaf::Number;
            leafType = code;
            break;
        }
        case FoundationClass::Date: {
            double seconds = 0;
            if (!expectGroupType("d") || !step())
                return false;
            offset = m_pos;
            if (!readFloat(true, seconds))
                return false;
            leaf.setDate(seconds);
            kind = Leaf::Date;
            break;
        }
        default:
            return false;
        }
        ObjectEntry &entry = m_objects[number]; // the table may have grown (a Number's objCType)
        entry.leaf = kind;
        entry.leafType = leafType;
        entry.extra = quint32(offset);
        leaf.setReadFrom(this, number);
        inPlace.done = true;
        return true;
    }

    // The object of a leaf read in place, read again from its offset; it becomes the table's,
    // so every reference to it answers the same object. Its bytes were read once already: this
    // cannot fail and is not charged again (each leaf is made at most once).
    ArchiveValue leafValue(ObjectEntry &entry)
    {
        const size_t pos = m_pos;
        const qint64 budget = m_budget;
        m_pos = entry.extra;
        m_budget = std::numeric_limits<qint64>::max() / 2;
        ArchiveValue value;
        switch (entry.leaf) {
        case Leaf::String:
        case Leaf::MutableString: {
            std::string_view text;
            bool nil = false;
            if (readUnsharedBytes(text, nil))
                value = ArchiveValue::string(nil ? QString() : textOf(text), entry.leaf == Leaf::MutableString
                                                                                 ? ArchiveValue::Mutability::Mutable
                                                                                 : ArchiveValue::Mutability::Immutable);
            break;
        }
        case Leaf::Number: {
            ArchiveNumber n;
            if (readNumber(entry.leafType, n))
                value = ArchiveValue::number(n);
            break;
        }
        case Leaf::Date: {
            double seconds = 0;
            if (readFloat(true, seconds))
                value = ArchiveValue::date(seconds);
            break;
        }
        case Leaf::None:
            break;
        }
        m_pos = pos;
        m_budget = budget;
        return value;
    }

    ArchiveValue objectForLeaf(size_t objectNumber) override
    {
        if (objectNumber >= m_objects.size())
            return {};
        ObjectEntry &entry = m_objects[objectNumber];
        if (!entry.valueSlot && entry.leaf != Leaf::None)
            setValue(objectNumber, leafValue(entry));
        return valueOf(m_objects[objectNumber]);
    }

    // A dictionary read as readFoundationObject reads it, each entry handed to the visitor with
    // its String, Number and Date keys and values read in place.
    bool readDictionaryInPlace(size_t number, InPlace &inPlace, int depth)
    {
        m_objects[number].inPlace = true;
        inPlace.done = true;
        const qint64 count = readCount();
        if (count < 0)
            return false;
        ArchiveItem key;
        ArchiveItem value;
        for (qint64 i = 0; i < count; ++i) {
            if (!readObjectItem(key, depth) || !readObjectItem(value, depth))
                return false;
            (*inPlace.entries)(key, value);
        }
        return true;
    }

    // A group "@" of the current object, a leaf read in place.
    bool readObjectItem(ArchiveItem &out, int depth)
    {
        if (!expectGroupType("@"))
            return false;
        if (readCommonLeafInPlace(out, depth))
            return true;
        InPlace inPlace;
        inPlace.leaf = &out;
        ArchiveValue value;
        if (!readObject(value, depth, &inPlace))
            return false;
        if (!inPlace.done)
            out = ArchiveItem::value(std::move(value));
        return true;
    }

    // The commonest objects of a collection file, every attribute key, most texts and every
    // date: a new NSString or NSMutableString of a text up to 127 bytes, or a new NSDate of a
    // double, its class read before and named in one byte, its group's type named in one byte.
    // Read here at once, with the same checks, the same work charged and the same table entry
    // as readObject, readLeafInPlace and skipRemainingGroups make of it. Anything else, and
    // anything on which one of those steps would fail, is left to them: nothing has been taken
    // then.
    bool readCommonLeafInPlace(ArchiveItem &out, int depth)
    {
        if (m_error || depth >= TypedstreamReader::maxNestingDepth || bytesLeft() < 5)
            return false;
        const char *p = m_bytes.data() + m_pos;
        const int classHead = qint8(p[1]);
        const qint64 classIndex = qint64(classHead) - referenceBase;
        if (qint8(p[0]) != headNew || classHead < smallIntMin || classIndex >= qint64(m_objects.size()))
            return false;
        const ObjectEntry &classEntry = m_objects[size_t(classIndex)];
        if (classEntry.kind != ObjectEntry::Kind::Class || classEntry.inProgress)
            return false;
        const ClassInfo &cls = m_classInfos[classEntry.extra];
        const bool isMutable = cls.foundation == FoundationClass::MutableString;
        const bool isText = isMutable || cls.foundation == FoundationClass::String;
        if (!cls.decided || cls.registered || cls.decidingClass != 0 || (!isText && cls.foundation != FoundationClass::Date))
            return false;
        const int typeHead = qint8(p[2]);
        const qint64 typeIndex = qint64(typeHead) - referenceBase;
        if (typeHead < smallIntMin || typeIndex >= qint64(m_stringViews.size()))
            return false;
        const std::string_view type = m_stringViews[size_t(typeIndex)];
        if (type.size() != 1 || type.front() != (isText ? '+' : 'd'))
            return false;
        // The object's step and head byte, the class reference's step and byte, the group's
        // step, then a text's length byte and bytes or a double's head byte and bytes: charged
        // one by one, they all pass exactly when their sum does.
        size_t size = 0;
        qint64 work = 0;
        if (isText) {
            const int length = qint8(p[3]);
            if (length < 0)
                return false;
            size = 5 + size_t(length);
            work = 6 + qint64(length);
        } else {
            if (qint8(p[3]) != headFloat)
                return false;
            size = 13;
            work = 14;
        }
        if (size > bytesLeft() || qint8(p[size - 1]) != headEnd || m_budget - work < 0)
            return false;
        m_budget -= work;
        const size_t number = m_objects.size();
        pushEntry(ObjectEntry::Kind::Object);
        ObjectEntry &entry = m_objects[number];
        entry.leaf = isText ? (isMutable ? Leaf::MutableString : Leaf::String) : Leaf::Date;
        entry.extra = quint32(m_pos + 3);
        entry.inProgress = false;
        if (isText) {
            out.setString(textOf(std::string_view(p + 4, size - 5)),
                          isMutable ? ArchiveValue::Mutability::Mutable : ArchiveValue::Mutability::Immutable);
        } else {
            const quint64 bits = readOrdered(p + 4, 8);
            double seconds = 0;
            std::memcpy(&seconds, &bits, 8);
            out.setDate(seconds);
        }
        out.setReadFrom(this, number);
        m_pos += size;
        return true;
    }

    // A group "@" of the current object.
    bool readObjectGroup(ArchiveValue &out, int depth)
    {
        return expectGroupType("@") && readObject(out, depth);
    }

    // A group "i" holding a count of elements that follow: -1 after failing.
    qint64 readCount()
    {
        qint64 count = 0;
        if (!expectGroupType("i") || !step() || !readInteger(count))
            return -1;
        if (count < 0) {
            fail(QStringLiteral("negative count"));
            return -1;
        }
        if (count > qint64(bytesLeft())) {
            fail(QStringLiteral("count %1 exceeds the data left").arg(count));
            return -1;
        }
        return count;
    }

    // An NSString's text. Short texts come again and again (attribute keys, kind names, codes):
    // each is converted once and then shared, which saves an allocation and memory every time.
    QString textOf(std::string_view bytes)
    {
        if (bytes.size() > maxSharedTextSize)
            return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
        return m_shortTexts.text(bytes);
    }

    // --- groups and values ---

    // The parsed encoding held by a shared string, parsed when first used as a group's type.
    const ParsedTypes &parsed(size_t stringIndex)
    {
        const QByteArray &encoding = m_strings[stringIndex];
        if (m_parsedByString.size() <= stringIndex)
            m_parsedByString.resize(m_strings.size());
        std::shared_ptr<const ParsedTypes> &slot = m_parsedByString[stringIndex];
        if (!slot)
            slot = std::make_shared<const ParsedTypes>(parseTypes(std::string_view(encoding.constData(), size_t(encoding.size()))));
        return *slot;
    }

    // The shared-string entry of a group's type encoding, its text left in the table.
    bool readGroupTypeIndex(size_t &stringIndex)
    {
        int head = 0;
        if (!peekHead(head))
            return false;
        if (head == headNew || head == headNil) {
            QByteArray type;
            return readGroupType(type, stringIndex);
        }
        ++m_pos;
        return readStringReference(head, stringIndex);
    }

    bool readGroupType(QByteArray &type, size_t &stringIndex)
    {
        std::optional<QByteArray> encoding;
        if (!readSharedString(encoding, &stringIndex))
            return false;
        if (!encoding)
            return refuse(QStringLiteral("a value group without a type"));
        type = *encoding;
        return true;
    }

    bool readGroup(ArchiveGroup &group, int depth)
    {
        size_t stringIndex = 0;
        if (!readGroupType(group.type, stringIndex))
            return false;
        return readGroupValues(stringIndex, group.values, depth);
    }

    bool readGroupValues(size_t stringIndex, std::vector<ArchiveValue> &values, int depth)
    {
        // Looking the encoding up and walking its codes cost its length, each time.
        if (!charge(m_strings[stringIndex].size()))
            return false;
        // Held by its table slot, so it stays put while the values read add strings.
        const ParsedTypes &types = parsed(stringIndex);
        if (!types.ok())
            return refuse(types.error);
        values.reserve(values.size() + types.types.size());
        for (const TypeNode &t : types.types) {
            if (!t.hasValue())
                continue;
            ArchiveValue v;
            if (!readValue(t, v, depth))
                return false;
            values.push_back(std::move(v));
        }
        return true;
    }

    // The next group of the current object, whose type must be `type`.
    bool expectGroup(std::string_view type, std::vector<ArchiveValue> &values, int depth)
    {
        size_t stringIndex = 0;
        return expectGroupType(type, stringIndex) && readGroupValues(stringIndex, values, depth);
    }

    // An application object's next group, whose type must be `type`: its encoding is left in
    // m_groupType and m_groupTypeIndex for the values to be read.
    bool beginOwnGroup(std::string_view type)
    {
        if (failed())
            return false;
        if (m_objectDepths.empty())
            return refuse(QStringLiteral("decoding outside of an object"));
        return expectGroupType(type, m_groupTypeIndex);
    }

    bool expectGroupType(std::string_view type)
    {
        size_t stringIndex = 0;
        return expectGroupType(type, stringIndex);
    }

    // The type encoding of the next group of the current object, which must be `type`; its
    // values are read by the caller.
    bool expectGroupType(std::string_view type, size_t &stringIndex)
    {
        // Nearly always a one-byte reference to a one-code encoding read before: taken here,
        // with the same checks as below (which also say what is wrong when this doesn't hold).
        if (!m_error && m_pos < m_bytes.size() && type.size() == 1) {
            const int head = qint8(m_bytes[m_pos]);
            const qint64 index = qint64(head) - referenceBase;
            if (head >= smallIntMin && index < qint64(m_stringViews.size())) {
                const std::string_view found = m_stringViews[size_t(index)];
                if (found.size() == 1 && found.front() == type.front()) {
                    ++m_pos;
                    stringIndex = size_t(index);
                    return true;
                }
            }
        }
        return expectGroupTypeChecked(type, stringIndex);
    }

    bool expectGroupTypeChecked(std::string_view type, size_t &stringIndex)
    {
        if (failed())
            return false;
        int head = 0;
        if (!peekHead(head))
            return false;
        if (head == headEnd)
            return refuse(QStringLiteral("missing value group of type \"%1\"")
                              .arg(QString::fromLatin1(type.data(), qsizetype(type.size()))));
        if (!readGroupTypeIndex(stringIndex))
            return false;
        // Nearly every type asked for is one code: compared without a call.
        const std::string_view found = m_stringViews[stringIndex];
        if (found.size() != type.size() || (type.size() == 1 ? found.front() != type.front() : found != type))
            return refuse(QStringLiteral("value group of type \"%1\" where \"%2\" belongs")
                              .arg(QString::fromLatin1(found.data(), qsizetype(found.size())),
                                   QString::fromLatin1(type.data(), qsizetype(type.size()))));
        return true;
    }

    // A number of one of the number codes.
    bool readNumber(const TypeNode &type, ArchiveNumber &out) { return readNumber(type.code, out); }

    bool readNumber(char code, ArchiveNumber &out)
    {
        switch (code) {
        case 'c':
        case 'C':
        case 'B': {
            const char *p = nullptr;
            if (!readRaw(1, p))
                return false;
            const qint64 v = code == 'c' ? qint64(qint8(*p)) : qint64(quint8(*p));
            out = ArchiveNumber::fromInteger(code, v);
            return true;
        }
        case 'f':
        case 'd': {
            double v = 0;
            if (!readFloat(code == 'd', v))
                return false;
            out = code == 'd' ? ArchiveNumber::fromDouble(v) : ArchiveNumber::fromFloat(float(v));
            return true;
        }
        default: {
            qint64 v = 0;
            if (!readInteger(v))
                return false;
            // The widest form carries 32 bits: unsigned 64-bit values are those bits.
            if (code == 'Q')
                v = qint64(quint32(v));
            out = ArchiveNumber::fromInteger(code, v);
            return true;
        }
        }
    }

    bool readValue(const TypeNode &type, ArchiveValue &out, int depth)
    {
        if (!step())
            return false;
        switch (type.code) {
        case 'c': case 'C': case 'B':
        case 's': case 'S': case 'i': case 'I': case 'l': case 'L': case 'q': case 'Q':
        case 'f':
        case 'd': {
            ArchiveNumber number;
            if (!readNumber(type, number))
                return false;
            out = ArchiveValue::number(number);
            return true;
        }
        case '+': {
            std::optional<QByteArray> text;
            if (!readUnsharedString(text))
                return false;
            out = text ? ArchiveValue::cString(*text) : ArchiveValue();
            return true;
        }
        case ':':
        case '%': {
            std::optional<QByteArray> text;
            if (!readSharedString(text))
                return false;
            out = text ? ArchiveValue::cString(*text) : ArchiveValue();
            return true;
        }
        case '*': {
            std::optional<QByteArray> text;
            if (!readCString(text))
                return false;
            out = text ? ArchiveValue::cString(*text) : ArchiveValue();
            return true;
        }
        case '#': {
            ArchiveClassChain chain;
            if (!readClass(chain, 0))
                return false;
            out = chain.empty() ? ArchiveValue() : ArchiveValue::classValue(std::move(chain));
            return true;
        }
        case '@':
            return readObject(out, depth);
        case '[':
            return readArray(type, out, depth);
        case '{': {
            if (!enter(depth))
                return false;
            ArchiveValueList fields;
            fields.reserve(type.members.size());
            for (const TypeNode &field : type.members) {
                if (!field.hasValue())
                    continue;
                ArchiveValue v;
                if (!readValue(field, v, depth + 1))
                    return false;
                fields.push_back(std::move(v));
            }
            out = ArchiveValue::array(std::move(fields));
            return true;
        }
        default:
            return refuse(QStringLiteral("unknown type code"));
        }
    }

    bool readArray(const TypeNode &type, ArchiveValue &out, int depth)
    {
        if (!enter(depth))
            return false;
        const TypeNode &element = type.members.front();
        if (type.isByteArray()) {
            const char *p = nullptr;
            if (!readRaw(size_t(type.count), p))
                return false;
            out = ArchiveValue::data(QByteArray(p, qsizetype(type.count)));
            return true;
        }
        const qint64 perElement = std::max<qint64>(element.minimumSize(), 1);
        if (type.count > qint64(bytesLeft()) / perElement)
            return refuse(QStringLiteral("array of %1 elements exceeds the data left").arg(type.count));
        ArchiveValueList elements;
        elements.reserve(size_t(type.count));
        for (qint64 i = 0; i < type.count; ++i) {
            ArchiveValue v;
            if (!readValue(element, v, depth + 1))
                return false;
            elements.push_back(std::move(v));
        }
        out = ArchiveValue::array(std::move(elements));
        return true;
    }

    std::string_view m_bytes;
    size_t m_pos = 0;
    bool m_bigEndian = false;
    const ArchiveClassRegistry *m_registry = nullptr;
    const bool m_inPlace;
    bool m_needsValues = false;
    std::optional<ArchiveError> m_error;
    qint64 m_budget = 0;
    std::vector<QByteArray> m_strings;
    std::vector<std::string_view> m_stringViews; // of m_strings, whose bytes stay where they are
    std::vector<ObjectEntry> m_objects;
    std::vector<ArchiveValue> m_values; // of the objects that have one, by ObjectEntry::valueSlot
    std::vector<ClassInfo> m_classInfos;
    ShortTexts m_shortTexts;
    std::vector<QByteArray> m_cStringTexts;
    QHash<QString, int> m_classVersions;
    // By shared-string entry: the parsed encoding of each string used as a group's type.
    std::vector<std::shared_ptr<const ParsedTypes>> m_parsedByString;
    // The type encoding of the application object's group being read.
    size_t m_groupTypeIndex = 0;
    // The nesting depth inside each application object being decoded.
    std::vector<int> m_objectDepths;
};

} // namespace

ArchiveResult<std::vector<ArchiveGroup>> TypedstreamReader::readGroups(std::string_view bytes) const
{
    Parser parser(bytes, m_registry, m_dictionaryReading);
    ArchiveResult<std::vector<ArchiveGroup>> groups = parser.readAll();
    if (!parser.needsValues())
        return groups;
    // Rare (a dictionary shared between objects): once more with every object made, which
    // costs at most a second reading.
    Parser again(bytes, m_registry, DictionaryReading::AsValues);
    return again.readAll();
}

ArchiveResult<ArchiveValue> TypedstreamReader::readRootObject(std::string_view bytes) const
{
    ArchiveResult<std::vector<ArchiveGroup>> groups = readGroups(bytes);
    if (!groups)
        return groups.error();
    if (groups->empty() || groups->front().type != "@")
        return ArchiveError{QStringLiteral("the archive does not begin with a root object"), -1};
    return groups->front().values.front();
}

bool TypedstreamReader::hasTypedstreamHeader(std::string_view bytes)
{
    if (bytes.size() < 13 || quint8(bytes[0]) != 0x04 || quint8(bytes[1]) != 0x0B)
        return false;
    const std::string_view signature = bytes.substr(2, 11);
    return signature == littleEndianSignature || signature == bigEndianSignature;
}

} // namespace kestora::platform

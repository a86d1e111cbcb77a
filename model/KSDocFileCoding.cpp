// How an entry travels in a collection file: its fixed fields as value groups ("i" kind, "i"
// subkind, "c" collect flag, "c" expanded flag, "@" icon, "@" attributes), the attributes as one
// NSMutableDictionary holding the tree links too (KSAttrKeyParent as a reference back to the
// parent, KSAttrKeyChildren as an NSMutableArray of entries), as files written on the Mac do.

#include "model/KSDocFile.h"

#include <QByteArray>
#include <QHash>
#include <QVariantList>
#include <QVarLengthArray>
#include <QVariantMap>

#include <cmath>
#include <limits>
#include <optional>

using kestora::platform::ArchiveClassChain;
using kestora::platform::ArchiveClassRegistry;
using kestora::platform::ArchiveDecoder;
using kestora::platform::ArchiveEncoder;
using kestora::platform::ArchiveItem;
using kestora::platform::ArchiveItemEntry;
using kestora::platform::ArchiveNumber;
using kestora::platform::ArchiveValue;
using kestora::platform::ArchiveValueList;

const QString KSDocFile::ArchiveClassName = QStringLiteral("KSDocFile");

namespace {

// What the reader does with the value of an attribute key; found by one look-up per key, as a
// large collection holds a few hundred thousand of them.
enum class KeyKind { Other, Parent, Children, Owners, Text, Size, Date, Internal };

// A key's kind and, for a key the program knows, its own constant: an entry then holds the same
// text its code asks with, and an attribute look-up finds it by address before comparing.
struct KnownKey {
    KeyKind kind = KeyKind::Other;
    const QString *constant = nullptr;
};

KnownKey lookUpKeyKind(const QString &key)
{
    static const QHash<QString, KeyKind> kinds = {
        {KSAttrKeyParent, KeyKind::Parent},
        {KSAttrKeyChildren, KeyKind::Children},
        {KSAttrKeyOwners, KeyKind::Owners},
        {KSAttrKeyName, KeyKind::Text},
        {KSAttrKeyPath, KeyKind::Text},
        {KSAttrKeyPrinterFontPath, KeyKind::Text},
        {KSAttrKeyDestPath, KeyKind::Text},
        {KSAttrKeyType, KeyKind::Text},
        {KSAttrKeySubType, KeyKind::Text},
        {KSAttrKeyFileHFSCreator, KeyKind::Text},
        {KSAttrKeyFileHFSType, KeyKind::Text},
        {KSAttrKeyFileType, KeyKind::Text},
        {KSAttrKeyFileSize, KeyKind::Size},
        {KSAttrKeyDateModified, KeyKind::Date},
        {KSAttrKeyDateCreated, KeyKind::Date},
        {KSAttrKeyIsInternal, KeyKind::Internal},
    };
    const auto found = kinds.constFind(key);
    if (found == kinds.cend())
        return {};
    return {found.value(), &found.key()};
}

// The same, remembered for the last keys seen: a reader hands every key of a file as one shared
// text per spelling, so a key whose characters are those a slot holds (the same memory, which
// the slot keeps alive and unchanged, as the text is shared) has that kind without a look-up.
// Texts over memory they don't own are looked up each time.
KnownKey keyKind(const QString &key)
{
    struct Remembered {
        QString key;
        KnownKey known;
    };
    if (!key.data_ptr().isMutable())
        return lookUpKeyKind(key);
    // Found by a multiplicative hash of the address and the three slots after it: the texts
    // of one file are allocated a few dozen bytes apart, and their low address bits alone would
    // crowd them into a few slots, each key of an entry pushing out the one it shares a slot with.
    constexpr size_t slotCount = 64;
    constexpr size_t probeCount = 4;
    thread_local Remembered remembered[slotCount];
    const size_t first = size_t((quint64(quintptr(key.constData())) * 0x9E3779B97F4A7C15ull) >> 58);
    Remembered *vacant = nullptr;
    for (size_t probe = 0; probe < probeCount; ++probe) {
        Remembered &slot = remembered[(first + probe) % slotCount];
        if (slot.key.constData() == key.constData() && slot.key.size() == key.size())
            return slot.known;
        if (!vacant && slot.key.isNull())
            vacant = &slot;
    }
    Remembered &slot = vacant ? *vacant : remembered[first];
    slot.key = key;
    slot.known = lookUpKeyKind(key);
    return slot.known;
}

bool isFoundationValue(const ArchiveItem &value)
{
    switch (value.kind()) {
    case ArchiveValue::Kind::String:
    case ArchiveValue::Kind::Number:
    case ArchiveValue::Kind::Date:
    case ArchiveValue::Kind::Data:
    case ArchiveValue::Kind::Array:
    case ArchiveValue::Kind::Dictionary:
        return true;
    default:
        return false;
    }
}

ArchiveValue toArchiveValue(const QVariant &value)
{
    const QMetaType type = value.metaType();
    if (type == QMetaType::fromType<ArchiveValue>())
        return value.value<ArchiveValue>();
    if (type == QMetaType::fromType<QString>())
        return ArchiveValue::string(value.toString());
    if (type == QMetaType::fromType<bool>())
        return ArchiveValue::boolean(value.toBool());
    if (type == QMetaType::fromType<KSDate>())
        return ArchiveValue::date(value.value<KSDate>().secondsSinceReferenceDate());
    if (type == QMetaType::fromType<quint64>()) {
        const quint64 v = value.toULongLong();
        return ArchiveValue::number(v <= quint64(std::numeric_limits<qint64>::max())
                                        ? ArchiveNumber::fromLongLong(qint64(v))
                                        : ArchiveNumber::fromUnsignedLongLong(v));
    }
    if (type == QMetaType::fromType<qint64>())
        return ArchiveValue::integer(value.toLongLong());
    if (type == QMetaType::fromType<int>())
        return ArchiveValue::number(ArchiveNumber::fromInt(value.toInt()));
    if (type == QMetaType::fromType<double>())
        return ArchiveValue::real(value.toDouble());
    if (type == QMetaType::fromType<QByteArray>())
        return ArchiveValue::data(value.toByteArray());
    if (type == QMetaType::fromType<QVariantList>()) {
        ArchiveValueList elements;
        for (const QVariant &element : value.toList()) {
            ArchiveValue converted = toArchiveValue(element);
            if (!converted.isNull())
                elements.push_back(std::move(converted));
        }
        return ArchiveValue::mutableArray(std::move(elements));
    }
    if (type == QMetaType::fromType<QVariantMap>()) {
        ArchiveValue dictionary = ArchiveValue::mutableDictionary();
        const QVariantMap map = value.toMap();
        for (auto it = map.begin(); it != map.end(); ++it) {
            ArchiveValue converted = toArchiveValue(it.value());
            if (!converted.isNull())
                dictionary.appendEntry(ArchiveValue::string(it.key()), converted);
        }
        return dictionary;
    }
    return {}; // not a Foundation value: left out of the file
}

// The same, with texts, numbers and dates as items that are written without an object each.
ArchiveItem toArchiveItem(const QVariant &value)
{
    const QMetaType type = value.metaType();
    if (type == QMetaType::fromType<QString>())
        return ArchiveItem::string(value.toString());
    if (type == QMetaType::fromType<bool>())
        return ArchiveItem::number(ArchiveNumber::fromBool(value.toBool()));
    if (type == QMetaType::fromType<KSDate>())
        return ArchiveItem::date(value.value<KSDate>().secondsSinceReferenceDate());
    if (type == QMetaType::fromType<quint64>()) {
        const quint64 v = value.toULongLong();
        return ArchiveItem::number(v <= quint64(std::numeric_limits<qint64>::max()) ? ArchiveNumber::fromLongLong(qint64(v))
                                                                                    : ArchiveNumber::fromUnsignedLongLong(v));
    }
    if (type == QMetaType::fromType<qint64>())
        return ArchiveItem::number(ArchiveNumber::fromLongLong(value.toLongLong()));
    if (type == QMetaType::fromType<int>())
        return ArchiveItem::number(ArchiveNumber::fromInt(value.toInt()));
    if (type == QMetaType::fromType<double>())
        return ArchiveItem::number(ArchiveNumber::fromDouble(value.toDouble()));
    return ArchiveItem::value(toArchiveValue(value));
}

// A size as any number type may hold it (q from the Mac, d for sizes past 2 GiB, i from others).
std::optional<quint64> sizeFromArchive(const ArchiveItem &value)
{
    if (!value.isNumber())
        return std::nullopt;
    const ArchiveNumber n = value.toNumber();
    if (n.isFloatingPoint()) {
        const double d = n.toDouble();
        if (!std::isfinite(d) || d < 0 || d >= 18446744073709551616.0)
            return std::nullopt;
        return quint64(std::floor(d));
    }
    if (n.isUnsigned())
        return n.toULongLong();
    const qint64 v = n.toLongLong();
    if (v < 0)
        return std::nullopt;
    return quint64(v);
}

// The value a key of a known kind keeps in memory; null when the archived value is of another
// kind.
QVariant knownValueFromArchive(KeyKind kind, const ArchiveItem &value)
{
    switch (kind) {
    case KeyKind::Text:
        return value.isString() ? QVariant(value.toString()) : QVariant();
    case KeyKind::Size: {
        const std::optional<quint64> size = sizeFromArchive(value);
        return size ? QVariant::fromValue<quint64>(*size) : QVariant();
    }
    case KeyKind::Date: {
        if (!value.isDate())
            return {};
        const std::optional<KSDate> date = KSDate::fromSeconds(value.dateSeconds());
        return date ? QVariant::fromValue(*date) : QVariant();
    }
    case KeyKind::Internal:
        return value.isNumber() ? QVariant(value.toNumber().toBool()) : QVariant();
    default:
        return {};
    }
}

} // namespace

void KSDocFile::registerArchiveClass(ArchiveClassRegistry &registry)
{
    registry.registerClass(ArchiveClassName, [] { return createForDecoding(); });
}

ArchiveClassChain KSDocFile::archiveClassChain() const
{
    return {{ArchiveClassName, 0}, {QStringLiteral("NSObject"), 0}};
}

void KSDocFile::encodeWithCoder(ArchiveEncoder &coder) const
{
    coder.encodeInt(m_docType);
    coder.encodeInt(m_docSubType);
    coder.encodeChar(m_shouldCollect ? 1 : 0);
    coder.encodeChar(m_isExpanded ? 1 : 0);
    // Icons are not stored: a reader takes the file's own icon again.
    coder.encodeObject(ArchiveValue());

    // The tree links in key order (KSAttrKeyChildren, KSAttrKeyOwners, KSAttrKeyParent), merged
    // with the attributes, which a QMap keeps in key order too: sorted keys make the bytes of a
    // collection file depend on its contents alone.
    std::pair<const QString *, ArchiveItem> tree[3];
    size_t treeCount = 0;
    if (!m_children.empty()) {
        ArchiveValueList children;
        children.reserve(m_children.size());
        for (const KSDocFileRef &child : m_children)
            children.push_back(ArchiveValue::object(child));
        tree[treeCount++] = {&KSAttrKeyChildren, ArchiveItem::value(ArchiveValue::mutableArray(std::move(children)))};
    }
    const KSDocFileList liveOwners = owners();
    if (!liveOwners.empty()) {
        ArchiveValueList list;
        list.reserve(liveOwners.size());
        for (const KSDocFileRef &owner : liveOwners)
            list.push_back(ArchiveValue::object(owner));
        tree[treeCount++] = {&KSAttrKeyOwners, ArchiveItem::value(ArchiveValue::mutableArray(std::move(list)))};
    }
    if (const KSDocFileRef p = parent())
        tree[treeCount++] = {&KSAttrKeyParent, ArchiveItem::value(ArchiveValue::object(p))};

    std::vector<ArchiveItemEntry> entries;
    entries.reserve(size_t(m_attributes.size()) + treeCount);
    size_t nextTree = 0;
    const auto putTreeBefore = [&](const QString *key) {
        while (nextTree < treeCount && (!key || *tree[nextTree].first < *key)) {
            entries.emplace_back(ArchiveItem::string(*tree[nextTree].first), std::move(tree[nextTree].second));
            ++nextTree;
        }
        // An attribute of the same name as a link takes its place.
        if (key && nextTree < treeCount && *tree[nextTree].first == *key)
            ++nextTree;
    };
    for (auto it = m_attributes.cbegin(); it != m_attributes.cend(); ++it) {
        ArchiveItem converted = toArchiveItem(it.value());
        if (converted.isNull())
            continue;
        putTreeBefore(&it.key());
        entries.emplace_back(ArchiveItem::string(it.key()), std::move(converted));
    }
    putTreeBefore(nullptr);
    coder.encodeDictionary(entries, ArchiveValue::Mutability::Mutable);
}

void KSDocFile::initWithCoder(ArchiveDecoder &coder)
{
    const qint32 docType = coder.decodeInt();
    const qint32 docSubType = coder.decodeInt();
    const qint8 collect = coder.decodeChar();
    const qint8 expanded = coder.decodeChar();
    // The icon (an NSImage in files from the Mac) has been walked by the reader; it is dropped.
    (void)coder.decodeObject();

    // Texts, sizes, dates and flags are taken as the reader hands them over; the tree links are
    // taken only once the whole dictionary is read, as every entry inside it has then placed
    // its own children (and the reader may still turn out not to have read a dictionary).
    // Gathered on the stack first, so that the entry's attributes are made at their size.
    // The entries of the children and owners lists are gathered as they come (a reader may hand
    // a list over as its elements alone), each link naming its part of them.
    struct Link {
        KeyKind kind;
        ArchiveValue parent;
        qsizetype first = 0;
        qsizetype end = 0;
    };
    QVarLengthArray<KSAttributes::Attribute, 16> values;
    QVarLengthArray<Link, 4> links;
    QVarLengthArray<KSDocFileRef, 8> listed;
    const auto takeEntry = [&](const ArchiveItem &keyItem, const ArchiveItem &value) {
        if (!keyItem.isString())
            return;
        QString key = keyItem.toString();
        const KnownKey known = keyKind(key);
        const KeyKind kind = known.kind;
        if (kind == KeyKind::Parent) {
            links.push_back({kind, value.toValue()});
        } else if (kind == KeyKind::Children || kind == KeyKind::Owners) {
            Link link{kind, {}, listed.size()};
            if (value.isArray()) {
                for (const ArchiveValue &element : value.elements()) {
                    // A reference to an entry still being read is this entry or one above it:
                    // holding it as a child would make the tree own itself.
                    if (kind == KeyKind::Children && element.isWeakReference())
                        continue;
                    if (KSDocFileRef e = element.objectAs<KSDocFile>())
                        listed.push_back(std::move(e));
                }
            }
            link.end = listed.size();
            links.push_back(std::move(link));
        } else if (kind != KeyKind::Other) {
            QVariant decoded = knownValueFromArchive(kind, value);
            if (decoded.isValid())
                values.push_back({*known.constant, std::move(decoded)});
        } else if (isFoundationValue(value) && !value.isWeakReference()) {
            // A value still being read is a container above this entry (its parent's children
            // list, say): held strongly, it would make the tree own itself and never be freed.
            values.push_back({std::move(key), QVariant::fromValue(value.toValue().strongReference())});
        }
    };
    ArchiveValue notADictionary;
    const bool isDictionary = coder.decodeDictionaryEntries(takeEntry, notADictionary);
    if (coder.failed())
        return;

    changed();
    m_docType = docType;
    m_docSubType = docSubType;
    m_shouldCollect = collect != 0;
    m_isExpanded = expanded != 0;

    // Anything but a dictionary leaves the entry with empty attributes.
    if (!isDictionary) {
        values.clear();
        links.clear();
        listed.clear();
    }
    KSDocFileList children;
    std::vector<std::weak_ptr<KSDocFile>> owners;
    std::weak_ptr<KSDocFile> parentLink;
    for (const Link &link : links) {
        if (link.kind == KeyKind::Parent) {
            if (KSDocFileRef p = link.parent.objectAs<KSDocFile>(); p && p.get() != this)
                parentLink = p;
        } else if (link.kind == KeyKind::Children) {
            children.reserve(children.size() + size_t(link.end - link.first));
            for (qsizetype i = link.first; i < link.end; ++i) {
                KSDocFileRef &child = listed[i];
                if (child.get() == this)
                    continue;
                // An entry already placed (under another parent, or earlier in this list)
                // stays where it was: a file whose every level lists the next one twice
                // would otherwise read as a tree that doubles at each level.
                if (child->m_placedByDecoding)
                    continue;
                child->m_placedByDecoding = true;
                children.push_back(std::move(child));
            }
        } else {
            for (qsizetype i = link.first; i < link.end; ++i)
                owners.push_back(listed[i]);
        }
    }
    KSAttributes attributes;
    attributes.reserve(values.size());
    for (KSAttributes::Attribute &attribute : values)
        attributes.insert(std::move(attribute.key), std::move(attribute.value)); // a later equal key wins
    m_attributes = std::move(attributes);
    takePathFromAttributes();
    m_parent = parentLink;
    m_owners = std::move(owners);
    for (const KSDocFileRef &child : children)
        adopt(child); // the children array decides, whatever a child's own link said
    m_children = std::move(children);

    if (!isGroup())
        setIconImageFromPath(path()); // only when the file exists
}

#include "model/KSAttributes.h"

#include "model/KSDate.h"

#include <cstring>

namespace {

// Up to this many attributes a key is found by equality, which most keys of an entry fail at
// their length, rather than by ordering comparisons that each walk the keys' common
// "KSAttrKey" prefix.
constexpr qsizetype EqualityScanLimit = 16;

// The same value, not merely an equal one: a write of it may be skipped without anything a
// reader or a collection file sees changing.
bool isSameValue(const QVariant &held, const QVariant &given)
{
    const QMetaType type = held.metaType();
    if (type != given.metaType() || !type.isValid())
        return false;
    if (type == QMetaType::fromType<QString>()) {
        const QString &a = *static_cast<const QString *>(held.constData());
        const QString &b = *static_cast<const QString *>(given.constData());
        return a.isNull() == b.isNull() && a == b;
    }
    // Numbers, flags and dates by their bits: KSDate's equality allows a microsecond, and 0.0
    // equals -0.0.
    const bool plain = type == QMetaType::fromType<quint64>() || type == QMetaType::fromType<qint64>()
        || type == QMetaType::fromType<bool>() || type == QMetaType::fromType<int>()
        || type == QMetaType::fromType<uint>() || type == QMetaType::fromType<double>()
        || type == QMetaType::fromType<KSDate>();
    return plain && std::memcmp(held.constData(), given.constData(), size_t(type.sizeOf())) == 0;
}

// Adds the attribute at its place. A shared array is copied for it at its new size: tens of
// thousands of collection-tree copies each take their original's attributes with one key more,
// and the list's growth would leave room in every one of them for keys that never come.
void insertAt(QList<KSAttributes::Attribute> &attributes, qsizetype at, KSAttributes::Attribute &&attribute)
{
    if (attributes.isEmpty() || attributes.isDetached()) {
        if (at == attributes.size())
            attributes.push_back(std::move(attribute)); // keys in order, as a file lists them
        else
            attributes.insert(at, std::move(attribute));
        return;
    }
    QList<KSAttributes::Attribute> own;
    own.reserve(attributes.size() + 1);
    for (qsizetype i = 0; i < at; ++i)
        own.push_back(attributes.at(i));
    own.push_back(std::move(attribute));
    for (qsizetype i = at; i < attributes.size(); ++i)
        own.push_back(attributes.at(i));
    attributes = std::move(own);
}

} // namespace

KSAttributes::KSAttributes(std::initializer_list<std::pair<QString, QVariant>> attributes)
{
    m_attributes.reserve(qsizetype(attributes.size()));
    for (const auto &[key, value] : attributes)
        insert(key, value);
}

qsizetype KSAttributes::search(const QString &key) const
{
    const Attribute *attributes = m_attributes.constData();
    qsizetype low = 0;
    qsizetype high = m_attributes.size();
    while (low < high) {
        const qsizetype middle = low + (high - low) / 2;
        const int order = attributes[middle].key.compare(key);
        if (order == 0)
            return middle;
        if (order < 0)
            low = middle + 1;
        else
            high = middle;
    }
    return ~low;
}

qsizetype KSAttributes::indexOf(const QString &key) const
{
    if (m_attributes.size() > EqualityScanLimit) {
        const qsizetype at = search(key);
        return at >= 0 ? at : -1;
    }
    const Attribute *attributes = m_attributes.constData();
    // The program's keys are its constants, which decoding hands to the entries too: found by
    // address first, the text of a key is compared only when it came from elsewhere.
    for (qsizetype i = 0; i < m_attributes.size(); ++i) {
        if (attributes[i].key.constData() == key.constData() && attributes[i].key.size() == key.size())
            return i;
    }
    for (qsizetype i = 0; i < m_attributes.size(); ++i) {
        if (attributes[i].key == key)
            return i;
    }
    return -1;
}

const KSAttributes::Attribute *KSAttributes::find(const QString &key) const
{
    const qsizetype at = indexOf(key);
    return at >= 0 ? m_attributes.constData() + at : nullptr;
}

QVariant KSAttributes::value(const QString &key, const QVariant &defaultValue) const
{
    const Attribute *found = find(key);
    return found ? found->value : defaultValue;
}

const QVariant *KSAttributes::valueIfPresent(const QString &key) const
{
    const Attribute *found = find(key);
    return found ? &found->value : nullptr;
}

QStringList KSAttributes::keys() const
{
    QStringList keys;
    keys.reserve(m_attributes.size());
    for (const Attribute &attribute : m_attributes)
        keys.push_back(attribute.key);
    return keys;
}

template <typename Key, typename Value>
bool KSAttributes::put(Key &&key, Value &&value)
{
    if (m_attributes.isEmpty() || m_attributes.constLast().key < key) {
        insertAt(m_attributes, m_attributes.size(), Attribute{std::forward<Key>(key), std::forward<Value>(value)});
        return true;
    }
    const qsizetype held = indexOf(key);
    if (held < 0) {
        insertAt(m_attributes, ~search(key), Attribute{std::forward<Key>(key), std::forward<Value>(value)});
        return true;
    }
    // Looked at before writing: the write would detach an array that copies share.
    if (isSameValue(m_attributes.at(held).value, value))
        return false;
    m_attributes[held].value = std::forward<Value>(value);
    return true;
}

bool KSAttributes::insert(const QString &key, const QVariant &value)
{
    return put(key, value);
}

bool KSAttributes::insert(QString &&key, QVariant &&value)
{
    return put(std::move(key), std::move(value));
}

qsizetype KSAttributes::remove(const QString &key)
{
    const qsizetype at = indexOf(key);
    if (at < 0)
        return 0;
    m_attributes.remove(at);
    return 1;
}

#include "model/KSAttributes.h"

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

const KSAttributes::Attribute *KSAttributes::find(const QString &key) const
{
    const qsizetype at = search(key);
    return at >= 0 ? m_attributes.constData() + at : nullptr;
}

QVariant KSAttributes::value(const QString &key, const QVariant &defaultValue) const
{
    const Attribute *found = find(key);
    return found ? found->value : defaultValue;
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
void KSAttributes::put(Key &&key, Value &&value)
{
    if (m_attributes.isEmpty() || m_attributes.constLast().key < key) {
        m_attributes.push_back(Attribute{std::forward<Key>(key), std::forward<Value>(value)});
        return;
    }
    const qsizetype at = search(key);
    if (at >= 0)
        m_attributes[at].value = std::forward<Value>(value);
    else
        m_attributes.insert(~at, Attribute{std::forward<Key>(key), std::forward<Value>(value)});
}

void KSAttributes::insert(const QString &key, const QVariant &value)
{
    put(key, value);
}

void KSAttributes::insert(QString &&key, QVariant &&value)
{
    put(std::move(key), std::move(value));
}

qsizetype KSAttributes::remove(const QString &key)
{
    const qsizetype at = search(key);
    if (at < 0)
        return 0;
    m_attributes.remove(at);
    return 1;
}

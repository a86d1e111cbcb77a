#pragma once

// KSAttributes: an entry's attribute dictionary, key to value, with the keys in QString's own
// order (as a QMap keeps them: collection files list an entry's attributes in that order, so the
// bytes of a file depend on its contents alone).
//
// The attributes live side by side in one array instead of one heap node each: a large collection
// holds a few hundred thousand of them, and opening, copying or freeing it paid an allocation for
// every one. An entry has a handful of attributes, so one is found by comparing keys for equality
// (most fail at their length); a large dictionary is halved by their order instead. Copies share
// the array until one of them changes, as QMap's do, so copying an entry's attributes stays cheap;
// a write of the value a key already holds changes nothing, so it leaves a shared array shared (a
// copy refreshed from an unchanged file stays one array).

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <initializer_list>
#include <utility>

class KSAttributes {
public:
    struct Attribute {
        QString key;
        QVariant value;
        bool operator==(const Attribute &) const = default;
    };

    // Walks the attributes in key order; key() and value() as a QMap's iterator answers them.
    class const_iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using difference_type = qsizetype;
        using value_type = QVariant;
        using pointer = const QVariant *;
        using reference = const QVariant &;

        const_iterator() = default;
        const QString &key() const { return m_at->key; }
        const QVariant &value() const { return m_at->value; }
        const QVariant &operator*() const { return m_at->value; }
        const QVariant *operator->() const { return &m_at->value; }
        const_iterator &operator++()
        {
            ++m_at;
            return *this;
        }
        const_iterator operator++(int)
        {
            const_iterator before = *this;
            ++m_at;
            return before;
        }
        const_iterator &operator--()
        {
            --m_at;
            return *this;
        }
        bool operator==(const const_iterator &) const = default;

    private:
        friend class KSAttributes;
        explicit const_iterator(const Attribute *at) : m_at(at) {}
        const Attribute *m_at = nullptr;
    };
    // Changes go through insert() and remove(), which keep the order.
    using iterator = const_iterator;

    KSAttributes() = default;
    KSAttributes(std::initializer_list<std::pair<QString, QVariant>> attributes);

    bool isEmpty() const { return m_attributes.isEmpty(); }
    qsizetype size() const { return m_attributes.size(); }
    qsizetype count() const { return m_attributes.size(); }
    bool contains(const QString &key) const { return find(key) != nullptr; }
    // The value of the key; `defaultValue` when it is absent.
    QVariant value(const QString &key, const QVariant &defaultValue = QVariant()) const;
    // The held value itself, or null when the key is absent: read in place, nothing copied.
    const QVariant *valueIfPresent(const QString &key) const;
    // The keys in order.
    QStringList keys() const;

    // Replaces the value of the key (keeping the key held), else adds the key at its place. A key
    // that goes after every held one (keys given in order, as a file written here lists them) is
    // added at the end without a search. A key that holds the very same value already (same type,
    // same text or the same bits: a date a microsecond off is another value) is left alone.
    // Answers whether the attributes changed.
    bool insert(const QString &key, const QVariant &value);
    bool insert(QString &&key, QVariant &&value);
    // Answers how many attributes were removed (0 or 1).
    qsizetype remove(const QString &key);
    void clear() { m_attributes.clear(); }
    // Room for this many attributes without growing (for a reader that knows how many come).
    void reserve(qsizetype size) { m_attributes.reserve(size); }

    const_iterator cbegin() const { return const_iterator(m_attributes.constData()); }
    const_iterator cend() const { return const_iterator(m_attributes.constData() + m_attributes.size()); }
    const_iterator begin() const { return cbegin(); }
    const_iterator end() const { return cend(); }
    const_iterator constBegin() const { return cbegin(); }
    const_iterator constEnd() const { return cend(); }

    // Same keys with equal values, in the same order.
    bool operator==(const KSAttributes &other) const { return m_attributes == other.m_attributes; }
    // Whether the two hold one array (a copy not changed since).
    bool isSharedWith(const KSAttributes &other) const { return m_attributes.isSharedWith(other.m_attributes); }

private:
    const Attribute *find(const QString &key) const;
    // The index of the key, or -1.
    qsizetype indexOf(const QString &key) const;
    // The index of the key, or (as ~index) of the place where it would go.
    qsizetype search(const QString &key) const;
    template <typename Key, typename Value>
    bool put(Key &&key, Value &&value);

    QList<Attribute> m_attributes;
};

Q_DECLARE_TYPEINFO(KSAttributes::Attribute, Q_RELOCATABLE_TYPE);

/*
 * Keeps key and value pairs in the order they were first inserted and turns them into readable
 * text. Lookups walk the list from the front, and insert() keeps each key unique. description()
 * and plainText() write nested values by recursion.
 */
#include "inspection/KSInfoDictionary.h"

#include <QDateTime>
#include <QLocale>

KSInfoDictionary::KSInfoDictionary(std::initializer_list<Item> items)
{
    for (const Item &item : items)
        insert(item.key, item.value);
}

// A known key gets the new value but keeps its place: inserting a, b and then a again leaves the
// order a, b.
void KSInfoDictionary::insert(const QString &key, const QVariant &value)
{
    for (Item &item : m_items) {
        if (item.key == key) {
            item.value = value;
            return;
        }
    }
    m_items.append({key, value});
}

QVariant KSInfoDictionary::value(const QString &key) const
{
    for (const Item &item : m_items) {
        if (item.key == key)
            return item.value;
    }
    // An absent key gives an invalid QVariant, just as a key stored with an invalid value does;
    // contains() tells the two apart.
    return {};
}

bool KSInfoDictionary::contains(const QString &key) const
{
    for (const Item &item : m_items) {
        if (item.key == key)
            return true;
    }
    return false;
}

QStringList KSInfoDictionary::keys() const
{
    QStringList keys;
    keys.reserve(m_items.size());
    for (const Item &item : m_items)
        keys.append(item.key);
    return keys;
}

// Keys named in keyOrder come first, and those the map lacks are skipped. The rest follow in the
// map's own ascending order: keys a, b, c with the order c, x give c, a, b.
KSInfoDictionary KSInfoDictionary::fromMap(const QVariantMap &map, const QStringList &keyOrder)
{
    KSInfoDictionary dictionary;
    for (const QString &key : keyOrder) {
        const auto found = map.constFind(key);
        if (found != map.constEnd())
            dictionary.insert(key, *found);
    }
    for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
        if (!keyOrder.contains(it.key()))
            dictionary.insert(it.key(), it.value());
    }
    return dictionary;
}

QString KSInfoDictionary::description() const
{
    QStringList parts;
    for (const Item &item : m_items)
        parts.append(item.key + QStringLiteral(" = ") + plainText(item.value));
    return QStringLiteral("{") + parts.join(QStringLiteral("; ")) + QStringLiteral("}");
}

QString plainText(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::UnknownType:
        return {};
    case QMetaType::Double:
        // The shortest text that reads back as the same number: 72.01, not 72.01000000000001.
        return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    case QMetaType::Float:
        // Seven significant digits hide the noise of widening to double: 72.01 held as a float
        // prints as 72.01, not 72.01000213623047.
        return QString::asprintf("%.7g", double(value.toFloat()));
    case QMetaType::QDateTime:
        return value.toDateTime().toString(Qt::ISODate);
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        QStringList parts;
        // toList() also turns a QStringList into variants, so both kinds share this loop. The
        // numbers 1 and 2 give "(1, 2)", an empty list "()".
        for (const QVariant &part : value.toList())
            parts.append(plainText(part));
        return QStringLiteral("(") + parts.join(QStringLiteral(", ")) + QStringLiteral(")");
    }
    case QMetaType::QVariantMap: {
        const QVariantMap map = value.toMap();
        QStringList parts;
        for (auto it = map.constBegin(); it != map.constEnd(); ++it)
            parts.append(it.key() + QStringLiteral(" = ") + plainText(it.value()));
        return QStringLiteral("{") + parts.join(QStringLiteral("; ")) + QStringLiteral("}");
    }
    default:
        // Types that QVariant cannot convert to a string give an empty text here.
        return value.toString();
    }
}

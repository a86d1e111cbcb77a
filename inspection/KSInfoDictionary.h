#pragma once

// The information dictionary of an entry (image properties and XMP fields, or a font's name
// table). It keeps its keys in the order they were filled: the info pane lists them in that
// order, and fill order is the only one its sources make stable.

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

class KSInfoDictionary {
public:
    struct Item {
        QString key;
        QVariant value;
        friend bool operator==(const Item &, const Item &) = default;
    };

    KSInfoDictionary() = default;
    KSInfoDictionary(std::initializer_list<Item> items);

    // Appends the key, or replaces its value in place when it is already there.
    void insert(const QString &key, const QVariant &value);
    // An invalid QVariant for an absent key.
    QVariant value(const QString &key) const;
    bool contains(const QString &key) const;
    QStringList keys() const;
    const QList<Item> &items() const { return m_items; }
    qsizetype size() const { return m_items.size(); }
    bool isEmpty() const { return m_items.isEmpty(); }

    // The entries of map: those named in keyOrder first, in that order, then the others in the
    // map's own (sorted) order.
    static KSInfoDictionary fromMap(const QVariantMap &map, const QStringList &keyOrder = {});

    // "{key = value; ...}", values in their plainText().
    QString description() const;

    friend bool operator==(const KSInfoDictionary &, const KSInfoDictionary &) = default;

private:
    QList<Item> m_items;
};

// The plain text of a value, as a number object describes itself: a double in the shortest text
// that reads back as it, a float with up to 7 significant digits ("612", "841.89"), integers in
// full, texts as they
// are, dates in ISO 8601, lists and maps by their parts. An invalid value gives the empty text.
QString plainText(const QVariant &value);

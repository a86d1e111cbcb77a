#pragma once

// User defaults: a registration layer of fallback values under the values the user has stored,
// and under both the system's own keys ("AppleLanguages": the preferred languages). Reading a
// key answers the stored value, else the registered one, else the system's; removing a stored
// value makes the registered one apply again. Every member may be called from any thread.

#include <QMutex>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

namespace kestora::platform {

class Defaults {
public:
    // The application's shared defaults, stored in defaultFilePath().
    static Defaults &standard();
    // $XDG_CONFIG_HOME/Kestora/Kestora.conf ($XDG_CONFIG_HOME defaults to ~/.config).
    static QString defaultFilePath();

    // Defaults kept in the given INI file (created on the first write). Values already in the
    // file are loaded at once.
    explicit Defaults(const QString &iniFilePath);
    ~Defaults();
    Defaults(const Defaults &) = delete;
    Defaults &operator=(const Defaults &) = delete;

    QString filePath() const { return m_filePath; }

    // Registration: values that apply while the user has stored none. Registering again merges,
    // a later value for the same key replacing the earlier one. Registered values are never
    // written to the file.
    void registerDefaults(const QVariantMap &values);
    QVariantMap registeredDefaults() const;

    // The stored value, else the registered one, else the system's, else an invalid QVariant.
    QVariant objectForKey(const QString &key) const;
    QVariant value(const QString &key) const { return objectForKey(key); }
    // Stores the value and writes it through to the file. An invalid QVariant removes the key.
    void setValue(const QString &key, const QVariant &value);
    void setObject(const QVariant &value, const QString &key) { setValue(key, value); }
    // Drops the stored value; the registered value (if any) applies again.
    void remove(const QString &key);
    void removeObjectForKey(const QString &key) { remove(key); }

    bool hasStoredValue(const QString &key) const;
    // The system's, registered and stored values merged (stored ones win).
    QVariantMap dictionaryRepresentation() const;

    // Typed getters with the conversions of the Foundation defaults:
    // booleans from bools, numbers (non-zero is true) and texts ("YES", "true", "1"... are true:
    // after blanks and a sign and leading zeros, a first character of Y, y, T, t or 1-9);
    // numbers from numbers, bools and the leading number of a text; a missing or unusable
    // value gives false, 0, a null text or an empty container.
    bool boolForKey(const QString &key) const;
    qint64 integerForKey(const QString &key) const;
    double floatForKey(const QString &key) const;
    double doubleForKey(const QString &key) const { return floatForKey(key); }
    // A text, or a number's text; a null QString for anything else.
    QString stringForKey(const QString &key) const;
    // A list (a string list is answered as a list of strings); empty for anything else.
    QVariantList arrayForKey(const QString &key) const;
    // A list whose every element is a text; empty when any element is not.
    QStringList stringArrayForKey(const QString &key) const;
    // A map; empty for anything else.
    QVariantMap dictionaryForKey(const QString &key) const;

    void setBool(const QString &key, bool value) { setValue(key, value); }
    void setInteger(const QString &key, qint64 value) { setValue(key, value); }
    void setDouble(const QString &key, double value) { setValue(key, value); }

    // Re-reads the file, dropping in-memory values another process has replaced. Writes are
    // already written through, so nothing is pending.
    void reload();

    // The conversions above, usable on values from elsewhere (e.g. a property list).
    static bool boolFromValue(const QVariant &value);
    static qint64 integerFromValue(const QVariant &value);
    static double doubleFromValue(const QVariant &value);

    // The keys the system answers: "AppleLanguages", the user's preferred languages as
    // language tags ("de-CH", "en"), most preferred first, never empty.
    static QVariantMap systemDefaults();

private:
    QVariant lookup(const QString &key) const; // caller holds m_mutex
    void writeThrough(const QString &key, const QVariant *value); // caller holds m_mutex

    const QString m_filePath;
    mutable QMutex m_mutex;
    const QVariantMap m_system;
    QVariantMap m_registered;
    QVariantMap m_stored;
};

} // namespace kestora::platform

#include "platform/core/Defaults.h"

#include <QDataStream>
#include <QDir>
#include <QFileInfo>
#include <QIODevice>
#include <QLocale>
#include <QMutexLocker>
#include <QSettings>

#include <cmath>
#include <limits>

namespace kestora::platform {

namespace {

// QSettings' INI format keeps texts but turns bools and numbers into texts, and a one-element
// string list into a plain text, so the types are ours to keep. The file stays readable for the
// common values: a bool is written "true" or "false", an integer and a real in their canonical
// decimal form (a real always with a point or an exponent); a text that would read back as one
// of those, or that starts with the quote mark, gets a leading quote mark. Every other value
// (lists, dictionaries, dates, data, reals that are not finite) is written in its QDataStream
// form, which keeps its type and that of everything inside it. Reading a byte array therefore
// always means a wrapped value.
constexpr QDataStream::Version kStreamVersion = QDataStream::Qt_6_0;
constexpr QChar kTextQuote = u'\'';

QString realText(double d)
{
    QString text = QString::number(d, 'g', QLocale::FloatingPointShortest);
    if (!text.contains(u'.') && !text.contains(u'e'))
        text += QStringLiteral(".0");
    return text;
}

// The scalar a stored text stands for, if it is written in one of the canonical forms above.
QVariant scalarFromText(const QString &text)
{
    if (text == QStringLiteral("true"))
        return true;
    if (text == QStringLiteral("false"))
        return false;
    if (text.isEmpty())
        return {};
    bool ok = false;
    const qlonglong integer = text.toLongLong(&ok);
    if (ok && QString::number(integer) == text) {
        if (integer >= std::numeric_limits<int>::min() && integer <= std::numeric_limits<int>::max())
            return static_cast<int>(integer);
        return integer;
    }
    const qulonglong unsignedInteger = text.toULongLong(&ok);
    if (ok && QString::number(unsignedInteger) == text)
        return unsignedInteger;
    const double real = text.toDouble(&ok);
    if (ok && std::isfinite(real) && realText(real) == text)
        return real;
    return {};
}

QVariant wrapForFile(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::QString: {
        const QString text = value.toString();
        if (text.startsWith(kTextQuote) || scalarFromText(text).isValid())
            return QString(kTextQuote + text);
        return text;
    }
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QMetaType::Int: case QMetaType::LongLong: case QMetaType::Long: case QMetaType::Short:
    case QMetaType::SChar:
        return QString::number(value.toLongLong());
    case QMetaType::UInt: case QMetaType::ULongLong: case QMetaType::ULong: case QMetaType::UShort:
    case QMetaType::UChar:
        return QString::number(value.toULongLong());
    case QMetaType::Double: case QMetaType::Float:
        if (std::isfinite(value.toDouble()))
            return realText(value.toDouble());
        break;
    default:
        break;
    }
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(kStreamVersion);
    out << value;
    return bytes;
}

QVariant unwrapFromFile(const QVariant &stored)
{
    if (stored.typeId() == QMetaType::QString) {
        const QString text = stored.toString();
        if (text.startsWith(kTextQuote))
            return text.mid(1);
        const QVariant scalar = scalarFromText(text);
        return scalar.isValid() ? scalar : QVariant(text);
    }
    if (stored.typeId() != QMetaType::QByteArray)
        return stored; // e.g. a hand-edited "a, b", which QSettings reads as a string list
    const QByteArray bytes = stored.toByteArray();
    QDataStream in(bytes);
    in.setVersion(kStreamVersion);
    QVariant value;
    in >> value;
    if (in.status() != QDataStream::Ok || !value.isValid())
        return {};
    return value;
}

// QSettings reads "/" as a group separator and "\\" as one too on some formats; keep them
// (and the escape character itself) out of its way so every key text round-trips.
QString fileKey(const QString &key)
{
    QString out;
    out.reserve(key.size());
    for (QChar c : key) {
        if (c == u'%')
            out += QStringLiteral("%25");
        else if (c == u'/')
            out += QStringLiteral("%2F");
        else if (c == u'\\')
            out += QStringLiteral("%5C");
        else
            out += c;
    }
    return out;
}

QString keyFromFile(const QString &stored)
{
    QString out;
    out.reserve(stored.size());
    for (qsizetype i = 0; i < stored.size(); ++i) {
        if (stored[i] == u'%' && i + 2 < stored.size()) {
            const QStringView code = QStringView(stored).mid(i + 1, 2);
            if (code == u"25") { out += u'%'; i += 2; continue; }
            if (code.compare(u"2F", Qt::CaseInsensitive) == 0) { out += u'/'; i += 2; continue; }
            if (code.compare(u"5C", Qt::CaseInsensitive) == 0) { out += u'\\'; i += 2; continue; }
        }
        out += stored[i];
    }
    return out;
}

bool isNumberType(int typeId)
{
    switch (typeId) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Long: case QMetaType::ULong: case QMetaType::Short: case QMetaType::UShort:
    case QMetaType::Char: case QMetaType::SChar: case QMetaType::UChar:
    case QMetaType::Double: case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

// The leading decimal number of a text as the Foundation string conversions read it: leading
// white space, an optional sign, digits (and for doubles a fraction and exponent); 0 when none.
qint64 leadingInteger(const QString &text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && text[i].isSpace())
        ++i;
    bool negative = false;
    if (i < n && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    qint64 value = 0;
    constexpr qint64 limit = std::numeric_limits<qint64>::max();
    for (; i < n && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        const int digit = text[i].unicode() - u'0';
        if (value > (limit - digit) / 10)
            return negative ? std::numeric_limits<qint64>::min() : limit; // saturate
        value = value * 10 + digit;
    }
    return negative ? -value : value;
}

double leadingDouble(const QString &text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && text[i].isSpace())
        ++i;
    const qsizetype start = i;
    if (i < n && (text[i] == u'+' || text[i] == u'-'))
        ++i;
    bool digits = false;
    while (i < n && text[i].isDigit() && text[i].unicode() < 128) { ++i; digits = true; }
    if (i < n && text[i] == u'.') {
        ++i;
        while (i < n && text[i].isDigit() && text[i].unicode() < 128) { ++i; digits = true; }
    }
    if (!digits)
        return 0.0;
    if (i < n && (text[i] == u'e' || text[i] == u'E')) {
        qsizetype j = i + 1;
        if (j < n && (text[j] == u'+' || text[j] == u'-'))
            ++j;
        const qsizetype expStart = j;
        while (j < n && text[j].isDigit() && text[j].unicode() < 128)
            ++j;
        if (j > expStart)
            i = j;
    }
    bool ok = false;
    const double value = QStringView(text).mid(start, i - start).toDouble(&ok);
    return ok ? value : 0.0;
}

} // namespace

QString Defaults::defaultFilePath()
{
    QString configHome = qEnvironmentVariable("XDG_CONFIG_HOME");
    // The XDG rules ignore a relative value.
    if (configHome.isEmpty() || QDir::isRelativePath(configHome))
        configHome = QDir::homePath() + QStringLiteral("/.config");
    return configHome + QStringLiteral("/Kestora/Kestora.conf");
}

Defaults &Defaults::standard()
{
    static Defaults shared(defaultFilePath());
    return shared;
}

QVariantMap Defaults::systemDefaults()
{
    QStringList languages;
    for (const QString &tag : QLocale::system().uiLanguages()) {
        // The C locale stands for the untranslated texts, which are English.
        const QString language = (tag == QStringLiteral("C") || tag == QStringLiteral("POSIX")) ? QStringLiteral("en") : tag;
        if (!language.isEmpty() && !languages.contains(language))
            languages.append(language);
    }
    if (languages.isEmpty())
        languages.append(QStringLiteral("en"));
    return {{QStringLiteral("AppleLanguages"), languages}};
}

Defaults::Defaults(const QString &iniFilePath)
    : m_filePath(iniFilePath), m_system(systemDefaults())
{
    reload();
}

Defaults::~Defaults() = default;

void Defaults::reload()
{
    // Under the lock throughout, so a write made meanwhile is either in the file we read or
    // comes after it.
    QMutexLocker lock(&m_mutex);
    QVariantMap loaded;
    if (QFileInfo::exists(m_filePath)) {
        QSettings settings(m_filePath, QSettings::IniFormat);
        const QStringList keys = settings.allKeys();
        for (const QString &stored : keys) {
            const QVariant value = unwrapFromFile(settings.value(stored));
            if (value.isValid())
                loaded.insert(keyFromFile(stored), value);
        }
    }
    m_stored = std::move(loaded);
}

void Defaults::registerDefaults(const QVariantMap &values)
{
    QMutexLocker lock(&m_mutex);
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        m_registered.insert(it.key(), it.value());
}

QVariantMap Defaults::registeredDefaults() const
{
    QMutexLocker lock(&m_mutex);
    return m_registered;
}

QVariant Defaults::lookup(const QString &key) const
{
    auto stored = m_stored.constFind(key);
    if (stored != m_stored.cend())
        return *stored;
    auto registered = m_registered.constFind(key);
    if (registered != m_registered.cend())
        return *registered;
    return m_system.value(key);
}

QVariant Defaults::objectForKey(const QString &key) const
{
    QMutexLocker lock(&m_mutex);
    return lookup(key);
}

void Defaults::setValue(const QString &key, const QVariant &value)
{
    if (!value.isValid()) {
        remove(key);
        return;
    }
    QMutexLocker lock(&m_mutex);
    m_stored.insert(key, value);
    writeThrough(key, &value);
}

void Defaults::remove(const QString &key)
{
    QMutexLocker lock(&m_mutex);
    if (m_stored.remove(key) == 0)
        return;
    writeThrough(key, nullptr);
}

void Defaults::writeThrough(const QString &key, const QVariant *value)
{
    // A QSettings object posts itself events and syncs from its own thread's event loop, which
    // our mutex would not cover; a short-lived one made here, under the mutex, is only ever
    // touched by this thread. Its sync() writes through a temporary file and a rename.
    const QString folder = QFileInfo(m_filePath).absolutePath();
    QDir().mkpath(folder);
    QSettings settings(m_filePath, QSettings::IniFormat);
    if (value)
        settings.setValue(fileKey(key), wrapForFile(*value));
    else
        settings.remove(fileKey(key));
    settings.sync();
    if (settings.status() != QSettings::NoError)
        qWarning("Defaults: could not write %s", qPrintable(m_filePath));
}

bool Defaults::hasStoredValue(const QString &key) const
{
    QMutexLocker lock(&m_mutex);
    return m_stored.contains(key);
}

QVariantMap Defaults::dictionaryRepresentation() const
{
    QMutexLocker lock(&m_mutex);
    QVariantMap merged = m_system;
    for (auto it = m_registered.cbegin(); it != m_registered.cend(); ++it)
        merged.insert(it.key(), it.value());
    for (auto it = m_stored.cbegin(); it != m_stored.cend(); ++it)
        merged.insert(it.key(), it.value());
    return merged;
}

bool Defaults::boolFromValue(const QVariant &value)
{
    const int type = value.typeId();
    if (type == QMetaType::Bool)
        return value.toBool();
    if (isNumberType(type))
        return value.toDouble() != 0.0;
    if (type == QMetaType::QString || type == QMetaType::QByteArray) {
        const QString text = value.toString();
        qsizetype i = 0;
        const qsizetype n = text.size();
        while (i < n && text[i].isSpace())
            ++i;
        if (i < n && (text[i] == u'+' || text[i] == u'-'))
            ++i;
        while (i < n && text[i] == u'0')
            ++i;
        if (i >= n)
            return false;
        const QChar c = text[i];
        return c == u'Y' || c == u'y' || c == u'T' || c == u't' || (c >= u'1' && c <= u'9');
    }
    return false;
}

qint64 Defaults::integerFromValue(const QVariant &value)
{
    const int type = value.typeId();
    if (type == QMetaType::Bool)
        return value.toBool() ? 1 : 0;
    if (type == QMetaType::Double || type == QMetaType::Float) {
        const double d = value.toDouble();
        if (d != d) // NaN
            return 0;
        if (d >= 9.2233720368547758e18)
            return std::numeric_limits<qint64>::max();
        if (d <= -9.2233720368547758e18)
            return std::numeric_limits<qint64>::min();
        return static_cast<qint64>(d);
    }
    if (type == QMetaType::ULongLong || type == QMetaType::ULong) {
        const qulonglong u = value.toULongLong();
        return u > static_cast<qulonglong>(std::numeric_limits<qint64>::max()) ? std::numeric_limits<qint64>::max()
                                                                                : static_cast<qint64>(u);
    }
    if (isNumberType(type))
        return value.toLongLong();
    if (type == QMetaType::QString || type == QMetaType::QByteArray)
        return leadingInteger(value.toString());
    return 0;
}

double Defaults::doubleFromValue(const QVariant &value)
{
    const int type = value.typeId();
    if (type == QMetaType::Bool)
        return value.toBool() ? 1.0 : 0.0;
    if (isNumberType(type))
        return value.toDouble();
    if (type == QMetaType::QString || type == QMetaType::QByteArray)
        return leadingDouble(value.toString());
    return 0.0;
}

bool Defaults::boolForKey(const QString &key) const { return boolFromValue(objectForKey(key)); }
qint64 Defaults::integerForKey(const QString &key) const { return integerFromValue(objectForKey(key)); }
double Defaults::floatForKey(const QString &key) const { return doubleFromValue(objectForKey(key)); }

QString Defaults::stringForKey(const QString &key) const
{
    const QVariant value = objectForKey(key);
    const int type = value.typeId();
    if (type == QMetaType::QString)
        return value.toString();
    if (type == QMetaType::Bool)
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    if (isNumberType(type))
        return value.toString();
    return {};
}

QVariantList Defaults::arrayForKey(const QString &key) const
{
    const QVariant value = objectForKey(key);
    const int type = value.typeId();
    if (type == QMetaType::QVariantList || type == QMetaType::QStringList)
        return value.toList();
    return {};
}

QStringList Defaults::stringArrayForKey(const QString &key) const
{
    const QVariant value = objectForKey(key);
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList();
    if (value.typeId() != QMetaType::QVariantList)
        return {};
    QStringList texts;
    for (const QVariant &element : value.toList()) {
        if (element.typeId() != QMetaType::QString)
            return {};
        texts.append(element.toString());
    }
    return texts;
}

QVariantMap Defaults::dictionaryForKey(const QString &key) const
{
    const QVariant value = objectForKey(key);
    const int type = value.typeId();
    if (type == QMetaType::QVariantMap || type == QMetaType::QVariantHash)
        return value.toMap();
    return {};
}

} // namespace kestora::platform

#pragma once

// The application bundle: the information property list (resources/Info.plist, compiled in as
// the Qt resource ":/Info.plist") and the resources looked up by name.

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <QVariantMap>

namespace kestora::platform {

// Parses a property list (XML or binary) into Qt values: dictionaries as QVariantMap, arrays as
// QVariantList, strings, booleans, integers (qint64), reals, dates (QDateTime, UTC), data
// (QByteArray) and archiver UIDs (quint64). An error leaves an invalid QVariant and, when error
// is given, the reason; containers nested deeper than 512 levels are refused.
QVariant parsePropertyList(const QByteArray &bytes, QString *error = nullptr);

class Bundle {
public:
    // The application's bundle: the info dictionary of ":/Info.plist" (empty when the resource
    // is missing or unreadable, with a warning), resources under ":/". Made once, thread-safe.
    static const Bundle &main();

    // A bundle over the property list in plistBytes, with its resources under resourceRoot.
    static Bundle fromInfoPlist(const QByteArray &plistBytes, const QString &resourceRoot = QStringLiteral(":/"),
                                QString *error = nullptr);

    Bundle() = default;
    Bundle(QVariantMap infoDictionary, QString resourceRoot);

    const QVariantMap &infoDictionary() const { return m_info; }
    QVariant objectForInfoDictionaryKey(const QString &key) const { return m_info.value(key); }
    // The text of a key, or a null text when it is absent or not a text.
    QString stringForInfoDictionaryKey(const QString &key) const;

    QString name() const { return stringForInfoDictionaryKey(QStringLiteral("CFBundleName")); }
    QString identifier() const { return stringForInfoDictionaryKey(QStringLiteral("CFBundleIdentifier")); }
    QString executableName() const { return stringForInfoDictionaryKey(QStringLiteral("CFBundleExecutable")); }
    QString shortVersion() const { return stringForInfoDictionaryKey(QStringLiteral("CFBundleShortVersionString")); }
    QString version() const { return stringForInfoDictionaryKey(QStringLiteral("CFBundleVersion")); }

    // The path of the resource name.type (type may be empty, or name may carry its extension):
    // in subfolder of the resource root when one is given, else at the root and then in the
    // root's immediate subfolders (in name order). A null text when there is no such resource;
    // names that would leave the resource root ("..", absolute paths) are refused.
    QString pathForResource(const QString &name, const QString &type = {}, const QString &subfolder = {}) const;
    QByteArray dataForResource(const QString &name, const QString &type = {}) const;
    // An image resource by its name with or without its extension (".png", then ".tif" and
    // ".tiff" are tried after the name as it is), as images are asked for by name alone.
    QString pathForImageResource(const QString &name) const;

    const QString &resourceRoot() const { return m_resourceRoot; }

private:
    QVariantMap m_info;
    QString m_resourceRoot = QStringLiteral(":/");
};

} // namespace kestora::platform

#pragma once

// A font's name-table strings with their display titles (the info pane's font information), and
// the small record of a font and its files.

#include "platform/fonts/FontRegistry.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>

#include <optional>

// The name keys of the font information dictionary.
inline const QString kCTFontFamilyNameKey = QStringLiteral("CTFontFamilyName");
inline const QString kCTFontSubFamilyNameKey = QStringLiteral("CTFontSubFamilyName");
inline const QString kCTFontStyleNameKey = QStringLiteral("CTFontStyleName");
inline const QString kCTFontFullNameKey = QStringLiteral("CTFontFullName");
inline const QString kCTFontVersionNameKey = QStringLiteral("CTFontVersionName");
inline const QString kCTFontPostScriptNameKey = QStringLiteral("CTFontPostScriptName");
inline const QString kCTFontTrademarkNameKey = QStringLiteral("CTFontTrademarkName");
inline const QString kCTFontCopyrightNameKey = QStringLiteral("CTFontCopyrightName");
inline const QString kCTFontManufacturerNameKey = QStringLiteral("CTFontManufacturerName");
inline const QString kCTFontDesignerNameKey = QStringLiteral("CTFontDesignerName");
inline const QString kCTFontDescriptionNameKey = QStringLiteral("CTFontDescriptionName");
inline const QString kCTFontVendorURLNameKey = QStringLiteral("CTFontVendorURLName");
inline const QString kCTFontDesignerURLNameKey = QStringLiteral("CTFontDesignerURLName");
inline const QString kCTFontSampleTextNameKey = QStringLiteral("CTFontSampleTextName");

class VDFontInfo {
public:
    // The 14 name keys in the order they are read.
    static const QStringList &nameKeys();
    // The name key of a registry name-table entry.
    static QString nameKeyFor(kestora::platform::FontNameKey key);

    // The name strings of the installed font named exactly postScriptName, keyed by the name
    // keys; none when the font is not installed or has no name strings.
    static std::optional<QVariantMap> infoWithFontName(const QString &postScriptName);
    static std::optional<QVariantMap> infoWithFontName(const QString &postScriptName,
                                                       const kestora::platform::FontRegistry &registry);
    // The same from a name table (none when it has no strings).
    static std::optional<QVariantMap> infoFromNameTable(const kestora::platform::FontNameTable &names);

    // The display title of a name key ("Family", "Style", ... "Font Sample"), translated; a key
    // not among the 14 is looked up itself.
    static QString localizedTitleForKey(const QString &key);

    // The font information of the font file at url (the first face).
    explicit VDFontInfo(const QUrl &url);
    VDFontInfo() = default;

    // Appends a one-entry map {key: string} for each name the font in url's file has, in key
    // order, and answers true; answers false and adds nothing when the file holds no readable
    // font.
    bool scanFontWithURL(const QUrl &url);

    const QUrl &url() const { return m_url; }
    void setUrl(const QUrl &url) { m_url = url; }
    const QList<QVariantMap> &properties() const { return m_properties; }
    void setProperties(const QList<QVariantMap> &properties) { m_properties = properties; }

private:
    QUrl m_url;
    QList<QVariantMap> m_properties;
};

// A font with its files. Null texts stand for "not set".
class VDFIAdobeFontObject {
public:
    static VDFIAdobeFontObject fontObjectWithPostScriptName(const QString &postScriptName);

    const QString &postScriptName() const { return m_postScriptName; }
    void setPostScriptName(const QString &value) { m_postScriptName = value; }
    const QString &fontFilePath() const { return m_fontFilePath; }
    void setFontFilePath(const QString &value) { m_fontFilePath = value; }
    const QString &postScriptFilePath() const { return m_postScriptFilePath; }
    void setPostScriptFilePath(const QString &value) { m_postScriptFilePath = value; }
    const QString &fontFormat() const { return m_fontFormat; }
    void setFontFormat(const QString &value) { m_fontFormat = value; }

    // Equal when both PostScript names are set and equal, whatever the paths.
    bool isEqual(const VDFIAdobeFontObject &other) const;
    friend bool operator==(const VDFIAdobeFontObject &a, const VDFIAdobeFontObject &b) { return a.isEqual(b); }

    // "\rPSName: <name>, \rFontFile: <path>, \rPSFontFile: <path>, \rFontFormat: <format>"
    QString description() const;

private:
    QString m_postScriptName;
    QString m_fontFilePath;
    QString m_postScriptFilePath;
    QString m_fontFormat;
};

/*
 * Turns the name strings of a font into maps and supplies the titles shown beside them. One static
 * table pairs each registry name key with a dictionary key and a title, and the lookups and
 * readers all walk it, so its rows and their order decide what comes out. An installed font is
 * found through the registry and answers with a single map, while a font file is read directly
 * into a list of one-entry maps that the object keeps. A separate value type identifies a font by
 * its PostScript name alone.
 */
#include "inspection/VDFontInfo.h"

#include "platform/core/Localization.h"

#include <array>
#include <utility>

using kestora::platform::FontNameKey;
using kestora::platform::FontNameTable;
using kestora::platform::FontRegistry;

namespace {

// nameKey points at the shared key constant and does not own it, so a row needs a string that
// lives as long as the table.
struct NameKeyTitle {
    FontNameKey key;
    const QString *nameKey;
    const char *title;
};

// In the order the keys are read. "Manufacture" is the title as the application has always
// shown it.
const std::array<NameKeyTitle, kestora::platform::kFontNameKeyCount> &nameKeyTable()
{
    static const std::array<NameKeyTitle, kestora::platform::kFontNameKeyCount> table = {{
        {FontNameKey::Family, &kCTFontFamilyNameKey, "Family"},
        {FontNameKey::SubFamily, &kCTFontSubFamilyNameKey, "Style"},
        {FontNameKey::Style, &kCTFontStyleNameKey, "Style"},
        {FontNameKey::FullName, &kCTFontFullNameKey, "Full Name"},
        {FontNameKey::Version, &kCTFontVersionNameKey, "Version"},
        {FontNameKey::PostScriptName, &kCTFontPostScriptNameKey, "Postscript Name"},
        {FontNameKey::Trademark, &kCTFontTrademarkNameKey, "Trademark"},
        {FontNameKey::Copyright, &kCTFontCopyrightNameKey, "Copyright"},
        {FontNameKey::Manufacturer, &kCTFontManufacturerNameKey, "Manufacture"},
        {FontNameKey::Designer, &kCTFontDesignerNameKey, "Designer"},
        {FontNameKey::Description, &kCTFontDescriptionNameKey, "Description"},
        {FontNameKey::VendorURL, &kCTFontVendorURLNameKey, "Vendor"},
        {FontNameKey::DesignerURL, &kCTFontDesignerURLNameKey, "Designer"},
        {FontNameKey::SampleText, &kCTFontSampleTextNameKey, "Font Sample"},
    }};
    return table;
}

QString orNull(const QString &text)
{
    return text.isNull() ? QStringLiteral("(null)") : text;
}

} // namespace

const QStringList &VDFontInfo::nameKeys()
{
    static const QStringList keys = [] {
        QStringList list;
        for (const NameKeyTitle &entry : nameKeyTable())
            list.append(*entry.nameKey);
        return list;
    }();
    return keys;
}

QString VDFontInfo::nameKeyFor(FontNameKey key)
{
    for (const NameKeyTitle &entry : nameKeyTable()) {
        if (entry.key == key)
            return *entry.nameKey;
    }
    // Reached only when no row has the key; callers then get a null string.
    return {};
}

std::optional<QVariantMap> VDFontInfo::infoFromNameTable(const FontNameTable &names)
{
    // An empty string counts as missing, so each value in a returned map has text, and a table
    // holding only empty strings gives nullopt, not an empty map.
    QVariantMap info;
    for (const NameKeyTitle &entry : nameKeyTable()) {
        const QString text = names.value(entry.key);
        if (!text.isEmpty())
            info.insert(*entry.nameKey, text);
    }
    if (info.isEmpty())
        return std::nullopt;
    return info;
}

std::optional<QVariantMap> VDFontInfo::infoWithFontName(const QString &postScriptName, const FontRegistry &registry)
{
    // Only the font itself may answer: a substitute's names would describe another font.
    const std::optional<kestora::platform::FontFace> face = registry.preferredFace(postScriptName);
    if (!face)
        return std::nullopt;
    return infoFromNameTable(registry.nameTable(*face));
}

std::optional<QVariantMap> VDFontInfo::infoWithFontName(const QString &postScriptName)
{
    return infoWithFontName(postScriptName, *FontRegistry::shared());
}

// The SubFamily and Style rows share the title "Style", so a title cannot be mapped back to one
// key.
QString VDFontInfo::localizedTitleForKey(const QString &key)
{
    for (const NameKeyTitle &entry : nameKeyTable()) {
        if (*entry.nameKey == key)
            return kestora::platform::localizedString(entry.title);
    }
    return kestora::platform::localizedString(key);
}

VDFontInfo::VDFontInfo(const QUrl &url)
{
    // The result is dropped and the URL is stored either way: after a failed scan url() names the
    // file while properties() stays empty.
    scanFontWithURL(url);
    m_url = url;
}

bool VDFontInfo::scanFontWithURL(const QUrl &url)
{
    if (!url.isLocalFile())
        return false;
    bool isFont = false;
    const FontNameTable names = kestora::platform::readFontNameTable(url.toLocalFile(), 0, &isFont);
    if (!isFont)
        return false;
    // Appends without clearing first, so scanning a second file puts its names behind those of the
    // first.
    for (const NameKeyTitle &entry : nameKeyTable()) {
        const QString text = names.value(entry.key);
        if (!text.isEmpty())
            m_properties.append(QVariantMap{{*entry.nameKey, text}});
    }
    return true;
}

VDFIAdobeFontObject VDFIAdobeFontObject::fontObjectWithPostScriptName(const QString &postScriptName)
{
    VDFIAdobeFontObject object;
    object.setPostScriptName(postScriptName);
    return object;
}

// A record whose name is null equals nothing, not even itself, so two unset records never match.
bool VDFIAdobeFontObject::isEqual(const VDFIAdobeFontObject &other) const
{
    return !m_postScriptName.isNull() && !other.m_postScriptName.isNull() && m_postScriptName == other.m_postScriptName;
}

QString VDFIAdobeFontObject::description() const
{
    // The four-argument arg() fills every place in one pass, so a path that happens to contain
    // "%1" is shown as it is and not expanded again.
    return QStringLiteral("\rPSName: %1, \rFontFile: %2, \rPSFontFile: %3, \rFontFormat: %4")
        .arg(orNull(m_postScriptName), orNull(m_fontFilePath), orNull(m_postScriptFilePath), orNull(m_fontFormat));
}

/*
 * Answers where a font's files are and which format it has, all from one attribute map.
 * VDFontFileAttributesForFace() builds that map from the face the registry prefers, and the path
 * and format look-ups each rebuild it and pick out a single key. Nothing is cached, so an answer
 * follows the registry and the disk at the time of the call. The name helpers at the end work on
 * text alone and supply the file name and extension tests used for printer fonts.
 */
#include "inspection/FontLookups.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

using kestora::platform::FontFace;
using kestora::platform::FontFormat;
using kestora::platform::FontRegistry;

namespace {

bool isExistingFile(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() && !info.isDir();
}

// The printer-font file of a Type 1 face, when one is there. The 5:3:3 name is the Mac
// convention (a suitcase beside its outline files); on Linux the font file is the outline itself
// and the file that travels with it is its metrics file.
QString printerFontFileFor(const QString &postScriptName, const FontFace &face)
{
    const QFileInfo font(face.path);
    const QString outline = font.dir().filePath(VDOutlineFontFileName(postScriptName));
    // The font file may itself bear the 5:3:3 name; comparing the paths keeps it from being
    // reported as its own companion, and the search goes on to the metrics file.
    if (outline != face.path && isExistingFile(outline))
        return outline;
    if (VDIsType1OutlineFile(face.path))
        return kestora::platform::metricsFileBeside(face.path);
    return {};
}

QString urlPath(const QVariant &value)
{
    // An absent attribute becomes an empty URL, which isn't local, so callers get a null text
    // without testing for the key.
    const QUrl url = value.toUrl();
    return url.isLocalFile() ? url.toLocalFile() : QString();
}

} // namespace

QVariantMap VDFontFileAttributesForFace(const QString &postScriptName, const std::optional<FontFace> &face)
{
    QVariantMap attributes;
    // The name is compared again here because the registry's choice isn't taken as proof of an
    // exact match. The comparison is case-sensitive, and a subset tag is not removed first.
    if (!face || face->path.isEmpty() || face->postScriptName != postScriptName)
        return attributes;
    attributes.insert(kCTFontURLAttribute, QUrl::fromLocalFile(face->path));
    const int format = static_cast<int>(face->format);
    const bool otfFile = QFileInfo(face->path).suffix().toLower() == QLatin1String("otf");
    // Only the stored number changes for an ".otf" file. face->format stays PostScript, so the
    // printer-font search below still runs for it.
    attributes.insert(kCTFontFormatAttribute,
                      format == static_cast<int>(FontFormat::PostScript) && otfFile
                          ? static_cast<int>(FontFormat::OpenTypePostScript)
                          : format);
    if (face->format == FontFormat::PostScript) {
        const QString printerFont = printerFontFileFor(postScriptName, *face);
        if (!printerFont.isEmpty())
            attributes.insert(kNSCTOutlineFontFileURLAttribute, QUrl::fromLocalFile(printerFont));
    }
    return attributes;
}

QVariantMap VDFontFileAttributes(const QString &postScriptName, const FontRegistry &registry)
{
    return VDFontFileAttributesForFace(postScriptName, registry.preferredFace(postScriptName));
}

QVariantMap VDFontFileAttributes(const QString &postScriptName)
{
    return VDFontFileAttributes(postScriptName, *FontRegistry::shared());
}

QString VDFontFilePathForName(const QString &postScriptName, const FontRegistry &registry)
{
    return urlPath(VDFontFileAttributes(postScriptName, registry).value(kCTFontURLAttribute));
}

QString VDFontFilePathForName(const QString &postScriptName)
{
    return VDFontFilePathForName(postScriptName, *FontRegistry::shared());
}

QString VDOutlineFontFilePathForName(const QString &postScriptName, const FontRegistry &registry)
{
    return urlPath(VDFontFileAttributes(postScriptName, registry).value(kNSCTOutlineFontFileURLAttribute));
}

QString VDOutlineFontFilePathForName(const QString &postScriptName)
{
    return VDOutlineFontFilePathForName(postScriptName, *FontRegistry::shared());
}

QString VDFontFormatCodeForFormat(int storedFormat)
{
    // There is no default label, so a compiler can warn when a new enumerator is left out. Numbers
    // that match no case fall through to the null text.
    switch (static_cast<FontFormat>(storedFormat)) {
    case FontFormat::TrueType:
        return kVDFontFormatCodeTrueType;
    case FontFormat::PostScript:
        return kVDFontFormatCodeType1;
    case FontFormat::OpenTypePostScript:
        return kVDFontFormatCodeOpenTypePostScript;
    case FontFormat::OpenTypeTrueType:
        return kVDFontFormatCodeOpenType;
    case FontFormat::Unrecognized:
    case FontFormat::Bitmap:
        break;
    }
    return {};
}

QString VDFontFormatCodeForName(const QString &postScriptName, const FontRegistry &registry)
{
    const QVariant format = VDFontFileAttributes(postScriptName, registry).value(kCTFontFormatAttribute);
    // Validity is tested first because toInt() turns a missing value into 0, which would then be
    // looked up as if it were a stored format.
    return format.isValid() ? VDFontFormatCodeForFormat(format.toInt()) : QString();
}

QString VDFontFormatCodeForName(const QString &postScriptName)
{
    return VDFontFormatCodeForName(postScriptName, *FontRegistry::shared());
}

QString VDLocalizedFontFormatName(const QString &formatCode)
{
    // The format names have their own translation table, as they come with the font kit.
    const char *english = nullptr;
    // The macro only marks the text for the translation tools and leaves it in English;
    // translate() does the work below. Both must name the same context, or the translation isn't
    // found.
    if (formatCode == kVDFontFormatCodeTrueType)
        english = QT_TRANSLATE_NOOP("VDFontInfo", "True Type");
    else if (formatCode == kVDFontFormatCodeType1)
        english = QT_TRANSLATE_NOOP("VDFontInfo", "Type 1");
    else if (formatCode == kVDFontFormatCodeOpenTypePostScript)
        english = QT_TRANSLATE_NOOP("VDFontInfo", "OpenType (Type 1)");
    else if (formatCode == kVDFontFormatCodeOpenType)
        english = QT_TRANSLATE_NOOP("VDFontInfo", "OpenType");
    if (!english)
        return formatCode;
    return QCoreApplication::translate("VDFontInfo", english);
}

QString VDFontNameWithoutSubsetPrefix(const QString &fontName)
{
    // Eight is six tag characters, the "+" and one character of name, so "ABCDEF+" comes back
    // whole. The length test also has to come first to keep at(6) within the text.
    if (fontName.size() < 8 || fontName.at(6) != QLatin1Char('+'))
        return fontName;
    const QString tag = fontName.left(6);
    // Digits and signs have no upper case and pass too: "AB12CD+Arial" gives "Arial", while
    // "ABCDEf+Arial" stays as it is.
    if (tag.toUpper() != tag)
        return fontName;
    return fontName.mid(7);
}

QString VDOutlineFontFileName(const QString &postScriptName)
{
    // Works on whole code points, so a character outside the basic plane counts once and isn't cut
    // in half.
    const QList<uint> characters = VDFontNameWithoutSubsetPrefix(postScriptName).toUcs4();
    QList<char32_t> taken;
    int limit = 5;
    int count = 0;
    for (qsizetype i = 0; i < characters.size(); ++i) {
        const char32_t c = characters.at(i);
        // Skipped characters leave count and limit alone: after a hyphen, lower-case letters still
        // belong to the part before it.
        if (!QChar::isLetterOrNumber(c) && !QChar::isMark(c))
            continue;
        // A capital is taken whatever the count and starts a new part, of five characters at the
        // very start of the name and three elsewhere. "TimesNewRomanPS-BoldMT" gives Times, New,
        // Rom, P, S, Bol, M, T, joined as "TimesNewRomPSBolMT".
        if (QChar::isUpper(c) || QChar::isTitleCase(c)) {
            taken.append(c);
            limit = i == 0 ? 5 : 3;
            count = 1;
        } else if (count < limit) {
            taken.append(c);
            ++count;
        }
    }
    return QString::fromUcs4(taken.constData(), taken.size());
}

bool VDIsType1OutlineFile(const QString &fontFilePath)
{
    // Goes by the text after the last dot alone; the file is neither opened nor required to exist.
    const QString suffix = QFileInfo(fontFilePath).suffix().toLower();
    return suffix == QLatin1String("pfb") || suffix == QLatin1String("pfa") || suffix == QLatin1String("t1");
}

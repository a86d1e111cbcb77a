/*
 * Orders entries for sorting and produces the texts and subkinds shown for them. A comparison
 * first copies what its rule needs from each entry into a KSDocFileSortKey, then compares the two
 * copies, so a sort can build its keys ahead and skip the entries afterwards. Names are folded
 * before they are compared and settle the ties of the other rules. Subkind detection combines the
 * path's extension, the HFS type read from disk and the creator held by the entry, and the first
 * match wins.
 */
#include "model/KSDocFileFunctions.h"

#include "model/KSDocFile.h"
#include "platform/core/Localization.h"
#include "platform/core/Paths.h"
#include "platform/files/Files.h"
#include "platform/files/MacFile.h"

#include <algorithm>


namespace paths = kestora::platform::paths;
using kestora::platform::localizedString;

namespace {

int sign(qint64 a, qint64 b)
{
    return a < b ? -1 : (a > b ? 1 : 0);
}

// The file's HFS type in quoted form, read only when something exists at the path.
QString hfsTypeOfFile(const QString &path)
{
    // An empty path or a missing file gives a null text, which the type tests in
    // docSubTypeForDocFile treat as no match.
    if (path.isEmpty() || !kestora::platform::files::fileExists(path))
        return {};
    // Links are resolved first, so the type is that of the target file and not of the link.
    return kestora::platform::MacFile(paths::stringByResolvingSymlinksInPath(path)).typeText();
}

} // namespace

// Full case folding: upper-casing first brings in the mappings to several characters ("ß" to
// "SS", "ﬁ" to "FI") that per-character folding lacks; the result is composed again.
QString caseFoldedText(const QString &text)
{
    // Plain ASCII is composed already and folds to its lower case: most file names take this way.
    const bool ascii = std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; });
    if (ascii)
        return text.toLower();
    // "Straße" becomes "STRASSE" and then "strasse", the same as a folded "STRASSE"; an "e"
    // followed by a combining accent is composed first and so equals the single letter "é".
    return text.normalized(QString::NormalizationForm_C)
        .toUpper()
        .toLower()
        .toCaseFolded()
        .normalized(QString::NormalizationForm_C);
}

namespace {

// Both texts must be folded already. The comparison is by code unit, and its result, which may be
// any integer, is cut down to -1, 0 or 1.
int compareFolded(const QString &foldedA, const QString &foldedB)
{
    const int r = QString::compare(foldedA, foldedB, Qt::CaseSensitive);
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

} // namespace

int caseInsensitiveCompare(const QString &a, const QString &b)
{
    return compareFolded(caseFoldedText(a), caseFoldedText(b));
}

KSDocFileSortKey::Rule KSDocFileSortKey::ruleFor(const QString &sortKey)
{
    if (sortKey == SortByFileSize)
        return Rule::FileSize;
    if (sortKey == SortByStatus)
        return Rule::Status;
    if (sortKey == SortByDocType)
        return Rule::DocType;
    if (sortKey == SortByShouldCollect)
        return Rule::ShouldCollect;
    if (sortKey == SortByDateModified)
        return Rule::DateModified;
    // SortByName has no test of its own: it lands here together with empty and unlisted keys.
    return Rule::Name;
}

// Fills in the name and the fields that the rule compares; the others keep their defaults and must
// not be read under another rule.
KSDocFileSortKey KSDocFileSortKey::of(const KSDocFile &entry, Rule rule)
{
    KSDocFileSortKey key;
    key.rule = rule;
    key.isGroup = entry.isGroup();
    if (key.isGroup)
        return key; // ties with everything: nothing else is read
    // The name is taken under every rule, because compareDocFileSortKeys falls back to it on ties
    // and absent values.
    key.foldedName = entry.foldedName(&key.hasName);
    switch (rule) {
    case Rule::Name:
        break;
    case Rule::FileSize: {
        const QVariant size = entry.fileSize();
        // A present size of 0 still counts as a value; a null variant marks the size as absent.
        key.hasValue = !size.isNull();
        key.size = key.hasValue ? size.toULongLong() : 0;
        break;
    }
    case Rule::Status:
        key.level = entry.statusLevel();
        break;
    case Rule::DocType:
        key.level = entry.docType();
        key.subLevel = entry.docSubType();
        break;
    case Rule::ShouldCollect:
        key.level = entry.shouldCollect() ? 1 : 0;
        break;
    case Rule::DateModified: {
        const QVariant date = entry.dateModified();
        key.hasValue = !date.isNull();
        key.seconds = key.hasValue ? date.value<KSDate>().secondsSinceReferenceDate() : 0;
        break;
    }
    }
    return key;
}

namespace {

// An entry without a name goes before one with a name, and two without tie. An empty name that is
// present still counts as a name.
int compareNames(const KSDocFileSortKey &a, const KSDocFileSortKey &b)
{
    if (!a.hasName && !b.hasName)
        return 0;
    if (!b.hasName)
        return 1;
    if (!a.hasName)
        return -1;
    return compareFolded(a.foldedName, b.foldedName);
}

} // namespace

int compareDocFileSortKeys(const KSDocFileSortKey &a, const KSDocFileSortKey &b)
{
    if (a.isGroup || b.isGroup)
        return 0;
    int r = 0;
    // The rule is read from a alone, so both keys must have been made with the same one.
    switch (a.rule) {
    case KSDocFileSortKey::Rule::Name:
        return compareNames(a, b);
    case KSDocFileSortKey::Rule::FileSize:
        // Compared directly rather than through sign(), whose signed arguments could not hold the
        // upper half of the unsigned range. With one size absent r stays 0 and the names decide.
        if (a.hasValue && b.hasValue)
            r = b.size < a.size ? -1 : (b.size > a.size ? 1 : 0);
        break;
    case KSDocFileSortKey::Rule::Status:
    case KSDocFileSortKey::Rule::ShouldCollect:
        // The swapped arguments put the higher level first: with 33 in a and 0 in b, sign(0, 33)
        // is -1 and a goes ahead.
        r = sign(b.level, a.level);
        break;
    case KSDocFileSortKey::Rule::DocType:
        // Not swapped, so smaller codes go first and an unknown kind (-1) precedes documents (1).
        r = sign(a.level, b.level);
        if (r == 0)
            r = sign(a.subLevel, b.subLevel);
        break;
    case KSDocFileSortKey::Rule::DateModified:
        if (a.hasValue && b.hasValue)
            r = KSDate::compare(KSDate(b.seconds), KSDate(a.seconds));
        break;
    }
    return r != 0 ? r : compareNames(a, b);
}

int compareDocFiles(const KSDocFile &a, const KSDocFile &b, const QString &sortKey)
{
    const KSDocFileSortKey::Rule rule = KSDocFileSortKey::ruleFor(sortKey);
    return compareDocFileSortKeys(KSDocFileSortKey::of(a, rule), KSDocFileSortKey::of(b, rule));
}

QString localizedDocTypeName(int32_t docType)
{
    switch (docType) {
    case KSDocTypeDocument:
        return localizedString("Document");
    case KSDocTypeImage:
        return localizedString("Image");
    case KSDocTypeFont:
        return localizedString("Font");
    case KSDocTypeUnknown:
        return localizedString("Unknown");
    default:
        return QStringLiteral("");
    }
}

namespace {

// The tables are indexed by subkind minus one, so their order must follow the constants: image
// subkind 4 reads images[3], "Photoshop". The range tests keep unlisted codes from collection
// files out of the tables and give null for them.
const char *subTypeWord(int32_t docType, int32_t docSubType)
{
    static const char *const documents[] = {"Illustrator", "InDesign", "QuarkXPress", "PDF", "EPS"};
    static const char *const images[] = {"EPS", "TIFF", "JPEG", "Photoshop", "PDF"};
    static const char *const fonts[] = {"TrueType", "Type 1", "OpenType"};
    if (docSubType == KSDocSubTypeUnknown)
        return "Unknown";
    switch (docType) {
    case KSDocTypeDocument:
        return docSubType >= 1 && docSubType <= 5 ? documents[docSubType - 1] : nullptr;
    case KSDocTypeImage:
        return docSubType >= 1 && docSubType <= 5 ? images[docSubType - 1] : nullptr;
    case KSDocTypeFont:
        return docSubType >= 1 && docSubType <= 3 ? fonts[docSubType - 1] : nullptr;
    default:
        return nullptr;
    }
}

} // namespace

QString localizedDocSubTypeName(int32_t docType, int32_t docSubType)
{
    // Tested before the subkind, since an unknown subkind would otherwise give "Unknown Unknown".
    if (docType == KSDocTypeUnknown)
        return localizedString("Unknown");
    if (docType == KSDocTypeGroup)
        return QStringLiteral("");
    const QString typeName = localizedDocTypeName(docType);
    if (docSubType == KSDocSubTypeNone)
        return typeName;
    // The codes 16 and 17 lie outside the fonts table and have complete names of their own;
    // without these two tests both would read just "Font".
    if (docType == KSDocTypeFont && docSubType == KSDocSubTypeFontFile)
        return localizedString("Font File");
    if (docType == KSDocTypeFont && docSubType == KSDocSubTypePrinterFontFile)
        return localizedString("Printer Font File");
    const char *word = subTypeWord(docType, docSubType);
    const QString subTypeName = word ? localizedString(word) : QString();
    // An unlisted subkind falls back to the kind alone: document subkind 9 reads "Document".
    if (subTypeName.isEmpty())
        return typeName;
    return subTypeName + u' ' + typeName;
}

// Each test accepts either the extension or the HFS type, so the order of the tests decides when
// the two disagree: an image named "a.jpg" with type 'EPSF' is an EPS image, because EPS is tested
// before JPEG.
int32_t docSubTypeForDocFile(const KSDocFile &docFile)
{
    const int32_t kind = docFile.docType();
    if (kind != KSDocTypeDocument && kind != KSDocTypeImage)
        return KSDocSubTypeUnknown;

    const QString path = docFile.path();
    const QString e = path.isNull() ? QString() : paths::pathExtension(path).toLower();
    // Reads the disk, so it is done once here and the result is shared by the tests below.
    const QString t = hfsTypeOfFile(path);
    auto ext = [&](const char *x) { return !e.isEmpty() && e == QLatin1String(x); };
    // The quotes belong to the compared text, and so does the padding blank in 'PDF '.
    auto code = [&](const char *x) { return !t.isEmpty() && t == QLatin1String(x); };

    if (kind == KSDocTypeImage) {
        if (ext("eps") || code("'EPSF'"))
            return KSDocSubTypeEPSImage;
        if (ext("pdf") || code("'PDF '"))
            return KSDocSubTypePDFImage;
        if (ext("tif") || ext("tiff") || code("'TIFF'"))
            return KSDocSubTypeTIFFImage;
        if (ext("jpg") || ext("jpeg") || code("'JPEG'"))
            return KSDocSubTypeJPEGImage;
        if (ext("psd") || code("'8BPS'"))
            return KSDocSubTypePhotoshopImage;
        return KSDocSubTypeUnknown;
    }

    if (ext("ai"))
        return KSDocSubTypeIllustratorDocument;
    const QString creator = docFile.fileHFSCreator();
    // Must come before the PDF and EPS tests: a document with this creator and type 'PDF ' would
    // otherwise be taken for a plain PDF, even when its name ends in ".pdf".
    if (creator == QLatin1String("'ART5'") && (code("'PDF '") || code("'TEXT'") || code("'EPSF'")))
        return KSDocSubTypeIllustratorDocument;
    if (ext("pdf") || code("'PDF '"))
        return KSDocSubTypePDFDocument;
    if (ext("eps") || code("'EPSF'"))
        return KSDocSubTypeEPSDocument;
    if (ext("indd") || code("'InDd'"))
        return KSDocSubTypeInDesignDocument;
    if (ext("qxd") || code("'XDOC'"))
        return KSDocSubTypeQuarkXPressDocument;
    return KSDocSubTypeUnknown;
}

namespace {

// The quotient in single precision, as whole part plus scaled remainder.
float scaledSize(quint64 bytes, int shift)
{
    // For 1,572,864 bytes and a shift of 20 the whole part is 1 and the rest 524,288, which gives
    // 1.5.
    const quint64 whole = bytes >> shift;
    const quint64 rest = bytes & ((quint64(1) << shift) - 1);
    return float(whole) + float(rest) * (1.0f / float(quint64(1) << shift));
}

// Independent of the C locale, which a Qt application takes from the environment.
QString formatOneDecimal(float value, const char *unit)
{
    return QString::number(double(value), 'f', 1) + u' ' + QLatin1String(unit);
}

} // namespace

QString fileSizeString(quint64 bytes)
{
    // Each limit is about nine tenths of the next unit: 943,717 bytes give "921 KB" and 943,718
    // give "0.9 MB". Kilobytes are cut off, not rounded, so 1,023 bytes read "0 KB".
    if (bytes < 943718)
        return QString::number(bytes / 1024) + QStringLiteral(" KB");
    if (bytes < 966367641)
        return formatOneDecimal(scaledSize(bytes, 20), "MB");
    return formatOneDecimal(scaledSize(bytes, 30), "GB");
}

/*
 * Decides which two subfolder names a collect uses and what happens to a name the user types.
 * Stored names come back raw, so validity, cleaning and the collision test are applied when the
 * pair is resolved or an edit is judged. Cleaning builds on the validity check, and both the
 * verdict and the store action build on the two.
 */
#include "document/CollectionFolderNames.h"

#include "platform/core/Defaults.h"
#include "platform/core/Localization.h"

using kestora::platform::Defaults;
using kestora::platform::localizedString;

namespace {

// A name longer than this many bytes can't be a file name on the usual file systems.
constexpr int MaxNameBytes = 255;

bool isLineBreak(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x000A && u <= 0x000D) || u == 0x0085;
}

// A stored name of blanks alone isn't empty, so it is returned as it is and falls away only when
// cleaned.
QString storedNameOr(const Defaults &defaults, const QString &key, const QString &fallback)
{
    const QString stored = defaults.stringForKey(key);
    return stored.isEmpty() ? fallback : stored;
}

// The name a field stands for while it is empty: its folder's default.
QString effectiveName(const QString &cleaned, const QString &defaultName)
{
    return cleaned.isEmpty() ? defaultName : cleaned;
}

} // namespace

bool IsValidFolderName(const QString &name)
{
    if (name.isNull())
        return true;
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return true;
    // Tested after trimming, so " .art" is refused just like ".art".
    if (trimmed.startsWith(u'.'))
        return false;
    for (const QChar c : trimmed) {
        if (c == u'/' || c == u':' || c == QChar(0) || isLineBreak(c))
            return false;
    }
    // The limit counts UTF-8 bytes, not characters: 128 times "é" is 256 bytes and is refused.
    return trimmed.toUtf8().size() <= MaxNameBytes;
}

// Null covers both an empty name and an invalid one. A caller that must tell them apart has to ask
// IsValidFolderName first.
QString CleanedFolderName(const QString &name)
{
    if (name.isNull())
        return {};
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty() || !IsValidFolderName(trimmed))
        return {};
    return trimmed;
}

QString CollectionFontsFolderName(const Defaults &defaults)
{
    return storedNameOr(defaults, KSCustomFontsFolderNameKey, KSDefaultFontsFolderName);
}

QString CollectionImagesFolderName(const Defaults &defaults)
{
    return storedNameOr(defaults, KSCustomImagesFolderNameKey, KSDefaultImagesFolderName);
}

QString CollectionFontsFolderName()
{
    return CollectionFontsFolderName(Defaults::standard());
}

QString CollectionImagesFolderName()
{
    return CollectionImagesFolderName(Defaults::standard());
}

bool folderNamesCollide(const QString &a, const QString &b)
{
    // Composing first makes "é" equal to "e" followed by a combining accent; case folding then
    // makes "Art" equal to "ART".
    const auto folded = [](const QString &s) { return s.normalized(QString::NormalizationForm_C).toCaseFolded(); };
    return folded(a) == folded(b);
}

KSCollectionFolderNames resolvedCollectionFolderNames(const QString &fontsName, const QString &imagesName)
{
    const KSCollectionFolderNames fallback{localizedString("Fonts"), localizedString("Images")};
    const QString fonts = CleanedFolderName(fontsName);
    const QString images = CleanedFolderName(imagesName);
    // Neither of two colliding names is kept: "Art" and "art" give the localized pair, not one
    // custom name and one default.
    if (!fonts.isEmpty() && !images.isEmpty() && folderNamesCollide(fonts, images))
        return fallback;
    KSCollectionFolderNames names{fonts.isEmpty() ? fallback.fonts : fonts,
                                  images.isEmpty() ? fallback.images : images};
    // A fallback can meet the other, custom name ("Fonts" stored for the images folder while the
    // fonts name is unusable): one folder for both would make same-named files collide.
    if (folderNamesCollide(names.fonts, names.images))
        return fallback;
    return names;
}

KSCollectionFolderNames resolvedCollectionFolderNames(const Defaults &defaults)
{
    return resolvedCollectionFolderNames(CollectionFontsFolderName(defaults), CollectionImagesFolderName(defaults));
}

KSFolderNameEditVerdict folderNameEditVerdict(const QString &text, const QString &otherEffectiveName,
                                              const QString &ownDefaultName)
{
    // Must precede the cleaning, which would turn an invalid text into null and let it pass as the
    // field's default name.
    if (!IsValidFolderName(text))
        return KSFolderNameEditVerdict::RefuseInvalid;
    const QString own = effectiveName(CleanedFolderName(text), ownDefaultName);
    const QString other = CleanedFolderName(otherEffectiveName);
    // An unusable name of the other folder cleans to null and blocks nothing here.
    if (!other.isEmpty() && folderNamesCollide(own, other))
        return KSFolderNameEditVerdict::RefuseDuplicate;
    return KSFolderNameEditVerdict::Accept;
}

KSFolderNameStoreAction folderNameStoreAction(const QString &text)
{
    // The default action is Nothing, so an invalid text leaves the stored name untouched.
    if (!IsValidFolderName(text))
        return {};
    const QString cleaned = CleanedFolderName(text);
    // Removing the key, not storing an empty text, puts the field back on its default name.
    if (cleaned.isEmpty())
        return {KSFolderNameStoreAction::Remove, {}};
    return {KSFolderNameStoreAction::Store, cleaned};
}

QString invalidFolderNameTitle()
{
    return localizedString("Invalid Folder Name");
}

QString invalidFolderNameMessage()
{
    // The English text is also the lookup key, so a change of wording here must be made in the
    // string table too.
    return localizedString("Your folder name must be not contain any carriage returns or the characters \":\" or \"/\".");
}

QString duplicateFolderNameTitle()
{
    return localizedString("Duplicate Folder Name");
}

QString duplicateFolderNameMessage()
{
    return localizedString("Your custom fonts folder and images folder must have unique names");
}

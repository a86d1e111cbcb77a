#pragma once

// The names of the two subfolders of a collected folder: what the user may type as a custom name,
// how a typed name is cleaned, the names stored in the defaults, and the pair a collect uses.
// Headless and stateless: every function may be called from any thread (the collect worker reads
// the names while it runs).
//
// A null QString stands for "no name" throughout.

#include <QString>

namespace kestora::platform {
class Defaults;
}

// The defaults keys of the custom names (not registered: absent until the user sets them).
inline const QString KSCustomFontsFolderNameKey = QStringLiteral("Custom Name of Fonts Folder");
inline const QString KSCustomImagesFolderNameKey = QStringLiteral("Custom Name of Images Folder");

// The names used while no custom name is stored (not localized).
inline const QString KSDefaultFontsFolderName = QStringLiteral("Fonts");
inline const QString KSDefaultImagesFolderName = QStringLiteral("Images");

// --- Checking and cleaning a typed name ---------------------------------------------------------

// Whether a custom name may be used, judged on the name with white space and line breaks trimmed
// from both ends: no name and an empty name are valid; a leading ".", a "/" or ":", a line break
// (U+000A to U+000D, U+0085) or a NUL inside, or more than 255 bytes of UTF-8 make it invalid.
// A tab inside is fine.
bool IsValidFolderName(const QString &name);

// The trimmed name; null when it is empty or not valid.
QString CleanedFolderName(const QString &name);

// --- The stored names ---------------------------------------------------------------------------

// The stored custom name as it is stored (neither trimmed nor checked), or "Fonts" / "Images"
// when nothing or an empty text is stored.
QString CollectionFontsFolderName(const kestora::platform::Defaults &defaults);
QString CollectionImagesFolderName(const kestora::platform::Defaults &defaults);
// The same with the application's standard defaults.
QString CollectionFontsFolderName();
QString CollectionImagesFolderName();

// --- The names a collect uses --------------------------------------------------------------------

struct KSCollectionFolderNames {
    QString fonts;
    QString images;
    bool operator==(const KSCollectionFolderNames &) const = default;
};

// The two folder names a collect creates, from the two stored names (as the functions above answer
// them). Each is used cleaned; one that is not valid becomes the localized "Fonts" or "Images".
// Two names that are equal without regard to case (collected folders often land on volumes that
// ignore case) both fall back to the localized defaults, also when a fallback made them equal.
KSCollectionFolderNames resolvedCollectionFolderNames(const QString &fontsName, const QString &imagesName);
KSCollectionFolderNames resolvedCollectionFolderNames(const kestora::platform::Defaults &defaults);

// Whether two folder names name the same folder on a volume that ignores case (canonical
// equivalents and case variants are equal).
bool folderNamesCollide(const QString &a, const QString &b);

// --- The Processing pane's decisions on a name field ------------------------------------------

// Whether editing a name field may end with the text.
enum class KSFolderNameEditVerdict {
    Accept,
    RefuseInvalid,   // "Invalid Folder Name"
    RefuseDuplicate, // "Duplicate Folder Name"
};

// otherEffectiveName: the other folder's name as CollectionFontsFolderName /
// CollectionImagesFolderName answers it. A text that is not valid is refused; so is one whose
// cleaned form collides (case folded) with the other folder's cleaned name, and so is an empty
// text while the other folder's name collides with this field's own default name (clearing the
// field would make both folders one).
KSFolderNameEditVerdict folderNameEditVerdict(const QString &text, const QString &otherEffectiveName,
                                              const QString &ownDefaultName);

// What the field's action does with the defaults.
struct KSFolderNameStoreAction {
    enum Kind { Nothing, Remove, Store };
    Kind kind = Nothing;
    QString value; // for Store: the cleaned name
};
KSFolderNameStoreAction folderNameStoreAction(const QString &text);

// The alert texts of the two refusals (looked up in the string table).
QString invalidFolderNameTitle();
QString invalidFolderNameMessage();
QString duplicateFolderNameTitle();
QString duplicateFolderNameMessage();

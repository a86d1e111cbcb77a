/*
 * Checks how the names of a collection's fonts folder and images folder are judged, stored and
 * read back, mostly through tables of cases. A typed name is first cleaned and validated by
 * itself, then weighed against the other folder's name, and the outcome decides whether it is
 * stored, removed or ignored. The stored names come back unchanged, even unusable ones, so the
 * final step cleans both again and settles on two names that differ. The tests with stored names
 * share a fixture with a defaults file in a temporary folder; the others work on plain strings.
 */
#include "document/CollectionFolderNames.h"

#include "platform/core/Defaults.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <ostream>

using kestora::platform::Defaults;

namespace {

// Validity and cleaned name are two separate answers. A blank name is valid and still cleans to
// nil, so nil alone does not mean that a name was refused.
struct ValidityCase {
    const char *label;
    QString input;
    bool valid;
    QString cleaned; // null: nil
};

// Googletest finds this by the type of its argument and prints the label when a case fails. It has
// to stay in the namespace of the struct to be found.
void PrintTo(const ValidityCase &c, std::ostream *os)
{
    *os << c.label;
}

class FolderNameValidity : public ::testing::TestWithParam<ValidityCase> {};

TEST_P(FolderNameValidity, ChecksAndCleans)
{
    const ValidityCase &c = GetParam();
    EXPECT_EQ(IsValidFolderName(c.input), c.valid);
    const QString cleaned = CleanedFolderName(c.input);
    // Checked apart from the comparison below, because QString treats a null and an empty string
    // as equal. Without it an empty result would pass for nil.
    EXPECT_EQ(cleaned.isNull(), c.cleaned.isNull());
    EXPECT_EQ(cleaned, c.cleaned);
}

// A default-constructed QString is null, unlike the empty literal that the second case of the
// table uses.
const QString Nil;

// The blanks at the ends go first, then the rest is checked: the line break in "\tName\n" does no
// harm, while " .x" is refused for the dot that ends up in front. Inside a name a tab may stay,
// but line breaks, NUL, slash and colon may not. The limit is 255 bytes in UTF-8, not characters:
// 255 times x just fits, whereas 128 times é at two bytes each makes 256 and is refused. The
// labels become part of the test names, so they must be unique and consist of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, FolderNameValidity,
    ::testing::Values(ValidityCase{"nil", Nil, true, Nil}, ValidityCase{"empty", QStringLiteral(""), true, Nil},
                      ValidityCase{"blanks", QStringLiteral("   "), true, Nil},
                      ValidityCase{"trimmedBreaks", QStringLiteral("\tName\n"), true, QStringLiteral("Name")},
                      ValidityCase{"trimmedBlanks", QStringLiteral(" Fonts "), true, QStringLiteral("Fonts")},
                      ValidityCase{"noBreakSpaceTrimmed", QStringLiteral("\u00A0Art\u00A0"), true, QStringLiteral("Art")},
                      ValidityCase{"leadingDot", QStringLiteral(".x"), false, Nil},
                      ValidityCase{"leadingDotAfterBlank", QStringLiteral(" .x"), false, Nil},
                      ValidityCase{"innerDotFine", QStringLiteral("a.x"), true, QStringLiteral("a.x")},
                      ValidityCase{"slash", QStringLiteral("a/b"), false, Nil},
                      ValidityCase{"colon", QStringLiteral("a:b"), false, Nil},
                      ValidityCase{"lineFeed", QStringLiteral("a\nb"), false, Nil},
                      ValidityCase{"verticalTab", QStringLiteral("a\vb"), false, Nil},
                      ValidityCase{"formFeed", QStringLiteral("a\fb"), false, Nil},
                      ValidityCase{"carriageReturn", QStringLiteral("a\rb"), false, Nil},
                      ValidityCase{"nextLine", QStringLiteral("a\u0085b"), false, Nil},
                      ValidityCase{"nul", QString::fromUtf16(u"a\0b", 3), false, Nil},
                      ValidityCase{"tabInside", QStringLiteral("a\tb"), true, QStringLiteral("a\tb")},
                      ValidityCase{"255Bytes", QString(255, u'x'), true, QString(255, u'x')},
                      ValidityCase{"256Bytes", QString(256, u'x'), false, Nil},
                      ValidityCase{"multiByteOver", QString(128, QChar(0x00E9)), false, Nil}),
    [](const ::testing::TestParamInfo<ValidityCase> &p) { return std::string(p.param.label); });

class StoredFolderNames : public kestora::test::TempDirTest {
protected:
    // Each test begins with no names stored, as the file lies in its own temporary folder.
    Defaults defaults{path(QStringLiteral("defaults.ini"))};
};

// The two readers replace a name only if it is absent or empty. They neither trim nor validate.
TEST_F(StoredFolderNames, AbsentOrEmptyGiveTheDefaultsAndStoredNamesComeBackAsStored)
{
    EXPECT_EQ(CollectionFontsFolderName(defaults), QStringLiteral("Fonts"));
    EXPECT_EQ(CollectionImagesFolderName(defaults), QStringLiteral("Images"));
    // An empty stored name counts the same as an absent one and gives the default.
    defaults.setValue(KSCustomFontsFolderNameKey, QStringLiteral(""));
    defaults.setValue(KSCustomImagesFolderNameKey, QStringLiteral(""));
    EXPECT_EQ(CollectionFontsFolderName(defaults), QStringLiteral("Fonts"));
    EXPECT_EQ(CollectionImagesFolderName(defaults), QStringLiteral("Images"));
    // Blanks around a name and a leading dot both come back as stored. Code that creates folders
    // has to go through resolvedCollectionFolderNames, which does the cleaning.
    defaults.setValue(KSCustomFontsFolderNameKey, QStringLiteral(" X "));
    defaults.setValue(KSCustomImagesFolderNameKey, QStringLiteral(".bad"));
    EXPECT_EQ(CollectionFontsFolderName(defaults), QStringLiteral(" X "));
    EXPECT_EQ(CollectionImagesFolderName(defaults), QStringLiteral(".bad"));
}

// The two names as stored and the pair that results. Both results are listed, because one unusable
// name can change the other folder's name as well.
struct ResolveCase {
    const char *label;
    QString fonts;
    QString images;
    QString expectedFonts;
    QString expectedImages;
};

void PrintTo(const ResolveCase &c, std::ostream *os)
{
    *os << c.label;
}

class CollectFolderNames : public ::testing::TestWithParam<ResolveCase> {};

// Each name is cleaned by itself and falls back to its own default if nothing usable is left. If
// the two then collide, both are given up for the defaults.
TEST_P(CollectFolderNames, Resolve)
{
    const ResolveCase &c = GetParam();
    const KSCollectionFolderNames names = resolvedCollectionFolderNames(c.fonts, c.images);
    EXPECT_EQ(names.fonts, c.expectedFonts);
    EXPECT_EQ(names.images, c.expectedImages);
}

// " Assets" and "Assets " are equal once trimmed, and "Assets" and "assets" once case is ignored,
// so these pairs become Fonts and Images. An unusable name alone costs only its own folder: ".x"
// with "Art" gives Fonts and Art. In fallbackMeetsOther, ".x" turns into Fonts, which equals
// "fonts" without regard to case, so the images name is replaced too. Swapped names stay as they
// are, as they differ from each other.
INSTANTIATE_TEST_SUITE_P(
    Table, CollectFolderNames,
    ::testing::Values(
        ResolveCase{"defaults", QStringLiteral("Fonts"), QStringLiteral("Images"), QStringLiteral("Fonts"), QStringLiteral("Images")},
        ResolveCase{"custom", QStringLiteral("Type"), QStringLiteral("Art"), QStringLiteral("Type"), QStringLiteral("Art")},
        ResolveCase{"bothAssets", QStringLiteral("Assets"), QStringLiteral("Assets"), QStringLiteral("Fonts"), QStringLiteral("Images")},
        ResolveCase{"equalButCase", QStringLiteral("Assets"), QStringLiteral("assets"), QStringLiteral("Fonts"), QStringLiteral("Images")},
        ResolveCase{"equalAfterTrim", QStringLiteral(" Assets"), QStringLiteral("Assets "), QStringLiteral("Fonts"), QStringLiteral("Images")},
        ResolveCase{"fontsDot", QStringLiteral(".x"), QStringLiteral("Art"), QStringLiteral("Fonts"), QStringLiteral("Art")},
        ResolveCase{"imagesSlash", QStringLiteral("Type"), QStringLiteral("a/b"), QStringLiteral("Type"), QStringLiteral("Images")},
        ResolveCase{"storedBlanksTrimmed", QStringLiteral(" Type "), QStringLiteral("Images"), QStringLiteral("Type"), QStringLiteral("Images")},
        // The fallback for the unusable fonts name meets the images name: both start over.
        ResolveCase{"fallbackMeetsOther", QStringLiteral(".x"), QStringLiteral("fonts"), QStringLiteral("Fonts"), QStringLiteral("Images")},
        ResolveCase{"swapped", QStringLiteral("Images"), QStringLiteral("Fonts"), QStringLiteral("Images"), QStringLiteral("Fonts")}),
    [](const ::testing::TestParamInfo<ResolveCase> &p) { return std::string(p.param.label); });

// The overload that takes the defaults reads both names and follows the same rules: first with
// nothing stored, then with Type and TYPE, which differ only in case and so give way to the
// default pair.
TEST_F(StoredFolderNames, ResolveReadsTheStoredNames)
{
    EXPECT_EQ(resolvedCollectionFolderNames(defaults), (KSCollectionFolderNames{QStringLiteral("Fonts"), QStringLiteral("Images")}));
    defaults.setValue(KSCustomFontsFolderNameKey, QStringLiteral("Type"));
    defaults.setValue(KSCustomImagesFolderNameKey, QStringLiteral("TYPE"));
    EXPECT_EQ(resolvedCollectionFolderNames(defaults), (KSCollectionFolderNames{QStringLiteral("Fonts"), QStringLiteral("Images")}));
}

// --- The Processing pane's field decisions -------------------------------------------------------

struct EditCase {
    // What is typed into one field, seen against the other folder. The same function serves both
    // fields; which one is meant shows only in the default that is passed.
    const char *label;
    QString text;
    QString otherEffective; // the other folder's name as its function answers it
    // The name that a blank text stands for, and which is then compared with the other folder's.
    QString ownDefault;
    KSFolderNameEditVerdict verdict;
};

void PrintTo(const EditCase &c, std::ostream *os)
{
    *os << c.label;
}

class FolderNameEditing : public ::testing::TestWithParam<EditCase> {};

// The verdict depends on the three strings alone and reads no defaults, so the caller has to pass
// the other folder's effective name and not the raw stored value, which may be absent.
TEST_P(FolderNameEditing, Verdict)
{
    const EditCase &c = GetParam();
    EXPECT_EQ(folderNameEditVerdict(c.text, c.otherEffective, c.ownDefault), c.verdict);
}

using V = KSFolderNameEditVerdict;
// Validity comes first: ".Images" is refused as invalid although it also equals the other name.
// After that the text is trimmed, a blank one is replaced by the field's own default, and the
// result is compared without regard to case. So "  " in the fonts field stands for Fonts and is
// accepted beside Images, while an empty images field stands for Images and is refused when the
// fonts folder is called "IMAGES". In the last case the other name is itself invalid, which does
// not keep "x" from being accepted.
INSTANTIATE_TEST_SUITE_P(
    Table, FolderNameEditing,
    ::testing::Values(
        EditCase{"plain", QStringLiteral("Type"), QStringLiteral("Images"), QStringLiteral("Fonts"), V::Accept},
        EditCase{"invalid", QStringLiteral("a:b"), QStringLiteral("Images"), QStringLiteral("Fonts"), V::RefuseInvalid},
        EditCase{"invalidBeforeDuplicate", QStringLiteral(".Images"), QStringLiteral(".Images"), QStringLiteral("Fonts"), V::RefuseInvalid},
        EditCase{"duplicateOfDefault", QStringLiteral("Images"), QStringLiteral("Images"), QStringLiteral("Fonts"), V::RefuseDuplicate},
        EditCase{"duplicateFoldsCase", QStringLiteral("images"), QStringLiteral("Images"), QStringLiteral("Fonts"), V::RefuseDuplicate},
        EditCase{"duplicateAfterTrim", QStringLiteral(" Art "), QStringLiteral("Art"), QStringLiteral("Images"), V::RefuseDuplicate},
        EditCase{"blankIsOwnDefault", QStringLiteral("  "), QStringLiteral("Images"), QStringLiteral("Fonts"), V::Accept},
        // Clearing the images field while the fonts folder is called "Images" would make both one.
        EditCase{"clearingIntoDuplicate", QStringLiteral(""), QStringLiteral("Images"), QStringLiteral("Images"), V::RefuseDuplicate},
        EditCase{"clearingIntoDuplicateCase", QStringLiteral(""), QStringLiteral("IMAGES"), QStringLiteral("Images"), V::RefuseDuplicate},
        EditCase{"otherStoredInvalid", QStringLiteral("x"), QStringLiteral("x/"), QStringLiteral("Fonts"), V::Accept}),
    [](const ::testing::TestParamInfo<EditCase> &p) { return std::string(p.param.label); });

// The bypass: images "X", fonts "Images", then clearing the images field. The clearing is refused,
// and even with the names stored behind the pane's back the collect keeps two folders.
TEST_F(StoredFolderNames, ClearingBypassIsRefusedAndTheCollectStillSeparatesTheFolders)
{
    defaults.setValue(KSCustomImagesFolderNameKey, QStringLiteral("X"));
    // At this point "Images" is free for the fonts folder, since the images folder is called X.
    ASSERT_EQ(folderNameEditVerdict(QStringLiteral("Images"), CollectionImagesFolderName(defaults), KSDefaultFontsFolderName),
              V::Accept);
    defaults.setValue(KSCustomFontsFolderNameKey, QStringLiteral("Images"));
    // The empty text stands for the default Images, which the fonts folder has taken by now.
    EXPECT_EQ(folderNameEditVerdict(QStringLiteral(""), CollectionFontsFolderName(defaults), KSDefaultImagesFolderName),
              V::RefuseDuplicate);

    // Brings about what the verdict has just refused. With the key gone the images name reads as
    // Images again, the same as the stored fonts name.
    defaults.remove(KSCustomImagesFolderNameKey);
    const KSCollectionFolderNames names = resolvedCollectionFolderNames(defaults);
    // States the rule that matters, two separate folders, whatever names are chosen; the next line
    // then pins the names down.
    EXPECT_FALSE(folderNamesCollide(names.fonts, names.images));
    EXPECT_EQ(names, (KSCollectionFolderNames{QStringLiteral("Fonts"), QStringLiteral("Images")}));
}

// Turns the text of a field into one of three actions. Removing and doing nothing have to stay
// apart: a blank text gives the folder its default back, an invalid one must leave the stored name
// as it was.
TEST(FolderNameStore, StoresTheCleanedNameRemovesABlankOneAndIgnoresAnInvalidOne)
{
    const KSFolderNameStoreAction stored = folderNameStoreAction(QStringLiteral("  Type\n"));
    EXPECT_EQ(stored.kind, KSFolderNameStoreAction::Store);
    // The cleaned name is what gets stored, without the blanks in front and the line break at the
    // end.
    EXPECT_EQ(stored.value, QStringLiteral("Type"));
    // Blanks only and no text at all are treated alike. With the value removed, the reader answers
    // with the default.
    EXPECT_EQ(folderNameStoreAction(QStringLiteral(" ")).kind, KSFolderNameStoreAction::Remove);
    EXPECT_EQ(folderNameStoreAction(QStringLiteral("")).kind, KSFolderNameStoreAction::Remove);
    EXPECT_EQ(folderNameStoreAction(QStringLiteral("a/b")).kind, KSFolderNameStoreAction::Nothing);
}

// The texts are compared character by character, so a change of wording has to be made here as
// well.
TEST(FolderNameAlerts, TextsAsWritten)
{
    EXPECT_EQ(invalidFolderNameTitle(), QStringLiteral("Invalid Folder Name"));
    EXPECT_EQ(invalidFolderNameMessage(),
              QStringLiteral("Your folder name must be not contain any carriage returns or the characters \":\" or \"/\"."));
    EXPECT_EQ(duplicateFolderNameTitle(), QStringLiteral("Duplicate Folder Name"));
    EXPECT_EQ(duplicateFolderNameMessage(), QStringLiteral("Your custom fonts folder and images folder must have unique names"));
}

} // namespace

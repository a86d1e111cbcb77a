/*
 * Checks how a set of document types is built from property-list data and how a file is then
 * matched to one of them. The plist tests feed the bundle's own dictionary or hand-made lists to
 * fromPropertyList and read back names, roles, extensions and panel filters. The parameterized
 * cases write a file, plant a type code and ask typeForFile, which goes by the header first, then
 * the extension, then the code. Lookups return pointers, so the set they came from has to outlive
 * them.
 */
#include "tests/support/TestSupport.h"
#include "tests/platform/ui/UiTestSupport.h"

#include "platform/core/Bundle.h"
#include "platform/ui/DocumentTypes.h"

#include <cctype>
#include <ostream>
#include <string>

using namespace kestora;
using platform::DocumentTypes;

namespace {

// The explicit length is 2 lead bytes + 11 letters + 6 more = 19. After 81 the pair reads E8 03
// here and 03 E8 in the next constant, and the word itself is spelled differently too, so both
// spellings have to be recognised.
const QByteArray kLittleEndianHeader("\x04\x0bstreamtyped\x81\xe8\x03\x84\x01@", 19);
const QByteArray kBigEndianHeader("\x04\x0btypedstream\x81\x03\xe8\x84\x01@", 19);

TEST(DocumentTypesFromInfoPlist, ReadsTheApplicationsDeclaredTypes)
{
    const QVariant declared = platform::Bundle::main().objectForInfoDictionaryKey(QStringLiteral("CFBundleDocumentTypes"));
    const DocumentTypes types = DocumentTypes::fromPropertyList(declared);
    ASSERT_EQ(types.all().size(), 2u);

    const platform::DocumentType *collection = types.type(QStringLiteral("DocumentType"));
    ASSERT_NE(collection, nullptr);
    EXPECT_TRUE(collection->isWritable());
    EXPECT_EQ(collection->defaultExtension(), QStringLiteral("kestora"));
    EXPECT_EQ(collection->mimeTypes, QStringList{QStringLiteral("application/x-kestora-collection")});

    const platform::DocumentType *illustrator = types.type(QStringLiteral("IllustratorType"));
    ASSERT_NE(illustrator, nullptr);
    EXPECT_EQ(illustrator->role, platform::DocumentType::Role::Viewer);
    EXPECT_FALSE(illustrator->isWritable());
    // Both spellings are declared because extensions match by exact case: art.Ai fits neither and
    // stays untyped in the cases below.
    EXPECT_EQ(illustrator->extensions, (QStringList{QStringLiteral("ai"), QStringLiteral("AI")}));
    EXPECT_EQ(illustrator->osTypes, QStringList{QStringLiteral("ART5")});

    EXPECT_EQ(types.defaultWritableType(), collection);
    EXPECT_EQ(types.archiveType(), collection);
}

TEST(DocumentTypesFromInfoPlist, PanelsNameTheTypesByTheirDeclaredDescriptions)
{
    const platform::Bundle &bundle = platform::Bundle::main();
    const DocumentTypes types = DocumentTypes::fromPropertyList(
        bundle.objectForInfoDictionaryKey(QStringLiteral("CFBundleDocumentTypes")),
        bundle.objectForInfoDictionaryKey(QStringLiteral("UTExportedTypeDeclarations")),
        bundle.objectForInfoDictionaryKey(QStringLiteral("UTImportedTypeDeclarations")));
    const platform::DocumentType *collection = types.type(QStringLiteral("DocumentType"));
    ASSERT_NE(collection, nullptr);
    EXPECT_EQ(collection->displayName, QStringLiteral("Kestora Collection"));
    EXPECT_EQ(collection->fileDialogFilter(), QStringLiteral("Kestora Collection (*.kestora)"));
    EXPECT_TRUE(types.openPanelFilters().contains(QStringLiteral("Kestora Collection (*.kestora)")));
    for (const QString &filter : types.openPanelFilters())
        EXPECT_FALSE(filter.contains(QStringLiteral("DocumentType"))) << qPrintable(filter);

    // An exported declaration names the type over an imported one of the same identifier; a
    // content type that nothing declares names nothing, and the type name is the last resort.
    const QVariantList docTypes{QVariantMap{{QStringLiteral("CFBundleTypeName"), QStringLiteral("Plain")},
                                            {QStringLiteral("CFBundleTypeExtensions"), QStringList{QStringLiteral("pl")}},
                                            {QStringLiteral("LSItemContentTypes"),
                                             QStringList{QStringLiteral("x.undeclared"), QStringLiteral("x.plain")}}}};
    const QVariantList exported{QVariantMap{{QStringLiteral("UTTypeIdentifier"), QStringLiteral("x.plain")},
                                            {QStringLiteral("UTTypeDescription"), QStringLiteral("Plain Text")}}};
    const QVariantList imported{QVariantMap{{QStringLiteral("UTTypeIdentifier"), QStringLiteral("x.plain")},
                                            {QStringLiteral("UTTypeDescription"), QStringLiteral("Someone's Plain")}}};
    // x.undeclared is listed first but has no declaration, so the lookup moves on to x.plain and
    // takes the exported Plain Text. The set is a temporary that lives to the end of this
    // statement, long enough for the returned pointer to be read.
    EXPECT_EQ(DocumentTypes::fromPropertyList(docTypes, exported, imported).type(QStringLiteral("Plain"))->displayName,
              QStringLiteral("Plain Text"));
    const DocumentTypes undeclared = DocumentTypes::fromPropertyList(docTypes);
    // With no declarations displayName stays empty rather than copying the type name; the fallback
    // happens in fileDialogFilter.
    EXPECT_TRUE(undeclared.type(QStringLiteral("Plain"))->displayName.isEmpty());
    EXPECT_EQ(undeclared.type(QStringLiteral("Plain"))->fileDialogFilter(), QStringLiteral("Plain (*.pl)"));
}

TEST(DocumentTypesFromInfoPlist, SkipsEntriesThatAreNotTypes)
{
    // Three entries go in and one comes out: the string is no map, the second entry has no name,
    // and T survives. Inside T the number 42 and the empty string are dropped from the extensions,
    // leaving just t.
    const QVariantList declared{
        QStringLiteral("not a dictionary"),
        QVariantMap{{QStringLiteral("CFBundleTypeRole"), QStringLiteral("Editor")}},  // no name
        QVariantMap{{QStringLiteral("CFBundleTypeName"), QStringLiteral("T")},
                    {QStringLiteral("CFBundleTypeExtensions"), QVariantList{QStringLiteral("t"), 42, QString()}}},
    };
    const DocumentTypes types = DocumentTypes::fromPropertyList(declared);
    ASSERT_EQ(types.all().size(), 1u);
    EXPECT_EQ(types.all()[0].extensions, QStringList{QStringLiteral("t")});
    // T declares no role, which reads as None and does not make it writable, so there is no
    // default type to save as.
    EXPECT_EQ(types.all()[0].role, platform::DocumentType::Role::None);
    EXPECT_EQ(types.defaultWritableType(), nullptr);
    EXPECT_TRUE(DocumentTypes::fromPropertyList(QVariant()).isEmpty());
}

TEST(TypedStreamHeader, IsRecognisedInBothByteOrdersAndOnlyWhole)
{
    EXPECT_TRUE(platform::hasTypedStreamHeader(kLittleEndianHeader));
    EXPECT_TRUE(platform::hasTypedStreamHeader(kBigEndianHeader));
    // The 13 bytes of lead and word are enough on their own. One letter less, a changed second
    // byte, swapped lead bytes or the same bytes in the wrong place are refused.
    EXPECT_TRUE(platform::hasTypedStreamHeader(QByteArray("\x04\x0bstreamtyped", 13)));
    EXPECT_FALSE(platform::hasTypedStreamHeader(QByteArray("\x04\x0bstreamtype", 12)));
    EXPECT_FALSE(platform::hasTypedStreamHeader(QByteArray("\x04\x0cstreamtyped", 13)));
    EXPECT_FALSE(platform::hasTypedStreamHeader(QByteArray("\x0b\x04streamtyped", 13)));
    EXPECT_FALSE(platform::hasTypedStreamHeader(QByteArray("streamtyped\x04\x0b")));
    EXPECT_FALSE(platform::hasTypedStreamHeader(QByteArray()));
}

struct DetectionCase {
    const char *fileName;
    QByteArray contents;
    const char *osType;       // what the Mac-metadata reader answers
    const char *expectedType; // nullptr: no type
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter, so a failing case
// is shown by file name and code.
void PrintTo(const DetectionCase &c, std::ostream *os)
{
    *os << c.fileName << " (type code \"" << c.osType << "\")";
}

class TypeDetection : public test::TempDirTest, public ::testing::WithParamInterface<DetectionCase> {};

TEST_P(TypeDetection, DecidesByHeaderThenExtensionThenTypeCode)
{
    const DetectionCase &c = GetParam();
    DocumentTypes types = test::applicationTypes();
    const QString osType = QString::fromLatin1(c.osType);
    // The reader ignores the path and returns the planted code, so a case needs no Mac metadata on
    // disk.
    types.setOSTypeReader([osType](const QString &) { return osType; });
    const QString file = path(QString::fromUtf8(c.fileName));
    ASSERT_TRUE(test::writeFile(file, c.contents));

    const platform::DocumentType *type = types.typeForFile(file);
    if (!c.expectedType)
        EXPECT_EQ(type, nullptr) << "typed as " << qPrintable(type ? type->name : QString());
    else
        EXPECT_EQ(type ? type->name : QString(), QString::fromLatin1(c.expectedType));
}

// The cases separate the steps. looks-like-art.ai has a header and ART5 yet is a DocumentType,
// since the header is asked first; notes.txt matches neither header nor extension, so with ART5 it
// becomes an IllustratorType and with no code it stays untyped. A code may also arrive in single
// quotes.
INSTANTIATE_TEST_SUITE_P(
    Files, TypeDetection,
    ::testing::Values(
        DetectionCase{"list.kestora", "plain text", "", "DocumentType"},
        DetectionCase{"art.ai", "%!PS-Adobe-3.0", "", "IllustratorType"},
        DetectionCase{"ART.AI", "%PDF-1.5", "", "IllustratorType"},
        // Only the cases the type lists count.
        DetectionCase{"art.Ai", "%PDF-1.5", "", nullptr},
        DetectionCase{"list.KESTORA", "plain text", "", nullptr},
        // A collection saved on the Mac under another name, or none.
        DetectionCase{"Collection.ksc", kLittleEndianHeader, "", "DocumentType"},
        DetectionCase{"Collection", kBigEndianHeader, "", "DocumentType"},
        DetectionCase{"looks-like-art.ai", kLittleEndianHeader, "ART5", "DocumentType"},
        DetectionCase{"cut-short.bin", QByteArray("\x04\x0bstreamty", 11), "", nullptr},
        DetectionCase{"empty.ai", QByteArray(), "", "IllustratorType"},
        DetectionCase{"empty", QByteArray(), "", nullptr},
        DetectionCase{"notes.txt", "hello", "", nullptr},
        DetectionCase{"no-extension", "%!PS", "ART5", "IllustratorType"},
        DetectionCase{"quoted-code", "%!PS", "'ART5'", "IllustratorType"},
        DetectionCase{"other-code", "%!PS", "TEXT", nullptr},
        DetectionCase{"notes.txt", "hello", "ART5", "IllustratorType"},
        // The extension is asked before the type code.
        DetectionCase{"list.kestora", "text", "ART5", "DocumentType"}),
    [](const ::testing::TestParamInfo<DetectionCase> &param) {
        // Test names must be unique and hold just letters, digits and underscores. The index keeps
        // the two notes.txt cases apart as 11_notes_txt and 15_notes_txt.
        std::string name = std::to_string(param.index) + "_";
        for (const char *c = param.param.fileName; *c; ++c)
            name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
        return name;
    });

// The instantiated cases are registered as Files/TypeDetection, so this plain suite does not clash
// with their fixture class.
TEST(TypeDetection, AnUnreadableFileIsTypedByItsName)
{
    const DocumentTypes types = test::applicationTypes();
    // There is no header to read, so the extension alone gives the type.
    EXPECT_EQ(types.typeForFile(QStringLiteral("/nonexistent/dir/gone.kestora"))->name, QStringLiteral("DocumentType"));
    EXPECT_EQ(types.typeForFile(QStringLiteral("/nonexistent/dir/gone")), nullptr);
}

TEST(TypeDetection, OpenPanelFiltersListEveryReadableExtension)
{
    const QStringList filters = test::applicationTypes().openPanelFilters();
    // The size is asserted first because the next lines index into the list. The first filter
    // joins the extensions in declaration order.
    ASSERT_GE(filters.size(), 4);
    EXPECT_TRUE(filters[0].contains(QStringLiteral("*.kestora *.ai *.AI"))) << qPrintable(filters[0]);
    EXPECT_TRUE(filters.last().endsWith(QStringLiteral("(*)")));
}

} // namespace

// Kind and subkind names, subkind detection from extensions and type codes, and the size text.

#include "ModelTestSupport.h"

#include "model/KSDocFile.h"
#include "model/KSDocFileFunctions.h"
#include "platform/core/Localization.h"

#include <QCoreApplication>
#include <QTranslator>

using namespace kestora::test;

// Each row pairs a kind and subkind with the full text expected. The same subkind number means
// different formats under different kinds: 1 is Illustrator under kind 1, EPS under kind 2 and
// TrueType under kind 3, so the two values have to be passed together.
TEST(DocSubTypeNames, EveryBranch)
{
    // Kind -1 gives "Unknown" whether the subkind is 3 or 0, while subkind -1 puts "Unknown" in
    // front of the kind's own name. Kind 0 has an empty name, so {0, -1} ends in the joining
    // space: "Unknown ". Subkinds without a word of their own, such as {1, 9} and {2, 16}, fall
    // back to the bare kind name.
    const struct {
        int32_t kind, subKind;
        const char *name;
    } cases[] = {
        {3, 17, "Printer Font File"}, {3, 16, "Font File"},      {4, 2, ""},
        {-1, 3, "Unknown"},           {-1, 0, "Unknown"},        {2, 0, "Image"},
        {1, 1, "Illustrator Document"}, {1, 2, "InDesign Document"}, {1, 3, "QuarkXPress Document"},
        {1, 4, "PDF Document"},       {1, 5, "EPS Document"},    {2, 1, "EPS Image"},
        {2, 2, "TIFF Image"},         {2, 3, "JPEG Image"},      {2, 4, "Photoshop Image"},
        {2, 5, "PDF Image"},          {3, 1, "TrueType Font"},   {3, 2, "Type 1 Font"},
        {3, 3, "OpenType Font"},      {3, 4, "Font"},            {2, -1, "Unknown Image"},
        {1, 9, "Document"},           {0, 0, ""},                {0, 3, ""},
        {0, -1, "Unknown "},          {7, 1, ""},                {2, 16, "Image"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(localizedDocSubTypeName(c.kind, c.subKind), QString::fromLatin1(c.name)) << c.kind << "," << c.subKind;

    EXPECT_EQ(localizedDocTypeName(1), QStringLiteral("Document"));
    EXPECT_EQ(localizedDocTypeName(2), QStringLiteral("Image"));
    EXPECT_EQ(localizedDocTypeName(3), QStringLiteral("Font"));
    EXPECT_EQ(localizedDocTypeName(-1), QStringLiteral("Unknown"));
    // Group (4) and numbers outside the list have no name. -2 shows that "Unknown" belongs to -1
    // and not to negative kinds in general.
    for (int32_t kind : {0, 4, 5, -2, 1000})
        EXPECT_EQ(localizedDocTypeName(kind), QString()) << kind;
}

TEST(FileSizeString, Boundaries)
{
    // The unit changes at nine tenths of the next one, cut to a whole byte: 0.9 * 1048576 is
    // 943718.4, so 943718 is already "0.9 MB" while 943717 is still KB. KB are cut down (943717 /
    // 1024 = 921.59 gives 921), but MB and GB are rounded to one decimal, so one byte short of 1
    // GB reads "1.0 GB". GB is the largest unit, hence "1024.0 GB".
    const struct {
        quint64 bytes;
        const char *text;
    } cases[] = {
        {0, "0 KB"},
        {1023, "0 KB"},
        {1024, "1 KB"},
        {943717, "921 KB"},
        {943718, "0.9 MB"},
        {1048576, "1.0 MB"},
        {966367640, "921.6 MB"},
        {966367641, "0.9 GB"},
        {1073741823, "1.0 GB"},
        {1073741824, "1.0 GB"},
        {5368709120ull, "5.0 GB"},
        {1099511627776ull, "1024.0 GB"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(fileSizeString(c.bytes), QString::fromLatin1(c.text)) << c.bytes;
}

namespace {

class SubTypeDetection : public TempDirTest {
protected:
    // Every file gets the same content whatever its name, so different results in the tests below
    // can come only from the name, the codes or the kind.
    QString file(const QString &name)
    {
        const QString p = path(name);
        // EXPECT rather than ASSERT, because a fatal assertion returns without a value and cannot
        // be used in a function that returns a string.
        EXPECT_TRUE(writeFile(p, "%!PS"));
        return p;
    }
};

} // namespace

TEST_F(SubTypeDetection, FromExtensionsAndSidecarCodes)
{
    // The name says PDF and so does the type code; only the creator code "ART5" points to
    // Illustrator. This one file is therefore tried both before and after its information is read.
    const QString flyerWithCodes = file(QStringLiteral("flyer-art.pdf"));
    ASSERT_TRUE(writeSidecar(flyerWithCodes, "PDF ", "ART5"));
    const QString noExtension = file(QStringLiteral("Artwork"));
    ASSERT_TRUE(writeSidecar(noExtension, "EPSF", "ART5"));
    const QString tiffByCode = file(QStringLiteral("scan"));
    ASSERT_TRUE(writeSidecar(tiffByCode, "TIFF", "8BIM"));
    const QString psdByCode = file(QStringLiteral("layers"));
    ASSERT_TRUE(writeSidecar(psdByCode, "8BPS", "8BIM"));
    const QString indesign = file(QStringLiteral("book"));
    ASSERT_TRUE(writeSidecar(indesign, "InDd", "InDn"));

    struct Case {
        QString path;
        int32_t kind;
        bool readInfo; // the creator code is known only after updateFileInfo
        int32_t expected;
    };
    // Building the table also creates the files, except for the two rows that use path() and so
    // show that an extension is enough without a file. The type code works without updateFileInfo
    // ("scan" gives 2), whereas the creator code turns flyer-art.pdf from 4 into 1 only after it.
    // Expected numbers depend on the kind: 1 for "Artwork" means Illustrator as a document but EPS
    // as an image.
    const Case cases[] = {
        {file(QStringLiteral("poster.AI")), KSDocTypeDocument, false, 1},
        {file(QStringLiteral("flyer.pdf")), KSDocTypeDocument, true, 4},
        {flyerWithCodes, KSDocTypeDocument, false, 4},
        {flyerWithCodes, KSDocTypeDocument, true, 1},
        {noExtension, KSDocTypeDocument, true, 1},
        {noExtension, KSDocTypeImage, true, 1},
        {file(QStringLiteral("layout.qxd")), KSDocTypeDocument, false, 3},
        {file(QStringLiteral("book.indd")), KSDocTypeDocument, false, 2},
        {indesign, KSDocTypeDocument, true, 2},
        {file(QStringLiteral("art.EPS")), KSDocTypeDocument, false, 5},
        {file(QStringLiteral("notes.txt")), KSDocTypeDocument, false, -1},
        {path(QStringLiteral("missing.pdf")), KSDocTypeDocument, false, 4},
        {path(QStringLiteral("missing")), KSDocTypeDocument, false, -1},
        {file(QStringLiteral("pic.TIFF")), KSDocTypeImage, false, 2},
        {file(QStringLiteral("pic.tif")), KSDocTypeImage, false, 2},
        {tiffByCode, KSDocTypeImage, false, 2},
        {file(QStringLiteral("photo.jpeg")), KSDocTypeImage, false, 3},
        {file(QStringLiteral("photo.JPG")), KSDocTypeImage, false, 3},
        {psdByCode, KSDocTypeImage, false, 4},
        {file(QStringLiteral("placed.pdf")), KSDocTypeImage, false, 5},
        {file(QStringLiteral("placed.eps")), KSDocTypeImage, false, 1},
        {file(QStringLiteral("logo.png")), KSDocTypeImage, false, -1},
        {file(QStringLiteral("font.pdf")), KSDocTypeFont, false, -1},
        {file(QStringLiteral("group.ai")), KSDocTypeGroup, false, -1},
    };
    for (const Case &c : cases) {
        const KSDocFileRef e = KSDocFile::createWithPath(c.path);
        // The kind has to be set before detection, which reads it from the entry: the same .pdf is
        // 4 as a document, 5 as an image and -1 as a font.
        e->setDocType(c.kind);
        if (c.readInfo)
            e->updateFileInfo();
        EXPECT_EQ(docSubTypeForDocFile(*e), c.expected) << c.path.toStdString() << " kind " << c.kind;
    }
    // setDocType detects at once for documents and images, and stores 0 for the others.
    EXPECT_EQ(KSDocFile::docFileWithPath(path(QStringLiteral("poster.AI")), KSDocTypeDocument)->docSubType(), 1);
    EXPECT_EQ(KSDocFile::docFileWithPath(flyerWithCodes, KSDocTypeDocument)->docSubType(), 4)
        << "no creator code before the file information is read";
}

TEST_F(SubTypeDetection, FromExtendedAttributeCodes)
{
    // The name has no extension, so the PDF result below can come only from the type code in the
    // attribute.
    const QString p = file(QStringLiteral("Illustration"));
    if (!writeFinderInfoAttribute(p, "PDF ", "ART5"))
        GTEST_SKIP() << "the temporary folder's file system keeps no user extended attributes";
    const KSDocFileRef e = KSDocFile::docFileWithPath(p, KSDocTypeDocument);
    EXPECT_EQ(e->docSubType(), KSDocSubTypePDFDocument);
    e->updateFileInfo();
    EXPECT_EQ(e->fileHFSCreator(), QStringLiteral("'ART5'"));
    EXPECT_EQ(e->fileHFSType(), QStringLiteral("'PDF '"));
    // Asks the function again instead of reading docSubType(), so the check does not rely on the
    // stored subkind being refreshed by updateFileInfo.
    EXPECT_EQ(docSubTypeForDocFile(*e), KSDocSubTypeIllustratorDocument);
}

namespace {

// A translation that answers format characters for every word, as a broken string table could.
class HostileTranslator : public QTranslator {
public:
    QString translate(const char *, const char *sourceText, const char *, int) const override
    {
        const QByteArray source(sourceText);
        if (source == "Embedded")
            return QStringLiteral("%@ %d %1$@ eingebettet");
        if (source == "Image")
            return QStringLiteral("Bild %@");
        if (source == "TIFF")
            return QStringLiteral("%s TIFF");
        // A null string tells Qt that this translator has no answer, and the source text is used
        // instead.
        return {};
    }
    // A QTranslator with nothing loaded counts as empty, and installTranslator returns false for
    // an empty one, which would stop the test at its ASSERT.
    bool isEmpty() const override { return false; }
};

} // namespace

TEST(LocalizedTexts, TranslationsAreTextsNeverFormats)
{
    HostileTranslator translator;
    ASSERT_TRUE(QCoreApplication::installTranslator(&translator));

    // The file name holds a format character too, so neither the name nor the translated word may
    // be used as a format for the other.
    const KSDocFileRef image = KSDocFile::docFileWithPath(QStringLiteral("/none/100%@.tif"), KSDocTypeImage);
    image->setIsInternal(true);
    const QString withStatus = image->nameWithInternalStatus();
    const QString subType = localizedDocSubTypeName(KSDocTypeImage, KSDocSubTypeTIFFImage);
    // Both texts are already built, so removing the translator first keeps it from affecting later
    // tests even if a check fails. The last check then shows that the text is composed anew at
    // each call.
    QCoreApplication::removeTranslator(&translator);

    EXPECT_EQ(withStatus, QStringLiteral("100%@.tif (%@ %d %1$@ eingebettet)"));
    EXPECT_EQ(subType, QStringLiteral("%s TIFF Bild %@"));
    EXPECT_EQ(image->nameWithInternalStatus(), QStringLiteral("100%@.tif (Embedded)"));
}

TEST(LocalizedTexts, EmbeddedOnlyForImagesAndFonts)
{
    for (int32_t kind : {KSDocTypeImage, KSDocTypeFont, KSDocTypeDocument, KSDocTypeGroup}) {
        const KSDocFileRef e = KSDocFile::create();
        e->setDocType(kind);
        e->setName(QStringLiteral("Logo"));
        EXPECT_EQ(e->nameWithInternalStatus(), QStringLiteral("Logo")) << kind;
        e->setIsInternal(true);
        // Documents and groups keep the plain name even with the internal flag set.
        const bool marked = kind == KSDocTypeImage || kind == KSDocTypeFont;
        EXPECT_EQ(e->nameWithInternalStatus(), marked ? QStringLiteral("Logo (Embedded)") : QStringLiteral("Logo")) << kind;
    }
}

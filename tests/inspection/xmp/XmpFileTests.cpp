// Reading files through the toolkit: the corpus, documents the tests write through the toolkit,
// paths, the cache, and what goes to standard output.

#include "XmpTestSupport.h"

#include "inspection/StreamDecoders.h"
#include "inspection/XmpToolkit.h"
#include "tests/support/TestSupport.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QUrl>
#include <QVariantList>

#include <cctype>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>

using kestora::inspection::xmp::XmpFile;
using kestora::inspection::xmp::XmpMeta;
using kestora::test::xmp::packet;
using kestora::test::xmp::reader;
using kestora::test::xmp::StdoutCapture;

namespace {

// Parses an ISO 8601 string. The table's dates end in Z and are UTC already; one with an offset
// would be converted to the same instant.
QDateTime utc(const char *iso)
{
    QDateTime t = QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate);
    return t.toUTC();
}

// Expected values for one corpus file. A null date is a positive expectation that the key is
// absent, not a field left unchecked.
struct CorpusCase {
    const char *file;
    const char *creatorTool;
    const char *format;
    const char *createDate;   // nullptr: no key
    const char *modifyDate;   // nullptr: no key
    const char *metadataDate; // nullptr: no key
    int thumbnailWidth;       // 0: no thumbnails
    int thumbnailHeight;
};

class CorpusTable : public ::testing::TestWithParam<CorpusCase> {};

TEST_P(CorpusTable, CreatorToolDatesAndThumbnail)
{
    const CorpusCase &c = GetParam();
    KESTORA_CORPUS_FILE(path, c.file);
    // Other tests in this program read some of the same files, and a cached result would bypass
    // the toolkit and the output check below.
    reader().clearCache();
    StdoutCapture out;
    const auto info = reader().infoAtPath(path);
    // Taken right after the read, so that only the toolkit's and the reader's output is judged. A
    // successful read must print nothing.
    EXPECT_EQ(out.take(), "");
    ASSERT_TRUE(info);
    EXPECT_EQ(info->value(VDXMPCreatorToolKey).toString(), QString::fromUtf8(c.creatorTool));
    EXPECT_EQ(info->value(VDXMPFormatKey).toString(), QString::fromUtf8(c.format));
    const std::pair<const QString &, const char *> dates[] = {
        {VDXMPCreateDateKey, c.createDate}, {VDXMPModifyDateKey, c.modifyDate}, {VDXMPMetadataDateKey, c.metadataDate}};
    for (const auto &[key, iso] : dates) {
        if (!iso) {
            EXPECT_FALSE(info->contains(key)) << key.toStdString();
            continue;
        }
        // The type is checked first because toDateTime() would also convert a date left as a
        // string, and the comparison alone would not notice.
        ASSERT_EQ(info->value(key).metaType().id(), QMetaType::QDateTime) << key.toStdString();
        EXPECT_EQ(info->value(key).toDateTime(), utc(iso)) << key.toStdString();
    }
    // Width 0 marks a file without thumbnails: the key must be missing altogether, not hold an
    // empty list.
    if (c.thumbnailWidth == 0) {
        EXPECT_FALSE(info->contains(VDXMPThumbnailsKey));
        return;
    }
    const QVariantList thumbnails = info->value(VDXMPThumbnailsKey).toList();
    ASSERT_EQ(thumbnails.size(), 1);
    const QVariantMap thumbnail = thumbnails.first().toMap();
    EXPECT_EQ(thumbnail.value(VDXMPThumbnailWidthKey), QVariant(c.thumbnailWidth));
    EXPECT_EQ(thumbnail.value(VDXMPThumbnailHeightKey), QVariant(c.thumbnailHeight));
    EXPECT_EQ(thumbnail.value(VDXMPThumbnailFormatKey).toString(), "JPEG");
    // The image text is base64 as stored, line breaks included, and decodes to a whole JPEG.
    const std::string image = thumbnail.value(VDXMPThumbnailImageKey).toString().toStdString();
    EXPECT_NE(image.find('\n'), std::string::npos);
    const std::string jpeg = DecodingExtensions::initWithBase64String(image);
    // Guards the substr() calls below: with fewer than two bytes, size() - 2 would wrap around and
    // substr() would throw.
    ASSERT_GT(jpeg.size(), 4u);
    // FF D8 is the JPEG start-of-image marker and FF D9 the end-of-image marker, so the pair shows
    // that decoding lost neither end.
    EXPECT_EQ(jpeg.substr(0, 2), "\xFF\xD8");
    EXPECT_EQ(jpeg.substr(jpeg.size() - 2), "\xFF\xD9");
}

INSTANTIATE_TEST_SUITE_P(
    Corpus, CorpusTable,
    ::testing::Values(
        // PDF-based: opened by packet scanning.
        CorpusCase{"xmp-sdk/BlueSquare.ai", "Adobe Illustrator CS2", "application/pdf", "2005-09-07T22:17:48Z",
                   "2006-04-10T20:36:32Z", "2006-04-10T20:36:32Z", 208, 256},
        // Smart handler; its create and modify dates are whole minutes ("15:18-07:00").
        CorpusCase{"xmp-sdk/BlueSquare.eps", "Adobe Illustrator CS2", "application/postscript", nullptr, nullptr,
                   "2006-04-10T20:36:50Z", 208, 256},
        CorpusCase{"xmp-sdk/BlueSquare.pdf", "Adobe InDesign CS2 (4.0)", "application/pdf", "2005-09-07T22:00:22Z",
                   "2006-04-10T20:37:19Z", "2006-04-10T20:37:19Z", 256, 256},
        CorpusCase{"xmp-sdk/BlueSquare.psd", "Adobe Photoshop CS2 Macintosh", "application/vnd.adobe.photoshop",
                   "2005-09-07T22:01:43Z", "2005-09-07T22:10:03Z", "2006-04-10T20:37:30Z", 0, 0},
        CorpusCase{"xmp-sdk/BlueSquare.tif", "Adobe Photoshop CS2 Macintosh", "image/tiff", "2005-09-07T22:08:43Z",
                   "2005-09-07T22:09:20Z", "2006-04-10T20:37:39Z", 0, 0},
        CorpusCase{"xmp-sdk/BlueSquare.jpg", "Adobe Photoshop CS2 Macintosh", "image/jpeg", "2005-09-07T22:07:40Z",
                   "2005-09-07T22:09:51Z", "2006-04-10T20:37:10Z", 0, 0},
        CorpusCase{"illustrator/oci-icon-color.ai", "Adobe Illustrator CC 2017 (Macintosh)", "application/pdf",
                   "2018-02-10T00:16:20Z", "2018-02-10T00:16:20Z", "2018-02-10T00:16:20Z", 256, 256},
        CorpusCase{"illustrator/runc-icon-color.ai", "Adobe Illustrator CS6 (Windows)", "application/pdf",
                   "2018-07-13T21:17:45Z", "2018-07-13T22:17:45Z", "2018-07-13T22:17:45Z", 256, 168},
        CorpusCase{"illustrator/runc-horizontal-black.ai", "Adobe Illustrator CS6 (Windows)", "application/pdf",
                   "2018-07-13T21:10:59Z", "2018-07-13T22:10:59Z", "2018-07-13T22:10:59Z", 256, 72}),
    [](const auto &row) {
        // GoogleTest accepts only letters, digits and underscores in these names and needs them
        // unique. "xmp-sdk/BlueSquare.ai" becomes "BlueSquare_ai"; keeping the extension tells the
        // BlueSquare files apart.
        std::string name = QFileInfo(QString::fromUtf8(row.param.file)).fileName().toStdString();
        for (char &ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return name;
    });

TEST(XmpCorpus, IllustratorPageSizePlatesAndSwatches)
{
    KESTORA_CORPUS_FILE(path, "illustrator/oci-icon-color.ai");
    const auto info = reader().infoAtPath(path);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->value(VDXMPNPagesKey), QVariant(1));
    const QVariantMap size = info->value(VDXMPMaxPageSizeKey).toMap();
    // The page size is expected as a float. 203.2f and the double 203.2 are different numbers, so
    // the literal and the type have to match.
    EXPECT_EQ(size.value(VDXMPMaxPageSizeWidthKey), QVariant::fromValue<float>(203.2f));
    EXPECT_EQ(size.value(VDXMPMaxPageSizeUnitKey).toString(), "Millimeters");
    EXPECT_EQ(info->value(VDXMPPlateNamesKey).toStringList(), (QStringList{"Cyan", "Magenta", "Yellow", "Black"}));
    const QVariantList groups = info->value(VDXMPSwatchGroupsKey).toList();
    ASSERT_EQ(groups.size(), 1);
    EXPECT_EQ(groups.first().toMap().value(VDXMPSwatchGroupNameKey).toString(), "Default Swatch Group");
    EXPECT_EQ(groups.first().toMap().value(VDXMPColorantsKey).toList().size(), 2);
    // These documents have their text outlined and nothing placed.
    EXPECT_FALSE(info->contains(VDXMPFontsKey));
    // As with the fonts, an empty manifest must show as a missing key, not as an empty list.
    EXPECT_FALSE(info->contains(VDXMPManifestKey));
}

// --- Documents written through the toolkit ---

// A small PDF with an empty, padded XMP packet in its metadata stream: the toolkit writes a new
// packet in that place.
QByteArray tinyPdf()
{
    const std::string emptyPacket = packet("");
    const std::string padding(6000, ' ');
    // Cuts the packet before its trailer, puts 6000 spaces in and closes it again, so a larger
    // packet can later be written over this one without moving the bytes behind it. The "w" in the
    // trailer marks the packet as writable in place.
    const std::string body = emptyPacket.substr(0, emptyPacket.rfind("<?xpacket end")) + padding + "\n<?xpacket end=\"w\"?>";
    // There is no cross-reference table. putXmp() opens the file by packet scanning, which
    // searches the raw bytes for the packet and does not need the PDF structure.
    std::string pdf = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n"
                      "1 0 obj\n<< /Type /Catalog /Pages 2 0 R /Metadata 3 0 R >>\nendobj\n"
                      "2 0 obj\n<< /Type /Pages /Kids [] /Count 0 >>\nendobj\n"
                      "3 0 obj\n<< /Type /Metadata /Subtype /XML /Length "
        + std::to_string(body.size()) + " >>\nstream\n" + body
        + "\nendstream\nendobj\ntrailer\n<< /Root 1 0 R >>\n%%EOF\n";
    // Copies the bytes, so the result does not depend on the local string.
    return QByteArray(pdf.data(), qsizetype(pdf.size()));
}

// Each list pairs a full item with a leaner one. The first font has a subset tag and a type, the
// second only a name; the first placed file has a path, the second only a percent-encoded URL from
// which the reader has to work out the path.
const std::string kFontsAndManifest =
    "<xmp:CreatorTool>Adobe Illustrator CS5</xmp:CreatorTool>"
    "<xmpTPg:Fonts><rdf:Bag><rdf:li rdf:parseType=\"Resource\"><stFnt:fontName>QWERTY+Helvetica</stFnt:fontName>"
    "<stFnt:fontType>Type 1</stFnt:fontType></rdf:li><rdf:li rdf:parseType=\"Resource\">"
    "<stFnt:fontName>Times-Roman</stFnt:fontName></rdf:li></rdf:Bag></xmpTPg:Fonts>"
    "<xmpMM:Manifest><rdf:Seq><rdf:li rdf:parseType=\"Resource\"><stMfs:linkForm>EmbedByReference</stMfs:linkForm>"
    "<stMfs:reference rdf:parseType=\"Resource\"><stRef:filePath>/Volumes/Art/Logo.eps</stRef:filePath>"
    "</stMfs:reference></rdf:li><rdf:li rdf:parseType=\"Resource\"><stMfs:linkForm>ReferenceStream</stMfs:linkForm>"
    "<stMfs:reference rdf:parseType=\"Resource\"><stRef:lastURL>file:///Volumes/Art/Photo%201.tif</stRef:lastURL>"
    "</stMfs:reference></rdf:li></rdf:Seq></xmpMM:Manifest>";

// Gives each test a temporary folder and a running toolkit, with putXmp() to put known metadata
// into a file there.
class XmpFileTest : public kestora::test::TempDirTest {
protected:
    // The toolkit must be up before the test writes through it.
    void SetUp() override { reader(); }

    // Writes the packet of body into the file through the toolkit.
    void putXmp(const QString &file, const std::string &body)
    {
        // packet() wraps the body in a complete packet, so callers pass only the property
        // elements.
        const auto meta = XmpMeta::fromPacket(packet(body));
        ASSERT_TRUE(meta);
        XmpFile xmpFile;
        // Packet scanning finds the existing packet in the file and replaces it where it stands,
        // so the file must already contain one, as tinyPdf() does.
        ASSERT_TRUE(xmpFile.open(QFile::encodeName(file).toStdString(),
                                 XmpFile::kOpenForUpdate | XmpFile::kOpenUsePacketScanning));
        // Asks beforehand whether the new packet can be stored; in this mode it has to fit into
        // the space of the old one, which is what the padding provides.
        ASSERT_TRUE(xmpFile.canPutXmp(*meta));
        xmpFile.putXmp(*meta);
        // The toolkit puts off updating the file until it is closed, so the new packet can be
        // relied on only after this call.
        xmpFile.close();
    }
};

TEST_F(XmpFileTest, FontsAndManifestOfAPdfWrittenThroughTheToolkit)
{
    const QString file = path("Artwork.pdf");
    ASSERT_TRUE(kestora::test::writeFile(file, tinyPdf()));
    putXmp(file, kFontsAndManifest);
    // Looks at the raw bytes first, so that a failed write is not mistaken for a reading fault.
    // The subset tag is still there; it goes only when the file is read.
    ASSERT_TRUE(kestora::test::readFile(file).contains("QWERTY+Helvetica"));

    StdoutCapture out;
    const auto info = reader().infoAtPath(file);
    EXPECT_EQ(out.take(), "");
    ASSERT_TRUE(info);
    // "QWERTY+Helvetica" is reported as "Helvetica", and Times-Roman has no type key because the
    // packet gives none. For the second placed file the path comes from the URL, with "%20"
    // decoded to a space, while the URL itself is kept as stored.
    EXPECT_SAME_INFO(
        *info,
        (QVariantMap{
            {VDXMPCreatorToolKey, QString("Adobe Illustrator CS5")},
            {VDXMPFontsKey, QVariantList{QVariantMap{{VDXMPFontNameKey, QString("Helvetica")},
                                                     {VDXMPFontTypeKey, QString("Type 1")}},
                                         QVariantMap{{VDXMPFontNameKey, QString("Times-Roman")}}}},
            {VDXMPManifestKey,
             QVariantList{QVariantMap{{VDXMPManifestLinkFormKey, QString("EmbedByReference")},
                                      {VDXMPManifestFilePathKey, QString("/Volumes/Art/Logo.eps")}},
                          QVariantMap{{VDXMPManifestLinkFormKey, QString("ReferenceStream")},
                                      {VDXMPManifestLastURLKey, QUrl("file:///Volumes/Art/Photo%201.tif")},
                                      {VDXMPManifestFilePathKey, QString("/Volumes/Art/Photo 1.tif")}}}}}));
}

TEST_F(XmpFileTest, ChangedFileIsReadAgainEvenWithTheSameSizeAndTime)
{
    const QString file = path("Changing.pdf");
    ASSERT_TRUE(kestora::test::writeFile(file, tinyPdf()));
    putXmp(file, "<xmp:CreatorTool>Adobe Illustrator CS3</xmp:CreatorTool>");
    const auto first = reader().infoAtPath(file);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->value(VDXMPCreatorToolKey).toString(), "Adobe Illustrator CS3");
    // With the file untouched, a repeated read must give an equal result, whether it comes from
    // the cache or not.
    EXPECT_EQ(reader().infoAtPath(file), first);

    // Same packet size, and the modification time put back: only the content differs.
    struct stat before {};
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &before), 0);
    // "CS3" and "CS4" have the same length, so the rewritten packet fills exactly the same space
    // and the file keeps its size.
    putXmp(file, "<xmp:CreatorTool>Adobe Illustrator CS4</xmp:CreatorTool>");
    const struct timespec times[2] = {before.st_atim, before.st_mtim};
    // Restores the access and modification times. The change time cannot be set this way and moves
    // on with the call, so it can still give the rewrite away.
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(file).constData(), times, 0), 0);
    struct stat after {};
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &after), 0);
    // Makes sure the premise holds: if the size differed, the test would pass without covering the
    // hard case.
    ASSERT_EQ(after.st_size, before.st_size);

    const auto second = reader().infoAtPath(file);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->value(VDXMPCreatorToolKey).toString(), "Adobe Illustrator CS4");

    // A different size is read again too.
    ASSERT_TRUE(kestora::test::writeFile(file, tinyPdf() + "% more"));
    putXmp(file, "<xmp:CreatorTool>Adobe Illustrator CS5.1</xmp:CreatorTool>");
    EXPECT_EQ(reader().infoAtPath(file)->value(VDXMPCreatorToolKey).toString(), "Adobe Illustrator CS5.1");
}

// A readable file without metadata gives an empty map, whereas a path that cannot be used gives
// nullopt. Callers can tell "nothing in it" from "not a file".
TEST_F(XmpFileTest, FileWithoutPacketGivesAnEmptyDictionaryQuietly)
{
    const QString file = path("plain.txt");
    ASSERT_TRUE(kestora::test::writeFile(file, "just text\n"));
    StdoutCapture out;
    const auto info = reader().infoAtPath(file);
    ASSERT_TRUE(info);
    EXPECT_TRUE(info->isEmpty());
    EXPECT_EQ(out.take(), "");
}

TEST_F(XmpFileTest, PathsThatGiveNothing)
{
    // One capture spans all the calls below, so none of these refusals may print anything.
    StdoutCapture out;
    EXPECT_EQ(reader().infoAtPath(QString()), std::nullopt);
    EXPECT_EQ(reader().infoAtPath(""), std::nullopt);
    EXPECT_EQ(reader().infoAtPath(path("missing.ai")), std::nullopt);
    // A folder exists but is not a regular file, so testing for existence alone would let it
    // through.
    EXPECT_EQ(reader().infoAtPath(root()), std::nullopt);
    // A pipe would block the toolkit's read forever.
    ASSERT_EQ(::mkfifo(QFile::encodeName(path("pipe")).constData(), 0600), 0);
    // If the reader did open the pipe, this line would hang instead of failing, as nobody writes
    // to the other end.
    EXPECT_EQ(reader().infoAtPath(path("pipe")), std::nullopt);
    EXPECT_EQ(out.take(), "");
}

TEST_F(XmpFileTest, TildeIsExpandedBeforeTheExistenceTest)
{
    const QByteArray oldHome = qgetenv("HOME");
    // Points "~" at the test's own folder, so the real home folder is neither read nor written.
    qputenv("HOME", QFile::encodeName(root()));
    ASSERT_TRUE(kestora::test::writeFile(path("Home.pdf"), tinyPdf()));
    putXmp(path("Home.pdf"), "<xmp:CreatorTool>Tilde</xmp:CreatorTool>");
    const auto info = reader().infoAtPath("~/Home.pdf");
    // "~" alone expands to the temporary folder itself and must be refused like other folders.
    const auto folder = reader().infoAtPath("~");
    // Put back before the results are checked: a failed ASSERT returns from the test at once and
    // would leave later tests with the changed HOME.
    qputenv("HOME", oldHome);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->value(VDXMPCreatorToolKey).toString(), "Tilde");
    EXPECT_EQ(folder, std::nullopt);
}

TEST(XmpFileErrors, UnopenableFileIsReportedOnStandardOutput)
{
    // Regular by its file type, but neither open can read it.
    StdoutCapture out;
    // The path exists only where Linux's proc file system is mounted.
    const auto info = reader().infoAtPath("/proc/self/mem");
    ASSERT_TRUE(info);
    // The result is the same empty map as for a file without a packet, so the printed line is the
    // only sign that opening failed. The text is compared exactly, with its final line break.
    EXPECT_TRUE(info->isEmpty());
    EXPECT_EQ(out.take(), "Unable to open /proc/self/mem\n");
}

} // namespace

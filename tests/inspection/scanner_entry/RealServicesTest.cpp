// The entry over the real XMP reader and font registry: documents the tests write, the corpus's
// documents, and fonts installed in a fixture font folder.

#include "ScannerEntryTestSupport.h"

#include "inspection/ScanContext.h"
#include "inspection/VDDocumentScanner.h"
#include "platform/fonts/FontRegistry.h"
#include "tests/fixtures/fonts/FontFixture.h"
#include "tests/support/TestSupport.h"

#include <QObject>

#include <gtest/gtest.h>

#include <string>

using namespace kestora::inspection;
using namespace kestora::test::scanner;
using kestora::platform::FontRegistry;

namespace {

// Standard services except for the file scans, which are recorded, and the defaults.
class RealServicesTest : public kestora::test::TempDirTest {
protected:
    // The sender of the notifications; a StatusRecorder made with it picks up what the scans of
    // this test post.
    QObject document;
    ScannerDefaults defaults;
    // The same lists and details are passed to each scan of a test, so checks after a second scan
    // also show how earlier results are treated.
    ScanLists lists;
    ScanDetails details;
    // Raised only by the recording scans that install() puts in; with install(false) both counters
    // stay at zero.
    int pdfScans = 0;
    int postScriptScans = 0;

    // Starts from the standard services and replaces only what a test has to control. The caller
    // keeps the returned object in a local variable for the whole test. The lambdas capture this,
    // and the services point at the defaults member, so neither may be used after the fixture is
    // gone.
    std::unique_ptr<ScopedScannerServices> install(bool recordFileScans = true)
    {
        ScannerServices services = ScannerServices::standard();
        if (recordFileScans) {
            // The recording scans count and leave the lists alone. With them in place, an entry in
            // the lists must have come from the XMP information.
            services.scanPDF = [this](QObject *, const ByteSource &, ScanLists &, ScanContext &) { ++pdfScans; };
            services.scanPostScript = [this](QObject *, const ByteSource &, ScanLists &, ScanContext &) {
                ++postScriptScans;
                return false;
            };
        }
        services.defaults = &defaults.defaults();
        return std::make_unique<ScopedScannerServices>(std::move(services));
    }
};

// An XMP packet with a creator tool, fonts and placed files, in the form the toolkit writes.
std::string packet(const std::string &creator, const QStringList &fonts, const QStringList &placed)
{
    // The bytes EF BB BF are the UTF-8 form of the byte order mark that a packet header carries in
    // its begin attribute. The creator, the font names and the paths are inserted without XML
    // escaping, so callers must not pass text with an ampersand or an angle bracket.
    std::string text = "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
                       "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
                       "<rdf:Description rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\""
                       " xmlns:xmpTPg=\"http://ns.adobe.com/xap/1.0/t/pg/\""
                       " xmlns:stFnt=\"http://ns.adobe.com/xap/1.0/sType/Font#\""
                       " xmlns:xmpMM=\"http://ns.adobe.com/xap/1.0/mm/\""
                       " xmlns:stRef=\"http://ns.adobe.com/xap/1.0/sType/ResourceRef#\""
                       " xmlns:stMfs=\"http://ns.adobe.com/xap/1.0/sType/ManifestItem#\">"
                       "<xmp:CreatorTool>" + creator + "</xmp:CreatorTool>";
    // With no fonts the whole property is left out, not written as an empty bag; the manifest
    // below is treated the same way.
    if (!fonts.isEmpty()) {
        text += "<xmpTPg:Fonts><rdf:Bag>";
        for (const QString &font : fonts)
            text += "<rdf:li rdf:parseType=\"Resource\"><stFnt:fontName>" + font.toStdString() +
                    "</stFnt:fontName></rdf:li>";
        text += "</rdf:Bag></xmpTPg:Fonts>";
    }
    if (!placed.isEmpty()) {
        // A placed file's path sits two levels down: each manifest item holds a link form and a
        // reference structure, and the file path is a field of that reference.
        text += "<xmpMM:Manifest><rdf:Seq>";
        for (const QString &path : placed)
            text += "<rdf:li rdf:parseType=\"Resource\"><stMfs:linkForm>EmbedByReference</stMfs:linkForm>"
                    "<stMfs:reference rdf:parseType=\"Resource\"><stRef:filePath>" + path.toStdString() +
                    "</stRef:filePath></stMfs:reference></rdf:li>";
        text += "</rdf:Seq></xmpMM:Manifest>";
    }
    text += "</rdf:Description></rdf:RDF></x:xmpmeta>\n"
            "<?xpacket end=\"w\"?>";
    return text;
}

// A PDF-like document holding a packet, as PDF-based Illustrator documents carry theirs.
QByteArray pdfWithPacket(const std::string &xmp)
{
    // Length is the packet's size in bytes, which std::string::size() gives directly for UTF-8
    // text. The \r after \xD3 also ends the hex escape; a digit placed right behind it would be
    // read as part of the escape. There is no cross-reference table, so this is enough to carry a
    // packet but isn't a complete PDF.
    return QByteArray::fromStdString("%PDF-1.6\r%\xE2\xE3\xCF\xD3\r1 0 obj\r<</Type/Metadata/Subtype/XML/Length " +
                                     std::to_string(xmp.size()) + ">>stream\r\n" + xmp +
                                     "\r\nendstream\rendobj\rtrailer\r<<>>\r%%EOF\r");
}

// A current creator tool sends the document down the XMP route, where fonts and placed files come
// from the packet alone. NoSuchFont-Bold is still listed, as a font doesn't need to be installed
// to become an entry.
TEST_F(RealServicesTest, ACurrentIllustratorFileIsReadFromItsXMP)
{
    const auto scope = install();
    const QString file = path(QStringLiteral("poster.ai"));
    ASSERT_TRUE(kestora::test::writeFile(
        file, pdfWithPacket(packet("Adobe Illustrator 28.0 (Macintosh)",
                                   {QStringLiteral("ABCDEF+MyriadPro-Regular"), QStringLiteral("NoSuchFont-Bold")},
                                   {QStringLiteral("/Volumes/Art/photo.psd")}))));
    StatusRecorder status(&document);

    EXPECT_TRUE(VDQNScanDocumentAtPath(&document, file, lists, &details));
    EXPECT_EQ(details.route, CreatorRoute::XMPInformation);
    EXPECT_EQ(namesOf(lists.fonts), (QStringList{QStringLiteral("MyriadPro-Regular"), QStringLiteral("NoSuchFont-Bold")}));
    EXPECT_EQ(pathsOf(lists.placed), QStringList{QStringLiteral("/Volumes/Art/photo.psd")});
    EXPECT_EQ(status.messages(),
              (QStringList{QStringLiteral("Found font: MyriadPro-Regular"), QStringLiteral("Found font: NoSuchFont-Bold"),
                           QStringLiteral("Found image: photo.psd")}));
    // The document looks like a PDF, yet its content wasn't scanned: the packet was enough.
    EXPECT_EQ(pdfScans, 0);

    // Deep scanning adds the file scan for the same document, so the count goes from 0 to 1. The
    // lists are reused, and the font count stays at two instead of growing to four.
    defaults.set(VDQNEnableDeepScanningDefaultsKey, true);
    EXPECT_TRUE(VDQNScanDocumentAtPath(&document, file, lists, &details));
    EXPECT_EQ(pdfScans, 1);
    EXPECT_EQ(lists.fonts.size(), 2u);
}

// With CS2 as creator the packet isn't used for the lists: it names Helvetica, but the route is
// the file scan, and the recording scan adds nothing, so the font list stays empty.
TEST_F(RealServicesTest, AnOldIllustratorFileIsScannedAndAMissingFileIsUnreadable)
{
    const auto scope = install();
    const QString file = path(QStringLiteral("old.ai"));
    ASSERT_TRUE(kestora::test::writeFile(
        file, pdfWithPacket(packet("Adobe Illustrator CS2", {QStringLiteral("Helvetica")}, {}))));
    EXPECT_TRUE(VDQNScanDocumentAtPath(&document, file, lists, &details));
    EXPECT_EQ(details.route, CreatorRoute::FileScan);
    EXPECT_EQ(details.fileFormat, FileFormat::PDF);
    EXPECT_EQ(pdfScans, 1);
    EXPECT_TRUE(lists.fonts.empty());

    // A missing file still gets the answer true; only couldNotRead tells that nothing was read.
    // Callers can't take the return value as a sign of success.
    EXPECT_TRUE(VDQNScanDocumentAtPath(&document, path(QStringLiteral("gone.ai")), lists, &details));
    EXPECT_TRUE(details.couldNotRead);
    // A folder in place of a document is handled like a missing file. The PDF count stays at 1
    // from the first scan, so neither of the two got as far as a content scan.
    EXPECT_TRUE(VDQNScanDocumentAtPath(&document, root(), lists, &details));
    EXPECT_TRUE(details.couldNotRead);
    EXPECT_EQ(pdfScans, 1);
}

TEST_F(RealServicesTest, TheStandardFileScanReadsAnEPSHeader)
{
    // The argument false keeps the standard file scans in place, so the entries below come from
    // real parsing of the header.
    const auto scope = install(false);
    // Lines end in a bare carriage return, and the %%+ line continues the DocumentFonts comment
    // before it. A reader that splits only at line feeds or ignores %%+ would lose Times-Roman.
    const QString file = path(QStringLiteral("label.eps"));
    ASSERT_TRUE(kestora::test::writeFile(file, QByteArrayLiteral("%!PS-Adobe-3.0 EPSF-3.0\r"
                                                                 "%%Creator: A drawing program\r"
                                                                 "%%DocumentFonts: Helvetica\r"
                                                                 "%%+ Times-Roman\r"
                                                                 "%%DocumentFiles: /Art/logo.tif\r"
                                                                 "%%EndComments\r"
                                                                 "%%EOF\r")));
    StatusRecorder status(&document);
    EXPECT_TRUE(VDQNScanDocumentAtPath(&document, file, lists, &details));
    EXPECT_EQ(details.fileFormat, FileFormat::PostScript);
    EXPECT_EQ(namesOf(lists.fonts), (QStringList{QStringLiteral("Helvetica"), QStringLiteral("Times-Roman")}));
    EXPECT_EQ(pathsOf(lists.placed), QStringList{QStringLiteral("/Art/logo.tif")});
    // Two fonts and one placed file, with one message for each.
    EXPECT_EQ(status.messages().size(), 3);
}

// A document (or a placed EPS image) that turns out to be a named pipe would hold the scan, and
// with it the window that waits for the scan, until something writes to the pipe.
TEST_F(RealServicesTest, ANamedPipeIsUnreadableAndDoesNotHoldTheScan)
{
    // The real scans are needed here, since a recording one would never open the pipe and could
    // not be held by it.
    const auto scope = install(false);
    const kestora::test::NamedPipe pipe(path(QStringLiteral("poster.ai")));
    ASSERT_TRUE(pipe.made());
    bool answer = false;
    // The scan runs under a time limit, so one that waits on the pipe shows up as a failed
    // expectation. The last argument gives the helper a way to release the pipe and let a held
    // scan go on.
    EXPECT_TRUE(kestora::test::finishesWithin(
        5000, [&] { answer = VDQNScanDocumentAtPath(&document, pipe.path(), lists, &details); },
        [&] { pipe.release(); }));
    // The answer is true here too, as for a missing file; couldNotRead carries the failure.
    EXPECT_TRUE(answer);
    EXPECT_EQ(details.route, CreatorRoute::FileScan);
    EXPECT_TRUE(details.couldNotRead);
    EXPECT_TRUE(lists.isEmpty());
}

// The two counts say which content scan is expected to run for the file. A row on the XMP route
// has zero in both.
struct CorpusCase {
    const char *file;
    CreatorRoute route;
    int pdfScans;
    int postScriptScans;
    bool couldNotRead;
};

// The suffix alone doesn't settle the route: BlueSquare.ai is scanned as a PDF, while the other
// .ai files are answered from their XMP. The JPEG reaches neither scan and is reported as
// unreadable, so "could not read" also covers files whose format can't be scanned.
TEST_F(RealServicesTest, CorpusDocumentsTakeTheirRoutes)
{
    const CorpusCase cases[] = {
        {"illustrator/runc-icon-color.ai", CreatorRoute::XMPInformation, 0, 0, false},
        {"illustrator/runc-horizontal-black.ai", CreatorRoute::XMPInformation, 0, 0, false},
        {"illustrator/oci-icon-color.ai", CreatorRoute::XMPInformation, 0, 0, false},
        {"xmp-sdk/BlueSquare.ai", CreatorRoute::FileScan, 1, 0, false},
        {"xmp-sdk/BlueSquare.pdf", CreatorRoute::FileScan, 1, 0, false},
        {"xmp-sdk/BlueSquare.eps", CreatorRoute::FileScan, 0, 1, false},
        {"xmp-sdk/BlueSquare.jpg", CreatorRoute::FileScan, 0, 0, true},
    };
    const auto scope = install();
    for (const CorpusCase &c : cases) {
        // The macro declares file, the path that the scan below is given.
        KESTORA_CORPUS_FILE(file, c.file);
        SCOPED_TRACE(c.file);
        // All rows share one fixture, so without this reset the counts of earlier rows would add
        // up and the later expectations would fail.
        pdfScans = postScriptScans = 0;
        EXPECT_TRUE(VDQNScanDocumentAtPath(&document, file, lists, &details));
        // Cast to int so that a mismatch prints as two numbers.
        EXPECT_EQ(int(details.route), int(c.route));
        EXPECT_EQ(pdfScans, c.pdfScans);
        EXPECT_EQ(postScriptScans, c.postScriptScans);
        EXPECT_EQ(details.couldNotRead, c.couldNotRead);
        // None of them lists a font or a placed file in its XMP.
        EXPECT_TRUE(lists.isEmpty());
    }
}

// --- Fonts of a fixture font folder ------------------------------------------------------------

class FixtureFontsTest : public RealServicesTest {
protected:
    // Declared before registry, so it is destroyed after it, and the folder object outlives this
    // fixture's hold on the registry.
    kestora::test::fonts::FontFolder folder;
    std::shared_ptr<FontRegistry> registry;

    // A failed ASSERT leaves only this function, not the test that called it; the test would then
    // go on without the shared registry being set.
    void useRegistry()
    {
        registry = folder.registry();
        ASSERT_TRUE(registry);
        FontRegistry::setShared(registry);
    }
    // The shared registry is static state that outlasts the fixture. Clearing it keeps later tests
    // from seeing the fonts of this folder.
    void TearDown() override { FontRegistry::setShared(nullptr); }

    // Uses a new list for each call, so asking for the same name twice makes a new look-up instead
    // of being dropped as a repeat. The check is an EXPECT because an ASSERT can't be used in a
    // function that returns a value; callers must test the result for null.
    KSDocFileRef found(const QString &name)
    {
        KSDocFileList fonts;
        VDQNAddFoundFont(&document, name, fonts);
        EXPECT_EQ(fonts.size(), 1u);
        return fonts.empty() ? nullptr : fonts.front();
    }
};

TEST_F(FixtureFontsTest, InstalledFontsGetTheirFilesKindsAndPrinterFonts)
{
    using namespace kestora::test::fonts;
    // The font files are required before anything is copied or installed, so the test depends on
    // them being present on the machine.
    KESTORA_REQUIRE_FONT_FILE(urwType1(QStringLiteral("NimbusSans-Bold")));
    KESTORA_REQUIRE_FONT_FILE(urwOpenType(QStringLiteral("NimbusRoman-Regular")));
    KESTORA_REQUIRE_FONT_FILE(dejaVu(QStringLiteral("DejaVuSans")));
    // add() gives back the path inside the fixture folder, and that is the path the entries are
    // compared with below.
    const QString type1 = folder.add(urwType1(QStringLiteral("NimbusSans-Bold")));
    // Only the bold font gets its metrics file. The italic one is added without, so the pair shows
    // that the printer-font path depends on that file and not on the subkind alone.
    const QString metrics = folder.add(urwMetrics(QStringLiteral("NimbusSans-Bold")));
    const QString bareType1 = folder.add(urwType1(QStringLiteral("NimbusSans-Italic")));
    const QString openType = folder.add(urwOpenType(QStringLiteral("NimbusRoman-Regular")));
    const QString trueType = folder.add(dejaVu(QStringLiteral("DejaVuSans")));
    const auto scope = install();
    useRegistry();

    const KSDocFileRef bold = found(QStringLiteral("ABCDEF+NimbusSans-Bold"));
    ASSERT_TRUE(bold);
    EXPECT_EQ(bold->name(), QStringLiteral("NimbusSans-Bold"));
    EXPECT_EQ(bold->path(), type1);
    EXPECT_EQ(bold->docSubType(), KSDocSubTypeType1Font);
    EXPECT_EQ(bold->attributeForKey(KSAttrKeyPrinterFontPath).toString(), metrics);

    // Also Type 1, but with no metrics beside it: the entry is complete except for the
    // printer-font key, which is left out.
    const KSDocFileRef italic = found(QStringLiteral("NimbusSans-Italic"));
    ASSERT_TRUE(italic);
    EXPECT_EQ(italic->path(), bareType1);
    EXPECT_EQ(italic->docSubType(), KSDocSubTypeType1Font);
    EXPECT_FALSE(italic->attributeForKey(KSAttrKeyPrinterFontPath).isValid());

    const KSDocFileRef roman = found(QStringLiteral("NimbusRoman-Regular"));
    ASSERT_TRUE(roman);
    EXPECT_EQ(roman->path(), openType);
    EXPECT_EQ(roman->docSubType(), KSDocSubTypeOpenTypeFont);
    EXPECT_FALSE(roman->attributeForKey(KSAttrKeyPrinterFontPath).isValid());

    const KSDocFileRef sans = found(QStringLiteral("DejaVuSans"));
    ASSERT_TRUE(sans);
    EXPECT_EQ(sans->path(), trueType);
    EXPECT_EQ(sans->docSubType(), KSDocSubTypeTrueTypeFont);
    EXPECT_FALSE(sans->attributeForKey(KSAttrKeyPrinterFontPath).isValid());

    // A font that is not installed gets nothing of a substitute.
    const KSDocFileRef missing = found(QStringLiteral("Helvetica-Condensed"));
    ASSERT_TRUE(missing);
    EXPECT_FALSE(missing->hasPath());
    EXPECT_EQ(missing->docSubType(), KSDocSubTypeUnknown);

    // The wrappers have to agree with the entries made above, since both ask the same registry.
    EXPECT_EQ(VDQNFontFilePathForName(QStringLiteral("DejaVuSans")), trueType);
    EXPECT_EQ(VDQNSubTypeForFontName(QStringLiteral("NimbusSans-Bold")), KSDocSubTypeType1Font);
    EXPECT_EQ(VDQNOutlineFontFilePathForName(QStringLiteral("NimbusSans-Bold")), metrics);
}

// The registry starts on an empty folder, so the first request finds no file. The font is then
// added without telling the registry, and the second request finds it only because asking for a
// missing font makes the registry look again.
TEST_F(FixtureFontsTest, AskingForAMissingFontFindsOneInstalledSince)
{
    using namespace kestora::test::fonts;
    KESTORA_REQUIRE_FONT_FILE(dejaVu(QStringLiteral("DejaVuSerif")));
    const auto scope = install();
    useRegistry();

    const KSDocFileRef before = found(QStringLiteral("DejaVuSerif"));
    ASSERT_TRUE(before);
    EXPECT_FALSE(before->hasPath());

    // Placed in a subfolder, which shows that the new look also reaches below the top of the font
    // folder.
    const QString added = folder.add(dejaVu(QStringLiteral("DejaVuSerif")), QStringLiteral("new/DejaVuSerif.ttf"));
    ASSERT_FALSE(added.isEmpty());
    const KSDocFileRef after = found(QStringLiteral("DejaVuSerif"));
    ASSERT_TRUE(after);
    EXPECT_EQ(after->path(), added);
    EXPECT_EQ(after->docSubType(), KSDocSubTypeTrueTypeFont);

    // With auto-activation off, the registry is not asked to look again.
    ASSERT_TRUE(QFile::remove(added));
    defaults.set(VDQNAutoActivateMissingFontsDefaultsKey, false);
    // Read after the file was removed and just before the request. The folder has changed by now,
    // so an unchanged generation afterwards shows that the request didn't make the registry look
    // again.
    const std::uint64_t generation = registry->generation();
    const KSDocFileRef stale = found(QStringLiteral("NoSuchFont"));
    ASSERT_TRUE(stale);
    EXPECT_EQ(registry->generation(), generation);
}

} // namespace

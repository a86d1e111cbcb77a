// The raw-text reading of XMP packets (the PostScript route of Illustrator 13 and later), and the
// same packets read through the XMP reader.

#include "ScannerEntryTestSupport.h"

#include "inspection/VDDocumentScanner.h"
#include "inspection/VDXMPReader.h"

#include <QObject>

#include <gtest/gtest.h>

#include <string>

using namespace kestora::inspection;
using namespace kestora::test::scanner;

namespace {

// A packet as Illustrator writes it, with prefix ("xmp" or "xap") on the page-text and
// media-management namespaces, holding the given font items and manifest items.
std::string packetText(const std::string &prefix, const std::string &fontItems, const std::string &manifestItems)
{
    // The prefix "xmp" gives "xmpTPg" and "xmpMM", "xap" gives "xapTPg" and "xapMM". The namespace
    // URIs stay the same, so two packets built from the same items differ only in these names.
    const std::string tpg = prefix + "TPg";
    const std::string mm = prefix + "MM";
    // The three bytes in the begin attribute are the UTF-8 byte order mark. Items are inserted
    // verbatim between the list tags, which lets a test pass broken or empty ones.
    return "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
           "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
           " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
           "  <rdf:Description rdf:about=\"\"\n"
           "    xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\"\n"
           "    xmlns:" + tpg + "=\"http://ns.adobe.com/xap/1.0/t/pg/\"\n"
           "    xmlns:stFnt=\"http://ns.adobe.com/xap/1.0/sType/Font#\"\n"
           "    xmlns:" + mm + "=\"http://ns.adobe.com/xap/1.0/mm/\"\n"
           "    xmlns:stRef=\"http://ns.adobe.com/xap/1.0/sType/ResourceRef#\"\n"
           "    xmlns:stMfs=\"http://ns.adobe.com/xap/1.0/sType/ManifestItem#\">\n"
           "   <xmp:CreatorTool>Adobe Illustrator CS3</xmp:CreatorTool>\n"
           "   <" + tpg + ":Fonts>\n"
           "    <rdf:Bag>\n" + fontItems +
           "    </rdf:Bag>\n"
           "   </" + tpg + ":Fonts>\n"
           "   <" + mm + ":Manifest>\n"
           "    <rdf:Seq>\n" + manifestItems +
           "    </rdf:Seq>\n"
           "   </" + mm + ":Manifest>\n"
           "  </rdf:Description>\n"
           " </rdf:RDF>\n"
           "</x:xmpmeta>\n"
           "<?xpacket end=\"w\"?>";
}

// The name goes in without escaping, so raw UTF-8 bytes reach the scan unchanged.
std::string fontItem(const std::string &name)
{
    return "     <rdf:li rdf:parseType=\"Resource\">\n"
           "      <stFnt:fontName>" + name + "</stFnt:fontName>\n"
           "      <stFnt:fontType>Open Type</stFnt:fontType>\n"
           "     </rdf:li>\n";
}

// The path is not escaped either: a caller can pass ready-made entities, or bytes that are not
// UTF-8, to test their decoding.
std::string manifestItem(const std::string &path, const std::string &linkForm = "EmbedByReference")
{
    return "     <rdf:li rdf:parseType=\"Resource\">\n"
           "      <stMfs:linkForm>" + linkForm + "</stMfs:linkForm>\n"
           "      <stMfs:reference rdf:parseType=\"Resource\">\n"
           "       <stRef:filePath>" + path + "</stRef:filePath>\n"
           "      </stMfs:reference>\n"
           "     </rdf:li>\n";
}

// text with the first occurrence of piece removed.
std::string without(std::string text, const std::string &piece)
{
    // If the piece does not occur, the text comes back unchanged and the case built from it would
    // test an intact packet.
    const auto at = text.find(piece);
    if (at != std::string::npos)
        text.erase(at, piece.size());
    return text;
}

// A font item with a family but no stFnt:fontName. Placed between good items, it must add nothing
// and must not stop the reading of those after it.
const std::string kItemWithoutName = "     <rdf:li rdf:parseType=\"Resource\">\n"
                                     "      <stFnt:fontFamily>Nameless</stFnt:fontFamily>\n"
                                     "     </rdf:li>\n";
// The manifest counterpart: a link form with no reference, hence no path to add.
const std::string kItemWithoutReference = "     <rdf:li rdf:parseType=\"Resource\">\n"
                                          "      <stMfs:linkForm>ReferenceStream</stMfs:linkForm>\n"
                                          "     </rdf:li>\n";

class XmpPacketTextTest : public ::testing::Test {
protected:
    QObject document;
    ScriptedServices services;
    // Scans add to these lists, so a test that scans several packets clears them in between.
    ScanLists lists;

    // Installed before each test body, since the scan functions are called there directly.
    void SetUp() override { services.install(); }
};

// One packet with the names and paths expected from it, in packet order; what is the label shown
// when a case fails.
struct PacketCase {
    const char *what;
    std::string text;
    QStringList fonts;
    QStringList placed;
};

TEST_F(XmpPacketTextTest, FontsAndPlacedFilesComeFromBothPrefixes)
{
    // Covers prefix removal and duplicates at once: "ABCDEF+MyriadPro-Regular" loses its subset
    // tag and becomes "MyriadPro-Regular", so the last item repeats the first and two names remain
    // out of four items.
    const std::string fonts = fontItem("ABCDEF+MyriadPro-Regular") + kItemWithoutName + fontItem("MinionPro-It") +
                              fontItem("MyriadPro-Regular");
    const std::string manifest = manifestItem("/Volumes/Art/Logo Final.tif") + kItemWithoutReference +
                                 manifestItem("/Volumes/Art/photo.psd", "ReferenceStream");
    const QStringList expectedFonts{QStringLiteral("MyriadPro-Regular"), QStringLiteral("MinionPro-It")};
    const QStringList expectedPlaced{QStringLiteral("/Volumes/Art/Logo Final.tif"), QStringLiteral("/Volumes/Art/photo.psd")};

    // The damaged cases show how far damage spreads. Removing the first "</rdf:Bag>" loses the
    // font "Gone", yet the manifest after it still gives "/kept.tif". An item missing its own end
    // tag stops its list there: "First" stays and "Cut" is not reported.
    const PacketCase cases[] = {
        {"current toolkits (xmp)", packetText("xmp", fonts, manifest), expectedFonts, expectedPlaced},
        {"older toolkits (xap)", packetText("xap", fonts, manifest), expectedFonts, expectedPlaced},
        {"empty item between others",
         packetText("xmp", fontItem("A") + "<rdf:li rdf:parseType=\"Resource\"></rdf:li>" + fontItem("B"), ""),
         {QStringLiteral("A"), QStringLiteral("B")}, {}},
        {"reference without a link form",
         packetText("xmp", "",
                    "<rdf:li rdf:parseType=\"Resource\"><stMfs:reference rdf:parseType=\"Resource\">"
                    "<stRef:filePath>/a/b.eps</stRef:filePath></stMfs:reference></rdf:li>"),
         {}, {QStringLiteral("/a/b.eps")}},
        {"markers in another case", packetText("XMP", fontItem("Courier"), ""), {QStringLiteral("Courier")}, {}},
        {"font list without its end", without(packetText("xmp", fontItem("Gone"), manifestItem("/kept.tif")), "</rdf:Bag>"),
         {}, {QStringLiteral("/kept.tif")}},
        {"an item without its end ends the list",
         packetText("xmp", fontItem("First") + "<rdf:li rdf:parseType=\"Resource\"><stFnt:fontName>Cut</stFnt:fontName>", ""),
         {QStringLiteral("First")}, {}},
        {"no packet", "%!PS-Adobe-3.0\r%%Creator: Adobe Illustrator(R) 13.0\r", {}, {}},
    };
    for (const PacketCase &c : cases) {
        SCOPED_TRACE(c.what);
        lists.clear();
        // The answer is true even for the text without a packet: it says that there was text to
        // scan, not that something was found.
        EXPECT_TRUE(VDQNScanXMPPacketText(&document, c.text, lists));
        EXPECT_EQ(namesOf(lists.fonts), c.fonts);
        EXPECT_EQ(pathsOf(lists.placed), c.placed);
        EXPECT_TRUE(lists.embedded.empty());
    }
}

TEST_F(XmpPacketTextTest, AnEmptyTextAnswersNo)
{
    // A default string_view has a null data pointer, while "" has a valid pointer and length zero.
    // Both must take the same way out.
    EXPECT_FALSE(VDQNScanXMPPacketText(&document, std::string_view(), lists));
    EXPECT_FALSE(VDQNScanXMPPacketText(&document, "", lists));
    EXPECT_TRUE(lists.isEmpty());
}

TEST_F(XmpPacketTextTest, NamesAreDecodedAsUTF8AndPathsUnescaped)
{
    // The byte 9F cannot follow "M" in valid UTF-8, so that path is read as Mac OS Roman, where it
    // is a u with diaeresis. The entity case pins down a single pass: "&amp;amp;" becomes "&amp;"
    // and not "&", and "&GT;" shows that case does not matter.
    const struct {
        const char *what;
        std::string raw;
        QString decoded;
    } paths[] = {
        {"UTF-8", "/Volumes/Kunde/M\xC3\xBC" "nchen \xE2\x82\xAC.tif", QStringLiteral("/Volumes/Kunde/M\u00FCnchen \u20AC.tif")},
        {"not UTF-8: Mac OS Roman", "/Volumes/Kunde/M\x9F" "nchen.tif", QStringLiteral("/Volumes/Kunde/M\u00FCnchen.tif")},
        {"entities", "/Art/Tom &amp;amp; Jerry &lt;1&GT; &quot;x&quot; &apos;y&apos;.tif",
         QStringLiteral("/Art/Tom &amp; Jerry <1> \"x\" 'y'.tif")},
    };
    for (const auto &c : paths) {
        SCOPED_TRACE(c.what);
        lists.clear();
        ASSERT_TRUE(VDQNScanXMPPacketText(&document, packetText("xmp", "", manifestItem(c.raw)), lists));
        EXPECT_EQ(pathsOf(lists.placed), QStringList{c.decoded});
    }

    // No clear() is needed here: the last path packet had an empty font list, so lists.fonts is
    // still empty.
    ASSERT_TRUE(VDQNScanXMPPacketText(&document, packetText("xmp", fontItem("Caf\xC3\xA9-Bold"), ""), lists));
    EXPECT_EQ(namesOf(lists.fonts), QStringList{QStringLiteral("Caf\u00E9-Bold")});
}

TEST_F(XmpPacketTextTest, FoundItemsAreAnnounced)
{
    // Must exist before the scan, because it sees only what is posted while it is registered.
    StatusRecorder status(&document);
    ASSERT_TRUE(VDQNScanXMPPacketText(
        &document, packetText("xmp", fontItem("Helvetica") + fontItem("Helvetica"), manifestItem("/a/logo.eps")), lists));
    // Helvetica occurs twice in the packet but is announced once, and the image is announced by
    // file name, "logo.eps", rather than by its full path.
    EXPECT_EQ(status.messages(),
              (QStringList{QStringLiteral("Found font: Helvetica"), QStringLiteral("Found image: logo.eps")}));
}

TEST_F(XmpPacketTextTest, TheReaderAndTheTextScanAgreeOnAPacket)
{
    const std::string text =
        packetText("xmp", fontItem("ABCDEF+MyriadPro-Regular") + kItemWithoutName + fontItem("AdobeCaslonPro-Bold"),
                   manifestItem("/Volumes/Art/Logo Final.tif") + manifestItem("/Volumes/Art/map.pdf"));
    const std::shared_ptr<VDXMPReader> reader = VDXMPReader::sharedReader();
    ASSERT_TRUE(reader);
    const std::optional<QVariantMap> info = reader->infoFromPacket(text);
    ASSERT_TRUE(info);

    // A list of its own, because adding both results to one list would let duplicate removal hide
    // a difference between the two routes.
    ScanLists fromReader;
    ASSERT_TRUE(VDQNAddFilesFromXMPInfo(&document, info, fromReader));
    ASSERT_TRUE(VDQNScanXMPPacketText(&document, text, lists));

    // Both routes must drop the subset tag, skip the nameless item and keep the packet's order.
    const QStringList fonts{QStringLiteral("MyriadPro-Regular"), QStringLiteral("AdobeCaslonPro-Bold")};
    const QStringList placed{QStringLiteral("/Volumes/Art/Logo Final.tif"), QStringLiteral("/Volumes/Art/map.pdf")};
    EXPECT_EQ(namesOf(fromReader.fonts), fonts);
    EXPECT_EQ(pathsOf(fromReader.placed), placed);
    EXPECT_EQ(namesOf(lists.fonts), fonts);
    EXPECT_EQ(pathsOf(lists.placed), placed);
}

} // namespace

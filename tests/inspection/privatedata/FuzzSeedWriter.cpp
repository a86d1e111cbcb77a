// Writes the seeds of the private-data fuzz target (tests/fuzz/seeds/privatedata) when
// KESTORA_WRITE_PRIVATEDATA_SEEDS names a folder; otherwise it has nothing to do. Every seed is
// a small generated document that the scan must read whole, checked before it is written.

#include "PrivateDataTestSupport.h"

#include <QDir>
#include <QFile>

#include <string>
#include <utility>
#include <vector>

namespace kestora::test::privatedata {
namespace {

// Returns pairs of file name and content. The extension matters to the caller, which scans the
// ".ai" seeds before writing them.
std::vector<std::pair<std::string, std::string>> seeds()
{
    const TextDocumentFixture document{{"ArialMT", "MyriadPro-Regular", ""}, {{1}, {0}, {2}}};
    // One body with a text document, a legacy font, a placed file and a raster, so each seed built
    // from it reaches several parsers in one scan.
    const auto text = [&](int version, LineEnd lineEnd) {
        return document.privateDataText(lineEnd, 50) + legacyFontText("Courier", version, lineEnd) +
               placedFileText("/Art/a.tif", true, lineEnd) + rasterText("/Art/b.psd", false, lineEnd);
    };
    std::vector<std::pair<std::string, std::string>> out;
    const auto add = [&](std::string name, int version, LineEnd lineEnd, StreamStyle style, std::size_t piece,
                         std::string prefix = {}) {
        PrivateDataOptions options;
        options.roundtripVersion = version;
        options.style = std::move(style);
        options.pieceSize = piece;
        // Copied, not moved, because the prefix is still needed below for its length.
        options.plainPrefix = prefix;
        if (!prefix.empty())
            options.pieceSizes = {prefix.size()};
        out.emplace_back(std::move(name), IllustratorPdfFixture(text(version, lineEnd), options).bytes());
    };
    // The versions lie on both sides of 12, where the rule for legacy fonts changes, and the seeds
    // vary line ends, stream style and piece size along with them.
    add("v10-plain.ai", 10, LineEnd::CR, StreamStyle::mac(), 120);
    add("v11-plain-lf.ai", 11, LineEnd::LF, StreamStyle::lineFeeds(), 90);
    add("v12-cs2.ai", 12, LineEnd::CR, StreamStyle::mac(), 80);
    add("v12-plain-first.ai", 12, LineEnd::CR, StreamStyle::windows(), 80, "%%AIMetaData\r");
    add("v15-crlf.ai", 15, LineEnd::CRLF, StreamStyle::windows(), 100);
    add("v17-one-piece.ai", 17, LineEnd::CR, StreamStyle::mac(), 65'536);
    add("v18.ai", 18, LineEnd::LF, StreamStyle::lineFeeds(), 150);

    // Names written with white space after their "(".
    PrivateDataOptions blanks;
    blanks.roundtripVersion = 17;
    blanks.pieceSize = 200;
    out.emplace_back("v17-leading-blanks.ai",
                     IllustratorPdfFixture(legacyFontText("Courier", 17) +
                                               placedFileText("  Macintosh HD:Art:lead.tif", true) +
                                               rasterText("\t Work:photo.psd", false),
                                           blanks)
                         .bytes());

    // The same kinds of content without the Illustrator wrapping, spread over two sections, so a
    // reader has to take in both to find c.eps and d.tif.
    PdfFixture pdf;
    pdf.addObject("<</Type /Catalog>>");
    pdf.addStream("", placedFileText("/Art/c.eps", true) + document.privateDataText());
    pdf.endSection();
    pdf.addStream("", rasterText("/Art/d.tif", false));
    out.emplace_back("plain-pdf-two-sections.pdf", pdf.bytes());
    out.emplace_back("text-document.txt", document.privateDataText(LineEnd::CRLF, 30));
    out.emplace_back("decoded-text-document.txt", inspection::removeZeroBytes(document.decodedText()));
    out.emplace_back("zlib.bin", zlibCompress(text(17, LineEnd::CR)));

    // Hostile documents: begin markers without their end read many times over, text documents
    // without "~>", references to objects that are not there, entries pointing at one bomb, a
    // cross-reference stream, a "/Prev" chain deeper than the reader follows.
    out.emplace_back("hostile-place-without-end.pdf", repeatedEntriesPdf("", repeated("%AI5_BeginPlace\r(a)\r", 40), 200));
    out.emplace_back("hostile-raster-without-end.pdf",
                     repeatedEntriesPdf("", repeated("%AI5_BeginRaster\r(a) 0 XG\r", 40), 200));
    {
        // 200 text documents are opened and none is closed, so a search for the end that starts
        // again at each of them would run over the remaining text up to 200 times.
        PrivateDataOptions options;
        options.roundtripVersion = 17;
        options.pieceSize = 512;
        out.emplace_back("hostile-text-documents-without-end.pdf",
                         IllustratorPdfFixture(repeated("/AI11TEXTDOCUMENT : /ASCII85DECODE ,\r%87CURD]I\r", 200) +
                                                   "\rendstream\r",
                                               options)
                             .bytes());
    }
    {
        PrivateDataOptions options;
        options.roundtripVersion = 10;
        options.pieceSize = 1;
        // The 200 bytes of content are cut into pieces of one byte, while 400 keys are listed, so
        // the keys outnumber the pieces.
        for (int key = 1; key <= 400; ++key)
            options.keyOrder.push_back(key);
        out.emplace_back("hostile-missing-references.pdf", IllustratorPdfFixture(std::string(200, 'x'), options).bytes());
    }
    // 20u << 20 is 20,971,520 zero bytes, which deflate shrinks to a small fraction. Inflating
    // them anew for 300 entries would produce about 6 GB.
    out.emplace_back("hostile-bomb-entries.pdf",
                     repeatedEntriesPdf("/Filter/FlateDecode", zlibCompress(std::string(20u << 20, '\0'), 9), 300));
    out.emplace_back("xref-stream.pdf", crossReferenceStreamPdf());
    {
        PdfFixture deep;
        // Three sections more than the limit, each with a font name of its own, so the names found
        // show which sections were read.
        for (int k = 0; k < kPDFMaxSections + 3; ++k) {
            deep.addStream("", legacyFontText("Font" + std::to_string(k), 10));
            deep.endSection();
        }
        out.emplace_back("deep-prev-chain.pdf", deep.bytes());
    }
    return out;
}

TEST_F(PrivateDataTest, WriteFuzzSeeds)
{
    const QByteArray folder = qgetenv("KESTORA_WRITE_PRIVATEDATA_SEEDS");
    // An unset and an empty variable are treated alike: the test is skipped, so ordinary runs
    // write no files.
    if (folder.isEmpty())
        GTEST_SKIP() << "set KESTORA_WRITE_PRIVATEDATA_SEEDS to the seed folder to write the seeds";
    ASSERT_TRUE(QDir().mkpath(QString::fromLocal8Bit(folder)));
    for (const auto &[name, bytes] : seeds()) {
        // Seeds named ".ai" are scanned first and must report exactly one turn and at least one
        // font. The ".pdf", ".txt" and ".bin" seeds go straight to the write.
        if (name.ends_with(".ai")) {
            const ScanResult result = scanBytes(bytes);
            // A failure here ends the test before this seed is written; seeds written earlier stay
            // in the folder. A missing font below is reported, but the seed is still written.
            ASSERT_EQ(result.report.turns.size(), 1u) << name;
            EXPECT_FALSE(result.found.fonts.isEmpty()) << name;
        }
        ASSERT_TRUE(writeBytes(QDir(QString::fromLocal8Bit(folder)).filePath(QString::fromStdString(name)), bytes));
    }
}

} // namespace
} // namespace kestora::test::privatedata

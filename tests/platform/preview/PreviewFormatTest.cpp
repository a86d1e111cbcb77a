/*
 * Checks the decisions taken around drawing a preview: which format some bytes are, which
 * ImageMagick coder they get, what size fits a box, where the sections of a DOS EPS lie, what
 * bounding box an EPS states and which arguments Ghostscript receives. Inputs are built in memory
 * and nothing is rendered. The table tests stream a label into a non-fatal expectation, so a
 * failure names its row and the later rows still run.
 */
#include "platform/preview/EpsHeader.h"
#include "platform/preview/Ghostscript.h"
#include "platform/preview/PreviewFormat.h"

#include "tests/platform/preview/PreviewFixtures.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace kestora::platform;
using kestora::test::dosEps;

namespace {

QByteArray pictFileHead(bool version2)
{
    // Explicit lengths are needed because QByteArray otherwise stops at the first zero byte of a
    // literal. The result is 534 bytes for version 2 (512 + 10 + 4 + 8) and 532 for version 1.
    QByteArray bytes(512, '\0');
    bytes += QByteArray("\x00\x20\x00\x00\x00\x00\x00\x10\x00\x10", 10);
    bytes += version2 ? QByteArray("\x00\x11\x02\xFF", 4) : QByteArray("\x11\x01", 2);
    bytes += QByteArray(8, '\0');
    return bytes;
}

TEST(PreviewFormat, IsToldByContentNotByName)
{
    struct Case {
        const char *what;
        QByteArray head;
        const char *fileName;
        PreviewFormat expected;
    };
    // PostScript that mentions %PDF stays PostScript, and %PDF counts after 300 bytes of junk but
    // not after 1100. PICT is the exception to the test's name: the same bytes are refused under
    // .txt, so there the extension takes part.
    const Case cases[] = {
        {"pdf", "%PDF-1.7\n", "a.pdf", PreviewFormat::Pdf},
        {"pdf-compatible illustrator", "%PDF-1.5\n%\xE2\xE3", "a.ai", PreviewFormat::Pdf},
        {"pdf after junk", QByteArray(300, ' ') + "%PDF-1.4", "a.pdf", PreviewFormat::Pdf},
        {"pdf header too late", QByteArray(1100, ' ') + "%PDF-1.4", "a.pdf", PreviewFormat::Unknown},
        {"eps", "%!PS-Adobe-3.0 EPSF-3.0\n", "a.eps", PreviewFormat::PostScript},
        {"legacy illustrator", "%!PS-Adobe-2.0\n%%Creator: Adobe Illustrator", "a.ai", PreviewFormat::PostScript},
        {"postscript that mentions pdf", "%!PS\n(%PDF-1.4) pop", "a.ps", PreviewFormat::PostScript},
        {"dos eps", dosEps("%!PS", {}), "a.eps", PreviewFormat::DosEps},
        {"psd named tif", "8BPS\x00\x01", "a.tif", PreviewFormat::Psd},
        {"tiff little-endian", QByteArray("II*\0", 4), "x", PreviewFormat::Tiff},
        {"tiff big-endian", QByteArray("MM\0*", 4), "x", PreviewFormat::Tiff},
        {"jpeg", "\xFF\xD8\xFF\xE0", "x", PreviewFormat::Jpeg},
        {"png", "\x89PNG\r\n\x1A\n", "x", PreviewFormat::Png},
        {"gif", "GIF89a", "x", PreviewFormat::Gif},
        {"bmp", "BM" + QByteArray(30, '\0'), "x", PreviewFormat::Bmp},
        {"pict v1", pictFileHead(false), "a.pict", PreviewFormat::Pict},
        {"pict v2", pictFileHead(true), "a.pct", PreviewFormat::Pict},
        {"pict layout in a file named otherwise", pictFileHead(true), "a.txt", PreviewFormat::Unknown},
        {"empty", {}, "a.pdf", PreviewFormat::Unknown},
        {"text", "hello", "a.eps", PreviewFormat::Unknown},
    };
    for (const Case &c : cases)
        EXPECT_EQ(detectPreviewFormat(c.head, QString::fromLatin1(c.fileName)), c.expected) << c.what;
}

TEST(PreviewFormat, MagickIsNeverHandedPostScriptPdfOrUnknownBytes)
{
    for (PreviewFormat format : {PreviewFormat::Unknown, PreviewFormat::Pdf, PreviewFormat::DosEps, PreviewFormat::PostScript})
        EXPECT_TRUE(magickCoderFor(format).isEmpty());
    EXPECT_EQ(magickCoderFor(PreviewFormat::Psd), "PSD");
    EXPECT_EQ(magickCoderFor(PreviewFormat::Pict), "PICT");
}

TEST(PreviewFormat, FittedSizeKeepsProportions)
{
    struct Case {
        QSize natural, box, expected;
    };
    // The smaller of the two side ratios sets the scale: 200x100 in 100x100 gives min(0.5, 1), so
    // 100x50. The function does enlarge, as 50x50 in 512x256 becomes 256x256, so keeping a raster
    // at its natural size is not its job.
    const Case cases[] = {
        {{200, 100}, {100, 100}, {100, 50}},
        {{100, 200}, {100, 100}, {50, 100}},
        {{50, 50}, {512, 256}, {256, 256}},
        {{300, 100}, {}, {300, 100}},           // no box: natural size
        {{1000, 1}, {10, 10}, {10, 1}},          // never below one pixel
        {{100000, 50000}, {}, {kMaxPreviewDimension, kMaxPreviewDimension / 2}},
        {{0, 10}, {10, 10}, {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(fittedSize(c.natural, c.box), c.expected) << c.natural.width() << "x" << c.natural.height();
}

TEST(DosEpsHeader, ReadsSectionsAndChecksThemAgainstTheFile)
{
    // The header takes 30 bytes, so 24 bytes of PostScript start at 30 and 40 bytes of TIFF at 54.
    // They end at 94, exactly the file size, which is why one byte less no longer fits.
    const QByteArray file = dosEps("%!PS-Adobe-3.0 EPSF-3.0\n", QByteArray(40, 'T'));
    const std::optional<DosEpsHeader> header = DosEpsHeader::parse(file);
    ASSERT_TRUE(header);
    EXPECT_EQ(header->postScriptOffset, 30u);
    EXPECT_EQ(header->postScriptLength, 24u);
    EXPECT_EQ(header->tiffOffset, 54u);
    EXPECT_EQ(header->tiffLength, 40u);
    EXPECT_TRUE(header->hasTiffPreview());
    EXPECT_TRUE(header->sectionsFitIn(file.size()));
    EXPECT_FALSE(header->sectionsFitIn(file.size() - 1));

    EXPECT_FALSE(DosEpsHeader::parse(file.left(29)));
    EXPECT_FALSE(DosEpsHeader::parse("%!PS-Adobe-3.0 EPSF-3.0 and some more text"));

    // Offsets near 4 GiB must not wrap around into range.
    QByteArray hostile = file;
    // This sets the TIFF offset, low byte first, to 4294967280. Adding the length 40 in 32 bits
    // would wrap to 24, which seems to lie inside the 94 bytes. Parsing still succeeds;
    // sectionsFitIn has to refuse it.
    hostile.replace(20, 4, QByteArray("\xF0\xFF\xFF\xFF", 4));
    ASSERT_TRUE(DosEpsHeader::parse(hostile));
    EXPECT_FALSE(DosEpsHeader::parse(hostile)->sectionsFitIn(hostile.size()));
    // A section may not start inside the header itself.
    QByteArray overlapping = file;
    // PostScript at 2 with length 24 would end at 26, well inside the file, so only a check of the
    // start can refuse it.
    overlapping.replace(4, 4, QByteArray("\x02\x00\x00\x00", 4));
    EXPECT_FALSE(DosEpsHeader::parse(overlapping)->sectionsFitIn(overlapping.size()));
}

TEST(EpsBoundingBox, ReadsTheCommentOfTheFile)
{
    struct Case {
        const char *what;
        QByteArray text;
        std::optional<QRectF> expected;
    };
    // The comment gives two corners, the result a corner and a size: 10 20 110 70 becomes 100 by
    // 50 at (10, 20). A box without width, such as 5 5 5 9, counts as no box.
    const Case cases[] = {
        {"plain", "%!PS\n%%BoundingBox: 10 20 110 70\n", QRectF(10, 20, 100, 50)},
        {"hi-res wins", "%!PS\n%%BoundingBox: 0 0 101 51\n%%HiResBoundingBox: 0 0 100.5 50.25\n", QRectF(0, 0, 100.5, 50.25)},
        {"carriage returns", "%!PS\r%%BoundingBox: 0 0 30 40\r", QRectF(0, 0, 30, 40)},
        {"atend", "%!PS\n%%BoundingBox: (atend)\n", std::nullopt},
        {"empty box", "%!PS\n%%BoundingBox: 5 5 5 9\n", std::nullopt},
        {"too few numbers", "%!PS\n%%BoundingBox: 0 0 30\n", std::nullopt},
        {"not numbers", "%!PS\n%%BoundingBox: a b c d\n", std::nullopt},
        {"inside a string, not a comment", "%!PS\n(%%BoundingBox: 0 0 9 9) pop\n", std::nullopt},
        {"cut off", "%!PS\n%%BoundingBox:", std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(epsBoundingBox(c.text), c.expected) << c.what;
}

TEST(Ghostscript, ArgumentsKeepTheSandboxAndNeverTakeTheFileForAnOption)
{
    // The name begins like an option on purpose; as an absolute path it starts with a slash
    // instead. contains() compares whole arguments, so the path does not count as -dNOSAFER.
    const QStringList arguments = Ghostscript::arguments(QStringLiteral("-dNOSAFER.eps"), 144);
    ASSERT_FALSE(arguments.isEmpty());
    EXPECT_EQ(arguments.first(), QStringLiteral("-dSAFER"));
    EXPECT_FALSE(arguments.contains(QStringLiteral("-dNOSAFER")));
    EXPECT_TRUE(arguments.contains(QStringLiteral("-r144.00")));
    EXPECT_TRUE(arguments.contains(QStringLiteral("-sOutputFile=-")));
    EXPECT_EQ(arguments.last(), QDir::current().absoluteFilePath(QStringLiteral("-dNOSAFER.eps")));
    EXPECT_TRUE(arguments.last().startsWith(QLatin1Char('/')));
    // A resolution from a damaged bounding box stays in bounds.
    EXPECT_TRUE(Ghostscript::arguments(QStringLiteral("/a.eps"), 1e12).contains(QStringLiteral("-r2400.00")));
    // NaN fails every ordered comparison, so a plain clamp would let it through; it must end up as
    // 72.
    EXPECT_TRUE(Ghostscript::arguments(QStringLiteral("/a.eps"), std::nan("")).contains(QStringLiteral("-r72.00")));
}

} // namespace

/*
 * Renders small generated files through PreviewRenderer and judges the result by its size and the
 * colour of its middle pixel. Tests built on the temporary folder write their input there, ask for
 * an image by file, by bytes or as a thumbnail, and expect a null image for whatever cannot be
 * drawn. Those that need a working Ghostscript are skipped where gs is not found; others put a
 * different program in its place to try failures and limits. The sample files at the end are held
 * only to plausible sizes.
 */
#include "platform/preview/PreviewRenderer.h"

#include "tests/platform/preview/PreviewFixtures.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

using namespace kestora::platform;
using namespace kestora::test;

namespace {

// Compares channel by channel, since JPEG coding and colour conversion shift values a little. The
// three test colours differ by at least 140 in some channel, so the default tolerance cannot take
// one for another.
bool near(const QColor &a, const QColor &b, int tolerance = 24)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance;
}

QColor centre(const QImage &image)
{
    // For a null image Qt gives back an invalid colour, whose channels read as 0. That is far from
    // all three test colours, so a missing image also fails a check with near().
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

const QColor kRed(220, 30, 30);
const QColor kGreen(30, 200, 60);
const QColor kBlue(40, 60, 210);

class PreviewRendererTest : public TempDirTest {
protected:
    QString write(const QString &name, const QByteArray &bytes)
    {
        const QString file = path(name);
        // An ASSERT cannot be used here because it returns without a value. A failed write is
        // therefore recorded, and the test goes on with the path.
        EXPECT_TRUE(writeFile(file, bytes));
        return file;
    }

    static bool haveGhostscript() { return !QStandardPaths::findExecutable(QStringLiteral("gs")).isEmpty(); }

    // GoogleTest builds a new fixture for each test, so this renderer with default options is not
    // shared between tests. Tests that need other limits or another program make their own.
    PreviewRenderer renderer;
};

TEST_F(PreviewRendererTest, RasterFilesFitTheBoxAndAreNeverEnlarged)
{
    struct Case {
        const char *format;
        const char *name;
    };
    const Case cases[] = {{"PNG", "a.png"}, {"JPEG", "a.jpg"}, {"TIFF", "a.tif"}, {"BMP", "a.bmp"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.format);
        const QString file = write(QString::fromLatin1(c.name), encodedImage(filledImage(400, 200, kBlue), c.format, 95));
        const QImage natural = renderer.imageOfFile(file);
        ASSERT_FALSE(natural.isNull());
        EXPECT_EQ(natural.size(), QSize(400, 200));
        EXPECT_TRUE(near(centre(natural), kBlue)) << centre(natural).name().toStdString();

        // The longer side decides: 400x200 in 100x100 is scaled by 0.25 to 100x50. The box of
        // 1000x1000 further down would need a factor of 2.5, so the natural size is kept.
        EXPECT_EQ(renderer.imageOfFile(file, QSize(100, 100)).size(), QSize(100, 50));
        EXPECT_EQ(renderer.thumbnail(file, QSize(64, 64)).size(), QSize(64, 32));
        EXPECT_EQ(renderer.imageOfFile(file, QSize(1000, 1000)).size(), QSize(400, 200));
        EXPECT_EQ(renderer.imageOfData(readFile(file), QSize(40, 40)).size(), QSize(40, 20));
    }
}

TEST_F(PreviewRendererTest, PdfAndPdfIllustratorFilesShowTheirFirstPage)
{
    const QByteArray pdf = onePagePdf(200, 100, kRed);
    // The same bytes go under three names, one without an extension, so the page can only be found
    // by its content.
    for (const char *name : {"page.pdf", "art.ai", "no-extension"}) {
        SCOPED_TRACE(name);
        const QString file = write(QString::fromLatin1(name), pdf);
        const QImage natural = renderer.imageOfFile(file);
        ASSERT_FALSE(natural.isNull());
        EXPECT_EQ(natural.size(), QSize(200, 100)); // 72 pixels per inch
        EXPECT_TRUE(near(centre(natural), kRed)) << centre(natural).name().toStdString();
        // A vector page is drawn at the size asked for, larger too.
        const QImage large = renderer.imageOfFile(file, QSize(512, 512));
        EXPECT_EQ(large.size(), QSize(512, 256));
        EXPECT_TRUE(near(centre(large), kRed));
    }
    EXPECT_EQ(renderer.imageOfData(pdf, QSize(50, 50)).size(), QSize(50, 25));
}

TEST_F(PreviewRendererTest, PhotoshopFilesShowTheirComposite)
{
    const QString file = write(QStringLiteral("a.psd"), rgbPsd(60, 30, kGreen));
    // No box is given, so the composite comes at its natural size. Nothing lossy lies between the
    // planes and the pixels, which allows a tolerance of 2 below instead of 24.
    const QImage image = renderer.imageOfFile(file);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(60, 30));
    EXPECT_TRUE(near(centre(image), kGreen, 2)) << centre(image).name().toStdString();
    EXPECT_EQ(renderer.imageOfFile(file, QSize(30, 30)).size(), QSize(30, 15));
    EXPECT_EQ(renderer.imageOfData(readFile(file)).size(), QSize(60, 30));
    EXPECT_EQ(renderer.imageOfFile(file, QSize(615, 615)).size(), QSize(60, 30)) << "a raster is never enlarged";
}

TEST_F(PreviewRendererTest, CmykPhotoshopFilesAreShownInRgb)
{
    // Photoshop keeps CMYK planes inverted (255 is no ink): full cyan, nothing else.
    const QImage image = renderer.imageOfFile(write(QStringLiteral("cmyk.psd"), flatPsd(20, 20, 4, {0, 255, 255, 255})));
    ASSERT_FALSE(image.isNull());
    // The bounds are wide because the exact RGB of cyan depends on the conversion. They still
    // catch planes read the wrong way round: that would mean no cyan and full magenta, yellow and
    // black, a dark pixel whose green and blue stay far below 150.
    const QColor c = centre(image);
    EXPECT_LT(c.red(), 80) << c.name().toStdString();
    EXPECT_GT(c.green(), 150) << c.name().toStdString();
    EXPECT_GT(c.blue(), 150) << c.name().toStdString();
}

TEST_F(PreviewRendererTest, EpsWithoutPreviewIsDrawnByGhostscript)
{
    if (!haveGhostscript())
        GTEST_SKIP() << "gs is not installed";
    const QString file = write(QStringLiteral("a.eps"), simpleEps(100, 50, kRed));
    const QImage natural = renderer.imageOfFile(file);
    ASSERT_FALSE(natural.isNull());
    // The bounding box is in points, and 72 pixels per inch make one pixel of each point. In a box
    // of 300 the drawing is made three times as large, since PostScript has no pixels of its own
    // to protect.
    EXPECT_EQ(natural.size(), QSize(100, 50));
    EXPECT_TRUE(near(centre(natural), kRed)) << centre(natural).name().toStdString();
    const QImage large = renderer.imageOfFile(file, QSize(300, 300));
    EXPECT_EQ(large.size(), QSize(300, 150));
    EXPECT_TRUE(near(centre(large), kRed));
    EXPECT_EQ(renderer.imageOfEPSFile(file, QSize(50, 50)).size(), QSize(50, 25));
}

TEST_F(PreviewRendererTest, WhatThePostScriptPrintsDoesNotSpoilThePicture)
{
    if (!haveGhostscript())
        GTEST_SKIP() << "gs is not installed";
    // Ghostscript sends the picture to standard output, where print writes as well, so the two
    // could mix. The double backslash leaves the newline escape for PostScript to read inside its
    // string.
    const QString file = write(QStringLiteral("chatty.eps"),
                               simpleEps(40, 40, kGreen, "(noise on standard output\\n) print flush\n"));
    const QImage image = renderer.imageOfFile(file);
    ASSERT_FALSE(image.isNull());
    EXPECT_TRUE(near(centre(image), kGreen));
}

TEST_F(PreviewRendererTest, DosEpsShowsItsEmbeddedTiffPreviewElseItsPostScript)
{
    const QByteArray postScript = simpleEps(100, 50, kRed);
    const QByteArray greenTiff = encodedImage(filledImage(20, 10, kGreen), "TIFF");

    // The preview is green and the PostScript red, so the colour tells which one was used.
    const QString withPreview = write(QStringLiteral("preview.eps"), dosEps(postScript, greenTiff));
    const QImage preview = renderer.imageOfFile(withPreview);
    ASSERT_FALSE(preview.isNull());
    EXPECT_EQ(preview.size(), QSize(20, 10));
    EXPECT_TRUE(near(centre(preview), kGreen));
    EXPECT_TRUE(near(centre(renderer.imageOfData(readFile(withPreview))), kGreen));

    // The skip comes only here, because an embedded preview must show without Ghostscript. The
    // checks above therefore run on every machine.
    if (!haveGhostscript())
        GTEST_SKIP() << "gs is not installed";
    const QString withoutPreview = write(QStringLiteral("plain.eps"), dosEps(postScript, {}));
    const QImage drawn = renderer.imageOfFile(withoutPreview);
    ASSERT_FALSE(drawn.isNull());
    EXPECT_EQ(drawn.size(), QSize(100, 50));
    EXPECT_TRUE(near(centre(drawn), kRed));

    // A preview section that is no image falls back to the PostScript.
    const QString brokenPreview = write(QStringLiteral("broken.eps"), dosEps(postScript, QByteArray(64, 'x')));
    EXPECT_TRUE(near(centre(renderer.imageOfFile(brokenPreview)), kRed));

    // Files and bytes in memory take their sections the same way.
    for (const QString &path : {withoutPreview, brokenPreview}) {
        // Inside this loop path is the loop variable and hides the fixture's method of the same
        // name.
        const QImage fromData = renderer.imageOfData(readFile(path));
        ASSERT_FALSE(fromData.isNull()) << path.toStdString();
        EXPECT_EQ(fromData.size(), QSize(100, 50)) << path.toStdString();
        EXPECT_TRUE(near(centre(fromData), kRed)) << path.toStdString();
    }
}

TEST_F(PreviewRendererTest, EndlessPostScriptIsStoppedAtTheTimeLimit)
{
    if (!haveGhostscript())
        GTEST_SKIP() << "gs is not installed";
    GhostscriptOptions options;
    options.timeoutMs = 1500;
    // The limit belongs to the renderer, so the shared one with its defaults is of no use here.
    // The check on the clock allows ten times the 1.5 seconds, for slow machines, yet stays below
    // the default.
    const PreviewRenderer limited(options);
    const QString file = write(QStringLiteral("loop.eps"), simpleEps(10, 10, kRed, "{ } loop\n"));
    QElapsedTimer clock;
    clock.start();
    EXPECT_TRUE(limited.imageOfFile(file).isNull());
    // Stopped near the limit, not after the default 30 seconds.
    EXPECT_LT(clock.elapsed(), 15000);
}

TEST_F(PreviewRendererTest, SandboxedPostScriptCannotTouchFiles)
{
    if (!haveGhostscript())
        GTEST_SKIP() << "gs is not installed";
    // Two places: beside the file (a folder of the shared temporary folder, which Ghostscript's
    // own sandbox leaves writable) and the shared temporary folder itself.
    const QString besideTheFile = path(QStringLiteral("written-by-postscript"));
    // The process id keeps test runs at the same time from meeting the same file in the shared
    // folder.
    const QString inSharedTemp = QDir::temp().filePath(QStringLiteral("kestora-written-by-postscript-%1")
                                                           .arg(QCoreApplication::applicationPid()));
    for (const QString &target : {besideTheFile, inSharedTemp}) {
        SCOPED_TRACE(target.toStdString());
        // The program opens the target for writing, and dup keeps the file object on the stack for
        // closefile. These lines go into an otherwise good EPS, so a null image comes from the
        // refused write and not from a broken drawing.
        const QByteArray attack = "(" + target.toUtf8() + ") (w) file dup (owned) writestring closefile\n";
        const QImage image = renderer.imageOfFile(write(QStringLiteral("attack.eps"), simpleEps(10, 10, kRed, attack)));
        EXPECT_TRUE(image.isNull()); // the refused write is an error, and the run gives no picture
        EXPECT_FALSE(QFile::exists(target));
        // Should the write ever succeed, the file in the shared temporary folder would outlive the
        // test and make the next check of that name fail. The expectations above do not end the
        // test, so this line is still reached.
        QFile::remove(target);
    }
}

TEST_F(PreviewRendererTest, MissingOrFailingGhostscriptGivesNoImage)
{
    const QString file = write(QStringLiteral("a.eps"), simpleEps(10, 10, kRed));
    GhostscriptOptions missing;
    // The path lies in the test's own folder, where nothing of that name was made, so the program
    // cannot start. The second half covers a program that does start but exits with an error and
    // no output. Neither needs gs.
    missing.program = path(QStringLiteral("no-such-gs"));
    EXPECT_TRUE(PreviewRenderer(missing).imageOfFile(file).isNull());

    GhostscriptOptions failing;
    failing.program = QStringLiteral("false");
    EXPECT_TRUE(PreviewRenderer(failing).imageOfFile(file).isNull());
}

TEST_F(PreviewRendererTest, AnInterpreterThatClosesItsOutputAndRunsOnIsStoppedAtTheTimeLimit)
{
    // The end of the output is not the end of the run: the time limit holds until the program
    // has exited.
    const QString script = path(QStringLiteral("closes-and-sleeps"));
    {
        // The inner block closes the file before the script is run. Data might otherwise still sit
        // in the buffer, and Linux refuses to execute a file that is open for writing.
        QFile file(script);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The shell closes its standard output at once but lives on for 60 seconds. A renderer
        // that took the end of output for the end of the run, and then waited without limit, would
        // miss the 30 second bound below.
        file.write("#!/bin/sh\nexec >&-\nsleep 60\n");
    }
    ASSERT_TRUE(QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    GhostscriptOptions options;
    options.program = script;
    options.timeoutMs = 1500;
    QElapsedTimer clock;
    clock.start();
    EXPECT_TRUE(PreviewRenderer(options).imageOfFile(write(QStringLiteral("a.eps"), simpleEps(10, 10, kRed))).isNull());
    EXPECT_LT(clock.elapsed(), 30000);
}

TEST_F(PreviewRendererTest, AnInterpreterWritingPastTheOutputLimitIsStopped)
{
    // "yes" writes its arguments without end: the run must stop at the cap, long before the
    // time limit, and give no picture.
    const QString yes = QStandardPaths::findExecutable(QStringLiteral("yes"));
    if (yes.isEmpty())
        GTEST_SKIP() << "no yes program here";
    GhostscriptOptions endless;
    endless.program = yes;
    // The cap is 1 MiB. The time limit of 60 seconds is set above the 30 seconds allowed below, so
    // passing shows that the cap ended the run and not the clock.
    endless.outputLimit = 1 << 20;
    endless.timeoutMs = 60000;
    QElapsedTimer clock;
    clock.start();
    EXPECT_TRUE(PreviewRenderer(endless).imageOfFile(write(QStringLiteral("a.eps"), simpleEps(10, 10, kRed))).isNull());
    EXPECT_LT(clock.elapsed(), 30000);
}

TEST_F(PreviewRendererTest, PictResourcesAreReadWithTheFileHeaderPutBack)
{
    const QString convert = QStandardPaths::findExecutable(QStringLiteral("convert"));
    if (convert.isEmpty())
        GTEST_SKIP() << "ImageMagick's convert is not installed: no way to make a picture file here";
    const QString png = write(QStringLiteral("source.png"), encodedImage(filledImage(24, 12, kBlue), "PNG"));
    const QString pict = path(QStringLiteral("out.pict"));
    // The PICT: prefix fixes the output format whatever the file is called. A failed conversion
    // ends the test, as there would be nothing to read.
    ASSERT_EQ(QProcess::execute(convert, {png, QStringLiteral("PICT:") + pict}), 0);
    const QByteArray file = readFile(pict);
    ASSERT_GT(file.size(), 512);
    // A picture file is a 512 byte header followed by the same data that a resource holds. Cutting
    // the header off gives the input that imageFromPICTResource has to complete again.
    const QByteArray resource = file.mid(512);

    const QImage image = renderer.imageFromPICTResource(resource);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(24, 12));
    EXPECT_TRUE(near(centre(image), kBlue, 8)) << centre(image).name().toStdString();
    // The picture file itself, header and all, is recognised too.
    EXPECT_EQ(renderer.imageOfFile(pict).size(), QSize(24, 12));

    EXPECT_TRUE(renderer.imageFromPICTResource(resource.left(10)).isNull());
    EXPECT_TRUE(renderer.imageFromPICTResource(QByteArray(300, '\xFF')).isNull());
}

TEST_F(PreviewRendererTest, DamagedFilesOfEveryKindGiveNoImage)
{
    const QByteArray png = encodedImage(filledImage(64, 64, kBlue), "PNG");
    const QByteArray jpeg = encodedImage(filledImage(64, 64, kBlue), "JPEG");
    const QByteArray tiff = encodedImage(filledImage(64, 64, kBlue), "TIFF");
    const QByteArray pdf = onePagePdf(100, 100, kRed);
    const QByteArray psd = rgbPsd(64, 64, kGreen);
    // 30000 x 30000 pixels of three bytes are 2.7 GB. The size in the header must not be believed
    // before the data is there.
    QByteArray hugePsd = rgbPsd(30000, 30000, kGreen, false); // claims 2.7 GB of pixels, holds none
    QByteArray garbageTiff = QByteArray("II*\0", 4) + QByteArray(200, '\xEE');
    QByteArray lyingDosEps = dosEps("%!PS", QByteArray(10, 'x'));
    // Low byte first this is 2130706432, while the whole file has 44 bytes: 30 of header, 4 of
    // PostScript and 10 of preview.
    lyingDosEps.replace(24, 4, QByteArray("\x00\x00\x00\x7F", 4)); // preview "2 GB" long
    struct Case {
        const char *what;
        const char *name;
        QByteArray bytes;
    };
    // The cuts fall at telling places: 8 bytes are the PNG signature, 33 add its first chunk, and
    // 26 are the whole PSD header. No row needs gs, since null is the right answer with or without
    // it.
    const Case cases[] = {
        {"empty", "a.png", {}},
        {"png signature only", "a.png", png.left(8)},
        {"png header only", "a.png", png.left(33)},
        {"jpeg start only", "a.jpg", jpeg.left(20)},
        {"tiff header only", "a.tif", tiff.left(8)},
        {"tiff garbage", "a.tif", garbageTiff},
        {"pdf header only", "a.pdf", pdf.left(15)},
        {"pdf garbage", "a.ai", "%PDF-1.4\n" + QByteArray(500, '\x01')},
        {"psd header only", "a.psd", psd.left(26)},
        {"psd claiming a huge canvas", "a.psd", hugePsd},
        {"psd garbage", "a.psd", "8BPS" + QByteArray(100, '\xFF')},
        {"dos eps header only", "a.eps", dosEps("%!PS", {}).left(20)},
        {"dos eps preview past the end", "a.eps", lyingDosEps},
        {"pict header only", "a.pict", QByteArray(520, '\0')},
        {"random bytes", "a.bin", QByteArray(4096, '\x5A')},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString file = write(QString::fromLatin1(c.name), c.bytes);
        EXPECT_TRUE(renderer.imageOfFile(file).isNull());
        EXPECT_TRUE(renderer.imageOfFile(file, QSize(64, 64)).isNull());
        EXPECT_TRUE(renderer.imageOfData(c.bytes).isNull());
    }
    EXPECT_TRUE(renderer.imageOfFile(path(QStringLiteral("missing.png"))).isNull());
    EXPECT_TRUE(renderer.imageOfFile(root()).isNull());
    EXPECT_TRUE(renderer.imageOfFile({}).isNull());
    // The picture is good here, so null comes from the empty box alone. imageOfFile without a box
    // gives the natural size, but a thumbnail has to be told its size.
    EXPECT_TRUE(renderer.thumbnail(write(QStringLiteral("ok.png"), png), QSize()).isNull());
}

TEST_F(PreviewRendererTest, DamagedPostScriptGivesNoImage)
{
    // Without gs these files would give null anyway and the test would pass without showing
    // anything.
    if (!haveGhostscript())
        GTEST_SKIP() << "gs is not installed";
    const QByteArray eps = simpleEps(50, 50, kRed);
    struct Case {
        const char *what;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"cut inside an operator", eps.left(eps.indexOf("setrgbcolor") + 6)},
        {"syntax error", "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 10 10\n} } ] undefined-operator\n"},
        {"dos eps with cut postscript", dosEps(eps.left(eps.indexOf("setrgbcolor") + 6), {})},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(renderer.imageOfFile(write(QStringLiteral("bad.eps"), c.bytes)).isNull());
    }
}

class CorpusPreviewTest : public ::testing::TestWithParam<const char *> {};

TEST_P(CorpusPreviewTest, RendersAPlausibleImage)
{
    const std::string relative = std::string("xmp-sdk/") + GetParam();
    // The macro declares the variable file, which the lines below use.
    KESTORA_CORPUS_FILE(file, relative.c_str());
    const PreviewRenderer renderer;
    const QImage natural = renderer.imageOfFile(file);
    ASSERT_FALSE(natural.isNull());
    EXPECT_GE(natural.width(), 16);
    EXPECT_GE(natural.height(), 16);
    EXPECT_LE(natural.width(), kMaxPreviewDimension);
    const QImage thumbnail = renderer.thumbnail(file, QSize(128, 128));
    ASSERT_FALSE(thumbnail.isNull());
    EXPECT_LE(thumbnail.width(), 128);
    EXPECT_LE(thumbnail.height(), 128);
    // A thumbnail must touch the box on at least one side, or be as small as the picture itself:
    // 100x80 may stay 100x80, but 1000x500 has to become 128x64.
    EXPECT_TRUE(thumbnail.width() == 128 || thumbnail.height() == 128 || thumbnail.size() == natural.size());
}

INSTANTIATE_TEST_SUITE_P(BlueSquare, CorpusPreviewTest,
                         ::testing::Values("BlueSquare.ai", "BlueSquare.eps", "BlueSquare.pdf", "BlueSquare.psd",
                                           "BlueSquare.tif", "BlueSquare.jpg", "BlueSquare.png"),
                         [](const ::testing::TestParamInfo<const char *> &parameter) {
                             QString name = QString::fromLatin1(parameter.param);
                             // GoogleTest allows only letters, digits and underscores in these
                             // names, so BlueSquare.ai becomes BlueSquare_ai.
                             return name.replace(QLatin1Char('.'), QLatin1Char('_')).toStdString();
                         });

} // namespace

/*
 * Checks how preview images are obtained from Illustrator and EPS material: thumbnail text made of
 * a palette and hex indexes, plain encoded image bytes, pictures in a resource fork, and the
 * preview stored in an EPS file. Inputs are mostly built on the spot, so the expected pixels and
 * sizes follow from the bytes written. The thumbnail tests append index text to palette() and
 * compare the result through pixels(). One resource fork test needs an outside program to make its
 * pictures and is skipped without it; the last test decodes a real file.
 */
#include "platform/preview/AIPreviewExtensions.h"

#include "platform/files/AppleDouble.h"
#include "platform/files/MacFile.h"

#include "tests/platform/files/MacFixtures.h"
#include "tests/platform/preview/PreviewFixtures.h"
#include "tests/support/TestSupport.h"

#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

using namespace kestora::test;

namespace {

// A palette text (1,536 characters) whose colour 0 is black-ish and colours 1 and 2 are given.
QByteArray palette(const QByteArray &colour1 = "FF0000", const QByteArray &colour2 = "0000FF")
{
    // Colour n starts at character n * 6, so these 18 characters are colours 0 to 2 and the loop
    // makes colours 3 to 255 black. Each argument must be exactly six digits, or the colours after
    // it shift.
    QByteArray text = "102030" + colour1 + colour2;
    while (text.size() < 1536)
        text += "00";
    return text;
}

QRgb rgb(int r, int g, int b) { return qRgb(r, g, b); }

QList<QRgb> pixels(const QImage &image)
{
    // Goes row by row from the top, the order in which thumbnail data fills the image. Alpha is
    // forced to opaque, so the lists compare by colour alone.
    QList<QRgb> out;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            out.append(image.pixel(x, y) | 0xFF000000u);
    return out;
}

TEST(ThumbnailDataString, DecodesPaletteIndexesAndRuns)
{
    // Colour 0 is deliberately not pure black: a pixel set to index 0 can then be told from one
    // the data never reached, which stays black.
    const QRgb red = rgb(255, 0, 0), blue = rgb(0, 0, 255), zero = rgb(0x10, 0x20, 0x30), black = rgb(0, 0, 0);
    struct Case {
        const char *what;
        QByteArray text;
        int width, height;
        QList<QRgb> expected;
    };
    // After the palette, FD starts a run and is followed by a count and an index; other bytes are
    // single indexes. So 02FD0901 on 2 x 2 pixels gives one blue, then nine reds cut to the three
    // pixels left. In the line-join case the breaks and percent signs drop out even inside a pair,
    // so the tail reads as 01 02. Short or cut-off data still gives an image, with black for the
    // rest.
    const Case cases[] = {
        {"a run of two", palette() + "FD0201", 2, 1, {red, red}},
        {"single indexes", palette() + "0100", 2, 1, {red, zero}},
        {"lower-case digits", palette() + "fd0202", 2, 1, {blue, blue}},
        {"a run longer than the pixels left", palette() + "02FD0901", 2, 2, {blue, red, red, red}},
        {"a run of none", palette() + "FD000102", 2, 1, {blue, black}},
        {"pixels the data does not reach", palette() + "01", 2, 2, {red, black, black, black}},
        {"a cut-off run marker", palette() + "01FD02", 3, 1, {red, black, black}},
        {"a dangling half byte", palette() + "010", 2, 1, {red, black}},
        {"line joins and percent signs", palette().left(600) + "\r%" + palette().mid(600) + "0%1\r%02", 2, 1, {red, blue}},
        {"palette only", palette(), 2, 1, {black, black}},
        {"short palette", QByteArray("FF0000"), 1, 1, {black}},
        // "G" counts with its own code 71: 0x0G is (0 * 16 + 71) = index 71, black here.
        {"non-digit characters", palette() + "0G01", 2, 1, {black, red}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QImage image = AIPreviewExtensions::imageWithThumbnailDataString(c.text, c.width, c.height, 8);
        // ASSERT leaves the whole test on a null image, while the EXPECT checks below let the
        // remaining cases run.
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.size(), QSize(c.width, c.height));
        EXPECT_EQ(pixels(image), c.expected);
    }
}

TEST(ThumbnailDataString, CarriageReturnsWithoutPercentAndLineFeedsStayInTheText)
{
    // A line feed is no digit: it counts with its code (10), so "\n1" is (10 * 16 + 1) & 0xFF = 161.
    const QByteArray text = palette() + "\n1";
    const QImage image = AIPreviewExtensions::imageWithThumbnailDataString(text, 1, 1, 8);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(pixels(image), QList<QRgb>{rgb(0, 0, 0)}); // colour 161 is black in this palette

    // Black alone proves little: were the line feed dropped, the lone "1" would be half a byte and
    // the pixel would stay black too. Giving colour 161 its own value, at character 966, shows
    // that the index is really used.
    QByteArray paletteWith161 = palette();
    paletteWith161.replace(161 * 6, 6, "AABBCC");
    EXPECT_EQ(pixels(AIPreviewExtensions::imageWithThumbnailDataString(paletteWith161 + "\n1", 1, 1, 8)),
              QList<QRgb>{rgb(0xAA, 0xBB, 0xCC)});
}

TEST(ThumbnailDataString, RefusesSizesThatMakeNoImage)
{
    struct Case {
        int width, height;
    };
    // -2 x -3 has a positive product, so checking the area alone would let it through. The size
    // just over the limit has few pixels, so the limit holds per side, and 2^20 x 2^20 overflows a
    // 32-bit area.
    const Case cases[] = {{0, 5}, {5, 0}, {-2, -3}, {-1, 4}, {AIPreviewExtensions::kMaxThumbnailDimension + 1, 1},
                          {1 << 20, 1 << 20}};
    for (const Case &c : cases)
        EXPECT_TRUE(AIPreviewExtensions::imageWithThumbnailDataString(palette() + "01", c.width, c.height, 8).isNull())
            << c.width << " x " << c.height;
}

TEST(ImageWithData, DecodedThumbnailBytesBecomeAnImage)
{
    const QImage jpeg = AIPreviewExtensions::imageWithData(encodedImage(filledImage(48, 32, Qt::darkCyan), "JPEG"));
    EXPECT_EQ(jpeg.size(), QSize(48, 32));
    EXPECT_TRUE(AIPreviewExtensions::imageWithData({}).isNull());
    // Starts like a JPEG but has no image behind the marker, so a matching signature is not
    // enough.
    EXPECT_TRUE(AIPreviewExtensions::imageWithData("\xFF\xD8\xFF\xE0 not really").isNull());
}

class ResourceForkPictureTest : public TempDirTest {
protected:
    // A file whose resource fork, kept in an AppleDouble sidecar, holds the given resources.
    QString fileWithFork(const QList<FixtureResource> &resources)
    {
        // The name is the same on every call, so use the returned path before calling again with
        // other resources.
        const QString file = path(QStringLiteral("art.eps"));
        // EXPECT rather than ASSERT, because ASSERT can only be used in functions that return
        // void.
        EXPECT_TRUE(writeFile(file, "%!PS-Adobe-3.0 EPSF-3.0\n"));
        EXPECT_TRUE(writeFile(kestora::platform::MacFile::sidecarPath(file),
                              kestora::platform::writeAppleDouble(std::nullopt, buildResourceFork(resources))));
        return file;
    }

    // A picture resource of the given size (a picture file made by ImageMagick, less its header).
    QByteArray picture(int width, int height)
    {
        const QString convert = QStandardPaths::findExecutable(QStringLiteral("convert"));
        if (convert.isEmpty())
            return {};
        const QString png = path(QStringLiteral("p.png"));
        const QString pict = path(QStringLiteral("p.pict"));
        EXPECT_TRUE(writeFile(png, encodedImage(filledImage(width, height, Qt::magenta), "PNG")));
        // The "PICT:" prefix sets the output format explicitly. Any non-zero result, including a
        // failure to start, gives an empty picture, which makes the caller skip its test.
        if (QProcess::execute(convert, {png, QStringLiteral("PICT:") + pict}) != 0)
            return {};
        return readFile(pict).mid(512);
    }
};

TEST_F(ResourceForkPictureTest, Picture256WinsOver128)
{
    const QByteArray small = picture(8, 4);
    const QByteArray large = picture(30, 10);
    if (small.isEmpty() || large.isEmpty())
        GTEST_SKIP() << "ImageMagick's convert is not installed: no way to make a picture here";
    const quint32 pict = fourCC("PICT");
    // Number 128 alone is used as the fallback. With both present, 128 is listed first, so taking
    // the first picture found would fail; the differing sizes show which one was chosen.
    EXPECT_EQ(AIPreviewExtensions::imageWithResourceForkAtPath(fileWithFork({{pict, 128, {}, small}})).size(), QSize(8, 4));
    EXPECT_EQ(AIPreviewExtensions::imageWithResourceForkAtPath(
                  fileWithFork({{pict, 128, {}, small}, {pict, 256, {}, large}})).size(),
              QSize(30, 10));
}

TEST_F(ResourceForkPictureTest, NoForkNoPictureOrAnEmptyPictureGivesNone)
{
    const QString bare = path(QStringLiteral("bare.eps"));
    ASSERT_TRUE(writeFile(bare, "%!PS"));
    EXPECT_TRUE(AIPreviewExtensions::imageWithResourceForkAtPath(bare).isNull());
    EXPECT_TRUE(AIPreviewExtensions::imageWithResourceForkAtPath(path(QStringLiteral("missing"))).isNull());
    EXPECT_TRUE(AIPreviewExtensions::imageWithResourceForkAtPath({}).isNull());
    // The number 256 matches but the type does not, so both have to be checked.
    EXPECT_TRUE(AIPreviewExtensions::imageWithResourceForkAtPath(
                    fileWithFork({{fourCC("icns"), 256, {}, QByteArray(20, 'x')}})).isNull());
    // A picture whose frame is empty has no pixels.
    QByteArray emptyFrame = smallPicture();
    // Bytes 2 to 9 are the frame's four 16-bit edges, after the 16-bit size field. Replacing eight
    // bytes with eight keeps the rest of the picture in place.
    emptyFrame.replace(2, 8, QByteArray(8, '\0'));
    EXPECT_TRUE(AIPreviewExtensions::imageWithResourceForkAtPath(
                    fileWithFork({{fourCC("PICT"), 256, {}, emptyFrame}})).isNull());
    EXPECT_TRUE(AIPreviewExtensions::imageWithResourceForkAtPath(
                    fileWithFork({{fourCC("PICT"), 128, {}, QByteArray(64, '\xFF')}})).isNull());
}

TEST(ImageWithContentsOfEPSFile, RefusesWhatIsNoEps)
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("a.eps"));
    ASSERT_TRUE(writeFile(pdf, onePagePdf(10, 10, Qt::red)));
    // The name ends in .eps but the content is a PDF, so the content decides.
    EXPECT_TRUE(AIPreviewExtensions::imageWithContentsOfEPSFile(pdf).isNull());
    EXPECT_TRUE(AIPreviewExtensions::imageWithContentsOfEPSFile(dir.filePath(QStringLiteral("missing.eps"))).isNull());
    const QString eps = dir.filePath(QStringLiteral("b.eps"));
    // The program's box is 10 x 10 and the TIFF preview 6 x 3, so the expected size shows that the
    // image comes from the preview.
    ASSERT_TRUE(writeFile(eps, dosEps(simpleEps(10, 10, Qt::red), encodedImage(filledImage(6, 3, Qt::green), "TIFF"))));
    EXPECT_EQ(AIPreviewExtensions::imageWithContentsOfEPSFile(eps).size(), QSize(6, 3));
}

} // namespace

namespace {

// The thumbnail of an Illustrator-written EPS: "%AI7_Thumbnail: w h bpp", then the text between
// the "%%BeginData: ... Hex Bytes" line and "%%EndData".
TEST(ThumbnailDataStringCorpus, IllustratorThumbnailOfBlueSquare)
{
    KESTORA_CORPUS_FILE(file, "xmp-sdk/BlueSquare.eps");
    const QByteArray bytes = readFile(file);
    const qsizetype tag = bytes.indexOf("%AI7_Thumbnail:");
    ASSERT_GE(tag, 0);
    // The tag is 15 characters long. The 20 bytes after it may run into the next line, but only
    // the first three fields are used.
    const QList<QByteArray> fields = bytes.mid(tag + 15, 20).simplified().split(' ');
    ASSERT_GE(fields.size(), 3);
    qsizetype start = bytes.indexOf("Hex Bytes", tag);
    ASSERT_GE(start, 0);
    start = bytes.indexOf('\r', start) + 1;
    const qsizetype end = bytes.indexOf("%%EndData", start);
    // Also fails when the end marker is missing, since indexOf then gives -1.
    ASSERT_GT(end, start);

    const QImage image = AIPreviewExtensions::imageWithThumbnailDataString(bytes.mid(start, end - start),
                                                                          fields[0].toInt(), fields[1].toInt(),
                                                                          fields[2].toInt());
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(104, 128));
    // A blue square: nearly every pixel is clearly blue, and the data reaches the last row.
    int blue = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.blue() > c.red() + 50 && c.blue() > c.green() + 50)
                ++blue;
        }
    // For 104 x 128 pixels the bound is 11,980, so at least 11,981 must be blue.
    EXPECT_GT(blue, image.width() * image.height() * 9 / 10);
    // This is row 126 of 0 to 127. Pixels the data does not reach are black, so blue here shows
    // that decoding got this far down.
    const QColor lastRow = image.pixelColor(image.width() / 2, image.height() - 2);
    EXPECT_GT(lastRow.blue(), lastRow.red() + 50);
}

} // namespace

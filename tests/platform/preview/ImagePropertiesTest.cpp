/*
 * Checks the pixel size and resolution read from image files, first through ImageProperties and
 * then through the TIFF, JPEG, PSD and PNG readers directly. The inputs are small files whose
 * resolution fields are set to known values, so each expected dpi can be worked out by hand.
 * Damaged input is covered as well: files cut at every length, false lengths, and content that
 * only starts like an image.
 */
#include "platform/preview/EmbeddedResolution.h"
#include "platform/preview/ImageProperties.h"
#include "platform/preview/TiffResolution.h"

#include "tests/platform/preview/PreviewFixtures.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

using namespace kestora::platform;
using namespace kestora::test;

namespace {

// Qt keeps whole dots per metre: 300 dpi becomes 11,811, which converts back to 299.9994. The
// tests compare with exactly 300.0, so the readers have to round. One bit per pixel keeps even the
// 2480 x 3508 page small.
QImage imageAtDpi(int width, int height, double dpiX, double dpiY)
{
    QImage image(width, height, QImage::Format_Mono);
    image.fill(0);
    image.setDotsPerMeterX(qRound(dpiX / 0.0254));
    image.setDotsPerMeterY(qRound(dpiY / 0.0254));
    return image;
}

// Big-endian JFIF density fields follow the marker, length, "JFIF\0", version and unit.
QByteArray withJfifDensity(QByteArray jpeg, int unit, int x, int y)
{
    // The offsets below hold only when the JFIF segment comes first: 2 bytes of start marker, 2 of
    // segment marker, 2 of length, 5 of name and 2 of version put the unit at 13. A density of 300
    // is stored as 0x01, 0x2C.
    EXPECT_EQ(jpeg.mid(6, 5), QByteArray("JFIF\0", 5));
    jpeg[13] = char(unit);
    jpeg[14] = char(x >> 8);
    jpeg[15] = char(x & 0xFF);
    jpeg[16] = char(y >> 8);
    jpeg[17] = char(y & 0xFF);
    return jpeg;
}

// Qt writes no GIF; this is the smallest one there is.
const QByteArray kOnePixelGif("GIF89a\x01\x00\x01\x00\x80\x00\x00\xFF\xFF\xFF\x00\x00\x00!\xF9\x04\x01\x00\x00\x00\x00,"
                              "\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02D\x01\x00;", 43);

class ImagePropertiesTest : public TempDirTest {};

TEST_F(ImagePropertiesTest, SizeAndResolutionOfEachFormat)
{
    struct Case {
        const char *what;
        QByteArray bytes;
        QSize size;
        std::optional<double> dpiWidth, dpiHeight;
    };
    const QByteArray jpeg = encodedImage(imageAtDpi(120, 80, 72, 72).convertToFormat(QImage::Format_RGB32), "JPEG");
    const QByteArray aspectOnly = withJfifDensity(jpeg, 0, 1, 1);
    // JFIF unit 1 is per inch, 2 per centimetre (118 * 2.54 = 299.72) and 0 only an aspect ratio.
    // The EXIF directories have a fixed vertical value of 150, which is 381 dpi when the unit is
    // centimetres. EXIF counts only where JFIF gives no density: with 72 in JFIF and 300 in EXIF,
    // 72 is expected. A zero density leaves just that direction without a value.
    const Case cases[] = {
        {"png 300 dpi", encodedImage(imageAtDpi(2480, 3508, 300, 300), "PNG"), {2480, 3508}, 300.0, 300.0},
        {"tiff 600 dpi", encodedImage(imageAtDpi(50, 70, 600, 600), "TIFF"), {50, 70}, 600.0, 600.0},
        {"jpeg 300 x 150 dpi", withJfifDensity(jpeg, 1, 300, 150), {120, 80}, 300.0, 150.0},
        {"jpeg per centimetre", withJfifDensity(jpeg, 2, 118, 118), {120, 80}, 299.72, 299.72},
        {"jpeg with only a horizontal resolution", withJfifDensity(jpeg, 1, 300, 0), {120, 80}, 300.0, std::nullopt},
        {"jpeg with an aspect ratio only", withJfifDensity(jpeg, 0, 1, 1), {120, 80}, std::nullopt, std::nullopt},
        {"psd", rgbPsd(33, 44, Qt::red), {33, 44}, std::nullopt, std::nullopt},
        {"gif", kOnePixelGif, {1, 1}, std::nullopt, std::nullopt},
        {"jpeg with EXIF and no JFIF", withExif(jpeg, tiffWithResolution(300, 1, 2), false), {120, 80}, 300.0, 150.0},
        {"jpeg with EXIF in centimetres", withExif(jpeg, tiffWithResolution(118, 1, 3), false), {120, 80}, 299.72, 381.0},
        {"jpeg whose JFIF has no density", withExif(aspectOnly, tiffWithResolution(600, 2, std::nullopt), true), {120, 80},
         300.0, 150.0},
        {"jpeg whose JFIF density wins", withExif(withJfifDensity(jpeg, 1, 72, 72), tiffWithResolution(300, 1, 2), true),
         {120, 80}, 72.0, 72.0},
        {"jpeg with EXIF without unit", withExif(jpeg, tiffWithResolution(300, 1, 1), false), {120, 80}, std::nullopt,
         std::nullopt},
        {"psd at 300 ppi", psdWithResolution(300, 300, 1), {20, 10}, 300.0, 300.0},
        {"psd shown in centimetres is still stored per inch", psdWithResolution(72.5, 150, 2), {20, 10}, 72.5, 150.0},
        {"psd whose resolution block is cut short", psdWithResolution(300, 300, 1, true), {20, 10}, std::nullopt,
         std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_FALSE(c.bytes.isEmpty());
        // The name has no extension, so the format has to be recognised from the content.
        const QString file = path(QStringLiteral("image"));
        ASSERT_TRUE(writeFile(file, c.bytes));
        const std::optional<ImageProperties> properties = ImageProperties::ofFile(file);
        ASSERT_TRUE(properties);
        EXPECT_EQ(properties->pixelSize, c.size);
        EXPECT_EQ(properties->dpiWidth, c.dpiWidth);
        EXPECT_EQ(properties->dpiHeight, c.dpiHeight);
        // The same bytes must give the same size without a file. ofData returns its result
        // directly, as there is no missing file to report.
        EXPECT_EQ(ImageProperties::ofData(c.bytes).pixelSize, c.size);
    }
}

// ofFile has two kinds of failure: no value when there is no file to read, and an empty
// ImageProperties when the file is there but is no image. Callers must test the optional before
// isEmpty().
TEST_F(ImagePropertiesTest, NoFileIsToldApartFromAFileThatIsNoImage)
{
    EXPECT_FALSE(ImageProperties::ofFile(path(QStringLiteral("missing.png"))));
    EXPECT_FALSE(ImageProperties::ofFile(root()));
    EXPECT_FALSE(ImageProperties::ofFile({}));

    const QByteArray png = encodedImage(imageAtDpi(64, 64, 72, 72), "PNG");
    // Twenty bytes of PNG end after the width and before the height, so half a size must not be
    // reported. The PSD and TIFF entries have a valid signature followed by garbage.
    const QByteArray notImages[] = {
        "just some text",
        png.left(20),
        "8BPS" + QByteArray(10, '\xFF'),
        QByteArray("II*\0", 4) + QByteArray(100, '\xEE'),
        "%PDF-1.4\n",
    };
    for (const QByteArray &bytes : notImages) {
        SCOPED_TRACE(bytes.left(8).toHex().toStdString());
        const QString file = path(QStringLiteral("not-an-image"));
        ASSERT_TRUE(writeFile(file, bytes));
        const std::optional<ImageProperties> properties = ImageProperties::ofFile(file);
        ASSERT_TRUE(properties);
        EXPECT_TRUE(properties->isEmpty());
        EXPECT_TRUE(ImageProperties::ofData(bytes).isEmpty());
    }
}

TEST(ImagePropertiesCorpus, BlueSquareTiff)
{
    KESTORA_CORPUS_FILE(file, "xmp-sdk/BlueSquare.tif");
    const std::optional<ImageProperties> properties = ImageProperties::ofFile(file);
    ASSERT_TRUE(properties);
    ASSERT_TRUE(properties->pixelSize);
    EXPECT_GT(properties->pixelSize->width(), 0);
    EXPECT_GT(properties->pixelSize->height(), 0);
}

} // namespace

namespace {

TEST(TiffResolution, ReadsTheTagsInTheirUnit)
{
    struct Case {
        const char *what;
        QByteArray bytes;
        std::optional<double> x, y;
    };
    // The first two arguments are the horizontal fraction, so 600 / 2 is 300 dpi; the vertical one
    // is fixed at 150 / 1. A missing unit means inches, whereas unit 1 means none and voids both
    // values. A zero denominator voids only its own direction.
    const Case cases[] = {
        {"inches by default", tiffWithResolution(600, 2, std::nullopt), 300.0, 150.0},
        {"inches", tiffWithResolution(72, 1, 2), 72.0, 150.0},
        {"centimetres", tiffWithResolution(118, 1, 3), 299.72, 381.0},
        {"no unit", tiffWithResolution(72, 1, 1), std::nullopt, std::nullopt},
        {"zero denominator", tiffWithResolution(72, 0, 2), std::nullopt, 150.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<TiffResolution> resolution = readTiffResolution(c.bytes);
        ASSERT_TRUE(resolution);
        EXPECT_EQ(resolution->dpiWidth, c.x);
        EXPECT_EQ(resolution->dpiHeight, c.y);
    }
    // Every cut of the directory is refused or read in bounds, never past the end.
    const QByteArray whole = tiffWithResolution(72, 1, 2);
    // The results are ignored: this loop can only fail by crashing or under a memory checker.
    for (qsizetype length = 0; length < whole.size(); ++length)
        readTiffResolution(whole.left(length));
    // Nine bytes hold the 8-byte header and only half of the 16-bit entry count.
    EXPECT_FALSE(readTiffResolution(whole.left(9)));
    EXPECT_FALSE(readTiffResolution("not a tiff at all"));
}

TEST(EmbeddedResolution, EveryCutIsReadInBoundsOrRefused)
{
    const QByteArray jpeg = withExif(encodedImage(QImage(8, 8, QImage::Format_RGB32), "JPEG"), tiffWithResolution(300, 1, 2), false);
    const QByteArray psd = psdWithResolution(300, 300, 1);
    for (qsizetype length = 0; length < jpeg.size(); ++length)
        readJpegResolution(jpeg.left(length));
    for (qsizetype length = 0; length < psd.size(); ++length)
        readPsdResolution(psd.left(length));
    const QByteArray png = encodedImage(imageAtDpi(9, 7, 300, 300), "PNG");
    for (qsizetype length = 0; length < png.size(); ++length)
        readPngFacts(png.left(length));
    // The width ends at byte 22, yet no size may be given until the whole header is there.
    for (qsizetype length = 0; length < 26; ++length) // the header's size
        EXPECT_FALSE(readPsdPixelSize(psd.left(length)));
    // The uncut files must be read, or readers that refuse everything would pass the loops above.
    EXPECT_TRUE(readJpegResolution(jpeg));
    EXPECT_TRUE(readPsdResolution(psd));
    EXPECT_EQ(readPsdPixelSize(psd), QSize(20, 10));
    ASSERT_TRUE(readPngFacts(png));
    EXPECT_EQ(readPngFacts(png)->pixelSize, QSize(9, 7));
    EXPECT_EQ(readPngFacts(png)->resolution.dpiWidth, 300.0);
    // Lengths that claim more than the file holds.
    QByteArray lying = psd;
    // Byte 30 is the top byte of the image resources length, after the 26-byte header and the
    // 4-byte colour-mode length. The true length of 28 becomes 0x7F00001C, far beyond the end of
    // the file.
    lying[30] = char(0x7F);
    EXPECT_FALSE(readPsdResolution(lying));
    // The segment claims 65,535 bytes, but only the six of the Exif name follow.
    EXPECT_FALSE(readJpegResolution("\xFF\xD8\xFF\xE1\xFF\xFF" + QByteArray("Exif\0\0", 6)));
}

} // namespace

/*
 * Checks where a file's preview comes from and how large it gets, and what the font sample
 * renderer draws. The chain cases replace all the sources with functions that log their calls, so
 * that they can check which sources were left alone as well as which picture won. The font cases
 * render with a real font from a folder registry. They measure where the ink lies and what colour
 * it has instead of comparing with a stored picture, so small differences in glyph drawing do not
 * matter.
 */
#include "inspection/FilePreviewChain.h"
#include "inspection/FontSampleRenderer.h"

#include "tests/fixtures/fonts/FontFixture.h"

#include <QImage>
#include <QStringList>

#include <gtest/gtest.h>

namespace {

QImage filled(int width, int height, QColor colour)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(colour);
    return image;
}

// A chain whose sources log their calls and answer what the case gives.
struct LoggedChain {
    QStringList log;
    QImage thumbnail, picture, file;
    bool exists = true;
    std::optional<QByteArray> fork;

    // The functions capture this object, so it must outlive the chain and must not move. The cases
    // below use the chain within the statement that makes it.
    FilePreviewChain chain()
    {
        FilePreviewChain::Sources s;
        s.xmpThumbnail = [this](const QString &) { log.append(QStringLiteral("thumbnail")); return thumbnail; };
        s.fileExists = [this](const QString &) { log.append(QStringLiteral("exists")); return exists; };
        s.forkPicture = [this](const QString &) { log.append(QStringLiteral("fork")); return fork; };
        s.pictureImage = [this](const QByteArray &, const QSize &) { log.append(QStringLiteral("picture")); return picture; };
        s.fileImage = [this](const QString &, const QSize &box) {
            log.append(QStringLiteral("file"));
            // The file source is told the box it has to fit, the same 615 x 615 that bounds the
            // finished previews below.
            EXPECT_EQ(box, QSize(615, 615));
            return file;
        };
        return FilePreviewChain(std::move(s));
    }
};

TEST(FilePreviewChain, TakesTheFirstSourceThatGivesAPicture)
{
    // Each source has its own colour, so a single pixel tells which one gave the preview: red for
    // the thumbnail, green for the fork, blue for the file.
    const QImage thumb = filled(64, 48, Qt::red), pict = filled(30, 20, Qt::green), whole = filled(100, 80, Qt::blue);
    struct Case {
        const char *what;
        QImage thumbnail;
        bool exists;
        std::optional<QByteArray> fork;
        QImage picture, file;
        QStringList log;
        QColor colour; // invalid: no preview
    };
    // Sources further down the chain are often ready to answer, so the log proves that the chain
    // stopped in time. In the missing file row both the fork and the file have a picture, yet
    // neither is asked and there is no preview.
    const Case cases[] = {
        {"the thumbnail first, and the fork is never opened", thumb, true, QByteArray("p"), pict, whole,
         {QStringLiteral("thumbnail")}, Qt::red},
        {"no thumbnail: the fork's picture", {}, true, QByteArray("p"), pict, whole,
         {QStringLiteral("thumbnail"), QStringLiteral("exists"), QStringLiteral("fork"), QStringLiteral("picture")}, Qt::green},
        {"a fork picture that makes no image: the file", {}, true, QByteArray("p"), {}, whole,
         {QStringLiteral("thumbnail"), QStringLiteral("exists"), QStringLiteral("fork"), QStringLiteral("picture"), QStringLiteral("file")},
         Qt::blue},
        {"no fork picture: the file", {}, true, std::nullopt, pict, whole,
         {QStringLiteral("thumbnail"), QStringLiteral("exists"), QStringLiteral("fork"), QStringLiteral("file")}, Qt::blue},
        {"a missing file: nothing", {}, false, QByteArray("p"), pict, whole,
         {QStringLiteral("thumbnail"), QStringLiteral("exists")}, QColor()},
        {"nothing gives a picture", {}, true, std::nullopt, {}, {},
         {QStringLiteral("thumbnail"), QStringLiteral("exists"), QStringLiteral("fork"), QStringLiteral("file")}, QColor()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        LoggedChain logged;
        logged.thumbnail = c.thumbnail;
        logged.exists = c.exists;
        logged.fork = c.fork;
        logged.picture = c.picture;
        logged.file = c.file;
        const QImage preview = logged.chain().previewOfFile(QStringLiteral("/some/file.eps"));
        EXPECT_EQ(logged.log, c.log);
        if (!c.colour.isValid()) {
            EXPECT_TRUE(preview.isNull());
        } else {
            ASSERT_FALSE(preview.isNull());
            EXPECT_EQ(preview.pixelColor(0, 0), c.colour);
        }
    }
}

TEST(FilePreviewChain, FitsLargePicturesIntoTheBoxAndNeverEnlargesSmallOnes)
{
    struct Case {
        QSize source, expected;
    };
    // The longer side becomes 615 and the fraction of the other is cut off, not rounded: 2480 x
    // 615 / 3508 = 434.8 gives 434, and 1000 x 615 / 4000 = 153.75 gives 153. A picture of exactly
    // 615 x 615 already fits.
    const Case cases[] = {{{64, 48}, {64, 48}}, {{615, 615}, {615, 615}}, {{2480, 3508}, {434, 615}}, {{4000, 1000}, {615, 153}}};
    for (const Case &c : cases) {
        LoggedChain logged;
        logged.thumbnail = filled(c.source.width(), c.source.height(), Qt::red);
        EXPECT_EQ(logged.chain().previewOfFile(QStringLiteral("/x.ai")).size(), c.expected) << c.source.width();
    }
}

// The box an image's ink (pixels not fully transparent) covers.
QRect inkBox(const QImage &image)
{
    // Starts as a null rectangle, which adds nothing when united with another, so the result
    // covers the ink alone. A picture without ink gives an empty box, which the callers check
    // before they measure.
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 0)
                box |= QRect(x, y, 1, 1);
    return box;
}

class FontSampleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        KESTORA_REQUIRE_FONT_FILE(kestora::test::fonts::dejaVu(QStringLiteral("DejaVuSans")));
        folder.add(kestora::test::fonts::dejaVu(QStringLiteral("DejaVuSans")));
        registry = folder.registry();
        ASSERT_TRUE(registry);
    }
    // Declared before the registry, so the folder is destroyed after the fixture has let go of its
    // reference to the registry.
    kestora::test::fonts::FontFolder folder;
    std::shared_ptr<kestora::platform::FontRegistry> registry;
};

TEST_F(FontSampleTest, TheSampleWrapsInsideTheInsetBoxOnATransparentPicture)
{
    const FontSampleRenderer renderer(registry, FontSampleRenderer::boldApplicationFont());
    const QImage sample = renderer.render(QStringLiteral("DejaVuSans"));
    ASSERT_EQ(sample.size(), QSize(615, 615));
    for (const QPoint corner : {QPoint(0, 0), QPoint(614, 0), QPoint(0, 614), QPoint(614, 614)})
        EXPECT_EQ(qAlpha(sample.pixel(corner)), 0);
    const QRect ink = inkBox(sample);
    ASSERT_FALSE(ink.isEmpty());
    // An inset of 30 on each side leaves 615 - 2 * 30 = 555 pixels, that is columns and rows 30 to
    // 584.
    EXPECT_TRUE(QRect(30, 30, 555, 555).contains(ink)) << ink.x() << "," << ink.y() << " " << ink.width() << "x" << ink.height();
    // 72-point lines: a text left on one line would end below 30 + 72 * 1.5.
    EXPECT_GT(ink.bottom(), 30 + 3 * 72) << "the sample runs over several lines";
    // Lines break between words and end unevenly, so the widest one only has to pass 450 of the
    // 555 pixels.
    EXPECT_GT(ink.width(), 450) << "lines fill the box's width";
}

TEST_F(FontSampleTest, AFontThatCannotBeHadShowsNoPreviewFoundInGreyInTheMiddle)
{
    const FontSampleRenderer renderer(registry, FontSampleRenderer::boldApplicationFont());
    const QImage image = renderer.render(QStringLiteral("NoSuchFont-Regular"));
    ASSERT_EQ(image.size(), QSize(615, 615));
    // The fallback must be the same picture that noPreviewImage() gives, pixel for pixel.
    EXPECT_EQ(image, renderer.noPreviewImage());
    const QRect ink = inkBox(image);
    ASSERT_FALSE(ink.isEmpty());
    // right() is the last column inside the box, hence the + 1: ink from column 200 to 414 has its
    // centre at (200 + 414 + 1) / 2 = 307.5, the middle of 615.
    const double centreX = (ink.left() + ink.right() + 1) / 2.0;
    EXPECT_NEAR(centreX, 307.5, 3.0);
    // The allowance is wider than across, because ink spans only the drawn letters, while a line
    // of text also has room above and below them.
    EXPECT_NEAR((ink.top() + ink.bottom() + 1) / 2.0, 307.5, ink.height());
    EXPECT_GT(ink.width(), ink.height() * 4) << "one line of text";
    // A fully covered pixel is the grey itself.
    bool sawGrey = false;
    for (int x = ink.left(); x <= ink.right() && !sawGrey; ++x)
        for (int y = ink.top(); y <= ink.bottom() && !sawGrey; ++y) {
            // Smoothed edges of the letters are partly transparent and are passed over. Red may be
            // one step off 128, but the three channels must be equal.
            const QRgb p = image.pixel(x, y);
            sawGrey = qAlpha(p) == 255 && qAbs(qRed(p) - 128) <= 1 && qRed(p) == qGreen(p) && qGreen(p) == qBlue(p);
        }
    EXPECT_TRUE(sawGrey);
    EXPECT_TRUE(renderer.render(QString()).operator==(image)) << "no name: no font";
}

} // namespace

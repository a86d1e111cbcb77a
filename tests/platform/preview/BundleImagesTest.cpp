#include <QFile>
#include <QImage>
#include <QImageReader>

#include <gtest/gtest.h>

namespace {

// The pictures the entries and windows look up by name must be compiled in and readable by Qt
// (the two .tif files need the TIFF image plugin at run time).
TEST(BundleImages, EveryNamedImageIsThereAndReadable)
{
    struct Case {
        const char *name;
        QSize size;
    };
    const Case cases[] = {
        {"NotFoundIcon.tif", {128, 128}},
        {"NotFoundSmIcon.tif", {32, 32}},
        {"ListStatusIconOK.png", {16, 16}},
        {"ListStatusIconNoScan.png", {16, 16}},
        {"ListStatusIconScan.png", {16, 16}},
        {"ListStatusIconCaution.png", {16, 16}},
        {"ListStatusIconStop.png", {16, 16}},
        {"CoverFlowGroup-Images.png", {256, 256}},
        {"CoverFlowGroup-Fonts.png", {256, 256}},
        {"kestora.png", {256, 256}},
        {"NSFollowLinkFreestandingTemplate.png", {16, 16}},
        {"NSRevealFreestandingTemplate.png", {16, 16}},
    };
    for (const Case &c : cases) {
        const QString resource = QStringLiteral(":/images/") + QString::fromLatin1(c.name);
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(QFile::exists(resource));
        const QImage image(resource);
        ASSERT_FALSE(image.isNull()) << QImageReader(resource).errorString().toStdString();
        EXPECT_EQ(image.size(), c.size);
        EXPECT_TRUE(image.hasAlphaChannel());
        // Drawn on a transparent canvas: the corner is clear, the middle is not.
        EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
        EXPECT_GT(qAlpha(image.pixel(image.width() / 2, image.height() / 2)), 0);
    }
}

TEST(BundleImages, StatusIconsAreToldApartByColour)
{
    // Sampled off the glyph, on the icon's body: green, grey, blue, amber, red.
    struct Case {
        const char *name;
        QPoint at;
        bool (*matches)(QColor);
    };
    const Case cases[] = {
        {"ListStatusIconOK@2x.png", {6, 16}, [](QColor c) { return c.green() > c.red() + 40 && c.green() > c.blue() + 40; }},
        {"ListStatusIconNoScan@2x.png", {16, 6}, [](QColor c) { return std::abs(c.red() - c.blue()) < 20 && c.saturation() < 40; }},
        {"ListStatusIconScan@2x.png", {16, 4}, [](QColor c) { return c.blue() > c.red() + 60; }},
        {"ListStatusIconCaution@2x.png", {8, 26}, [](QColor c) { return c.red() > 200 && c.green() > 120 && c.blue() < 80; }},
        {"ListStatusIconStop@2x.png", {16, 5}, [](QColor c) { return c.red() > c.green() + 80; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QImage image(QStringLiteral(":/images/") + QString::fromLatin1(c.name));
        ASSERT_FALSE(image.isNull());
        const QColor colour = image.pixelColor(c.at);
        EXPECT_TRUE(c.matches(colour)) << colour.name().toStdString();
    }
}

} // namespace

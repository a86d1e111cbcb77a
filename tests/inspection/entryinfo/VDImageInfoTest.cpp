/*
 * Checks how image properties and XMP metadata become the display dictionary of VDImageInfo, and
 * how titles, numbers and loose values become text. infoFrom takes its two sources as separate
 * optionals, so the tests feed it hand-made ImageProperties and XMP maps and open no image. Pixel
 * and resolution entries come from the properties, the remaining ones from the XMP map. Where
 * whole dictionaries or key lists are compared, an extra key fails just as a wrong text does.
 */
#include "inspection/VDImageInfo.h"

#include "inspection/XmpInfoKeys.h"

#include <QDateTime>

#include <gtest/gtest.h>

using kestora::platform::ImageProperties;

namespace {

// An omitted argument leaves that field without a value, meaning that the image states nothing for
// it. To give the vertical resolution alone, a case passes {} in the horizontal place.
ImageProperties properties(std::optional<QSize> size, std::optional<double> dpiWidth = {},
                           std::optional<double> dpiHeight = {})
{
    ImageProperties p;
    p.pixelSize = size;
    p.dpiWidth = dpiWidth;
    p.dpiHeight = dpiHeight;
    return p;
}

TEST(VDImageInfo, PixelAndResolutionTexts)
{
    struct Case {
        const char *what;
        ImageProperties props;
        KSInfoDictionary expected;
    };
    // Equal resolutions collapse to the bare number 300.0, so that entry holds a double where the
    // others hold text. With 300 and 150 both axes are named, and a missing axis is left out
    // rather than shown as zero. Grouping starts at four digits: 999 stays as it is, 1000 becomes
    // 1,000.
    const QString px = VDImageInfoPixelDimensionsKey, dpi = VDImageInfoResolutionKey;
    const Case cases[] = {
        {"equal resolutions give the number itself", properties(QSize(2480, 3508), 300, 300),
         {{px, QStringLiteral("2,480 width × 3,508 height")}, {dpi, 300.0}}},
        {"different resolutions", properties(QSize(2480, 3508), 300, 150),
         {{px, QStringLiteral("2,480 width × 3,508 height")}, {dpi, QStringLiteral("300 width × 150 height")}}},
        {"only the horizontal one", properties(QSize(12, 7), 300),
         {{px, QStringLiteral("12 width × 7 height")}, {dpi, QStringLiteral("300 width")}}},
        {"only the vertical one", properties(QSize(1000000, 1), {}, 72.5),
         {{px, QStringLiteral("1,000,000 width × 1 height")}, {dpi, QStringLiteral("72.5 height")}}},
        {"no resolution", properties(QSize(999, 1000)), {{px, QStringLiteral("999 width × 1,000 height")}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<KSInfoDictionary> info = VDImageInfo::infoFrom(c.props, std::nullopt);
        ASSERT_TRUE(info);
        EXPECT_EQ(*info, c.expected) << info->description().toStdString();
    }
}

TEST(VDImageInfo, XmpFieldsFollowInTheirOrderWithThePageSize)
{
    const QDateTime created(QDate(2020, 1, 2), QTime(3, 4, 5), Qt::UTC);
    const QDateTime modified(QDate(2021, 6, 7), QTime(8, 9, 10), Qt::UTC);
    // QVariantMap sorts by key, so the order written here is lost before infoFrom sees it, and the
    // order expected below must be made by the code under test. Thumbnails and NPages are there to
    // show that these fields get no entry.
    const QVariantMap xmp = {
        {VDXMPModifyDateKey, modified},
        {VDXMPCreateDateKey, created},
        {VDXMPCreatorToolKey, QStringLiteral("Adobe Illustrator CS6")},
        {VDXMPFormatKey, QStringLiteral("application/pdf")},
        {VDXMPMaxPageSizeKey, QVariantMap{{QStringLiteral("w"), 612.0f}, {QStringLiteral("h"), 841.89f}, {QStringLiteral("unit"), QStringLiteral("Points")}}},
        {VDXMPThumbnailsKey, QVariantList{QVariantMap{{QStringLiteral("image"), QStringLiteral("abc")}}}},
        {QStringLiteral("NPages"), 3},
    };
    const std::optional<KSInfoDictionary> info = VDImageInfo::infoFrom(properties(QSize(10, 20)), xmp);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->keys(), (QStringList{VDImageInfoPixelDimensionsKey, QStringLiteral("format"), QStringLiteral("CreatorTool"),
                                         QStringLiteral("CreateDate"), QStringLiteral("ModifyDate"), QStringLiteral("MaxPageSize")}));
    EXPECT_EQ(info->value(VDXMPCreateDateKey), QVariant(created)) << "dates stay dates";
    // The sizes arrive as floats. Widened to double, 841.89f is about 841.890015, so the text has
    // to be the shortest one for the float itself.
    EXPECT_EQ(info->value(VDXMPMaxPageSizeKey), QVariant(QStringLiteral("612 width × 841.89 height (Points)")));
}

TEST(VDImageInfo, PageSizeLeavesOutWhatTheFileDoesNotSay)
{
    struct Case {
        QVariantMap pageSize;
        const char *expected; // nullptr: no key
    };
    const Case cases[] = {
        {{{QStringLiteral("w"), 612.0f}, {QStringLiteral("h"), 792.0f}, {QStringLiteral("unit"), QStringLiteral("Points")}},
         "612 width × 792 height (Points)"},
        {{{QStringLiteral("w"), 612.0f}, {QStringLiteral("unit"), QStringLiteral("Points")}}, "612 width (Points)"},
        {{{QStringLiteral("h"), 792.0f}}, "792 height"},
        {{{QStringLiteral("unit"), QStringLiteral("Inches")}}, "(Inches)"},
        {{{QStringLiteral("other"), 1}}, nullptr},
    };
    for (const Case &c : cases) {
        // The format entry gives the dictionary something to hold when the page size yields no
        // key, as in the last case, so a missing page size can be told from a missing dictionary.
        const std::optional<KSInfoDictionary> info =
            VDImageInfo::infoFrom(properties(std::nullopt), QVariantMap{{VDXMPMaxPageSizeKey, c.pageSize}, {VDXMPFormatKey, QStringLiteral("f")}});
        ASSERT_TRUE(info);
        if (c.expected)
            EXPECT_EQ(info->value(VDXMPMaxPageSizeKey).toString(), QString::fromUtf8(c.expected));
        else
            EXPECT_FALSE(info->contains(VDXMPMaxPageSizeKey));
        EXPECT_FALSE(info->value(VDXMPMaxPageSizeKey).toString().contains(QStringLiteral("null")));
    }
}

TEST(VDImageInfo, WhatIsLeftWhenPartsAreMissing)
{
    const QVariantMap xmp = {{VDXMPCreatorToolKey, QStringLiteral("Adobe Illustrator CS2")}};
    // Two kinds of nothing are kept apart. Empty props stand for a file that could not be opened
    // and still give a dictionary, if need be one without keys. A default ImageProperties stands
    // for a file that was read but has no pixels, and then there is a dictionary only if the XMP
    // supplies an entry.
    struct Case {
        const char *what;
        std::optional<ImageProperties> props;
        std::optional<QVariantMap> xmp;
        std::optional<QStringList> keys; // nullopt: no dictionary
    };
    const Case cases[] = {
        {"no properties and no XMP gives none", ImageProperties{}, std::nullopt, std::nullopt},
        {"no properties and an empty XMP gives none", ImageProperties{}, QVariantMap{}, std::nullopt},
        {"an unopenable file gives an empty dictionary", std::nullopt, std::nullopt, QStringList{}},
        {"an unopenable file keeps its XMP", std::nullopt, xmp, QStringList{QStringLiteral("CreatorTool")}},
        {"a document without pixels shows its XMP", ImageProperties{}, xmp, QStringList{QStringLiteral("CreatorTool")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<KSInfoDictionary> info = VDImageInfo::infoFrom(c.props, c.xmp);
        // Once both sides agree on having a value, c.keys can be dereferenced wherever info is
        // set.
        ASSERT_EQ(info.has_value(), c.keys.has_value());
        if (info) {
            EXPECT_EQ(info->keys(), *c.keys);
        }
    }
}

TEST(VDImageInfo, TitlesAndGrouping)
{
    EXPECT_EQ(VDImageInfo::localizedTitleForKey(QStringLiteral("CreatorTool")), QStringLiteral("Creator Tool"));
    EXPECT_EQ(VDImageInfo::localizedTitleForKey(QStringLiteral("MaxPageSize")), QStringLiteral("Max Page Size"));
    EXPECT_EQ(VDImageInfo::localizedTitleForKey(VDImageInfoPixelDimensionsKey), QStringLiteral("Pixel Dimensions"));
    EXPECT_EQ(VDImageInfo::localizedTitleForKey(VDImageInfoResolutionKey), QStringLiteral("Resolution (DPI)"));
    // The smallest qint64 has no positive counterpart, so grouping that simply negates the value
    // first would overflow on it. In -4500 the sign stays outside the groups: -4,500.
    const std::pair<qint64, const char *> numbers[] = {{0, "0"}, {999, "999"}, {1000, "1,000"}, {123456789, "123,456,789"},
                                                       {-4500, "-4,500"}, {std::numeric_limits<qint64>::min(), "-9,223,372,036,854,775,808"}};
    for (const auto &[value, text] : numbers)
        EXPECT_EQ(VDImageInfo::groupedNumber(value), QString::fromUtf8(text));
}

TEST(PlainText, NumbersReadAsTheirShortestText)
{
    const std::pair<QVariant, const char *> cases[] = {
        {300.0, "300"},     {72.01, "72.01"},      {299.72, "299.72"}, {612.0f, "612"},     {841.89f, "841.89"},
        {qint64(-7), "-7"}, {QStringLiteral("Points"), "Points"}, {QVariant(), ""},
        {QDateTime(QDate(2006, 4, 10), QTime(20, 36, 32), Qt::UTC), "2006-04-10T20:36:32Z"},
    };
    for (const auto &[value, text] : cases)
        EXPECT_EQ(plainText(value), QString::fromUtf8(text)) << value.typeName();
}

} // namespace

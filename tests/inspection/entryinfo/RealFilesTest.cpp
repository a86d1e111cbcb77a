/*
 * Runs the application's own loaders on real files, written by the case or taken from the corpus,
 * and checks the properties and previews that the records end up with. The fixture runs each load
 * at once, inside docFileInfoForDocFile(), and queues only the announcements. recordOf() empties
 * that queue too, so a case always gets a finished record and needs neither threads nor waiting.
 */
#include "inspection/KSDocFileInfoManager.h"
#include "inspection/VDImageInfo.h"
#include "inspection/VDXMPReader.h"

#include "model/KSDocFile.h"

#include "tests/inspection/entryinfo/EntryInfoFakes.h"
#include "tests/platform/preview/PreviewFixtures.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

using kestora::test::ManualQueue;

namespace {

// QImage keeps whole dots per metre, so the resolution is rounded: 300 dpi is stored as 11811 and
// 72 dpi as 2835.
QImage imageAtDpi(int width, int height, double dpiX, double dpiY)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    image.setDotsPerMeterX(qRound(dpiX / 0.0254));
    image.setDotsPerMeterY(qRound(dpiY / 0.0254));
    return image;
}

// The application's loaders, run at once on the calling thread, announcements delivered by
// settle().
class RealRecordsTest : public kestora::test::TempDirTest {
protected:
    // The sources stay unset in the options, which leaves the manager its real loaders.
    RealRecordsTest()
    {
        KSDocFileInfoManager::Options options;
        options.execute = [](std::function<void()> task) { task(); };
        options.toMainThread = mainThread.submitter();
        options.center = &center;
        manager = std::make_unique<KSDocFileInfoManager>(std::move(options));
    }
    // The reader is shared beyond this fixture, so it is dropped after each case and carries
    // nothing over to the next.
    void TearDown() override { VDXMPReader::invalidateSharedReader(); }

    KSDocFileInfoRef recordOf(const QString &file, int32_t docType = KSDocTypeImage)
    {
        KSDocFileInfoRef record = manager->docFileInfoForDocFile(*KSDocFile::docFileWithPath(file, docType));
        mainThread.runAll();
        return record;
    }

    // The queue and the centre come before the manager, which refers to both, so they are
    // destroyed after it.
    ManualQueue mainThread;
    kestora::platform::NotificationCenter center;
    std::unique_ptr<KSDocFileInfoManager> manager;
};

TEST_F(RealRecordsTest, ImagesShowTheirPixelsResolutionAndAFittedPreview)
{
    using namespace kestora::test;
    const QByteArray jpeg = encodedImage(imageAtDpi(800, 600, 300, 300), "JPEG");
    // 11800 dots per metre are 118 per centimetre, and 118 x 2.54 = 299.72 dpi, the value expected
    // below. It is set directly because going through 300 dpi would give 11811.
    QImage perCentimetre = imageAtDpi(1230, 400, 0, 0);
    perCentimetre.setDotsPerMeterX(11800);
    perCentimetre.setDotsPerMeterY(11800);
    struct Case {
        const char *what, *name;
        QByteArray bytes;
        const char *pixels;
        QVariant resolution; // invalid: no key
        QSize previewSize;
    };
    // A resolution equal on both axes is a number rounded to two decimals; if the axes differ, it
    // is a text with both values. Previews only shrink: 800 x 600 becomes 615 x 461 and 1230 x 400
    // is halved, while 300 x 200 and 20 x 10 stay as they are.
    const Case cases[] = {
        {"a JPEG at 300 dpi (JFIF)", "a.jpg", jpeg, "800 width × 600 height", 300.0, {615, 461}},
        {"a JPEG with only EXIF resolution", "b.jpg", withExif(jpeg, tiffWithResolution(300, 1, 2), false),
         "800 width × 600 height", QStringLiteral("300 width × 150 height"), {615, 461}},
        {"a TIFF in centimetres", "c.tif", encodedImage(perCentimetre, "TIFF"), "1,230 width × 400 height", 299.72, {615, 200}},
        // 2,835 pixels per metre, the closest pHYs comes to 72 dpi, is 72.009 per inch.
        {"a PNG with pHYs", "d.png", encodedImage(imageAtDpi(300, 200, 72, 72), "PNG"), "300 width × 200 height", 72.01,
         {300, 200}},
        {"a Photoshop file", "e.psd", psdWithResolution(300, 300, 1), "20 width × 10 height", 300.0, {20, 10}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString file = path(QString::fromUtf8(c.name));
        ASSERT_TRUE(writeFile(file, c.bytes));
        const KSDocFileInfoRef record = recordOf(file);
        // Stops the case on failure, since the dictionary is dereferenced right below and must be
        // there.
        ASSERT_EQ(record->dataStatus(), KSDocFileInfoStatusAvailable);
        const KSInfoDictionary info = *record->info();
        EXPECT_EQ(info.value(VDImageInfoPixelDimensionsKey).toString(), QString::fromUtf8(c.pixels));
        EXPECT_EQ(info.value(VDImageInfoResolutionKey), c.resolution) << info.description().toStdString();
        EXPECT_EQ(record->previewStatus(), KSDocFileInfoStatusAvailable);
        EXPECT_EQ(record->preview().size(), c.previewSize);
    }
}

TEST_F(RealRecordsTest, DocumentsWithoutXmpThumbnailAreRenderedIntoTheBox)
{
    using namespace kestora::test;
    struct Case {
        const char *what, *name;
        QByteArray bytes;
        QSize previewSize;
        QColor colour;
    };
    // The TIFF inside the DOS EPS is green and its drawing blue, so the colour shows which of the
    // two became the preview.
    QImage green(100, 50, QImage::Format_RGB32);
    green.fill(Qt::green);
    // Pages are drawn to fill the box, even if that enlarges them: 612 x 792 becomes 475 x 615 and
    // 200 x 100 becomes 615 x 307. The embedded TIFF is a finished picture and keeps its 100 x 50.
    const Case cases[] = {
        {"a PDF page", "page.pdf", onePagePdf(612, 792, Qt::red), {475, 615}, Qt::red},
        {"an EPS drawn by Ghostscript", "art.eps", simpleEps(200, 100, Qt::blue), {615, 307}, Qt::blue},
        {"a DOS EPS with its TIFF preview", "dos.eps", dosEps(simpleEps(100, 50, Qt::blue), encodedImage(green, "TIFF")),
         {100, 50}, Qt::green},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString file = path(QString::fromUtf8(c.name));
        ASSERT_TRUE(writeFile(file, c.bytes));
        const KSDocFileInfoRef record = recordOf(file, KSDocTypeDocument);
        // No pixel properties and no XMP: nothing to tell.
        EXPECT_EQ(record->dataStatus(), KSDocFileInfoStatusFailed);
        ASSERT_EQ(record->previewStatus(), KSDocFileInfoStatusAvailable);
        const QImage preview = record->preview();
        // Blue is expected only in the row that Ghostscript draws. Without it the preview is still
        // reported as available, but the picture is null.
        if (c.colour == Qt::blue && preview.isNull())
            GTEST_SKIP() << "Ghostscript is not installed";
        ASSERT_FALSE(preview.isNull());
        EXPECT_NEAR(preview.width(), c.previewSize.width(), 1);
        EXPECT_NEAR(preview.height(), c.previewSize.height(), 1);
        // Taken from the middle, away from edges that scaling may blend; the allowance of 8 leaves
        // room for colour conversion.
        const QColor middle = preview.pixelColor(preview.width() / 2, preview.height() / 2);
        EXPECT_NEAR(middle.red(), c.colour.red(), 8);
        EXPECT_NEAR(middle.green(), c.colour.green(), 8);
        EXPECT_NEAR(middle.blue(), c.colour.blue(), 8);
    }
}

// The loader answers a missing file with an empty dictionary and not with none, so nothing counts
// as failed. This differs from the documents above, which exist but have no properties and do
// fail.
TEST_F(RealRecordsTest, AMissingFileIsAvailableWithNothingToShow)
{
    const KSDocFileInfoRef record = recordOf(path(QStringLiteral("gone.tif")));
    EXPECT_EQ(record->dataStatus(), KSDocFileInfoStatusAvailable);
    ASSERT_TRUE(record->info());
    EXPECT_TRUE(record->info()->isEmpty());
    EXPECT_EQ(record->previewStatus(), KSDocFileInfoStatusAvailable);
    EXPECT_TRUE(record->preview().isNull());
}

TEST_F(RealRecordsTest, IllustratorDocumentShowsItsXmpAndThumbnail)
{
    KESTORA_CORPUS_FILE(file, "xmp-sdk/BlueSquare.ai");
    const KSDocFileInfoRef record = recordOf(file, KSDocTypeDocument);
    ASSERT_TRUE(record->info());
    const KSInfoDictionary info = *record->info();
    EXPECT_EQ(info.value(QStringLiteral("CreatorTool")).toString(), QStringLiteral("Adobe Illustrator CS2"));
    // Comparing the whole list fixes the order of the keys as well as their number.
    EXPECT_EQ(info.keys(), (QStringList{QStringLiteral("format"), QStringLiteral("CreatorTool"), QStringLiteral("MetadataDate"),
                                        QStringLiteral("CreateDate"), QStringLiteral("ModifyDate")}))
        << info.description().toStdString();
    EXPECT_EQ(info.value(QStringLiteral("CreateDate")).typeId(), QMetaType::QDateTime);
    EXPECT_FALSE(info.contains(VDImageInfoPixelDimensionsKey));
    const QImage preview = record->preview();
    ASSERT_FALSE(preview.isNull());
    // The size of the thumbnail depends on the document, so only the box is checked.
    EXPECT_LE(preview.width(), 615);
    EXPECT_LE(preview.height(), 615);
}

// XMP alone is enough to make the data available, even if the file has no pixel properties.
TEST_F(RealRecordsTest, EpsWithoutImagePropertiesKeepsItsXmp)
{
    KESTORA_CORPUS_FILE(file, "xmp-sdk/BlueSquare.eps");
    const KSDocFileInfoRef record = recordOf(file, KSDocTypeDocument);
    ASSERT_EQ(record->dataStatus(), KSDocFileInfoStatusAvailable);
    EXPECT_TRUE(record->info()->value(QStringLiteral("CreatorTool")).toString().contains(QStringLiteral("Illustrator")));
    EXPECT_FALSE(record->preview().isNull());
}

TEST_F(RealRecordsTest, CorpusRastersShowTheirSize)
{
    for (const char *name : {"xmp-sdk/BlueSquare.jpg", "xmp-sdk/BlueSquare.png", "xmp-sdk/BlueSquare.psd", "xmp-sdk/BlueSquare.tif"}) {
        SCOPED_TRACE(name);
        KESTORA_CORPUS_FILE(file, name);
        const KSDocFileInfoRef record = recordOf(file);
        ASSERT_TRUE(record->info());
        // The text reads like "800 width × 600 height", so finding " height" shows that a size was
        // read without tying the case to the numbers.
        EXPECT_TRUE(record->info()->value(VDImageInfoPixelDimensionsKey).toString().contains(QStringLiteral(" height")));
        EXPECT_FALSE(record->preview().isNull());
    }
}

} // namespace

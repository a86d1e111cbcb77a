#include "inspection/EntryPreviewRenderer.h"
#include "inspection/VDXMPReader.h"

#include "tests/support/TestSupport.h"

#include <QImage>

using kestora::test::TempDirTest;

namespace {

class EntryPreviewRendererTest : public TempDirTest {
protected:
    void TearDown() override { VDXMPReader::invalidateSharedReader(); }
    EntryPreviewRenderer renderer;
};

TEST_F(EntryPreviewRendererTest, DecodesTheFirstXmpThumbnailOfAnIllustratorDocument)
{
    KESTORA_CORPUS_FILE(path, "xmp-sdk/BlueSquare.ai");
    const QImage image = renderer.xmpThumbnail(path);
    ASSERT_FALSE(image.isNull());
    EXPECT_GT(image.width(), 16);
    EXPECT_GT(image.height(), 16);
}

TEST_F(EntryPreviewRendererTest, AFileWithoutXmpHasNoThumbnail)
{
    const QString path = this->path(QStringLiteral("plain.pdf"));
    ASSERT_TRUE(kestora::test::writeFile(path, QByteArrayLiteral("%PDF-1.4\n%%EOF\n")));
    EXPECT_TRUE(renderer.xmpThumbnail(path).isNull());
    EXPECT_TRUE(renderer.xmpThumbnail(this->path(QStringLiteral("missing.ai"))).isNull());
}

TEST_F(EntryPreviewRendererTest, RendersWholeFilesThroughThePlatformRenderer)
{
    QImage source(40, 20, QImage::Format_RGB32);
    source.fill(Qt::red);
    const QString path = this->path(QStringLiteral("red.png"));
    ASSERT_TRUE(source.save(path));
    const QImage whole = renderer.imageOfFile(path);
    EXPECT_EQ(whole.size(), QSize(40, 20));
    const QImage small = renderer.thumbnail(path, QSize(10, 10));
    EXPECT_EQ(small.width(), 10);
    EXPECT_EQ(small.height(), 5);
}

} // namespace

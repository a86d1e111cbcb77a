#include "inspection/EntryPreviewRenderer.h"
#include "inspection/VDXMPReader.h"
#include "tests/model/ModelTestSupport.h"

#include "tests/support/TestSupport.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>

using kestora::test::TempDirTest;

namespace {

class EntryPreviewRendererTest : public TempDirTest {
protected:
    // The XMP reader is shared across the process, so it is dropped after each test to keep one
    // test's reader from reaching the next.
    void TearDown() override { VDXMPReader::invalidateSharedReader(); }
    EntryPreviewRenderer renderer;
};

TEST_F(EntryPreviewRendererTest, DecodesTheFirstXmpThumbnailOfAnIllustratorDocument)
{
    KESTORA_CORPUS_FILE(path, "xmp-sdk/BlueSquare.ai");
    const QImage image = EntryPreviewRenderer::decodedXmpThumbnail(path);
    ASSERT_FALSE(image.isNull());
    EXPECT_GT(image.width(), 16);
    EXPECT_GT(image.height(), 16);
    // The preview is the thumbnail after fitting into the preview box, so the expected image is
    // put through the same fitting before comparing.
    EXPECT_EQ(renderer.previewOfFile(path), FilePreviewChain::fittedIntoBox(image)) << "the thumbnail comes first";
}

TEST_F(EntryPreviewRendererTest, AFileWithoutXmpHasNoThumbnail)
{
    // The local variable hides the fixture's path() from its own initialiser onwards, so the
    // method has to be called through this.
    const QString path = this->path(QStringLiteral("plain.pdf"));
    ASSERT_TRUE(kestora::test::writeFile(path, QByteArrayLiteral("%PDF-1.4\n%%EOF\n")));
    EXPECT_TRUE(EntryPreviewRenderer::decodedXmpThumbnail(path).isNull());
    EXPECT_TRUE(EntryPreviewRenderer::decodedXmpThumbnail(this->path(QStringLiteral("missing.ai"))).isNull());
}

TEST_F(EntryPreviewRendererTest, PreviewsFilesThroughThePreviewChain)
{
    QImage source(40, 20, QImage::Format_RGB32);
    source.fill(Qt::red);
    const QString path = this->path(QStringLiteral("red.png"));
    ASSERT_TRUE(source.save(path));
    const QImage whole = renderer.previewOfFile(path);
    EXPECT_EQ(whole.size(), QSize(40, 20)) << "a raster without thumbnail or fork: itself, not enlarged";
    EXPECT_EQ(whole.pixelColor(0, 0), QColor(Qt::red));
    EXPECT_TRUE(renderer.previewOfFile(this->path(QStringLiteral("missing.png"))).isNull());
    // The 40 by 20 source keeps its 2:1 shape inside the 10 by 10 box: the width limits the scale
    // to a quarter, which makes the height 5.
    const QImage small = renderer.thumbnail(path, QSize(10, 10));
    EXPECT_EQ(small.width(), 10);
    EXPECT_EQ(small.height(), 5);
}

// The standard chain's fork source over real sidecars: 'PICT' 256 before 128, a picture that
// makes no image gives way to the file, and a link reads the fork beside the file it leads to.
TEST_F(EntryPreviewRendererTest, TheStandardChainTakesTheForksPicture256Before128)
{
    const QString both = path(QStringLiteral("both.ai"));
    const QString only128 = path(QStringLiteral("only128.eps"));
    const QString broken = path(QStringLiteral("broken.eps"));
    const QString plain = path(QStringLiteral("plain.pdf"));
    // All four files get the same content, so differences between the results come from their
    // forks alone.
    for (const QString &p : {both, only128, broken, plain})
        ASSERT_TRUE(kestora::test::writeFile(p, QByteArrayLiteral("%!PS-Adobe-3.0\n")));
    using kestora::test::pictResourceFork;
    // Picture 128 is given first and 256 second, so the test would notice a lookup that simply
    // took the first picture in the fork.
    ASSERT_TRUE(kestora::test::writeSidecar(both, "PDF ", "ART5", pictResourceFork({{128, "good-128"}, {256, "good-256"}})));
    ASSERT_TRUE(kestora::test::writeSidecar(only128, "EPSF", "ART5", pictResourceFork({{128, "good-128"}})));
    ASSERT_TRUE(kestora::test::writeSidecar(broken, "EPSF", "ART5", pictResourceFork({{256, "bad bytes"}})));
    const QString link = path(QStringLiteral("link.ai"));
    // No sidecar is written for the link itself; its picture can come just from the one beside
    // both.ai.
    ASSERT_TRUE(QFile::link(both, link));

    QStringList asked;
    FilePreviewChain::Sources sources = FilePreviewChain::standardSources();
    // A null thumbnail makes the chain move on to the fork.
    sources.xmpThumbnail = [](const QString &) { return QImage(); };
    // Logs each picture offered, then answers green for data starting with "good" and a null image
    // otherwise. The log is captured by reference, so it has to outlive the chain.
    sources.pictureImage = [&](const QByteArray &picture, const QSize &) {
        asked.append(QString::fromLatin1(picture));
        return picture.startsWith("good") ? kestora::test::markerImage(qRgb(0, 0xFF, 0)) : QImage();
    };
    // Last resort, answering red, so the colour alone tells a file image from a fork picture.
    sources.fileImage = [&](const QString &file, const QSize &) {
        asked.append(QStringLiteral("file:") + QFileInfo(file).fileName());
        return kestora::test::markerImage(qRgb(0xFF, 0, 0));
    };
    const FilePreviewChain chain(std::move(sources));
    struct Case {
        QString path;
        QString asked;
        QRgb colour;
    };
    const Case cases[] = {
        {both, QStringLiteral("good-256"), qRgb(0, 0xFF, 0)},
        {only128, QStringLiteral("good-128"), qRgb(0, 0xFF, 0)},
        {broken, QStringLiteral("bad bytes,file:broken.eps"), qRgb(0xFF, 0, 0)},
        {plain, QStringLiteral("file:plain.pdf"), qRgb(0xFF, 0, 0)},
        {link, QStringLiteral("good-256"), qRgb(0, 0xFF, 0)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(qPrintable(QFileInfo(c.path).fileName()));
        // The log is shared by all cases and must start empty for each.
        asked.clear();
        EXPECT_EQ(kestora::test::colourOf(chain.previewOfFile(c.path)), c.colour);
        // Checks the attempts as well as the result. For broken.eps the picture "bad bytes" is
        // tried, makes no image, and the file follows, giving "bad bytes,file:broken.eps".
        EXPECT_EQ(asked.join(u','), c.asked);
    }
}

} // namespace

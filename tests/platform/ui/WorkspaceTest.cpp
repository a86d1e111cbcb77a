/*
 * Checks the icon images and the desktop requests of Workspace against a temporary folder. Icons
 * are drawn for files, folders and even missing paths, and are shared between files of one kind at
 * one size. The requests to reveal or open something are tried just with targets that must be
 * refused, so no other program is started.
 */
#include "tests/support/TestSupport.h"

#include "platform/ui/Workspace.h"

using namespace kestora;
using platform::Workspace;

namespace {

class WorkspaceTest : public test::TempDirTest {};

TEST_F(WorkspaceTest, IconImagesHaveTheRequestedSizeAndAreDrawn)
{
    const QString file = path(QStringLiteral("art.ai"));
    ASSERT_TRUE(test::writeFile(file, "%!PS"));
    for (const QString &target : {file, root(), path(QStringLiteral("missing.pdf"))}) {
        for (int size : {16, 64, 128}) {
            const QImage image = Workspace::iconImageForFile(target, size);
            // Asserted before the pixel loop, which relies on size for its bounds. One pixel that
            // is not fully transparent is enough to count as drawn.
            ASSERT_EQ(image.size(), QSize(size, size)) << qPrintable(target);
            bool drawn = false;
            for (int y = 0; y < size && !drawn; ++y) {
                for (int x = 0; x < size && !drawn; ++x)
                    drawn = qAlpha(image.pixel(x, y)) != 0;
            }
            EXPECT_TRUE(drawn) << qPrintable(target) << " at " << size;
        }
    }
    // Zero and negative sizes give a null image instead of an error.
    EXPECT_TRUE(Workspace::iconImageForFile(file, 0).isNull());
    EXPECT_TRUE(Workspace::iconImageForFile(file, -4).isNull());
}

TEST_F(WorkspaceTest, FilesOfOneKindShareOneIconImage)
{
    const QString a = path(QStringLiteral("a.txt"));
    const QString b = path(QStringLiteral("b.txt"));
    ASSERT_TRUE(test::writeFile(a, "one"));
    ASSERT_TRUE(test::writeFile(b, "two"));
    const QImage first = Workspace::iconImageForFile(a, 64);
    // Copies of a QImage keep the cache key of the data they share, so equal keys show that the
    // second call returned the first drawing. Another size or another kind needs its own.
    EXPECT_EQ(Workspace::iconImageForFile(b, 64).cacheKey(), first.cacheKey()) << "drawn once for both";
    EXPECT_EQ(Workspace::iconImageForFile(b, 32).size(), QSize(32, 32));
    EXPECT_NE(Workspace::iconImageForFile(b, 32).cacheKey(), first.cacheKey());
    EXPECT_NE(Workspace::iconImageForFile(root(), 64).cacheKey(), first.cacheKey()) << "a folder is another kind";
}

TEST_F(WorkspaceTest, NothingIsRevealedOrOpenedForFilesThatAreNotThere)
{
    EXPECT_FALSE(Workspace::revealInFileManager(path(QStringLiteral("missing"))));
    EXPECT_FALSE(Workspace::openFile(path(QStringLiteral("missing"))));
    EXPECT_FALSE(Workspace::openUrl(QUrl()));
}

} // namespace

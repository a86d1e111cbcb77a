/*
 * Runs eight threads against one shared PreviewRenderer and ImageProperties, over four files of
 * different formats. Each thread counts its wrong results in a shared atomic, and the main thread
 * checks the total once all have been joined.
 */
#include "platform/preview/ImageProperties.h"
#include "platform/preview/PreviewRenderer.h"

#include "tests/platform/preview/PreviewFixtures.h"
#include "tests/support/TestSupport.h"

#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

using namespace kestora::platform;
using namespace kestora::test;

namespace {

class PreviewConcurrencyTest : public TempDirTest {};

// Info loaders and the cover flow ask for previews from several threads at once, through one
// shared renderer: poppler, ImageMagick and Qt's readers must each be safe that way.
TEST_F(PreviewConcurrencyTest, OneRendererServesManyThreads)
{
    struct Input {
        QString file;
        QSize expected;
    };
    // Each source is 200 x 100, so fitting it into 64 x 64 with its proportions kept gives 64 x
    // 32.
    const std::vector<Input> inputs = {
        {path(QStringLiteral("a.pdf")), QSize(64, 32)},
        {path(QStringLiteral("a.psd")), QSize(64, 32)},
        {path(QStringLiteral("a.png")), QSize(64, 32)},
        {path(QStringLiteral("a.tif")), QSize(64, 32)},
    };
    ASSERT_TRUE(writeFile(inputs[0].file, onePagePdf(200, 100, Qt::red)));
    ASSERT_TRUE(writeFile(inputs[1].file, rgbPsd(200, 100, Qt::green)));
    ASSERT_TRUE(writeFile(inputs[2].file, encodedImage(filledImage(200, 100, Qt::blue), "PNG")));
    ASSERT_TRUE(writeFile(inputs[3].file, encodedImage(filledImage(200, 100, Qt::blue), "TIFF")));

    const PreviewRenderer renderer;
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        // t is captured by value because the loop changes it; the rest is shared by reference and
        // must outlive the threads.
        threads.emplace_back([&, t] {
            for (int round = 0; round < 6; ++round) {
                // Thread 5 takes files 1, 2, 3, 0, 1, 2, so different formats overlap, while
                // threads 1 and 5 start on the same file.
                const Input &input = inputs[static_cast<size_t>((t + round) % 4)];
                if (renderer.thumbnail(input.file, QSize(64, 64)).size() != input.expected)
                    ++wrong;
                const std::optional<ImageProperties> properties = ImageProperties::ofFile(input.file);
                if (!properties)
                    ++wrong;
            }
        });
    }
    // Destroying a thread that has not been joined would end the program.
    for (std::thread &thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
}

} // namespace

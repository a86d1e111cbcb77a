// The shared reader across threads: created once, and shut down only after the readings that
// are under way. A program of its own, so that no other reader keeps the toolkit alive.

#include "inspection/VDXMPReader.h"
#include "inspection/XmpToolkit.h"

#include "tests/support/TestSupport.h"

#include <QFile>

#include <atomic>
#include <chrono>
#include <set>
#include <thread>
#include <vector>

namespace {

class SharedReaderTest : public kestora::test::TempDirTest {
protected:
    void TearDown() override { VDXMPReader::invalidateSharedReader(); }

    // A document the packet scanner needs a while for: the packet stands after many bytes.
    QString slowDocument()
    {
        const QString file = path("Slow.pdf");
        QByteArray bytes("%PDF-1.4\n");
        bytes += QByteArray(40 * 1024 * 1024, ' ');
        bytes += "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>"
                 "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
                 "<rdf:Description rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\">"
                 "<xmp:CreatorTool>Slow Writer</xmp:CreatorTool></rdf:Description></rdf:RDF></x:xmpmeta>"
                 "<?xpacket end=\"r\"?>\n%%EOF\n";
        EXPECT_TRUE(kestora::test::writeFile(file, bytes));
        return file;
    }
};

TEST_F(SharedReaderTest, CreatedOnceWhateverThreadComesFirst)
{
    std::vector<std::thread> threads;
    std::vector<VDXMPReader *> seen(8, nullptr);
    std::atomic<bool> go{false};
    for (std::size_t t = 0; t < seen.size(); ++t) {
        threads.emplace_back([&, t] {
            while (!go)
                std::this_thread::yield();
            seen[t] = VDXMPReader::sharedReader().get();
        });
    }
    go = true;
    for (std::thread &thread : threads)
        thread.join();
    EXPECT_NE(seen.front(), nullptr);
    EXPECT_EQ(std::set<VDXMPReader *>(seen.begin(), seen.end()).size(), 1u);
    EXPECT_EQ(VDXMPReader::sharedReader().get(), seen.front());
}

TEST_F(SharedReaderTest, InvalidationWaitsForReadingsUnderWay)
{
    const QString file = slowDocument();
    bool sawWaiting = false;
    for (int attempt = 0; attempt < 10 && !sawWaiting; ++attempt) {
        std::shared_ptr<VDXMPReader> reader = VDXMPReader::sharedReader();
        ASSERT_TRUE(reader);
        reader->clearCache();
        std::atomic<bool> started{false};
        std::optional<QVariantMap> result;
        std::chrono::steady_clock::time_point finished;
        std::thread worker([&] {
            started = true;
            result = reader->infoAtPath(file);
            finished = std::chrono::steady_clock::now();
        });
        while (!started)
            std::this_thread::yield();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        const auto invalidating = std::chrono::steady_clock::now();
        VDXMPReader::invalidateSharedReader();
        worker.join();
        if (result) {
            // The reading got in first: it runs to its end before the toolkit is shut down.
            // (Its end time is taken after it has let go of the toolkit, so it may fall just
            // after the shutdown returned: only the complete answer shows the wait.)
            EXPECT_EQ(result->value(VDXMPCreatorToolKey).toString(), "Slow Writer");
            // Only a reading still going when the shutdown began shows the wait.
            if (finished > invalidating)
                sawWaiting = true;
        }
        // A reading that starts after the shutdown gets nothing, not a crash.
        EXPECT_EQ(reader->infoAtPath(file), std::nullopt);
    }
    EXPECT_TRUE(sawWaiting) << "no reading was ever under way at the shutdown";
}

TEST_F(SharedReaderTest, ManyReadersWhileShuttingDown)
{
    const QString file = path("Small.pdf");
    ASSERT_TRUE(kestora::test::writeFile(
        file, "%PDF-1.4\n<?xpacket begin=\"\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?><x:xmpmeta xmlns:x=\"adobe:ns:meta/\">"
              "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description rdf:about=\"\" "
              "xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" xmp:CreatorTool=\"Small\"/></rdf:RDF></x:xmpmeta>"
              "<?xpacket end=\"r\"?>"));
    std::shared_ptr<VDXMPReader> reader = VDXMPReader::sharedReader();
    ASSERT_TRUE(reader);
    reader->setCacheEnabled(false);
    std::atomic<int> complete{0}, refused{0}, wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back([&] {
            for (int n = 0; n < 40; ++n) {
                const auto info = reader->infoAtPath(file);
                if (!info)
                    ++refused;
                else if (info->value(VDXMPCreatorToolKey).toString() == "Small")
                    ++complete;
                else
                    ++wrong;
            }
        });
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    VDXMPReader::invalidateSharedReader();
    for (std::thread &thread : threads)
        thread.join();
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(complete + refused, 240);
    // A new shared reader is made on the next use.
    const std::shared_ptr<VDXMPReader> again = VDXMPReader::sharedReader();
    ASSERT_TRUE(again);
    EXPECT_NE(again, reader);
    EXPECT_EQ(again->infoAtPath(file)->value(VDXMPCreatorToolKey).toString(), "Small");
}

TEST(ToolkitDown, ObjectsMadeWithoutTheToolkitAreEmptyNotFatal)
{
    using namespace kestora::inspection::xmp;
    ASSERT_FALSE(XmpToolkit::isInitialized());
    EXPECT_FALSE(XmpMeta::fromPacket("<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"/>"));
    EXPECT_THROW(XmpMeta(), XmpError);
    XmpFile file;
    EXPECT_FALSE(file.open("/dev/null", XmpFile::kOpenRead));
}

} // namespace

// Reading documents at offsets: short reads at the end, hostile offsets, no whole-file loads.

#include "inspection/ByteSource.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>

#include <limits>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using kestora::inspection::FileByteSource;
using kestora::inspection::MemoryByteSource;

namespace {

class FileByteSourceTest : public kestora::test::TempDirTest {};

} // namespace

TEST_F(FileByteSourceTest, ReadsAtOffsetsWithShortReadsAtTheEnd)
{
    std::string bytes;
    for (int i = 0; i < 70000; ++i)
        bytes.push_back(static_cast<char>(i * 7));
    ASSERT_TRUE(kestora::test::writeFile(path("doc.ai"), QByteArray(bytes.data(), qsizetype(bytes.size()))));
    const auto source = FileByteSource::open(path("doc.ai"));
    ASSERT_TRUE(source);
    EXPECT_EQ(source->size(), bytes.size());
    EXPECT_EQ(source->readAt(0, 5), bytes.substr(0, 5));
    EXPECT_EQ(source->readAt(65536, 100), bytes.substr(65536, 100));
    EXPECT_EQ(source->readAt(69990, 524288), bytes.substr(69990));
    EXPECT_EQ(source->readAt(70000, 10), "");
    // Offsets from hostile documents: far beyond the end, or a negative number made unsigned.
    EXPECT_EQ(source->readAt(std::numeric_limits<std::uint64_t>::max() - 2, 10), "");
    EXPECT_EQ(source->readAt(std::uint64_t(1) << 62, 10), "");
    char buffer[8];
    EXPECT_EQ(source->readInto(std::numeric_limits<std::uint64_t>::max(), buffer, sizeof buffer), 0u);
}

TEST_F(FileByteSourceTest, RefusesMissingFilesAndFolders)
{
    EXPECT_FALSE(FileByteSource::open(path("missing.pdf")));
    EXPECT_FALSE(FileByteSource::open(root()));
    EXPECT_FALSE(FileByteSource::open(QString()));
}

// A pipe would hold the scan in open until something writes to it, and opening a device can act
// on it: each is refused without being opened, also when a link leads to it.
TEST_F(FileByteSourceTest, RefusesPipesDevicesAndSocketsWithoutWaiting)
{
    const kestora::test::NamedPipe pipe(path("pipe.ai"));
    ASSERT_TRUE(pipe.made());
    ASSERT_TRUE(QFile::link(pipe.path(), path("link-to-pipe.eps")));

    const QByteArray socketPath = QFile::encodeName(path("socket.pdf"));
    const int socketFd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(socketFd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(std::size_t(socketPath.size()), sizeof address.sun_path);
    std::copy(socketPath.begin(), socketPath.end(), address.sun_path);
    ASSERT_EQ(::bind(socketFd, reinterpret_cast<const sockaddr *>(&address), sizeof address), 0);

    for (const QString &notAFile : {pipe.path(), path("link-to-pipe.eps"), QString::fromUtf8(socketPath),
                                    QStringLiteral("/dev/null"), QStringLiteral("/dev/zero")}) {
        bool opened = true;
        EXPECT_TRUE(kestora::test::finishesWithin(
            5000, [&] { opened = FileByteSource::open(notAFile) != nullptr; }, [&] { pipe.release(); }))
            << qPrintable(notAFile);
        EXPECT_FALSE(opened) << qPrintable(notAFile);
    }
    ::close(socketFd);
}

TEST(MemoryByteSource, BehavesLikeAFileAndCountsReads)
{
    const MemoryByteSource source("%PDF-1.4\r%\xE2\xE3");
    EXPECT_EQ(source.readCount(), 0u);
    EXPECT_EQ(source.readAt(0, 5), "%PDF-");
    EXPECT_EQ(source.readAt(9, 100), "%\xE2\xE3");
    EXPECT_EQ(source.readAt(12, 1), "");
    EXPECT_EQ(source.readAt(std::numeric_limits<std::uint64_t>::max(), 1), "");
    EXPECT_GE(source.readCount(), 2u);
}

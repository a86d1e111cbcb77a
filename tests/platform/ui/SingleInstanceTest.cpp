#include "tests/platform/ui/ControllerFixture.h"

#include "platform/ui/SingleInstance.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace kestora;
using platform::SingleInstance;

namespace {

QString uniqueServerName()
{
    return QStringLiteral("kestora-test-") + QUuid::createUuid().toString(QUuid::Id128);
}

TEST(SingleInstance, ALaterLaunchHandsItsFilesToTheRunningOne)
{
    const QString name = uniqueServerName();
    SingleInstance running(name);
    ASSERT_FALSE(running.forwardToRunningInstance({}));
    ASSERT_TRUE(running.isListening());

    std::vector<QStringList> received;
    QObject::connect(&running, &SingleInstance::filesReceived, [&](const QStringList &paths) { received.push_back(paths); });

    SingleInstance second(name);
    EXPECT_TRUE(second.forwardToRunningInstance({QStringLiteral("relative.kestora"), QStringLiteral("/abs/art.ai")}));
    EXPECT_FALSE(second.isListening());
    SingleInstance third(name);
    EXPECT_TRUE(third.forwardToRunningInstance({}));

    const QDeadlineTimer deadline(5000);
    while (received.size() < 2 && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0], (QStringList{QDir::current().absoluteFilePath(QStringLiteral("relative.kestora")),
                                        QStringLiteral("/abs/art.ai")}));
    EXPECT_TRUE(received[1].isEmpty());
}

class SingleInstanceFiles : public test::TempDirTest {};

TEST_F(SingleInstanceFiles, TheFirstLaunchListensEvenWhereACrashedOneLeftItsSocket)
{
    // What a crash leaves: a socket file nobody listens on.
    const QString name = path(QStringLiteral("kestora.socket"));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray encoded = QFile::encodeName(name);
    ASSERT_LT(static_cast<size_t>(encoded.size()), sizeof(address.sun_path));
    std::memcpy(address.sun_path, encoded.constData(), static_cast<size_t>(encoded.size()));
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)), 0);
    ::close(fd);
    ASSERT_TRUE(QFileInfo::exists(name));

    SingleInstance next(name);
    EXPECT_FALSE(next.forwardToRunningInstance({QStringLiteral("/a.kestora")}));
    EXPECT_TRUE(next.isListening());
    SingleInstance later(name);
    EXPECT_TRUE(later.forwardToRunningInstance({}));
}

class ReopenTest : public test::ControllerTest {};

TEST_F(ReopenTest, StartingAgainWithoutFilesOpensAnUntitledDocumentOnlyWhenNoWindowIsOpen)
{
    controller.openRequestedFiles({});
    ASSERT_EQ(controller.documents().size(), 1u);
    controller.openRequestedFiles({});
    EXPECT_EQ(controller.documents().size(), 1u);
    controller.openRequestedFiles({makeFile(QStringLiteral("a.kestora"), "a")});
    EXPECT_EQ(controller.documents().size(), 2u);
}

} // namespace

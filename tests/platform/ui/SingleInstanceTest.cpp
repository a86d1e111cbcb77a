/*
 * Checks that a later launch passes its files to the one already running, and where the socket
 * they meet on may live. forwardToRunningInstance does two jobs: it returns true when another
 * instance took the files, and otherwise starts listening under the same name, so the order of
 * calls decides who is the running one. socketFolder picks the private folder for that socket and
 * returns an empty string when there is none. The last test covers what the controller does with
 * an empty hand-over.
 */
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

// A fresh name for each call keeps the test clear of a running application and of other test runs.
QString uniqueServerName()
{
    return QStringLiteral("kestora-test-") + QUuid::createUuid().toString(QUuid::Id128);
}

TEST(SingleInstance, ALaterLaunchHandsItsFilesToTheRunningOne)
{
    const QString name = uniqueServerName();
    SingleInstance running(name);
    // False means nobody answered, and the call has made this instance the listener. It must come
    // before the other two are asked, or one of them would become the listener.
    ASSERT_FALSE(running.forwardToRunningInstance({}));
    ASSERT_TRUE(running.isListening());

    std::vector<QStringList> received;
    QObject::connect(&running, &SingleInstance::filesReceived, [&](const QStringList &paths) { received.push_back(paths); });

    SingleInstance second(name);
    EXPECT_TRUE(second.forwardToRunningInstance({QStringLiteral("relative.kestora"), QStringLiteral("/abs/art.ai")}));
    EXPECT_FALSE(second.isListening());
    SingleInstance third(name);
    EXPECT_TRUE(third.forwardToRunningInstance({}));

    // The signal needs a running event loop, which a test does not have, so events are pumped by
    // hand until both messages are in or 5 seconds have passed.
    const QDeadlineTimer deadline(5000);
    while (received.size() < 2 && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_EQ(received.size(), 2u);
    // The relative path is resolved against the sender's current folder, since the receiver may
    // have been started elsewhere. An empty list still has to arrive as a message of its own.
    EXPECT_EQ(received[0], (QStringList{QDir::current().absoluteFilePath(QStringLiteral("relative.kestora")),
                                        QStringLiteral("/abs/art.ai")}));
    EXPECT_TRUE(received[1].isEmpty());
}

class SingleInstanceFiles : public test::TempDirTest {};

TEST_F(SingleInstanceFiles, TheFirstLaunchListensEvenWhereACrashedOneLeftItsSocket)
{
    // What a crash leaves: a socket file nobody listens on.
    const QString name = path(QStringLiteral("kestora.socket"));
    // bind creates the socket file and close does not remove it, which leaves the same trace as a
    // crash.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray encoded = QFile::encodeName(name);
    // The comparison is strict so that at least one zero byte of the cleared address remains after
    // the path as its terminator.
    ASSERT_LT(static_cast<size_t>(encoded.size()), sizeof(address.sun_path));
    std::memcpy(address.sun_path, encoded.constData(), static_cast<size_t>(encoded.size()));
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)), 0);
    ::close(fd);
    ASSERT_TRUE(QFileInfo::exists(name));

    SingleInstance next(name);
    EXPECT_FALSE(next.forwardToRunningInstance({QStringLiteral("/a.kestora")}));
    EXPECT_TRUE(next.isListening());
    // A third party proves that the new socket really accepts connections and not merely that
    // isListening says so.
    SingleInstance later(name);
    EXPECT_TRUE(later.forwardToRunningInstance({}));
}

// Where the socket lives decides who can listen in our place and receive the files a launch
// hands over: only a folder no other user can enter will do.
class SingleInstanceFolder : public test::TempDirTest {
protected:
    // The permissions are set after creation because mkpath is subject to the umask. Failures use
    // EXPECT since ASSERT cannot be used in a function that returns a value.
    QString folder(const QString &name, QFile::Permissions permissions)
    {
        const QString made = path(name);
        EXPECT_TRUE(QDir().mkpath(made));
        EXPECT_TRUE(QFile::setPermissions(made, permissions));
        return made;
    }
    QString ownFallback(const QString &temp) const
    {
        return temp + QStringLiteral("/kestora-") + QString::number(::geteuid());
    }
    // In octal terms kPrivate is 0700, kOthers is the mask 0077 and kOpen is 0755.
    static constexpr QFile::Permissions kPrivate = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    static constexpr QFile::Permissions kOthers = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup
                                                  | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    static constexpr QFile::Permissions kOpen = kPrivate | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther
                                                | QFile::ExeOther;
};

TEST_F(SingleInstanceFolder, ThePrivateRuntimeFolderIsUsed)
{
    const QString runtime = folder(QStringLiteral("runtime"), kPrivate);
    EXPECT_EQ(SingleInstance::socketFolder(runtime, folder(QStringLiteral("tmp"), kOpen)), runtime);
}

TEST_F(SingleInstanceFolder, WithoutAUsableRuntimeFolderAPrivateFolderIsMadeInTheTemporaryFolder)
{
    const QString temp = folder(QStringLiteral("tmp"), kOpen | QFile::WriteGroup | QFile::WriteOther);
    const QString open = folder(QStringLiteral("open-runtime"), kOpen);
    const QString linked = path(QStringLiteral("linked-runtime"));
    ASSERT_TRUE(QFile::link(folder(QStringLiteral("private"), kPrivate), linked));
    // Each candidate is refused for its own reason: empty, relative, open to others, a link even
    // though its target is private, and missing. The first pass creates the fallback folder and
    // the later ones must accept it again.
    for (const QString &runtime : {QString(), QStringLiteral("relative/runtime"), open, linked,
                                   path(QStringLiteral("missing"))}) {
        SCOPED_TRACE(runtime.toStdString());
        EXPECT_EQ(SingleInstance::socketFolder(runtime, temp), ownFallback(temp));
        EXPECT_EQ(QFileInfo(ownFallback(temp)).permissions() & kOthers, QFile::Permissions());
    }
}

TEST_F(SingleInstanceFolder, AFallbackFolderSomebodyElseCouldEnterOrLinkIsRefused)
{
    const QString temp = folder(QStringLiteral("tmp"), kOpen);
    // Left by another process as a world-readable folder, or as a link to a folder of ours.
    folder(QStringLiteral("tmp/kestora-") + QString::number(::geteuid()), kOpen);
    // The existing folder is neither tightened nor used; the empty result means there is no place
    // for a socket.
    EXPECT_EQ(SingleInstance::socketFolder(QString(), temp), QString());

    const QString linkedTemp = folder(QStringLiteral("tmp2"), kOpen);
    // The target is private and ours, so the link itself is the reason for the refusal.
    ASSERT_TRUE(QFile::link(folder(QStringLiteral("ours"), kPrivate), ownFallback(linkedTemp)));
    EXPECT_EQ(SingleInstance::socketFolder(QString(), linkedTemp), QString());
}

TEST_F(SingleInstanceFolder, TheDefaultNameIsASocketInTheRuntimeFolderAndWithoutOneEachLaunchRunsAlone)
{
    const QString runtime = folder(QStringLiteral("runtime"), kPrivate);
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    const bool had = qEnvironmentVariableIsSet("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    const QString name = SingleInstance::defaultServerName(QStringLiteral("Kestora"));
    // The variable is put back before the first ASSERT, which would leave the function and let the
    // changed value reach later tests. The separate flag tells an empty value from an unset one.
    if (had)
        qputenv("XDG_RUNTIME_DIR", saved);
    else
        qunsetenv("XDG_RUNTIME_DIR");
    ASSERT_TRUE(name.startsWith(runtime + QLatin1Char('/'))) << name.toStdString();

    SingleInstance running(name);
    ASSERT_FALSE(running.forwardToRunningInstance({}));
    EXPECT_TRUE(running.isListening());
    EXPECT_TRUE(QFileInfo::exists(name));

    // Braces are needed here: with parentheses this line would declare a function. An empty name,
    // such as a refused folder would lead to, means neither forwarding nor listening.
    SingleInstance alone{QString()};
    EXPECT_FALSE(alone.forwardToRunningInstance({QStringLiteral("/a.kestora")}));
    EXPECT_FALSE(alone.isListening());
}

class ReopenTest : public test::ControllerTest {};

TEST_F(ReopenTest, StartingAgainWithoutFilesOpensAnUntitledDocumentOnlyWhenNoWindowIsOpen)
{
    controller.openRequestedFiles({});
    ASSERT_EQ(controller.documents().size(), 1u);
    controller.openRequestedFiles({});
    EXPECT_EQ(controller.documents().size(), 1u);
    // A requested file opens beside the untitled document and does not replace it, so the count
    // goes from 1 to 2.
    controller.openRequestedFiles({makeFile(QStringLiteral("a.kestora"), "a")});
    EXPECT_EQ(controller.documents().size(), 2u);
}

} // namespace

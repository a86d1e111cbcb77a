// Attributes, existence, folder creation, free space and atomic writes.

#include "platform/core/Paths.h"
#include "platform/files/ExtendedAttributes.h"
#include "platform/files/FileFacts.h"
#include "platform/files/Files.h"
#include "platform/files/HFSCode.h"
#include "platform/files/MacFile.h"

#include "tests/platform/files/MacFixtures.h"
#include "tests/support/TestSupport.h"

#include <QDir>

#include <gtest/gtest.h>

#include <csignal>
#include <iterator>
#include <vector>
#include <thread>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/un.h>
#include <unistd.h>

using namespace kestora::platform;
using namespace kestora::test;

namespace {

// Fixture for the file tests, working in the temporary folder that TempDirTest provides. Its
// helpers bridge Qt paths and the system calls that set up links, modes and times.
class FilesTest : public TempDirTest {
protected:
    QString makeFile(const QString &name, const QByteArray &bytes = "data")
    {
        const QString p = path(name);
        EXPECT_TRUE(writeFile(p, bytes));
        return p;
    }
    // System calls take bytes, so paths are encoded the way QFile encodes them. The result is a
    // temporary: constData() on it is valid only until the end of the full expression.
    static QByteArray native(const QString &p) { return QFile::encodeName(p); }
};

} // namespace

TEST_F(FilesTest, TypeTextsAreFoundationsNames)
{
    const QString file = makeFile(QStringLiteral("file"));
    const QString folder = path(QStringLiteral("folder"));
    ASSERT_TRUE(QDir().mkdir(folder));
    const QString link = path(QStringLiteral("link"));
    // The target is relative and is resolved from the folder that holds the link, so it names the
    // folder made just above.
    ASSERT_EQ(symlink("folder", native(link).constData()), 0);
    const QString fifo = path(QStringLiteral("fifo"));
    ASSERT_EQ(mkfifo(native(fifo).constData(), 0600), 0);
    const QString socketPath = path(QStringLiteral("s"));
    const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
    // Zeroed first, so the bytes after the copied name end it; the strict size check below keeps
    // room for that terminator.
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const QByteArray socketName = native(socketPath);
    ASSERT_LT(size_t(socketName.size()), sizeof address.sun_path);
    memcpy(address.sun_path, socketName.constData(), size_t(socketName.size()));
    // Binding is what creates the socket file on disk, so the descriptor is kept open and closed
    // after the checks.
    ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);

    // A fifo has no name of its own among these types and is expected as unknown, while a link is
    // reported as a link even though it leads to a folder.
    const struct {
        QString path;
        const char *type;
    } cases[] = {
        { file, "NSFileTypeRegular" },
        { folder, "NSFileTypeDirectory" },
        { link, "NSFileTypeSymbolicLink" }, // the link itself, not the folder it names
        { fifo, "NSFileTypeUnknown" },
        { socketPath, "NSFileTypeSocket" },
        { QStringLiteral("/dev/null"), "NSFileTypeCharacterSpecial" },
    };
    for (const auto &c : cases) {
        const std::optional<FileAttributes> a = files::attributesOfItem(c.path);
        ASSERT_TRUE(a) << c.path.toStdString();
        EXPECT_EQ(a->fileType, QLatin1String(c.type)) << c.path.toStdString();
    }
    ::close(sock);
}

TEST_F(FilesTest, AttributesKeepNanosecondsSizeModeAndCodes)
{
    const QString file = makeFile(QStringLiteral("Brochure.eps"), QByteArray(1000, 'x'));
    ASSERT_EQ(chmod(native(file).constData(), 0640), 0);
    // utimensat takes the access time first and the modification time second. The two differ in
    // both seconds and nanoseconds, so mixing them up would show.
    const timespec times[2] = { { 1'600'000'000, 5 }, { 1'700'000'000, 123'456'789 } };
    ASSERT_EQ(utimensat(AT_FDCWD, native(file).constData(), times, 0), 0);
    // The "._" file beside the data file carries the type and creator codes and a 24-byte resource
    // fork; the attributes must take the codes from there yet leave the size at 1000.
    ASSERT_TRUE(writeFile(path(QStringLiteral("._Brochure.eps")), buildAppleDouble(finderInfoBytes("EPSF", "ART5"), QByteArray(24, 'r'))));

    FileError error;
    const std::optional<FileAttributes> a = files::attributesOfItem(file, &error);
    ASSERT_TRUE(a) << error.message.toStdString();
    EXPECT_EQ(a->size, 1000u); // the data fork alone; the fork's size is MacFile's
    EXPECT_EQ(a->modificationDate, (FileTime { 1'700'000'000, 123'456'789 }));
    // QDateTime holds milliseconds, so 123'456'789 ns is cut to 123 ms, while the FileTime
    // compared above keeps the full value.
    EXPECT_EQ(a->modificationDate.toDateTime(), QDateTime::fromMSecsSinceEpoch(1'700'000'000'123, Qt::UTC));
    EXPECT_EQ(a->posixPermissions, 0640u);
    EXPECT_EQ(a->referenceCount, 1u);
    EXPECT_EQ(a->hfsTypeCode, hfscode::code("EPSF"));
    EXPECT_EQ(a->hfsCreatorCode, hfscode::code("ART5"));
    EXPECT_TRUE(a->isRegularFile());
    // The creation date is optional, since not every file system reports one; the checks apply
    // only where it is present. Five seconds of leeway above allow for small clock differences.
    if (a->creationDate) {
        // Birth time: set when the file was made, not by utimensat.
        EXPECT_GT(a->creationDate->seconds, 1'700'000'000);
        EXPECT_LE(a->creationDate->toDateTime(), QDateTime::currentDateTimeUtc().addSecs(5));
    }

    // Without a sidecar both codes are 0, which stands for "none" and is not an error.
    const std::optional<FileAttributes> plain = files::attributesOfItem(makeFile(QStringLiteral("plain")));
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->hfsTypeCode, 0u);
    EXPECT_EQ(plain->hfsCreatorCode, 0u);
}

TEST_F(FilesTest, MissingItemsGiveAnErrorNamingThePath)
{
    const QString missing = path(QStringLiteral("nothing/here.ai"));
    FileError error;
    EXPECT_FALSE(files::attributesOfItem(missing, &error));
    EXPECT_EQ(error.code, ENOENT);
    // The message is the full path, a colon and the system's text for the error code, so it can be
    // shown without further context.
    EXPECT_EQ(error.message, missing + QStringLiteral(": No such file or directory"));
    EXPECT_FALSE(files::attributesOfItem(QString()));

    // A pass answers from its one look, with the same error.
    const FileFactsPass pass;
    // The first round does the look and the second is answered from what the pass kept. A failure
    // must be kept whole, code and message, and not turn into a bare "missing".
    for (int ask = 0; ask < 2; ++ask) {
        FileError again;
        EXPECT_FALSE(files::attributesOfItem(missing, &again));
        EXPECT_EQ(again.code, ENOENT);
        EXPECT_EQ(again.message, error.message);
    }
    EXPECT_FALSE(files::fileExists(missing));
}

TEST_F(FilesTest, APassReadsAFilesInformationOnceAndTheNextPassReadsItAgain)
{
    const QString file = makeFile(QStringLiteral("Brochure.eps"), QByteArray(1000, 'x'));
    const QString sidecar = path(QStringLiteral("._Brochure.eps"));
    ASSERT_TRUE(writeFile(sidecar, buildAppleDouble(finderInfoBytes("EPSF", "ART5"), QByteArray(24, 'r'))));
    // Checks one file through both routes, the attributes and the MacFile summary, so they cannot
    // disagree within a pass. A missing Finder info counts as type 0, while a missing fork is
    // nullopt, not size 0.
    const auto expectInformation = [&](quint64 size, quint32 type, std::optional<quint64> forkSize, const char *when) {
        SCOPED_TRACE(when);
        const std::optional<FileAttributes> a = files::attributesOfItem(file);
        ASSERT_TRUE(a);
        EXPECT_EQ(a->size, size);
        EXPECT_EQ(a->hfsTypeCode, type);
        const MacFile::Summary summary = MacFile(file).summary();
        // The conditional keeps an absent Finder info from being dereferenced and gives it the
        // same 0 that the attributes use.
        EXPECT_EQ(summary.finderInfo ? summary.finderInfo->typeCode() : 0u, type);
        EXPECT_EQ(summary.resourceForkSize, forkSize);
    };
    {
        const FileFactsPass pass;
        expectInformation(1000, hfscode::code("EPSF"), 24, "first look of the pass");
        // The file shrinks from 1000 bytes to 4 and loses its sidecar while the pass is open. The
        // second check expects the old answers, since a pass gives one steady picture of a file.
        ASSERT_TRUE(writeFile(file, "tiny"));
        ASSERT_TRUE(QFile::remove(sidecar));
        expectInformation(1000, hfscode::code("EPSF"), 24, "answered once for the pass");
        // The fork's bytes are never kept: they are read when asked for.
        EXPECT_FALSE(MacFile(file).resourceFork());
    }
    // The pass ended with its block, so this look reads the disk: 4 bytes for "tiny", no type code
    // and no fork.
    expectInformation(4, 0, std::nullopt, "the pass has ended");
    const FileFactsPass next;
    expectInformation(4, 0, std::nullopt, "the next pass");
}

TEST_F(FilesTest, ExistsFollowsLinks)
{
    const QString file = makeFile(QStringLiteral("file"));
    ASSERT_TRUE(QDir().mkdir(path(QStringLiteral("folder"))));
    ASSERT_EQ(symlink("folder", native(path(QStringLiteral("to-folder"))).constData()), 0);
    // A dangling link is itself present in the folder, yet must count as not existing because the
    // question is asked of its target.
    ASSERT_EQ(symlink("gone", native(path(QStringLiteral("dangling"))).constData()), 0);
    const struct {
        QString path;
        bool exists;
        bool isDirectory;
    } cases[] = {
        { file, true, false },
        { path(QStringLiteral("folder")), true, true },
        { path(QStringLiteral("to-folder")), true, true },
        { path(QStringLiteral("dangling")), false, false },
        { path(QStringLiteral("missing")), false, false },
        { QString(), false, false },
    };
    const auto expectCases = [&](const char *when) {
        for (const auto &c : cases) {
            // Starts at the opposite of the expected value, so a call that leaves the flag
            // unwritten fails. This also demands that the flag be cleared for missing items and
            // for an empty path.
            bool isDirectory = !c.isDirectory;
            EXPECT_EQ(files::fileExists(c.path, &isDirectory), c.exists) << c.path.toStdString() << " " << when;
            EXPECT_EQ(isDirectory, c.isDirectory) << c.path.toStdString() << " " << when;
        }
    };
    expectCases("without a pass");
    {
        const FileFactsPass pass;
        expectCases("in a pass");
        expectCases("in a pass, asked again");
    }
    {
        // The status of the item that the attributes read first serves the existence too; a
        // link's attributes are its own, its existence that of what it leads to.
        const FileFactsPass pass;
        // Asks for the attributes first, so the pass already holds each item's own status when
        // existence is asked. For to-folder that status says "link", and reusing it unchanged
        // would give the wrong answer about the folder behind it.
        for (const auto &c : cases)
            files::attributesOfItem(c.path);
        expectCases("in a pass, after the attributes");
        const std::optional<FileAttributes> link = files::attributesOfItem(path(QStringLiteral("to-folder")));
        ASSERT_TRUE(link);
        EXPECT_EQ(link->fileType, QLatin1String("NSFileTypeSymbolicLink"));
    }
}

TEST_F(FilesTest, APassLooksAtEachPathOnceAndTheNextPassLooksAgain)
{
    const QString file = makeFile(QStringLiteral("file"));
    const QString later = path(QStringLiteral("later"));
    {
        const FileFactsPass pass;
        // These two calls fix the answers of the pass. The disk is then turned around, with file
        // removed and later made, so an answer read afresh would be the opposite of the kept one.
        ASSERT_TRUE(files::fileExists(file));
        ASSERT_FALSE(files::fileExists(later));
        ASSERT_TRUE(QFile::remove(file));
        ASSERT_TRUE(QDir().mkdir(later));
        {
            // A nested pass neither starts afresh nor clears anything when it ends: the checks
            // after this block still get the first answers.
            const FileFactsPass inner; // inside a pass: the outer one's answers hold
            EXPECT_TRUE(files::fileExists(file));
        }
        bool isDirectory = true;
        EXPECT_TRUE(files::fileExists(file, &isDirectory)) << "answered once for the pass";
        EXPECT_FALSE(isDirectory);
        EXPECT_FALSE(files::fileExists(later));
        // Another thread's look-ups are its own.
        bool elsewhere = true;
        // The new thread has no pass of its own and therefore sees that the file is gone. join()
        // finishes before elsewhere is read, so the plain bool is enough.
        std::thread([&] { elsewhere = files::fileExists(file); }).join();
        EXPECT_FALSE(elsewhere);
    }
    bool isDirectory = false;
    EXPECT_FALSE(files::fileExists(file)) << "the pass has ended";
    // Outside the pass the folder made meanwhile is seen at last, which shows that the "missing"
    // answer was not kept beyond the pass.
    EXPECT_TRUE(files::fileExists(later, &isDirectory));
    EXPECT_TRUE(isDirectory);
}

// What a file's information reads (its links resolved, then its attributes, Mac facts and
// existence) comes out in a pass as without one, however the path is spelt and in whatever order
// the paths are asked about: the pass keeps one record per path as it is written.
TEST_F(FilesTest, APassAnswersOddPathsAsWithoutOne)
{
    // Links in the temporary folder's own path are resolved up front; otherwise a resolved path
    // could differ from the expected one for reasons that have nothing to do with the test.
    const QString root = QDir(m_dir.path()).canonicalPath();
    // The same visible name in two spellings: one code point for the accented letter, or a plain e
    // followed by the combining accent U+0301. Their sizes, 3 and 5 bytes, tell the files apart.
    const QString composed = QStringLiteral("Caf\u00e9.tif");
    const QString decomposed = QStringLiteral("Cafe\u0301.tif");
    ASSERT_TRUE(QDir(root).mkpath(QStringLiteral("Links")));
    ASSERT_TRUE(writeFile(root + QStringLiteral("/Links/photo.tif"), QByteArray(100, 'p')));
    ASSERT_TRUE(writeFile(root + QStringLiteral("/Links/._photo.tif"), buildAppleDouble(finderInfoBytes("TIFF", "8BIM"), QByteArray(24, 'r'))));
    ASSERT_TRUE(writeFile(root + QStringLiteral("/Links/plain.tif"), QByteArray(7, 'q')));
    ASSERT_TRUE(writeFile(root + QLatin1Char('/') + composed, QByteArray(3, 'c')));
    ASSERT_TRUE(writeFile(root + QLatin1Char('/') + decomposed, QByteArray(5, 'd')));
    ASSERT_EQ(symlink("Links", native(root + QStringLiteral("/Alias")).constData()), 0);
    ASSERT_EQ(symlink("photo.tif", native(root + QStringLiteral("/Links/latest.tif")).constData()), 0);
    ASSERT_EQ(symlink("gone.tif", native(root + QStringLiteral("/Links/dangling.tif")).constData()), 0);

    // Holds the answers to one path's questions, so a look inside a pass can be compared with one
    // made outside.
    struct Look {
        QString resolved;
        std::optional<FileAttributes> attributes;
        MacFile::Summary summary;
        QString ownType; // the item itself, a link not followed
        bool exists = false;
        bool isDirectory = false;

        // Flattens a look into one line, so a single string comparison covers the fields and a
        // failure prints both sides readably. Optional parts are left out when absent, so present
        // and absent never read alike.
        std::string text() const
        {
            QString out = resolved + QLatin1Char(' ') + ownType;
            if (attributes) {
                out += QStringLiteral(" size %1 %2 type %3").arg(attributes->size).arg(attributes->fileType)
                           .arg(attributes->hfsTypeCode);
            }
            if (summary.finderInfo)
                out += QStringLiteral(" info %1").arg(summary.finderInfo->typeCode());
            if (summary.resourceForkSize)
                out += QStringLiteral(" fork %1").arg(*summary.resourceForkSize);
            out += exists ? (isDirectory ? QStringLiteral(" folder") : QStringLiteral(" exists")) : QStringLiteral(" missing");
            return out.toStdString();
        }
    };
    // Attributes and summary are asked of the resolved path, but existence and the own type of the
    // path as written. One look thus touches two spellings of an item when they differ, which is
    // where records could be confused.
    const auto look = [](const QString &path) {
        Look l;
        l.resolved = paths::stringByResolvingSymlinksInPath(path);
        l.attributes = files::attributesOfItem(l.resolved);
        l.summary = MacFile(l.resolved).summary();
        l.exists = files::fileExists(path, &l.isDirectory);
        const std::optional<FileAttributes> own = files::attributesOfItem(path);
        l.ownType = own ? own->fileType : QStringLiteral("none");
        return l;
    };
    const QString photo = root + QStringLiteral("/Links/photo.tif");
    // The order matters: the checks below pick entries by index. 0 to 5 are spellings of the
    // photo, 7 and 8 the two accented names, 9 and 10 the missing file and the dangling link, 11
    // and 12 the folder and the link to it.
    const QString inputs[] = {
        photo,
        root + QStringLiteral("//Links/./photo.tif"),
        root + QStringLiteral("/Links/../Links/photo.tif"),
        QDir::current().relativeFilePath(photo),
        root + QStringLiteral("/Alias/photo.tif"),
        root + QStringLiteral("/Links/latest.tif"),
        root + QStringLiteral("/Links/plain.tif"),
        root + QLatin1Char('/') + composed,
        root + QLatin1Char('/') + decomposed,
        root + QStringLiteral("/Links/gone.tif"),
        root + QStringLiteral("/Links/dangling.tif"),
        root + QStringLiteral("/Links"),
        root + QStringLiteral("/Alias"),
    };
    // Taken with no pass open, these looks are the reference for the comparisons in both passes
    // below.
    std::vector<Look> without;
    for (const QString &input : inputs)
        without.push_back(look(input));
    // The spellings of the photo, through a link or not, read the photo and its sidecar.
    for (int i : { 0, 1, 2, 3, 4, 5 }) {
        SCOPED_TRACE(inputs[i].toStdString());
        if (i != 3) // a relative path is only standardized
            EXPECT_EQ(without[i].resolved, photo);
        ASSERT_TRUE(without[i].attributes);
        EXPECT_EQ(without[i].attributes->size, 100u);
        EXPECT_EQ(without[i].attributes->hfsTypeCode, hfscode::code("TIFF"));
        EXPECT_EQ(without[i].summary.resourceForkSize, 24u);
        EXPECT_TRUE(without[i].exists);
    }
    EXPECT_FALSE(without[6].summary.finderInfo);
    // A composed and a decomposed name are two files here.
    ASSERT_TRUE(without[7].attributes && without[8].attributes);
    // Had either spelling been normalized on the way to the disk, both looks would have read the
    // same file and one of the sizes would be wrong.
    EXPECT_EQ(without[7].attributes->size, 3u);
    EXPECT_EQ(without[8].attributes->size, 5u);
    EXPECT_FALSE(without[9].attributes || without[9].exists);
    EXPECT_FALSE(without[10].exists);
    EXPECT_TRUE(without[11].isDirectory && without[12].isDirectory);
    // latest.tif resolves to the photo, yet its own type stays that of a link; the same holds for
    // Alias and its folder.
    EXPECT_EQ(without[5].ownType, QLatin1String(filetype::SymbolicLink));
    EXPECT_EQ(without[12].ownType, QLatin1String(filetype::SymbolicLink));

    // Opens a fresh pass for each direction, so the order in which records are first filled
    // differs: forwards the plain path comes first, backwards the link to the folder.
    const auto expectInPass = [&](bool backwards) {
        const FileFactsPass pass;
        // The first round fills the records and the second is answered from them; both must match
        // the looks made without a pass.
        for (int round = 0; round < 2; ++round) {
            for (size_t k = 0; k < std::size(inputs); ++k) {
                // With 13 inputs, k = 0 gives index 12 when going backwards and k = 12 gives index
                // 0.
                const size_t i = backwards ? std::size(inputs) - 1 - k : k;
                EXPECT_EQ(look(inputs[i]).text(), without[i].text())
                    << inputs[i].toStdString() << (backwards ? " backwards" : "") << ", round " << round;
                // Another path asked between two asks of one keeps each answer its own.
                const size_t other = (i + 5) % std::size(inputs);
                // The partner is five places on, wrapping round: for i = 10 it is 15 % 13 = 2. Its
                // flag starts at the wrong value, so the call has to write it.
                bool isDirectory = !without[other].isDirectory;
                EXPECT_EQ(files::fileExists(inputs[other], &isDirectory), without[other].exists);
                EXPECT_EQ(isDirectory, without[other].isDirectory);
            }
        }
    };
    expectInPass(false);
    expectInPass(true);
}

// Records how each path looks without a pass, lets a pass look ahead, changes the files, and then
// expects the recorded looks. The paths cover the different places where Mac facts can lie as well
// as links, folders, missing items and an empty path.
TEST_F(FilesTest, ALookAheadAnswersAsTheFirstAsksOfThePassWould)
{
    const QString root = QDir(m_dir.path()).canonicalPath();
    ASSERT_TRUE(QDir(root).mkpath(QStringLiteral("Links")));
    ASSERT_TRUE(QDir(root).mkpath(QStringLiteral("Job/__MACOSX")));
    const QString photo = root + QStringLiteral("/Links/photo.tif");
    const QString mirrored = root + QStringLiteral("/Job/art.eps");
    const QString tagged = root + QStringLiteral("/Links/tagged.eps");
    const QString asked = root + QStringLiteral("/Links/asked.tif");
    ASSERT_TRUE(writeFile(photo, QByteArray(100, 'p')));
    ASSERT_TRUE(writeFile(root + QStringLiteral("/Links/._photo.tif"), buildAppleDouble(finderInfoBytes("TIFF", "8BIM"), QByteArray(24, 'r'))));
    ASSERT_TRUE(writeFile(mirrored, QByteArray(10, 'a')));
    // For this file the sidecar is not beside it but in the __MACOSX folder next to it, so the
    // look-ahead has to search there too.
    ASSERT_TRUE(writeFile(root + QStringLiteral("/Job/__MACOSX/._art.eps"), buildAppleDouble(finderInfoBytes("EPSF", "ART5"), QByteArray(8, 'f'))));
    ASSERT_TRUE(writeFile(tagged, QByteArray(20, 't')));
    ASSERT_TRUE(writeFile(asked, QByteArray(30, 's')));
    const int tagRc = ExtendedAttributes::system().setValue(tagged, MacFile::FinderInfoAttribute, finderInfoBytes("EPSF", "8BIM"));
    // The file system may not support extended attributes. The checks that need the tag are then
    // skipped, while the file still takes part as a plain one.
    const bool attributesWork = tagRc == 0;
    ASSERT_EQ(symlink("photo.tif", native(root + QStringLiteral("/Links/latest.tif")).constData()), 0);
    ASSERT_EQ(symlink("gone.tif", native(root + QStringLiteral("/Links/dangling.tif")).constData()), 0);
    // Enough files that the look is shared out among threads.
    QStringList paths;
    // Sizes run from 0 to 49 bytes and repeat, so neighbours differ and an answer filed under the
    // wrong path would show.
    for (int i = 0; i < 700; ++i)
        paths.append(makeFile(QStringLiteral("f%1.tif").arg(i), QByteArray(i % 50, 'x')));
    // These follow the 700 plain files, so photo is entry 700, mirrored 701, tagged 702 and asked
    // 703; the checks below rely on that order.
    const QString odd[] = {photo, mirrored, tagged, asked, root + QStringLiteral("/Links/latest.tif"),
                           root + QStringLiteral("/Links/dangling.tif"), root + QStringLiteral("/Links/gone.tif"),
                           root + QStringLiteral("/Links"), root + QStringLiteral("//Links/./photo.tif")};
    for (const QString &p : odd)
        paths.append(p);
    paths.append(paths.first()); // a path listed twice
    // An empty path must pass through the look-ahead as well and still be answered like any
    // missing item.
    paths.append(QString());

    // The text starts with the path and adds what each route reports, so one comparison covers
    // attributes, Finder info, fork size and existence.
    const auto look = [](const QString &path) {
        QString out = path;
        if (const std::optional<FileAttributes> a = files::attributesOfItem(path))
            out += QStringLiteral(" %1 %2 type %3").arg(a->size).arg(a->fileType).arg(a->hfsTypeCode);
        const MacFile::Summary summary = MacFile(path).summary();
        if (summary.finderInfo)
            out += QStringLiteral(" info %1").arg(summary.finderInfo->creatorCode());
        if (summary.resourceForkSize)
            out += QStringLiteral(" fork %1").arg(*summary.resourceForkSize);
        bool isDirectory = false;
        out += files::fileExists(path, &isDirectory) ? (isDirectory ? QStringLiteral(" folder") : QStringLiteral(" exists"))
                                                     : QStringLiteral(" missing");
        return out.toStdString();
    };
    std::vector<std::string> without;
    for (const QString &p : paths)
        without.push_back(look(p));
    // Makes sure the reference looks really found the sidecars, with forks of 24 and 8 bytes.
    // Otherwise the comparison at the end could succeed with nothing read on either side.
    EXPECT_NE(without[700].find(" fork 24"), std::string::npos) << without[700];
    EXPECT_NE(without[701].find(" fork 8"), std::string::npos) << without[701];
    if (attributesWork)
        EXPECT_NE(without[702].find(QStringLiteral(" info %1").arg(hfscode::code("8BIM")).toStdString()), std::string::npos);

    FileFactsPass pass;
    // Asked before the look-ahead, so the pass already has a record for this path. The file is
    // then rewritten from 30 bytes to a shorter text, and a look-ahead that replaced the record
    // would change the reported size.
    ASSERT_EQ(look(asked), without[703]);
    ASSERT_TRUE(writeFile(asked, "changed after its first ask"));
    pass.lookAhead(paths);
    // Everything changes after the look-ahead: the pass answers what the look-ahead saw, and a
    // path asked before it keeps its first answer.
    for (int i = 0; i < 700; ++i)
        ASSERT_TRUE(writeFile(paths[i], QByteArray(60 + i % 7, 'y')));
    // The plain files have just grown to between 60 and 66 bytes, outside their old range of 0 to
    // 49, so a fresh read of one cannot match by chance. The photo and both sidecars change for
    // the same reason.
    ASSERT_TRUE(writeFile(photo, "other"));
    ASSERT_TRUE(QFile::remove(root + QStringLiteral("/Links/._photo.tif")));
    ASSERT_TRUE(QFile::remove(root + QStringLiteral("/Job/__MACOSX/._art.eps")));
    if (attributesWork)
        ASSERT_EQ(ExtendedAttributes::system().setValue(tagged, MacFile::FinderInfoAttribute, finderInfoBytes("TEXT", "ttxt")), 0);
    // Goes through the whole list, including the repeated first path and the empty one; the pass
    // is still open, so the looks recorded before the changes must come back.
    for (qsizetype i = 0; i < paths.size(); ++i)
        EXPECT_EQ(look(paths[i]), without[size_t(i)]) << paths[i].toStdString();
}

TEST_F(FilesTest, CreatesOneFolderLevelAndNeverOverAnything)
{
    EXPECT_TRUE(files::createDirectory(path(QStringLiteral("Fonts"))));
    bool isDirectory = false;
    EXPECT_TRUE(files::fileExists(path(QStringLiteral("Fonts")), &isDirectory) && isDirectory);

    FileError error;
    // The parent a does not exist. The call must fail with ENOENT and not create it on the way,
    // which the check for a confirms.
    EXPECT_FALSE(files::createDirectory(path(QStringLiteral("a/b")), &error));
    EXPECT_EQ(error.code, ENOENT);
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("a"))));

    const QString file = makeFile(QStringLiteral("Images"), "keep me");
    // The name is taken by a file, not a folder. It must be refused with EEXIST, and the contents
    // are read back to show the file was left alone.
    EXPECT_FALSE(files::createDirectory(file, &error));
    EXPECT_EQ(error.code, EEXIST);
    EXPECT_EQ(readFile(file), QByteArray("keep me"));
}

TEST_F(FilesTest, FreeSpaceIsWhatAUserMayUse)
{
    struct statvfs vfs {};
    ASSERT_EQ(statvfs(native(root()).constData(), &vfs), 0);
    const std::optional<quint64> free = files::freeSpace(root());
    ASSERT_TRUE(free);
    // f_bavail counts the blocks open to ordinary users, leaving out those reserved for root, and
    // f_frsize is the unit it is counted in. Multiplying as quint64 keeps the product from
    // overflowing.
    const quint64 expected = quint64(vfs.f_bavail) * vfs.f_frsize;
    // Other programs write meanwhile; a few megabytes either way is the same volume's answer.
    EXPECT_NEAR(double(*free), double(expected), 64.0 * 1024 * 1024);
    FileError error;
    EXPECT_FALSE(files::freeSpace(path(QStringLiteral("missing/folder")), &error));
    EXPECT_EQ(error.code, ENOENT);
}

TEST_F(FilesTest, AtomicWriteCreatesAndReplaces)
{
    const QString target = path(QStringLiteral("Instructions.txt"));
    ASSERT_TRUE(files::writeAtomically(target, "first"));
    EXPECT_EQ(readFile(target), QByteArray("first"));

    // An unusual mode, unlikely to come from the default for new files, so finding 0604 after the
    // second write shows that replacing a file keeps its permissions.
    ASSERT_EQ(chmod(native(target).constData(), 0604), 0);
    ASSERT_TRUE(files::writeAtomically(target, "second"));
    EXPECT_EQ(readFile(target), QByteArray("second"));
    struct stat st {};
    ASSERT_EQ(stat(native(target).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0604u);
    // Hidden entries are listed too, so a temporary file left behind by either write would appear
    // next to the target.
    EXPECT_EQ(QDir(root()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList { "Instructions.txt" });

    FileError error;
    // The target is an existing folder, which must be refused and not replaced. The write after it
    // fails since its parent folder is missing, and none is made for it.
    EXPECT_FALSE(files::writeAtomically(root(), "x", &error));
    EXPECT_EQ(error.code, EISDIR);
    EXPECT_FALSE(files::writeAtomically(path(QStringLiteral("missing/x.txt")), "x", &error));
    EXPECT_EQ(error.code, ENOENT);
}

TEST_F(FilesTest, FailedAtomicWriteLeavesTheOldFile)
{
    const QString target = path(QStringLiteral("Instructions.txt"));
    ASSERT_TRUE(writeFile(target, "old text"));
    // A file-size limit makes the write itself fail, as a full disk would, even for root.
    rlimit old {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // Going over the limit raises SIGXFSZ, which ends the process by default. With the signal
    // ignored, the write returns EFBIG and the error can be checked.
    const auto previousHandler = signal(SIGXFSZ, SIG_IGN);
    // Only the soft limit is lowered. The hard limit keeps its old value, so the process is
    // allowed to raise the soft one again afterwards.
    rlimit small = old;
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    FileError error;
    // 100'000 bytes against a limit of 4096, so the failure comes from writing the data and not
    // from opening the file.
    const bool written = files::writeAtomically(target, QByteArray(100'000, 'n'), &error);
    // The limit and the handler are put back before any check runs, because a failing ASSERT would
    // leave the test early and the low limit would then hold for later tests and their output.
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, previousHandler);

    EXPECT_FALSE(written);
    EXPECT_EQ(error.code, EFBIG);
    EXPECT_TRUE(error.message.startsWith(target + QStringLiteral(": "))) << error.message.toStdString();
    // The old text must be whole, which rules out writing straight into the target, and the
    // listing below shows that the half-written data was cleared away.
    EXPECT_EQ(readFile(target), QByteArray("old text"));
    EXPECT_EQ(QDir(root()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList { "Instructions.txt" });
}

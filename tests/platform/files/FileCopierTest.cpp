// The copy that a collect makes: data, mode, times, extended attributes and Mac sidecars; never
// over an existing file; each failure to the handler, whose answer is obeyed.

#include "platform/files/AppleDouble.h"
#include "platform/files/ExtendedAttributes.h"
#include "platform/files/FileCopier.h"
#include "platform/files/Files.h"
#include "platform/files/MacFile.h"
#include "platform/files/PosixFile.h"

#include "tests/platform/files/MacFixtures.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <thread>

using namespace kestora::platform;
using namespace kestora::test;

namespace {

// Turns a path into the bytes the POSIX calls take. A constData() pointer taken from the result is
// valid only until the end of the calling expression, so it is used directly inside the call.
QByteArray native(const QString &p)
{
    return QFile::encodeName(p);
}

// The fixed seed gives the same bytes on each run, so a failed comparison can be repeated. The
// array starts uninitialized because the loop writes each byte.
QByteArray randomBytes(qsizetype size)
{
    QByteArray out(size, Qt::Uninitialized);
    QRandomGenerator generator(42);
    for (qsizetype i = 0; i < size; ++i)
        out[i] = char(generator.generate() & 0xFF);
    return out;
}

// Uses lstat, so a link is described itself and not its target. The check is an EXPECT because a
// fatal ASSERT can't be used in a function that returns a value; after a failure the caller gets
// the zeroed struct.
struct stat statOf(const QString &p)
{
    struct stat st {};
    EXPECT_EQ(lstat(native(p).constData(), &st), 0) << p.toStdString();
    return st;
}

void setTimes(const QString &p, timespec modified)
{
    // utimensat takes the access time first, then the modification time. The fixed 111 nanoseconds
    // are the mark by which KeepsDataModeTimesAttributesAndTheSidecar recognises the access time
    // on the copy.
    const timespec times[2] = { { 1'500'000'000, 111 }, modified };
    ASSERT_EQ(utimensat(AT_FDCWD, native(p).constData(), times, AT_SYMLINK_NOFOLLOW), 0);
}

// One call of the error handler: the path it was given and the text of the error.
struct Failure {
    QString path;
    QString error;
};

// Gives each test a temporary folder, files made by relative path, and a handler that notes what
// the copier reports and gives a fixed answer.
class FileCopierTest : public TempDirTest {
protected:
    // Creates the parent folders as needed and returns the full path, so tests also use it just to
    // bring a folder into being.
    QString makeFile(const QString &relative, const QByteArray &bytes = "data")
    {
        const QString p = path(relative);
        QDir().mkpath(QFileInfo(p).path());
        EXPECT_TRUE(writeFile(p, bytes));
        return p;
    }

    // A handler that records each failure and answers `goOn`.
    CopyErrorHandler recorder(bool goOn)
    {
        // The lambda holds a pointer to the fixture, so it must not be called after the test
        // object is gone. The answer is captured by value.
        return [this, goOn](const QString &p, const QString &error) {
            m_failures.append({ p, error });
            return goOn;
        };
    }

    // Grows over all copies of a test, so a test that counts the failures of one copy among
    // several clears it first.
    QList<Failure> m_failures;
};

} // namespace

TEST_F(FileCopierTest, KeepsDataModeTimesAttributesAndTheSidecar)
{
    // The 17 bytes beyond 9 MiB make the last block a partial one, so a copy that works only in
    // whole blocks would lose the end.
    const QByteArray data = randomBytes(9 * 1024 * 1024 + 17); // past any one buffer
    const QString source = makeFile(QStringLiteral("Job/Links/logo.eps"), data);
    ExtendedAttributes &system = ExtendedAttributes::system();
    // This first write also finds out whether the file system takes user attributes at all. A
    // refusal skips the test, since the attributes checked below could not exist; another error
    // fails it.
    const int rc = system.setValue(source, MacFile::FinderInfoAttribute, finderInfoBytes("EPSF", "ART5"));
    if (ExtendedAttributes::isUnsupported(rc) || rc == EPERM)
        GTEST_SKIP() << "the temporary folder's file system refuses user extended attributes";
    ASSERT_EQ(rc, 0);
    const QByteArray fork = buildResourceFork({ { fourCC("PICT"), 256, {}, smallPicture() } });
    ASSERT_EQ(system.setValue(source, MacFile::ResourceForkAttribute, fork), 0);
    ASSERT_EQ(system.setValue(source, "user.xdg.origin.url", "https://example.com/logo.eps"), 0);
    const QByteArray sidecar = buildAppleDouble(finderInfoBytes("EPSF", "ART5"), fork);
    makeFile(QStringLiteral("Job/Links/._logo.eps"), sidecar);
    // An unusual mode, so a copy that merely got the default permissions for new files would be
    // noticed.
    ASSERT_EQ(chmod(native(source).constData(), 0751), 0);
    // Comes after the writing, which would have given the source a new modification time.
    setTimes(source, { 1'600'000'000, 987'654'321 });

    // Writing .keep creates the folder; swapping the name in the returned path then gives a
    // destination that doesn't exist yet.
    const QString destination = makeFile(QStringLiteral("Collected/.keep")).replace(QStringLiteral(".keep"), QStringLiteral("Logo copy.eps"));
    ASSERT_TRUE(files::copyItem(source, destination, recorder(false)));
    EXPECT_TRUE(m_failures.isEmpty());

    // Before anything reads the copy, which would move its access time.
    const struct stat from = statOf(source);
    const struct stat to = statOf(destination);
    EXPECT_EQ(readFile(destination), data);
    // The mask removes the file type bits and leaves the permissions with the set-id and sticky
    // bits.
    EXPECT_EQ(to.st_mode & 07777, 0751u);
    EXPECT_EQ(to.st_mtim.tv_sec, from.st_mtim.tv_sec);
    EXPECT_EQ(to.st_mtim.tv_nsec, 987'654'321);
    // The source's access time is older than its modification time, so merely reading it may move
    // it on. The copy has to carry the time from before the copier read the data.
    EXPECT_EQ(to.st_atim.tv_nsec, 111);
    EXPECT_EQ(system.value(destination, MacFile::FinderInfoAttribute), finderInfoBytes("EPSF", "ART5"));
    EXPECT_EQ(system.value(destination, MacFile::ResourceForkAttribute), fork);
    EXPECT_EQ(system.value(destination, "user.xdg.origin.url"), QByteArray("https://example.com/logo.eps"));
    // The sidecar takes the name of the copy, not of the source, as a reader looks for "._" plus
    // the name of the file beside it. Its bytes are unchanged.
    EXPECT_EQ(readFile(path(QStringLiteral("Collected/._Logo copy.eps"))), sidecar);
    EXPECT_EQ(MacFile(destination).typeText(), QStringLiteral("'EPSF'"));
}

TEST_F(FileCopierTest, NeverReplacesAnExistingFile)
{
    const QString source = makeFile(QStringLiteral("a.ai"), "new");
    const QString existing = makeFile(QStringLiteral("Out/a.ai"), "the user's file");
    EXPECT_FALSE(files::copyItem(source, existing, recorder(true)));
    ASSERT_EQ(m_failures.size(), 1);
    // The failure is reported under the source's path, while the error text begins with the
    // destination, where the conflict is.
    EXPECT_EQ(m_failures[0].path, source);
    EXPECT_EQ(m_failures[0].error, existing + QStringLiteral(": File exists"));
    EXPECT_EQ(readFile(existing), QByteArray("the user's file"));

    // Nor a sidecar that is already there: the file is copied, its sidecar fails alone.
    makeFile(QStringLiteral("._b.ai"), buildAppleDouble(finderInfoBytes("PDF ", "ART5"), {}));
    const QString source2 = makeFile(QStringLiteral("b.ai"), "bytes");
    const QString otherSidecar = makeFile(QStringLiteral("Out/._b.ai"), "someone else's");
    m_failures.clear();
    // The answer is false although the file itself arrives: one failed part is enough. It stays
    // because the handler said to go on; AStoppedCopyTakesAwayWhatItMadeAndNothingElse shows the
    // same case with the opposite answer.
    EXPECT_FALSE(files::copyItem(source2, path(QStringLiteral("Out/b.ai")), recorder(true)));
    ASSERT_EQ(m_failures.size(), 1);
    EXPECT_EQ(m_failures[0].error, otherSidecar + QStringLiteral(": File exists"));
    EXPECT_EQ(readFile(otherSidecar), QByteArray("someone else's"));
    EXPECT_EQ(readFile(path(QStringLiteral("Out/b.ai"))), QByteArray("bytes"));

    // A folder is not merged into an existing one.
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("Tree/sub"))));
    m_failures.clear();
    // The whole folder is refused with a single failure before any item is copied, even though the
    // handler would go on and "sub" has no counterpart in Out.
    EXPECT_FALSE(files::copyItem(path(QStringLiteral("Tree")), path(QStringLiteral("Out")), recorder(true)));
    EXPECT_EQ(m_failures.size(), 1);
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("Out/sub"))));
}

TEST_F(FileCopierTest, CopiesAFolderTree)
{
    makeFile(QStringLiteral("Job/Brochure.ai"), "ai");
    makeFile(QStringLiteral("Job/Links/photo.tif"), "tif");
    makeFile(QStringLiteral("Job/Links/._photo.tif"), buildAppleDouble(finderInfoBytes("TIFF", "8BIM"), {}));
    makeFile(QStringLiteral("Job/Links/._orphan"), "a sidecar without its file is just a file");
    makeFile(QStringLiteral("Job/Fonts/Empty/.keep"), "");
    // The target is relative, so the copied link leads to the photo inside Copy and not back into
    // Job; the check on symLinkTarget below depends on this.
    ASSERT_EQ(symlink("Links/photo.tif", native(path(QStringLiteral("Job/alias"))).constData()), 0);
    ASSERT_EQ(chmod(native(path(QStringLiteral("Job/Links"))).constData(), 0750), 0);
    // Set once the folder is filled, since each new entry changes a folder's modification time.
    // The copier has the same problem: times put on the new folder before its content would be
    // lost.
    setTimes(path(QStringLiteral("Job/Links")), { 1'400'000'000, 42 });

    ASSERT_TRUE(files::copyItem(path(QStringLiteral("Job")), path(QStringLiteral("Copy")), recorder(false)));
    EXPECT_TRUE(m_failures.isEmpty());

    // Lists paths relative to the root, so two trees can be compared. Hidden brings in the "._"
    // names and System the links without a target and special files; sorting is needed because the
    // iterator promises no order.
    auto listing = [](const QString &rootPath) {
        QStringList out;
        QDirIterator it(rootPath, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            out.append(it.next().mid(rootPath.size()));
        out.sort();
        return out;
    };
    EXPECT_EQ(listing(path(QStringLiteral("Copy"))), listing(path(QStringLiteral("Job"))));
    EXPECT_EQ(readFile(path(QStringLiteral("Copy/Links/._photo.tif"))), readFile(path(QStringLiteral("Job/Links/._photo.tif"))));
    EXPECT_EQ(QFile::symLinkTarget(path(QStringLiteral("Copy/alias"))), QFileInfo(path(QStringLiteral("Copy/Links/photo.tif"))).absoluteFilePath());
    const struct stat links = statOf(path(QStringLiteral("Copy/Links")));
    EXPECT_EQ(links.st_mode & 07777, 0750u);
    EXPECT_EQ(links.st_mtim.tv_sec, 1'400'000'000);
    EXPECT_EQ(links.st_mtim.tv_nsec, 42);
}

TEST_F(FileCopierTest, TheHandlerHearsOfEachFailedFileAndDecides)
{
    // Sorted names: a FIFO can't be copied, so 1 and 3 fail and 2 and 4 are plain files.
    makeFile(QStringLiteral("Job/2.txt"), "two");
    makeFile(QStringLiteral("Job/4.txt"), "four");
    ASSERT_EQ(mkfifo(native(path(QStringLiteral("Job/1.pipe"))).constData(), 0600), 0);
    ASSERT_EQ(mkfifo(native(path(QStringLiteral("Job/3.pipe"))).constData(), 0600), 0);

    const struct {
        const char *what;
        bool handler;
        bool goOn;
        // What the handler is expected to hear of, by name. Without a handler nothing is recorded,
        // so the list is empty although one failure occurs.
        QStringList failedNames;
        QStringList copied;
    } cases[] = {
        { "going on", true, true, { "1.pipe", "3.pipe" }, { "2.txt", "4.txt" } },
        { "stopping", true, false, { "1.pipe" }, {} },
        { "no handler", false, false, {}, {} },
    };
    int run = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        m_failures.clear();
        // A new folder for each run, as a destination that exists would be refused and hide the
        // failures meant here.
        const QString destination = path(QStringLiteral("Out%1").arg(++run));
        // Used directly instead of through files::copyItem, whose bool doesn't tell a stopped copy
        // from one that went on past failures.
        FileCopier copier;
        if (c.handler)
            copier.setErrorHandler(recorder(c.goOn));
        EXPECT_FALSE(copier.copyItem(path(QStringLiteral("Job")), destination));
        // Having no handler counts as the answer to stop.
        EXPECT_EQ(copier.wasStopped(), !c.goOn);
        // Going on counts both pipes, stopping only 1.pipe. Without a handler the count is still
        // 1, though no one was told.
        EXPECT_EQ(copier.failureCount(), c.handler ? c.failedNames.size() : 1);
        QStringList failedNames;
        for (const Failure &f : m_failures) {
            failedNames.append(QFileInfo(f.path).fileName());
            EXPECT_TRUE(f.error.contains(QStringLiteral("can't be copied"))) << f.error.toStdString();
        }
        EXPECT_EQ(failedNames, c.failedNames);
        // After a stop the list is empty because the half-made folder is gone, even where 2.txt
        // came next. System is included so that a pipe in the copy would show up too.
        EXPECT_EQ(QDir(destination).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System), c.copied);
    }
}

TEST_F(FileCopierTest, ADestinationWithoutAttributesGetsASidecar)
{
    const QString source = makeFile(QStringLiteral("Links/logo.eps"), "eps");
    const QByteArray fork = buildResourceFork({ { fourCC("PICT"), 256, {}, smallPicture() } });
    // Attributes kept in memory stand in for those on disk, so the test doesn't need a file system
    // that supports them. The copier reads the source's from one object and writes the copy's to
    // another.
    MemoryAttributes sourceAttributes;
    sourceAttributes.values[source][MacFile::FinderInfoAttribute] = finderInfoBytes("EPSF", "ART5");
    sourceAttributes.values[source][MacFile::ResourceForkAttribute] = fork;
    sourceAttributes.values[source]["user.other"] = "has no place on FAT";
    MemoryAttributes fat;
    // The answer a volume without extended attributes gives; the copier has to take it as a reason
    // for a sidecar and not as a failure.
    fat.refuseAllWith = EOPNOTSUPP;

    FileCopier copier(sourceAttributes, fat);
    copier.setErrorHandler(recorder(false));
    const QString destination = makeFile(QStringLiteral("Stick/.keep")).replace(QStringLiteral(".keep"), QStringLiteral("logo.eps"));
    ASSERT_TRUE(copier.copyItem(source, destination));
    // The sidecar holds the Finder info and the resource fork. The other attribute has no place
    // there, and its loss isn't reported as a failure.
    EXPECT_TRUE(m_failures.isEmpty());
    // Shows that the attributes were tried first and the sidecar came from the refusal.
    EXPECT_GT(fat.setCalls, 0);

    const AppleDoubleResult sidecar = parseAppleDouble(readFile(path(QStringLiteral("Stick/._logo.eps"))));
    ASSERT_TRUE(sidecar.value) << sidecar.error.toStdString();
    EXPECT_EQ(sidecar.value->finderInfo->typeText(), QStringLiteral("'EPSF'"));
    EXPECT_EQ(sidecar.value->finderInfo->creatorText(), QStringLiteral("'ART5'"));
    EXPECT_EQ(sidecar.value->resourceFork, fork);

    // Read back the way the receiving side would: no attributes, the sidecar beside.
    MemoryAttributes none;
    // With no attributes to read, the type and the fork can only come from the sidecar.
    const MacFile copy(destination, none);
    EXPECT_EQ(copy.typeText(), QStringLiteral("'EPSF'"));
    ASSERT_TRUE(copy.resourceMap());
    EXPECT_EQ(copy.resourceMap()->data(fourCC("PICT"), 256), smallPicture());
}

TEST_F(FileCopierTest, AForkTooLargeForAnAttributeGoesIntoASidecar)
{
    // The data fork is empty and the whole content lies in the resource fork, so a lost fork would
    // leave nothing of the file.
    const QString source = makeFile(QStringLiteral("Fonts/Suitcase"), QByteArray());
    const QByteArray fork = buildResourceFork({ { fourCC("FOND"), 128, "Times", randomBytes(200'000) } });
    MemoryAttributes sourceAttributes;
    sourceAttributes.values[source][MacFile::FinderInfoAttribute] = finderInfoBytes("FFIL", "DMOV");
    sourceAttributes.values[source][MacFile::ResourceForkAttribute] = fork;

    struct Case {
        const char *what;
        bool realFileSystem;
    };
    for (const Case &c : { Case { "simulated limit", false }, Case { "this file system", true } }) {
        SCOPED_TRACE(c.what);
        MemoryAttributes limited;
        // The fork holds over 200,000 bytes and can't fit, while the short Finder info can. Only
        // the size of a value is limited here, not attributes as such.
        limited.largestValue = 4000;
        ExtendedAttributes &destinationAttributes = c.realFileSystem ? ExtendedAttributes::system() : limited;
        // The case's text names the folder, so the two runs don't meet at the same destination.
        const QString folder = path(QString::fromLatin1(c.what));
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString destination = folder + QStringLiteral("/Suitcase");
        FileCopier copier(sourceAttributes, destinationAttributes);
        copier.setErrorHandler(recorder(false));
        ASSERT_TRUE(copier.copyItem(source, destination));

        const std::optional<QByteArray> kept = destinationAttributes.value(destination, MacFile::ResourceForkAttribute);
        // The exception is for the real file system only; under the simulated limit the sidecar is
        // required.
        if (c.realFileSystem && kept) {
            // A file system with large attributes (ext4 with ea_inode, XFS) keeps it as one.
            EXPECT_EQ(*kept, fork);
            continue;
        }
        const AppleDoubleResult sidecar = parseAppleDouble(readFile(folder + QStringLiteral("/._Suitcase")));
        ASSERT_TRUE(sidecar.value) << sidecar.error.toStdString();
        EXPECT_EQ(sidecar.value->resourceFork, fork);
        // The Finder info is in the sidecar too, although only the fork was too large, so the
        // sidecar is complete by itself.
        EXPECT_EQ(sidecar.value->finderInfo->typeText(), QStringLiteral("'FFIL'"));
    }
}

TEST_F(FileCopierTest, ASidecarUnderMACOSXIsWrittenBesideTheCopy)
{
    const QString source = makeFile(QStringLiteral("JOB/Links/a.tif"), "tif");
    const QByteArray sidecar = buildAppleDouble(finderInfoBytes("TIFF", "8BIM"), QByteArray());
    // Here the sidecar isn't beside the file: __MACOSX lies at the top of JOB and repeats the path
    // below it. To find it, the copier has to go up from Links to JOB and then down through
    // __MACOSX/Links.
    makeFile(QStringLiteral("JOB/__MACOSX/Links/._a.tif"), sidecar);
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("Collected/Images"))));
    const QString destination = path(QStringLiteral("Collected/Images/a.tif"));
    ASSERT_TRUE(files::copyItem(source, destination, recorder(false)));
    EXPECT_EQ(readFile(path(QStringLiteral("Collected/Images/._a.tif"))), sidecar);
    MemoryAttributes none;
    EXPECT_EQ(MacFile(destination, none).typeText(), QStringLiteral("'TIFF'"));
}

TEST_F(FileCopierTest, ALinkGivenAsTheSourceIsFollowed)
{
    // A collection must hold the file, not a link back to the user's disk.
    const QString target = makeFile(QStringLiteral("Library/Fonts/Times.pfb"), "font bytes");
    // The sidecar belongs to the link's target and there is none beside the link, so the link must
    // be resolved before the sidecar is looked for.
    makeFile(QStringLiteral("Library/Fonts/._Times.pfb"), buildAppleDouble(finderInfoBytes("LWFN", "ASPF"), {}));
    const QString link = path(QStringLiteral("Times link"));
    ASSERT_TRUE(QFile::link(target, link));
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("Out"))));
    ASSERT_TRUE(files::copyItem(link, path(QStringLiteral("Out/Times.pfb")), recorder(false)));
    EXPECT_FALSE(QFileInfo(path(QStringLiteral("Out/Times.pfb"))).isSymLink());
    EXPECT_EQ(readFile(path(QStringLiteral("Out/Times.pfb"))), QByteArray("font bytes"));
    MemoryAttributes none;
    EXPECT_EQ(MacFile(path(QStringLiteral("Out/Times.pfb")), none).typeText(), QStringLiteral("'LWFN'"));
}

TEST_F(FileCopierTest, RefusesToCopyAFolderIntoItself)
{
    makeFile(QStringLiteral("Job/a.ai"));
    // A walk through Job would meet the copy growing inside it and never end. One failure is
    // expected, and no folder is made, even with a handler that would go on.
    EXPECT_FALSE(files::copyItem(path(QStringLiteral("Job")), path(QStringLiteral("Job/Inner")), recorder(true)));
    ASSERT_EQ(m_failures.size(), 1);
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("Job/Inner"))));
}

TEST_F(FileCopierTest, AMissingSourceFailsWithItsPath)
{
    const QString missing = path(QStringLiteral("gone.ai"));
    EXPECT_FALSE(files::copyItem(missing, path(QStringLiteral("copy.ai")), recorder(true)));
    ASSERT_EQ(m_failures.size(), 1);
    // Here the error text names the source, since that is the missing side; a taken destination is
    // named in NeverReplacesAnExistingFile.
    EXPECT_EQ(m_failures[0].error, missing + QStringLiteral(": No such file or directory"));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("copy.ai"))));
}

TEST_F(FileCopierTest, DataThatCopyFileRangeRefusesIsCopiedByReadAndWrite)
{
    // A pipe can be neither cloned nor copied in the kernel: the fallback carries it.
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    const QByteArray data = randomBytes(6 * 1024 * 1024 + 3);
    // The writer needs its own thread: a pipe buffers far less than 6 MiB, so writing it all first
    // would block with no one reading. Closing the write end afterwards is what gives copyData its
    // end of file.
    std::thread writer([&] {
        posix::writeAll(pipeEnds[1], data.constData(), size_t(data.size()));
        ::close(pipeEnds[1]);
    });
    const QString target = path(QStringLiteral("from-pipe"));
    posix::FileDescriptor out(::open(native(target).constData(), O_WRONLY | O_CREAT | O_EXCL, 0600));
    ASSERT_TRUE(out.isValid());
    EXPECT_EQ(posix::copyData(pipeEnds[0], out.get()), 0);
    writer.join();
    ::close(pipeEnds[0]);
    // Closes the file before it is read back by name.
    out.reset();
    EXPECT_EQ(readFile(target), data);
}

TEST_F(FileCopierTest, ARealVolumeWithoutAttributes)
{
    // Only where such a volume is mounted and writable already; nothing here mounts one.
    QFile mounts(QStringLiteral("/proc/mounts"));
    ASSERT_TRUE(mounts.open(QIODevice::ReadOnly));
    QString volume;
    // Each line holds the device, the mount point and the file system type, separated by spaces,
    // so fields 1 and 2 are the ones wanted. The first writable match is taken.
    for (const QByteArray &line : mounts.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() > 3 && QByteArrayList { "vfat", "msdos", "exfat" }.contains(fields[2])
            && access(fields[1].constData(), W_OK) == 0) {
            volume = QFile::decodeName(fields[1]);
            break;
        }
    }
    if (volume.isEmpty())
        GTEST_SKIP() << "no writable FAT or exFAT volume is mounted; the simulated refusal covers this";

    // A folder with a unique name on the found volume, removed with its content when the test
    // ends, so the user's files there are not touched.
    QTemporaryDir onVolume(volume + QStringLiteral("/kestora-test-XXXXXX"));
    ASSERT_TRUE(onVolume.isValid());
    const QString source = makeFile(QStringLiteral("logo.eps"), "eps");
    MemoryAttributes sourceAttributes;
    sourceAttributes.values[source][MacFile::FinderInfoAttribute] = finderInfoBytes("EPSF", "ART5");
    // The source's attributes come from memory, as the local folder may not support them; the
    // destination's go to the real volume, whose refusal is the point.
    FileCopier copier(sourceAttributes, ExtendedAttributes::system());
    ASSERT_TRUE(copier.copyItem(source, onVolume.filePath(QStringLiteral("logo.eps"))));
    EXPECT_TRUE(QFileInfo::exists(onVolume.filePath(QStringLiteral("._logo.eps"))));
}

// One copier for a run of copies, as a collect makes them: each file gets the sidecar its own path
// leads to, whatever the copier learnt about the folders of the files before it.
TEST_F(FileCopierTest, OneCopierForManyFilesGivesEachItsOwnSidecar)
{
    // This sidecar is for JOB/Links/Art/a.tif and is found only by going two folders up to JOB,
    // where __MACOSX lies. The other one sits in the same folder as its file.
    const QByteArray twoUp = buildAppleDouble(finderInfoBytes("TIFF", "8BIM"), QByteArray());
    const QByteArray beside = buildAppleDouble(finderInfoBytes("EPSF", "ART5"), QByteArray());
    makeFile(QStringLiteral("JOB/__MACOSX/Links/Art/._a.tif"), twoUp);
    makeFile(QStringLiteral("JOB/Links/Other/._e.eps"), beside);
    struct Case {
        const char *source;
        QByteArray sidecar; // empty: the copy has none
    };
    // The order matters. x.tif finds no sidecar in Links/Other, yet e.eps later finds one in that
    // same folder; a.tif gets one through __MACOSX, yet b.tif beside it gets none. Remembering an
    // answer per folder instead of per file would break one of these.
    const Case cases[] = {
        { "JOB/Links/Other/x.tif", {} },
        { "JOB/Fonts/f.otf", {} },
        { "JOB/Links/Art/a.tif", twoUp },
        { "JOB/Links/Other/e.eps", beside },
        { "JOB/Links/Art/b.tif", {} },
    };
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("Out"))));
    FileCopier copier;
    copier.setErrorHandler(recorder(false));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.source);
        // Each file contains its own path, so mixed-up copies would show. It is made just before
        // its copy, so JOB/Fonts and JOB/Links/Art appear while the copier is already in use.
        const QString source = makeFile(QString::fromLatin1(c.source), c.source);
        const QString name = QFileInfo(source).fileName();
        ASSERT_TRUE(copier.copyItem(source, path(QStringLiteral("Out/") + name)));
        EXPECT_EQ(readFile(path(QStringLiteral("Out/") + name)), QByteArray(c.source));
        const QString sidecar = path(QStringLiteral("Out/._") + name);
        EXPECT_EQ(QFileInfo::exists(sidecar), !c.sidecar.isEmpty());
        if (!c.sidecar.isEmpty()) {
            EXPECT_EQ(readFile(sidecar), c.sidecar);
        }
    }
    EXPECT_TRUE(m_failures.isEmpty());
}

// A plain file is created exclusively: an existing file, folder or dangling link at the
// destination fails the copy and stays as it was.
TEST_F(FileCopierTest, AFileNeverReplacesWhatIsAtItsDestination)
{
    const QString source = makeFile(QStringLiteral("a.ai"), "new");
    const QString file = makeFile(QStringLiteral("Out/file"), "old");
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("Out/folder"))));
    const QString dangling = path(QStringLiteral("Out/dangling"));
    // The target doesn't exist. An open that creates without O_EXCL would follow the link and make
    // "nowhere", which the last check of this test rules out.
    ASSERT_TRUE(QFile::link(path(QStringLiteral("nowhere")), dangling));
    for (const QString &destination : { file, path(QStringLiteral("Out/folder")), dangling }) {
        SCOPED_TRACE(destination.toStdString());
        m_failures.clear();
        EXPECT_FALSE(files::copyItem(source, destination, recorder(true)));
        ASSERT_EQ(m_failures.size(), 1);
        EXPECT_EQ(m_failures[0].path, source);
        EXPECT_EQ(m_failures[0].error, destination + QStringLiteral(": File exists"));
    }
    EXPECT_EQ(readFile(file), QByteArray("old"));
    EXPECT_TRUE(QFileInfo(path(QStringLiteral("Out/folder"))).isDir());
    EXPECT_TRUE(QFileInfo(dangling).isSymLink());
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("nowhere"))));
}

TEST_F(FileCopierTest, ALinkInsideAFolderTravelsWithItsSidecar)
{
    makeFile(QStringLiteral("Job/Links/photo.tif"), "tif");
    ASSERT_EQ(symlink("Links/photo.tif", native(path(QStringLiteral("Job/alias"))).constData()), 0);
    // This sidecar describes the link itself. Inside a folder a link is copied as a link, so its
    // own sidecar goes along, unlike a link given as the source, which is followed to its target.
    const QByteArray sidecar = buildAppleDouble(finderInfoBytes("alis", "MACS"), {});
    makeFile(QStringLiteral("Job/._alias"), sidecar);

    ASSERT_TRUE(files::copyItem(path(QStringLiteral("Job")), path(QStringLiteral("Copy")), recorder(false)));
    EXPECT_TRUE(m_failures.isEmpty());
    EXPECT_TRUE(QFileInfo(path(QStringLiteral("Copy/alias"))).isSymLink());
    EXPECT_EQ(readFile(path(QStringLiteral("Copy/._alias"))), sidecar);
}

TEST_F(FileCopierTest, AStoppedCopyTakesAwayWhatItMadeAndNothingElse)
{
    // A folder whose second item can't be copied: the half-made copy goes, and once the cause is
    // gone the same copy succeeds.
    makeFile(QStringLiteral("Job/1.txt"), "one");
    const QString pipe = path(QStringLiteral("Job/2.pipe"));
    ASSERT_EQ(mkfifo(native(pipe).constData(), 0600), 0);
    const QString folderCopy = path(QStringLiteral("Out/Job"));
    QDir().mkpath(path(QStringLiteral("Out")));
    EXPECT_FALSE(files::copyItem(path(QStringLiteral("Job")), folderCopy, recorder(false)));
    EXPECT_FALSE(QFileInfo::exists(folderCopy));
    ASSERT_TRUE(QFile::remove(pipe));
    // This also shows that the cleanup was complete: a folder left from the first try would be
    // refused as existing.
    EXPECT_TRUE(files::copyItem(path(QStringLiteral("Job")), folderCopy, recorder(false)));
    EXPECT_EQ(readFile(folderCopy + QStringLiteral("/1.txt")), QByteArray("one"));

    // A file whose sidecar place is taken: the file it made goes, the other sidecar stays.
    makeFile(QStringLiteral("._b.ai"), buildAppleDouble(finderInfoBytes("PDF ", "ART5"), {}));
    const QString source = makeFile(QStringLiteral("b.ai"), "bytes");
    const QString otherSidecar = makeFile(QStringLiteral("Out/._b.ai"), "someone else's");
    // The file was new, so stopping at its sidecar removes it again; the sidecar in the way was
    // there before and isn't part of what is undone.
    EXPECT_FALSE(files::copyItem(source, path(QStringLiteral("Out/b.ai")), recorder(false)));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("Out/b.ai"))));
    EXPECT_EQ(readFile(otherSidecar), QByteArray("someone else's"));

    // What was at the destination before is left as it was.
    const QString existing = makeFile(QStringLiteral("Out/c.ai"), "the user's file");
    EXPECT_FALSE(files::copyItem(makeFile(QStringLiteral("c.ai"), "new"), existing, recorder(false)));
    EXPECT_EQ(readFile(existing), QByteArray("the user's file"));
    const QString existingFolder = path(QStringLiteral("Out/Kept"));
    makeFile(QStringLiteral("Out/Kept/mine.txt"), "mine");
    // The cleanup after the stop may only remove what this copy created, so a destination that was
    // refused must keep its content.
    EXPECT_FALSE(files::copyItem(path(QStringLiteral("Job")), existingFolder, recorder(false)));
    EXPECT_EQ(readFile(existingFolder + QStringLiteral("/mine.txt")), QByteArray("mine"));
}

TEST_F(FileCopierTest, TreeSizeCountsTheFilesBelowAFolderWithoutFollowingLinks)
{
    makeFile(QStringLiteral("Job/a.tif"), QByteArray(1000, 'a'));
    makeFile(QStringLiteral("Job/Deep/b.tif"), QByteArray(250, 'b'));
    makeFile(QStringLiteral("Big.bin"), QByteArray(5000, 'c'));
    ASSERT_EQ(symlink(native(path(QStringLiteral("Big.bin"))).constData(),
                      native(path(QStringLiteral("Job/big-link"))).constData()), 0);
    // 1000 and 250 bytes from the two files; neither the 5000 behind the link nor the link itself
    // is counted.
    EXPECT_EQ(files::treeSize(path(QStringLiteral("Job"))), std::optional<quint64>(1250));
    EXPECT_EQ(files::treeSize(path(QStringLiteral("Big.bin"))), std::optional<quint64>(5000));
    // A missing path has no size, which is told apart from an empty folder's 0.
    EXPECT_EQ(files::treeSize(path(QStringLiteral("nothing"))), std::nullopt);

    EXPECT_TRUE(files::removeTree(path(QStringLiteral("Job"))));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("Job"))));
    EXPECT_EQ(readFile(path(QStringLiteral("Big.bin"))), QByteArray(5000, 'c')); // the link's target stays
}

TEST_F(FileCopierTest, AFifoGivenAsTheSourceFailsAtOnce)
{
    // Opening a FIFO for reading would wait for a writer that never comes.
    const QString pipe = path(QStringLiteral("photo.tif"));
    ASSERT_EQ(mkfifo(native(pipe).constData(), 0600), 0);
    // The kind of the source has to be known before it is opened for reading, otherwise this call
    // would hang instead of failing.
    EXPECT_FALSE(files::copyItem(pipe, path(QStringLiteral("copy.tif")), recorder(false)));
    ASSERT_EQ(m_failures.size(), 1);
    EXPECT_TRUE(m_failures[0].error.contains(QStringLiteral("can't be copied"))) << m_failures[0].error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("copy.tif"))));
}

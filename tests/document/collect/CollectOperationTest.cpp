/*
 * Collects a small job from a temporary directory and checks the folder, log, instructions file,
 * alerts and result that come of it. A test changes the defaults, the files or the entries, calls
 * rebuild() when the tree has to follow, and then collect(), which hands a request to the
 * operation and runs the event loop until the queue and its worker are done. The finished handler
 * leaves the result in the fixture, where the test reads it next to what the prompts recorded.
 * Clock, free space and prompts are supplied by the fixture, so no dialog opens and the texts come
 * out the same on every run. Expected logs are built from the operation's own plan, so they have
 * to be taken while the tree still matches the collect.
 */
#include "document/CollectOperation.h"

#include "document/CollectionTree.h"
#include "document/ScanOrchestrator.h"
#include "document/StatusSheet.h"
#include "platform/core/Defaults.h"
#include "platform/core/MainThread.h"
#include "platform/core/Paths.h"
#include "tests/support/TestSupport.h"
#include "tests/support/fixtures/DocumentFixtures.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <utime.h>

#include <atomic>
#include <ostream>
#include <thread>

// GoogleTest looks for PrintTo in the namespace of the type it prints. QString lives in the global
// namespace, so this stands outside the unnamed one below; inside it, failures would not print
// strings as quoted text.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

namespace paths = kestora::platform::paths;
using kestora::test::mixedContent;
using Outcome = CollectResult::Outcome;

struct Alert {
    QString title;
    QString message;
};

// Answers from its fields at once and keeps what it was asked, so that a collect runs without a
// user and the test can look at the questions afterwards.
class RecordingPrompts : public CollectPrompts {
public:
    bool confirm(const QString &title, const QString &, const QString &, const QString &) override
    {
        confirmations << title;
        return confirmAnswer;
    }
    QString chooseDestination(const QString &prompt, const QString &title, const QString &proposed) override
    {
        // Replaced by the next call, so it holds the last panel only: prompt, title, proposed
        // name, in that order.
        panel = {prompt, title, proposed};
        return destination;
    }
    void showAlert(const QString &title, const QString &message, const QString &) override
    {
        alerts.push_back({title, message});
    }
    bool revealFolder(const QString &path) override
    {
        revealed << path;
        return revealAnswer;
    }
    void beep() override { ++beeps; }

    bool confirmAnswer = true;
    // An empty destination is what a cancelled panel returns.
    QString destination;
    bool revealAnswer = true;
    QStringList confirmations;
    QStringList panel;
    std::vector<Alert> alerts;
    QStringList revealed;
    int beeps = 0;
};

// A collection on disk: one Illustrator document placing two images and using an OpenType font
// and a Type 1 font with its printer-font file; its tree built as a scan leaves it.
class CollectTest : public kestora::test::TempDirTest {
protected:
    CollectTest()
        : defaults(path(QStringLiteral("defaults.ini"))), queue(&owner),
          operation(prompts, sheet, queue, &defaults)
    {
        // Registered values apply until a test sets its own with setBool() or setValue().
        // Revealing is off here, so the tests of it have to switch it on.
        defaults.registerDefaults({{kIncludeInstructionsKey, true},
                                   {kRevealFolderAfterCollectionKey, false},
                                   {QStringLiteral("Include Contact Info"), true},
                                   {QStringLiteral("Include Notes"), true},
                                   {QStringLiteral("Include Log"), true},
                                   {QStringLiteral("Instructions Filename"), QStringLiteral("Instructions.txt")}});
        // A fixed time makes the instructions file comparable byte for byte: 14:05 on 7 March 2024
        // is written as 03/07/2024 02:05 PM.
        operation.setClock([] { return QDateTime(QDate(2024, 3, 7), QTime(14, 5)); });
        // Reads the member when it is called, so a test can still set freeSpace after the fixture
        // has been built.
        operation.setFreeSpaceQuery([this](const QString &) { return freeSpace; });
        // The count goes with the result so that collect() can check that the handler ran exactly
        // once.
        operation.setFinishedHandler([this](const CollectResult &r) {
            result = r;
            ++finished;
        });
        QDir().mkpath(path(QStringLiteral("src/Links")));
        QDir().mkpath(path(QStringLiteral("src/Fonts")));
        QDir().mkpath(path(QStringLiteral("out")));
        kestora::test::IllustratorPdfFixture document("%AI5_FileFormat 14.0\r");
        EXPECT_TRUE(document.write(src("Poster.ai")));
        EXPECT_TRUE(kestora::test::writeBytes(src("Links/photo.tif"), mixedContent(300'000, 1)));
        EXPECT_TRUE(kestora::test::writeBytes(src("Links/logo.eps"), mixedContent(40'000, 2)));
        EXPECT_TRUE(kestora::test::writeBytes(src("Fonts/Sans.otf"), mixedContent(20'000, 3)));
        EXPECT_TRUE(kestora::test::writeBytes(src("Fonts/Serif.pfm"), mixedContent(2'000, 4)));
        EXPECT_TRUE(kestora::test::writeBytes(src("Fonts/Serif.pfb"), mixedContent(30'000, 5)));

        poster = KSDocFile::docFileWithPath(src("Poster.ai"), KSDocTypeDocument);
        KSDocFileRef images = KSDocFile::docFileWithPath(QStringLiteral("Images"), KSDocTypeGroup, KSDocSubTypeImagesGroup);
        KSDocFileRef fonts = KSDocFile::docFileWithPath(QStringLiteral("Fonts"), KSDocTypeGroup, KSDocSubTypeFontsGroup);
        for (const char *image : {"Links/photo.tif", "Links/logo.eps"})
            images->addChild(KSDocFile::docFileWithPath(src(image), KSDocTypeImage));
        // A font entry is created under the font's name, not a path, so the path of its file has
        // to be set separately.
        KSDocFileRef sans = KSDocFile::docFileWithPath(QStringLiteral("Sans-Regular"), KSDocTypeFont,
                                                       KSDocSubTypeOpenTypeFont);
        sans->setPath(src("Fonts/Sans.otf"));
        KSDocFileRef serif = KSDocFile::docFileWithPath(QStringLiteral("Serif-Roman"), KSDocTypeFont,
                                                        KSDocSubTypeType1Font);
        serif->setPath(src("Fonts/Serif.pfm"));
        // The Type 1 font is one entry with two files: the .pfm as its path and the .pfb as an
        // attribute. That is why five entries (the document, two images, two fonts) give six
        // copies.
        serif->setAttribute(src("Fonts/Serif.pfb"), KSAttrKeyPrinterFontPath);
        fonts->addChild(sans);
        fonts->addChild(serif);
        poster->addChild(images);
        poster->addChild(fonts);
        for (const KSDocFileRef &entry : poster->allChildren())
            entry->setNeedsScan(false);
        poster->setNeedsScan(false);
        docFiles = {poster};
        rebuild();
    }

    QString src(const char *relative) const { return path(QStringLiteral("src/") + QLatin1String(relative)); }
    QString dest() const { return path(QStringLiteral("out/Poster Collection")); }

    // Brings the tree in line with docFiles and the disk. Call it after changing entries or source
    // files, or request() goes on handing out the earlier tree and total. Errors and file
    // information of the documents come first because the tree is built from those entries; the
    // entries of the tree's own groups are refreshed last, once they exist.
    void rebuild()
    {
        scanDocFilesForErrors(docFiles);
        for (const KSDocFileRef &doc : docFiles) {
            doc->updateFileInfo();
            for (const KSDocFileRef &entry : doc->allChildren())
                entry->updateFileInfo();
        }
        tree.rebuild(docFiles);
        for (const KSDocFileRef &group : tree.collFiles())
            for (const KSDocFileRef &entry : group->allChildren())
                entry->updateFileInfo();
    }

    // Built anew on each call from the current members, so a test can change settings or the tree
    // up to the moment it collects.
    CollectOperation::Request request() const
    {
        CollectOperation::Request r;
        r.docFiles = docFiles;
        r.collFiles = tree.collFiles();
        r.totalCollSize = tree.totalCollSize();
        r.settings = settings;
        r.displayName = QStringLiteral("Untitled");
        r.windowTitle = QStringLiteral("Untitled");
        return r;
    }

    // Collects into dest() and waits for the end.
    bool collect()
    {
        // Reset so that the check below speaks of this collect alone. It expects one call of the
        // handler even when the collect was refused and false is returned.
        finished = 0;
        const bool started = operation.collectToPath(request(), dest());
        waitUntilIdle();
        EXPECT_EQ(finished, 1);
        return started;
    }

    // The queue goes idle one event before its worker thread is joined: waiting for the queue
    // alone would leave a joinable thread behind at exit.
    void waitUntilIdle()
    {
        QElapsedTimer timer;
        timer.start();
        // The event loop has to run here because the queue needs events to go idle. After 30
        // seconds the loop gives up, and the caller's check of finished then fails instead of the
        // test hanging.
        while ((queue.isBusy() || kestora::platform::Worker::runningCount() > 0) && timer.elapsed() < 30000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }

    // Every path below the folder, relative, sorted.
    static QStringList layout(const QString &folder)
    {
        // Hidden and System are included so that dot files, such as a sidecar, show up in the list
        // along with anything left behind unexpectedly.
        QStringList result;
        QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            result << QDir(folder).relativeFilePath(it.next());
        // QDirIterator promises no order, so the list is sorted before it is compared.
        result.sort();
        return result;
    }

    // The items as the log names them, in the collect's order.
    std::vector<CollectItem> items() const { return operation.makePlan(request(), dest()).items; }

    // The log the operation should write for the current tree: a success line per item, a failure
    // line at failedIndex, and nothing from stopAfter on. Both default to -1, which no index
    // equals. For example, expectedLog(-1, 2) writes items 0 and 1 as copied and stops.
    QString expectedLog(int failedIndex = -1, int stopAfter = -1) const
    {
        QString log;
        int index = 0;
        for (const CollectItem &item : items()) {
            if (index == stopAfter)
                break;
            log += index == failedIndex ? CollectOperation::failureLine(item) : CollectOperation::successLine(item);
            ++index;
        }
        return log;
    }

    // Members are built in this order and destroyed in reverse. The queue is built on owner, and
    // the operation on prompts, sheet, queue and defaults, so the operation has to come after all
    // of them.
    QObject owner;
    RecordingPrompts prompts;
    kestora::platform::Defaults defaults;
    StatusSheetModel sheet;
    DocumentRunQueue queue;
    CollectOperation operation;
    CollectionTree tree;
    KSDocFileList docFiles;
    KSDocFileRef poster;
    CollectionSettings settings;
    // Left empty, the query gives no figure, and a collect is not refused for lack of space.
    std::optional<quint64> freeSpace;
    CollectResult result;
    int finished = 0;
};

// --- The folder --------------------------------------------------------------------------------------

TEST_F(CollectTest, DocumentsAtTheTopImagesAndFontsInTheirFolders)
{
    ASSERT_TRUE(collect());
    EXPECT_EQ(result.outcome, Outcome::Finished);
    EXPECT_EQ(result.copied, 6);
    EXPECT_EQ(result.failed, 0);
    EXPECT_TRUE(prompts.alerts.empty());
    EXPECT_EQ(layout(dest()), QStringList({"Fonts", "Fonts/Sans.otf", "Fonts/Serif.pfb", "Fonts/Serif.pfm", "Images",
                                           "Images/logo.eps", "Images/photo.tif", "Instructions.txt", "Poster.ai"}));
    // The images come from a source folder called Links and end up in Images, so the subfolder
    // follows the kind of the entry and not the place it came from.
    for (const auto &[from, to] : {std::pair{"Poster.ai", "Poster.ai"}, {"Links/photo.tif", "Images/photo.tif"},
                                   {"Links/logo.eps", "Images/logo.eps"}, {"Fonts/Sans.otf", "Fonts/Sans.otf"},
                                   {"Fonts/Serif.pfm", "Fonts/Serif.pfm"}, {"Fonts/Serif.pfb", "Fonts/Serif.pfb"}}) {
        SCOPED_TRACE(from);
        EXPECT_EQ(kestora::test::readFile(dest() + "/" + to), kestora::test::readFile(src(from)));
    }
    EXPECT_FALSE(sheet.isOpen());
    // Progress counts files, not bytes: six of six.
    EXPECT_EQ(sheet.progress().value, 6.0);
    EXPECT_EQ(sheet.progress().maximum, 6.0);
}

TEST_F(CollectTest, CopiesKeepModeTimesAttributesAndSidecar)
{
    const QByteArray photo = src("Links/photo.tif").toLocal8Bit();
    // 0640 differs from the 0644 a new file gets under the usual umask, so a copy that did not
    // take over the mode would show.
    ASSERT_EQ(::chmod(photo.constData(), 0640), 0);
    // The first time is the access time, the second the modification time, which is the one
    // checked below. Its nanoseconds use all nine digits, so a copy that kept only microseconds
    // would end in 000 and fail.
    struct timespec times[2] = {{1'600'000'000, 123'456'789}, {1'500'000'000, 987'654'321}};
    ASSERT_EQ(::utimensat(AT_FDCWD, photo.constData(), times, 0), 0);
    // Some file systems refuse user attributes; the test then leaves out that one check and keeps
    // the others. Setting an attribute changes the inode's change time, not the modification time
    // set just before.
    const bool haveXattrs = ::setxattr(photo.constData(), "user.kestora.test", "value", 5, 0) == 0;
    // The resource fork and Finder info of a Mac file, kept in a sidecar beside it.
    const QByteArray sidecar = QByteArray::fromStdString(mixedContent(4'096, 9));
    // The fixture makes no entry for the sidecar: it has to come along because photo.tif is
    // copied.
    ASSERT_TRUE(kestora::test::writeFile(src("Links/._photo.tif"), sidecar));

    ASSERT_TRUE(collect());
    const QByteArray copy = (dest() + "/Images/photo.tif").toLocal8Bit();
    struct stat st {};
    ASSERT_EQ(::stat(copy.constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(st.st_mtim.tv_sec, 1'500'000'000);
    EXPECT_EQ(st.st_mtim.tv_nsec, 987'654'321);
    if (haveXattrs) {
        // The attribute is stored as five bytes without a terminator. The zeroed buffer supplies
        // it, so the value can be compared as a string.
        char value[16] = {};
        EXPECT_EQ(::getxattr(copy.constData(), "user.kestora.test", value, sizeof value), 5);
        EXPECT_STREQ(value, "value");
    }
    EXPECT_EQ(kestora::test::readFile(dest() + "/Images/._photo.tif"), sidecar);
}

TEST_F(CollectTest, ACollectionOfDocumentsOnlyMakesNoSubfolders)
{
    poster->setChildren({});
    rebuild();
    ASSERT_TRUE(collect());
    EXPECT_EQ(layout(dest()), QStringList({"Instructions.txt", "Poster.ai"}));
}

TEST_F(CollectTest, FolderNamesEqualWithoutRegardToCaseBothFallBack)
{
    // On a file system that ignores case these two names would be one folder, mixing fonts with
    // images. Neither name is kept, so both kinds go to the standard Fonts and Images.
    defaults.setValue(KSCustomFontsFolderNameKey, QStringLiteral("Assets"));
    defaults.setValue(KSCustomImagesFolderNameKey, QStringLiteral("assets"));
    ASSERT_TRUE(collect());
    EXPECT_TRUE(QFileInfo(dest() + "/Fonts/Sans.otf").isFile());
    EXPECT_TRUE(QFileInfo(dest() + "/Images/photo.tif").isFile());
    EXPECT_FALSE(QFileInfo::exists(dest() + "/Assets"));
    EXPECT_FALSE(QFileInfo::exists(dest() + "/assets"));
}

// --- The log and the instructions file ---------------------------------------------------------------

TEST_F(CollectTest, LogLinesNameEachFileWithItsKindAndSize)
{
    ASSERT_TRUE(collect());
    const QByteArray log = result.copyLog.toUtf8();
    // The three bytes are the UTF-8 form of U+221A, the check mark at the start of a success line.
    EXPECT_TRUE(log.startsWith("\xE2\x88\x9A Poster.ai; type: "));
    EXPECT_TRUE(log.contains("\xE2\x88\x9A photo.tif; type: "));
    // This is photo.tif: 300,000 bytes divided by 1024 is 292.97, and the fraction is dropped
    // rather than rounded up.
    EXPECT_TRUE(log.contains("; size: 292 KB copied successfully.\r"));
    EXPECT_TRUE(log.contains("\xE2\x88\x9A Serif.pfb; type: "));
    // One carriage return ends each of the six lines, and no line feed is used.
    EXPECT_EQ(log.count('\r'), 6);
    EXPECT_FALSE(log.contains('\n'));
    EXPECT_EQ(result.copyLog, expectedLog());

    // An item without a size text still gets its size label, which leaves two spaces in the
    // success line. The failure line has no size at all.
    CollectItem empty;
    empty.name = QStringLiteral("x.tif");
    empty.subType = QStringLiteral("TIFF Image");
    EXPECT_EQ(CollectOperation::successLine(empty), QStringLiteral("\u221A x.tif; type: TIFF Image; size:  copied successfully.\r"));
    EXPECT_EQ(CollectOperation::failureLine(empty), QStringLiteral("X Error copying x.tif; type: TIFF Image\r"));
}

// The order of the fields matters: allSections() fills them by position.
struct SectionsCase {
    bool instructions, contact, notes, log;
};

class InstructionsFile : public CollectTest, public ::testing::WithParamInterface<SectionsCase> {};

TEST_P(InstructionsFile, HoldsTheSectionsTheDefaultsChoose)
{
    const SectionsCase c = GetParam();
    defaults.setBool(kIncludeInstructionsKey, c.instructions);
    defaults.setBool(QStringLiteral("Include Contact Info"), c.contact);
    defaults.setBool(QStringLiteral("Include Notes"), c.notes);
    defaults.setBool(QStringLiteral("Include Log"), c.log);
    settings.ciContact = QStringLiteral("Ann Smith");
    // The line feed in the notes has to come out as a carriage return, the only line end the file
    // uses.
    settings.notesText = QStringLiteral("Proof first.\nThen print.");
    settings.instructionsFilename = QStringLiteral("Brief.txt");
    // The collection's own check boxes decide nothing about the file.
    settings.includeInstructions = 0;
    settings.includeNotes = 0;
    ASSERT_TRUE(collect());
    const QString file = dest() + "/Brief.txt";
    // Without instructions there is no file to read, whatever the other three switches say, so
    // eight of the sixteen cases end here.
    if (!c.instructions) {
        EXPECT_FALSE(QFileInfo::exists(file));
        EXPECT_FALSE(result.instructionsWritten);
        return;
    }
    const QByteArray bytes = kestora::test::readFile(file);
    QByteArray expected = "Kestora Printing Instructions for Service Provider\r\rDate: 03/07/2024 02:05 PM";
    if (c.contact)
        expected += "\r\r--------------\rContact Info\r--------------\r\rContact: Ann Smith\r";
    if (c.notes)
        expected += "\r\r--------------\rNotes\r--------------\r\rProof first.\rThen print.\r";
    EXPECT_TRUE(bytes.startsWith(expected)) << bytes.left(400).toStdString();
    EXPECT_FALSE(bytes.contains('\n'));
    if (c.log) {
        EXPECT_TRUE(bytes.contains("\r\r--------------\rCollection Log\r--------------\r\r"));
        // The copy log stands in the file exactly as the result carries it, between an empty line
        // and the closing rule.
        EXPECT_TRUE(bytes.contains("\r\r" + expectedLog().toUtf8() + "\r------------------------------\r"));
        EXPECT_TRUE(bytes.endsWith("\r------------------------------\r\xE2\x88\x9A OK  |  ! Warning  |  X Error"));
    } else {
        EXPECT_FALSE(bytes.contains("Collection Log"));
        EXPECT_FALSE(bytes.contains("copied successfully"));
        // Without the log the file ends with the last section chosen: the notes, else the contact,
        // else just the date line.
        EXPECT_TRUE(bytes.endsWith(c.notes ? QByteArray("Then print.\r")
                                           : c.contact ? QByteArray("Ann Smith\r") : QByteArray("02:05 PM")));
    }
    // Exactly what the instructions builder makes of the snapshot and the log.
    EXPECT_EQ(bytes, PrintingInstructions::fileBytes(PrintingInstructions::text(
                         settings, docFiles, expectedLog(), QDateTime(QDate(2024, 3, 7), QTime(14, 5)),
                         {c.contact, c.notes, c.log})));
}

std::vector<SectionsCase> allSections()
{
    std::vector<SectionsCase> cases;
    // Counts through all sixteen combinations, one bit per switch: 8 instructions, 4 contact, 2
    // notes, 1 log. For example, 10 is 8 + 2, instructions with notes only.
    for (int bits = 0; bits < 16; ++bits)
        cases.push_back({bool(bits & 8), bool(bits & 4), bool(bits & 2), bool(bits & 1)});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(EveryCombination, InstructionsFile, ::testing::ValuesIn(allSections()),
                         [](const ::testing::TestParamInfo<SectionsCase> &p) {
                             // GoogleTest needs a distinct name of letters and digits for each
                             // case. The switches spell it out: 10 becomes InstrNotes, 5 becomes
                             // NoInstrContactLog.
                             const SectionsCase &c = p.param;
                             return std::string(c.instructions ? "Instr" : "NoInstr") + (c.contact ? "Contact" : "")
                                 + (c.notes ? "Notes" : "") + (c.log ? "Log" : "");
                         });

TEST_F(CollectTest, AnInstructionsNameTakenByADocumentIsNotWritten)
{
    ASSERT_TRUE(kestora::test::writeBytes(src("Instructions.txt"), "the user's own file"));
    // Documents go to the top of the folder, which is also where the instructions file belongs, so
    // the two names meet there.
    docFiles.push_back(KSDocFile::docFileWithPath(src("Instructions.txt"), KSDocTypeDocument));
    docFiles.back()->setNeedsScan(false);
    rebuild();
    ASSERT_TRUE(collect());
    ASSERT_EQ(prompts.alerts.size(), 1u);
    EXPECT_EQ(prompts.alerts[0].title, "Unable to create instructions file");
    EXPECT_EQ(prompts.alerts[0].message, "A file with the name Instructions.txt already exists.");
    // The document was copied first and must survive: the instructions file gives way to it.
    EXPECT_EQ(kestora::test::readFile(dest() + "/Instructions.txt"), "the user's own file");
    EXPECT_FALSE(result.instructionsWritten);
}

TEST_F(CollectTest, AnUnsafeInstructionsNameStaysInsideTheFolder)
{
    // Joined to the destination as it stands, this name would lead to out/escaped.txt, one level
    // above the collection. The file is written under the default name instead.
    settings.instructionsFilename = QStringLiteral("../escaped.txt");
    ASSERT_TRUE(collect());
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("out/escaped.txt"))));
    EXPECT_TRUE(QFileInfo(dest() + "/Instructions.txt").isFile());
}

// --- Refusals and failures -----------------------------------------------------------------------------

TEST_F(CollectTest, TooLittleFreeSpaceCreatesNothing)
{
    // One byte short of the total is the closest case that must be refused; the next test takes
    // the total itself.
    freeSpace = tree.totalCollSize() - 1;
    // The refusal comes before anything is queued, so the call returns false, yet the finished
    // handler still reports Refused.
    EXPECT_FALSE(collect());
    EXPECT_EQ(result.outcome, Outcome::Refused);
    ASSERT_EQ(prompts.alerts.size(), 1u);
    EXPECT_EQ(prompts.alerts[0].title, "Not enough disk space");
    EXPECT_FALSE(QFileInfo::exists(dest()));
}

TEST_F(CollectTest, FreeSpaceEqualToTheTotalIsEnough)
{
    freeSpace = tree.totalCollSize();
    ASSERT_TRUE(collect());
    EXPECT_EQ(result.outcome, Outcome::Finished);
    EXPECT_TRUE(QFileInfo(dest()).isDir());
}

TEST_F(CollectTest, AnExistingDestinationIsLeftAlone)
{
    for (const bool isFolder : {true, false}) {
        SCOPED_TRACE(isFolder);
        // The second round has to start without the folder the first one made. Both calls are
        // needed because the destination is a folder in one round and a file in the other.
        QDir(dest()).removeRecursively();
        QFile::remove(dest());
        if (isFolder) {
            ASSERT_TRUE(QDir().mkpath(dest()));
            ASSERT_TRUE(kestora::test::writeBytes(dest() + "/Poster.ai", "older"));
        } else {
            ASSERT_TRUE(kestora::test::writeBytes(dest(), "a file"));
        }
        prompts.alerts.clear();
        // Unlike a refusal for lack of space, this collect does start and returns true; the name
        // already taken is reported through the outcome.
        ASSERT_TRUE(collect());
        EXPECT_EQ(result.outcome, Outcome::NotMade);
        ASSERT_EQ(prompts.alerts.size(), 1u);
        EXPECT_EQ(prompts.alerts[0].title, "Unable to perform collection");
        EXPECT_EQ(prompts.alerts[0].message, "A file already exists with the name \"Poster Collection\" in the location "
                                             "you specified for collection.");
        if (isFolder)
            EXPECT_EQ(layout(dest()), QStringList({"Poster.ai"}));
        else
            EXPECT_EQ(kestora::test::readFile(dest()), "a file");
        EXPECT_FALSE(sheet.isOpen());
    }
}

TEST_F(CollectTest, AFolderThatCannotBeMadeIsReported)
{
    // The folder out is still empty, so rmdir() can remove it. The destination then has no parent,
    // and the collect reports that rather than creating the parent itself.
    QDir().rmdir(path(QStringLiteral("out")));
    ASSERT_TRUE(collect());
    EXPECT_EQ(result.outcome, Outcome::NotMade);
    ASSERT_EQ(prompts.alerts.size(), 1u);
    EXPECT_EQ(prompts.alerts[0].title, "Kestora");
    EXPECT_TRUE(prompts.alerts[0].message.startsWith("File operation error: "));
    EXPECT_TRUE(prompts.alerts[0].message.endsWith(" with file: " + dest()));
    EXPECT_EQ(result.copyLog, "");
}

TEST_F(CollectTest, AFileVanishingMidCollectIsLoggedAndTheRestCopied)
{
    // The hook runs after the plan was made and just before the copy, so the file is planned as
    // present and gone when it is read.
    operation.setBeforeCopyHook([this](const CollectItem &item) {
        if (item.path.endsWith("photo.tif"))
            QFile::remove(item.path);
    });
    // Finds the position of photo.tif in the plan, so that expectedLog() can put the failure line
    // in the right place.
    int photoIndex = 0;
    for (const CollectItem &item : items()) {
        if (item.path.endsWith("photo.tif"))
            break;
        ++photoIndex;
    }
    ASSERT_TRUE(collect());
    EXPECT_EQ(result.outcome, Outcome::Finished);
    EXPECT_EQ(result.failed, 1);
    EXPECT_EQ(result.copied, 5);
    ASSERT_EQ(prompts.alerts.size(), 1u);
    EXPECT_EQ(prompts.alerts[0].title, "Kestora");
    EXPECT_TRUE(prompts.alerts[0].message.startsWith("File operation error: "));
    EXPECT_EQ(prompts.alerts[0].message.count("photo.tif"), 1) << qPrintable(prompts.alerts[0].message);
    EXPECT_TRUE(result.copyLog.contains("X Error copying photo.tif; type: "));
    EXPECT_EQ(result.missingFiles, QStringList{src("Links/photo.tif")});
    EXPECT_FALSE(result.isComplete());
    // The tree has not been rebuilt since the file vanished, so the plan behind expectedLog()
    // still lists all six items.
    EXPECT_EQ(result.copyLog, expectedLog(photoIndex));
    EXPECT_FALSE(QFileInfo::exists(dest() + "/Images/photo.tif"));
    EXPECT_TRUE(QFileInfo(dest() + "/Images/logo.eps").isFile());
    EXPECT_TRUE(QFileInfo(dest() + "/Fonts/Serif.pfb").isFile());
    EXPECT_TRUE(kestora::test::readFile(dest() + "/Instructions.txt").contains("X Error copying photo.tif"));
}

TEST_F(CollectTest, ATickedEntryWhoseFileIsGoneMakesTheCollectIncompleteAndIsNamed)
{
    ASSERT_TRUE(QFile::remove(src("Links/logo.eps")));
    rebuild(); // the tree leaves it out
    ASSERT_TRUE(collect());
    EXPECT_EQ(result.outcome, Outcome::Finished);
    // The entry was left out of the plan before copying began, so nothing failed. It is
    // missingFiles that keeps the collect from counting as complete.
    EXPECT_EQ(result.failed, 0);
    EXPECT_EQ(result.missingFiles, QStringList{src("Links/logo.eps")});
    EXPECT_FALSE(result.isComplete());

    // Unticked, it is the user's choice and the collect is whole.
    poster->children().front()->children().back()->setShouldCollect(false);
    rebuild();
    // The earlier folder has to go first, or this collect would end as NotMade.
    ASSERT_TRUE(QDir(dest()).removeRecursively());
    ASSERT_TRUE(collect());
    EXPECT_TRUE(result.missingFiles.isEmpty());
    EXPECT_TRUE(result.isComplete());

    // A document whose file is gone is named, not what it places.
    ASSERT_TRUE(QFile::remove(src("Poster.ai")));
    rebuild();
    EXPECT_EQ(CollectOperation::leftOutEntries(docFiles).size(), 1u);
    EXPECT_EQ(CollectOperation::leftOutEntries(docFiles).front().path, src("Poster.ai"));
}

TEST_F(CollectTest, ADocumentWhoseNameIsNotUtf8IsNamedAsMissingFromTheFolder)
{
    // Such a name reaches the application through Qt's file-name decoding, which turns the
    // stray byte into a replacement character: the path then names no file. The collect must
    // say that this document is not in the folder rather than report success.
    const QByteArray raw = QFile::encodeName(src("")) + QByteArray("Flyer\xFF.ai");
    // Created with open() from raw bytes because 0xFF cannot occur in UTF-8: a name passed through
    // QString would lose it and a different file would be made.
    const int fd = ::open(raw.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "%!PS", 4), 4);
    ::close(fd);
    KSDocFileRef flyer = KSDocFile::docFileWithPath(QFile::decodeName(raw), KSDocTypeDocument);
    // The test depends on this: the decoded path must name no file, although the file itself is on
    // disk.
    ASSERT_FALSE(flyer->exists());
    flyer->setNeedsScan(false);
    docFiles.push_back(flyer);
    rebuild();
    ASSERT_TRUE(collect());
    EXPECT_EQ(result.outcome, Outcome::Finished);
    EXPECT_EQ(result.missingFiles, QStringList{flyer->path()});
    EXPECT_FALSE(result.isComplete());
    EXPECT_TRUE(QFileInfo(dest() + "/Poster.ai").isFile());
}

TEST_F(CollectTest, ASubfolderThatCannotBeMadeIsReportedOnce)
{
    // Something takes the images folder's place just before the first image is copied.
    operation.setBeforeCopyHook([this](const CollectItem &item) {
        // The subfolder is made when its first file is due, so the place is still free at this
        // moment. The check for existence keeps the second image from writing the file again.
        if (item.docType == KSDocTypeImage && !QFileInfo::exists(dest() + "/Images"))
            kestora::test::writeBytes(dest() + "/Images", "in the way");
    });
    ASSERT_TRUE(collect());
    // Both images fail for the same reason, so there are two failures and two missing files but
    // one alert, which names the folder rather than an image.
    EXPECT_EQ(result.failed, 2);
    EXPECT_EQ(result.missingFiles, QStringList({src("Links/logo.eps"), src("Links/photo.tif")}));
    ASSERT_EQ(prompts.alerts.size(), 1u);
    EXPECT_TRUE(prompts.alerts[0].message.endsWith(" with file: " + dest() + "/Images"));
    EXPECT_TRUE(QFileInfo(dest() + "/Fonts/Serif.pfb").isFile());
}

TEST_F(CollectTest, NamesWithLineBreaksTakeOneLineInTheLogAndTheInstructions)
{
    // Linux allows both characters in a file name. Written raw, they would break the lines of a
    // log that ends its own with a carriage return.
    const QString odd = src("Links/two\nlines\r.tif");
    ASSERT_TRUE(kestora::test::writeBytes(odd, "tif"));
    KSDocFileRef image = KSDocFile::docFileWithPath(odd, KSDocTypeImage);
    image->setNeedsScan(false);
    poster->children().front()->addChild(image);
    rebuild();
    ASSERT_TRUE(collect());
    EXPECT_TRUE(result.isComplete());
    // The escaping is for the texts alone; the copy keeps the real name.
    EXPECT_TRUE(QFileInfo(dest() + "/Images/two\nlines\r.tif").isFile());
    EXPECT_TRUE(result.copyLog.contains("\u221A two\\nlines\\r.tif; type: ")) << qPrintable(result.copyLog);
    const QString instructions = QString::fromUtf8(kestora::test::readFile(dest() + "/Instructions.txt"));
    EXPECT_EQ(instructions.count("two\\nlines\\r.tif"), 2); // the scan log's line and the copy log's
    EXPECT_FALSE(instructions.contains("two\n") || instructions.contains("two\r"));
}

struct OutcomeCase {
    const char *label;
    Outcome outcome;
    int copied;
    QStringList missing;
    const char *title; // null: no alert
    const char *message;
};

TEST(CollectOutcome, TheAlertSaysWhatHappenedAndOffersTheLog)
{
    // The rows cover the singular and plural wording, a finished collect that turns incomplete
    // through its missing files alone, and the two outcomes that bring no alert from here.
    const OutcomeCase cases[] = {
        {"complete", Outcome::Finished, 6, {}, "The collection is complete.",
         "6 files were copied into \"Job Collection\"."},
        {"one file", Outcome::Finished, 1, {}, "The collection is complete.",
         "1 file was copied into \"Job Collection\"."},
        {"files missing", Outcome::Finished, 4, {"/a/logo.eps", "/a/Poster.ai"}, "The collection is incomplete.",
         "4 files were copied into \"Job Collection\".\nThese files are missing from the folder:\n/a/logo.eps\n/a/Poster.ai"},
        {"cancelled", Outcome::Cancelled, 2, {}, "The collection was cancelled.",
         "2 files were copied into \"Job Collection\"."},
        {"not made", Outcome::NotMade, 0, {}, nullptr, nullptr},
        {"refused", Outcome::Refused, 0, {}, nullptr, nullptr},
    };
    for (const OutcomeCase &c : cases) {
        CollectResult result;
        result.outcome = c.outcome;
        result.destination = "/out/Job Collection";
        result.copied = c.copied;
        result.missingFiles = c.missing;
        // Each case gets the same log, with carriage returns as the collect writes them. The
        // details of the alert must show it with line feeds instead.
        result.copyLog = "\u221A a.ai; type: x; size: 1 KB copied successfully.\rX Error copying b.tif; type: y\r";
        const std::optional<CollectOutcomeAlert> alert = collectOutcomeAlert(result);
        if (!c.title) {
            EXPECT_FALSE(alert) << c.label;
            continue;
        }
        ASSERT_TRUE(alert) << c.label;
        EXPECT_EQ(alert->title, c.title) << c.label;
        EXPECT_EQ(alert->message, c.message) << c.label;
        EXPECT_EQ(alert->details,
                  "\u221A a.ai; type: x; size: 1 KB copied successfully.\nX Error copying b.tif; type: y\n")
            << c.label;
    }
}

TEST_F(CollectTest, CancelKeepsWhatWasCopiedAndWritesNoInstructions)
{
    // Revealing is switched on to show that a cancelled collect still opens the folder with what
    // it has copied.
    defaults.setBool(kRevealFolderAfterCollectionKey, true);
    int seen = 0;
    operation.setBeforeCopyHook([this, &seen](const CollectItem &) {
        // The cancel takes effect between files: the second copy is finished and counted, the
        // third is not begun. Hence two copies and two log lines.
        if (++seen == 2)
            sheet.cancelCurrentEvent(); // pressed while the second file is being copied
    });
    ASSERT_TRUE(collect());
    EXPECT_EQ(result.outcome, Outcome::Cancelled);
    EXPECT_EQ(result.copied, 2);
    EXPECT_EQ(result.copyLog, expectedLog(-1, 2));
    EXPECT_FALSE(result.instructionsWritten);
    EXPECT_FALSE(QFileInfo::exists(dest() + "/Instructions.txt"));
    QStringList files;
    // The layout also lists subfolders, so they are filtered out before the files are counted.
    for (const QString &entry : layout(dest()))
        if (QFileInfo(dest() + "/" + entry).isFile())
            files << entry;
    EXPECT_EQ(files.size(), 2);
    EXPECT_EQ(prompts.revealed, QStringList({dest()}));
    EXPECT_FALSE(sheet.isOpen());
}

TEST_F(CollectTest, AFailedRevealBeeps)
{
    defaults.setBool(kRevealFolderAfterCollectionKey, true);
    // The folder itself is collected as usual; the beep is the only sign that it could not be
    // shown.
    prompts.revealAnswer = false;
    ASSERT_TRUE(collect());
    EXPECT_EQ(prompts.revealed, QStringList({dest()}));
    EXPECT_EQ(prompts.beeps, 1);
}

TEST_F(CollectTest, TheWorkerCopiesTheTreeAsItWasWhenItStarted)
{
    // Block the queue so the collect waits while the window changes the tree.
    std::atomic<bool> release{false};
    // The lambda refers to a local variable, so the test must not leave before this job has ended;
    // waitUntilIdle() below sees to that.
    queue.enqueue([&] {
        while (!release.load())
            std::this_thread::yield();
    });
    // collect() cannot be used here: it would wait for a queue that stays blocked until release is
    // set.
    finished = 0;
    ASSERT_TRUE(operation.collectToPath(request(), dest()));
    // Taken before the changes below, since the expected log is planned from the tree as it is at
    // the time of the call.
    const QString expected = expectedLog();
    // The request shares its entries with the window, so these changes would reach the worker if
    // it read them instead of what was captured at the start.
    poster->setName(QStringLiteral("Renamed.ai"));
    poster->setChildren({});
    rebuild();
    release = true;
    waitUntilIdle();
    ASSERT_EQ(finished, 1);
    EXPECT_EQ(result.copied, 6);
    EXPECT_EQ(result.copyLog, expected);
    EXPECT_TRUE(kestora::test::readFile(dest() + "/Instructions.txt").contains("Poster.ai"));
}

// --- Starting -------------------------------------------------------------------------------------------

TEST_F(CollectTest, ConfirmationAndPanelCanEndTheCollect)
{
    // One way into a collect: the document's status and tick, the user's answer, then whether a
    // question is expected and whether a folder comes of it.
    struct Case {
        int32_t level;
        bool ticked;
        bool answer;
        bool asks;
        bool collects;
    };
    // A document whose status is in order is collected without a question. The three other states
    // of a ticked document ask first, and No ends the collect. The last row has an error but is
    // unticked, so nothing is asked and the unused answer of No stops nothing.
    const Case cases[] = {
        {KSStatusLevelOK, true, true, false, true},
        {KSStatusLevelNeedsScan, true, false, true, false},
        {KSStatusLevelNeedsScan, true, true, true, true},
        {KSStatusLevelCannotParse, true, false, true, false},
        {KSStatusLevelErroredChildren, true, false, true, false},
        {KSStatusLevelError, false, false, false, true},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(n);
        KSDocFileRef doc = KSDocFile::docFileWithPath(src("Poster.ai"), KSDocTypeDocument);
        doc->setShouldCollect(c.ticked);
        doc->setStatusLevel(c.level);
        EXPECT_EQ(CollectOperation::hasErrors({doc}), c.asks);
        CollectOperation::Request r = request();
        // Only the documents are replaced; collFiles still comes from the fixture's tree, so a
        // collect that goes ahead has files to copy.
        r.docFiles = {doc};
        prompts.confirmations.clear();
        prompts.panel.clear();
        prompts.confirmAnswer = c.answer;
        // Each case gets a destination of its own, out/c0 to out/c5, because a folder left by an
        // earlier case would end the next one as NotMade.
        prompts.destination = path(QStringLiteral("out/c%1").arg(n++));
        finished = 0;
        operation.collectFiles(r);
        waitUntilIdle();
        EXPECT_EQ(finished, 1);
        EXPECT_EQ(prompts.confirmations.size(), c.asks ? 1 : 0);
        EXPECT_EQ(QFileInfo(prompts.destination).isDir(), c.collects);
        if (c.collects) {
            // With a single document the names come from it, Poster.ai without its extension, and
            // not from the window title Untitled.
            EXPECT_EQ(prompts.panel, QStringList({"Collect", "Poster", "Poster Collection"}));
        }
    }
    // A cancelled panel collects nothing.
    prompts.destination.clear();
    finished = 0;
    operation.collectFiles(request());
    // Checked without waiting: a cancelled panel ends the collect inside the call, before anything
    // reaches the queue.
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(result.outcome, Outcome::Refused);
}

TEST(CollectNames, SeveralDocumentsTakeTheWindowTitle)
{
    // These files do not exist and need not, since the names are worked out from the entries
    // alone: Brochure.ai gives Brochure Collection, while two documents fall back to the title.
    KSDocFileRef a = KSDocFile::docFileWithPath(QStringLiteral("/nowhere/Brochure.ai"), KSDocTypeDocument);
    KSDocFileRef b = KSDocFile::docFileWithPath(QStringLiteral("/nowhere/Flyer.ai"), KSDocTypeDocument);
    EXPECT_EQ(CollectOperation::proposedFolderName({a}, "Spring"), "Brochure Collection");
    EXPECT_EQ(CollectOperation::proposedFolderName({a, b}, "Spring"), "Spring Collection");
    EXPECT_EQ(CollectOperation::baseName({a, b}, "Spring"), "Spring");
}

} // namespace

// Collecting from the window's command: the save panel and alerts answered through the
// document's prompts, the copy run on the document's worker into a temporary folder.

#include "tests/document/road/RoadFixture.h"

#include "document/StatusSheet.h"

#include "platform/core/NotificationCenter.h"
#include "platform/ui/DocumentController.h"

#include <QProcess>
#include <QThread>
#include <QPushButton>

using namespace kestora::test;
using namespace kestora::test::road;

namespace {

// Tests trigger the command and then call drain() before reading lastCollectResult() or the
// recorded prompts, because the copy runs on the document's worker and its outcome is not there
// when trigger() returns.
class RoadCollectTest : public RoadTest {
protected:
    // A scanned window of the job, ready to collect.
    bool scannedJob()
    {
        // False here makes the calling test skip.
        if (!makeJob())
            return false;
        openWindow();
        document->addDocumentsFromPathsInArray({posterPath, flyerPath});
        trigger(QStringLiteral("scanAll"));
        // Waits for the scan, so that the images and fonts it finds are in the tree before a test
        // collects.
        return drain();
    }
};

TEST_F(RoadCollectTest, CollectCopiesTheTreeIntoTheChosenFolderAndRevealsIt)
{
    if (!scannedJob())
        GTEST_SKIP() << "fixture fonts are not installed";
    // Both settings are fixed here because the reveal and the instructions file are checked below.
    defaults().setBool(QStringLiteral("Reveal Folder After Collection"), true);
    defaults().setBool(QStringLiteral("Include Instructions"), true);
    // Makes just the parent. The destination itself must not exist yet, since a folder already
    // there ends the collect as NotMade.
    QDir().mkpath(path(QStringLiteral("out")));
    roadPrompts->destination = path(QStringLiteral("out/Job Collection"));
    ASSERT_TRUE(enabled(QStringLiteral("collect")));
    trigger(QStringLiteral("collect"));
    ASSERT_TRUE(drain());

    // Stops the test here if no panel was recorded, as the next lines index the first one.
    ASSERT_EQ(roadPrompts->panels.size(), 1u);
    EXPECT_TRUE(roadPrompts->panels[0].hadWindow);
    EXPECT_EQ(roadPrompts->panels[0].prompt, QStringLiteral("Collect"));
    // Two documents: the window's title names the folder.
    EXPECT_EQ(roadPrompts->panels[0].proposedName, document->displayName() + QStringLiteral(" Collection"));

    ASSERT_TRUE(document->lastCollectResult().has_value());
    const CollectResult &result = *document->lastCollectResult();
    EXPECT_EQ(result.outcome, CollectResult::Outcome::Finished);
    EXPECT_EQ(result.failed, 0);
    // Expected count taken from the tree: every child of the three groups is copied once.
    EXPECT_EQ(result.copied, int(group(QStringLiteral("Documents"))->children().size()
                                 + group(QStringLiteral("Images"))->children().size()
                                 + group(QStringLiteral("Fonts"))->children().size()));
    EXPECT_TRUE(result.instructionsWritten);
    EXPECT_EQ(roadPrompts->revealed, QStringList{roadPrompts->destination});

    // Documents at the top, images and fonts each in a folder of their own, bytes unchanged.
    const QString out = roadPrompts->destination;
    const QStringList files = filesBelow(out);
    // Gives the path relative to the collected folder, or an empty string if no file has that
    // name.
    const auto find = [&](const QString &name) {
        for (const QString &f : files)
            if (QFileInfo(f).fileName() == name)
                return f;
        return QString();
    };
    EXPECT_EQ(find(QStringLiteral("Poster.ai")), QStringLiteral("Poster.ai")) << qPrintable(files.join(','));
    EXPECT_EQ(find(QStringLiteral("Flyer.ai")), QStringLiteral("Flyer.ai"));
    const QString art = find(QStringLiteral("art.eps"));
    const QString photo = find(QStringLiteral("photo.tif"));
    const QString dejaVu = find(QStringLiteral("DejaVuSans.ttf"));
    const QString nimbus = find(QStringLiteral("NimbusSans-Bold.t1"));
    // A slash in the relative path means the file lies in a subfolder. A file that was not found
    // gives an empty string and fails here too.
    for (const QString &f : {art, photo, dejaVu, nimbus})
        EXPECT_TRUE(f.contains(u'/')) << qPrintable(files.join(','));
    // Compares the folders with one another, not with fixed names: images together, fonts
    // together, and the two apart.
    EXPECT_EQ(QFileInfo(art).path(), QFileInfo(photo).path());
    EXPECT_EQ(QFileInfo(dejaVu).path(), QFileInfo(nimbus).path());
    EXPECT_NE(QFileInfo(art).path(), QFileInfo(dejaVu).path());
    EXPECT_EQ(bytesOf(out + u'/' + photo), bytesOf(photoPath));
    EXPECT_EQ(bytesOf(out + u'/' + QStringLiteral("Poster.ai")), bytesOf(posterPath));
    EXPECT_EQ(bytesOf(out + u'/' + dejaVu), bytesOf(fonts::dejaVu(QStringLiteral("DejaVuSans"))));
    // Besides the copies only the instructions file.
    EXPECT_EQ(files.size(), 7) << qPrintable(files.join(','));
    // Opens all rows so that the picture shows the whole tree.
    document->docOutlineView()->expandAll();
    snapshot(QStringLiteral("4-window-after-collect"));
    // Runs just when a screenshot folder is set, and keeps a listing beside the picture. No check
    // depends on it.
    if (!screenshotFolder().isEmpty()) {
        QProcess ls;
        ls.setStandardOutputFile(QDir(screenshotFolder()).filePath(QStringLiteral("4-collected-folder.txt")));
        ls.start(QStringLiteral("ls"), {QStringLiteral("-lR"), out});
        ls.waitForFinished();
    }

    // The copy ran under the status sheet, which is closed again.
    auto *sheet = document->window()->findChild<StatusSheet *>();
    // The sheet remains a child of the window after closing, so it can still be found and its last
    // title read.
    ASSERT_NE(sheet, nullptr);
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_TRUE(sheet->shownTitle().startsWith(QStringLiteral("Copying: "))) << qPrintable(sheet->shownTitle());

    // Then the window says how it ended, with the copy log to unfold.
    ASSERT_EQ(roadPrompts->detailedAlerts.size(), 1u);
    EXPECT_TRUE(roadPrompts->detailedAlerts[0].alert.hadWindow);
    EXPECT_EQ(roadPrompts->detailedAlerts[0].alert.title, QStringLiteral("The collection is complete."));
    // The log separates its lines with carriage returns, the alert with newlines. The text is
    // copied first because replace() changes the string in place and the result is const.
    EXPECT_EQ(roadPrompts->detailedAlerts[0].details, QString(result.copyLog).replace(u'\r', u'\n'));
}

TEST_F(RoadCollectTest, AFileMissingFromTheFolderIsNamedInTheWindow)
{
    if (!scannedJob())
        GTEST_SKIP() << "fixture fonts are not installed";
    defaults().setBool(QStringLiteral("Reveal Folder After Collection"), false);
    // Removed after the scan, so the tree still lists the photo although the file is gone; the
    // update that follows lets the document take note.
    ASSERT_TRUE(QFile::remove(photoPath));
    document->updateCollectionFiles();
    QDir().mkpath(path(QStringLiteral("out")));
    roadPrompts->destination = path(QStringLiteral("out/Job Collection"));
    // The missing photo raises a question before the panel. No answer is set here, so the test
    // relies on the prompts' default letting the collect go on.
    trigger(QStringLiteral("collect"));
    ASSERT_TRUE(drain());

    ASSERT_TRUE(document->lastCollectResult().has_value());
    EXPECT_FALSE(document->lastCollectResult()->isComplete());
    ASSERT_EQ(roadPrompts->detailedAlerts.size(), 1u);
    EXPECT_EQ(roadPrompts->detailedAlerts[0].alert.title, QStringLiteral("The collection is incomplete."));
    // The full path must be named, so the user can tell which file is absent.
    EXPECT_TRUE(roadPrompts->detailedAlerts[0].alert.message.contains(photoPath))
        << qPrintable(roadPrompts->detailedAlerts[0].alert.message);
}

TEST_F(RoadCollectTest, TheCollectButtonRunsTheSameCommandAndAnExistingFolderIsLeftAlone)
{
    if (!scannedJob())
        GTEST_SKIP() << "fixture fonts are not installed";
    defaults().setBool(QStringLiteral("Reveal Folder After Collection"), false);
    const QString existing = path(QStringLiteral("Taken"));
    QDir().mkpath(existing);
    // A witness file: the folder must end up with this one file and its bytes unchanged.
    ASSERT_TRUE(writeFile(existing + QStringLiteral("/keep.txt"), QByteArrayLiteral("mine")));
    roadPrompts->destination = existing;
    // Checked first because click() does nothing on a disabled button.
    ASSERT_TRUE(document->collectButton()->isEnabled());
    document->collectButton()->click();
    ASSERT_TRUE(drain());

    ASSERT_TRUE(document->lastCollectResult().has_value());
    // The panel's choice was accepted, but the folder was already there, so the collect ends
    // without making one.
    EXPECT_EQ(document->lastCollectResult()->outcome, CollectResult::Outcome::NotMade);
    EXPECT_EQ(filesBelow(existing), QStringList{QStringLiteral("keep.txt")});
    EXPECT_EQ(bytesOf(existing + QStringLiteral("/keep.txt")), QByteArrayLiteral("mine"));
    EXPECT_TRUE(roadPrompts->revealed.isEmpty());
}

TEST_F(RoadCollectTest, NoCollectStartsWhileAScanIsUnderWay)
{
    if (!scannedJob())
        GTEST_SKIP() << "fixture fonts are not installed";
    // Set although no panel should open, so a collect that did start would leave a folder to be
    // noticed at the end.
    roadPrompts->destination = path(QStringLiteral("Early"));
    // A run that holds the document's worker until released, as a long scan does.
    auto release = std::make_shared<std::atomic<bool>>(false);
    runQueue().enqueue([release] {
        while (!release->load())
            QThread::msleep(2);
    });
    EXPECT_FALSE(enabled(QStringLiteral("collect")));
    document->collectButton()->click();
    EXPECT_TRUE(roadPrompts->panels.empty()) << "the tree may still change: no panel";
    // The click is answered with one beep in place of a panel.
    EXPECT_EQ(roadPrompts->beeps, 1);
    // Must come before drain(), which would otherwise wait for a run that never ends.
    release->store(true);
    ASSERT_TRUE(drain());
    EXPECT_TRUE(enabled(QStringLiteral("collect")));
    // The refused click was not kept for later: nothing is collected once the worker is free.
    EXPECT_FALSE(QFileInfo::exists(roadPrompts->destination));
}

TEST_F(RoadCollectTest, ACancelledPanelOrAnAnsweredNoCollectsNothing)
{
    if (!scannedJob())
        GTEST_SKIP() << "fixture fonts are not installed";
    const QString target = path(QStringLiteral("Never"));

    // The save panel cancelled.
    roadPrompts->destination.clear();
    trigger(QStringLiteral("collect"));
    ASSERT_TRUE(drain());
    ASSERT_TRUE(document->lastCollectResult().has_value());
    EXPECT_EQ(document->lastCollectResult()->outcome, CollectResult::Outcome::Refused);

    // A document with a problem asks first; No ends the collect before the panel.
    ASSERT_TRUE(QFile::remove(photoPath));
    document->updateCollectionFiles();
    roadPrompts->destination = target;
    roadPrompts->confirmAnswer = false;
    // The cancelled panel above is already recorded, so the check below compares with this count
    // and not with zero.
    const size_t panelsBefore = roadPrompts->panels.size();
    trigger(QStringLiteral("collect"));
    ASSERT_TRUE(drain());
    ASSERT_FALSE(roadPrompts->confirms.empty());
    // Matches up to the opening quote, since what follows it depends on the document.
    EXPECT_TRUE(roadPrompts->confirms.back().title.startsWith(
        QStringLiteral("One or more potential errors have been detected for \"")));
    EXPECT_TRUE(roadPrompts->confirms.back().hadWindow);
    EXPECT_EQ(roadPrompts->panels.size(), panelsBefore);
    EXPECT_EQ(document->lastCollectResult()->outcome, CollectResult::Outcome::Refused);
    EXPECT_FALSE(QFileInfo::exists(target));
}

} // namespace

namespace {

// Uses the base fixture with one plain file, so no fonts are needed and nothing is skipped. The
// run is held, the file is made newer, the application is activated twice, and the entry is looked
// at before and after the release.
TEST_F(RoadTest, TheActivationCheckWaitsForTheRunningScanAndRunsOnce)
{
    MyDocument &doc = openWindow();
    const QString file = makeFile(QStringLiteral("Poster.ai"));
    doc.addDocumentsFromPathsInArray({file});
    const KSDocFileRef poster = doc.docFiles().at(0);
    // Clears the flag, so that finding it set at the end can be put down to the activation check.
    poster->setNeedsScan(false);
    poster->updateStatusLevel();

    auto release = std::make_shared<std::atomic<bool>>(false);
    runQueue().enqueue([release] {
        while (!release->load())
            QThread::msleep(2);
    });
    // The file was saved again while the run holds the document.
    {
        // Moves the modification time two minutes ahead, which marks the file as changed without
        // waiting for the clock. ReadWrite opens it without emptying it, and the block closes it
        // before the activation.
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(f.fileTime(QFileDevice::FileModificationTime).addSecs(120),
                                  QFileDevice::FileModificationTime));
    }
    // Posts the notification directly, so the test does not depend on real window focus.
    const auto activate = [] {
        kestora::platform::NotificationCenter::defaultCenter().post(
            QString::fromLatin1(kestora::platform::kApplicationDidBecomeActiveNotification));
    };
    activate();
    activate();
    // Both activations have been delivered, yet the entry must stay untouched while the worker is
    // held.
    EXPECT_FALSE(poster->needsScan()) << "checked only once the run has ended";
    release->store(true);
    // Lets the held run finish and the postponed check follow it; the newer file time then marks
    // the poster for scanning.
    ASSERT_TRUE(drain());
    EXPECT_TRUE(poster->needsScan());
}

} // namespace

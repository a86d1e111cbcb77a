// Re-pointing a located image: the different-name question, regular files only, the offer to
// search the new folder and what that search takes, and the window refreshes.

#include "document/MissingImageLocator.h"

#include "model/KSDocFileConstants.h"
#include "tests/support/TestSupport.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace kestora::test;

namespace {

// Stands in for the document window. Refresh calls just bump counters, and the two prompts record
// that they ran and return a preset answer, so a test can steer the locator's choices and then
// check what it asked and refreshed.
class FakeHost : public MissingImageLocator::Host {
public:
    KSDocFileList docFiles() const override { return documents; }
    KSDocFileRef currDocFile() const override { return current; }
    void updateDrawer() override { ++drawerUpdates; }
    void updateUI() override { ++uiUpdates; }
    void updateCollectionFiles() override { ++collectionUpdates; }
    bool confirm(const QString &title, const QString &message, const QString &yes, const QString &no) override
    {
        questions.append({title, message, yes, no});
        return confirmAnswer;
    }
    MissingImageLocator::FolderSearchAnswer runLocatePanel() override
    {
        ++panelRuns;
        return panelAnswer;
    }

    // Handed out by docFiles(), and so the place where the locator finds other missing images.
    // addDocument() fills it.
    KSDocFileList documents;
    KSDocFileRef current;
    int drawerUpdates = 0;
    int uiUpdates = 0;
    int collectionUpdates = 0;
    QList<QStringList> questions;
    // Yes unless a test says otherwise.
    bool confirmAnswer = true;
    int panelRuns = 0;
    // In the search test below, a first value of 1 runs the search while 0 and -1 leave the other
    // images alone. The second value, when true, keeps the search to images from the located
    // image's old folder.
    MissingImageLocator::FolderSearchAnswer panelAnswer;
};

class MissingImageLocatorTest : public TempDirTest {
protected:
    QString makeFile(const QString &relative)
    {
        const QString p = path(relative);
        // Builds the parent folders first, so that a nested name such as new/logo.tif works in an
        // empty temporary folder.
        QDir().mkpath(QFileInfo(p).path());
        EXPECT_TRUE(writeFile(p, "data"));
        return p;
    }
    // A document holding missing images at the given places (relative to the temporary folder).
    KSDocFileList addDocument(const QString &documentName, const QStringList &imagePaths)
    {
        const KSDocFileRef document = KSDocFile::docFileWithPath(makeFile(documentName), KSDocTypeDocument);
        KSDocFileList images;
        for (const QString &image : imagePaths) {
            // No file is written for an image, and that is what makes it missing. The result keeps
            // the order of imagePaths, so tests can pick images by index.
            images.push_back(KSDocFile::docFileWithPath(path(image), KSDocTypeImage));
            document->addChild(images.back());
        }
        host.documents.push_back(document);
        return images;
    }
    // Has to stay above the locator: members are built in order of declaration, and the locator is
    // given this host when it is constructed.
    FakeHost host;
    MissingImageLocator locator{host};
};

} // namespace

TEST_F(MissingImageLocatorTest, AnotherNameIsTakenOnlyAfterYes)
{
    const KSDocFileRef logo = addDocument("a.ai", {"old/logo.tif"})[0];
    // Differs from logo.tif in both case and extension, which is enough to bring up the question.
    const QString found = makeFile("new/LOGO.tiff");
    struct Case {
        bool answer;
        MissingImageLocator::Outcome outcome;
        QString pathAfter;
    } cases[] = {
        {false, MissingImageLocator::Outcome::Declined, path("old/logo.tif")},
        {true, MissingImageLocator::Outcome::Set, found},
    };
    // No comes first on purpose: it leaves the image at its old path, so the Yes case still starts
    // from a missing image.
    for (const Case &c : cases) {
        host.confirmAnswer = c.answer;
        host.questions.clear();
        host.uiUpdates = 0;
        EXPECT_EQ(locator.setNewPath(found, logo), c.outcome);
        EXPECT_EQ(logo->path(), c.pathAfter);
        EXPECT_EQ(logo->exists(), c.answer);
        ASSERT_EQ(host.questions.size(), 1);
        EXPECT_EQ(host.questions[0],
                  (QStringList{"The file you've specified has a different name than the original. Do you wish to "
                               "continue?",
                               "This could mean you have selected the incorrect file or Kestora has simply "
                               "interpereted the name incorrectly. This cannot be undone.",
                               "Yes", "No"}));
        EXPECT_EQ(host.uiUpdates, c.answer ? 1 : 0) << "after No nothing is refreshed";
    }
}

TEST_F(MissingImageLocatorTest, SameNameIsTakenWithoutAskingAndRefreshesTheCurrentEntry)
{
    const KSDocFileRef logo = addDocument("a.ai", {"old/logo.tif"})[0];
    // Makes the located image the current entry, so a drawer refresh is expected besides the other
    // two.
    host.current = logo;
    EXPECT_EQ(locator.setNewPath(makeFile("new/logo.tif"), logo), MissingImageLocator::Outcome::Set);
    EXPECT_TRUE(host.questions.isEmpty());
    EXPECT_TRUE(logo->exists());
    EXPECT_NE(logo->statusLevel(), 33) << "no longer shown as missing";
    EXPECT_EQ(host.drawerUpdates, 1);
    EXPECT_EQ(host.uiUpdates, 1);
    EXPECT_EQ(host.collectionUpdates, 1);
}

TEST_F(MissingImageLocatorTest, OnlyARegularFileIsTaken)
{
    const KSDocFileRef logo = addDocument("a.ai", {"old/logo.tif"})[0];
    // A folder with exactly the image's name: the path exists and the name matches, so it can be
    // turned away only for not being a regular file.
    QDir().mkpath(path("new/logo.tif"));
    for (const QString &chosen : {path("new/logo.tif"), path("gone/logo.tif"), QString()}) {
        EXPECT_EQ(locator.setNewPath(chosen, logo), MissingImageLocator::Outcome::Refused) << chosen.toStdString();
        EXPECT_EQ(logo->path(), path("old/logo.tif"));
    }
    // The file is good this time, but there is no image to point at it.
    EXPECT_EQ(locator.setNewPath(makeFile("x/logo.tif"), nullptr), MissingImageLocator::Outcome::Refused);
    // Refusal comes before the name question and before any refresh.
    EXPECT_TRUE(host.questions.isEmpty());
    EXPECT_EQ(host.uiUpdates, 0);
}

TEST_F(MissingImageLocatorTest, TheNewFolderIsSearchedAsThePanelAnswers)
{
    // With {1, true} old/b.tif is re-linked to new/b.tif and elsewhere/c.tif stays missing; with
    // {1, false} both are found.
    struct Case {
        MissingImageLocator::FolderSearchAnswer answer;
        bool siblingFound;  // same old folder as the located image
        bool strangerFound; // another old folder, another document
    } cases[] = {
        {{1, true}, true, false},
        {{1, false}, true, true},
        {{0, false}, false, false},
        {{-1, false}, false, false},
    };
    for (const Case &c : cases) {
        // Earlier rows may have re-linked b.tif and c.tif, so every row starts again with newly
        // added documents.
        host.documents.clear();
        const KSDocFileList first = addDocument("a.ai", {"old/logo.tif", "old/b.tif"});
        const KSDocFileRef stranger = addDocument("b.ai", {"elsewhere/c.tif"})[0];
        const QString found = makeFile("new/logo.tif");
        makeFile("new/b.tif");
        makeFile("new/c.tif");
        host.panelRuns = 0;
        host.panelAnswer = c.answer;
        // The outcome is Set in all four rows: turning down the search does not undo the located
        // image itself.
        EXPECT_EQ(locator.setNewPath(found, first[0]), MissingImageLocator::Outcome::Set);
        EXPECT_EQ(host.panelRuns, 1);
        EXPECT_EQ(first[1]->exists(), c.siblingFound);
        EXPECT_EQ(stranger->exists(), c.strangerFound);
        EXPECT_EQ(first[1]->path(), c.siblingFound ? path("new/b.tif") : path("old/b.tif"));
    }
}

TEST_F(MissingImageLocatorTest, NoPanelWhenTheFolderHoldsNoneOfTheOthers)
{
    const KSDocFileList images = addDocument("a.ai", {"old/logo.tif", "old/b.tif", "old/c.tif"});
    // A file is there, but it bears the name of neither remaining image, and c.tif has no
    // counterpart at all.
    makeFile("new/other.tif");
    QDir().mkpath(path("new/b.tif")); // a folder of the name would re-link nothing
    EXPECT_EQ(locator.setNewPath(makeFile("new/logo.tif"), images[0]), MissingImageLocator::Outcome::Set);
    EXPECT_EQ(host.panelRuns, 0);
    EXPECT_FALSE(images[1]->exists());
}

TEST_F(MissingImageLocatorTest, SelectionListsAnImageWithItsDocumentTwice)
{
    const KSDocFileList images = addDocument("a.ai", {"old/logo.tif", "old/b.tif"});
    const KSDocFileRef document = host.documents[0];
    // The selected image is listed first, then the document adds its own two in order: b.tif,
    // logo.tif, b.tif. Duplicates are kept.
    const KSDocFileList listed = MissingImageLocator::missingImagesOfSelection({images[1], document});
    EXPECT_EQ(listed, (KSDocFileList{images[1], images[0], images[1]}));
    // A null entry in the selection is passed over.
    EXPECT_TRUE(MissingImageLocator::missingImagesOfSelection({KSDocFileRef()}).empty());
    // Going through the host's documents instead of a selection lists each image once.
    EXPECT_EQ(locator.allMissingImages(), (KSDocFileList{images[0], images[1]}));
}

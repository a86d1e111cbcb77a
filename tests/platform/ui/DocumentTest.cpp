/*
 * Follows single documents through naming, change counting, closing, saving and reverting. Each
 * test opens or creates a document through the fixture, queues the answers the user would give and
 * calls the document. It then checks the file on disk, the edited state and the alerts. Setting
 * the contents does not mark a document edited, so tests call updateChangeCount where that
 * matters. Failures are expected to leave both the old file and the unsaved changes in place.
 */
#include "tests/platform/ui/ControllerFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMainWindow>

#include <csignal>
#include <ostream>
#include <sys/resource.h>

using namespace kestora;
using kestora::test::TextDocument;
using platform::Document;
using Answer = platform::DocumentPrompts::SaveAnswer;

namespace {

class DocumentTest : public test::ControllerTest {};

TEST_F(DocumentTest, UntitledDocumentsAreNumberedFromTheLowestFreeNumber)
{
    TextDocument *first = untitled();
    TextDocument *second = untitled();
    TextDocument *third = untitled();
    EXPECT_EQ(first->displayName(), QStringLiteral("Untitled"));
    EXPECT_EQ(second->displayName(), QStringLiteral("Untitled 2"));
    EXPECT_EQ(third->displayName(), QStringLiteral("Untitled 3"));

    // Frees number 2 while 3 stays in use, so the next document fills the gap instead of becoming
    // "Untitled 4".
    ASSERT_TRUE(second->close());
    EXPECT_EQ(untitled()->displayName(), QStringLiteral("Untitled 2"));
    // A name, once given, stays while others come and go.
    EXPECT_EQ(third->displayName(), QStringLiteral("Untitled 3"));

    // Saving gives the document its file's name and frees its number.
    prompts->savePaths.push_back(path(QStringLiteral("first")));
    ASSERT_TRUE(first->saveAs());
    EXPECT_EQ(first->displayName(), QStringLiteral("first.kestora"));
    // The first document now goes by its file name, so the plain "Untitled" can be given out
    // again.
    EXPECT_EQ(untitled()->displayName(), QStringLiteral("Untitled"));
}

TEST_F(DocumentTest, ChangeCountDecidesTheEditedStateAndTheWindowMarker)
{
    TextDocument *document = untitled();
    QMainWindow *window = document->window();
    ASSERT_NE(window, nullptr);
    // Qt replaces [*] with its modified marker on display, while windowTitle() returns the text
    // with the placeholder.
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Untitled[*]"));
    EXPECT_FALSE(window->isWindowModified());

    int signals_ = 0;
    QObject::connect(document, &Document::editedChanged, [&](bool) { ++signals_; });

    // The count goes 1, 2, 1, 0, -1 and is then cleared. Any value other than zero means edited.
    document->updateChangeCount(Document::Change::Done);
    document->updateChangeCount(Document::Change::Done);
    document->updateChangeCount(Document::Change::Undone);
    EXPECT_TRUE(document->isDocumentEdited());
    EXPECT_TRUE(window->isWindowModified());
    document->updateChangeCount(Document::Change::Undone);
    EXPECT_FALSE(document->isDocumentEdited());
    EXPECT_FALSE(window->isWindowModified());
    // Undoing past the saved state changes the document again.
    document->updateChangeCount(Document::Change::Undone);
    EXPECT_TRUE(document->isDocumentEdited());
    document->updateChangeCount(Document::Change::Cleared);
    EXPECT_FALSE(document->isDocumentEdited());
    // The signal is sent when the state changes, not at each step: edited at 1, clean at 0, edited
    // at -1, clean after Cleared.
    EXPECT_EQ(signals_, 4);
}

// One row of the close table: the state of the document, what the user answers, and what must be
// left afterwards.
struct CloseCase {
    const char *name;
    bool edited;
    // True opens the document from a file; false starts an untitled one, whose Save needs the save
    // panel.
    bool titled;
    std::vector<Answer> answers;
    // False leaves the panel without a path, which stands for the user cancelling it.
    bool savePanelChoosesPath;
    bool writeFails;
    bool expectAsked;
    bool expectClosed;
    QByteArray expectFile;  // contents of the document's file afterwards ("" when it has none)
    int expectAlerts;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// CloseCase. Failures then show the name of the row instead of its raw bytes.
void PrintTo(const CloseCase &c, std::ostream *os)
{
    *os << c.name;
}

class CloseQuestion : public test::ControllerTest, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(CloseQuestion, ClosesOnlyWhenChangesAreSavedOrDropped)
{
    const CloseCase &c = GetParam();
    // Created for the untitled rows too, but opened only by the titled ones.
    const QString file = makeFile(QStringLiteral("doc.kestora"), "old");
    TextDocument *document = c.titled ? open(file) : untitled();
    ASSERT_NE(document, nullptr);
    // Differs from the file in every row, so "old" on disk proves that nothing was written and
    // "new" that the save took place.
    document->contents = "new";
    document->failWriting = c.writeFails;
    if (c.edited)
        document->updateChangeCount(Document::Change::Done);
    for (Answer answer : c.answers)
        prompts->saveAnswers.push_back(answer);
    if (c.savePanelChoosesPath)
        prompts->savePaths.push_back(path(QStringLiteral("saved.kestora")));

    const bool closed = document->close();

    EXPECT_EQ(closed, c.expectClosed);
    EXPECT_EQ(prompts->saveQuestionsAsked.size(), c.expectAsked ? 1 : 0);
    EXPECT_EQ(static_cast<int>(prompts->alerts.size()), c.expectAlerts);
    EXPECT_EQ(controller.documents().size(), c.expectClosed ? 0u : 1u);
    // The document is looked at only if it stayed open, since a closed one may already be gone.
    if (!c.expectClosed) {
        EXPECT_TRUE(document->isDocumentEdited());
        EXPECT_TRUE(document->window()->isVisible());
    }
    // In the row with the cancelled panel this file was never created, and reading it gives the
    // expected empty contents.
    const QString written = c.titled ? file : path(QStringLiteral("saved.kestora"));
    EXPECT_EQ(test::readFile(written), c.expectFile);
}

// In SaveFails, for example, the question is asked and answered with Save, the write fails, one
// alert appears, and the document stays open with "old" on disk. The row names become part of the
// test names, so they must be unique and made of letters and digits only.
INSTANTIATE_TEST_SUITE_P(
    Cases, CloseQuestion,
    ::testing::Values(
        CloseCase{"Unedited", false, true, {}, false, false, false, true, "old", 0},
        CloseCase{"DontSave", true, true, {Answer::DontSave}, false, false, true, true, "old", 0},
        CloseCase{"Cancel", true, true, {Answer::Cancel}, false, false, true, false, "old", 0},
        CloseCase{"Save", true, true, {Answer::Save}, false, false, true, true, "new", 0},
        CloseCase{"SaveFails", true, true, {Answer::Save}, false, true, true, false, "old", 1},
        CloseCase{"UntitledSaveAs", true, false, {Answer::Save}, true, false, true, true, "new", 0},
        CloseCase{"UntitledPanelCancelled", true, false, {Answer::Save}, false, false, true, false, "", 0}),
    [](const ::testing::TestParamInfo<CloseCase> &param) { return std::string(param.param.name); });

TEST_F(DocumentTest, TheWindowsCloseBoxAsksTheSameQuestion)
{
    TextDocument *document = untitled();
    document->updateChangeCount(Document::Change::Done);
    QMainWindow *window = document->window();

    prompts->saveAnswers = {Answer::Cancel};
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(controller.documents().size(), 1u);

    prompts->saveAnswers = {Answer::DontSave};
    EXPECT_TRUE(window->close());
    // The window is still read here, so closing must not delete it on the spot.
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(controller.documents().empty());
    // The cancelled attempt leaves nothing behind, so the second one asks again.
    EXPECT_EQ(prompts->saveQuestionsAsked, (QStringList{QStringLiteral("Untitled"), QStringLiteral("Untitled")}));
}

// Save writes beside the file and renames, so a failure leaves the old file whole and no
// temporary file behind.
class AtomicSave : public test::ControllerTest {
protected:
    // Hidden files are listed too, so a leftover temporary file with a leading dot would show up.
    // The fixture's defaults.conf lies in the same folder and is therefore part of the expected
    // lists.
    QStringList folderEntries() const { return QDir(root()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot); }
};

TEST_F(AtomicSave, ReplacesTheFileWhole)
{
    const QString file = makeFile(QStringLiteral("doc.kestora"), "old contents");
    TextDocument *document = open(file);
    ASSERT_NE(document, nullptr);
    document->contents = "new contents";
    document->updateChangeCount(Document::Change::Done);
    ASSERT_TRUE(document->save());
    EXPECT_EQ(test::readFile(file), QByteArray("new contents"));
    EXPECT_FALSE(document->isDocumentEdited());
    EXPECT_EQ(folderEntries(), (QStringList{QStringLiteral("defaults.conf"), QStringLiteral("doc.kestora")}));
}

TEST_F(AtomicSave, KeepsTheOldFileWhenTheDocumentCannotBeWritten)
{
    const QString file = makeFile(QStringLiteral("doc.kestora"), "old contents");
    TextDocument *document = open(file);
    // Makes the document itself report an error, so the failure comes from producing the contents
    // and not from the disk.
    document->failWriting = true;
    document->updateChangeCount(Document::Change::Done);
    EXPECT_FALSE(document->save());
    EXPECT_EQ(test::readFile(file), QByteArray("old contents"));
    EXPECT_TRUE(document->isDocumentEdited());
    ASSERT_EQ(prompts->alerts.size(), 1u);
    // The name appears twice because the document is saved under the name it already has.
    EXPECT_EQ(prompts->alerts[0].title, QStringLiteral("The document “doc.kestora” could not be saved as “doc.kestora”."));
    EXPECT_EQ(prompts->alerts[0].message, QStringLiteral("no room"));
}

TEST_F(AtomicSave, KeepsTheOldFileWhenTheDiskRefusesTheWriteHalfWay)
{
    const QString file = makeFile(QStringLiteral("doc.kestora"), "old contents");
    TextDocument *document = open(file);
    // 4 << 20 is 4194304 bytes, sixteen times the limit of 262144 set below, so the write starts
    // well and then fails.
    document->contents = QByteArray(4 << 20, 'x');

    // A file-size limit makes the write fail part-way, as a full disk would.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // By default this signal ends the process when the limit is passed. Ignored, it lets the write
    // return an error that save can handle.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    // Only the soft limit is lowered; the hard limit stays, so the process may raise it again
    // afterwards.
    limited.rlim_cur = 256 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    const bool saved_ = document->save();
    // The limit applies to the whole process, including any output of the test run, so it is
    // lifted before anything is checked.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_FALSE(saved_);
    EXPECT_EQ(test::readFile(file), QByteArray("old contents"));
    // A temporary file left half written would appear here as a third entry.
    EXPECT_EQ(folderEntries(), (QStringList{QStringLiteral("defaults.conf"), QStringLiteral("doc.kestora")}));
    EXPECT_EQ(prompts->alerts.size(), 1u);
}

TEST_F(DocumentTest, SaveAsAddsTheTypesExtensionAndAdoptsTheNewFile)
{
    TextDocument *document = untitled();
    document->contents = "abc";
    document->updateChangeCount(Document::Change::Done);
    prompts->savePaths = {path(QStringLiteral("Collection"))};
    // A document without a file has nowhere to save to, so save() goes through the panel as
    // saveAs() does.
    ASSERT_TRUE(document->save());
    EXPECT_EQ(prompts->savePanelTypes, QStringList{QStringLiteral("DocumentType")});
    EXPECT_EQ(document->filePath(), QFileInfo(path(QStringLiteral("Collection.kestora"))).canonicalFilePath());
    EXPECT_EQ(test::readFile(path(QStringLiteral("Collection.kestora"))), QByteArray("abc"));
    EXPECT_FALSE(document->isDocumentEdited());
    EXPECT_EQ(document->window()->windowTitle(), QStringLiteral("Collection.kestora[*]"));
    // The new file enters the recent list under the same canonical path the document reports.
    EXPECT_EQ(controller.recentDocuments().paths(), QStringList{document->filePath()});

    // Saving again goes to the same file without a panel.
    document->contents = "abcd";
    // The change count was not touched after the first save, so this also shows that save() writes
    // a document that does not count as edited.
    ASSERT_TRUE(document->save());
    // Still the single entry from the first save.
    EXPECT_EQ(prompts->savePanelTypes.size(), 1);
    EXPECT_EQ(test::readFile(path(QStringLiteral("Collection.kestora"))), QByteArray("abcd"));
}

// The document may take on the new path only after the write has succeeded; here it must stay
// untitled and edited.
TEST_F(DocumentTest, SaveAsToAFolderThatIsNotThereKeepsTheDocumentAsItWas)
{
    TextDocument *document = untitled();
    document->updateChangeCount(Document::Change::Done);
    prompts->savePaths = {path(QStringLiteral("missing/folder/c.kestora"))};
    EXPECT_FALSE(document->saveAs());
    EXPECT_TRUE(document->isUntitled());
    EXPECT_TRUE(document->isDocumentEdited());
    EXPECT_EQ(prompts->alerts.size(), 1u);
}

// Otherwise two open documents would stand for one file, and each could overwrite the other's
// contents.
TEST_F(DocumentTest, SaveAsOntoTheFileOfAnotherOpenDocumentIsRefused)
{
    const QString file = makeFile(QStringLiteral("open.kestora"), "other document");
    ASSERT_NE(open(file), nullptr);
    TextDocument *document = untitled();
    document->contents = "mine";
    prompts->savePaths = {file};
    EXPECT_FALSE(document->saveAs());
    EXPECT_EQ(test::readFile(file), QByteArray("other document"));
    EXPECT_TRUE(document->isUntitled());
    EXPECT_EQ(prompts->alerts.size(), 1u);
}

// Numbers follow the order of creation, so a name must not depend on which document is asked for
// it first.
TEST_F(DocumentTest, UntitledDocumentsAreNamedInTheOrderTheyWereMade)
{
    TextDocument *first = untitled();
    TextDocument *second = untitled();
    // Asking the second one first changes nothing.
    EXPECT_EQ(second->displayName(), QStringLiteral("Untitled 2"));
    EXPECT_EQ(first->displayName(), QStringLiteral("Untitled"));
}

TEST_F(DocumentTest, ADocumentOfAViewerTypeIsSavedAsTheWritableType)
{
    const QString art = makeFile(QStringLiteral("art.ai"), "%!PS-Adobe");
    TextDocument *document = open(art);
    ASSERT_NE(document, nullptr);
    EXPECT_TRUE(document->isUntitled());
    // Until it is saved, the document carries the type of the file it was made from, although it
    // cannot be written as that type.
    EXPECT_EQ(document->fileType(), QStringLiteral("IllustratorType"));
    prompts->savePaths = {path(QStringLiteral("from-art"))};
    ASSERT_TRUE(document->save());
    EXPECT_EQ(document->fileType(), QStringLiteral("DocumentType"));
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("from-art.kestora"))));
    // The source file is never the target of the save, so it keeps its bytes.
    EXPECT_EQ(test::readFile(art), QByteArray("%!PS-Adobe"));
}

TEST_F(DocumentTest, RevertReadsTheFileAgainAfterConfirmation)
{
    const QString file = makeFile(QStringLiteral("doc.kestora"), "on disk");
    TextDocument *document = open(file);
    document->contents = "changed";
    document->updateChangeCount(Document::Change::Done);

    // A refusal must return before the file is read, or the changes would be lost.
    prompts->revertAnswer = false;
    EXPECT_FALSE(document->revertToSaved());
    EXPECT_EQ(document->contents, QByteArray("changed"));

    prompts->revertAnswer = true;
    EXPECT_TRUE(document->revertToSaved());
    EXPECT_EQ(document->contents, QByteArray("on disk"));
    EXPECT_FALSE(document->isDocumentEdited());
    // Only the confirmed revert counts here, while the question below was asked both times.
    EXPECT_EQ(document->revertCount, 1);
    EXPECT_EQ(prompts->revertQuestions, 2);
}

TEST_F(DocumentTest, ARevertThatCannotReadKeepsTheChanges)
{
    const QString file = makeFile(QStringLiteral("doc.kestora"), "on disk");
    TextDocument *document = open(file);
    document->contents = "changed";
    document->updateChangeCount(Document::Change::Done);
    // Replaces the file behind the open document with contents it refuses to read. No revert
    // answer is set, so the test relies on the fixture's default being consent.
    ASSERT_TRUE(test::writeFile(file, "bad bytes"));
    EXPECT_FALSE(document->revertToSaved());
    EXPECT_EQ(document->contents, QByteArray("changed"));
    EXPECT_TRUE(document->isDocumentEdited());
    EXPECT_EQ(prompts->alerts.size(), 1u);
    // The count goes up only after a successful read.
    EXPECT_EQ(document->revertCount, 0);
}

TEST_F(DocumentTest, AnUntitledDocumentCannotRevert)
{
    TextDocument *document = untitled();
    document->updateChangeCount(Document::Change::Done);
    EXPECT_FALSE(document->revertToSaved());
    // There is no file to go back to, so the user is not even asked.
    EXPECT_EQ(prompts->revertQuestions, 0);
}

} // namespace

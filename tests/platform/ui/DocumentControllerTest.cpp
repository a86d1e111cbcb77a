/*
 * Drives the document controller through opening, recent files, launch, quit and activation, with
 * no real dialogs. Tests put files in the fixture's folder, queue answers in the scripted prompts
 * and call the controller. They then compare three records: the open documents, the alerts shown
 * and the hooks the delegate was called with. The delegate's answers must be set before the
 * controller call that asks for them.
 */
#include "tests/platform/ui/ControllerFixture.h"

#include "platform/core/NotificationCenter.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QWidget>

#include <sys/stat.h>

using namespace kestora;
using kestora::test::TextDocument;
using platform::Document;
using Answer = platform::DocumentPrompts::SaveAnswer;

namespace {

// Records the hooks in the order they are called; its answers are set by the test.
class RecordingDelegate : public platform::ApplicationDelegate {
public:
    // Viewer files are recorded as "viewer:name:type", for example
    // "viewer:poster.ai:IllustratorType".
    QStringList calls;
    // True tells the controller that the delegate has dealt with the request, so it makes no
    // document itself for it. The same holds for handleViewerFiles.
    bool handleUntitled = false;
    bool handleViewerFiles = false;
    // Not owned. It is shown from inside applicationDidFinishLaunching, so it must stay alive
    // until finishLaunching returns.
    QWidget *windowToShowAtLaunch = nullptr;

    bool applicationOpenUntitledFile() override
    {
        calls << QStringLiteral("openUntitled");
        return handleUntitled;
    }
    bool applicationOpenFileOfViewerType(const QString &path, const platform::DocumentType &type) override
    {
        // Only the file name is kept, so that expected strings do not depend on the test folder.
        calls << QStringLiteral("viewer:") + QFileInfo(path).fileName() + QLatin1Char(':') + type.name;
        return handleViewerFiles;
    }
    void applicationWillFinishLaunching() override { calls << QStringLiteral("willFinish"); }
    void applicationDidFinishLaunching() override
    {
        calls << QStringLiteral("didFinish");
        if (windowToShowAtLaunch)
            windowToShowAtLaunch->show();
    }
    void applicationDidBecomeActive() override { calls << QStringLiteral("active"); }
    void applicationWillTerminate() override { calls << QStringLiteral("terminate"); }
};

class DocumentControllerTest : public test::ControllerTest {
protected:
    // The body of the constructor runs after the members are built, so the controller is given a
    // delegate that already exists.
    DocumentControllerTest() { controller.setDelegate(&delegate); }
    RecordingDelegate delegate;
};

// A document is identified by the file it stands for, not by the spelling of the path. A symbolic
// link and a path with a "." step must both lead back to the same object.
TEST_F(DocumentControllerTest, OpensAFileOnceAndBringsItBackWhenOpenedAgain)
{
    const QString file = makeFile(QStringLiteral("doc.kestora"), "contents");
    ASSERT_TRUE(QFile::link(file, path(QStringLiteral("link.kestora"))));

    TextDocument *document = open(file);
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(document->contents, QByteArray("contents"));
    EXPECT_EQ(document->fileType(), QStringLiteral("DocumentType"));
    EXPECT_FALSE(document->isDocumentEdited());
    EXPECT_TRUE(document->window()->isVisible());

    EXPECT_EQ(open(file), document);
    EXPECT_EQ(open(path(QStringLiteral("link.kestora"))), document);
    EXPECT_EQ(open(root() + QStringLiteral("/./doc.kestora")), document);
    EXPECT_EQ(controller.documents().size(), 1u);
    EXPECT_EQ(controller.documentForPath(file), document);
    EXPECT_TRUE(prompts->alerts.empty());
}

// Each refusal must give exactly one alert and a null result, and leave no trace in the open or
// recent documents.
TEST_F(DocumentControllerTest, AFileThatCannotBeOpenedGetsAnAlertAndNoDocument)
{
    struct Case {
        const char *name;
        QByteArray contents;
        const char *expectedMessagePart;
    };
    // The first file has a known extension but contents the document refuses; the second fails
    // because of its type.
    const Case cases[] = {
        {"broken.kestora", "bad data", "unknown format or is corrupt"},
        {"notes.txt", "text", "cannot open files of this type"},
    };
    for (const Case &c : cases) {
        // Alerts pile up across calls, so they are cleared to let each round count its own.
        prompts->alerts.clear();
        const QString file = makeFile(QString::fromLatin1(c.name), c.contents);
        EXPECT_EQ(controller.openDocument(file), nullptr) << c.name;
        ASSERT_EQ(prompts->alerts.size(), 1u) << c.name;
        EXPECT_EQ(prompts->alerts[0].title,
                  QStringLiteral("The document “%1” could not be opened.").arg(QString::fromLatin1(c.name)));
        EXPECT_TRUE(prompts->alerts[0].message.contains(QLatin1String(c.expectedMessagePart)))
            << qPrintable(prompts->alerts[0].message);
    }
    prompts->alerts.clear();
    EXPECT_EQ(controller.openDocument(path(QStringLiteral("missing.kestora"))), nullptr);
    ASSERT_EQ(prompts->alerts.size(), 1u);
    EXPECT_EQ(prompts->alerts[0].message, QStringLiteral("The file doesn’t exist."));

    // A folder, or a pipe that would block whoever reads it, is not a document.
    const QString pipe = path(QStringLiteral("pipe.kestora"));
    // Opening a pipe for reading waits until someone opens it for writing. Nobody does here, so a
    // controller that opened it before checking what kind of file it is would hang the test.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    for (const QString &notAFile : {root(), pipe}) {
        prompts->alerts.clear();
        EXPECT_EQ(controller.openDocument(notAFile), nullptr);
        ASSERT_EQ(prompts->alerts.size(), 1u);
        EXPECT_EQ(prompts->alerts[0].message, QStringLiteral("It is not a document file."));
    }
    // Finding the type must not wait on the pipe either; the name alone has to be enough.
    EXPECT_EQ(controller.types().typeForFile(pipe)->name, QStringLiteral("DocumentType"));

    EXPECT_TRUE(controller.documents().empty());
    EXPECT_TRUE(controller.recentDocuments().paths().isEmpty());
}

TEST_F(DocumentControllerTest, ADocumentThatShowedItsOwnAlertGetsNoSecondOne)
{
    // Registering the type again replaces the class used for it, which is how this test gets a
    // document with the flag already set before reading starts.
    controller.registerDocumentClass(QStringLiteral("DocumentType"), [] {
        auto document = std::make_unique<TextDocument>();
        document->reportReadErrorItself = true;
        return document;
    });
    EXPECT_EQ(controller.openDocument(makeFile(QStringLiteral("broken.kestora"), "bad")), nullptr);
    // The null result still reports the failure; only the controller's own alert is held back.
    EXPECT_TRUE(prompts->alerts.empty());
}

TEST_F(DocumentControllerTest, AnArchiveUnderAnotherNameOpensAsACollection)
{
    // The name has no extension, so the type can come only from the contents. The length is 2
    // bytes, 11 letters and 1 byte, 14 in all. The second escape ends at the "s", which is not a
    // hex digit.
    TextDocument *document = open(makeFile(QStringLiteral("From the Mac"), QByteArray("\x04\x0bstreamtyped\x81", 14)));
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(document->fileType(), QStringLiteral("DocumentType"));
    EXPECT_EQ(document->displayName(), QStringLiteral("From the Mac"));
}

// Unlike a collection file, a viewer file is only a source for a new document. Opening it again
// therefore gives another document instead of bringing the first one back.
TEST_F(DocumentControllerTest, AnIllustratorFileStartsANewUntitledCollectionEachTime)
{
    // The upper-case extension also shows that types are matched without regard to case.
    const QString art = makeFile(QStringLiteral("poster.AI"), "%!PS-Adobe");
    // Takes the plain name "Untitled", so the document made from the file has to become "Untitled
    // 2".
    untitled();
    TextDocument *first = open(art);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isUntitled());
    EXPECT_EQ(first->displayName(), QStringLiteral("Untitled 2"));
    EXPECT_EQ(first->seededFiles, QStringList{QFileInfo(art).canonicalFilePath()});
    // The delegate is asked first; its answer false lets the controller go on and make the
    // document.
    EXPECT_EQ(delegate.calls, QStringList{QStringLiteral("viewer:poster.AI:IllustratorType")});

    TextDocument *second = open(art);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    // One plain untitled document and two made from the same file.
    EXPECT_EQ(controller.documents().size(), 3u);
}

TEST_F(DocumentControllerTest, TheDelegateMayTakeViewerFilesItself)
{
    delegate.handleViewerFiles = true;
    // Null without an alert means that the delegate took the file, not that opening failed.
    EXPECT_EQ(controller.openDocument(makeFile(QStringLiteral("poster.ai"), "%PDF")), nullptr);
    EXPECT_EQ(delegate.calls, QStringList{QStringLiteral("viewer:poster.ai:IllustratorType")});
    EXPECT_TRUE(controller.documents().empty());
    EXPECT_TRUE(prompts->alerts.empty());
}

TEST_F(DocumentControllerTest, RecentDocumentsKeepTheNewestFirstWithoutRepeats)
{
    const QString a = makeFile(QStringLiteral("a.kestora"), "a");
    const QString b = makeFile(QStringLiteral("b.kestora"), "b");
    // Closed first, so that the later open of the same file really opens it again. Opening a, b, a
    // must give a, b.
    open(a)->close();
    open(b)->close();
    open(a);
    // The list holds canonical paths, so the expected values are resolved too. This has to happen
    // before b is deleted, since a missing file has no canonical path.
    const QString ca = QFileInfo(a).canonicalFilePath();
    const QString cb = QFileInfo(b).canonicalFilePath();
    EXPECT_EQ(controller.recentDocuments().paths(), (QStringList{ca, cb}));

    // Kept in the defaults: another run reads the same list, also when it holds one file.
    {
        // A second Defaults on the same file sees only what has been written there, not what the
        // controller holds in memory.
        platform::Defaults reread(defaults.filePath());
        EXPECT_EQ(platform::RecentDocuments(reread).paths(), (QStringList{ca, cb}));
    }
    QFile::remove(b);
    // existingPaths leaves out the file just deleted; remove then takes its entry out of the
    // stored list.
    EXPECT_EQ(controller.recentDocuments().existingPaths(), QStringList{ca});
    controller.recentDocuments().remove(cb);
    {
        platform::Defaults reread(defaults.filePath());
        EXPECT_EQ(platform::RecentDocuments(reread).paths(), QStringList{ca});
    }

    controller.clearRecentDocuments();
    EXPECT_TRUE(controller.recentDocuments().paths().isEmpty());
}

TEST_F(DocumentControllerTest, RecentDocumentsDropTheOldestBeyondTheLimit)
{
    platform::RecentDocuments recent(defaults, 3);
    // With a limit of 3 the list goes 1; 2 1; 3 2 1; 4 3 2, which drops 1; and then 2 4 3, because
    // adding 2 again moves it to the front instead of dropping another entry.
    for (const char *name : {"1", "2", "3", "4", "2"})
        recent.add(QStringLiteral("/files/") + QLatin1String(name));
    EXPECT_EQ(recent.paths(), (QStringList{QStringLiteral("/files/2"), QStringLiteral("/files/4"), QStringLiteral("/files/3")}));
}

TEST_F(DocumentControllerTest, LaunchWithoutFilesOpensAnUntitledDocument)
{
    controller.finishLaunching({});
    ASSERT_EQ(controller.documents().size(), 1u);
    EXPECT_TRUE(controller.documents()[0]->isUntitled());
    // The untitled document is requested between the two launch hooks, so the delegate can prepare
    // its answer in the first and see the result in the second.
    EXPECT_EQ(delegate.calls, (QStringList{QStringLiteral("willFinish"), QStringLiteral("openUntitled"), QStringLiteral("didFinish")}));
}

TEST_F(DocumentControllerTest, LaunchWithFilesOpensThemAndNoUntitledDocument)
{
    const QString a = makeFile(QStringLiteral("a.kestora"), "a");
    const QString b = makeFile(QStringLiteral("b.kestora"), "b");
    controller.finishLaunching({a, b});
    ASSERT_EQ(controller.documents().size(), 2u);
    EXPECT_EQ(controller.documents()[0]->displayName(), QStringLiteral("a.kestora"));
    EXPECT_EQ(controller.documents()[1]->displayName(), QStringLiteral("b.kestora"));
    // With files to open, the delegate is not asked about an untitled document at all. The
    // documents keep the order of the arguments.
    EXPECT_EQ(delegate.calls, (QStringList{QStringLiteral("willFinish"), QStringLiteral("didFinish")}));
}

TEST_F(DocumentControllerTest, TheDelegateMaySuppressTheUntitledDocumentWhenItShowsAWindow)
{
    delegate.handleUntitled = true;
    // Lives until the end of the test, past the only call that uses the delegate's pointer to it.
    QWidget welcome;
    delegate.windowToShowAtLaunch = &welcome;
    controller.finishLaunching({});
    EXPECT_TRUE(controller.documents().empty());
}

// The counterpart of the test above: the delegate again declines the untitled document but shows
// no window. The only file fails to open, so the controller must step in or the application would
// run with nothing on screen.
TEST_F(DocumentControllerTest, ALaunchThatWouldLeaveNoWindowOpensAnUntitledDocument)
{
    delegate.handleUntitled = true;
    controller.finishLaunching({path(QStringLiteral("missing.kestora"))});
    EXPECT_EQ(prompts->alerts.size(), 1u);
    ASSERT_EQ(controller.documents().size(), 1u);
    EXPECT_TRUE(controller.documents()[0]->isUntitled());
}

// Documents are closed one after another, and those closed before a Cancel stay closed.
TEST_F(DocumentControllerTest, QuittingAsksEachEditedDocumentAndStopsAtCancel)
{
    TextDocument *first = untitled();
    TextDocument *second = untitled();
    TextDocument *third = untitled();
    // Only the first and third are edited; the second must close without a question.
    first->updateChangeCount(Document::Change::Done);
    third->updateChangeCount(Document::Change::Done);
    (void)second;

    // The first answer drops the first document, the second one closes unasked, and Cancel then
    // keeps the third and ends the quit.
    prompts->saveAnswers = {Answer::DontSave, Answer::Cancel};
    EXPECT_FALSE(controller.terminate());
    EXPECT_EQ(prompts->saveQuestionsAsked, (QStringList{QStringLiteral("Untitled"), QStringLiteral("Untitled 3")}));
    ASSERT_EQ(controller.documents().size(), 1u);
    EXPECT_EQ(controller.documents()[0], third);
    // The delegate must hear of termination only once nothing can stop it any more.
    EXPECT_FALSE(delegate.calls.contains(QStringLiteral("terminate")));

    // Only the third document is left, so one answer is enough for the second attempt.
    prompts->saveAnswers = {Answer::DontSave};
    EXPECT_TRUE(controller.terminate());
    EXPECT_TRUE(controller.documents().empty());
    EXPECT_EQ(delegate.calls.count(QStringLiteral("terminate")), 1);
}

TEST_F(DocumentControllerTest, BecomingActiveIsToldOncePerActivation)
{
    auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    ASSERT_NE(app, nullptr);
    int signalled = 0;
    int posted = 0;
    QObject::connect(&controller, &platform::DocumentController::applicationDidBecomeActive, [&] { ++signalled; });
    platform::ScopedObservation observation(
        platform::NotificationCenter::defaultCenter(),
        platform::NotificationCenter::defaultCenter().addObserver(
            QString::fromLatin1(platform::kApplicationDidBecomeActiveNotification), &controller,
            [&](const platform::Notification &) { ++posted; }));
    // The signal is emitted directly, so no real window activation is needed. Starting with
    // inactive makes the next active state a change, whatever came before. Of the three active
    // states the second repeats the first, which leaves two activations.
    emit app->applicationStateChanged(Qt::ApplicationInactive);
    emit app->applicationStateChanged(Qt::ApplicationActive);
    emit app->applicationStateChanged(Qt::ApplicationActive);
    emit app->applicationStateChanged(Qt::ApplicationInactive);
    emit app->applicationStateChanged(Qt::ApplicationActive);
    // The delegate, the Qt signal and the posted notification are counted apart, since each must
    // report every activation exactly once.
    EXPECT_EQ(delegate.calls.count(QStringLiteral("active")), 2);
    EXPECT_EQ(signalled, 2);
    EXPECT_EQ(posted, 2);
}

TEST_F(DocumentControllerTest, TheOpenPanelOffersTheTypesAndOpensWhatWasChosen)
{
    // One file of each kind: the collection opens under its own name, the viewer file becomes an
    // untitled document.
    prompts->openPaths = {makeFile(QStringLiteral("a.kestora"), "a"), makeFile(QStringLiteral("b.ai"), "b")};
    controller.openDocumentsWithPanel();
    EXPECT_EQ(prompts->openPanelFilters, controller.types().openPanelFilters());
    ASSERT_EQ(controller.documents().size(), 2u);
    EXPECT_EQ(controller.documents()[0]->displayName(), QStringLiteral("a.kestora"));
    EXPECT_TRUE(controller.documents()[1]->isUntitled());
}

} // namespace

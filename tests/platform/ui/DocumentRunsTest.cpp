// Closing a document, or quitting, while a worker of the document runs: the framework keeps the
// document until the worker has ended and only then closes it as usual.

#include "tests/platform/ui/ControllerFixture.h"

#include "platform/core/MainThread.h"

#include <QElapsedTimer>
#include <QMainWindow>
#include <QPointer>

#include <atomic>
#include <thread>

using namespace kestora;
using kestora::test::TextDocument;
using Answer = platform::DocumentPrompts::SaveAnswer;

namespace {

// A document with a job on a worker that runs until the test releases it (a long file read); the
// framework's request to stop is recorded.
class RunningDocument : public TextDocument {
public:
    // Shared between the test's thread and the worker, hence atomic.
    struct Flags {
        std::atomic<bool> released{false};
        std::atomic<bool> running{false};
    };
    // The worker holds its own reference, so the flags stay valid for it whatever happens to the
    // document.
    std::shared_ptr<Flags> flags = std::make_shared<Flags>();
    int cancelRequests = 0;

    void startRun()
    {
        // Set before the worker starts, so the test cannot read false merely because the thread
        // has not got going yet.
        flags->running = true;
        platform::Worker::start(this, [flags = flags] {
            while (!flags->released.load())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            flags->running = false;
        });
    }
    // Only counts. The worker goes on until released, which lets a test look at the time between
    // the request to stop and the end of the run.
    void cancelRuns() override { ++cancelRequests; }
};

class RecordingDelegate : public platform::ApplicationDelegate {
public:
    void applicationWillTerminate() override { ++willTerminate; }
    int willTerminate = 0;
};

class DocumentRunsTest : public test::ControllerTest {
protected:
    // A test that stops at a failed assertion may leave workers waiting, so every document still
    // alive is released before the wait. This runs before the base fixture is destroyed, while the
    // controller still exists.
    ~DocumentRunsTest() override
    {
        for (RunningDocument *doc : made)
            if (doc)
                doc->flags->released = true;
        platform::Worker::waitForAll(10000);
        test::deletePendingObjects();
    }

    // The controller takes ownership, so the plain pointer is fetched before the move. The
    // document is marked edited so that closing it has to ask.
    RunningDocument *makeDocument()
    {
        auto owned = std::make_unique<RunningDocument>();
        RunningDocument *doc = owned.get();
        controller.addDocument(std::move(owned));
        doc->showWindows();
        doc->updateChangeCount(platform::Document::Change::Done);
        made.push_back(doc);
        return doc;
    }
    // Processes events until the condition holds or ten seconds have passed. Objects due for
    // deletion are removed separately, because processEvents alone does not handle deferred
    // deletes. The condition is evaluated once more at the end, so success on the last round
    // counts.
    static bool spinUntil(const std::function<bool()> &done)
    {
        QElapsedTimer timer;
        timer.start();
        while (!done() && timer.elapsed() < 10000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            test::deletePendingObjects();
        }
        return done();
    }
    // Compares addresses only, so a null pointer from a document already deleted simply gives
    // false.
    bool isOpen(platform::Document *doc) const
    {
        const auto &open = controller.documents();
        return std::find(open.begin(), open.end(), doc) != open.end();
    }

    // These pointers turn null when the controller's documents are deleted, which the destructor
    // relies on.
    std::vector<QPointer<RunningDocument>> made;
};

TEST_F(DocumentRunsTest, CloseWaitsForTheRunThenAsksAndCloses)
{
    // Both ways in: the Close command and the window's close box.
    for (const bool closeBox : {false, true}) {
        SCOPED_TRACE(closeBox ? "close box" : "Close command");
        QPointer<RunningDocument> doc = makeDocument();
        doc->startRun();
        ASSERT_TRUE(doc->hasRunUnderWay());
        prompts->saveQuestionsAsked.clear();
        // Queued before the close, but to be used only after the run has ended.
        prompts->saveAnswers = {Answer::DontSave};

        const bool closed = closeBox ? doc->window()->close() : doc->close();
        EXPECT_FALSE(closed);
        EXPECT_EQ(doc->cancelRequests, 1);
        EXPECT_TRUE(doc->isClosePending());
        EXPECT_TRUE(doc->isWaitingForRuns());
        EXPECT_TRUE(isOpen(doc));
        ASSERT_NE(doc->window(), nullptr);
        EXPECT_TRUE(doc->window()->isVisible());
        EXPECT_TRUE(prompts->saveQuestionsAsked.isEmpty()) << "asked while the worker still holds it";
        // Asking again only asks the run to stop again.
        EXPECT_FALSE(doc->close());
        EXPECT_EQ(doc->cancelRequests, 2);

        // Gives a close that came too early up to 20 rounds to show itself.
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        EXPECT_TRUE(isOpen(doc)) << "closed before the run ended";

        doc->flags->released = true;
        // A null pointer shows that the document was really deleted, not just taken off the list.
        ASSERT_TRUE(spinUntil([&] { return doc.isNull(); }));
        // Two close requests during the run still lead to a single question.
        EXPECT_EQ(prompts->saveQuestionsAsked.size(), 1);
    }
}

TEST_F(DocumentRunsTest, CancelInTheQuestionAfterTheRunKeepsTheDocument)
{
    QPointer<RunningDocument> doc = makeDocument();
    doc->startRun();
    prompts->saveAnswers = {Answer::Cancel};
    EXPECT_FALSE(doc->close());
    doc->flags->released = true;
    ASSERT_TRUE(spinUntil([&] { return !prompts->saveQuestionsAsked.isEmpty(); }));
    // One more round of events, so that a close wrongly following the Cancel would be noticed
    // below.
    QCoreApplication::processEvents();
    ASSERT_FALSE(doc.isNull());
    EXPECT_TRUE(isOpen(doc));
    // Cancel must clear the waiting state as well, or the document would stay stuck in a close
    // that never comes.
    EXPECT_FALSE(doc->isClosePending());
    EXPECT_FALSE(doc->isWaitingForRuns());
    EXPECT_TRUE(doc->window()->isVisible());
}

TEST_F(DocumentRunsTest, QuitWaitsForEveryRunningDocument)
{
    RecordingDelegate delegate;
    controller.setDelegate(&delegate);
    QPointer<RunningDocument> first = makeDocument();
    QPointer<RunningDocument> second = makeDocument();
    QPointer<RunningDocument> idle = makeDocument();
    first->startRun();
    second->startRun();
    // One answer for each document, since makeDocument marks all of them edited, the idle one too.
    prompts->saveAnswers = {Answer::DontSave, Answer::DontSave, Answer::DontSave};

    EXPECT_FALSE(controller.terminate());
    EXPECT_TRUE(controller.isQuitPending());
    EXPECT_EQ(first->cancelRequests, 1);
    EXPECT_EQ(second->cancelRequests, 1);
    EXPECT_EQ(idle->cancelRequests, 0);
    EXPECT_TRUE(idle->isWaitingForRuns()) << "no document starts a run while the quit waits";

    first->flags->released = true;
    // The worker clears its flag on its own thread, and the document may notice the end only
    // later, so both are awaited.
    ASSERT_TRUE(spinUntil([&] { return !first->flags->running && !first->hasRunUnderWay(); }));
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_EQ(delegate.willTerminate, 0) << "quit while a run still needed the main thread";
    EXPECT_TRUE(isOpen(first) && isOpen(second) && isOpen(idle));
    EXPECT_TRUE(prompts->saveQuestionsAsked.isEmpty());

    second->flags->released = true;
    ASSERT_TRUE(spinUntil([&] { return delegate.willTerminate == 1; }));
    EXPECT_TRUE(controller.documents().empty());
    EXPECT_EQ(prompts->saveQuestionsAsked.size(), 3);
    EXPECT_FALSE(controller.isQuitPending());
    // The delegate is local to this test and is destroyed before the fixture's controller, which
    // must not keep a pointer to it.
    controller.setDelegate(nullptr);
}

// The plain case for comparison: no request to stop, no waiting, and close succeeds in the same
// call.
TEST_F(DocumentRunsTest, ADocumentWithoutARunClosesAtOnce)
{
    QPointer<RunningDocument> doc = makeDocument();
    prompts->saveAnswers = {Answer::DontSave};
    EXPECT_FALSE(doc->hasRunUnderWay());
    EXPECT_TRUE(doc->close());
    EXPECT_EQ(doc->cancelRequests, 0);
    EXPECT_FALSE(isOpen(doc));
}

} // namespace

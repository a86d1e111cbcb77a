// Closing a collection window, or quitting, while its scan or collect runs: the document stays
// until the run has stopped at its next step, then closes as usual (asking about unsaved changes).

#include "tests/document/closing/ClosingFixture.h"

namespace kestora::test::closing {
namespace {

using road::bytesOf;
using road::filesBelow;

using DocumentClosingScanTest = ClosingTest;

TEST_F(DocumentClosingScanTest, ClosingDuringAScanCancelsItAndClosesOnceItHasEnded)
{
    ASSERT_EQ(entries.size(), 2u);
    doc->scanAllDocuments();
    ASSERT_TRUE(spinFor([&] { return scanGate->reached() == 1; })) << "the scan never read its first file";

    // The close box: the window stays while the worker still reads the first document.
    ASSERT_FALSE(doc->window()->close());
    EXPECT_TRUE(doc->window()->isVisible());
    EXPECT_TRUE(isOpen(doc));
    EXPECT_TRUE(doc->isClosePending());
    EXPECT_TRUE(MyDocumentScanning::of(*doc).sheet().cancelRequested()) << "the sheet's Cancel flag";
    EXPECT_TRUE(framework->questions.empty()) << "no question while the run holds the document";
    // Nothing new starts meanwhile.
    EXPECT_FALSE(doc->validateMenuItem(QStringLiteral("scanAllDocuments:")));
    EXPECT_FALSE(doc->validateMenuItem(QStringLiteral("collectFiles:")));

    scanGate->open();
    ASSERT_TRUE(spinFor([&] { return doc.isNull(); })) << "the document never closed";
    EXPECT_FALSE(isOpen(doc));
    // The scanner saw the Cancel while it read the first entry, which therefore counts as not
    // scanned; the run stopped before the next one.
    EXPECT_EQ(scanGate->reached(), 1);
    EXPECT_TRUE(entries[0]->needsScan()) << qPrintable(entries[0]->name());
    EXPECT_TRUE(entries[1]->needsScan()) << qPrintable(entries[1]->name());
    // The scan marked the collection edited, so the close asked — after the run had ended.
    ASSERT_EQ(framework->questions.size(), 1u);
    EXPECT_FALSE(framework->questions[0].runUnderWay);
    EXPECT_FALSE(framework->questions[0].workerBusy);
    EXPECT_FALSE(framework->questions[0].sheetOpen);
    EXPECT_TRUE(framework->questions[0].windowVisible);
}

TEST_F(DocumentClosingScanTest, ARunQueuedBehindTheCancelledOneIsCancelledToo)
{
    doc->scanAllDocuments();
    doc->scanAllDocuments(); // waits behind the first; opening its sheet clears the Cancel flag
    ASSERT_TRUE(spinFor([&] { return scanGate->reached() == 1; }));
    EXPECT_FALSE(doc->close());
    scanGate->open();
    ASSERT_TRUE(spinFor([&] { return doc.isNull(); }));
    EXPECT_EQ(scanGate->reached(), 1) << "the queued run scanned after the close";
    EXPECT_TRUE(entries[1]->needsScan());
    ASSERT_EQ(framework->questions.size(), 1u);
    EXPECT_FALSE(framework->questions[0].runUnderWay);
}

TEST_F(DocumentClosingScanTest, ARunAskedToStopBeforeItOpenedItsSheetScansNothing)
{
    scanGate->open();
    doc->scanAllDocuments();
    // Its worker waits for the main thread to open the sheet, which clears the Cancel flag.
    EXPECT_FALSE(doc->close());
    ASSERT_TRUE(spinFor([&] { return doc.isNull(); }));
    EXPECT_EQ(scanGate->reached(), 0) << "the run went on after the close";
    EXPECT_TRUE(entries[0]->needsScan());
    EXPECT_TRUE(entries[1]->needsScan());
}

TEST_F(DocumentClosingScanTest, CancelInTheQuestionAfterTheRunKeepsTheDocumentOpenAndUsable)
{
    framework->answer = platform::DocumentPrompts::SaveAnswer::Cancel;
    doc->scanAllDocuments();
    ASSERT_TRUE(spinFor([&] { return scanGate->reached() == 1; }));
    doc->window()->close();
    scanGate->open();
    ASSERT_TRUE(spinFor([&] { return !framework->questions.empty(); }));
    QCoreApplication::processEvents();
    ASSERT_FALSE(doc.isNull());
    EXPECT_TRUE(isOpen(doc));
    EXPECT_TRUE(doc->window()->isVisible());
    EXPECT_FALSE(doc->isClosePending());
    // Runs start again: the rest of the documents can be scanned.
    ASSERT_TRUE(doc->validateMenuItem(QStringLiteral("scanAllDocuments:")));
    doc->scanAllDocuments();
    ASSERT_TRUE(spinFor([&] { return !doc->hasRunUnderWay() && !entries[1]->needsScan(); }));

    // Without a run the close happens at once.
    framework->answer = platform::DocumentPrompts::SaveAnswer::DontSave;
    EXPECT_TRUE(doc->close());
    EXPECT_FALSE(isOpen(doc));
}

using DocumentClosingCollectTest = ClosingTest;

TEST_F(DocumentClosingCollectTest, ClosingDuringACollectStopsItAfterTheFileBeingCopied)
{
    scanGate->open();
    doc->scanAllDocuments();
    ASSERT_TRUE(spinFor([&] { return !doc->hasRunUnderWay(); }));
    ASSERT_FALSE(entries[1]->needsScan());

    defaults().setBool(QStringLiteral("Include Instructions"), true);
    QDir().mkpath(path(QStringLiteral("out")));
    const QString destination = path(QStringLiteral("out/Job Collection"));
    roadPrompts->destination = destination;
    std::optional<CollectResult> result;
    CollectOperation &collect = doc->collectOperation();
    collect.setFinishedHandler([&](const CollectResult &r) { result = r; });
    // The first file's copy starts once the test has closed the window.
    auto gate = collectGate;
    auto first = std::make_shared<std::atomic<bool>>(true);
    collect.setBeforeCopyHook([gate, first](const CollectItem &) {
        if (first->exchange(false))
            gate->pass();
    });
    doc->collectFiles();
    ASSERT_TRUE(spinFor([&] { return collectGate->reached() == 1; })) << "the collect never started copying";

    ASSERT_FALSE(doc->window()->close());
    EXPECT_TRUE(isOpen(doc));
    EXPECT_TRUE(doc->window()->isVisible());
    collectGate->open();
    ASSERT_TRUE(spinFor([&] { return doc.isNull(); })) << "the document never closed";

    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->outcome, CollectResult::Outcome::Cancelled);
    EXPECT_EQ(result->copied, 1);
    EXPECT_EQ(result->failed, 0);
    EXPECT_FALSE(result->instructionsWritten);
    // The log names the one file copied, and that file is whole; nothing else was begun.
    const QStringList lines = result->copyLog.split(QLatin1Char('\r'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 1) << qPrintable(result->copyLog);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("\u221A Flyer.ai; type: "))) << qPrintable(lines[0]);
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral(" copied successfully."))) << qPrintable(lines[0]);
    EXPECT_EQ(filesBelow(destination), QStringList{QStringLiteral("Flyer.ai")});
    EXPECT_EQ(bytesOf(destination + QStringLiteral("/Flyer.ai")), bytesOf(flyerPath));
    EXPECT_EQ(QFileInfo(destination + QStringLiteral("/Flyer.ai")).permissions(), QFileInfo(flyerPath).permissions());
    ASSERT_EQ(framework->questions.size(), 1u);
    EXPECT_FALSE(framework->questions[0].runUnderWay);
}

using DocumentClosingQuitTest = ClosingTest;

TEST_F(DocumentClosingQuitTest, QuitWaitsForTheRunningScanThenClosesEveryDocument)
{
    // A second collection without a run quits with the first.
    auto idleMade = std::make_unique<MyDocument>(services());
    QPointer<MyDocument> idle = idleMade.get();
    controller.addDocument(std::move(idleMade));
    idle->showWindows();
    idle->updateChangeCount(platform::Document::Change::Done);

    doc->scanAllDocuments();
    ASSERT_TRUE(spinFor([&] { return scanGate->reached() == 1; }));
    EXPECT_FALSE(controller.terminate()) << "quit while the scan still needs the main thread";
    EXPECT_TRUE(controller.isQuitPending());
    EXPECT_FALSE(controller.terminate()) << "a second Quit while waiting changes nothing";
    EXPECT_EQ(delegate.willTerminate, 0);
    EXPECT_TRUE(isOpen(doc));
    EXPECT_TRUE(isOpen(idle));
    EXPECT_TRUE(MyDocumentScanning::of(*doc).sheet().cancelRequested());
    EXPECT_FALSE(doc->validateMenuItem(QStringLiteral("scanAllDocuments:")));
    EXPECT_TRUE(framework->questions.empty());

    scanGate->open();
    ASSERT_TRUE(spinFor([&] { return delegate.willTerminate == 1; })) << "the quit never went on";
    ASSERT_TRUE(spinFor([&] { return doc.isNull() && idle.isNull(); }));
    EXPECT_TRUE(controller.documents().empty());
    EXPECT_FALSE(controller.isQuitPending());
    EXPECT_EQ(scanGate->reached(), 1);
    EXPECT_TRUE(entries[1]->needsScan());
    ASSERT_EQ(framework->questions.size(), 2u);
    for (const auto &asked : framework->questions) {
        EXPECT_FALSE(asked.runUnderWay) << qPrintable(asked.name);
        EXPECT_FALSE(asked.sheetOpen) << qPrintable(asked.name);
    }
}

TEST_F(DocumentClosingQuitTest, CancelInAQuestionAfterTheRunsCallsTheQuitOff)
{
    framework->answer = platform::DocumentPrompts::SaveAnswer::Cancel;
    doc->scanAllDocuments();
    ASSERT_TRUE(spinFor([&] { return scanGate->reached() == 1; }));
    EXPECT_FALSE(controller.terminate());
    scanGate->open();
    ASSERT_TRUE(spinFor([&] { return !framework->questions.empty(); }));
    QCoreApplication::processEvents();
    EXPECT_FALSE(controller.isQuitPending());
    EXPECT_EQ(delegate.willTerminate, 0);
    ASSERT_FALSE(doc.isNull());
    EXPECT_TRUE(isOpen(doc));
    EXPECT_TRUE(doc->validateMenuItem(QStringLiteral("scanAllDocuments:")));
}

} // namespace
} // namespace kestora::test::closing

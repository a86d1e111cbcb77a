// The status sheet over a document window: what the scanning notifications make it show, its
// progress bar and Cancel.

#include "document/ScanOrchestrator.h"
#include "document/StatusSheet.h"
#include "inspection/VDDocumentScanner.h"
#include "platform/core/MainThread.h"

#include <QApplication>
#include <QMainWindow>
#include <QPushButton>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using kestora::platform::Notification;
using kestora::platform::NotificationCenter;

namespace {

// Opens a StatusSheet over a shown main window and checks what it displays as its model changes.
// The tests act on the model directly, post scanning notifications from a second thread, or press
// Cancel, then read the outcome from both the sheet and the model. Model and sheet are checked
// apart because they may differ: the model keeps a value past the maximum and a full title, while
// the sheet shows a full bar and a shortened text. Cancelling only raises a flag in the model;
// closing the sheet is a separate call.
class StatusSheetTest : public ::testing::Test {
protected:
    StatusSheetTest() : sheet(model, &window) { window.show(); }

    // The order of these members matters: the sheet is a child widget of the window and is built
    // on the model, so it must be constructed last and destroyed first.
    QMainWindow window;
    StatusSheetModel model;
    StatusSheet sheet;
};

} // namespace

TEST_F(StatusSheetTest, OpeningShowsAnEmptyWindowModalSheetWithABusyBar)
{
    // Leftovers of an earlier run are planted first, so the checks for empty texts and a lowered
    // cancel flag fail if opening does not reset them.
    model.setTitle(QStringLiteral("old"));
    model.setDescription(QStringLiteral("old"));
    model.cancelCurrentEvent();
    model.openStatusSheet();
    EXPECT_TRUE(sheet.isVisible());
    EXPECT_EQ(sheet.windowModality(), Qt::WindowModal);
    EXPECT_EQ(sheet.parentWidget(), &window);
    EXPECT_TRUE(sheet.shownTitle().isEmpty());
    EXPECT_TRUE(sheet.shownDescription().isEmpty());
    EXPECT_TRUE(sheet.barIsIndeterminate());
    EXPECT_FALSE(model.cancelRequested());
    model.closeStatusSheet();
    EXPECT_FALSE(sheet.isVisible());
}

TEST_F(StatusSheetTest, ProgressKeepsItsValuePastTheMaximumAndTheBarShowsItFull)
{
    model.openStatusSheet();
    model.clearProgressWithCount(2);
    model.setIndeterminate(false);
    EXPECT_FALSE(sheet.barIsIndeterminate());
    EXPECT_EQ(sheet.barValue(), 0);
    model.processScanningStatusNotification(
        {VDQNScanningStatusChangedNotification, nullptr, {{VDQNScanningStatusCompleteKey, 0.25}}});
    EXPECT_DOUBLE_EQ(model.progress().value, 0.25);
    // The maximum is 2, so a value of 0.25 fills 0.25 / 2, one eighth of the bar.
    EXPECT_EQ(sheet.barValue(), sheet.barMaximum() / 8);
    model.incrementWithDelta(1.0);
    model.processScanningStatusNotification(
        {VDQNScanningStatusChangedNotification, nullptr, {{VDQNScanningStatusCompleteKey, 0.5}}});
    // A completion fraction counts from the last whole step and replaces the fraction before it:
    // one step plus 0.5 is 1.5, not 1.75. The next two steps drop the 0.5 and land on 3.0.
    EXPECT_DOUBLE_EQ(model.progress().value, 1.5);
    model.incrementWithDelta(1.0);
    model.incrementWithDelta(1.0);
    EXPECT_DOUBLE_EQ(model.progress().value, 3.0);
    EXPECT_EQ(sheet.barValue(), sheet.barMaximum());
    // Back under the maximum, the bar follows again: the value was never clamped.
    model.setValue(1.0);
    EXPECT_EQ(sheet.barValue(), sheet.barMaximum() / 2);
}

TEST_F(StatusSheetTest, MessagesFromTheScanningThreadReachOnlyTheirDocumentsSheet)
{
    QObject document;
    QObject otherDocument;
    DocumentRunQueue queue(&document);
    // Supplies the document's identity and nothing else: the lists are empty and the updates do
    // nothing, since only the object is compared with a message's sender.
    struct Host : ScanHost {
        QObject *object;
        explicit Host(QObject *o) : object(o) {}
        QObject *scanDocumentObject() const override { return object; }
        KSDocFileList scanDocFiles() const override { return {}; }
        KSDocFileRef scanCurrDocFile() const override { return {}; }
        QString scanSortKey() const override { return {}; }
        void scanUpdateCollectionFiles() override {}
        void scanMarkEdited() override {}
    } host(&document);
    ScanOrchestrator orchestrator(host, model, queue);
    model.openStatusSheet();
    model.setIndeterminate(false);
    model.clearProgressWithCount(1);

    // Written by the scanning thread and read by the main loop, hence atomic. It is set after the
    // last post, so the loop keeps processing events until all the posts have returned.
    std::atomic<bool> finished{false};
    std::thread scanning([&] {
        VDQNPostScanningMessage(&document, QStringLiteral("Found font: Helvetica"));
        // Posted after the Helvetica message, so if it were let through, Courier would be the
        // description left at the end.
        VDQNPostScanningMessage(&otherDocument, QStringLiteral("Found font: Courier"));
        VDQNPostScanningProgress(&document, 0.5);
        // Without a text the description stays.
        NotificationCenter::defaultCenter().post(VDQNScanningStatusMessageNotification, &document, {});
        // Carries a valid text under a foreign notification name, which shows that the name is
        // checked and not just the key.
        NotificationCenter::defaultCenter().post(QStringLiteral("SomethingElse"), &document,
                                                 {{VDQNScanningStatusMessageKey, QStringLiteral("no")}});
        finished = true;
    });
    // The scanning thread waits for each message to be shown; the main thread keeps answering.
    while (!finished)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    scanning.join();
    EXPECT_EQ(sheet.shownDescription(), QStringLiteral("Found font: Helvetica"));
    EXPECT_DOUBLE_EQ(model.progress().value, 0.5);
}

TEST_F(StatusSheetTest, CancelSetsTheFlagAndLeavesTheSheetToTheRun)
{
    model.openStatusSheet();
    ASSERT_FALSE(model.cancelRequested());
    sheet.cancelButton()->click();
    EXPECT_TRUE(model.cancelRequested());
    EXPECT_TRUE(sheet.isVisible());
    // Opening again lowers the flag even though the sheet was never closed in between.
    model.openStatusSheet();
    EXPECT_FALSE(model.cancelRequested());
    // Qt calls this virtual slot for Esc. A plain QDialog would hide itself here, but the sheet
    // has to stay until the run ends.
    static_cast<QDialog &>(sheet).reject(); // Esc
    EXPECT_TRUE(model.cancelRequested());
    EXPECT_TRUE(sheet.isVisible());
}

TEST_F(StatusSheetTest, LongTitlesAreCutAtTheirTail)
{
    model.openStatusSheet();
    // 413 characters: 10 of prefix, 400 letters and the extension. Only the shown text is
    // shortened, and the model still returns all of them.
    const QString name = QStringLiteral("Scanning: ") + QString(400, QLatin1Char('n')) + QStringLiteral(".ai");
    model.setTitle(name);
    EXPECT_LT(sheet.shownTitle().size(), name.size());
    EXPECT_TRUE(sheet.shownTitle().startsWith(QStringLiteral("Scanning: nnn")));
    EXPECT_EQ(model.title(), name);
}

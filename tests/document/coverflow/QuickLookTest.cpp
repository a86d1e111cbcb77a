// Quick Look: the coordinator's open, close and reload over a fake panel, the window's list of
// previewable entries, the hand-over of the shared panel between controllers, and the panel's
// look-up of the active window's controller (never the panel itself).

#include "document/DocumentImageFlow.h"
#include "document/DocumentQuickLook.h"
#include "document/KSQLController.h"
#include "tests/support/TestSupport.h"
#include "widgets/KSPreviewPanel.h"

#include <QApplication>
#include <QStringList>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Keeps its open state as a real panel would and writes each order into the test's list. Asking
// whether it is open or controlled leaves no entry, so the list holds only what the coordinator
// made the panel do.
class FakePanel : public QuickLookPanel {
public:
    // The list belongs to the test and must outlive the panel, which the coordinator owns.
    explicit FakePanel(QStringList &calls) : m_calls(calls) {}
    bool isOpen() const override { return open; }
    void orderFront() override
    {
        open = true;
        m_calls.append(QStringLiteral("front"));
    }
    void orderOut() override
    {
        open = false;
        m_calls.append(QStringLiteral("out"));
    }
    void reloadData() override { m_calls.append(QStringLiteral("reload")); }
    bool hasCurrentController() const override { return controlled; }

    bool open = false;
    // Set by the test only. Coming to the front does not set it, so a test can have an open panel
    // that nobody controls yet.
    bool controlled = false;

private:
    QStringList &m_calls;
};

// Follows the coordinator from a panel without a controller through opening, reloading and
// closing. The recorded calls must be empty up to the first toggle.
TEST(QuickLookCoordinator, OpensClosesAndReloadsOnlyWhatItShould)
{
    QStringList calls;
    auto owned = std::make_unique<FakePanel>(calls);
    // The reference is taken before the ownership moves to the coordinator. Moving the pointer
    // leaves the object where it is, so the test can still set the fake's state afterwards.
    FakePanel &panel = *owned;
    KSQLController controller(std::move(owned));
    EXPECT_TRUE(controller.quickLookIsAvailable());

    controller.updatePreviewPanel();
    EXPECT_TRUE(calls.isEmpty()) << "no controller holds the panel: nothing to reload";
    // Only the address is used, to tell one controller from another.
    int window = 0;
    controller.setController(&window);
    // Both requests are made with either value of the flag. When all four are through, the
    // coordinator has no controller any more, yet the panel has not been told to do anything.
    controller.clearPreviewPanelIfControllerIsCurrentController(&window, true);
    controller.clearPreviewPanelIfControllerIsCurrentController(&window, false);
    controller.updatePreviewPanelIfControllerIsCurrentController(&window, true);
    controller.updatePreviewPanelIfControllerIsCurrentController(&window, false);
    EXPECT_EQ(controller.controller(), nullptr);
    EXPECT_TRUE(calls.isEmpty()) << "the windows' requests leave the panel alone";

    // The toggle goes by the panel's state: closed, it is brought to the front; open, as at the
    // second call below, it is ordered out.
    controller.togglePreviewPanelWithController(&window);
    EXPECT_TRUE(controller.previewPanelIsOpen());
    // Now the panel has a controller, and the same update that did nothing at the start of the
    // test leads to a reload.
    panel.controlled = true;
    controller.updatePreviewPanel();
    controller.togglePreviewPanelWithController(&window);
    EXPECT_FALSE(controller.previewPanelIsOpen());
    EXPECT_EQ(calls, (QStringList{"front", "reload", "out"}));
}

// The shared coordinator is made on demand and then stays the same object until it is invalidated.
// The last check asks only for non-null: comparing with the first address would prove nothing, as
// a new object may be placed there again.
TEST(QuickLookCoordinator, TheSharedOneIsMadeAgainAfterItWasLetGo)
{
    KSQLController *first = KSQLController::sharedController();
    ASSERT_NE(first, nullptr) << "the panel is always there on this platform";
    EXPECT_EQ(KSQLController::sharedController(), first);
    KSQLController::invalidateSharedController();
    EXPECT_NE(KSQLController::sharedController(), nullptr);
}

// An outline with a selection the test sets and a screen rectangle for a single entry. Any other
// entry gets an empty rectangle, which stands for having no row on screen.
class SelectionOutline : public QuickLookOutline {
public:
    KSDocFileList selectedItems() const override { return selected; }
    QRect screenRectOfItem(const KSDocFileRef &entry) const override
    {
        return entry == rowEntry ? QRect(10, 20, 300, 18) : QRect();
    }
    KSDocFileList selected;
    KSDocFileRef rowEntry;
};

class DocumentQuickLookTest : public kestora::test::TempDirTest {
protected:
    // The coordinates of a preview depend on whether the strip is visible, and the lambda reads
    // that flag at each ask. A test can therefore change it after the fixture is built.
    DocumentQuickLookTest() : quickLook(outline, flow, [this] { return flowVisible; })
    {
        for (const char *name : {"One.ai", "Two.pdf"}) {
            const QString p = path(QLatin1String(name));
            // The files are really written, since entries without an existing file are left out of
            // the preview.
            kestora::test::writeFile(p, "%PDF-1.4\n");
            docFiles.push_back(KSDocFile::docFileWithPath(p, KSDocTypeDocument));
        }
        group = KSDocFile::docFileWithPath(QStringLiteral("Images"), KSDocTypeGroup, KSDocSubTypeImagesGroup);
        // This path is never written, so the entry exists in the tree without a file behind it. It
        // sits in a closed group and is no item of the strip either.
        missing = KSDocFile::docFileWithPath(path(QStringLiteral("gone.tif")), KSDocTypeImage);
        group->addChild(missing);
        docFiles[0]->addChild(group);
    }

    KSDocFileList docFiles;
    KSDocFileRef group;
    KSDocFileRef missing;
    SelectionOutline outline;
    // Made while docFiles is still empty; the constructor's body fills the list afterwards. The
    // tests that look entries up through the flow rely on it seeing them all the same. It also has
    // to stand before quickLook, which takes it at construction.
    DocumentImageFlow flow{docFiles};
    bool flowVisible = false;
    DocumentQuickLook quickLook;
};

// The panel's count and its items come from the selection at the time of each call, with the
// entries lacking a file filtered out.
TEST_F(DocumentQuickLookTest, OnlyEntriesWhoseFilesExistArePreviewed)
{
    KSPreviewPanel panel;
    // The missing entry stands in the middle on purpose: the panel's indexes run over the filtered
    // list, so index 1 is Two.pdf and not gone.tif.
    outline.selected = {docFiles[0], missing, docFiles[1]};
    EXPECT_EQ(quickLook.selectedQuickLookItemURLs(),
              (QList<QUrl>{QUrl::fromLocalFile(docFiles[0]->path()), QUrl::fromLocalFile(docFiles[1]->path())}));
    EXPECT_EQ(quickLook.numberOfPreviewItemsInPreviewPanel(panel), 2);
    EXPECT_EQ(quickLook.previewPanelPreviewItemAtIndex(panel, 1), QUrl::fromLocalFile(docFiles[1]->path()));

    // The selection shrank after the panel counted it: the old index gives nothing.
    outline.selected = {docFiles[0]};
    // One entry is left, so index 1 is past the end. It gets an empty URL, as does a negative
    // index.
    EXPECT_TRUE(quickLook.previewPanelPreviewItemAtIndex(panel, 1).isEmpty());
    EXPECT_TRUE(quickLook.previewPanelPreviewItemAtIndex(panel, -1).isEmpty());

    outline.selected = {group};
    EXPECT_EQ(quickLook.numberOfPreviewItemsInPreviewPanel(panel), 0) << "groups never reach the panel";
}

// The way back from a URL to its entry goes through the strip's items, here the two documents.
TEST_F(DocumentQuickLookTest, TheEntryOfAPreviewedFileIsFoundAmongTheStripsItems)
{
    EXPECT_EQ(quickLook.docFileWithQuickLookFileURL(QUrl::fromLocalFile(docFiles[1]->path())), docFiles[1]);
    // A trailing slash is enough for no match, so a URL has to carry the path just as the entry
    // has it.
    EXPECT_EQ(quickLook.docFileWithQuickLookFileURL(QUrl::fromLocalFile(docFiles[1]->path() + QLatin1Char('/'))),
              nullptr)
        << "paths compare exactly";
    EXPECT_EQ(quickLook.docFileWithQuickLookFileURL(QUrl::fromLocalFile(missing->path())), nullptr);
}

// The rectangle from which the preview opens is taken from the strip if it is visible and has the
// item selected, otherwise from the outline's row. If neither applies the result is an empty
// rectangle.
TEST_F(DocumentQuickLookTest, ThePanelOpensFromTheStripOrFromTheRow)
{
    KSPreviewPanel panel;
    KSImageFlowView view;
    // Gives the view an area in which to lay out the selected picture, whose frame is needed
    // below.
    view.resize(600, 204);
    flow.setView(&view);
    outline.rowEntry = docFiles[1];
    const QUrl second = QUrl::fromLocalFile(docFiles[1]->path());
    EXPECT_EQ(quickLook.previewPanelSourceFrameOnScreenForPreviewItem(panel, second), QRect(10, 20, 300, 18))
        << "the strip is hidden: the row";
    flowVisible = true;
    // No document is expanded, so index 1 in the strip is Two.pdf, the entry that also has the
    // row.
    view.setSelectedIndex(1);
    const QRect frame = view.selectedImageFrame();
    // The view gives the frame in its own coordinates, the panel wants it on the screen. Only the
    // corner is mapped, as the size stays the same.
    EXPECT_EQ(quickLook.previewPanelSourceFrameOnScreenForPreviewItem(panel, second),
              QRect(view.mapToGlobal(frame.topLeft()), frame.size()));
    EXPECT_EQ(quickLook.previewPanelSourceFrameOnScreenForPreviewItem(panel, QUrl::fromLocalFile(docFiles[0]->path())),
              QRect())
        << "not the strip's selection and no row";
}

// Two window controllers share one panel, and the new one may begin before the old one ends.
// Ending therefore clears the data source and the delegate only where they still point to the
// controller that ends.
TEST_F(DocumentQuickLookTest, EndingControlLetsGoOnlyOfWhatIsItsOwn)
{
    KSPreviewPanel panel;
    SelectionOutline otherOutline;
    DocumentQuickLook other(otherOutline, flow, [] { return false; });
    EXPECT_TRUE(quickLook.acceptsPreviewPanelControl(panel));
    quickLook.beginPreviewPanelControl(panel);
    // One object serves in both roles through two base classes. The cast picks the base to compare
    // with.
    EXPECT_EQ(panel.dataSource(), static_cast<KSPreviewPanelDataSource *>(&quickLook));
    EXPECT_EQ(panel.delegate(), static_cast<KSPreviewPanelDelegate *>(&quickLook));

    other.beginPreviewPanelControl(panel);
    // This end comes too late, as the other controller has taken over. Clearing without a check
    // would leave that one with an empty panel.
    quickLook.endPreviewPanelControl(panel);
    EXPECT_EQ(panel.dataSource(), static_cast<KSPreviewPanelDataSource *>(&other)) << "another window's controller holds it now";
    EXPECT_EQ(panel.delegate(), static_cast<KSPreviewPanelDelegate *>(&other));

    // Splits the roles between the two controllers, to show that each pointer is checked by
    // itself: the next call clears the data source and keeps the delegate.
    panel.setDelegate(&quickLook);
    other.endPreviewPanelControl(panel);
    EXPECT_EQ(panel.dataSource(), nullptr);
    EXPECT_EQ(panel.delegate(), static_cast<KSPreviewPanelDelegate *>(&quickLook));
    quickLook.endPreviewPanelControl(panel);
    EXPECT_EQ(panel.delegate(), nullptr);
}

// ---- the panel's look-up of the active window's controller

class NamedController : public KSPreviewItemListController {
public:
    QList<QUrl> previewItemURLs() const override { return urls; }
    QList<QUrl> urls;
};

// Takes the panel's requests for pictures without answering them. The test keeps the request
// numbers and can deliver the pictures late and in the order it likes.
class RecordingPictures : public KSPreviewPanelPictureSource {
public:
    void previewPanelWantsPicture(KSPreviewPanel &, quint64 request, const QUrl &item, const QSize &) override
    {
        requests.append({request, item});
    }
    QList<std::pair<quint64, QUrl>> requests;
};

// Becoming active is up to the window system and takes time, so this waits up to two seconds.
// False means that the window never got there, and a test that depends on the active window can't
// go on.
bool activate(QWidget &window)
{
    window.show();
    window.activateWindow();
    return QTest::qWaitForWindowActive(&window, 2000);
}

// One pass through the panel's life: opening over a window, stepping through its items, late
// pictures, a change of window and closing. The steps build on each other, so their order can't be
// changed.
TEST(PreviewPanel, FollowsTheControllerOfTheActiveWindowAndSkipsItself)
{
    QWidget documentWindow;
    QWidget otherWindow;
    NamedController document;
    NamedController other;
    document.urls = {QUrl::fromLocalFile(QStringLiteral("/art/One.ai")), QUrl::fromLocalFile(QStringLiteral("/art/Two.ai"))};
    other.urls = {QUrl::fromLocalFile(QStringLiteral("/found/logo.tif"))};
    KSPreviewPanel::setControllerForWindow(&documentWindow, &document);
    KSPreviewPanel::setControllerForWindow(&otherWindow, &other);
    // A sheet has no controller of its own here: it answers with its window's.
    QWidget sheet(&documentWindow, Qt::Sheet);
    EXPECT_EQ(KSPreviewPanel::controllerForWindow(&sheet), static_cast<KSPreviewPanelController *>(&document));

    KSPreviewPanel panel;
    RecordingPictures pictures;
    // Has to be set before the panel opens, or the request for the first item would not be
    // recorded.
    panel.setPictureSource(&pictures);
    // A tool window that takes no focus leaves the document window the active one, and it is the
    // active window whose controller the panel looks for.
    EXPECT_TRUE(panel.windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_TRUE(panel.windowFlags().testFlag(Qt::Tool));

    ASSERT_TRUE(activate(documentWindow));
    panel.orderFront();
    EXPECT_TRUE(panel.isOpen());
    // Opening alone was enough: the panel has found the controller, taken it as its data source
    // and gone to its first item.
    EXPECT_EQ(panel.currentController(), static_cast<KSPreviewPanelController *>(&document));
    EXPECT_EQ(panel.dataSource(), static_cast<KSPreviewPanelDataSource *>(&document));
    EXPECT_EQ(panel.numberOfPreviewItems(), 2);
    EXPECT_EQ(panel.currentPreviewItem(), document.urls[0]);
    // The request is out, but the recording source has not answered it.
    EXPECT_TRUE(panel.isWaitingForPicture());

    panel.selectNextItem();
    EXPECT_EQ(panel.currentPreviewItem(), document.urls[1]);
    panel.selectNextItem();
    // The index stays at the last item and does not wrap around to the first.
    EXPECT_EQ(panel.currentPreviewItemIndex(), 1) << "there is no third item";
    // One request for each item shown; the step that led nowhere made none. The test stops here if
    // the number differs, because both requests are used by index below.
    ASSERT_EQ(pictures.requests.size(), 2);
    // The first item's picture comes late: it is not shown over the second.
    panel.setPicture(pictures.requests[0].first, {QImage(8, 8, QImage::Format_RGB32), QStringLiteral("One.ai")});
    // The picture carried the number of the first request while the second one is current, so it
    // is dropped and the panel goes on waiting.
    EXPECT_TRUE(panel.isWaitingForPicture());
    panel.setPicture(pictures.requests[1].first, {QImage(8, 8, QImage::Format_RGB32), QStringLiteral("Two.ai")});
    EXPECT_FALSE(panel.isWaitingForPicture());
    EXPECT_EQ(panel.shownCaption(), QStringLiteral("Two.ai"));

    // The panel itself in front: the controller stays the one of the window underneath.
    QApplication::setActiveWindow(&panel);
    EXPECT_EQ(panel.controllerOfActiveWindow(), static_cast<KSPreviewPanelController *>(&document));

    ASSERT_TRUE(activate(otherWindow));
    // The panel is told to look again at which window is active. With the new controller it starts
    // at the first item; the old index 1 would not exist in a list of one.
    panel.updateController();
    EXPECT_EQ(panel.currentController(), static_cast<KSPreviewPanelController *>(&other));
    EXPECT_EQ(panel.dataSource(), static_cast<KSPreviewPanelDataSource *>(&other));
    EXPECT_EQ(panel.currentPreviewItem(), other.urls[0]);

    panel.orderOut();
    EXPECT_FALSE(panel.isOpen());
    EXPECT_EQ(panel.currentController(), nullptr);
    EXPECT_EQ(panel.dataSource(), nullptr) << "closing ends the control";
    // The registrations hold pointers to controllers that live on this test's stack, so they are
    // taken back before those go out of scope.
    KSPreviewPanel::setControllerForWindow(&documentWindow, nullptr);
    KSPreviewPanel::setControllerForWindow(&otherWindow, nullptr);
}

} // namespace

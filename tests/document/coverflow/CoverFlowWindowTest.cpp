// The cover flow and Quick Look in a collection window: the stage shown and hidden by the
// "SelectView" control, the strip following the documents outline both ways, expansion in the
// outline reaching the strip, and the space key opening the preview panel over the selection.

#include "document/DocumentImageFlow.h"
#include "document/DocumentToolbar.h"
#include "document/DocumentOutlines.h"
#include "document/DocumentQuickLook.h"
#include "document/KSQLController.h"
#include "tests/document/window/MyDocumentTestSupport.h"
#include "widgets/KSImageFlowView.h"
#include "widgets/KSOutlineView.h"
#include "widgets/KSPreviewPanel.h"
#include "widgets/SegmentedControl.h"

#include <QMainWindow>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace kestora::test {
namespace {

// The hooks the application uses, with each stage request recorded on the way.
class StageHooks : public RecordingHooks {
public:
    void setImageFlowVisible(MyDocument &document, bool visible, bool animated) override
    {
        stageRequests.push_back({visible, animated});
        MyDocumentHooks::setImageFlowVisible(document, visible, animated);
    }
    std::vector<std::pair<bool, bool>> stageRequests;
};

class ManualClock : public KSImageFlowClock {
public:
    qint64 milliseconds() const override { return now; }
    qint64 now = 0;
};

class CoverFlowWindowTest : public MyDocumentTest {
protected:
    CoverFlowWindowTest() { hooks = stageHooks; }
    void TearDown() override
    {
        if (KSPreviewPanel::sharedPreviewPanelExists())
            KSPreviewPanel::sharedPreviewPanel()->orderOut();
    }

    // Three documents whose files exist, the first with an Images group holding one image.
    std::unique_ptr<MyDocument> openWithDocuments()
    {
        auto doc = makeDocument();
        for (const char *name : {"A.ai", "B.ai", "C.ai"})
            doc->addDocument(makeFile(QLatin1String(name)));
        KSDocFileRef images = KSDocFile::docFileWithPath(QStringLiteral("Images"), KSDocTypeGroup, KSDocSubTypeImagesGroup);
        images->addChild(KSDocFile::docFileWithPath(makeFile(QStringLiteral("photo.tif")), KSDocTypeImage));
        doc->docFiles()[0]->addChild(images);
        doc->showWindows();
        doc->refreshWindow();
        // Added documents open in the outline; these cases start from closed ones.
        for (const KSDocFileRef &entry : {images, doc->docFiles()[0]})
            doc->docOutlineView()->collapseItem(entry);
        return doc;
    }
    // The segment the toolbar's view control shows as chosen.
    static int shownViewSegment(MyDocument &doc)
    {
        for (ToolbarItem *item : doc.toolbar()->toolbar().items()) {
            if (item->itemIdentifier() == QLatin1String("SelectView")) {
                auto *segments = qobject_cast<SegmentedControl *>(item->view());
                return segments ? segments->selectedSegment() : -1;
            }
        }
        return -1;
    }
    int stageHeight(MyDocument &doc) const
    {
        QWidget *stage = doc.imageFlowView() ? doc.imageFlowView()->parentWidget() : nullptr;
        return stage && stage->isVisible() ? stage->height() : 0;
    }
    // The user turns the wheel over the strip, one notch per item.
    static void turnWheel(KSImageFlowView &view, int notches)
    {
        QWheelEvent turn(QPointF(50, 50), view.mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, -120 * notches),
                         Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(&view, &turn);
    }

    std::shared_ptr<StageHooks> stageHooks = std::make_shared<StageHooks>();
};

TEST_F(CoverFlowWindowTest, TheStageOpensAsTheDefaultSaysAndFollowsTheSelectViewControl)
{
    defaults().setBool(QStringLiteral("Documents Open with Cover Flow"), true);
    auto doc = openWithDocuments();
    ASSERT_NE(doc->imageFlowView(), nullptr);
    EXPECT_EQ(doc->imageFlowView()->focusPolicy(), Qt::NoFocus);
    ASSERT_FALSE(stageHooks->stageRequests.empty());
    EXPECT_EQ(stageHooks->stageRequests.front(), std::make_pair(true, false)) << "not animated at load";
    EXPECT_TRUE(doc->imageFlowIsVisible());
    EXPECT_EQ(stageHooks->stageRequests.size(), 1u);

    struct Step {
        const char *what;
        std::function<void(MyDocument &)> act;
        bool visible;
        std::optional<std::pair<bool, bool>> request;
    };
    const Step steps[] = {
        {"segment 0 collapses it", [](MyDocument &d) { d.selectViewAction(0); }, false, std::make_pair(false, true)},
        {"a segment that is neither changes nothing", [](MyDocument &d) { d.selectViewAction(2); }, false, {}},
        {"segment 1 shows it, animated", [](MyDocument &d) { d.selectViewAction(1); }, true, std::make_pair(true, true)},
        {"hideImageFlow does nothing", [](MyDocument &d) { d.hideImageFlow(); }, true, {}},
        {"the toggle hides it, animated", [](MyDocument &d) { d.toggleImageFlowVisible(); }, false,
         std::make_pair(false, true)},
        {"showImageFlow shows it, animated", [](MyDocument &d) { d.showImageFlow(); }, true, std::make_pair(true, true)},
    };
    for (const Step &step : steps) {
        const size_t before = stageHooks->stageRequests.size();
        step.act(*doc);
        ASSERT_EQ(stageHooks->stageRequests.size(), before + (step.request ? 1 : 0)) << step.what;
        if (step.request) {
            EXPECT_EQ(stageHooks->stageRequests.back(), *step.request) << step.what;
        }
        EXPECT_TRUE(spinUntil([&] {
            return doc->imageFlowIsVisible() == step.visible && stageHeight(*doc) == (step.visible ? 204 : 0);
        })) << step.what << ": stage " << stageHeight(*doc);
        // The control is validated while the stage still moves; once it has settled it must
        // show where the stage ended, not where it was when the move began.
        EXPECT_EQ(shownViewSegment(*doc), step.visible ? 1 : 0) << step.what;
    }
}

TEST_F(CoverFlowWindowTest, TheStripAndTheDocumentsOutlineFollowEachOther)
{
    auto doc = openWithDocuments();
    KSImageFlowView *flow = doc->imageFlowView();
    ASSERT_NE(flow, nullptr);
    ManualClock clock;
    flow->setClock(&clock);
    KSOutlineView *outline = doc->docOutlineView();
    EXPECT_EQ(flow->numberOfItems(), 3);

    // Two notches: the third document, handed to the outline once the strip is at rest.
    turnWheel(*flow, 1);
    turnWheel(*flow, 1);
    EXPECT_EQ(doc->imageFlowPendingSelectedIndex(), 2);
    EXPECT_EQ(outline->selectedRow(), -1) << "nothing while the strip moves";
    clock.now += KSImageFlowView::GlideMilliseconds;
    flow->advanceAnimation();
    EXPECT_EQ(outline->selectedRow(), 2);
    EXPECT_EQ(doc->currDocFile(), doc->docFiles()[2]) << "the info pane and the drawer follow";
    EXPECT_EQ(doc->imageFlowPendingSelectedIndex(), MyDocument::NSNotFound);

    // Opening the first document shows its group in the strip, after it.
    outline->expandItem(doc->docFiles()[0]);
    EXPECT_EQ(flow->numberOfItems(), 4);
    EXPECT_EQ(doc->imageFlowItems()[1]->name(), QStringLiteral("Images"));

    // A click in the outline moves the strip to the entry.
    outline->setFocus();
    outline->selectRowIndexes({1}, false);
    QCoreApplication::processEvents();
    EXPECT_EQ(flow->selectedIndex(), 1);
    EXPECT_EQ(doc->currDocFile()->name(), QStringLiteral("Images"));
}

TEST_F(CoverFlowWindowTest, TheSpaceKeyOpensThePanelOverTheSelectionAndClosesIt)
{
    auto doc = openWithDocuments();
    QMainWindow *window = doc->window();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window, 2000));
    KSOutlineView *outline = doc->docOutlineView();
    outline->setFocus();
    outline->expandItem(doc->docFiles()[0]);
    // Two documents and a group (rows A, Images, B, C): the group is left out.
    outline->selectRowIndexes({0, 1, 3}, false);
    QCoreApplication::processEvents();
    ASSERT_FALSE(doc->quickLookButton()->isHidden());

    QTest::keyClick(outline, Qt::Key_Space);
    KSPreviewPanel *panel = KSQLController::previewPanel();
    ASSERT_TRUE(panel->isOpen());
    EXPECT_EQ(panel->dataSource(), static_cast<KSPreviewPanelDataSource *>(doc->quickLook()));
    EXPECT_EQ(panel->numberOfPreviewItems(), 2);
    EXPECT_EQ(panel->currentPreviewItem(), QUrl::fromLocalFile(doc->docFiles()[0]->path()));
    EXPECT_TRUE(outline->hasFocus()) << "the panel takes no focus";

    // A selection change reaches the open panel.
    outline->selectRowIndexes({2}, false);
    QCoreApplication::processEvents();
    EXPECT_EQ(panel->numberOfPreviewItems(), 1);
    EXPECT_EQ(panel->currentPreviewItem(), QUrl::fromLocalFile(doc->docFiles()[1]->path()));

    QTest::keyClick(outline, Qt::Key_Space);
    EXPECT_FALSE(panel->isOpen());
    EXPECT_EQ(panel->dataSource(), nullptr);
}

TEST_F(CoverFlowWindowTest, AClosedWindowLetsGoOfThePanel)
{
    auto doc = openWithDocuments();
    doc->window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(doc->window(), 2000));
    doc->docOutlineView()->selectRowIndexes({0}, false);
    doc->toggleQuickLookPreview();
    KSPreviewPanel *panel = KSQLController::previewPanel();
    ASSERT_EQ(panel->dataSource(), static_cast<KSPreviewPanelDataSource *>(doc->quickLook()));
    doc.reset();
    EXPECT_EQ(panel->dataSource(), nullptr);
    EXPECT_EQ(panel->currentController(), nullptr);
    panel->reloadData(); // must not reach the document that went
    EXPECT_EQ(panel->numberOfPreviewItems(), 0);
}

} // namespace
} // namespace kestora::test

// A scanned collection in the cover flow and the preview panel, end to end: the strip shows the
// documents with their pages, the Images and Fonts groups with their pictures, and the panel
// shows an image, a PDF page and a font sample. Screenshots of each state are taken when
// tools/screenshots/take.sh runs this under Xvfb.

#include "app/WorkspaceImageProvider.h"
#include "document/DocumentImageFlow.h"
#include "document/KSQLController.h"
#include "inspection/EntryPreviewRenderer.h"
#include "model/KSDocFileServices.h"
#include "tests/document/road/RoadFixture.h"
#include "widgets/KSImageFlowView.h"
#include "widgets/KSPreviewPanel.h"

#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTest>

namespace kestora::test::road {
namespace {

class CoverFlowRoadTest : public RoadTest {
protected:
    CoverFlowRoadTest()
    {
        KSDocFileServices::setImageProvider(&m_images);
        KSDocFileServices::setPreviewRenderer(&m_previews);
        defaults().setBool(QStringLiteral("Documents Open with Cover Flow"), true);
    }
    ~CoverFlowRoadTest() override
    {
        if (KSPreviewPanel::sharedPreviewPanelExists())
            KSPreviewPanel::sharedPreviewPanel()->orderOut();
        KSDocFileServices::setPreviewRenderer(nullptr);
        KSDocFileServices::setImageProvider(nullptr);
    }

    // A one-page PDF document, as another program writes it.
    bool writeBrochure()
    {
        brochurePath = path(QStringLiteral("job/Brochure.pdf"));
        QPdfWriter writer(brochurePath);
        writer.setPageSize(QPageSize(QPageSize::A5));
        writer.setResolution(72);
        QPainter p(&writer);
        const QRect page(0, 0, writer.width(), writer.height());
        p.fillRect(page, Qt::white);
        p.fillRect(page.adjusted(30, 30, -30, -page.height() / 2), QColor(40, 110, 190));
        QFont font = p.font();
        font.setPixelSize(40);
        p.setFont(font);
        p.drawText(page.adjusted(30, page.height() / 2, -30, -30), Qt::AlignCenter, QStringLiteral("Spring Sale"));
        return p.end();
    }
    // The scan looked at the photo's name only: now it becomes a real picture.
    bool paintPhoto()
    {
        QImage photo(640, 420, QImage::Format_RGB32);
        QPainter p(&photo);
        QLinearGradient sky(0, 0, 0, 420);
        sky.setColorAt(0, QColor(120, 180, 240));
        sky.setColorAt(1, QColor(250, 220, 160));
        p.fillRect(photo.rect(), sky);
        p.setBrush(QColor(60, 130, 60));
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPoint(200, 520), 400, 220);
        p.setBrush(QColor(255, 200, 40));
        p.drawEllipse(QPoint(520, 90), 40, 40);
        p.end();
        return photo.save(photoPath, "TIFF");
    }
    KSDocFileRef entryNamed(const KSDocFileList &entries, const QString &name) const
    {
        for (const KSDocFileRef &e : entries)
            if (e->name() == name)
                return e;
        return nullptr;
    }
    // The strip at rest on the entry, its picture come.
    bool showInStrip(MyDocument &doc, const KSDocFileRef &entry)
    {
        KSImageFlowView *flow = doc.imageFlowView();
        const KSDocFileList &items = doc.imageFlowItems();
        const auto at = std::find(items.begin(), items.end(), entry);
        if (at == items.end())
            return false;
        flow->setSelectedIndex(qint64(at - items.begin()));
        return spinUntilLong([&] { return !flow->isAnimating(); });
    }
    // The panel over the entry, its picture made.
    KSPreviewPanel *previewInPanel(MyDocument &doc, const KSDocFileRef &entry)
    {
        selectInDocuments({entry});
        doc.selectionDidChange();
        KSPreviewPanel *panel = KSQLController::previewPanel();
        if (!panel->isOpen())
            doc.toggleQuickLookPreview();
        panel->reloadData();
        spinUntilLong([&] { return panel->isOpen() && !panel->isWaitingForPicture(); });
        return panel;
    }
    static bool spinUntilLong(const std::function<bool()> &done)
    {
        processEventsUntil(done, 20000);
        return done();
    }

    QString brochurePath;

private:
    WorkspaceImageProvider m_images;
    EntryPreviewRenderer m_previews;
};

TEST_F(CoverFlowRoadTest, TheStripAndThePanelShowAScannedCollection)
{
    if (!makeJob())
        GTEST_SKIP() << "fixture fonts are not installed";
    ASSERT_TRUE(writeBrochure());
    MyDocument &doc = openWindow();
    doc.window()->resize(1200, 760);
    doc.window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(doc.window(), 2000));
    doc.addDocumentsFromPathsInArray({posterPath, flyerPath, brochurePath});
    trigger(QStringLiteral("scanAll"));
    ASSERT_TRUE(drain());
    ASSERT_TRUE(paintPhoto());
    ASSERT_TRUE(doc.imageFlowIsVisible());
    KSImageFlowView *flow = doc.imageFlowView();
    ASSERT_NE(flow, nullptr);
    EXPECT_EQ(flow->height(), 204);

    // The documents: the PDF's page arrives in place of its icon.
    const KSDocFileRef brochure = entryNamed(doc.docFiles(), QStringLiteral("Brochure.pdf"));
    ASSERT_NE(brochure, nullptr);
    ASSERT_TRUE(showInStrip(doc, brochure));
    EXPECT_TRUE(spinUntilLong([&] { return flow->hasPreview(brochure->imageUID()); }));
    snapshot(QStringLiteral("coverflow-1-documents"));

    // The poster opened in the outline: its groups follow it in the strip.
    const KSDocFileRef poster = entryNamed(doc.docFiles(), QStringLiteral("Poster.ai"));
    ASSERT_NE(poster, nullptr);
    doc.docOutlineView()->expandItem(poster);
    const KSDocFileRef images = entryNamed(poster->children(), QStringLiteral("Images"));
    const KSDocFileRef fonts = entryNamed(poster->children(), QStringLiteral("Fonts"));
    ASSERT_TRUE(images && fonts);
    doc.docOutlineView()->expandItem(images);
    ASSERT_TRUE(showInStrip(doc, images));
    snapshot(QStringLiteral("coverflow-2-images-group"));
    ASSERT_TRUE(showInStrip(doc, fonts));
    snapshot(QStringLiteral("coverflow-3-fonts-group"));

    // The panel: an image, a PDF page, a font sample.
    const KSDocFileRef photo = entryNamed(images->children(), QStringLiteral("photo.tif"));
    ASSERT_NE(photo, nullptr);
    KSPreviewPanel *panel = previewInPanel(doc, photo);
    ASSERT_TRUE(panel->isOpen());
    const QSize shown = panel->shownPicture().size();
    ASSERT_FALSE(shown.isEmpty()) << "the photo itself";
    EXPECT_NEAR(double(shown.width()) / shown.height(), 640.0 / 420.0, 0.02);
    EXPECT_TRUE(QRect(QPoint(), panel->pictureSize()).contains(QRect(QPoint(), shown))) << "fitted to the panel";
    snapshot(QStringLiteral("quicklook-1-image"));

    panel = previewInPanel(doc, brochure);
    EXPECT_FALSE(panel->shownPicture().isNull()) << "the PDF's first page";
    EXPECT_EQ(panel->shownCaption(), QStringLiteral("Brochure.pdf"));
    snapshot(QStringLiteral("quicklook-2-pdf"));

    const KSDocFileRef font = fonts->children().empty() ? nullptr : fonts->children().front();
    ASSERT_NE(font, nullptr);
    ASSERT_TRUE(font->canQuickLookPreview()) << qPrintable(font->path());
    panel = previewInPanel(doc, font);
    EXPECT_FALSE(panel->shownPicture().isNull()) << "a sample of the font";
    EXPECT_EQ(panel->shownCaption(), QFileInfo(font->path()).fileName());
    snapshot(QStringLiteral("quicklook-3-font"));
}

} // namespace
} // namespace kestora::test::road

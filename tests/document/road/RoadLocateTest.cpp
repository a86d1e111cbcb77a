// Finding a moved image from the window: the Locate Image command opens the locate sheet for the
// selected missing image, the search lists the moved file, Set Selected re-points the entry, the
// other document's copy of the image is found in the same folder, and the sheet ends by itself.

#include "tests/document/road/RoadFixture.h"

#include "document/DocumentCommands.h"
#include "document/LocateFileController.h"
#include "document/LocatePanel.h"
#include "model/KSDocFileConstants.h"

#include <QApplication>
#include <QMainWindow>
#include <QPushButton>
#include <QTimer>

using namespace kestora::test;
using namespace kestora::test::road;

namespace {

KSDocFileRef imageNamed(const KSDocFileRef &document, const QString &name)
{
    for (const KSDocFileRef &group : document->children())
        for (const KSDocFileRef &child : group->children())
            if (child->name() == name)
                return child;
    return nullptr;
}

} // namespace

TEST_F(RoadTest, LocateImageFindsTheMovedPhotoAndRelinksBothDocuments)
{
    if (!makeJob())
        GTEST_SKIP() << "fixture fonts are not installed";
    // The search's home scope is the test's own folder, not the machine's home.
    const QByteArray oldHome = qgetenv("HOME");
    qputenv("HOME", QFile::encodeName(root()));
    const auto restoreHome = qScopeGuard([&] { qputenv("HOME", oldHome); });

    MyDocument &doc = openWindow();
    doc.addDocumentsFromPathsInArray({posterPath, flyerPath});
    DocumentCommands::perform(doc, QStringLiteral("scanAllDocuments:"));
    ASSERT_TRUE(drain());
    const QString movedPhoto = path(QStringLiteral("moved/photo.tif"));
    QDir().mkpath(path(QStringLiteral("moved")));
    ASSERT_TRUE(QFile::rename(photoPath, movedPhoto));
    const KSDocFileRef posterPhoto = imageNamed(doc.docFiles().at(1), QStringLiteral("photo.tif"));
    const KSDocFileRef flyerPhoto = imageNamed(doc.docFiles().at(0), QStringLiteral("photo.tif"));
    ASSERT_TRUE(posterPhoto && flyerPhoto);
    posterPhoto->updateFileInfo();
    flyerPhoto->updateFileInfo();
    doc.updateUI();
    ASSERT_FALSE(posterPhoto->exists());

    EXPECT_FALSE(doc.validateMenuItem(QStringLiteral("locateSelectedMissingImages:"))) << "nothing selected";
    selectInDocuments({posterPhoto});
    ASSERT_TRUE(doc.validateMenuItem(QStringLiteral("locateSelectedMissingImages:")));
    DocumentCommands::perform(doc, QStringLiteral("locateSelectedMissingImages:"));
    auto *controller = doc.findChild<LocateFileController *>();
    ASSERT_NE(controller, nullptr);
    QPointer<LocateFileController> guard(controller);
    EXPECT_TRUE(controller->window()->isVisible());
    EXPECT_EQ(controller->window()->windowModality(), Qt::WindowModal);
    snapshot(QStringLiteral("locate-1-searching"));

    processEventsUntil([&] { return controller->numberOfRows() >= 1 && !controller->progressIsRunning(); }, 20000);
    ASSERT_EQ(controller->numberOfRows(), 1);
    EXPECT_EQ(controller->pathOfItemAtIndex(0), movedPhoto);
    controller->resultsTableView()->selectRow(0);
    processEventsUntil([&] { return controller->setSelectedButton()->isEnabled(); });
    ASSERT_TRUE(controller->setSelectedButton()->isEnabled());
    snapshot(QStringLiteral("locate-2-results"));

    // The flyer's copy of the photo has its name in the new folder: the panel offers to look.
    bool panelShown = false;
    QTimer::singleShot(200, [&] {
        if (auto *panel = qobject_cast<LocatePanel *>(QApplication::activeModalWidget())) {
            panelShown = true;
            snapshot(QStringLiteral("locate-3-same-folder-panel"));
            panel->locatePanelResponse(1);
        }
    });
    controller->setSelectedButton()->click();
    EXPECT_TRUE(panelShown);
    EXPECT_EQ(posterPhoto->path(), movedPhoto);
    EXPECT_EQ(flyerPhoto->path(), movedPhoto) << "found in the same folder";
    EXPECT_TRUE(posterPhoto->exists());
    EXPECT_EQ(posterPhoto->statusLevel(), KSStatusLevelOK);
    EXPECT_FALSE(controller->window()->isVisible()) << "no missing entry is left";
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
    snapshot(QStringLiteral("locate-4-relinked"));
}

// The window's menu bar carries the Collection menu, between the standard menus, and its items
// follow the document's enabling rules each time the menu opens.

#include "tests/document/road/RoadFixture.h"

#include "document/NotesSheet.h"
#include "platform/ui/DocumentController.h"

#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

using namespace kestora::test;
using namespace kestora::test::road;

namespace {

// Documents here are made by a DocumentController, as opposed to openWindow(), and the test
// reaches its window through newDocument(). The inherited document pointer therefore stays null:
// TearDown() skips its drain, and base helpers that dereference it, such as command(), trigger()
// and drain(), must not be called from this fixture.
class RoadMenuTest : public RoadTest {
protected:
    RoadMenuTest() : controller(*declaredTypes(), defaults())
    {
        controller.setPrompts(std::make_unique<FrameworkPrompts>());
        // The factory runs at each newDocument(), so it asks services() afresh. It captures this,
        // which holds because the controller is a member and cannot outlive the fixture. The null
        // hooks match openWindow().
        controller.registerDocumentClass(MyDocument::DocumentType, [this] {
            MyDocumentServices s = services();
            s.hooks = nullptr;
            return std::make_unique<MyDocument>(s);
        });
    }
    // Closes the documents while the controller and the base fixture they were built from still
    // exist; members and base are destroyed only after this body.
    ~RoadMenuTest() override { controller.closeAllDocuments(); }

    kestora::platform::DocumentController controller;
};

// Compares the whole text, ellipsis included, and answers null when no item has it.
QAction *actionNamed(QMenu *menu, const QString &text)
{
    for (QAction *a : menu->actions())
        if (a->text() == text)
            return a;
    return nullptr;
}

TEST_F(RoadMenuTest, TheCollectionMenuStandsBeforeTheWindowMenuAndIsEnabledByTheRules)
{
    auto *doc = qobject_cast<MyDocument *>(controller.newDocument());
    ASSERT_NE(doc, nullptr);
    doc->showWindows();
    QMenuBar *bar = doc->window()->menuBar();
    QStringList ids;
    for (QAction *a : bar->actions())
        if (a->menu())
            ids << a->menu()->objectName();
    // The index is asserted before it is used: a missing menu gives -1, and -1 + 1 would wrongly
    // accept a window menu standing at 0.
    const auto collection = ids.indexOf(QStringLiteral("collection"));
    ASSERT_GE(collection, 0) << qPrintable(ids.join(','));
    EXPECT_EQ(ids.indexOf(QStringLiteral("window")), collection + 1) << qPrintable(ids.join(','));

    QMenu *menu = bar->findChild<QMenu *>(QStringLiteral("collection"));
    ASSERT_NE(menu, nullptr);
    QStringList texts;
    // Separators become "-" so that the comparison below also fixes where the groups of items
    // begin and end.
    for (QAction *a : menu->actions())
        texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(texts, (QStringList{"Add Documents…", "Remove Selected Documents…", "-", "Scan Document", "Scan All",
                                  "Update Files to be Collected", "-", "Show in File Manager", "Open with Application",
                                  "Show Info", "Quick Look", "-", "Collect Document", "Show Notes"}));

    // Emitting the signal by hand refreshes the items without putting a popup on screen. A missing
    // item also answers false, so the expectations of a disabled item lean on the text list
    // checked above.
    const auto enabledAfterOpening = [&](const QString &text) {
        emit menu->aboutToShow();
        QAction *a = actionNamed(menu, text);
        return a && a->isEnabled();
    };
    EXPECT_FALSE(enabledAfterOpening(QStringLiteral("Scan All")));
    EXPECT_FALSE(enabledAfterOpening(QStringLiteral("Collect Document")));
    EXPECT_TRUE(enabledAfterOpening(QStringLiteral("Show Notes")));

    doc->addDocumentsFromPathsInArray({makeFile(QStringLiteral("Poster.ai"))});
    EXPECT_TRUE(enabledAfterOpening(QStringLiteral("Scan All")));
    EXPECT_TRUE(enabledAfterOpening(QStringLiteral("Collect Document")));
    // One document is listed but the test has selected none, so the command for a single document
    // stays off while Scan All is on.
    EXPECT_FALSE(enabledAfterOpening(QStringLiteral("Scan Document")));

    // Triggering the item opens the notes sheet over this window.
    actionNamed(menu, QStringLiteral("Show Notes"))->trigger();
    ASSERT_NE(doc->notesSheet(), nullptr);
    EXPECT_EQ(doc->notesSheet()->parentWidget(), doc->window());
    doc->notesSheet()->notesAction();
}

} // namespace

/*
 * Checks the standard menus twice: as plain data and as the real menu bar of a document window.
 * The first two tests build a MenuBarSpec, look menus up by id and insert commands into it. The
 * other two open a document, find actions in its window by object name and trigger them, then look
 * at the file, the scripted prompts and the controller for the effect.
 */
#include "tests/platform/ui/ControllerFixture.h"

#include "platform/ui/StandardMenus.h"

#include <QAction>
#include <QFileInfo>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

using namespace kestora;
using kestora::test::TextDocument;
using platform::Document;

namespace {

class StandardMenusTest : public test::ControllerTest {
protected:
    // Flattens a menu to its ids with a dash for each separator, so one comparison covers both
    // order and grouping.
    static QStringList commandIds(const platform::MenuSpec &menu)
    {
        QStringList ids;
        for (const platform::MenuCommand &command : menu.commands)
            ids << (command.isSeparator() ? QStringLiteral("-") : command.id);
        return ids;
    }
    // Command ids serve as object names in the built bar. The search goes down through the
    // submenus and gives nullptr when there is no such action.
    static QAction *action(QMainWindow *window, const char *id)
    {
        return window->menuBar()->findChild<QAction *>(QString::fromLatin1(id));
    }
};

TEST_F(StandardMenusTest, FileMenuHoldsTheDocumentCommandsInOrder)
{
    platform::MenuBarSpec menus = platform::standardMenus(controller, nullptr);
    ASSERT_NE(platform::findMenu(menus, QStringLiteral("file")), nullptr);
    EXPECT_EQ(commandIds(*platform::findMenu(menus, QStringLiteral("file"))),
              (QStringList{"new", "open", "openRecent", "-", "close", "save", "saveAs", "revert", "-", "quit"}));
    EXPECT_EQ(commandIds(*platform::findMenu(menus, QStringLiteral("edit"))),
              (QStringList{"undo", "redo", "-", "cut", "copy", "paste", "delete", "selectAll"}));
    EXPECT_NE(platform::findMenu(menus, QStringLiteral("window")), nullptr);
    EXPECT_NE(platform::findMenu(menus, QStringLiteral("help")), nullptr);
}

TEST_F(StandardMenusTest, CommandsGoWhereTheyAreInserted)
{
    platform::MenuBarSpec menus = platform::standardMenus(controller, nullptr);
    EXPECT_TRUE(platform::insertCommand(menus, QStringLiteral("file"), QStringLiteral("saveAs"),
                                        {QStringLiteral("collect"), QStringLiteral("Collect…"), {}, [] {}, {}, {}}));
    // An empty anchor id puts the command into the empty Help menu, while an unknown menu id makes
    // the insertion fail.
    EXPECT_TRUE(platform::insertCommand(menus, QStringLiteral("help"), QString(),
                                        {QStringLiteral("about"), QStringLiteral("About"), {}, [] {}, {}, {}}));
    EXPECT_FALSE(platform::insertCommand(menus, QStringLiteral("nope"), QString(), {}));
    const QStringList file = commandIds(*platform::findMenu(menus, QStringLiteral("file")));
    // saveAs sits at index 6, so collect has to land at 7 and push revert to 8.
    EXPECT_EQ(file.indexOf(QStringLiteral("collect")), file.indexOf(QStringLiteral("saveAs")) + 1);
    EXPECT_EQ(commandIds(*platform::findMenu(menus, QStringLiteral("help"))), QStringList{QStringLiteral("about")});
}

TEST_F(StandardMenusTest, TheDocumentWindowsMenuBarRunsTheDocumentsCommands)
{
    const QString file = makeFile(QStringLiteral("doc.kestora"), "old");
    TextDocument *document = open(file);
    QMainWindow *window = document->window();
    ASSERT_NE(action(window, "save"), nullptr);
    // The empty Help menu is left out of the bar.
    EXPECT_EQ(window->menuBar()->findChild<QMenu *>(QStringLiteral("help")), nullptr);

    document->contents = "new";
    // contents is a plain member that reports nothing, so the test has to announce the edit
    // itself. Saving then clears the edited state.
    document->updateChangeCount(Document::Change::Done);
    action(window, "save")->trigger();
    EXPECT_EQ(test::readFile(file), QByteArray("new"));
    EXPECT_FALSE(document->isDocumentEdited());

    // Revert's rule refuses an unedited document even when its shortcut fires.
    action(window, "revert")->trigger();
    EXPECT_EQ(prompts->revertQuestions, 0);
    // The same action now gets through to the question because the document counts as edited
    // again.
    document->updateChangeCount(Document::Change::Done);
    action(window, "revert")->trigger();
    EXPECT_EQ(prompts->revertQuestions, 1);

    action(window, "new")->trigger();
    EXPECT_EQ(controller.documents().size(), 2u);
}

TEST_F(StandardMenusTest, OpenRecentListsTheFilesStillThereAndClears)
{
    const QString a = makeFile(QStringLiteral("a.kestora"), "a");
    controller.noteRecentDocument(QFileInfo(a).canonicalFilePath());
    // This file is never created; it stays in the recent list but must not show up in the menu.
    controller.noteRecentDocument(path(QStringLiteral("gone.kestora")));
    TextDocument *document = untitled();
    auto *recent = document->window()->menuBar()->findChild<QMenu *>(QStringLiteral("openRecent"));
    ASSERT_NE(recent, nullptr);
    // The entries are filled in when the menu is about to open, so the signal is sent by hand
    // instead of showing the menu.
    emit recent->aboutToShow();

    QStringList texts;
    for (QAction *item : recent->actions())
        texts << (item->isSeparator() ? QStringLiteral("-") : item->text());
    EXPECT_EQ(texts, (QStringList{QStringLiteral("a.kestora"), QStringLiteral("-"), QStringLiteral("Clear Menu")}));

    // Clear Menu is the last entry. It empties the whole list, including the missing file that the
    // menu did not show.
    recent->actions().constLast()->trigger();
    EXPECT_TRUE(controller.recentDocuments().paths().isEmpty());
}

} // namespace

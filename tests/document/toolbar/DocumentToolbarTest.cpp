// The collection window's toolbar and Collection menu as a user reaches them: the items shown
// and offered, their enabling as the collection changes, the segmented items, the saved
// configuration, adding and removing documents, revealing and opening the current entry, and
// the alerts' window titles.

#include "document/DocumentToolbar.h"
#include "widgets/KSOutlineView.h"
#include "tests/document/window/MyDocumentTestSupport.h"
#include "tests/support/Screenshots.h"
#include "widgets/SegmentedControl.h"
#include "widgets/ToolbarCustomizeDialog.h"

#include <QApplication>
#include <QItemSelectionModel>
#include <QListWidget>
#include <QMenu>
#include <QMainWindow>
#include <QMessageBox>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>

using kestora::test::MyDocumentTest;
using kestora::test::spinUntil;

namespace {

// Runs a real document window with recording prompts in place of the panels, alerts and desktop
// calls, and works its toolbar and menu through the actions and buttons a user would press. A test
// makes a document, shows its windows, changes its entries or selection, and then reads item
// enabling, the recorded prompts or the document's own list. Enabling is refreshed by validation,
// which the selection helper runs itself and which also follows an added document or a finished
// command. The last test needs no document: it opens the real message boxes and answers them from
// a timer.
const QString kSpace = ToolbarItem::SpaceItemIdentifier;
const QString kFlexible = ToolbarItem::FlexibleSpaceItemIdentifier;

// The recording prompts, answering reveal and open as told and counting beeps.
class DesktopPrompts : public kestora::test::RecordingPrompts {
public:
    // Only notes the path and gives the prepared answer, so no file manager or editor is started.
    // False plays a desktop that could not do it, which the document is expected to answer with a
    // beep.
    bool revealFile(const QString &path) override
    {
        revealed << path;
        return desktopAnswers;
    }
    bool openFile(const QString &path) override
    {
        opened << path;
        return desktopAnswers;
    }
    void beep() override { ++beeps; }

    QStringList revealed;
    QStringList opened;
    bool desktopAnswers = true;
    int beeps = 0;
};

class DocumentToolbarTest : public MyDocumentTest {
protected:
    // Both pointers share one object: the base fixture works with it as its prompts, while this
    // class keeps the derived type to reach the recorded paths and the beep count. Doing this in
    // the constructor puts it in place before a test makes its first document.
    DocumentToolbarTest()
    {
        desktop = std::make_shared<DesktopPrompts>();
        prompts = desktop;
    }

    // Searches the items on the bar first, so that a test gets the very item the user sees, and
    // asks the toolbar for the identifier only when it is not shown. For an identifier shown more
    // than once, such as a space, the first one is returned.
    ToolbarItem *item(MyDocument &doc, const QString &identifier)
    {
        for (ToolbarItem *shown : doc.toolbar()->toolbar().items()) {
            if (shown->itemIdentifier() == identifier)
                return shown;
        }
        return doc.toolbar()->toolbar().itemForIdentifier(identifier);
    }

    // Replaces the selection with the given entries; an empty list just clears it. Ancestors are
    // expanded first so that each entry has a visible row to select.
    void select(MyDocument &doc, const KSDocFileList &entries)
    {
        KSOutlineView *outline = doc.docOutlineView();
        outline->deselectAll();
        for (const KSDocFileRef &entry : entries) {
            for (KSDocFileRef up = entry->parent(); up; up = up->parent())
                outline->expandItem(up);
            outline->selectItems({entry}, true);
        }
        // Validated here so that callers can read the enabling right after the call, without
        // waiting for the window to do it.
        doc.validateToolbarItems();
    }

    // Returns a copy, which stays useful as the document changes: its title, enabling and trigger
    // are functions that look at the document when called. Tests therefore fetch a command once
    // and ask it again later.
    kestora::platform::MenuCommand menuCommand(MyDocument &doc, const QString &id)
    {
        for (const kestora::platform::MenuCommand &c : doc.collectionMenu().commands) {
            if (c.id == id)
                return c;
        }
        // Records the failure without ending the test, and the empty command that follows has no
        // functions to call. Some tests assert that the functions are set before using them.
        ADD_FAILURE() << "no menu command " << id.toStdString();
        return {};
    }

    std::shared_ptr<DesktopPrompts> desktop;
};

// List equality also compares the order, which is the order of items on a fresh toolbar. The
// add-remove pair and the separator are allowed but not in the default set. These strings are also
// what a saved configuration holds, so renaming one affects configurations already stored.
TEST(DocumentToolbarListsTest, DefaultAndAllowedItems)
{
    EXPECT_EQ(DocumentToolbar::ToolbarIdentifier, QStringLiteral("myToolbar"));
    EXPECT_EQ(DocumentToolbar::defaultItemIdentifiers(),
              (QStringList{QStringLiteral("Add Document"), QStringLiteral("Remove Document"), kSpace,
                           QStringLiteral("Scan Document"), QStringLiteral("Scan All"), QStringLiteral("Locate Image"),
                           kSpace, QStringLiteral("Show Notes"), QStringLiteral("Collect Document"),
                           QStringLiteral("SelectView"), kFlexible, QStringLiteral("Info")}));
    EXPECT_EQ(DocumentToolbar::allowedItemIdentifiers(),
              (QStringList{QStringLiteral("Add Document"), QStringLiteral("Remove Document"),
                           QStringLiteral("Scan Document"), QStringLiteral("Scan All"), QStringLiteral("Locate Image"),
                           QStringLiteral("Show Notes"), QStringLiteral("Collect Document"), QStringLiteral("Info"),
                           QStringLiteral("AddRemove"), QStringLiteral("SelectView"),
                           QString(ToolbarItem::SeparatorItemIdentifier), kSpace, kFlexible}));
}

TEST_F(DocumentToolbarTest, TheWindowShowsTheDefaultSetWithPicturesAndEveryAllowedItemCanBeMade)
{
    auto doc = makeDocument();
    doc->showWindows();
    ASSERT_NE(doc->toolbar(), nullptr);
    Toolbar &toolbar = doc->toolbar()->toolbar();
    EXPECT_EQ(toolbar.itemIdentifiers(), DocumentToolbar::defaultItemIdentifiers());
    EXPECT_EQ(toolbar.bar()->parentWidget(), doc->window());
    for (const QString &identifier : DocumentToolbar::allowedItemIdentifiers()) {
        // The palette makes items that are not on the bar too, such as the add-remove pair, so the
        // whole allowed list can be checked without customizing.
        ToolbarItem *made = toolbar.paletteItem(identifier);
        ASSERT_NE(made, nullptr) << identifier.toStdString();
        // Spaces and separators are the toolbar's own and have no label, picture or action of the
        // document's to check.
        if (ToolbarItem::isStandardIdentifier(identifier))
            continue;
        EXPECT_FALSE(made->label().isEmpty()) << identifier.toStdString();
        EXPECT_FALSE(made->image().isNull()) << identifier.toStdString() << ": its picture is in the bundle";
        EXPECT_FALSE(made->action().isEmpty()) << identifier.toStdString();
    }
}

TEST_F(DocumentToolbarTest, ItemsFollowTheCollectionAsItChanges)
{
    auto doc = makeDocument();
    doc->showWindows();
    ToolbarItem *scanAll = item(*doc, QStringLiteral("Scan All"));
    ToolbarItem *scanDocument = item(*doc, QStringLiteral("Scan Document"));
    ToolbarItem *remove = item(*doc, QStringLiteral("Remove Document"));
    ToolbarItem *collect = item(*doc, QStringLiteral("Collect Document"));
    ToolbarItem *add = item(*doc, QStringLiteral("Add Document"));
    ToolbarItem *notes = item(*doc, QStringLiteral("Show Notes"));
    EXPECT_TRUE(add->isEnabled());
    EXPECT_TRUE(notes->isEnabled());
    // With no documents, no tree and no selection, the three commands that depend on them are off,
    // while adding and showing notes stay on.
    EXPECT_FALSE(scanAll->isEnabled());
    EXPECT_FALSE(collect->isEnabled());
    EXPECT_FALSE(remove->isEnabled());

    // Adding refreshes the window, and the refresh validates the toolbar.
    const KSDocFileRef entry = doc->addDocumentsFromPathsInArray({makeFile(QStringLiteral("Poster.ai"))}).front();
    EXPECT_TRUE(scanAll->isEnabled());
    EXPECT_TRUE(collect->isEnabled()) << "the tree holds the document";
    EXPECT_FALSE(scanDocument->isEnabled()) << "nothing selected";
    // The item and the action behind its button are separate objects, so the state has to be seen
    // on both.
    EXPECT_TRUE(scanAll->toolbarAction()->isEnabled()) << "the button on the bar shows it";

    select(*doc, {entry});
    EXPECT_TRUE(remove->isEnabled());
    EXPECT_TRUE(scanDocument->isEnabled());
    select(*doc, {});
    EXPECT_FALSE(remove->isEnabled());
    // Drops the changes made by the test, so the document is not left edited when it goes out of
    // scope.
    doc->updateChangeCount(kestora::platform::Document::Change::Cleared);
}

TEST_F(DocumentToolbarTest, ButtonsAndSegmentsRunTheDocumentsCommands)
{
    auto doc = makeDocument();
    doc->showWindows();
    const KSDocFileRef entry = doc->addDocumentsFromPathsInArray({makeFile(QStringLiteral("Poster.ai"))}).front();

    // The add-remove pair is not in the default set; a user can put it there.
    doc->toolbar()->toolbar().setItemIdentifiers({QStringLiteral("AddRemove"), QStringLiteral("Remove Document")});
    // Looked up after the set was replaced, so this is the item now on the bar.
    ToolbarItem *addRemove = item(*doc, QStringLiteral("AddRemove"));
    auto *segments = qobject_cast<SegmentedControl *>(addRemove->view());
    ASSERT_NE(segments, nullptr);
    EXPECT_FALSE(segments->isEnabledForSegment(1)) << "remove needs a selected document";

    segments->segmentButton(0)->click();
    // No files were prepared for the panel, so it is asked for and adds nothing; the list still
    // holds one document further down.
    EXPECT_EQ(desktop->lastPrompt, QStringLiteral("Add")) << "segment 0 opens the add panel";

    select(*doc, {entry});
    ASSERT_TRUE(segments->isEnabledForSegment(1));
    // Answers "No", so the question is asked and the document stays.
    desktop->confirmAnswer = false;
    segments->segmentButton(1)->click();
    // Ends the test on a mismatch, because the next line reads the first element.
    ASSERT_EQ(desktop->confirms.size(), 1u) << "segment 1 asks before removing";
    EXPECT_EQ(desktop->confirms[0].title, QStringLiteral("Are you sure you want to remove the selected document(s)?"));
    EXPECT_EQ(doc->docFiles().size(), 1u);

    desktop->confirmAnswer = true;
    // Reaches the same removal through the plain button instead of the segment. The question is
    // asked a second time, which brings the count to 2, and the "Yes" empties the list.
    item(*doc, QStringLiteral("Remove Document"))->toolbarAction()->trigger();
    EXPECT_EQ(desktop->confirms.size(), 2u);
    EXPECT_TRUE(doc->docFiles().empty());
    EXPECT_FALSE(item(*doc, QStringLiteral("Remove Document"))->isEnabled()) << "validated again after the command";
    EXPECT_FALSE(segments->isEnabledForSegment(1));
    doc->updateChangeCount(kestora::platform::Document::Change::Cleared);
}

TEST_F(DocumentToolbarTest, TheInfoItemShowsAndHidesTheInfoPaneAndTheMenuItemSaysWhich)
{
    auto doc = makeDocument();
    doc->showWindows();
    ToolbarItem *info = item(*doc, QStringLiteral("Info"));
    EXPECT_TRUE(info->isEnabled());
    const kestora::platform::MenuCommand menuItem = menuCommand(*doc, QStringLiteral("toggleInfo"));
    ASSERT_TRUE(menuItem.title);
    // Two rounds cover both directions whatever state the window starts in: the first flips the
    // pane and the second flips it back.
    for (int round = 0; round < 2; ++round) {
        const bool collapsed = doc->infoIsCollapsed();
        EXPECT_EQ(menuItem.title(), collapsed ? QStringLiteral("Show Info") : QStringLiteral("Hide Info"));
        info->toolbarAction()->trigger();
        // The pane may need some turns of the event loop to change, so the state is awaited and
        // not read at once.
        EXPECT_TRUE(spinUntil([&] { return doc->infoIsCollapsed() != collapsed; }))
            << "the pane is " << (collapsed ? "shown" : "hidden") << " by the item";
        // The same copy of the command now gives the opposite title, since the title is worked out
        // at each call.
        EXPECT_EQ(menuItem.title(), collapsed ? QStringLiteral("Hide Info") : QStringLiteral("Show Info"));
        EXPECT_EQ(info->label(), QStringLiteral("Info")) << "the toolbar item keeps its label";
    }
}

TEST_F(DocumentToolbarTest, SelectViewAsksForTheViewOfItsSegment)
{
    auto doc = makeDocument();
    doc->showWindows();
    // Forgets requests recorded while the window was opening, leaving only those of the two
    // clicks.
    hooks->imageFlowVisible.clear();
    auto *segments = qobject_cast<SegmentedControl *>(item(*doc, QStringLiteral("SelectView"))->view());
    ASSERT_NE(segments, nullptr);
    EXPECT_EQ(segments->selectedSegment(), 0) << "no cover flow is shown";
    // Segment 1 goes first because segment 0 is already selected. The clicks ask for cover flow on
    // and then off, recorded as true, false.
    segments->segmentButton(1)->click();
    segments->segmentButton(0)->click();
    EXPECT_EQ(hooks->imageFlowVisible, (std::vector<bool>{true, false}));
}

TEST_F(DocumentToolbarTest, ACustomizationIsKeptForTheNextWindow)
{
    auto first = makeDocument();
    first->showWindows();
    // Stands in for the customize dialog: it receives the allowed items and returns the new set at
    // once, so nothing has to be clicked.
    first->toolbar()->toolbar().setCustomizer(
        [](const QStringList &allowed, const QStringList &, const QStringList &) -> std::optional<QStringList> {
            EXPECT_EQ(allowed, DocumentToolbar::allowedItemIdentifiers());
            return QStringList{QStringLiteral("Scan All"), QStringLiteral("SelectView")};
        });
    ASSERT_TRUE(first->toolbar()->toolbar().runCustomizationPalette());
    // The chosen identifiers are stored in order under a key that ends in the toolbar's
    // identifier, so changing that identifier would lose saved sets.
    EXPECT_EQ(defaults().stringArrayForKey(QStringLiteral("NSToolbar Configuration myToolbar")),
              (QStringList{QStringLiteral("Scan All"), QStringLiteral("SelectView")}));

    // The second window is made while the first still exists and must start with the two saved
    // items, not the twelve of the default set.
    auto second = makeDocument();
    second->showWindows();
    EXPECT_EQ(second->toolbar()->toolbar().itemIdentifiers(),
              (QStringList{QStringLiteral("Scan All"), QStringLiteral("SelectView")}));
}

TEST_F(DocumentToolbarTest, TheCollectionMenuAddsPdfAndEpsDocumentsAndRemovesTheSelectedOnes)
{
    auto doc = makeDocument();
    doc->showWindows();
    const kestora::platform::MenuCommand add = menuCommand(*doc, QStringLiteral("addDocuments"));
    const kestora::platform::MenuCommand remove = menuCommand(*doc, QStringLiteral("removeDocuments"));
    // Checks that the functions are there before any is called, as the lookup returns an empty
    // command when it finds none.
    ASSERT_TRUE(add.trigger && add.isEnabled && remove.trigger && remove.isEnabled);
    EXPECT_TRUE(add.isEnabled());
    EXPECT_FALSE(remove.isEnabled());

    // What the add panel will return, as if the user had picked both files.
    desktop->chosen = {makeFile(QStringLiteral("flyer.pdf"), QByteArrayLiteral("%PDF-1.4\n")),
                       makeFile(QStringLiteral("logo.eps"))};
    add.trigger();
    EXPECT_EQ(desktop->lastPrompt, QStringLiteral("Add"));
    // The panel must accept file extensions and also the quoted four-character type codes of
    // classic Mac files. The quotes belong to the strings, and the space in 'PDF ' fills it up to
    // four characters.
    for (const char *type : {"ai", "pdf", "eps", "'PDF '", "'EPSF'"})
        EXPECT_TRUE(desktop->lastTypes.contains(QString::fromLatin1(type))) << type;
    // The documents may arrive after the trigger has returned, so events are processed until both
    // are listed.
    ASSERT_TRUE(spinUntil([&] { return doc->docFiles().size() == 2; }));

    // Only the first of the two documents is selected, so a confirmed removal takes the list from
    // 2 to 1 and not to 0.
    select(*doc, {doc->docFiles().front()});
    EXPECT_TRUE(remove.isEnabled());
    desktop->confirmAnswer = false;
    remove.trigger();
    ASSERT_EQ(desktop->confirms.size(), 1u);
    EXPECT_EQ(desktop->confirms[0].message, QStringLiteral("This cannot be undone."));
    EXPECT_EQ(desktop->buttons[0], (QStringList{QStringLiteral("Yes"), QStringLiteral("No")}));
    EXPECT_EQ(doc->docFiles().size(), 2u) << "\"No\" keeps the list";
    desktop->confirmAnswer = true;
    remove.trigger();
    EXPECT_EQ(doc->docFiles().size(), 1u);
    doc->updateChangeCount(kestora::platform::Document::Change::Cleared);
}

TEST_F(DocumentToolbarTest, RevealAndOpenGoToTheDesktopAndBeepWhenItCannot)
{
    auto doc = makeDocument();
    doc->showWindows();
    const kestora::platform::MenuCommand reveal = menuCommand(*doc, QStringLiteral("revealInFinder"));
    const kestora::platform::MenuCommand open = menuCommand(*doc, QStringLiteral("openInEditor"));
    EXPECT_FALSE(reveal.isEnabled()) << "no current entry";
    // Triggered although disabled, to show that the commands themselves cope with having no
    // current entry and do not rely on the menu to hold them back.
    reveal.trigger();
    open.trigger();
    EXPECT_TRUE(desktop->revealed.isEmpty());
    EXPECT_TRUE(desktop->opened.isEmpty());
    EXPECT_EQ(desktop->beeps, 0) << "nothing to reveal is no failure";

    const QString file = makeFile(QStringLiteral("Poster.ai"));
    const KSDocFileRef entry = doc->addDocument(file);
    // The current entry is set directly; reveal and open go by it and not by the outline's
    // selection.
    doc->setCurrDocFile(entry);
    EXPECT_TRUE(reveal.isEnabled());
    EXPECT_TRUE(open.isEnabled());
    reveal.trigger();
    open.trigger();
    EXPECT_EQ(desktop->revealed, QStringList{file});
    EXPECT_EQ(desktop->opened, QStringList{file});
    EXPECT_EQ(desktop->beeps, 0);

    // From here the desktop refuses both requests, and each refusal adds one beep: 1 after reveal,
    // 2 after open.
    desktop->desktopAnswers = false;
    reveal.trigger();
    EXPECT_EQ(desktop->beeps, 1);
    open.trigger();
    EXPECT_EQ(desktop->beeps, 2);
    doc->updateChangeCount(kestora::platform::Document::Change::Cleared);
}

TEST_F(DocumentToolbarTest, TheToolbarItsMenuAndItsCustomizeDialogAsAUserSeesThem)
{
    auto doc = makeDocument();
    doc->showWindows();
    // A fixed size gives the pictures the same frame on each run and sets the width the toolbar
    // has to fit into.
    doc->window()->resize(1100, 640);
    const KSDocFileList added = doc->addDocumentsFromPathsInArray(
        {makeFile(QStringLiteral("Poster.ai")), makeFile(QStringLiteral("Flyer.ai"))});
    select(*doc, {added.front()});
    Toolbar &toolbar = doc->toolbar()->toolbar();
    // Every item's text fits: the bar is wide enough for the whole default set.
    EXPECT_LE(toolbar.bar()->sizeHint().width(), doc->window()->width());
    kestora::test::snapshot(QStringLiteral("toolbar-1-window"));

    std::unique_ptr<QMenu> menu = toolbar.contextMenu();
    ASSERT_EQ(menu->actions().size(), 1);
    // A popup returns at once, where exec would block until the menu closed and the picture could
    // not be taken.
    menu->popup(toolbar.bar()->mapToGlobal(QPoint(300, 20)));
    kestora::test::snapshot(QStringLiteral("toolbar-2-context-menu"));
    menu->close();

    // Built directly from the allowed, current and default sets. The window has not been
    // customized, so the chosen list starts out equal to the default one.
    ToolbarCustomizeDialog dialog(toolbar, toolbar.allowedItemIdentifiers(), toolbar.itemIdentifiers(),
                                  toolbar.defaultItemIdentifiers(), doc->window());
    EXPECT_EQ(dialog.allowedList()->count(), DocumentToolbar::allowedItemIdentifiers().size());
    EXPECT_EQ(dialog.chosenIdentifiers(), DocumentToolbar::defaultItemIdentifiers());
    // Shown without a modal loop, so that the test goes on to take the picture.
    dialog.show();
    kestora::test::snapshot(QStringLiteral("toolbar-3-customize"));
    dialog.reject();
    doc->updateChangeCount(kestora::platform::Document::Change::Cleared);
}

TEST(DocumentAlertTest, AlertsCarryTheApplicationsNameAndTheirTextInside)
{
    QMainWindow window;
    MyDocumentDialogPrompts dialogs;
    QString windowTitle, text, informative;
    int seen = 0;
    // Must be called before the dialog it answers. The dialog blocks its caller in a nested event
    // loop, and that loop fires the timer, which finds the box, copies its texts and closes it.
    // The flag is captured by value because this call has returned by the time the timer runs.
    const auto answer = [&](bool accept) {
        QTimer::singleShot(0, [&, accept] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            windowTitle = box->windowTitle();
            text = box->text();
            informative = box->informativeText();
            ++seen;
            if (accept)
                box->accept();
            else
                box->reject();
        });
    };
    answer(true);
    dialogs.showAlert(nullptr, QStringLiteral("Unable to add document \"x.txt\"."),
                      QStringLiteral("The document is either an incorrect type or an unknown format."));
    // Shows that the timer found a box, so the texts compared below come from this alert.
    ASSERT_EQ(seen, 1);
    EXPECT_EQ(windowTitle, QStringLiteral("Kestora"));
    EXPECT_EQ(text, QStringLiteral("Unable to add document \"x.txt\"."));
    EXPECT_EQ(informative, QStringLiteral("The document is either an incorrect type or an unknown format."));

    answer(false);
    dialogs.confirm(nullptr, QStringLiteral("Are you sure you want to remove the selected document(s)?"),
                    QStringLiteral("This cannot be undone."), QStringLiteral("Yes"), QStringLiteral("No"));
    ASSERT_EQ(seen, 2);
    // The caption is the application's name again, and the question stands inside the box as its
    // text.
    EXPECT_EQ(windowTitle, QStringLiteral("Kestora"));
    EXPECT_EQ(text, QStringLiteral("Are you sure you want to remove the selected document(s)?"));
    EXPECT_EQ(informative, QStringLiteral("This cannot be undone."));
}

} // namespace

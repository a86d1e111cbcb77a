// The enabling rules of the collection window's commands, over a window state set by hand: every
// menu and toolbar action, the Show/Hide Info title, and the two segmented toolbar items.

#include "document/DocumentValidation.h"
#include "widgets/SegmentedControl.h"
#include "widgets/VDToolbarItem.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QToolButton>

#include <functional>

namespace {

// Checks the enabling rules without a window: plain fields supply the state that the validator
// reads, and small temporary files decide which entries exist. The table drives most of it: each
// row prepares a fresh state, names an action and gives the expected answer, which is compared
// once as a menu item and once as a toolbar button. The later tests keep one validator and change
// the state between calls, which works because it reads the state anew each time. They cover what
// a plain yes or no cannot express: the info title and the segments of two toolbar items.
class FakeState : public DocumentValidationState {
public:
    const KSDocFileList &docFiles() const override { return docs; }
    const KSDocFileList &collFiles() const override { return coll; }
    KSDocFileList selectedItems() const override { return selected; }
    KSDocFileRef currDocFile() const override { return current; }
    bool infoViewIsCollapsed() const override { return infoCollapsed; }
    bool imageFlowIsVisible() const override { return coverFlow; }
    bool runIsUnderWay() const override { return running; }
    bool isWaitingForRuns() const override { return closing; }

    // Set directly by the tests. Both lists are handed out by reference, so a change here is seen
    // at the next validation.
    KSDocFileList docs;
    KSDocFileList coll;
    KSDocFileList selected;
    KSDocFileRef current;
    // The defaults describe a quiet window with nothing listed or selected, so a row sets only
    // what its rule depends on.
    bool infoCollapsed = true;
    bool coverFlow = false;
    bool running = false;
    bool closing = false;
};

// Entries whose files are there or not, made in a temporary folder.
class Entries {
public:
    // Writes a small file before making the entry, so that it is found on disk. The content does
    // not matter, as the rules look at kind, subtype and presence.
    KSDocFileRef existing(const QString &name, int32_t kind, int32_t subKind = 0)
    {
        const QString p = m_dir.filePath(name);
        // An EXPECT and not an ASSERT, because an ASSERT returns without a value and cannot be
        // used in a function that has to return one.
        EXPECT_TRUE(kestora::test::writeFile(p, QByteArrayLiteral("bytes")));
        return KSDocFile::docFileWithPath(p, kind, subKind);
    }
    // Points into a subfolder that is never created, so the file cannot be there, even when an
    // existing entry has the same name.
    KSDocFileRef missing(const QString &name, int32_t kind, int32_t subKind = 0)
    {
        return KSDocFile::docFileWithPath(m_dir.filePath(QStringLiteral("gone/") + name), kind, subKind);
    }

private:
    // The folder is deleted together with this object, so it has to outlive every check that looks
    // for a file.
    QTemporaryDir m_dir;
};

// One row of the table. The name becomes part of a test name, so it must be unique and made of
// letters, digits and underscores only. The action is the selector with its trailing colon, just
// as menu and toolbar items carry it.
struct Case {
    const char *name;
    const char *action;
    // Runs on a fresh state and a fresh folder for each row, so rows cannot influence one another.
    std::function<void(FakeState &, Entries &)> setUp;
    bool enabled;
};

// For rows that test the default state.
const auto nothing = [](FakeState &, Entries &) {};

// Where a command has several conditions, the rows that switch it off leave the others fulfilled,
// so a wrong answer points to one rule. Actions the validator has no rule for are enabled.
const Case kCases[] = {
    // Actions without a rule.
    {"ShowNotesAlways", "showNotes:", nothing, true},
    {"AddAlways", "addDocumentsAction:", nothing, true},
    {"UnknownAlways", "somethingElse:", nothing, true},
    {"ToggleInfoAlways", "toggleInfo:", [](FakeState &s, Entries &) { s.closing = true; }, true},
    // The document list.
    {"ScanAllOffWhenEmpty", "scanAllDocuments:", nothing, false},
    {"ScanAllOnWithADocument", "scanAllDocuments:",
     [](FakeState &s, Entries &e) { s.docs = {e.missing(QStringLiteral("a.ai"), KSDocTypeDocument)}; }, true},
    {"ScanAllOffWhileClosing", "scanAllDocuments:",
     [](FakeState &s, Entries &e) {
         // The list is filled, so closing is the only reason left for the command to be off.
         s.docs = {e.existing(QStringLiteral("a.ai"), KSDocTypeDocument)};
         s.closing = true;
     },
     false},
    {"UpdateOffWhenEmpty", "updateCollectionFiles:", nothing, false},
    {"UpdateOnWithADocument", "updateCollectionFiles:",
     [](FakeState &s, Entries &e) { s.docs = {e.missing(QStringLiteral("a.ai"), KSDocTypeDocument)}; }, true},
    // The selection of the documents outline.
    {"ScanSelectedOffWithoutSelection", "scanSelectedDocuments:", nothing, false},
    {"ScanSelectedOnForAnExistingDocument", "scanSelectedDocuments:",
     [](FakeState &s, Entries &e) { s.selected = {e.existing(QStringLiteral("a.ai"), KSDocTypeDocument)}; }, true},
    {"ScanSelectedOffForAMissingDocument", "scanSelectedDocuments:",
     [](FakeState &s, Entries &e) { s.selected = {e.missing(QStringLiteral("a.ai"), KSDocTypeDocument)}; }, false},
    {"ScanSelectedOnForAnEpsImageWithoutDocuments", "scanSelectedDocuments:",
     [](FakeState &s, Entries &e) {
         // An EPS image can be scanned like a document, so it is enough without any document
         // selected. The next row has another image subtype and stays off.
         s.selected = {e.existing(QStringLiteral("logo.eps"), KSDocTypeImage, KSDocSubTypeEPSImage)};
     },
     true},
    {"ScanSelectedOffForAnotherImage", "scanSelectedDocuments:",
     [](FakeState &s, Entries &e) { s.selected = {e.existing(QStringLiteral("photo.tif"), KSDocTypeImage, 2)}; },
     false},
    {"ScanSelectedOnForAMissingDocumentBesideAnEpsImage", "scanSelectedDocuments:",
     [](FakeState &s, Entries &e) {
         // The missing document alone would leave the command off, as an earlier row shows. One
         // entry that can be scanned is enough to turn it on.
         s.selected = {e.missing(QStringLiteral("a.ai"), KSDocTypeDocument),
                       e.existing(QStringLiteral("logo.eps"), KSDocTypeImage, KSDocSubTypeEPSImage)};
     },
     true},
    {"ScanSelectedOffWhileClosing", "scanSelectedDocuments:",
     [](FakeState &s, Entries &e) {
         // The file exists, so without closing this would be the enabled case from above.
         s.selected = {e.existing(QStringLiteral("a.ai"), KSDocTypeDocument)};
         s.closing = true;
     },
     false},
    {"RemoveOffWithoutSelection", "removeSelectedDocuments:", nothing, false},
    {"RemoveOnForAMissingDocument", "removeSelectedDocuments:",
     [](FakeState &s, Entries &e) { s.selected = {e.missing(QStringLiteral("a.ai"), KSDocTypeDocument)}; }, true},
    {"RemoveOffForAnImageOnly", "removeSelectedDocuments:",
     [](FakeState &s, Entries &e) { s.selected = {e.existing(QStringLiteral("p.tif"), KSDocTypeImage)}; }, false},
    {"LocateOffWithoutSelection", "locateSelectedMissingImages:", nothing, false},
    {"LocateOnForAMissingImage", "locateSelectedMissingImages:",
     [](FakeState &s, Entries &e) { s.selected = {e.missing(QStringLiteral("p.tif"), KSDocTypeImage)}; }, true},
    {"LocateOffForAnImageThatIsThere", "locateSelectedMissingImages:",
     [](FakeState &s, Entries &e) { s.selected = {e.existing(QStringLiteral("p.tif"), KSDocTypeImage)}; }, false},
    {"LocateOffForAMissingFont", "locateSelectedMissingImages:",
     [](FakeState &s, Entries &e) { s.selected = {e.missing(QStringLiteral("Futura"), KSDocTypeFont)}; }, false},
    {"LocateOnForADocumentWithAMissingGrandchildImage", "locateSelectedMissingImages:",
     [](FakeState &s, Entries &e) {
         // Builds a.ai > Images > p.tif with only the document selected. The missing image is two
         // levels down, so looking at the direct children alone would not find it.
         KSDocFileRef doc = e.existing(QStringLiteral("a.ai"), KSDocTypeDocument);
         KSDocFileRef group = KSDocFile::docFileWithPath(QStringLiteral("Images"), KSDocTypeGroup);
         group->addChild(e.missing(QStringLiteral("p.tif"), KSDocTypeImage));
         doc->addChild(group);
         s.selected = {doc};
     },
     true},
    {"LocateOffForADocumentWhoseImagesAreThere", "locateSelectedMissingImages:",
     [](FakeState &s, Entries &e) {
         // The same tree with the image present. The group has no file of its own, yet the command
         // is off, so a group does not count as a missing image.
         KSDocFileRef doc = e.existing(QStringLiteral("a.ai"), KSDocTypeDocument);
         KSDocFileRef group = KSDocFile::docFileWithPath(QStringLiteral("Images"), KSDocTypeGroup);
         group->addChild(e.existing(QStringLiteral("p.tif"), KSDocTypeImage));
         doc->addChild(group);
         s.selected = {doc};
     },
     false},
    // The collection tree.
    {"CollectOffWithAnEmptyTree", "collectFiles:",
     [](FakeState &s, Entries &e) { s.docs = {e.existing(QStringLiteral("a.ai"), KSDocTypeDocument)}; }, false},
    {"CollectOnWithATree", "collectFiles:",
     [](FakeState &s, Entries &) { s.coll = {KSDocFile::docFileWithPath(QStringLiteral("Documents"), KSDocTypeGroup)}; },
     true},
    {"CollectOffWhileAScanRuns", "collectFiles:",
     [](FakeState &s, Entries &) {
         // A single group with no children already counts as a tree, so only the running scan
         // keeps the command off.
         s.coll = {KSDocFile::docFileWithPath(QStringLiteral("Documents"), KSDocTypeGroup)};
         s.running = true;
     },
     false},
    {"CollectOffWhileClosing", "collectFiles:",
     [](FakeState &s, Entries &) {
         // The tree is there and no scan runs; closing alone is enough to switch collecting off.
         s.coll = {KSDocFile::docFileWithPath(QStringLiteral("Documents"), KSDocTypeGroup)};
         s.closing = true;
     },
     false},
    // The current entry.
    {"RevealOffWithoutCurrentEntry", "revealInFinder:", nothing, false},
    {"RevealOnForAFileThatIsThere", "revealInFinder:",
     [](FakeState &s, Entries &e) { s.current = e.existing(QStringLiteral("p.tif"), KSDocTypeImage); }, true},
    {"RevealOnForADocumentThatIsThere", "revealInFinder:",
     [](FakeState &s, Entries &e) { s.current = e.existing(QStringLiteral("a.ai"), KSDocTypeDocument); }, true},
    {"RevealOffForAMissingFile", "revealInFinder:",
     [](FakeState &s, Entries &e) { s.current = e.missing(QStringLiteral("p.tif"), KSDocTypeImage); }, false},
    {"RevealOffForAGroup", "revealInFinder:",
     [](FakeState &s, Entries &) { s.current = KSDocFile::docFileWithPath(QStringLiteral("Images"), KSDocTypeGroup); },
     false},
    {"OpenOffWithoutCurrentEntry", "openInEditor:", nothing, false},
    {"OpenOnForADocument", "openInEditor:",
     [](FakeState &s, Entries &e) { s.current = e.existing(QStringLiteral("a.ai"), KSDocTypeDocument); }, true},
    {"OpenOffForAFont", "openInEditor:",
     [](FakeState &s, Entries &e) { s.current = e.existing(QStringLiteral("f.otf"), KSDocTypeFont); }, false},
    {"OpenOffForAMissingImage", "openInEditor:",
     [](FakeState &s, Entries &e) { s.current = e.missing(QStringLiteral("p.tif"), KSDocTypeImage); }, false},
    {"QuickLookOffWithoutCurrentEntry", "toggleQuickLookPreview:", nothing, false},
    {"QuickLookOnForAFileThatIsThere", "toggleQuickLookPreview:",
     [](FakeState &s, Entries &e) { s.current = e.existing(QStringLiteral("p.tif"), KSDocTypeImage); }, true},
};

// Adds nothing to the parameterized base; it exists to give the table its suite name.
class DocumentValidationTableTest : public ::testing::TestWithParam<Case> {};

TEST_P(DocumentValidationTableTest, EnablesTheAction)
{
    const Case &c = GetParam();
    FakeState state;
    Entries entries;
    // Prepares the state before any check. The entries stay alive to the end of the test, because
    // the rules look for their files when asked.
    c.setUp(state, entries);
    const DocumentValidation validation(state);
    EXPECT_EQ(validation.validateMenuItem(QString::fromLatin1(c.action)), c.enabled);

    // A button item of the same action follows the same rule.
    VDButtonToolbarItem item(QStringLiteral("Some Item"));
    // Only the action matters for the rule; the identifier is an arbitrary one that matches no
    // real item.
    item.setAction(QString::fromLatin1(c.action));
    EXPECT_EQ(validation.validateToolbarItem(item), c.enabled);
}

// Names each test after its row, as in
// Table/DocumentValidationTableTest.EnablesTheAction/AddAlways, so one row can be picked with a
// filter. Without this the rows would be numbered.
INSTANTIATE_TEST_SUITE_P(Table, DocumentValidationTableTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case> &param) { return std::string(param.param.name); });

TEST(DocumentValidationTest, TheInfoItemTitleFollowsTheInfoPane)
{
    FakeState state;
    // Made before the state is changed, so both titles below show that the pane is looked at on
    // each call and not remembered.
    const DocumentValidation validation(state);
    state.infoCollapsed = true;
    EXPECT_EQ(validation.menuItemTitle(QStringLiteral("toggleInfo:")), QStringLiteral("Show Info"));
    state.infoCollapsed = false;
    EXPECT_EQ(validation.menuItemTitle(QStringLiteral("toggleInfo:")), QStringLiteral("Hide Info"));
    // An empty result means that the title is to be left alone, which differs from an empty title.
    EXPECT_FALSE(validation.menuItemTitle(QStringLiteral("collectFiles:")).has_value())
        << "other items keep their titles";
}

TEST(DocumentValidationTest, AddRemoveEnablesItsRemoveSegmentWhileDocumentsAreSelected)
{
    Entries entries;
    FakeState state;
    const DocumentValidation validation(state);
    VDToolbarItem item(QStringLiteral("AddRemove"));
    item.setAction(QStringLiteral("addRemoveDocumentsAction:"));
    // Momentary segments work like push buttons and keep no selection, so only their enabling is
    // of interest here.
    auto *control = new SegmentedControl(2, SegmentedControl::TrackingMode::Momentary);
    item.setView(control);

    // The item as a whole stays enabled without a selection. Otherwise the add segment would be
    // unreachable in an empty window.
    EXPECT_TRUE(validation.validateToolbarItem(item));
    EXPECT_TRUE(control->isEnabledForSegment(0));
    EXPECT_FALSE(control->isEnabledForSegment(1));

    state.selected = {entries.existing(QStringLiteral("p.tif"), KSDocTypeImage)};
    // Called for its effect on the control: validating the item also sets the enabling of its
    // segments.
    validation.validateToolbarItem(item);
    EXPECT_FALSE(control->isEnabledForSegment(1)) << "an image is no document";

    // The selection now mixes an image with a document whose file is gone. One document is enough,
    // and it need not exist, since removing only takes it off the list.
    state.selected.push_back(entries.missing(QStringLiteral("a.ai"), KSDocTypeDocument));
    EXPECT_TRUE(validation.validateToolbarItem(item));
    EXPECT_TRUE(control->isEnabledForSegment(1));
}

TEST(DocumentValidationTest, SelectViewShowsTheViewOnScreen)
{
    FakeState state;
    const DocumentValidation validation(state);
    VDToolbarItem item(QStringLiteral("SelectView"));
    item.setAction(QStringLiteral("selectViewAction:"));
    // One segment stays selected at a time, which lets the control show the current view as well
    // as choose it.
    auto *control = new SegmentedControl(2, SegmentedControl::TrackingMode::SelectOne);
    item.setView(control);
    int changes = 0;
    // Counts how often segment 1 changes its state. The first validation moves the selection from
    // 0 to 1 and adds one; the second finds it already right and adds none.
    QObject::connect(control->segmentButton(1), &QAbstractButton::toggled, [&] { ++changes; });

    state.coverFlow = true;
    EXPECT_TRUE(validation.validateToolbarItem(item));
    EXPECT_EQ(control->selectedSegment(), 1);
    EXPECT_TRUE(validation.validateToolbarItem(item));
    EXPECT_EQ(changes, 1) << "the segment is set only when it differs";
    // Two changes at once: the selection has to go back to segment 0, and the item has to stay
    // enabled although the window is closing.
    state.coverFlow = false;
    state.closing = true;
    EXPECT_TRUE(validation.validateToolbarItem(item)) << "the view can always be chosen";
    EXPECT_EQ(control->selectedSegment(), 0);
}

} // namespace

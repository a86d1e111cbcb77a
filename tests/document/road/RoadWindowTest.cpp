// The main road from the collection window: add generated documents, scan them through the
// window's command, read the collection outline, the footer and the buttons, and take the notes
// sheet's settings into the saved collection file.

#include "tests/document/road/RoadFixture.h"

#include "widgets/KSOutlineView.h"
#include "document/NotesSheet.h"
#include "document/StatusSheet.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>

using namespace kestora::test;
using namespace kestora::test::road;

namespace {

// Drives a collection document through its window: generated files are added, menu commands are
// triggered by id, and the results are read back from the document tree, the outline, the footer,
// the buttons and a saved file. A scan runs as queued work, so a test triggers it, calls drain()
// and reads the tree after that. The scan tests build their files with makeJob() and skip when the
// fixture fonts are absent, while the menu and notes tests use plain files from makeFile() and
// need no fonts. Entries are fetched by index, and a name check guards the index before more is
// built on it.
TEST_F(RoadTest, ScanAllFromTheMenuFillsTheCollectionOutlineWithOwnersAndTheFooter)
{
    if (!makeJob())
        GTEST_SKIP() << "fixture fonts are not installed";
    MyDocument &doc = openWindow();
    doc.addDocumentsFromPathsInArray({posterPath, flyerPath});
    ASSERT_TRUE(enabled(QStringLiteral("scanAll")));
    // Has to be set up before the trigger: by the time drain() returns the sheet is hidden again,
    // as the end of this test checks.
    snapshotStatusSheetDuringScan(QStringLiteral("2-status-sheet-during-scan"));
    trigger(QStringLiteral("scanAll"));
    ASSERT_TRUE(drain());

    // The poster was passed first, yet the flyer is expected at index 0, so the list does not keep
    // the order of the added paths. The name check below stops the test if the two are swapped.
    const KSDocFileRef poster = doc.docFiles().at(1);
    const KSDocFileRef flyer = doc.docFiles().at(0);
    ASSERT_EQ(poster->name(), QStringLiteral("Poster.ai"));
    // shape() writes a tree as name[children]. Here the poster has an Images and a Fonts group,
    // and art.eps carries a Fonts group of its own because placed images are scanned for fonts
    // too.
    EXPECT_EQ(shape(poster), QStringLiteral("Images[art.eps[Fonts[NimbusSans-Bold]],photo.tif],Fonts[DejaVuSans]"));
    EXPECT_EQ(shape(flyer), QStringLiteral("Images[photo.tif],Fonts[DejaVuSans]"));

    // The collection tree: each file once, owned by every entry that uses it.
    EXPECT_EQ(namesOf(doc.collFiles()), (QStringList{"Documents", "Images", "Fonts"}));
    EXPECT_EQ(namesOf(group(QStringLiteral("Documents"))->children()), (QStringList{"Flyer.ai", "Poster.ai"}));
    EXPECT_EQ(namesOf(group(QStringLiteral("Images"))->children()), (QStringList{"art.eps", "photo.tif"}));
    // Index 1 relies on the order checked just above, art.eps before photo.tif. The poster and the
    // flyer both place the photo, so a single entry with two owners is expected instead of two
    // entries.
    const KSDocFileRef photo = group(QStringLiteral("Images"))->children().at(1);
    EXPECT_EQ(photo->owners().size(), 2u);
    const KSDocFileList fontFiles = group(QStringLiteral("Fonts"))->children();
    // Fonts are matched by the file name in their path, which proves that a font name such as
    // NimbusSans-Bold was resolved to a file on disk.
    QStringList fontPaths;
    for (const KSDocFileRef &f : fontFiles)
        fontPaths << QFileInfo(f->path()).fileName();
    // The Type 1 font brings no printer-font entry: the fixture has no separate metrics file.
    EXPECT_TRUE(fontPaths.contains(QStringLiteral("DejaVuSans.ttf"))) << qPrintable(fontPaths.join(','));
    EXPECT_TRUE(fontPaths.contains(QStringLiteral("NimbusSans-Bold.t1"))) << qPrintable(fontPaths.join(','));
    for (const KSDocFileRef &f : fontFiles) {
        // The Bold font is left out of the owner check because it is reached through art.eps
        // alone. If no path matched, this loop would check nothing, which is why the contains()
        // test above is needed.
        if (f->path().endsWith(QStringLiteral("DejaVuSans.ttf"))) {
            EXPECT_EQ(f->owners().size(), 2u) << "both documents use DejaVuSans";
        }
    }

    // The outline shows the tree with its groups expanded.
    QAbstractItemModel *model = doc.collOutlineView()->model();
    ASSERT_EQ(model->rowCount(), 3);
    for (int row = 0; row < 3; ++row) {
        EXPECT_TRUE(doc.collOutlineView()->isExpanded(model->index(row, 0))) << row;
        // Rows of the model are expected in the same order as collFiles(), so one index serves
        // both. The cast avoids comparing the model's int with an unsigned size.
        EXPECT_EQ(model->rowCount(model->index(row, 0)), int(doc.collFiles()[size_t(row)]->children().size()));
    }

    const QString footer = doc.fileFooterText()->text();
    // The counts are of distinct files: photo.tif is used twice but counted once, giving 2 images.
    // The font count is taken from the tree, so with two font files the text ends in "2 document,
    // 2 image, 2 font files".
    EXPECT_TRUE(footer.endsWith(QStringLiteral(" (2 document, 2 image, %1 font files) to be collected.")
                                    .arg(fontFiles.size())))
        << qPrintable(footer);
    EXPECT_TRUE(doc.collectButton()->isEnabled());
    // isHidden() reports whether the button itself was hidden, whatever the state of its parent
    // window, so this holds even where the window is not on screen.
    EXPECT_FALSE(doc.collectSeparatelyButton()->isHidden()) << "two documents are to be collected";
    EXPECT_TRUE(doc.validateMenuItem(QStringLiteral("collectFiles:")));

    // The status sheet was shown over the window and is gone again.
    auto *sheet = doc.window()->findChild<StatusSheet *>();
    // The sheet stays a child of the window after it closes, so it can still be found and asked
    // for the last title it showed.
    ASSERT_NE(sheet, nullptr);
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_TRUE(sheet->shownTitle().startsWith(QStringLiteral("Scanning: "))) << qPrintable(sheet->shownTitle());
    EXPECT_TRUE(doc.isDocumentEdited() || doc.isUntitled());

    doc.docOutlineView()->expandAll();
    snapshot(QStringLiteral("1-window-scanned"));
}

TEST_F(RoadTest, ScanDocumentScansOnlyTheSelectionAndAddingScansWhenAsked)
{
    if (!makeJob())
        GTEST_SKIP() << "fixture fonts are not installed";
    // Set before the document is added, since adding is what reads it. No scan command is
    // triggered for the poster: draining the queue after the add has to be enough.
    defaults().setBool(QStringLiteral("Scan Document When Added"), true);
    MyDocument &doc = openWindow();
    doc.addDocumentsFromPathsInArray({posterPath});
    ASSERT_TRUE(drain());
    const KSDocFileRef poster = doc.docFiles().at(0);
    EXPECT_FALSE(poster->needsScan());
    EXPECT_EQ(shape(poster), QStringLiteral("Images[art.eps[Fonts[NimbusSans-Bold]],photo.tif],Fonts[DejaVuSans]"));

    // Switched while the window is open. The next add must follow the new value, so the flyer
    // arrives without children until it is scanned by command.
    defaults().setBool(QStringLiteral("Scan Document When Added"), false);
    doc.addDocumentsFromPathsInArray({flyerPath});
    const KSDocFileRef flyer = doc.docFiles().at(0);
    ASSERT_EQ(flyer->name(), QStringLiteral("Flyer.ai"));
    EXPECT_FALSE(flyer->hasChildren());

    // Nothing selected: the command is off and does nothing.
    doc.docOutlineView()->clearSelection();
    EXPECT_FALSE(enabled(QStringLiteral("scanDocument")));
    selectInDocuments({flyer});
    ASSERT_TRUE(enabled(QStringLiteral("scanDocument")));
    trigger(QStringLiteral("scanDocument"));
    ASSERT_TRUE(drain());
    EXPECT_EQ(shape(flyer), QStringLiteral("Images[photo.tif],Fonts[DejaVuSans]"));
    // The totals cover both documents although the last scan touched just the flyer: the poster's
    // earlier results are kept, and the shared photo still counts once, leaving 2 images.
    EXPECT_TRUE(doc.fileFooterText()->text().contains(QStringLiteral("(2 document, 2 image,")))
        << qPrintable(doc.fileFooterText()->text());
}

TEST_F(RoadTest, MenuEnablingFollowsTheDocumentAndItsSelection)
{
    MyDocument &doc = openWindow();
    struct Case {
        const char *id;
        bool whenEmpty;
    };
    // With no documents, showNotes is the one command in this table that is available, because the
    // notes belong to the collection and not to a document in it.
    const Case cases[] = {{"scanAll", false}, {"scanDocument", false}, {"updateCollectionFiles", false}, {"showNotes", true}};
    for (const Case &c : cases)
        EXPECT_EQ(enabled(QString::fromLatin1(c.id)), c.whenEmpty) << c.id;
    EXPECT_FALSE(doc.validateMenuItem(QStringLiteral("collectFiles:")));
    EXPECT_FALSE(doc.collectButton()->isEnabled());
    EXPECT_TRUE(doc.collectSeparatelyButton()->isHidden());
    EXPECT_TRUE(doc.fileFooterText()->text().endsWith(QStringLiteral("(Zero document files) to be collected.")))
        << qPrintable(doc.fileFooterText()->text());

    const QString kept = makeFile(QStringLiteral("Kept.ai"));
    const QString gone = makeFile(QStringLiteral("Gone.ai"));
    doc.addDocumentsFromPathsInArray({kept, gone});
    EXPECT_TRUE(enabled(QStringLiteral("scanAll")));
    EXPECT_TRUE(enabled(QStringLiteral("updateCollectionFiles")));
    EXPECT_FALSE(enabled(QStringLiteral("scanDocument"))) << "nothing selected";
    EXPECT_TRUE(doc.validateMenuItem(QStringLiteral("collectFiles:")));
    // Before a scan there are no images or fonts to list, so the footer uses the short form with
    // documents alone.
    EXPECT_TRUE(doc.fileFooterText()->text().contains(QStringLiteral("(2 document files)")))
        << qPrintable(doc.fileFooterText()->text());

    // A selected document whose file is gone cannot be scanned; one that exists can.
    ASSERT_TRUE(QFile::remove(gone));
    const KSDocFileRef goneEntry = doc.docFiles().at(0);
    const KSDocFileRef keptEntry = doc.docFiles().at(1);
    ASSERT_EQ(goneEntry->name(), QStringLiteral("Gone.ai"));
    // The entry stays in the list after its file is deleted. Scanning needs the file and is
    // refused, while removing the entry needs just the selection and stays possible.
    selectInDocuments({goneEntry});
    EXPECT_FALSE(enabled(QStringLiteral("scanDocument")));
    EXPECT_TRUE(doc.validateMenuItem(QStringLiteral("removeSelectedDocuments:")));
    // One existing file in a mixed selection is enough to enable the command.
    selectInDocuments({goneEntry, keptEntry});
    EXPECT_TRUE(enabled(QStringLiteral("scanDocument")));

    // Unticking both documents empties the tree: nothing to collect.
    for (const KSDocFileRef &d : doc.docFiles())
        d->setShouldCollect(false);
    // The collection tree is derived from the documents and their flags, so it is rebuilt here
    // before it is read. Both documents remain in docFiles(), but the tree loses its groups as
    // well, and an empty tree is what turns collecting off.
    doc.updateCollectionFiles();
    EXPECT_TRUE(doc.collFiles().empty());
    EXPECT_FALSE(doc.validateMenuItem(QStringLiteral("collectFiles:")));
    EXPECT_FALSE(doc.collectButton()->isEnabled());
}

TEST_F(RoadTest, TheNotesSheetWritesItsSettingsIntoTheSavedCollection)
{
    MyDocument &doc = openWindow();
    doc.addDocumentsFromPathsInArray({makeFile(QStringLiteral("Poster.ai"))});
    const QString collectionPath = path(QStringLiteral("Job.kestora"));
    doc.setFilePath(collectionPath);
    doc.setFileType(MyDocument::DocumentType);
    ASSERT_TRUE(doc.save());
    // A clean starting point: any edited state seen later must come from the notes sheet.
    ASSERT_FALSE(doc.isDocumentEdited());

    trigger(QStringLiteral("showNotes"));
    NotesSheet *sheet = doc.notesSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    EXPECT_EQ(sheet->parentWidget(), doc.window());

    // An empty file name with the instructions on is refused with an alert; the sheet stays.
    CollectionSettings edited = sheet->settings();
    edited.includeInstructions = 1;
    edited.instructionsFilename.clear();
    sheet->setSettings(edited);
    // The refusal has three signs: a false result, exactly one recorded alert, and a document that
    // is still unedited, so nothing was applied halfway.
    EXPECT_FALSE(sheet->notesAction());
    EXPECT_EQ(prompts->alerts.size(), 1u);
    EXPECT_FALSE(doc.isDocumentEdited());

    // The same settings object is reused with includeInstructions still 1, so the file name is
    // what makes the sheet acceptable this time.
    edited.instructionsFilename = QStringLiteral("Read Me.txt");
    edited.notesText = QStringLiteral("Rush job.\nProof by Friday.");
    edited.ciContact = QStringLiteral("Ana Ruiz");
    sheet->setSettings(edited);
    snapshot(QStringLiteral("3-notes-sheet"));
    ASSERT_TRUE(sheet->notesAction());
    QCoreApplication::processEvents();
    EXPECT_EQ(doc.settings().notesText, edited.notesText);
    EXPECT_EQ(doc.settings().instructionsFilename, QStringLiteral("Read Me.txt"));
    EXPECT_TRUE(doc.isDocumentEdited());
    ASSERT_TRUE(doc.save());

    // A second document object is used so that the values can come only from the file, not from
    // memory.
    MyDocument reread(services());
    kestora::platform::DocumentError error;
    ASSERT_TRUE(reread.readFromFile(collectionPath, MyDocument::DocumentType, &error)) << qPrintable(error.message);
    // Defaults are filled in after reading and must not replace values that the file supplied,
    // which the checks below confirm.
    reread.setDefaultValues();
    EXPECT_EQ(reread.settings().notesText, edited.notesText);
    EXPECT_EQ(reread.settings().ciContact, QStringLiteral("Ana Ruiz"));
    EXPECT_EQ(reread.settings().instructionsFilename, QStringLiteral("Read Me.txt"));
    ASSERT_EQ(reread.docFiles().size(), 1u);

    // Closing the sheet again without a change leaves the document as saved.
    trigger(QStringLiteral("showNotes"));
    ASSERT_NE(doc.notesSheet(), nullptr);
    // Accepting unchanged settings succeeds but must not count as an edit, so the document stays
    // as the last save left it.
    ASSERT_TRUE(doc.notesSheet()->notesAction());
    QCoreApplication::processEvents();
    EXPECT_FALSE(doc.isDocumentEdited());
}

} // namespace

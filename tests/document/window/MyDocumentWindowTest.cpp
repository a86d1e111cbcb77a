// The document window and the document as the framework opens, reverts and closes it.

#include "MyDocumentTestSupport.h"

#include "document/DocumentColumns.h"
#include "widgets/KSOutlineModel.h"
#include "widgets/KSOutlineView.h"
#include "platform/ui/DocumentController.h"

#include <QItemSelectionModel>
#include <QLabel>
#include <QMainWindow>
#include <QTreeView>

using kestora::test::FrameworkPrompts;
using kestora::test::MyDocumentTest;
using kestora::test::spinUntil;

namespace {

// Exercises the document behind its window, first built directly and then opened and reverted
// through a DocumentController. The outlines show the entries through a model, so a test that adds
// children to an entry calls updateCollectionFiles before it looks at their rows. Some effects may
// come only once the event loop runs, which spinUntil waits for. The controller builds its
// documents with the fixture's makeDocument, so the recorded prompts and hooks serve both kinds of
// test, while the framework's own questions and alerts go to FrameworkPrompts.
class ControllerTest : public MyDocumentTest {
protected:
    ControllerTest() : controller(*kestora::test::declaredTypes(), defaults())
    {
        auto owned = std::make_unique<FrameworkPrompts>();
        // Kept before the move, since the controller owns the prompts afterwards and the tests
        // still read the recorded alerts through this pointer.
        frameworkPrompts = owned.get();
        controller.setPrompts(std::move(owned));
        // Both types make the same class, so an Illustrator file opens into a collection too. The
        // lambda captures the fixture, which outlives the controller because the controller is its
        // member.
        for (const QString &type : {MyDocument::DocumentType, MyDocument::IllustratorType})
            controller.registerDocumentClass(type, [this] { return makeDocument(); });
    }
    // Documents are closed here, before the members and the base fixture go, because they were
    // built on its defaults, prompts and hooks. FrameworkPrompts answers DontSave, so a question
    // about unsaved changes does not hold up the closing.
    ~ControllerTest() override { controller.closeAllDocuments(); }

    kestora::platform::DocumentController controller;
    FrameworkPrompts *frameworkPrompts = nullptr;
};

} // namespace

TEST_F(MyDocumentTest, WindowShowsTheDocumentsOutlineWithItsColumns)
{
    auto doc = makeDocument();
    EXPECT_EQ(MyDocument::windowNibName(), QStringLiteral("MyDocument"));
    doc->showWindows();
    ASSERT_NE(doc->window(), nullptr);
    EXPECT_EQ(doc->window()->objectName(), QStringLiteral("MyDocument"));
    EXPECT_TRUE(doc->awakeFromNibCalled());
    EXPECT_EQ(hooks->toolbars, 1);
    ASSERT_EQ(hooks->imageFlowVisible.size(), 1u);
    EXPECT_TRUE(hooks->imageFlowVisible[0]) << "\"Documents Open with Cover Flow\" is on";
    KSOutlineView *outline = doc->docOutlineView();
    ASSERT_NE(outline, nullptr);
    EXPECT_EQ(outline->model()->columnCount(), 6);
    for (KSOutlineView *view : {outline, doc->collOutlineView()}) {
        QStringList ids;
        for (const KSTableColumn &column : view->tableColumns())
            ids.append(column.identifier);
        EXPECT_EQ(ids, (QStringList{QStringLiteral("check"), QStringLiteral("name"), QStringLiteral("type"),
                                    QStringLiteral("size"), QStringLiteral("status"), QStringLiteral("date modified")}));
    }
    EXPECT_TRUE(outline->acceptDrops());
    EXPECT_FALSE(doc->collOutlineView()->acceptDrops());
    EXPECT_EQ(outline->nilString(), QStringLiteral("Drag Illustrator documents to be collected here."));

    const KSDocFileRef entry = doc->addDocument(makeFile(QStringLiteral("Poster.ai")));
    // The child goes onto the entry alone, so the outline is brought up to date by
    // updateCollectionFiles before its rows are read.
    entry->addChild(KSDocFile::docFileWithPath(QStringLiteral("Futura"), KSDocTypeFont));
    doc->updateCollectionFiles();
    ASSERT_EQ(outline->model()->rowCount(), 1);
    const auto column = [&](const QString &id) { return outline->columnIndex(id); };
    const QModelIndex row = outline->model()->index(0, column(DocumentColumns::Name));
    EXPECT_EQ(row.data().toString(), QStringLiteral("Poster.ai"));
    EXPECT_EQ(outline->model()->rowCount(outline->model()->index(0, 0)), 1);
    // The status column shows the status image of the level, no text.
    const QModelIndex status = outline->model()->index(0, column(DocumentColumns::Status));
    EXPECT_TRUE(status.data().toString().isEmpty());
    EXPECT_FALSE(status.data(Qt::DecorationRole).value<QImage>().isNull());
    // Dates in the twelve-hour form with their marker.
    const QString date = outline->model()->index(0, column(DocumentColumns::DateModified)).data().toString();
    // The date is that of the file just made, so either marker is right, depending on the time of
    // day.
    EXPECT_TRUE(date.endsWith(QStringLiteral("AM")) || date.endsWith(QStringLiteral("PM"))) << qPrintable(date);
    doc->updateChangeCount(kestora::platform::Document::Change::Cleared);
}

TEST_F(MyDocumentTest, TickingACollectBoxIsAnEditAndReachesTheEntry)
{
    auto doc = makeDocument();
    doc->showWindows();
    const KSDocFileRef entry = doc->addDocument(makeFile(QStringLiteral("a.ai")));
    // A placed image that is there (a missing one could not be collected at all).
    const KSDocFileRef image = KSDocFile::docFileWithPath(makeFile(QStringLiteral("photo.tif"), QByteArrayLiteral("II*\0")), KSDocTypeImage);
    entry->addChild(image);
    doc->updateCollectionFiles();
    // Starts the count at 0, so that the 1 expected below is the tick's alone.
    doc->updateChangeCount(kestora::platform::Document::Change::Cleared);

    KSOutlineView *outline = doc->docOutlineView();
    QAbstractItemModel *model = outline->model();
    const int check = outline->columnIndex(DocumentColumns::Check);
    outline->expandItem(entry);
    const QModelIndex imageCheck = model->index(0, check, model->index(0, 0));
    ASSERT_TRUE(imageCheck.isValid());
    ASSERT_EQ(imageCheck.data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    // The rebuild may come later than setData, from the event loop, so the counter is noted first
    // and then waited on.
    const int updates = hooks->updates;
    ASSERT_TRUE(model->setData(imageCheck, Qt::Unchecked, Qt::CheckStateRole));
    EXPECT_FALSE(image->wantsCollect());
    ASSERT_TRUE(spinUntil([&] { return hooks->updates > updates; })) << "the collection tree is rebuilt";
    EXPECT_EQ(doc->changeCount(), 1);
    // The unticked image leaves the collection tree but stays a child of its entry, at row 0.
    EXPECT_TRUE(doc->collectionTree().imagesGroup()->children().empty());
    EXPECT_TRUE(outline->isItemExpanded(entry)) << "ticking keeps the document open";
    EXPECT_EQ(model->index(0, check).data(Qt::CheckStateRole).toInt(), int(Qt::Checked))
        << "the document keeps its own tick";

    const KSDocFileRef missing = KSDocFile::docFileWithPath(QStringLiteral("Futura"), KSDocTypeFont);
    entry->addChild(missing);
    doc->updateCollectionFiles();
    // The font was added after the image, so it is row 1. The index is fetched anew, because a
    // QModelIndex must not be kept across a change of the model.
    const QModelIndex missingCheck = model->index(1, check, model->index(0, 0));
    ASSERT_TRUE(missingCheck.isValid());
    EXPECT_FALSE(missingCheck.data(KSOutlineModel::CellStateRole).value<kestora::widgets::CellState>().enabled)
        << "a missing font cannot be collected";
    const int changes = doc->changeCount();
    // The model itself has to refuse the tick, beyond showing the box disabled, and a refused tick
    // must not count as a change.
    EXPECT_FALSE(model->setData(missingCheck, Qt::Checked, Qt::CheckStateRole));
    EXPECT_EQ(doc->changeCount(), changes);
    doc->updateChangeCount(kestora::platform::Document::Change::Cleared);
}

TEST_F(MyDocumentTest, RemovingTheOutlineSelectionTakesOnlyDocuments)
{
    auto doc = makeDocument();
    doc->showWindows();
    doc->addDocument(makeFile(QStringLiteral("a.ai")));
    doc->addDocument(makeFile(QStringLiteral("b.ai")));
    doc->updateCollectionFiles();
    KSOutlineView *outline = doc->docOutlineView();
    // Row 1 is b.ai, the second one added, so a.ai has to be the one left after the removal.
    outline->selectRowIndexes({1}, false);
    ASSERT_EQ(doc->selectedDocuments().size(), 1u);
    doc->addRemoveDocumentsAction(1);
    ASSERT_EQ(doc->docFiles().size(), 1u);
    EXPECT_EQ(doc->docFiles()[0]->name(), QStringLiteral("a.ai"));
    EXPECT_EQ(outline->model()->rowCount(), 1);
    doc->updateChangeCount(kestora::platform::Document::Change::Cleared);
}

TEST_F(ControllerTest, IllustratorDocumentOpensAsANewUntitledCollectionHoldingIt)
{
    const QString ai = makeFile(QStringLiteral("Brochure.ai"));
    auto *doc = qobject_cast<MyDocument *>(controller.openDocument(ai));
    ASSERT_NE(doc, nullptr);
    EXPECT_TRUE(doc->isUntitled());
    EXPECT_EQ(doc->fileType(), MyDocument::DocumentType) << "saved, it becomes a collection file";
    // The entry may arrive only after openDocument has returned, so the event loop runs until it
    // is there, for about a second at most.
    ASSERT_TRUE(spinUntil([&] { return doc->docFiles().size() == 1; }));
    EXPECT_EQ(doc->docFiles()[0]->path(), ai);
    // A changed untitled collection counts as edited only when the default to ask about untitled
    // documents is on, so this rests on its registered value as well.
    EXPECT_TRUE(doc->isDocumentEdited()) << "the collection holds something unsaved";
    EXPECT_EQ(doc->docOutlineView()->model()->rowCount(), 1);
}

TEST_F(ControllerTest, RevertReappliesTheValuesItReads)
{
    const QString collectionPath = path(QStringLiteral("job.kestora"));
    CollectionSettings saved;
    saved.includeInstructions = 1;
    saved.notesText = QStringLiteral("saved notes");
    saved.ciFax = QStringLiteral("saved fax");
    KSDocFileRef entry = KSDocFile::docFileWithPath(makeFile(QStringLiteral("kept.ai")), KSDocTypeDocument);
    ASSERT_TRUE(kestora::test::writeFile(collectionPath, CollectionFile::write(saved, {entry}).value()));

    auto *doc = qobject_cast<MyDocument *>(controller.openDocument(collectionPath));
    ASSERT_NE(doc, nullptr);
    // Opening through the controller applies the file's values by itself; the test makes no call
    // to setDefaultValues.
    EXPECT_EQ(doc->settings(), saved);
    CollectionSettings edited = saved;
    edited.notesText = QStringLiteral("unsaved notes");
    doc->setSettings(edited);
    const KSDocFileRef added = doc->addDocument(makeFile(QStringLiteral("added.ai")));
    // Three things now differ from the file: the notes, the list and the current entry. The revert
    // has to undo them all.
    doc->setCurrDocFile(added);
    ASSERT_TRUE(doc->isDocumentEdited());

    ASSERT_TRUE(doc->revertToSaved());
    EXPECT_EQ(doc->settings(), saved);
    ASSERT_EQ(doc->docFiles().size(), 1u);
    EXPECT_EQ(doc->docFiles()[0]->name(), QStringLiteral("kept.ai"));
    EXPECT_EQ(doc->docOutlineView()->model()->rowCount(), 1);
    EXPECT_EQ(doc->currDocFile(), nullptr) << "the current entry left with the reverted list";
    EXPECT_FALSE(doc->isDocumentEdited());
}

TEST_F(ControllerTest, DamagedCollectionFileIsNotOpened)
{
    // The bytes carry the streamtyped mark but break off soon after, so the file looks like an
    // archive at first and still has to be refused.
    const QString bad = makeFile(QStringLiteral("bad.kestora"), QByteArrayLiteral("\x04\x0bstreamtyped\x81\xe8\x03\x84\x01"));
    EXPECT_EQ(controller.openDocument(bad), nullptr);
    // The document only hands back the error, and the framework shows it once.
    ASSERT_EQ(frameworkPrompts->alerts.size(), 1u);
    EXPECT_EQ(frameworkPrompts->alerts[0].title, QStringLiteral("Unable to read document"));
    EXPECT_EQ(frameworkPrompts->alerts[0].message, QStringLiteral("The document is an unknown format or is corrupt."));
    EXPECT_TRUE(controller.documents().empty());
}

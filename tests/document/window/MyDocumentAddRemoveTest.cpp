// Adding documents (by path, panel and drop), telling Illustrator documents apart, removing.

#include "MyDocumentTestSupport.h"

#include "widgets/KSOutlineView.h"
#include "tests/model/ModelTestSupport.h"
#include "tests/support/EntryNames.h"

#include <QMimeData>
#include <QUrl>

using kestora::test::MyDocumentTest;
using kestora::test::spinUntil;
using kestora::test::writeSidecar;

namespace {

using kestora::test::namesOf;

} // namespace

TEST_F(MyDocumentTest, AddingTheSamePathTwiceGivesTheSameEntryAndTheListStaysSorted)
{
    auto doc = makeDocument();
    const KSDocFileRef melon = doc->addDocument(makeFile(QStringLiteral("melon.ai")));
    const KSDocFileRef apple = doc->addDocument(makeFile(QStringLiteral("Apple.ai")));
    const KSDocFileRef zebra = doc->addDocument(makeFile(QStringLiteral("zebra.ai")));
    // Names the existing file without writing it again; the entry is recognised by its path.
    const KSDocFileRef again = doc->addDocument(path(QStringLiteral("melon.ai")));
    // Compares pointers: a second entry with equal contents would not do.
    EXPECT_EQ(again.get(), melon.get());
    EXPECT_EQ(doc->docFiles().size(), 3u);
    EXPECT_EQ(namesOf(doc->docFiles()), (QStringList{QStringLiteral("Apple.ai"), QStringLiteral("melon.ai"), QStringLiteral("zebra.ai")}));
    // A new entry waits for a scan until something clears the mark, which is why many tests reset
    // it right after adding.
    EXPECT_TRUE(melon->needsScan());
    EXPECT_TRUE(melon->fileSize().isValid()) << "a new entry reads its file information";
    EXPECT_EQ(doc->changeCount(), 3) << "each new document is an edit, the reused one is not";
    (void)apple;
    (void)zebra;
}

TEST_F(MyDocumentTest, AddedPdfWithIllustratorCreatorIsAnIllustratorDocument)
{
    const QString pdf = makeFile(QStringLiteral("artwork.pdf"), QByteArrayLiteral("%PDF-1.4\n"));
    // The sidecar carries the type code first and the creator second. The type says PDF, so only
    // the creator can turn this entry into an Illustrator document.
    ASSERT_TRUE(writeSidecar(pdf, "PDF ", "ART5"));
    auto doc = makeDocument();
    const KSDocFileRef entry = doc->addDocument(pdf);
    EXPECT_EQ(entry->docSubType(), KSDocSubTypeIllustratorDocument);
    const KSDocFileRef plain = doc->addDocument(makeFile(QStringLiteral("plain.pdf"), QByteArrayLiteral("%PDF-1.4\n")));
    // The same content and extension without a sidecar stays a PDF, which confirms that the
    // creator made the difference.
    EXPECT_EQ(plain->docSubType(), KSDocSubTypePDFDocument);
}

TEST_F(MyDocumentTest, AddingScansEveryReturnedEntryOrRebuildsTheTree)
{
    auto doc = makeDocument();
    const KSDocFileRef first = doc->addDocument(makeFile(QStringLiteral("a.ai")));
    // With the mark cleared, finding it set again below shows that the reused entry was included
    // in the scan request.
    first->setNeedsScan(false);

    defaults().setBool(QStringLiteral("Scan Document When Added"), true);
    // One path already in the collection and one new one, so the result mixes a reused and a fresh
    // entry.
    const KSDocFileList added = doc->addDocumentsFromPathsInArray({path(QStringLiteral("a.ai")), makeFile(QStringLiteral("b.ai"))});
    // The batch is handed to the scanner as one request, not one for each file.
    ASSERT_EQ(hooks->scans.size(), 1u);
    ASSERT_EQ(hooks->scans[0].size(), 2u) << "the reused entry is scanned again too";
    // The request keeps the order of the given paths, so the reused entry comes first.
    EXPECT_EQ(hooks->scans[0][0].get(), first.get());
    // Until the scanner is plugged in, the request stays visible on the entries.
    EXPECT_TRUE(first->needsScan());
    EXPECT_EQ(first->statusLevel(), KSStatusLevelNeedsScan);

    defaults().setBool(QStringLiteral("Scan Document When Added"), false);
    const int updates = hooks->updates;
    doc->addDocumentsFromPathsInArray({makeFile(QStringLiteral("c.ai"))});
    // Still the one request from before: with the setting off, adding rebuilds the tree instead of
    // scanning.
    EXPECT_EQ(hooks->scans.size(), 1u);
    EXPECT_EQ(hooks->updates, updates + 1);

    doc->addDocumentsFromPathsInArray({});
    EXPECT_EQ(hooks->updates, updates + 1) << "nothing added, nothing rebuilt";
}

TEST_F(MyDocumentTest, AddPanelOffersEpsAndAddsOneTurnLater)
{
    auto doc = makeDocument();
    prompts->chosen = {makeFile(QStringLiteral("one.ai")), makeFile(QStringLiteral("two.eps"))};
    doc->addDocumentsAction();
    EXPECT_EQ(prompts->lastPrompt, QStringLiteral("Add"));
    EXPECT_TRUE(prompts->lastTypes.contains(QStringLiteral("eps")));
    // The list mixes plain extensions with four-character type codes, which are told apart by
    // their single quotes.
    EXPECT_TRUE(prompts->lastTypes.contains(QStringLiteral("'EPSF'")));
    EXPECT_TRUE(doc->docFiles().empty()) << "the panel's files are added on the next run-loop turn";
    // Runs the event loop until the deferred adding has taken place; without it the collection
    // would stay empty.
    EXPECT_TRUE(spinUntil([&] { return doc->docFiles().size() == 2; }));

    struct Case {
        const char *name;
        bool matches;
    };
    // Case in the extension does not matter. A name without an extension matches only through a
    // type code, as the file after this table does.
    const Case cases[] = {{"x.ai", true}, {"x.AI", true}, {"x.Eps", true}, {"x.PdF", true}, {"x.txt", false}, {"noextension", false}};
    for (const Case &c : cases)
        EXPECT_EQ(MyDocument::fileMatchesDocTypes(makeFile(QString::fromLatin1(c.name)), doc->docTypes()), c.matches) << c.name;
    const QString coded = makeFile(QStringLiteral("coded"));
    ASSERT_TRUE(writeSidecar(coded, "EPSF", "8BIM"));
    EXPECT_TRUE(MyDocument::fileMatchesDocTypes(coded, doc->docTypes())) << "the HFS type code is offered too";
}

TEST_F(MyDocumentTest, IllustratorDocumentsAreToldApartByExtensionThenTypeCode)
{
    auto doc = makeDocument();
    struct Case {
        const char *name;
        const char *type; // sidecar type code, or null
        bool expected;
    };
    // The last extension is tried first, then the type code. So g.pdf passes through its code
    // although its extension does not, and i.ai.txt fails because only txt counts. The creator is
    // not consulted: f has creator ART5 but type PDF, and is refused.
    const Case cases[] = {
        {"a.ai", nullptr, true},     {"b.AI", nullptr, true},   {"c.Ai", nullptr, true},
        {"d.pdf", nullptr, false},   {"e", "ART5", true},       {"f", "PDF ", false},
        {"g.pdf", "ART5", true},     {"h", nullptr, false},     {"i.ai.txt", nullptr, false},
    };
    for (const Case &c : cases) {
        const QString file = makeFile(QString::fromLatin1(c.name));
        // Wrapped in a QByteArray to compare the text; two plain char pointers would be compared
        // by address.
        if (c.type && QByteArray(c.type) == "ART5") {
            ASSERT_TRUE(writeSidecar(file, "ART5", "ART5"));
        } else if (c.type) {
            ASSERT_TRUE(writeSidecar(file, "PDF ", "ART5"));
        }
        EXPECT_EQ(doc->_fileAtPathIsIllustratorDocument(file), c.expected) << c.name;
    }

    // Declared empty extensions and codes match nothing.
    kestora::platform::DocumentType odd;
    odd.name = QStringLiteral("IllustratorType");
    odd.extensions = {QString()};
    odd.osTypes = {QString()};
    MyDocumentServices s = services();
    // Replaces the declared types and keeps the other services, so the results below depend on
    // this list alone.
    s.documentTypes = std::make_shared<const kestora::platform::DocumentTypes>(std::vector<kestora::platform::DocumentType>{odd});
    MyDocument strict(s);
    // This file has neither an extension nor a type code. A plain comparison would find its empty
    // values equal to the empty declared ones.
    EXPECT_FALSE(strict._fileAtPathIsIllustratorDocument(path(QStringLiteral("h"))));
    // Even a .ai file is refused here: the accepted extensions come from the declared types and
    // are not built into the method.
    EXPECT_FALSE(strict._fileAtPathIsIllustratorDocument(path(QStringLiteral("a.ai"))));
}

TEST_F(MyDocumentTest, DropValidationPlacesTheMarkByNameAndRefusesNonIllustratorDrops)
{
    auto doc = makeDocument();
    doc->addDocument(makeFile(QStringLiteral("Apple.ai")));
    doc->addDocument(makeFile(QStringLiteral("Melon.ai")));
    struct Case {
        QStringList files;
        // The row where the drop mark goes, or no value when the drop is refused.
        std::optional<int> expected;
    };
    // Rows are found by name regardless of case among Apple and Melon: kiwi falls between them at
    // 1, and aardvark comes first at 0, where a case-sensitive order would put it last. Refused
    // files in a mixed drop are ignored, so the fourth case is placed by kiwi alone. The rows run
    // in order, which lets later ones use path() for files made earlier.
    const Case cases[] = {
        {{makeFile(QStringLiteral("kiwi.ai"))}, 1},
        {{makeFile(QStringLiteral("Zebra.ai"))}, 2},
        {{makeFile(QStringLiteral("aardvark.AI"))}, 0},
        {{makeFile(QStringLiteral("notes.txt")), path(QStringLiteral("kiwi.ai"))}, 1},
        {{path(QStringLiteral("notes.txt"))}, std::nullopt},
        {{}, std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(doc->outlineViewValidateDrop(c.files), c.expected) << qPrintable(c.files.join(u','));
}

TEST_F(MyDocumentTest, DropOfThreeFilesWithOneRefusedAddsTwoAndTellsAboutOne)
{
    auto doc = makeDocument();
    // The PDF has no sidecar, so nothing marks it as an Illustrator document and it is the one
    // refused.
    const QStringList dropped{makeFile(QStringLiteral("first.ai")), makeFile(QStringLiteral("report.pdf"), QByteArrayLiteral("%PDF-1.4\n")),
                              makeFile(QStringLiteral("second.AI"))};
    // A drop counts as accepted even when some of its files are refused; the alerts tell about
    // those.
    EXPECT_TRUE(doc->outlineViewAcceptDrop(dropped));
    EXPECT_EQ(namesOf(doc->docFiles()), (QStringList{QStringLiteral("first.ai"), QStringLiteral("second.AI")}));
    ASSERT_EQ(prompts->alerts.size(), 1u);
    EXPECT_EQ(prompts->alerts[0].title, QStringLiteral("Unable to add document \"report.pdf\"."));
    EXPECT_EQ(prompts->alerts[0].message, QStringLiteral("The document is either an incorrect type or an unknown format."));

    // Several refused files: one alert each, in drop order, one after another.
    prompts->alerts.clear();
    // A file name can contain a format placeholder such as %@. It has to reach the alert's title
    // unchanged and not be filled in as part of the format.
    EXPECT_TRUE(doc->outlineViewAcceptDrop({makeFile(QStringLiteral("%@ one.txt")), makeFile(QStringLiteral("two.txt"))}));
    ASSERT_EQ(prompts->alerts.size(), 2u);
    EXPECT_EQ(prompts->alerts[0].title, QStringLiteral("Unable to add document \"%@ one.txt\"."));
    EXPECT_EQ(prompts->alerts[1].title, QStringLiteral("Unable to add document \"two.txt\"."));
    // Neither file was added, although the drop again returned true.
    EXPECT_EQ(doc->docFiles().size(), 2u);
}

TEST_F(MyDocumentTest, RemovingAsksAndClearsTheCurrentEntry)
{
    auto doc = makeDocument();
    const KSDocFileRef a = doc->addDocument(makeFile(QStringLiteral("a.ai")));
    const KSDocFileRef b = doc->addDocument(makeFile(QStringLiteral("b.ai")));
    const KSDocFileRef font = KSDocFile::docFileWithPath(QStringLiteral("Times-Roman"), KSDocTypeFont);
    a->addChild(font);
    // The current entry is a child of the document to be removed, not the document itself, so
    // clearing it requires a look at the parents.
    doc->setCurrDocFile(font);
    const int edits = doc->changeCount();

    // The answer No comes first: document list, change count and current entry must all stay as
    // they were.
    prompts->confirmAnswer = false;
    doc->removeSelectedDocuments({a});
    ASSERT_EQ(prompts->confirms.size(), 1u);
    EXPECT_EQ(prompts->confirms[0].title, QStringLiteral("Are you sure you want to remove the selected document(s)?"));
    EXPECT_EQ(prompts->confirms[0].message, QStringLiteral("This cannot be undone."));
    EXPECT_EQ(prompts->buttons[0], (QStringList{QStringLiteral("Yes"), QStringLiteral("No")}));
    EXPECT_EQ(doc->docFiles().size(), 2u);
    EXPECT_EQ(doc->changeCount(), edits);
    EXPECT_EQ(doc->currDocFile(), font);

    prompts->confirmAnswer = true;
    const int updates = hooks->updates;
    doc->removeSelectedDocuments({a});
    EXPECT_EQ(namesOf(doc->docFiles()), QStringList{QStringLiteral("b.ai")});
    EXPECT_GT(doc->changeCount(), edits) << "removing is an edit";
    EXPECT_GT(hooks->updates, updates);
    // The test still holds a reference to the font, so the entry itself is alive; it is the
    // document that has let go of it.
    EXPECT_EQ(doc->currDocFile(), nullptr) << "the current entry went with its document";
    (void)b;
}

TEST_F(MyDocumentTest, OutlineModelHandsDroppedUrlsToTheDocument)
{
    auto doc = makeDocument();
    // The outline's model is looked up after the windows are shown, since the view belongs to
    // them.
    doc->showWindows();
    QAbstractItemModel *model = doc->docOutlineView()->model();
    ASSERT_NE(model, nullptr);
    QMimeData refused;
    refused.setUrls({QUrl::fromLocalFile(makeFile(QStringLiteral("x.txt")))});
    // Row and column -1 with an invalid parent is how Qt reports a drop on the view's empty area,
    // not on an item.
    EXPECT_FALSE(model->canDropMimeData(&refused, Qt::CopyAction, -1, -1, {}));
    QMimeData data;
    // One acceptable file is enough to let the drop in; the refused one is dealt with when the
    // drop is carried out.
    data.setUrls({QUrl::fromLocalFile(makeFile(QStringLiteral("dropped.ai"))), QUrl::fromLocalFile(path(QStringLiteral("x.txt")))});
    EXPECT_TRUE(model->canDropMimeData(&data, Qt::CopyAction, -1, -1, {}));
    EXPECT_TRUE(model->dropMimeData(&data, Qt::CopyAction, -1, -1, {}));
    ASSERT_EQ(doc->docFiles().size(), 1u);
    EXPECT_EQ(model->rowCount(), 1);
    // The alert for x.txt comes from the drop itself. Asking twice whether the data could be
    // dropped raised none.
    EXPECT_EQ(prompts->alerts.size(), 1u);
    doc->updateChangeCount(kestora::platform::Document::Change::Cleared);
}

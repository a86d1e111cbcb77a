// The re-check when the application becomes active or the font database changes.

#include "MyDocumentTestSupport.h"

#include "platform/core/NotificationCenter.h"
#include "platform/fonts/FontFolderWatcher.h"
#include "platform/ui/DocumentController.h"
#include "tests/fixtures/fonts/FontFixture.h"
#include "widgets/KSOutlineView.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

using kestora::platform::DistributedNotificationCenter;
using kestora::platform::NotificationCenter;
using kestora::test::MyDocumentTest;

namespace {

// The tests check the entries directly after this call without running the event loop, so the
// documents have to do their re-check inside post().
void postActivation()
{
    NotificationCenter::defaultCenter().post(QString::fromLatin1(kestora::platform::kApplicationDidBecomeActiveNotification));
}

// Goes through the distributed center, not the application's own. Documents answer the two
// differently: this one leaves EPS images out of the check.
void postFontDatabaseChange(const QString &name = kestora::platform::kATSDBChangedNotification)
{
    DistributedNotificationCenter::defaultCenter().post(name);
}

// Saves the file again: a later modification time.
bool touchLater(const QString &path)
{
    // ReadWrite opens the file without truncating it, so only the date changes and the content
    // stays the same.
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    // Counts from the file's own date, not from the clock. The result is two minutes later than
    // what an entry recorded, however soon after creation the test runs and however coarse the
    // file system's dates are.
    const QDateTime later = file.fileTime(QFileDevice::FileModificationTime).addSecs(120);
    return file.setFileTime(later, QFileDevice::FileModificationTime);
}

// Pins the font look-ups to a registry for the test's life.
struct SharedRegistry {
    explicit SharedRegistry(std::shared_ptr<kestora::platform::FontRegistry> r) { kestora::platform::FontRegistry::setShared(std::move(r)); }
    // Clears the shared registry and does not put back an earlier one, so two of these should not
    // be nested.
    ~SharedRegistry() { kestora::platform::FontRegistry::setShared(nullptr); }
};

} // namespace

TEST_F(MyDocumentTest, ActivationMarksDocumentsSavedAgainAndOnlyThose)
{
    auto doc = makeDocument();
    const KSDocFileRef changed = doc->addDocument(makeFile(QStringLiteral("changed.ai")));
    const KSDocFileRef same = doc->addDocument(makeFile(QStringLiteral("same.ai")));
    const KSDocFileRef gone = doc->addDocument(makeFile(QStringLiteral("gone.ai")));
    // A newly added document starts out marked for scanning. With the marks cleared, a mark found
    // later can only have come from the re-check.
    for (const KSDocFileRef &e : doc->docFiles())
        e->setNeedsScan(false);
    // The entry stays in the collection while its file is gone, which gives the re-check a path
    // with nothing behind it.
    ASSERT_TRUE(QFile::remove(path(QStringLiteral("gone.ai"))));

    // Counts tree rebuilds so far; the checks below look only at the difference.
    const int updates = hooks->updates;
    // A first activation with no file saved again, as a control: it must neither mark an entry nor
    // rebuild the tree.
    postActivation();
    EXPECT_FALSE(same->needsScan()) << "an unchanged file is not marked (dates equal within a microsecond)";
    EXPECT_FALSE(changed->needsScan());
    EXPECT_EQ(hooks->updates, updates) << "no change, no rebuild";

    ASSERT_TRUE(touchLater(path(QStringLiteral("changed.ai"))));
    postActivation();
    EXPECT_TRUE(changed->needsScan());
    EXPECT_EQ(changed->statusLevel(), KSStatusLevelNeedsScan);
    EXPECT_FALSE(same->needsScan());
    EXPECT_FALSE(gone->needsScan()) << "a missing file has no date to compare";
    // One rebuild for the activation that found a change; the idle one before it added none.
    EXPECT_EQ(hooks->updates, updates + 1);
}

TEST_F(MyDocumentTest, FontDatabaseChangeSkipsEpsImagesThatActivationChecks)
{
    auto doc = makeDocument();
    const KSDocFileRef document = doc->addDocument(makeFile(QStringLiteral("doc.ai")));
    const QString epsPath = makeFile(QStringLiteral("placed.eps"), QByteArrayLiteral("%!PS-Adobe-3.0 EPSF-3.0\n"));
    const KSDocFileRef eps = KSDocFile::docFileWithPath(epsPath, KSDocTypeImage);
    // The font database check skips by subtype, so the test would prove nothing if the file were
    // not recognised as EPS.
    ASSERT_EQ(eps->docSubType(), KSDocSubTypeEPSImage);
    document->addChild(eps); // reads its file information
    eps->setNeedsScan(false);
    document->setNeedsScan(false);
    // Has to come after addChild, which records the file's date. Touched earlier, the file would
    // already be known by its new date and nothing would look changed.
    ASSERT_TRUE(touchLater(epsPath));

    for (const QString &name : {kestora::platform::kATSDBChangedNotification, kestora::platform::kATSDBChanged256Notification}) {
        postFontDatabaseChange(name);
        EXPECT_FALSE(eps->needsScan()) << qPrintable(name);
    }
    postActivation();
    // Activation still finds the difference, so the skipped checks did not quietly record the new
    // date either.
    EXPECT_TRUE(eps->needsScan());
    EXPECT_FALSE(document->needsScan());
}

TEST_F(MyDocumentTest, FontInstalledInTheRegistryIsFoundWithItsPrinterFontFile)
{
    KESTORA_REQUIRE_FONT_FILE(kestora::test::fonts::urwType1(QStringLiteral("NimbusSans-Regular")));
    kestora::test::fonts::FontFolder folder;
    // The folder starts with a text file and no font, so the first look-up below has nothing to
    // find.
    folder.write(QStringLiteral("placeholder.txt"));
    std::shared_ptr<kestora::platform::FontRegistry> registry = folder.registry();
    ASSERT_TRUE(registry);
    // Declared before the document and therefore destroyed after it, so the document has the
    // pinned registry for its whole life.
    SharedRegistry pinned(registry);

    auto doc = makeDocument();
    const KSDocFileRef document = doc->addDocument(makeFile(QStringLiteral("doc.ai")));
    // A font entry is created with a font name where other entries take a path. It has no path of
    // its own until a look-up finds the installed file.
    const KSDocFileRef font = KSDocFile::docFileWithPath(QStringLiteral("NimbusSans-Regular"), KSDocTypeFont);
    // A second font that is never installed, to show that a look-up fills in only the entries it
    // finds.
    const KSDocFileRef other = KSDocFile::docFileWithPath(QStringLiteral("NotInstalled-Bold"), KSDocTypeFont);
    document->addChild(font);
    document->addChild(other);
    font->setStatusLevel(KSStatusLevelMissing, true);
    ASSERT_FALSE(font->exists());

    // The look-up runs once before the installation, which shows that a failed attempt does not
    // stop a later one from succeeding.
    postFontDatabaseChange();
    EXPECT_FALSE(font->hasPath()) << "not installed yet";
    const int updates = hooks->updates;

    // "Installation": the family's outline and metrics files arrive in the watched folder.
    const QString outline = folder.add(kestora::test::fonts::urwType1(QStringLiteral("NimbusSans-Regular")));
    const QString metrics = folder.add(kestora::test::fonts::urwMetrics(QStringLiteral("NimbusSans-Regular")));
    // The registry has to know the new files before the notification goes out, because the
    // document looks fonts up there and not in the folder.
    ASSERT_TRUE(registry->rescan());
    postFontDatabaseChange();

    EXPECT_EQ(font->path(), outline);
    EXPECT_EQ(font->docSubType(), KSDocSubTypeType1Font);
    // The two files end up in different places: the outline becomes the entry's path, while the
    // metrics file is kept in this attribute.
    EXPECT_EQ(font->attributeForKey(KSAttrKeyPrinterFontPath).toString(), metrics);
    EXPECT_TRUE(font->fileSize().isValid()) << "the found font's size counts in the collection";
    EXPECT_LT(font->statusLevel(), KSStatusLevelError);
    EXPECT_FALSE(other->hasPath());
    // One rebuild for the whole notification, although two font entries were looked up.
    EXPECT_EQ(hooks->updates, updates + 1);
}

TEST_F(MyDocumentTest, CollectionOpenedWhileActiveGetsTheActivationCheck)
{
    // A collection saved, then its document saved again before the collection is reopened.
    const QString docPath = makeFile(QStringLiteral("poster.ai"));
    const QString collectionPath = path(QStringLiteral("jobs.kestora"));
    {
        auto writer = makeDocument();
        // Cleared before saving, so the entry is read back unmarked and a mark after opening comes
        // from the activation check.
        writer->addDocument(docPath)->setNeedsScan(false);
        kestora::platform::DocumentError error;
        ASSERT_TRUE(writer->writeToFile(collectionPath, MyDocument::DocumentType, &error));
    }
    // Touched after the collection was written, so the date stored in it is 120 seconds older than
    // the file's.
    ASSERT_TRUE(touchLater(docPath));

    // The inactive pass is the control: opening alone does not compare dates, so the entry stays
    // unmarked although its file has changed.
    for (bool active : {false, true}) {
        hooks->active = active;
        // A new controller for each pass, so the collection is read from disk again and not found
        // among documents already open.
        kestora::platform::DocumentController controller(*kestora::test::declaredTypes(), defaults());
        controller.setPrompts(std::make_unique<kestora::test::FrameworkPrompts>());
        controller.registerDocumentClass(MyDocument::DocumentType, [this] { return makeDocument(); });
        auto *doc = qobject_cast<MyDocument *>(controller.openDocument(collectionPath));
        ASSERT_NE(doc, nullptr);
        ASSERT_EQ(doc->docFiles().size(), 1u);
        EXPECT_EQ(doc->docFiles()[0]->needsScan(), active) << "active " << active;
        // The hook's counter runs on over both passes, hence a lower bound and not an exact
        // number.
        EXPECT_GE(hooks->toolbars, 1);
        controller.closeAllDocuments();
    }
}

TEST_F(MyDocumentTest, AClickShowsEntriesChangedSinceAndActivationShowsFilesChangedOnDisk)
{
    auto doc = makeDocument();
    doc->showWindows();
    const KSDocFileRef a = doc->addDocument(makeFile(QStringLiteral("a.ai")));
    const KSDocFileRef b = doc->addDocument(makeFile(QStringLiteral("b.ai")));
    for (const KSDocFileRef &e : doc->docFiles())
        e->setNeedsScan(false);
    const KSDocFileRef photo =
        KSDocFile::docFileWithPath(makeFile(QStringLiteral("photo.tif"), QByteArrayLiteral("II*\0")), KSDocTypeImage);
    a->addChild(photo);
    // Gives the photo its first status, so that the changes below start from a known OK.
    doc->updateCollectionFiles();
    ASSERT_EQ(photo->statusLevel(), KSStatusLevelOK);
    KSOutlineView *outline = doc->docOutlineView();
    // The outline must hold the focus for its selection to count as the user's; the next line
    // makes sure that it does.
    outline->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(outline->isFirstResponder());
    // Stands for a mouse click by changing the selection. An ASSERT in here leaves only the
    // lambda, so a failed click is reported but the test goes on.
    const auto click = [&](const KSDocFileRef &entry) {
        outline->selectItems({entry}, false);
        ASSERT_EQ(doc->currDocFile(), entry);
    };

    // Re-pointed between two clicks: the next click shows it.
    photo->setPath(path(QStringLiteral("gone.tif")));
    // The photo belongs to the other document, a, so the click refreshes entries beyond the one
    // selected. Clicks alternate between a and b because each has to change the selection.
    click(b);
    EXPECT_EQ(photo->statusLevel(), KSStatusLevelMissing);
    photo->setPath(path(QStringLiteral("photo.tif")));
    click(a);
    EXPECT_EQ(photo->statusLevel(), KSStatusLevelOK);

    // The file goes while the application is in the background: the first click after it came
    // back shows it missing.
    ASSERT_TRUE(QFile::remove(path(QStringLiteral("photo.tif"))));
    postActivation();
    click(b);
    EXPECT_EQ(photo->statusLevel(), KSStatusLevelMissing);
    // Drops the edits made above, so the shown document does not end with unsaved changes.
    doc->updateChangeCount(kestora::platform::Document::Change::Cleared);
}

TEST_F(MyDocumentTest, AfterASortOfDocumentsWhoseNamesCollideTheNextClickMarksTheOneNowSecond)
{
    auto doc = makeDocument();
    doc->showWindows();
    // Two folders, because files of the same name cannot share one.
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("small"))));
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("large"))));
    const KSDocFileRef small = doc->addDocument(makeFile(QStringLiteral("small/Brochure.ai")));
    const KSDocFileRef large =
        doc->addDocument(makeFile(QStringLiteral("large/Brochure.ai"), QByteArray(4000, '%')));
    const KSDocFileRef other = doc->addDocument(makeFile(QStringLiteral("Flyer.ai")));
    for (const KSDocFileRef &e : doc->docFiles())
        e->setNeedsScan(false);
    doc->updateCollectionFiles();
    ASSERT_EQ(doc->docFiles().front(), small) << "equal names keep the order they came in";
    ASSERT_EQ(small->statusLevel(), KSStatusLevelOK);
    // Of two equal names the one later in the list is marked as the duplicate, so the status
    // depends on the order and not on the file.
    ASSERT_EQ(large->statusLevel(), KSStatusLevelDuplicateFilename);
    KSOutlineView *outline = doc->docOutlineView();
    outline->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(outline->isFirstResponder());

    // The larger file comes first now: it keeps its name, the other is the one kept out.
    doc->sortDocFilesBy(SortByFileSize);
    ASSERT_EQ(doc->docFiles().front(), large);
    // The outline has to take over the sorted order before an item is selected in it.
    outline->reloadData();
    // Selects a third document, so the swapped statuses below cannot be an effect of either
    // Brochure being the selected one.
    outline->selectItems({other}, false);
    ASSERT_EQ(doc->currDocFile(), other);
    EXPECT_EQ(large->statusLevel(), KSStatusLevelOK);
    EXPECT_EQ(small->statusLevel(), KSStatusLevelDuplicateFilename);
    EXPECT_EQ(other->statusLevel(), KSStatusLevelOK);
    doc->updateChangeCount(kestora::platform::Document::Change::Cleared);
}

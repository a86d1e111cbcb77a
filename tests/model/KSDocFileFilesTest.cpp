// The entry's file on disk: file information, existence, icons, previews, the file-name query and
// the cover-flow item answers.

#include "ModelTestSupport.h"

#include "model/KSDocFile.h"
#include "platform/files/FileSearch.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QFile>
#include <QThread>

#include <atomic>
#include <thread>

#include <sys/stat.h>
#include <sys/time.h>

using namespace kestora::test;
using kestora::platform::FileSearch;

namespace {

using KSDocFileFiles = ModelFilesTest;

} // namespace

// Size is the data and the fork together: 1000 bytes of content plus the 24-byte fork in the
// sidecar make 1024, which the size text gives as "1 KB".
TEST_F(KSDocFileFiles, FileInformationCountsTheForkAndReadsTheCodes)
{
    const QString p = file(QStringLiteral("art.pdf"), QByteArray(1000, 'x'));
    ASSERT_TRUE(writeSidecar(p, "PDF ", "ART5", QByteArray(24, 'r')));
    const KSDocFileRef e = KSDocFile::docFileWithPath(p, KSDocTypeDocument);
    e->updateFileInfo();
    EXPECT_EQ(e->fileSize().toULongLong(), 1024u);
    EXPECT_EQ(e->fileSizeAsString(), QStringLiteral("1 KB"));
    // The codes come back wrapped in single quotes and with their padding kept, so "PDF " with its
    // trailing space reads as 'PDF ' and a comparison must include that space.
    EXPECT_EQ(e->fileHFSCreator(), QStringLiteral("'ART5'"));
    EXPECT_EQ(e->fileHFSType(), QStringLiteral("'PDF '"));
    EXPECT_EQ(e->fileType(), QStringLiteral("NSFileTypeRegular"));
    EXPECT_TRUE(e->dateModified().isValid());
}

TEST_F(KSDocFileFiles, ForkSizeIsTheForkLengthWhateverItHolds)
{
    // A fork that is no resource map still travels with the file and counts.
    const QString p = file(QStringLiteral("odd.eps"), QByteArray(100, 'x'));
    ASSERT_TRUE(writeSidecar(p, "EPSF", "ART5", QByteArray("not a resource map at all")));
    const KSDocFileRef e = KSDocFile::docFileWithPath(p, KSDocTypeImage);
    e->updateFileInfo();
    // The fork text is 25 bytes long, so 100 + 25 = 125. Only the length counts; the content is
    // not parsed to get the size.
    EXPECT_EQ(e->fileSize().toULongLong(), 125u);
}

// Without a sidecar nothing is added to the data size, and the codes still answer with text: a
// pair of quotes with nothing between them.
TEST_F(KSDocFileFiles, WithoutMetadataCodesAreEmptyAndSizeIsTheData)
{
    const QString p = file(QStringLiteral("plain.tif"), QByteArray(3000, 'x'));
    const KSDocFileRef e = KSDocFile::docFileWithPath(p, KSDocTypeImage);
    e->updateFileInfo();
    EXPECT_EQ(e->fileSize().toULongLong(), 3000u);
    EXPECT_EQ(e->fileHFSCreator(), QStringLiteral("''"));
    EXPECT_EQ(e->fileHFSType(), QStringLiteral("''"));
    // Four spaces would be a code made of blanks, which is a different answer from having no code
    // at all.
    EXPECT_NE(e->fileHFSType(), QStringLiteral("'    '"));

    const QString empty = file(QStringLiteral("empty.tif"), QByteArray());
    const KSDocFileRef z = KSDocFile::docFileWithPath(empty, KSDocTypeImage);
    z->updateFileInfo();
    EXPECT_EQ(z->fileSize().toULongLong(), 0u);
    // Zero bytes is shown as no text, so a caller must not expect a "0" form here.
    EXPECT_EQ(z->fileSizeAsString(), QString());
}

TEST_F(KSDocFileFiles, AMissingFileLeavesTheInformationAlone)
{
    const QString p = file(QStringLiteral("was.tif"), QByteArray(2048, 'x'));
    const KSDocFileRef e = KSDocFile::docFileWithPath(p, KSDocTypeImage);
    e->updateFileInfo();
    ASSERT_TRUE(QFile::remove(p));
    // Taken after the file is removed but before the second update, so the comparison shows what
    // that update alone does to the attributes.
    const KSAttributes before = e->attributes();
    e->updateFileInfo();
    EXPECT_EQ(e->attributes(), before);
    // The attributes still hold the 2048 bytes read earlier, yet the text is empty: the size text
    // depends on the file being there now, not only on the stored number.
    EXPECT_EQ(e->fileSizeAsString(), QString()) << "no size text for a missing file";

    const KSDocFileRef font = KSDocFile::docFileWithPath(QStringLiteral("Futura"), KSDocTypeFont);
    font->updateFileInfo();
    // An entry that never had a file keeps its size unset rather than getting a zero, so "unknown"
    // and "empty file" can be told apart by isValid().
    EXPECT_FALSE(font->fileSize().isValid());
}

TEST_F(KSDocFileFiles, SymbolicLinksGiveTheTargetsDataAndFork)
{
    ASSERT_TRUE(QDir(root()).mkpath(QStringLiteral("real")));
    ASSERT_TRUE(QDir(root()).mkpath(QStringLiteral("links")));
    const QString target = file(QStringLiteral("real/target.eps"), QByteArray(500, 'x'));
    ASSERT_TRUE(writeSidecar(target, "EPSF", "ART5", QByteArray(12, 'r')));
    // The link sits in another directory and under another name than its target, so the target's
    // sidecar can only be found by resolving the link first.
    const QString link = path(QStringLiteral("links/link.eps"));
    ASSERT_TRUE(QFile::link(target, link));
    // A sidecar beside the link belongs to nothing; it must not be mixed in.
    ASSERT_TRUE(writeSidecar(link, "TEXT", "ttxt", QByteArray(4000, 'q')));

    const KSDocFileRef e = KSDocFile::docFileWithPath(link, KSDocTypeImage);
    e->updateFileInfo();
    // 500 bytes of target data plus its 12-byte fork. Mixing in the sidecar beside the link would
    // add 4000 instead and turn the type into 'TEXT'.
    EXPECT_EQ(e->fileSize().toULongLong(), 512u);
    EXPECT_EQ(e->fileHFSType(), QStringLiteral("'EPSF'"));
    // The link is followed for the file type too, so the answer is a regular file and not a
    // symbolic link.
    EXPECT_EQ(e->fileType(), QStringLiteral("NSFileTypeRegular"));
}

TEST_F(KSDocFileFiles, DatesAreSecondsSince2001AndEqualWithinAMicrosecond)
{
    const QString p = file(QStringLiteral("dated.ai"));
    // 2020-01-01 00:00:00.250000 UTC, set to the microsecond.
    const struct timeval times[2] = {{1577836800, 250000}, {1577836800, 250000}};
    // utimes takes the access time first and the modification time second; both are set alike, and
    // the second is what the checks below depend on.
    ASSERT_EQ(utimes(QFile::encodeName(p).constData(), times), 0);
    const KSDocFileRef e = KSDocFile::docFileWithPath(p, KSDocTypeDocument);
    e->updateFileInfo();
    const KSDate stored = e->dateModified().value<KSDate>();
    // 978307200 is the number of seconds from the Unix epoch of 1970 to the start of 2001, so the
    // expected value is 599529600.25. The quarter second shows that the fraction survives the
    // reading.
    EXPECT_DOUBLE_EQ(stored.secondsSinceReferenceDate(), 1577836800.0 - 978307200.0 + 0.25);
    // Equality has a tolerance: 0.9 microseconds apart is the same date, 2 microseconds apart is
    // not. At this magnitude neighbouring doubles are about 0.12 microseconds apart, so both
    // offsets survive the addition.
    EXPECT_TRUE(stored == KSDate(stored.secondsSinceReferenceDate() + 0.9e-6));
    EXPECT_FALSE(stored == KSDate(stored.secondsSinceReferenceDate() + 2e-6));

    // Reading the same file again gives the same date: no change is seen.
    const KSDocFileRef again = KSDocFile::docFileWithPath(p, KSDocTypeDocument);
    again->updateFileInfo();
    EXPECT_TRUE(again->dateModified().value<KSDate>() == stored);
    // The text drops the quarter second and is given in UTC whatever the local time zone is.
    EXPECT_EQ(e->dateModifiedAsString(), QStringLiteral("2020-01-01 00:00:00 +0000"));

    // The document's re-check reads the date the same way.
    const std::optional<KSDate> current = KSDocFile::modificationDateOfFile(p);
    ASSERT_TRUE(current.has_value());
    EXPECT_TRUE(*current == stored);
    const struct timeval later[2] = {{1577836801, 250000}, {1577836801, 250000}};
    ASSERT_EQ(utimes(QFile::encodeName(p).constData(), later), 0);
    // The file is asked again on each call, so moving its time by one second is seen at once,
    // without any entry being updated. A missing file gives no value rather than some default
    // date.
    EXPECT_FALSE(*KSDocFile::modificationDateOfFile(p) == stored);
    EXPECT_FALSE(KSDocFile::modificationDateOfFile(path(QStringLiteral("none"))).has_value());
}

// A copy shares its original's attributes; reading an unchanged file again writes nothing, and a
// file changed since shows its new size and date, the original keeping what it had.
TEST_F(KSDocFileFiles, ReadingAFileAgainChangesOnlyWhatChangedOnDisk)
{
    const QString p = file(QStringLiteral("again.ai"), QByteArray(1000, 'x'));
    const struct timeval first[2] = {{1577836800, 0}, {1577836800, 0}};
    // The time is pinned so that the second reading finds exactly the date of the first, and so
    // that the later change has a known distance of 60 seconds.
    ASSERT_EQ(utimes(QFile::encodeName(p).constData(), first), 0);
    const KSDocFileRef original = KSDocFile::docFileWithPath(p, KSDocTypeDocument);
    original->updateFileInfo();
    const KSDocFileRef copy = original->copy();
    const KSAttributes copied = copy->attributes();

    // The generation is shared by all entries, so nothing else may change an entry between taking
    // this number and comparing it.
    quint64 generation = KSDocFile::generation();
    copy->updateFileInfo();
    EXPECT_EQ(KSDocFile::generation(), generation);
    // This asks for shared storage, not just equal values: an update that rewrote the same size
    // and date would still pass a comparison by value, but would have split the copy from what it
    // shares.
    EXPECT_TRUE(copy->attributes().isSharedWith(copied));

    ASSERT_TRUE(writeFile(p, QByteArray(2000, 'y')));
    const struct timeval later[2] = {{1577836860, 0}, {1577836860, 0}};
    // The time has to be set after the write, because writing the file moves its modification time
    // to the present.
    ASSERT_EQ(utimes(QFile::encodeName(p).constData(), later), 0);
    generation = KSDocFile::generation();
    copy->updateFileInfo();
    EXPECT_NE(KSDocFile::generation(), generation);
    EXPECT_EQ(copy->fileSize().toULongLong(), 2000u);
    EXPECT_EQ(copy->dateModified().value<KSDate>().secondsSinceReferenceDate(), 1577836860.0 - 978307200.0);
    // The copy must part from the shared attributes before it takes the new values. Writing into
    // them in place would turn the original's 1000 into 2000 as well.
    EXPECT_EQ(original->fileSize().toULongLong(), 1000u);
    EXPECT_EQ(original->dateModified().value<KSDate>().secondsSinceReferenceDate(), 1577836800.0 - 978307200.0);
    EXPECT_EQ(copy->fileHFSType(), original->fileHFSType());
}

// Each row sets one kind of entry against four answers. A font that has a file can be revealed and
// previewed but not opened, and a group exists although there is no file behind it.
TEST_F(KSDocFileFiles, ExistenceAndActionsByKind)
{
    const QString p = file(QStringLiteral("doc.ai"));
    const struct {
        const char *what;
        KSDocFileRef entry;
        bool exists, revealed, opened, quickLook;
    } cases[] = {
        {"document", KSDocFile::docFileWithPath(p, KSDocTypeDocument), true, true, true, true},
        {"missing image", KSDocFile::docFileWithPath(path(QStringLiteral("gone.tif")), KSDocTypeImage), false, false, false, false},
        {"font without path", KSDocFile::docFileWithPath(QStringLiteral("Futura"), KSDocTypeFont), false, false, false, false},
        {"font with a file", [&] {
             // A font is made from its name, which is not a path, so the file has to be given
             // separately through setPath.
             auto f = KSDocFile::docFileWithPath(QStringLiteral("Futura"), KSDocTypeFont);
             f->setPath(p);
             return f;
         }(), true, true, false, true},
        {"group", KSDocFile::docFileWithPath(QStringLiteral("Images"), KSDocTypeGroup, 2), true, false, false, false},
        {"empty path", KSDocFile::docFileWithPath(QString(), KSDocTypeImage), false, false, false, false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(c.entry->exists(), c.exists) << c.what;
        EXPECT_EQ(c.entry->canBeRevealed(), c.revealed) << c.what;
        EXPECT_EQ(c.entry->canBeOpened(), c.opened) << c.what;
        EXPECT_EQ(c.entry->canQuickLookPreview(), c.quickLook) << c.what;
        // A handle needs both existence and a path. The group shows why both are tested: it
        // exists, but has no path, so its handle is null.
        EXPECT_EQ(c.entry->fileHandle() != nullptr, c.exists && c.entry->hasPath()) << c.what;
    }
}

TEST_F(KSDocFileFiles, IconsOfPresentMissingAndPathlessEntries)
{
    RecordingImageProvider images;
    ServicesScope services(&images);
    const QRgb notFoundSmall = colourOf(images.namedImage(QStringLiteral("NotFoundSmIcon.tif")));
    const QRgb notFoundLarge = colourOf(images.namedImage(QStringLiteral("NotFoundIcon.tif")));
    // The checks below tell the two not-found pictures apart by colour alone, so they would prove
    // nothing if both had the same one.
    ASSERT_NE(notFoundSmall, notFoundLarge);

    const QString p = file(QStringLiteral("pic.tif"));
    const KSDocFileRef image = KSDocFile::docFileWithPath(p, KSDocTypeImage);
    EXPECT_EQ(images.iconRequests, QStringList{p}) << "setting the path loads the icon";
    // The stored icon is held at 64 by 64, while icon() answers with a separate 128 by 128
    // picture.
    EXPECT_EQ(image->storedIconImage().size(), QSize(64, 64));
    EXPECT_EQ(colourOf(image->iconImage()), qRgb(10, 20, 30));
    EXPECT_EQ(image->icon().size(), QSize(128, 128)) << "the large icon is fresh, at its own size";

    ASSERT_TRUE(QFile::remove(p));
    // No update is called after the removal: the entry looks for the file when it is asked, and
    // answers with the not-found picture while its stored icon stays as it was.
    EXPECT_EQ(colourOf(image->iconImage()), notFoundSmall);
    EXPECT_FALSE(image->storedIconImage().isNull()) << "the stored icon is kept";
    EXPECT_EQ(colourOf(image->icon()), notFoundLarge);

    const KSDocFileRef font = KSDocFile::docFileWithPath(QStringLiteral("Futura"), KSDocTypeFont);
    // An entry without a path is treated like one whose file is missing, in both icon sizes.
    EXPECT_EQ(colourOf(font->iconImage()), notFoundSmall);
    EXPECT_EQ(colourOf(font->icon()), notFoundLarge);
    EXPECT_EQ(font->fileSizeAsString(), QString());

    const KSDocFileRef group = KSDocFile::docFileWithPath(QStringLiteral("Images"), KSDocTypeGroup, 2);
    EXPECT_TRUE(group->icon().isNull());

    // The copy of a missing file carries the small not-found picture, and the shared picture the
    // provider handed out is not resized in place.
    const QImage shared = images.namedImage(QStringLiteral("NotFoundSmIcon.tif"));
    // Copying scales the 16 by 16 not-found picture up to the stored size of 64 by 64. That must
    // happen on a separate image, since the provider's picture is shared with other users.
    const KSDocFileRef copy = font->copy();
    EXPECT_EQ(copy->storedIconImage().size(), QSize(64, 64));
    EXPECT_EQ(colourOf(copy->storedIconImage()), notFoundSmall);
    EXPECT_EQ(shared.size(), QSize(16, 16));

    image->setIconImage(QImage());
    EXPECT_FALSE(image->storedIconImage().isNull()) << "a null image is ignored";
}

// With no image provider or renderer set up, picture requests must answer with null images, so the
// model can be used without a user interface.
TEST_F(KSDocFileFiles, HeadlessWithoutServices)
{
    const KSDocFileRef image = KSDocFile::docFileWithPath(file(QStringLiteral("pic.tif")), KSDocTypeImage);
    EXPECT_TRUE(image->iconImage().isNull());
    EXPECT_TRUE(image->previewImage().isNull());
    EXPECT_TRUE(KSDocFile::statusIconForStatusLevel(8).isNull());
    EXPECT_TRUE(KSDocFile::generateCompositeImageOfDocFiles({image}, QSize()).isNull());
}

// The order of a file's preview sources belongs to the renderer (the inspection's preview chain);
// the model hands it every entry with a path and keeps the groups' pictures to itself.
TEST_F(KSDocFileFiles, PreviewsOfFilesComeFromTheRendererAndGroupsHaveTheirPictures)
{
    RecordingImageProvider images;
    RecordingPreviewRenderer renderer;
    ServicesScope services(&images, &renderer);
    renderer.previewAnswer = markerImage(qRgb(1, 2, 3));

    const QString document = file(QStringLiteral("both.ai"));
    // Cleared before the entry is made, so the check also shows that making an entry asks the
    // renderer for nothing.
    renderer.calls.clear();
    EXPECT_EQ(colourOf(KSDocFile::docFileWithPath(document, 1)->previewImage()), qRgb(1, 2, 3));
    EXPECT_EQ(renderer.calls, QStringList{QStringLiteral("preview:") + document});

    renderer.previewAnswer = QImage();
    const QString gone = path(QStringLiteral("gone.pdf"));
    renderer.calls.clear();
    EXPECT_TRUE(KSDocFile::docFileWithPath(gone, 1)->previewImage().isNull()) << "the renderer found none";
    // The file does not exist, yet the renderer is still asked once: the model does not test for
    // existence first, it passes on the path and accepts a null answer.
    EXPECT_EQ(renderer.calls, QStringList{QStringLiteral("preview:") + gone});

    renderer.calls.clear();
    EXPECT_TRUE(KSDocFile::docFileWithPath(QStringLiteral("Futura"), KSDocTypeFont)->previewImage().isNull());
    EXPECT_TRUE(renderer.calls.isEmpty()) << "nothing is asked about an entry without a path";

    const QRgb fontsPicture = colourOf(images.namedImage(QStringLiteral("CoverFlowGroup-Fonts")));
    const QRgb imagesPicture = colourOf(images.namedImage(QStringLiteral("CoverFlowGroup-Images")));
    const QRgb okIcon = colourOf(images.namedImage(QStringLiteral("ListStatusIconOK.png")));
    EXPECT_EQ(colourOf(KSDocFile::docFileWithPath(QStringLiteral("Fonts"), 4, 3)->previewImage()), fontsPicture);
    EXPECT_EQ(colourOf(KSDocFile::docFileWithPath(QStringLiteral("Images"), 4, 2)->previewImage()), imagesPicture);
    // The Documents group answers with the OK status icon, unlike the other two, which have
    // CoverFlowGroup pictures.
    EXPECT_EQ(colourOf(KSDocFile::docFileWithPath(QStringLiteral("Documents"), 4, 1)->previewImage()), okIcon);
    EXPECT_TRUE(renderer.calls.isEmpty()) << "groups have no file";
}

TEST_F(KSDocFileFiles, CompositeOfUpToFourThumbnails)
{
    RecordingImageProvider images;
    RecordingPreviewRenderer renderer;
    ServicesScope services(&images, &renderer);
    KSDocFileList entries;
    // The group comes first so that skipping it is seen to use up neither a renderer call nor one
    // of the four places.
    entries.push_back(KSDocFile::docFileWithPath(QStringLiteral("Images"), 4, 2)); // no path: skipped
    for (const char *n : {"a.none", "b.ai", "c.ai", "d.ai", "e.ai", "f.ai"})
        entries.push_back(KSDocFile::docFileWithPath(path(QLatin1String(n)), 1));

    renderer.calls.clear();
    // A size with a zero side is unusable, so the composite falls back to 512 by 512 instead of
    // failing or keeping the 300.
    const QImage composite = KSDocFile::generateCompositeImageOfDocFiles(entries, QSize(0, 300));
    EXPECT_EQ(composite.size(), QSize(512, 512));
    // a.none is asked and gives nothing, then b, c, d and e fill the four places: five calls, and
    // f.ai is never reached.
    EXPECT_EQ(renderer.calls.size(), 5) << "stops once four thumbnails are held: " << renderer.calls.join(u' ').toStdString();
    // With four cells of 256 pixels in a 512 square, the point (128, 128) is the middle of the
    // first one.
    EXPECT_EQ(colourOf(composite.copy(128, 128, 1, 1)), qRgb(0, 0, 0xFF)) << "a thumbnail in the first cell";

    // The group has no path and a.none gives no thumbnail, so there is nothing to draw and the
    // answer is null, not a blank picture of the size asked for.
    EXPECT_TRUE(KSDocFile::generateCompositeImageOfDocFiles({entries[0], entries[1]}, QSize(64, 64)).isNull());
}

TEST_F(KSDocFileFiles, QueryOnlyForMissingFilesWithPaths)
{
    // The name holds the two characters that need escaping inside a quoted query, the quote and
    // the backslash, and an asterisk that must not act as a wildcard.
    const QString name = QStringLiteral("odd \"name\" \\ *.tif");
    const KSDocFileRef missing = KSDocFile::docFileWithPath(path(name), KSDocTypeImage);
    ASSERT_TRUE(missing->wantsQuery());
    // Wanting a query and holding one are separate states: the query is made on the first call of
    // query(), and asking hasQuery() does not make it.
    ASSERT_FALSE(missing->hasQuery());
    FileSearch *query = missing->query();
    ASSERT_NE(query, nullptr);
    EXPECT_EQ(query->fileName(), name) << "the name is taken literally";
    // Quote and backslash each get a backslash in front, while the asterisk goes through
    // unchanged.
    EXPECT_EQ(query->queryText(), QStringLiteral("kMDItemFSName == \"odd \\\"name\\\" \\\\ *.tif\""));
    // Making the query does not run it; starting it is left to the caller.
    EXPECT_FALSE(query->isStarted());
    EXPECT_EQ(missing->query(), query) << "the held query is answered again";

    missing->setQuerySearchScopes({KSSearchScope::Home, KSSearchScope::Network});
    EXPECT_TRUE(missing->hasQuerySearchScopes());
    EXPECT_EQ(query->searchScopes(), (QList<KSSearchScope>{KSSearchScope::Home, KSSearchScope::Network}));
    missing->setQuerySearchScopes({});
    EXPECT_FALSE(missing->hasQuerySearchScopes());
    EXPECT_TRUE(query->searchScopes().isEmpty()) << "the held query kept searching the old scopes";

    // The file turns up: setting the path drops the query.
    ASSERT_TRUE(writeFile(path(name), "x"));
    // The entry gives up its query here, so the pointer taken above is not used after this line.
    missing->setPath(path(name));
    EXPECT_FALSE(missing->hasQuery());
    EXPECT_EQ(missing->query(), nullptr);

    const KSDocFileRef present = KSDocFile::docFileWithPath(file(QStringLiteral("here.tif")), KSDocTypeImage);
    // For a file that is present the scopes are not even remembered, so they would have to be set
    // again if the file went missing later.
    present->setQuerySearchScopes({KSSearchScope::Computer});
    EXPECT_FALSE(present->hasQuery());
    EXPECT_FALSE(present->hasQuerySearchScopes());

    const KSDocFileRef font = KSDocFile::docFileWithPath(QStringLiteral("Futura"), KSDocTypeFont);
    // wantsQuery() can be true while query() answers null, so a caller must check the pointer and
    // not rely on wantsQuery() alone.
    EXPECT_TRUE(font->wantsQuery());
    EXPECT_EQ(font->query(), nullptr) << "no query for an entry without a path";
    font->setQuerySearchScopes({KSSearchScope::Home});
    EXPECT_FALSE(font->hasQuerySearchScopes());

    const KSDocFileRef another = KSDocFile::docFileWithPath(path(QStringLiteral("x.tif")), KSDocTypeImage);
    // Setting scopes on a missing file makes the query by itself, with no call of query() before
    // it.
    another->setQuerySearchScopes({KSSearchScope::Computer});
    ASSERT_TRUE(another->hasQuery());
    // Invalidating drops the scopes along with the query, so a query made afterwards does not
    // inherit them.
    another->invalidateQuery();
    EXPECT_FALSE(another->hasQuery());
    EXPECT_FALSE(another->hasQuerySearchScopes());
}

TEST(FileSearchQuery, StartStopAndTextForm)
{
    FileSearch search(QStringLiteral("a\"b"));
    EXPECT_EQ(search.queryText(), QStringLiteral("kMDItemFSName == \"a\\\"b\""));
    QTemporaryDir place;
    // The search is confined to a new, empty directory and kept off the index, so its outcome does
    // not depend on the files of the machine running the test.
    search.setSearchRoots({place.path()});
    search.setUsesIndex(false);
    EXPECT_TRUE(search.execute());
    EXPECT_TRUE(search.isStarted());
    // Locals are destroyed in reverse order, so the directory goes before the search does;
    // stopping here ends the search while its root still exists.
    search.stop();
    EXPECT_FALSE(search.isStarted());
    EXPECT_EQ(FileSearch::queryTextForFileName(QString()), QStringLiteral("kMDItemFSName == \"\""));
}

TEST_F(KSDocFileFiles, CoverFlowItems)
{
    const QString docPath = file(QStringLiteral("doc.ai"));
    const KSDocFileRef doc = KSDocFile::docFileWithPath(docPath, KSDocTypeDocument);
    const KSDocFileRef images = KSDocFile::docFileWithPath(QStringLiteral("Images"), KSDocTypeGroup, 2);
    const KSDocFileRef fonts = KSDocFile::docFileWithPath(QStringLiteral("Fonts"), KSDocTypeGroup, 3);
    const KSDocFileRef image = KSDocFile::docFileWithPath(file(QStringLiteral("pic.tif")), KSDocTypeImage);
    const KSDocFileRef futura = KSDocFile::docFileWithPath(QStringLiteral("Futura"), KSDocTypeFont);
    const KSDocFileRef gill = KSDocFile::docFileWithPath(QStringLiteral("Gill Sans"), KSDocTypeFont);
    doc->addChild(images);
    doc->addChild(fonts);
    images->addChild(image);
    fonts->addChild(futura);
    fonts->addChild(gill);

    EXPECT_EQ(doc->imageUID(), docPath);
    EXPECT_EQ(images->imageUID(), docPath + QStringLiteral(" - Images"));
    // The identifier joins the whole chain of parents with " - ": the document's path, the group's
    // name, then the image's own path. The same image under another document therefore gets a
    // different identifier.
    EXPECT_EQ(image->imageUID(), docPath + QStringLiteral(" - Images - ") + image->path());
    EXPECT_NE(futura->imageUID(), gill->imageUID()) << "two missing fonts must not share an identifier";

    EXPECT_EQ(images->imageRepresentationType(), KSImageRepresentationType::Image);
    EXPECT_EQ(images->imageTitle(), QStringLiteral("Images"));
    // A group hands over a picture itself, whereas an entry with a path hands over the path as
    // text for Quick Look to load.
    EXPECT_EQ(images->imageRepresentation().metaType(), QMetaType::fromType<QImage>());
    EXPECT_EQ(doc->imageRepresentationType(), KSImageRepresentationType::QuickLookPath);
    EXPECT_EQ(doc->imageRepresentation().toString(), docPath);
    EXPECT_EQ(doc->imageTitle(), QStringLiteral("doc.ai"));
    EXPECT_EQ(futura->imageRepresentationType(), KSImageRepresentationType::Image);
    // A font without a file still reports the Image type but has nothing to show, so the type
    // alone does not promise a usable representation.
    EXPECT_FALSE(futura->imageRepresentation().isValid());
    EXPECT_EQ(doc->previewItemURL().toLocalFile(), docPath);
    EXPECT_TRUE(futura->previewItemURL().isEmpty());
}

TEST_F(KSDocFileFiles, FileInformationHandedToTheMainThread)
{
    const QString p = file(QStringLiteral("worker.tif"), QByteArray(10, 'x'));
    const KSDocFileRef e = KSDocFile::docFileWithPath(p, KSDocTypeImage);
    // Written by the worker and read by the main thread, hence atomic.
    std::atomic<bool> done{false};
    std::thread worker([&] {
        e->updateFileInfoOnMainThread();
        done = true;
    });
    // The main thread has to keep handling events here, because the worker's update is carried out
    // on it. Joining first would block the thread that the update needs.
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    worker.join();
    // No events are handled after the join, so this relies on the update having run by the time
    // the worker's call returned.
    EXPECT_EQ(e->fileSize().toULongLong(), 10u);

    // On the main thread itself it runs at once.
    ASSERT_TRUE(writeFile(p, QByteArray(20, 'x')));
    e->updateFileInfoOnMainThread();
    // There is no event processing between the call and this check, so an update merely queued for
    // later would still show 10.
    EXPECT_EQ(e->fileSize().toULongLong(), 20u);
}

// The scan run over fake scanner answers: groups, the run's stops (missing file, Cancel),
// entries that leave the tree, placed EPS recursion, unreadable documents, the queue.

#include "tests/document/scan/ScanHarness.h"

#include "document/SameFolderLocator.h"

using namespace kestora::test::scan;

namespace {

// The first three flags choose which lists the scanner's answer fills; scanEmbedded is the user
// default for that case. The expected text is shape()'s form, with children in brackets after
// their parent, and is empty when no group should be left.
struct GroupCase {
    const char *label;
    bool placed;
    bool embedded;
    bool fonts;
    bool scanEmbedded;
    const char *expected;
};

} // namespace

TEST_F(ScanTest, GroupsFollowWhatWasFoundAndTheEmbeddedDefault)
{
    const GroupCase cases[] = {
        {"nothing found", false, false, false, true, ""},
        {"placed only", true, false, false, true, "Images[p.tif]"},
        {"placed and embedded", true, true, false, true, "Images[p.tif,e.tif]"},
        {"embedded with the default off", false, true, false, false, ""},
        {"embedded and fonts, default off", false, true, true, false, "Fonts[Helvetica]"},
        {"everything", true, true, true, true, "Images[p.tif,e.tif],Fonts[Helvetica]"},
    };
    int n = 0;
    for (const GroupCase &c : cases) {
        // Set anew for each case, as the fixture is shared by the whole loop and the value from
        // the case before would otherwise carry over.
        defaults.setBool(kScanForEmbeddedImagesKey, c.scanEmbedded);
        FakeFile answer;
        if (c.placed)
            answer.placed << missing(QStringLiteral("p.tif"));
        if (c.embedded)
            answer.embedded << missing(QStringLiteral("e.tif"));
        if (c.fonts)
            answer.fonts << QStringLiteral("Helvetica");
        // A fresh name per case, doc0.ai to doc5.ai, keeps each answer under its own path.
        const KSDocFileRef document = addDocument(QStringLiteral("doc%1.ai").arg(n++), answer);
        // A leftover from an earlier scan. It appears in none of the expected shapes, so each case
        // also shows that a scan replaces the old children, even when it finds nothing.
        document->addChild(KSDocFile::docFileWithPath(QStringLiteral("old"), KSDocTypeGroup, KSDocSubTypeFontsGroup));
        scan({document});
        EXPECT_EQ(shape(document), QString::fromUtf8(c.expected)) << c.label;
        EXPECT_FALSE(document->needsScan()) << c.label;
    }
    // Each run marks the collection edited once, whatever it found: six cases, six runs, six
    // marks.
    EXPECT_EQ(host.edited, int(std::size(cases)));
}

TEST_F(ScanTest, ARefusedDocumentKeepsNoChildrenAndNoLongerNeedsAScan)
{
    FakeFile refused;
    refused.accepted = false;
    // The refused answer still lists a font, to show that what came with a refusal is thrown away
    // and not attached.
    refused.fonts << QStringLiteral("Helvetica");
    const KSDocFileRef document = addDocument(QStringLiteral("old.ai"), refused);
    // Gives the refusal something to remove; without it the check for no children would not show
    // that old ones go.
    document->addChild(KSDocFile::docFileWithPath(QStringLiteral("Fonts"), KSDocTypeGroup, KSDocSubTypeFontsGroup));
    scan({document});
    EXPECT_FALSE(document->hasChildren());
    EXPECT_FALSE(document->needsScan());
}

TEST_F(ScanTest, AMissingDocumentIsPassedOverAndTheSheetSaysHowManyWereMissing)
{
    const KSDocFileList documents = addDocumentsWithOneFontEach(5);
    documents[2]->addChild(KSDocFile::docFileWithPath(QStringLiteral("Fonts"), KSDocTypeGroup, KSDocSubTypeFontsGroup));
    // Deleted after the entries were made, so the run meets them in the host's list with nothing
    // on disk. Document 3 lies between the two and must still be scanned, which shows that a
    // missing file doesn't end the run.
    QFile::remove(documents[2]->path());
    QFile::remove(documents[4]->path());
    scan(documents);
    for (int i = 0; i < 5; ++i) {
        const bool gone = i == 2 || i == 4;
        EXPECT_EQ(documents[i]->needsScan(), gone) << i;
        EXPECT_EQ(scanner.calls(documents[i]->path()), gone ? 0 : 1) << i;
        if (!gone) {
            EXPECT_EQ(shape(documents[i]), QStringLiteral("Fonts[F%1]").arg(i)) << i;
        }
    }
    EXPECT_EQ(shape(documents[2]), QStringLiteral("Fonts")); // its old children stay
    EXPECT_EQ(documents[2]->statusLevel(), KSStatusLevelMissing);
    ASSERT_FALSE(view.descriptions.isEmpty());
    // The count is the last description the sheet gets, after the messages about fonts found in
    // the other three documents.
    EXPECT_EQ(view.descriptions.back(), QStringLiteral("2 documents could not be found."));
    EXPECT_EQ(view.shown, 1);
    EXPECT_EQ(view.hidden, 1);
    EXPECT_FALSE(sheet.isOpen());
    // The tree is rebuilt once per run, not once per document.
    EXPECT_EQ(host.rebuilds, 1);
    EXPECT_EQ(host.edited, 1);

    // A second run over one missing document starts its count again, so the sheet says 1, in the
    // singular, and not 3.
    scan({documents[2]});
    EXPECT_EQ(view.descriptions.back(), QStringLiteral("1 document could not be found."));
}

TEST_F(ScanTest, CancelDuringTheSecondDocumentLetsItFinishAndStopsTheRest)
{
    const KSDocFileList documents = addDocumentsWithOneFontEach(5);
    const QString second = documents[1]->path();
    // The user presses Cancel while the second file is being read; the window answers meanwhile.
    scanner.onScan([&](const QString &path) {
        // The worker blocks until the main thread has handled the Cancel, so the flag is surely
        // set before the scanner answers. The main thread is free to do so because drain() is
        // pumping its events.
        if (path == second)
            scanRunOnMainAndWait([&] { sheet.cancelCurrentEvent(); });
    });
    scan(documents);
    EXPECT_EQ(shape(documents[0]), QStringLiteral("Fonts[F0]"));
    // This answer leaves stopsAtCancel false, so the scanner ignores the flag and delivers F1 in
    // full. The run then looks at the flag before the next document and stops.
    EXPECT_EQ(shape(documents[1]), QStringLiteral("Fonts[F1]"));
    EXPECT_FALSE(documents[1]->needsScan());
    for (int i = 2; i < 5; ++i) {
        EXPECT_TRUE(documents[i]->needsScan()) << i;
        EXPECT_EQ(scanner.calls(documents[i]->path()), 0) << i;
    }
    EXPECT_FALSE(sheet.isOpen());
    EXPECT_EQ(host.rebuilds, 1);

    // The next run starts with the flag cleared.
    scanner.onScan({});
    // Would leave the document unscanned if the earlier Cancel were still in force.
    scan({documents[2]});
    EXPECT_FALSE(documents[2]->needsScan());
}

// A scanner that polls the run's Cancel stops inside the document: that document counts as not
// scanned, keeps its old children and still needs a scan, and no document after it is read.
TEST_F(ScanTest, ADocumentWhoseScanWasCancelledKeepsItsOldChildren)
{
    const KSDocFileList documents = addDocumentsWithOneFontEach(3);
    const QString second = documents[1]->path();
    FakeFile stopping = FakeFile::with({QStringLiteral("New")});
    stopping.stopsAtCancel = true;
    // Replaces the answer the helper filed for d1.ai. "New" is what the broken-off scan had found
    // so far and must not show up in the tree.
    scanner.set(second, stopping);
    documents[1]->addChild(KSDocFile::docFileWithPath(QStringLiteral("Fonts"), KSDocTypeGroup, KSDocSubTypeFontsGroup));
    documents[1]->children().front()->addChild(KSDocFile::docFileWithPath(QStringLiteral("Old"), KSDocTypeFont));
    // The document starts out as already scanned, so the later check that it needs a scan proves
    // that the run set the flag itself.
    documents[1]->setNeedsScan(false);
    scanner.onScan([&](const QString &path) {
        if (path == second)
            scanRunOnMainAndWait([&] { sheet.cancelCurrentEvent(); });
    });
    scan(documents);
    EXPECT_EQ(shape(documents[0]), QStringLiteral("Fonts[F0]"));
    // Neither emptied nor mixed with the partial result: the children are swapped only for a scan
    // that ran to its end.
    EXPECT_EQ(shape(documents[1]), QStringLiteral("Fonts[Old]"));
    EXPECT_TRUE(documents[1]->needsScan());
    EXPECT_EQ(documents[1]->statusLevel(), KSStatusLevelNeedsScan);
    EXPECT_EQ(scanner.calls(documents[2]->path()), 0);
    EXPECT_TRUE(documents[2]->needsScan());
    EXPECT_FALSE(sheet.isOpen());
}

// A document read only in part may hold more than was found: it is marked for checking by hand.
TEST_F(ScanTest, APartlyReadDocumentIsMarkedCannotParse)
{
    FakeFile partial = FakeFile::with({QStringLiteral("Helvetica")});
    partial.partlyRead = true;
    const KSDocFileRef document = addDocument(QStringLiteral("huge.ai"), partial);
    scan({document});
    // Unlike a cancelled scan, a partial read keeps what it found. The entry then carries the same
    // couldNotRead mark as a file that gave nothing at all.
    EXPECT_EQ(shape(document), QStringLiteral("Fonts[Helvetica]"));
    EXPECT_TRUE(document->couldNotRead());
    EXPECT_EQ(document->statusLevel(), KSStatusLevelCannotParse);
    EXPECT_EQ(document->statusMessage(), QStringLiteral("Unable to reliably parse file."));
}

TEST_F(ScanTest, EntriesThatLeaveTheTreeDuringARunAreNeitherScannedNorAttached)
{
    const KSDocFileList documents = addDocumentsWithOneFontEach(4);
    const QString second = documents[1]->path();
    // While the second file is read, the user removes it and the third document.
    scanner.onScan([&](const QString &path) {
        if (path == second)
            scanRunOnMainAndWait([&] {
                // Both leave the host's list while the worker waits. For d1.ai the answer comes
                // back too late and is dropped; d2.ai is passed over before it is read.
                host.remove(documents[1]);
                host.remove(documents[2]);
            });
    });
    scan(documents);
    EXPECT_FALSE(documents[1]->hasChildren());
    // Can be checked because the test's own list still holds the removed entries.
    EXPECT_TRUE(documents[1]->needsScan());
    EXPECT_EQ(scanner.calls(documents[2]->path()), 0);
    EXPECT_EQ(shape(documents[3]), QStringLiteral("Fonts[F3]"));
    // In run order, with the run going on to d3.ai after the two that left.
    EXPECT_EQ(host.attached, (KSDocFileList{documents[0], documents[3]}));
}

TEST_F(ScanTest, PlacedEpsImagesAreScannedForTheirFontsOnlyWhenTheyExist)
{
    const QString art = file(QStringLiteral("art/art.eps"));
    const QString tiff = file(QStringLiteral("art/photo.tif"));
    const QString gone = missing(QStringLiteral("gone.eps"));
    scanner.set(art, FakeFile::with({QStringLiteral("ArtFont")}));
    // The three placed files each test one condition: art.eps is an EPS that exists, photo.tif
    // exists but is no EPS, and gone.eps is an EPS by name with no file behind it. Just the first
    // may be read.
    const KSDocFileRef document = addDocument(QStringLiteral("poster.ai"), FakeFile::with({QStringLiteral("Main")}, {art, tiff, gone}));
    scan({document});
    // What the image's own scan finds hangs below the image, not in the document's Fonts group,
    // which holds Main alone.
    EXPECT_EQ(shape(document), QStringLiteral("Images[art.eps[Fonts[ArtFont]],photo.tif,gone.eps],Fonts[Main]"));
    EXPECT_EQ(scanner.calls(tiff), 0);
    EXPECT_EQ(scanner.calls(gone), 0);

    // With the default off the image is left needing a scan, which its document shows.
    defaults.setBool(kScanPlacedImagesForFontsKey, false);
    document->setNeedsScan(true);
    scan({document});
    // Fetched after the second scan, which made new image entries. Images come before fonts, so
    // the first child is the Images group and its first child the first placed file.
    const KSDocFileRef image = document->children().front()->children().front();
    EXPECT_EQ(image->name(), QStringLiteral("art.eps"));
    EXPECT_FALSE(image->hasChildren());
    EXPECT_TRUE(image->needsScan());
    EXPECT_EQ(image->statusLevel(), KSStatusLevelNeedsScan);
    // The document itself was scanned without trouble; its level comes from the image below it
    // that still needs a scan.
    EXPECT_EQ(document->statusLevel(), KSStatusLevelErroredChildren);
}

TEST_F(ScanTest, SelfAndMutualPlacementEndAndEachFileIsScannedOnce)
{
    const QString self = file(QStringLiteral("self.eps"));
    const QString a = file(QStringLiteral("a.eps"));
    const QString b = file(QStringLiteral("b.eps"));
    scanner.set(self, FakeFile::with({QStringLiteral("SelfFont")}, {self}));
    scanner.set(a, FakeFile::with({QStringLiteral("AFont")}, {b}));
    scanner.set(b, FakeFile::with({QStringLiteral("BFont")}, {a}));
    // self.eps places itself, while a.eps and b.eps place each other. Followed without a record of
    // files already read, either chain would never end.
    const KSDocFileRef document = addDocument(QStringLiteral("doc.ai"), FakeFile::with({}, {self, a}));
    scan({document});
    EXPECT_EQ(scanner.calls(self), 1);
    EXPECT_EQ(scanner.calls(a), 1);
    EXPECT_EQ(scanner.calls(b), 1);
    // Traced: self.eps is read and its inner self.eps is a repeat, so it gets an entry but no
    // children. Then a.eps is read, below it b.eps, and below that a.eps again, once more a bare
    // entry. That makes five image entries from three reads.
    EXPECT_EQ(shape(document), QStringLiteral("Images[self.eps[Images[self.eps],Fonts[SelfFont]],"
                                              "a.eps[Images[b.eps[Images[a.eps],Fonts[BFont]]],Fonts[AFont]]]"));
    // The repeats count as scanned: their fonts are listed at the first occurrence.
    for (const KSDocFileRef &entry : document->allChildrenOfDocType(KSDocTypeImage))
        EXPECT_FALSE(entry->needsScan()) << qPrintable(entry->path());
}

TEST_F(ScanTest, AnEpsFilePlacedByTwoDocumentsIsReadOnceAndEachGetsItsOwnEntries)
{
    const QString shared = file(QStringLiteral("shared.eps"));
    scanner.set(shared, FakeFile::with({QStringLiteral("SharedFont")}));
    const KSDocFileRef first = addDocument(QStringLiteral("one.ai"), FakeFile::with({}, {shared}));
    const KSDocFileRef second = addDocument(QStringLiteral("two.ai"), FakeFile::with({}, {shared}));
    scan({first, second});
    // The answer read for one.ai is used again for two.ai within the same run, so the second
    // document costs no further read.
    EXPECT_EQ(scanner.calls(shared), 1);
    EXPECT_EQ(shape(first), QStringLiteral("Images[shared.eps[Fonts[SharedFont]]]"));
    EXPECT_EQ(shape(second), shape(first));
    const KSDocFileRef one = first->children().front()->children().front();
    const KSDocFileRef two = second->children().front()->children().front();
    // Reusing the answer must not mean sharing the entry: an entry has one parent, so a shared one
    // would drop out of the first document's tree or report the wrong top parent.
    EXPECT_NE(one, two);
    EXPECT_EQ(one->topParent(), first);
    EXPECT_EQ(two->topParent(), second);
}

TEST_F(ScanTest, AnUnreadableDocumentIsMarkedCannotParseUntilAScanReadsIt)
{
    FakeFile unreadable;
    unreadable.couldNotRead = true;
    const KSDocFileRef document = addDocument(QStringLiteral("broken.ai"), unreadable);
    scan({document});
    EXPECT_TRUE(document->couldNotRead());
    EXPECT_EQ(document->statusLevel(), KSStatusLevelCannotParse);
    EXPECT_EQ(document->statusMessage(), QStringLiteral("Unable to reliably parse file."));
    EXPECT_EQ(document->remedyMessage(), QStringLiteral("Manually verify the document has all images and fonts."));
    EXPECT_GE(host.rebuilds, 1) << "the run's rebuild worked every level out again";

    // Any later status pass works the level out from the entry and keeps it.
    document->updateStatusLevel();
    // The level is derived from the couldNotRead mark each time. A level merely set by the scan
    // would be lost in the first status pass.
    EXPECT_EQ(document->statusLevel(), KSStatusLevelCannotParse);
    host.scanUpdateCollectionFiles();
    EXPECT_EQ(document->statusLevel(), KSStatusLevelCannotParse);

    // A later scan that reads the file clears it; so does one the scanner refuses.
    scanner.set(document->path(), FakeFile{});
    // An answer with nothing in it still counts as read, so the mark goes and the level returns to
    // OK although no image or font was found.
    scan({document});
    EXPECT_FALSE(document->couldNotRead());
    EXPECT_EQ(document->statusLevel(), KSStatusLevelOK);
    EXPECT_EQ(document->statusMessage(), QStringLiteral("Ready for collection."));

    // Marks the document again, so that the refusal below has something to clear; the ASSERT makes
    // sure the mark is there before that is tested.
    scanner.set(document->path(), unreadable);
    scan({document});
    ASSERT_TRUE(document->couldNotRead());
    FakeFile refused;
    refused.accepted = false;
    scanner.set(document->path(), refused);
    scan({document});
    EXPECT_FALSE(document->couldNotRead());
    EXPECT_EQ(document->statusLevel(), KSStatusLevelOK);
}

TEST_F(ScanTest, AnUnreadablePlacedEpsIsMarkedInEveryPlaceItIsFound)
{
    // a.eps can't be read; b.eps places it back to the document's own a.eps (a repeat, not read
    // again) and is itself readable.
    const QString a = file(QStringLiteral("a.eps"));
    const QString b = file(QStringLiteral("b.eps"));
    FakeFile unreadable;
    unreadable.couldNotRead = true;
    scanner.set(a, unreadable);
    scanner.set(b, FakeFile::with({}, {a}));
    const KSDocFileRef document = addDocument(QStringLiteral("doc.ai"), FakeFile::with({}, {a, b}));
    scan({document});
    // An ASSERT, because the lookups below walk down by position and need exactly this tree.
    ASSERT_EQ(shape(document), QStringLiteral("Images[a.eps,b.eps[Images[a.eps]]]"));
    const KSDocFileRef images = document->children().front();
    const KSDocFileRef firstA = images->children().at(0);
    const KSDocFileRef placedB = images->children().at(1);
    // From b.eps through its own Images group to the a.eps it places.
    const KSDocFileRef repeatA = placedB->children().front()->children().front();
    EXPECT_EQ(scanner.calls(a), 1);
    EXPECT_TRUE(firstA->couldNotRead());
    // The repeat was never read, so the mark has to be carried over from the first reading;
    // otherwise the same bad file would look fine in its second place.
    EXPECT_TRUE(repeatA->couldNotRead());
    // The mark stays with the file that couldn't be read. Those above it are told through their
    // level, as errored children, and not through a mark of their own.
    EXPECT_FALSE(placedB->couldNotRead());
    EXPECT_FALSE(document->couldNotRead());

    host.scanUpdateCollectionFiles();
    EXPECT_EQ(firstA->statusLevel(), KSStatusLevelCannotParse);
    EXPECT_EQ(repeatA->statusLevel(), KSStatusLevelCannotParse);
    EXPECT_EQ(placedB->statusLevel(), KSStatusLevelErroredChildren);
    EXPECT_EQ(document->statusLevel(), KSStatusLevelErroredChildren);

    // Readable now: the document's next scan makes its images anew, unmarked.
    scanner.set(a, FakeFile{});
    scan({document});
    for (const KSDocFileRef &entry : document->allChildren())
        EXPECT_FALSE(entry->couldNotRead()) << entry->name().toStdString();
    EXPECT_EQ(document->statusLevel(), KSStatusLevelOK);
}

TEST_F(ScanTest, AScanRefreshesTheDocumentsStoredFileInformation)
{
    const KSDocFileRef document = addDocument(QStringLiteral("grow.ai"));
    document->updateFileInfo();
    ASSERT_EQ(document->fileSize().toULongLong(), 1u);
    // The file grows from 1 to 100 bytes behind the entry's back. The entry goes on reporting the
    // stored 1 until something refreshes it, which the scan is expected to do.
    ASSERT_TRUE(kestora::test::writeFile(document->path(), QByteArray(100, 'x')));
    scan({document});
    EXPECT_EQ(document->fileSize().toULongLong(), 100u);
}

TEST_F(ScanTest, ProgressCountsEntriesAndImagesScannedOnTheWayAndTakesScannerFractions)
{
    const QString a = file(QStringLiteral("a.eps"));
    const QString b = file(QStringLiteral("b.eps"));
    const KSDocFileRef document = addDocument(QStringLiteral("doc.ai"), FakeFile::with({QStringLiteral("F")}, {a, b}));
    scan({document});
    ASSERT_FALSE(view.progress.empty());
    // Opened at 0 and determinate, then indeterminate until the first document ends.
    EXPECT_EQ(view.progress.front(), (SheetProgress{0, 0, 0, false}));
    EXPECT_TRUE(view.progress[1].indeterminate);
    // Each scan reports half way; each image adds 1 and the document 1 more: 3 of a maximum of 1.
    std::vector<double> values;
    // Repeated values are dropped, because the sheet is also updated for reasons other than
    // progress. It also folds two half steps into one: the document reports 0.5, and a.eps,
    // scanned before the document has been counted, reports 0 + 0.5 as well.
    for (const SheetProgress &p : view.progress)
        if (values.empty() || values.back() != p.value)
            values.push_back(p.value);
    // After the shared 0.5, a.eps ends at 1.0, b.eps reports 1.5 and ends at 2.0, and the
    // document's own step brings 3.0.
    EXPECT_EQ(values, (std::vector<double>{0, 0.5, 1.0, 1.5, 2.0, 3.0}));
    // The maximum is the number of entries handed to the run. Images met on the way are not known
    // beforehand and don't raise it, so the value can pass it.
    EXPECT_EQ(view.progress.back().maximum, 1.0);
    EXPECT_FALSE(view.progress.back().indeterminate);
    EXPECT_TRUE(view.titles.contains(ScanOrchestrator::sheetTitleForName(QStringLiteral("a.eps"))));
    EXPECT_EQ(view.titles.front(), QStringLiteral("Scanning: doc.ai"));
    EXPECT_TRUE(view.descriptions.contains(QStringLiteral("Found font: F")));
}

TEST_F(ScanTest, RunsOfOneDocumentWaitForEachOtherAndDeferredChecksRunOnceAfterwards)
{
    KSDocFileList documents;
    for (int i = 0; i < 3; ++i)
        documents.push_back(addDocument(QStringLiteral("d%1.ai").arg(i), FakeFile::with({QStringLiteral("F")})));
    int activationChecks = 0;
    bool ranDuringRun = false;
    for (const KSDocFileRef &document : documents)
        orchestrator.scanDocumentsInArray({document});
    // Nothing has been worked off yet: the runs need the main thread's events, and those aren't
    // pumped until drain().
    EXPECT_TRUE(queue.isBusy());
    // Two requests under one key. They are merged, so the check below expects a single call.
    for (int i = 0; i < 2; ++i)
        queue.runWhenIdle(QStringLiteral("activation"), [&] {
            ++activationChecks;
            // Turns true if the callback finds a document not yet scanned, so it catches a
            // callback slipped in between two runs as well as one during a run.
            ranDuringRun = ranDuringRun || std::any_of(documents.begin(), documents.end(),
                                                       [](const KSDocFileRef &d) { return d->needsScan(); });
        });
    EXPECT_EQ(activationChecks, 0);
    ASSERT_TRUE(drain(queue));
    EXPECT_EQ(scanner.maxConcurrent(), 1);
    EXPECT_EQ(activationChecks, 1);
    EXPECT_FALSE(ranDuringRun);
    // Three calls stay three runs, each with its own sheet and its own edit mark; waiting in the
    // queue doesn't merge them.
    EXPECT_EQ(view.shown, 3);
    EXPECT_EQ(host.edited, 3);
    // Idle: at once.
    queue.runWhenIdle(QStringLiteral("activation"), [&] { ++activationChecks; });
    // Goes from 1 to 2 with no events pumped in between, so an idle queue calls the function
    // before runWhenIdle returns.
    EXPECT_EQ(activationChecks, 2);
}

TEST_F(ScanTest, ScanningTheSelectionRunsDocumentsThenTheImagesNotBelowThem)
{
    const QString inner = file(QStringLiteral("inner.eps"));
    const QString outer = file(QStringLiteral("outer.eps"));
    scanner.set(inner, FakeFile::with({QStringLiteral("InnerFont")}));
    scanner.set(outer, FakeFile::with({QStringLiteral("OuterFont")}));
    const KSDocFileRef selected = addDocument(QStringLiteral("selected.ai"), FakeFile::with({}, {inner}));
    const KSDocFileRef other = addDocument(QStringLiteral("other.ai"), FakeFile::with({}, {outer}));
    // Keeps the first run from reading the images, so both are left needing a scan and their call
    // counts start at 0.
    defaults.setBool(kScanPlacedImagesForFontsKey, false);
    scan({selected, other});
    const KSDocFileRef innerImage = selected->children().front()->children().front();
    const KSDocFileRef outerImage = other->children().front()->children().front();
    ASSERT_TRUE(innerImage->needsScan());
    ASSERT_TRUE(outerImage->needsScan());

    defaults.setBool(kScanPlacedImagesForFontsKey, true);
    // Assigning into the same object empties the records while the sheet's pointer to the view
    // stays valid.
    view = RecordingView();
    // innerImage lies below the selected document and is left to that document's scan. outerImage
    // belongs to a document that isn't selected, so it gets a run of its own afterwards, which
    // makes two sheets in all.
    orchestrator.scanSelection({selected}, {innerImage, outerImage});
    ASSERT_TRUE(drain(queue));
    EXPECT_EQ(view.shown, 2);
    EXPECT_EQ(view.titles.front(), QStringLiteral("Scanning: selected.ai"));
    EXPECT_TRUE(view.titles.contains(QStringLiteral("Scanning: outer.eps")));
    EXPECT_EQ(scanner.calls(inner), 1); // by its document's scan, not again on its own
    EXPECT_EQ(scanner.calls(outer), 1);
    EXPECT_EQ(shape(outerImage), QStringLiteral("Fonts[OuterFont]"));
    EXPECT_FALSE(outerImage->needsScan());
    // Scanned on its own, the image is filled in place and keeps its position in the other
    // document's tree.
    EXPECT_EQ(outerImage->topParent(), other);
}

TEST_F(ScanTest, TheSameFolderSearchRelinksOnlyRegularFilesOfTheScannedDocument)
{
    defaults.setBool(kLocateMissingImagesInSameFolderKey, true);
    const QString logo = file(QStringLiteral("job/logo.tif"));
    // The name matches but it is no regular file, so photo.tif must keep its missing path.
    QDir().mkpath(dir.filePath(QStringLiteral("job/photo.tif"))); // a folder of the image's name
    const KSDocFileRef other =
        KSDocFile::docFileWithPath(file(QStringLiteral("elsewhere/other.ai")), KSDocTypeDocument);
    // Has the same missing path as the scanned document's logo.tif. If the search went through the
    // whole collection instead of the scanned document, this image would move as well.
    KSDocFileRef othersImage = KSDocFile::docFileWithPath(missing(QStringLiteral("logo.tif")), KSDocTypeImage);
    KSDocFileRef group = KSDocFile::docFileWithPath(QStringLiteral("Images"), KSDocTypeGroup, KSDocSubTypeImagesGroup);
    group->addChild(othersImage);
    other->addChild(group);
    other->setNeedsScan(false);
    host.docFiles.push_back(other);

    const KSDocFileRef document = addDocument(
        QStringLiteral("job/poster.ai"), FakeFile::with({}, {missing(QStringLiteral("logo.tif")), missing(QStringLiteral("photo.tif"))}));
    host.current = nullptr;
    scan({document});
    const KSDocFileList images = document->children().front()->children();
    ASSERT_EQ(images.size(), 2u);
    EXPECT_EQ(images[0]->path(), logo);
    EXPECT_TRUE(images[0]->exists());
    // Re-linking also refreshes the stored file information: the size is that of the one-byte file
    // found.
    EXPECT_EQ(images[0]->fileSize().toULongLong(), 1u);
    EXPECT_EQ(images[1]->path(), missing(QStringLiteral("photo.tif")));
    EXPECT_EQ(othersImage->path(), missing(QStringLiteral("logo.tif")));
    EXPECT_GE(host.uiUpdates, 1);
}

TEST_F(ScanTest, AnEpsImageTheSameFolderSearchRelinksIsScannedForItsFontsInTheSameRun)
{
    defaults.setBool(kLocateMissingImagesInSameFolderKey, true);
    const QString art = dir.filePath(QStringLiteral("job/art.eps"));
    QDir().mkpath(QFileInfo(art).path());
    ASSERT_TRUE(kestora::test::writeFile(art, QByteArrayLiteral("%!PS-Adobe-3.0 EPSF-3.0\n")));
    scanner.set(art, FakeFile::with({QStringLiteral("ArtFont")}));
    const KSDocFileRef document =
        addDocument(QStringLiteral("job/poster.ai"), FakeFile::with({QStringLiteral("Main")}, {missing(QStringLiteral("art.eps"))}));
    // Works only if the search comes before the placed images are scanned: at its old path the
    // image is missing and would be passed over, and ArtFont would not be found.
    scan({document});
    EXPECT_EQ(shape(document), QStringLiteral("Images[art.eps[Fonts[ArtFont]]],Fonts[Main]"));
    const KSDocFileRef image = document->children().front()->children().front();
    EXPECT_EQ(image->path(), art);
    EXPECT_FALSE(image->needsScan());
    EXPECT_EQ(scanner.calls(art), 1);

    // With the default off it is re-linked and left needing a scan.
    defaults.setBool(kScanPlacedImagesForFontsKey, false);
    const KSDocFileRef other =
        addDocument(QStringLiteral("job/flyer.ai"), FakeFile::with({}, {missing(QStringLiteral("art.eps"))}));
    scan({other});
    EXPECT_EQ(shape(other), QStringLiteral("Images[art.eps]"));
    EXPECT_TRUE(other->children().front()->children().front()->needsScan());
    // Still the one read from the first run: flyer.ai's image was re-linked to the same file but
    // not opened.
    EXPECT_EQ(scanner.calls(art), 1);
}

TEST_F(ScanTest, TheSameFolderSearchIsOffByTheDefault)
{
    // The file is there to be found, so the default alone accounts for the image staying where it
    // was.
    file(QStringLiteral("job/logo.tif"));
    const KSDocFileRef document = addDocument(QStringLiteral("job/poster.ai"), FakeFile::with({}, {missing(QStringLiteral("logo.tif"))}));
    scan({document});
    EXPECT_EQ(document->children().front()->children().front()->path(), missing(QStringLiteral("logo.tif")));
    EXPECT_EQ(host.uiUpdates, 0);
}

TEST(SameFolderLocatorTest, WithAnOldFolderAndSameSourceOnlyImagesFromThatFolderMove)
{
    QTemporaryDir dir;
    const QString found = dir.filePath(QStringLiteral("found"));
    QDir().mkpath(found);
    // The folder holds a file for b.tif too, so when b stays put it is because of its old folder
    // and not for want of a match. none.tif has no file here.
    for (const char *name : {"a.tif", "b.tif", "c.tif"})
        ASSERT_TRUE(kestora::test::writeFile(found + QLatin1Char('/') + QLatin1String(name), "x"));
    const KSDocFileRef a = KSDocFile::docFileWithPath(QStringLiteral("/old/one/a.tif"), KSDocTypeImage);
    const KSDocFileRef b = KSDocFile::docFileWithPath(QStringLiteral("/old/two/b.tif"), KSDocTypeImage);
    const KSDocFileRef c = KSDocFile::docFileWithPath(QStringLiteral("/old/one/c.tif"), KSDocTypeImage);
    const KSDocFileRef none = KSDocFile::docFileWithPath(QStringLiteral("/old/one/none.tif"), KSDocTypeImage);

    // Of the four, a and c pass both tests. b comes from /old/two and is left out; none comes from
    // the right folder but has no counterpart. The result lists the images that moved, in the
    // order given.
    EXPECT_EQ(SameFolderLocator::locateMissingImagesInDirectory({a, b, c, none}, found, QStringLiteral("/old/one"), true),
              (KSDocFileList{a, c}));
    EXPECT_EQ(b->path(), QStringLiteral("/old/two/b.tif"));
    EXPECT_EQ(c->path(), found + QStringLiteral("/c.tif"));
    // The move also settles the image's subtype, not just its path.
    EXPECT_EQ(c->docSubType(), KSDocSubTypeTIFFImage);
    // Without the check box every image is tried.
    EXPECT_EQ(SameFolderLocator::locateMissingImagesInDirectory({b, none}, found, QStringLiteral("/old/one"), false),
              (KSDocFileList{b}));
}

TEST(SameFolderLocatorTest, MissingImagesAreGatheredPerDocumentInTreeOrder)
{
    const KSDocFileRef document = KSDocFile::docFileWithPath(QStringLiteral("/nowhere/doc.ai"), KSDocTypeDocument);
    const KSDocFileRef group = KSDocFile::docFileWithPath(QStringLiteral("Images"), KSDocTypeGroup, KSDocSubTypeImagesGroup);
    const KSDocFileRef eps = KSDocFile::docFileWithPath(QStringLiteral("/nowhere/a.eps"), KSDocTypeImage);
    const KSDocFileRef font = KSDocFile::docFileWithPath(QStringLiteral("Helvetica"), KSDocTypeFont);
    group->addChild(eps);
    group->addChild(font);
    document->addChild(group);
    const KSDocFileRef loose = KSDocFile::docFileWithPath(QStringLiteral("/nowhere/b.tif"), KSDocTypeImage);
    // The document's own path doesn't exist either, but it isn't an image and is left out, as is
    // the font. An image passed in directly counts as itself, after those of the document before
    // it.
    EXPECT_EQ(SameFolderLocator::allMissingImages({document, loose}), (KSDocFileList{eps, loose}));
    EXPECT_TRUE(SameFolderLocator::allMissingImages({}).empty());
}

TEST(ScanLifetimeTest, ARunWhoseDocumentGoesAwayStopsWithoutTouchingIt)
{
    QTemporaryDir dir;
    kestora::platform::Defaults defaults(dir.filePath(QStringLiteral("defaults.ini")));
    RecordingHost host;
    RecordingView view;
    StatusSheetModel sheet(&view);
    DocumentRunQueue queue(&host.document);
    FakeScanner scanner;
    // Held by a pointer, unlike in the fixture, so that the hook can destroy it in the middle of a
    // run. The host, sheet, queue and scanner are declared before it and outlive it.
    auto orchestrator = std::make_unique<ScanOrchestrator>(host, sheet, queue, &defaults, scanner.function());
    KSDocFileList documents;
    for (const char *name : {"one.ai", "two.ai"}) {
        const QString path = dir.filePath(QLatin1String(name));
        ASSERT_TRUE(kestora::test::writeFile(path, "x"));
        documents.push_back(KSDocFile::docFileWithPath(path, KSDocTypeDocument));
        scanner.set(path, FakeFile::with({QStringLiteral("F")}));
    }
    host.docFiles = documents;
    const QString first = documents[0]->path();
    // The document is closed while its first file is read.
    scanner.onScan([&](const QString &path) {
        // Destroyed on the main thread while the worker waits inside the scanner. The answer with
        // font F therefore arrives when there is no orchestrator left to take it.
        if (path == first)
            scanRunOnMainAndWait([&] { orchestrator.reset(); });
    });
    ScanOrchestrator *raw = orchestrator.get();
    raw->scanDocumentsInArray(documents);
    // The queue has to become idle even though the run's owner is gone; a run that never handed
    // the queue back would time out here.
    ASSERT_TRUE(drain(queue));
    EXPECT_FALSE(orchestrator);
    EXPECT_FALSE(documents[0]->hasChildren());
    EXPECT_EQ(scanner.calls(documents[1]->path()), 0);
    // An abandoned run reports nothing to the host, so the collection isn't marked edited.
    EXPECT_EQ(host.edited, 0);
}

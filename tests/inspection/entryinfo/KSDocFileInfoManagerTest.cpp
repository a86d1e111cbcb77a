/*
 * Checks entry records and their manager against fake sources: load states, notifications,
 * sharing, cache limits and renewal when a file changes. Most cases build a ManualManager, ask it
 * for a record and then call settle(), which runs the queued loads first and delivers the queued
 * announcements second. Until settle() the record has no result and a Recorder has seen nothing,
 * so a case can step in while loads are pending. The Recorder copies what an observer could read
 * at the moment of delivery. One case leaves the queues out and uses the manager's own threads and
 * the event loop.
 */
#include "inspection/KSDocFileInfoManager.h"

#include "model/KSDocFile.h"

#include "tests/inspection/entryinfo/EntryInfoFakes.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

#include <thread>

using kestora::platform::Notification;
using kestora::test::ManualManager;
using kestora::test::ManualQueue;

namespace {

// The font name goes in where an image passes its path, and it comes out again as the argument the
// font sources log, as in "fontInfo:Courier".
KSDocFileRef font(const QString &name, int32_t subType = KSDocSubTypeTrueTypeFont)
{
    return KSDocFile::docFileWithPath(name, KSDocTypeFont, subType);
}

// The path need not exist for the fake sources, which only log it and answer from their own
// fields.
KSDocFileRef image(const QString &path)
{
    return KSDocFile::docFileWithPath(path, KSDocTypeImage, KSDocSubTypeTIFFImage);
}

// The notifications a centre delivers, as "name" with the record that came with them.
struct Recorder {
    // Holds copies taken at delivery. The object address is for comparison only: nothing here
    // keeps the record alive, so it must not be dereferenced later.
    struct Seen {
        QString name;
        const void *object;
        int32_t dataStatus;
        int32_t previewStatus;
        bool hadInfo;
        bool hadPreview;
    };
    std::vector<Seen> seen;

    // Registers with the Recorder's own address as the observer key, and the handler writes into
    // this object. It must therefore stay in place while registered, and the same address is
    // needed to unregister it.
    void observe(KSDocFileInfoManager &manager)
    {
        manager.registerForNotifications(this, [this](const Notification &n) {
            // The object is alive while its notification is delivered, and already holds the
            // result it announces.
            const auto *record = static_cast<const KSDocFileInfo *>(n.object);
            seen.push_back({n.name, n.object, record->dataStatus(), record->previewStatus(), record->info().has_value(),
                            !record->preview().isNull()});
        });
    }
    QStringList names() const
    {
        QStringList out;
        for (const Seen &s : seen)
            out.append(s.name);
        return out;
    }
};

// Builds the context by hand, without a manager, so that each state can be read between two steps.
// The context's queues split what a thread pool would blur: the end of a load and its
// announcement.
TEST(KSDocFileInfo, EachLoadGoesFromNoneThroughProcessingToItsEnd)
{
    kestora::test::FakeSources fakes;
    ManualQueue loads, mainThread;
    kestora::platform::NotificationCenter center;
    auto context = std::make_shared<KSDocFileInfoContext>();
    context->sources = fakes.sources();
    context->execute = loads.submitter();
    context->toMainThread = mainThread.submitter();
    std::vector<std::pair<QString, int32_t>> announced;
    // Data names share the prefix KSDocFileInfoData, so the name decides which of the two statuses
    // is noted. Reading it at the announcement shows that the status was already final by then.
    context->announce = [&](const KSDocFileInfo &record, const QString &name) {
        announced.emplace_back(name, name.startsWith(QStringLiteral("KSDocFileInfoData")) ? record.dataStatus()
                                                                                           : record.previewStatus());
    };

    // With both flags false the record starts no load by itself, so the state before loading can
    // be checked.
    const KSDocFileInfoRef record = KSDocFileInfo::create(*font(QStringLiteral("Helvetica")), context, false, false);
    EXPECT_EQ(record->dataStatus(), KSDocFileInfoStatusNone);
    EXPECT_EQ(record->previewStatus(), KSDocFileInfoStatusNone);

    // The status turns to Processing in the call itself, not when the task begins: both tasks are
    // still in the queue when the status is read below.
    EXPECT_TRUE(record->processData());
    EXPECT_TRUE(record->processPreview());
    EXPECT_EQ(record->dataStatus(), KSDocFileInfoStatusProcessing);
    EXPECT_EQ(record->previewStatus(), KSDocFileInfoStatusProcessing);
    // Asking again while running starts nothing more.
    record->processData();
    loads.runAll();
    // Exactly two calls: had the repeated processData() queued another task, fontInfo would be
    // listed twice.
    EXPECT_EQ(fakes.calls, (QStringList{QStringLiteral("fontInfo:Helvetica"), QStringLiteral("fontSample:Helvetica")}));
    EXPECT_EQ(record->dataStatus(), KSDocFileInfoStatusAvailable);
    EXPECT_EQ(record->previewStatus(), KSDocFileInfoStatusAvailable);
    EXPECT_TRUE(announced.empty()) << "announcements wait for the main thread";

    mainThread.runAll();
    ASSERT_EQ(announced.size(), 2u);
    // Both queues are first in, first out, so the data load, asked for first, is also announced
    // first.
    EXPECT_EQ(announced[0], std::make_pair(KSDocFileInfoDataIsAvailable, int32_t(KSDocFileInfoStatusAvailable)));
    EXPECT_EQ(announced[1], std::make_pair(KSDocFileInfoPreviewIsAvailable, int32_t(KSDocFileInfoStatusAvailable)));
}

// Each row pairs an entry with the source calls, the notifications and the two final statuses it
// must lead to. In the number columns 3 goes with an "is available" notification and -1 with a
// "failed" one.
TEST(KSDocFileInfoManager, LoadsAndAnnouncementsFollowTheEntryKind)
{
    struct Case {
        const char *what;
        KSDocFileRef entry;
        bool infoFound;
        QStringList calls;
        QStringList notifications;
        int32_t dataStatus, previewStatus;
    };
    const QString tiff = QStringLiteral("/nowhere/a.tif");
    const KSDocFileRef unknown = KSDocFile::create();
    unknown->setName(QStringLiteral("odd"));
    unknown->setDocType(KSDocTypeUnknown);
    // Each row ends with one data and one preview notification, so an observer hears of failures
    // too and need not wait in vain. A kind without a source fails without a call: the font file
    // of the collection tree never reaches fontSample, and the group reaches nothing although the
    // fakes hold a dictionary.
    const Case cases[] = {
        {"an installed font", font(QStringLiteral("Courier")), true,
         {QStringLiteral("fontInfo:Courier"), QStringLiteral("fontSample:Courier")},
         {KSDocFileInfoDataIsAvailable, KSDocFileInfoPreviewIsAvailable}, 3, 3},
        {"a font file of the collection tree", font(QStringLiteral("Courier"), KSDocSubTypeFontFile), true,
         {QStringLiteral("fontInfo:Courier")}, {KSDocFileInfoDataIsAvailable, KSDocFileInfoPreviewFailed}, 3, -1},
        {"a printer font file", font(QStringLiteral("Courier"), KSDocSubTypePrinterFontFile), false,
         {QStringLiteral("fontInfo:Courier")}, {KSDocFileInfoDataFailed, KSDocFileInfoPreviewFailed}, -1, -1},
        {"an image", image(tiff), true, {QStringLiteral("fileInfo:") + tiff, QStringLiteral("filePreview:") + tiff},
         {KSDocFileInfoDataIsAvailable, KSDocFileInfoPreviewIsAvailable}, 3, 3},
        {"an image without information", image(tiff), false,
         {QStringLiteral("fileInfo:") + tiff, QStringLiteral("filePreview:") + tiff},
         {KSDocFileInfoDataFailed, KSDocFileInfoPreviewIsAvailable}, -1, 3},
        {"a group touches no source", KSDocFile::docFileWithPath(QStringLiteral("Fonts"), KSDocTypeGroup, KSDocSubTypeFontsGroup),
         true, {}, {KSDocFileInfoDataFailed, KSDocFileInfoPreviewFailed}, -1, -1},
        {"an unknown kind touches no source", unknown, true, {}, {KSDocFileInfoDataFailed, KSDocFileInfoPreviewFailed}, -1, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ManualManager m;
        // The fakes read this field when a load runs, so it has to be cleared before settle().
        if (!c.infoFound)
            m.fakes.info.reset();
        Recorder recorder;
        recorder.observe(*m.manager);
        const KSDocFileInfoRef record = m.manager->docFileInfoForDocFile(*c.entry);
        m.settle();
        EXPECT_EQ(m.fakes.calls, c.calls);
        EXPECT_EQ(recorder.names(), c.notifications);
        EXPECT_EQ(record->dataStatus(), c.dataStatus);
        EXPECT_EQ(record->previewStatus(), c.previewStatus);
        for (const Recorder::Seen &seen : recorder.seen)
            EXPECT_EQ(seen.object, record.get());
    }
}

// Having nothing to show is not a failure. Only a missing dictionary makes the data fail, as the
// table above shows; an empty one is available. A null image is available as well, so a viewer
// must test preview().isNull() even after the good notification.
TEST(KSDocFileInfoManager, AnEmptyDictionaryIsAvailableAndAFileWithoutPictureHasNoPreview)
{
    ManualManager m;
    m.fakes.info = KSInfoDictionary{};
    m.fakes.image = QImage();
    Recorder recorder;
    recorder.observe(*m.manager);
    const KSDocFileInfoRef record = m.manager->docFileInfoForDocFile(*image(QStringLiteral("/nowhere/b.tif")));
    m.settle();
    ASSERT_EQ(recorder.seen.size(), 2u);
    EXPECT_EQ(recorder.seen[0].name, KSDocFileInfoDataIsAvailable);
    EXPECT_TRUE(recorder.seen[0].hadInfo);
    EXPECT_EQ(recorder.seen[1].name, KSDocFileInfoPreviewIsAvailable);
    EXPECT_FALSE(recorder.seen[1].hadPreview);
    ASSERT_TRUE(record->info());
    EXPECT_TRUE(record->info()->isEmpty());
}

// Only the half that a notification announces is checked. settle() ends both loads before the
// first delivery, whereas on real threads the other load may still be running at that time.
TEST(KSDocFileInfoManager, AnObserverSeesTheResultInsideItsNotification)
{
    ManualManager m;
    Recorder recorder;
    recorder.observe(*m.manager);
    m.manager->docFileInfoForDocFile(*font(QStringLiteral("Times-Roman")));
    m.settle();
    ASSERT_EQ(recorder.seen.size(), 2u);
    EXPECT_EQ(recorder.seen[0].dataStatus, KSDocFileInfoStatusAvailable);
    EXPECT_TRUE(recorder.seen[0].hadInfo);
    EXPECT_EQ(recorder.seen[1].previewStatus, KSDocFileInfoStatusAvailable);
    EXPECT_TRUE(recorder.seen[1].hadPreview);

    // Unregistered, the observer hears nothing more.
    m.manager->unregisterForNotifications(&recorder);
    // This font loads as the first one did; a Recorder still registered would count 4
    // notifications instead of 2.
    m.manager->docFileInfoForDocFile(*font(QStringLiteral("Times-Bold")));
    m.settle();
    EXPECT_EQ(recorder.seen.size(), 2u);
}

// Two entries are one record if all four properties agree, even if they are separate objects.
// matchesDocFile() has to give the same answer as the manager's lookup, so both are held against
// the same column.
TEST(KSDocFileInfoManager, EntriesShareARecordWhenKindSubkindPathAndNameAgree)
{
    const KSDocFileRef nameless1 = KSDocFile::create();
    nameless1->setDocType(KSDocTypeFont);
    const KSDocFileRef nameless2 = KSDocFile::create();
    nameless2->setDocType(KSDocTypeFont);
    const KSDocFileRef namelessOther = KSDocFile::create();
    namelessOther->setDocType(KSDocTypeFont);
    namelessOther->setDocSubType(KSDocSubTypeType1Font);
    struct Case {
        const char *what;
        KSDocFileRef first, second;
        bool shared;
    };
    // The last two rows have neither name nor path, which leaves the kind and subkind alone to
    // tell the entries apart.
    const Case cases[] = {
        {"the same missing font in two documents", font(QStringLiteral("Futura")), font(QStringLiteral("Futura")), true},
        {"another subkind", font(QStringLiteral("Futura")), font(QStringLiteral("Futura"), KSDocSubTypeType1Font), false},
        {"another name", font(QStringLiteral("Futura")), font(QStringLiteral("Futura-Bold")), false},
        {"the same image path", image(QStringLiteral("/x/a.tif")), image(QStringLiteral("/x/a.tif")), true},
        {"another image path", image(QStringLiteral("/x/a.tif")), image(QStringLiteral("/y/a.tif")), false},
        {"no name and no path", nameless1, nameless2, true},
        {"no name and no path, another subkind", nameless1, namelessOther, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ManualManager m;
        const KSDocFileInfoRef a = m.manager->docFileInfoForDocFile(*c.first);
        const KSDocFileInfoRef b = m.manager->docFileInfoForDocFile(*c.second);
        m.settle();
        EXPECT_EQ(a == b, c.shared);
        EXPECT_EQ(a->matchesDocFile(*c.second), c.shared);
        EXPECT_TRUE(a->matchesDocFile(*c.first));
        // One load of each kind per record.
        EXPECT_EQ(m.fakes.calls.size(), c.shared ? 2 : 4) << m.fakes.calls.join(u',').toStdString();
    }
}

// In bytes: A makes 400 and B 800, which still fits. C makes 1200, so one record must go, and D
// repeats this. Each time the oldest record that nobody outside holds is chosen, which brings the
// sum back to 800.
TEST(KSDocFileInfoManager, TheCacheDropsTheOldestPreviewsBeyondItsLimitButNeverTheCurrentOrAHeldOne)
{
    // Each fake preview is 10 x 10 x 4 = 400 bytes; the limit holds two.
    ManualManager m(800);
    const QStringList names = {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D")};
    KSDocFileInfoRef held;
    for (const QString &name : names) {
        // This reference ends with each pass, so in later passes only A still has a holder outside
        // the manager.
        KSDocFileInfoRef record = m.manager->docFileInfoForDocFile(*font(name));
        if (name == QStringLiteral("A"))
            held = record;
        m.settle();
    }
    // fileInfos() runs from the newest request to the oldest, so the lists compared below check
    // the order as well as the contents.
    const auto cachedNames = [&] {
        QStringList cached;
        for (const KSDocFileInfoRef &record : m.manager->fileInfos())
            cached.append(record->name());
        return cached;
    };
    // C's preview pushed B out, D's pushed C out; A stayed while its viewer held it.
    EXPECT_EQ(cachedNames(), (QStringList{QStringLiteral("D"), QStringLiteral("A")}));
    EXPECT_EQ(m.manager->cachedPreviewBytes(), 800);
    held.reset();
    // E brings the sum to 1200 again. A is now the oldest record and has no holder, so it goes and
    // D stays.
    m.manager->docFileInfoForDocFile(*font(QStringLiteral("E")));
    m.settle();
    EXPECT_EQ(cachedNames(), (QStringList{QStringLiteral("E"), QStringLiteral("D")}));

    // A record that alone is over the limit stays while it is the current one.
    ManualManager tiny(100);
    const KSDocFileInfoRef only = tiny.manager->docFileInfoForDocFile(*font(QStringLiteral("E")));
    tiny.settle();
    EXPECT_EQ(tiny.manager->fileInfos().size(), 1u);
    // One preview takes 400 bytes against a limit of 100. If the record were dropped for that,
    // each request for the same entry would load it anew.
    EXPECT_EQ(tiny.manager->docFileInfoForDocFile(*font(QStringLiteral("E"))), only);
}

// Real files are needed here, because a change is detected from the state of the file on disk and
// not from what the fake sources answer.
class KSDocFileInfoFileTest : public kestora::test::TempDirTest {};

TEST_F(KSDocFileInfoFileTest, AChangedFileGetsANewRecordAndTheOldOneIsNoLongerCurrent)
{
    const QString file = path(QStringLiteral("art.tif"));
    ASSERT_TRUE(kestora::test::writeFile(file, QByteArrayLiteral("first")));
    const KSDocFileRef entry = image(file);
    ManualManager m;
    Recorder recorder;
    recorder.observe(*m.manager);

    const KSDocFileInfoRef first = m.manager->docFileInfoForDocFile(*entry);
    EXPECT_EQ(m.manager->docFileInfoForDocFile(*entry), first) << "an unchanged file keeps its record";

    // The loads of the first record are still pending when the file changes.
    ASSERT_TRUE(kestora::test::writeFile(file, QByteArrayLiteral("second, longer")));
    // The content grows from 5 to 14 bytes, so the change shows by size even if both writes fall
    // within one step of the file system's clock.
    const KSDocFileInfoRef second = m.manager->docFileInfoForDocFile(*entry);
    EXPECT_NE(second, first);
    m.settle();
    // Two notifications from each record: replacing the first one did not cancel its queued loads.
    // They were queued earlier, so they are delivered first.
    ASSERT_EQ(recorder.seen.size(), 4u);
    EXPECT_EQ(recorder.seen[0].object, first.get());
    // Takes the address that a notification carries, so an observer can tell a late result of a
    // replaced record from one for the current record.
    EXPECT_FALSE(m.manager->isCurrentRecord(first.get(), *entry));
    EXPECT_TRUE(m.manager->isCurrentRecord(second.get(), *entry));
    EXPECT_EQ(m.manager->fileInfos().size(), 1u);

    // A file that went away counts as changed as well.
    ASSERT_TRUE(QFile::remove(file));
    EXPECT_NE(m.manager->docFileInfoForDocFile(*entry), second);
}

TEST_F(KSDocFileInfoFileTest, SizeTimeAndInodeEachTellAChange)
{
    // A fixed time in whole seconds, which file systems with coarse timestamps also keep exactly.
    // It is set after each write, since writing moves the modification time to the present.
    const QDateTime then(QDate(2020, 5, 6), QTime(7, 8, 9), Qt::UTC);
    const auto setTime = [](const QString &file, const QDateTime &time) {
        // setFileTime() needs an open file. ReadWrite keeps the content, whereas WriteOnly alone
        // would empty the file and change its size too.
        QFile f(file);
        return f.open(QIODevice::ReadWrite) && f.setFileTime(time, QFileDevice::FileModificationTime);
    };
    struct Case {
        const char *what;
        std::function<bool(const QString &file)> change;
        bool renewed;
    };
    // Each renewing row changes one property and holds the others: "abcd" adds a byte at the same
    // time, addSecs(1) moves only the time, and "xyz" has the 3 bytes and the time of "abc" but
    // another inode.
    const Case cases[] = {
        {"nothing", [](const QString &) { return true; }, false},
        {"the same bytes written again at the same time",
         [&](const QString &file) { return kestora::test::writeFile(file, "abc") && setTime(file, then); }, false},
        {"another size", [&](const QString &file) { return kestora::test::writeFile(file, "abcd") && setTime(file, then); }, true},
        {"another time", [&](const QString &file) { return setTime(file, then.addSecs(1)); }, true},
        {"another file of the same size and time put in its place",
         [&](const QString &file) {
             // Made while the old file still exists, so the two cannot have the same inode number.
             // If the old file were removed first, the file system could give its number to the
             // new one.
             const QString other = file + QStringLiteral(".new");
             // QFile::rename() does not replace an existing file, so the target is removed just
             // before it.
             return kestora::test::writeFile(other, "xyz") && setTime(other, then) && QFile::remove(file)
                 && QFile::rename(other, file);
         },
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString file = path(QStringLiteral("art.tif"));
        // The rows share one path, so what the last row left is removed first. The result is
        // ignored, as the first row has nothing to remove.
        QFile::remove(file);
        ASSERT_TRUE(kestora::test::writeFile(file, "abc") && setTime(file, then));
        ManualManager m;
        const KSDocFileRef entry = image(file);
        // Held, so the old record cannot hand its address to the new one.
        const KSDocFileInfoRef before = m.manager->docFileInfoForDocFile(*entry);
        ASSERT_TRUE(c.change(file));
        EXPECT_EQ(m.manager->docFileInfoForDocFile(*entry) != before, c.renewed);
    }
}

TEST(KSDocFileInfoManager, AnInvalidatedRecordStillFinishesButIsNotCurrent)
{
    ManualManager m;
    Recorder recorder;
    recorder.observe(*m.manager);
    const KSDocFileRef entry = font(QStringLiteral("Optima"));
    // Only the address is kept. After the invalidation neither the test nor the cache holds the
    // record, so the pending work has to keep it alive until both notifications are delivered.
    const void *first = m.manager->docFileInfoForDocFile(*entry).get();
    EXPECT_TRUE(m.manager->invalidateInfoForDocFile(*entry));
    // The first call took the record out of the cache; the second finds none and says so.
    EXPECT_FALSE(m.manager->invalidateInfoForDocFile(*entry));
    m.settle();
    ASSERT_EQ(recorder.seen.size(), 2u);
    EXPECT_EQ(recorder.seen[0].object, first);
    EXPECT_FALSE(m.manager->isCurrentRecord(first, *entry));
}

TEST(KSDocFileInfoManager, LoadsOnTheOwnPoolAnnounceOnTheMainThread)
{
    // The fakes and the centre are declared before the manager, so they are destroyed after it.
    // Its threads call into the fakes and its announcements go to the centre.
    kestora::test::FakeSources fakes;
    kestora::platform::NotificationCenter center;
    KSDocFileInfoManager::Options options;
    // execute and toMainThread stay unset, so the manager falls back on its own pool and on the
    // real main thread.
    options.sources = fakes.sources();
    options.center = &center;
    KSDocFileInfoManager manager(std::move(options));
    EXPECT_EQ(manager.threadPool().maxThreadCount(), std::max(1, QThread::idealThreadCount()));
    EXPECT_NE(&manager.threadPool(), QThreadPool::globalInstance());

    // Neither variable needs a lock as long as the handler runs on the thread that waits below,
    // which is what the second one checks. The address of the counter also serves as the observer
    // key.
    int announced = 0;
    bool allOnMainThread = true;
    manager.registerForNotifications(&announced, [&](const Notification &) {
        ++announced;
        allOnMainThread = allOnMainThread && QThread::currentThread() == QCoreApplication::instance()->thread();
    });
    std::vector<KSDocFileInfoRef> records;
    for (int i = 0; i < 20; ++i)
        records.push_back(manager.docFileInfoForDocFile(*font(QStringLiteral("Font%1").arg(i))));
    // 20 records with two announcements each make 40. The main thread has to process events while
    // it waits, or the announcements would not get through.
    kestora::test::processEventsUntil([&] { return announced == 40; });
    EXPECT_EQ(announced, 40);
    EXPECT_TRUE(allOnMainThread);
}

// The name contains "%1" on purpose: text put together with chained arg() calls would replace it
// with a later value. A font has no path, which is written as (null).
TEST(KSDocFileInfo, DescriptionNamesEveryField)
{
    ManualManager m;
    const KSDocFileInfoRef record = m.manager->docFileInfoForDocFile(*font(QStringLiteral("Gill%1Sans")));
    m.settle();
    EXPECT_EQ(record->description(),
              QStringLiteral("docType: 3, docSubType: 1, name: Gill%1Sans, path: (null), infoStatus: 3, info: {key = value}, "
                             "previewStatus: 3, preview: QImage(10 x 10)"));
}

} // namespace

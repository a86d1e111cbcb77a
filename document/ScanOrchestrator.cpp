#include "document/ScanOrchestrator.h"

#include "document/MyDocument.h"
#include "document/SameFolderLocator.h"
#include "platform/core/Defaults.h"
#include "platform/core/Localization.h"

#include <QFileInfo>
#include <QObject>

#include <algorithm>
#include <set>
#include <utility>

using kestora::inspection::ScanDetails;
using kestora::inspection::ScanLists;
using kestora::platform::Defaults;
using kestora::platform::Notification;
using kestora::platform::NotificationCenter;
using kestora::platform::ScopedObservation;
using kestora::platform::Worker;
namespace MainThread = kestora::platform::MainThread;

// --- Hand-over to the main thread ----------------------------------------------------------------

void scanRunOnMainAndWait(const MainThread::Task &task)
{
    MainThread::runAndWait(task);
}

// --- DocumentRunQueue ----------------------------------------------------------------------------

struct DocumentRunQueue::State {
    QObject *owner = nullptr;
    std::deque<Job> pending;
    bool running = false;
    bool closed = false;
    std::vector<std::pair<QString, MainThread::Task>> idleTasks;
};

DocumentRunQueue::DocumentRunQueue(QObject *owner) : m_state(std::make_shared<State>())
{
    m_state->owner = owner;
}

DocumentRunQueue::~DocumentRunQueue()
{
    m_state->closed = true;
    m_state->pending.clear();
    m_state->idleTasks.clear();
}

void DocumentRunQueue::enqueue(Job job)
{
    if (!job)
        return;
    m_state->pending.push_back(std::move(job));
    startNext(m_state);
}

bool DocumentRunQueue::isBusy() const
{
    return m_state->running || !m_state->pending.empty();
}

void DocumentRunQueue::runWhenIdle(const QString &key, MainThread::Task task)
{
    if (!task)
        return;
    if (!isBusy()) {
        task();
        return;
    }
    auto &tasks = m_state->idleTasks;
    tasks.erase(std::remove_if(tasks.begin(), tasks.end(), [&](const auto &queued) { return queued.first == key; }),
                tasks.end());
    tasks.emplace_back(key, std::move(task));
}

void DocumentRunQueue::startNext(const std::shared_ptr<State> &state)
{
    if (state->closed || state->running)
        return;
    if (state->pending.empty()) {
        auto tasks = std::move(state->idleTasks);
        state->idleTasks.clear();
        for (auto &queued : tasks)
            queued.second();
        return;
    }
    Job job = std::move(state->pending.front());
    state->pending.pop_front();
    state->running = true;
    auto work = [state, job = std::move(job)] {
        job();
        MainThread::later([state] {
            state->running = false;
            startNext(state);
        });
    };
    if (state->owner)
        Worker::start(state->owner, std::move(work));
    else
        Worker::start(state, std::move(work));
}

// --- ScanHost ------------------------------------------------------------------------------------

ScanHost::~ScanHost() = default;
void ScanHost::scanWillOpenSheet() {}
void ScanHost::scanEntryAttached(const KSDocFileRef &) {}
void ScanHost::scanUpdateDrawer() {}
void ScanHost::scanUpdateUI() {}

// --- The run -------------------------------------------------------------------------------------

namespace {

// Placed files are compared by the file they are, so "a/../a.eps" and a link to it are one.
QString fileKey(const QString &path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
}

KSDocFileList copiesOf(const KSDocFileList &items)
{
    KSDocFileList copies;
    copies.reserve(items.size());
    for (const KSDocFileRef &item : items)
        if (item)
            copies.push_back(item->copy());
    return copies;
}

bool isEpsImage(const KSDocFileRef &entry)
{
    return entry->docType() == KSDocTypeImage && entry->docSubType() == KSDocSubTypeEPSImage;
}

} // namespace

class ScanOrchestrator::Run {
public:
    Run(ScanOrchestrator &owner, KSDocFileList docFiles, bool onlyNeedingScan)
        : m_self(owner.m_self), m_scan(owner.m_scan), m_defaults(owner.m_defaults), m_docFiles(std::move(docFiles)),
          m_onlyNeedingScan(onlyNeedingScan)
    {
    }

    // On the worker.
    void execute();

private:
    // What the scanner answered for a file, kept for the run: the same file placed by several
    // documents is read once.
    struct FileScan {
        bool accepted = false;
        bool couldNotRead = false;
        bool cancelled = false;
        ScanLists lists;
    };
    // An entry's new children, built off the tree (the placed EPS images among them carry their
    // own read failure already).
    struct EntryScan {
        KSDocFileList children;
        bool couldNotRead = false;
        bool cancelled = false; // somewhere in its tree: nothing of it may be attached
    };
    // Every file scanned in this top entry's tree so far: the files being scanned (a cycle comes
    // back to one of them) and those done (a repeat would list their fonts once more).
    struct Recursion {
        std::set<QString> seen;
    };

    const FileScan &scanFile(const QString &path);
    KSDocFileList buildChildren(const QString &path, Recursion &recursion, EntryScan &outcome, bool &couldNotRead);
    void scanPlacedImage(const KSDocFileRef &image, Recursion &recursion, EntryScan &outcome);
    // Main thread.
    void attach(const KSDocFileRef &entry, int docType, EntryScan &outcome);
    // A placed image the same-folder search pointed at a file, with the path it now has.
    struct Relinked {
        KSDocFileRef image;
        QString path;
    };
    // Main thread: answers the re-linked EPS images to scan for their fonts.
    std::vector<Relinked> locateInSameFolder(const KSDocFileRef &entry);
    // On the worker: scans them and attaches what was found; false once the document has gone.
    bool scanRelinkedImages(const KSDocFileRef &entry, const std::vector<Relinked> &images, Recursion &recursion);
    void markMissing(const KSDocFileRef &entry);
    Defaults &defaults() const { return m_defaults ? *m_defaults : Defaults::standard(); }
    // Runs task on the main thread while the orchestrator is there; false once it has gone (its
    // document was closed): the run then stops without touching anything of it.
    bool onMain(const MainThread::Task &task)
    {
        bool alive = false;
        scanRunOnMainAndWait([&] {
            alive = *m_self != nullptr;
            if (alive)
                task();
        });
        return alive;
    }
    // Main thread, inside onMain.
    ScanOrchestrator &owner() const { return **m_self; }

    std::shared_ptr<ScanOrchestrator *> m_self;
    ScanFunction m_scan;
    Defaults *m_defaults;
    KSDocFileList m_docFiles;
    bool m_onlyNeedingScan;
    QObject *m_document = nullptr;
    std::shared_ptr<const std::atomic<bool>> m_cancel;
    QString m_sortKey;
    std::map<QString, FileScan> m_files;
    int m_missing = 0;
};

void ScanOrchestrator::Run::execute()
{
    bool started = false;
    onMain([&] {
        ScanHost &host = owner().m_host;
        StatusSheetModel &sheet = owner().m_sheet;
        if (m_onlyNeedingScan) {
            KSDocFileList waiting;
            for (const KSDocFileRef &entry : m_docFiles)
                if (entry && entry->needsScan() && owner().isAttached(entry))
                    waiting.push_back(entry);
            m_docFiles = std::move(waiting);
            if (m_docFiles.empty())
                return;
        }
        m_document = host.scanDocumentObject();
        m_sortKey = host.scanSortKey();
        host.scanWillOpenSheet();
        sheet.openStatusSheet();
        m_cancel = sheet.cancelFlag();
        sheet.clearProgressWithCount(int(m_docFiles.size()));
        started = true;
    });
    if (!started)
        return;

    for (const KSDocFileRef &entry : m_docFiles) {
        bool cancelled = false;
        bool attached = false;
        bool exists = false;
        QString path;
        int docType = KSDocTypeNone;
        const bool alive = onMain([&] {
            StatusSheetModel &sheet = owner().m_sheet;
            cancelled = sheet.cancelRequested();
            if (cancelled)
                return;
            attached = entry && owner().isAttached(entry);
            if (!attached)
                return;
            exists = entry->exists();
            if (!exists)
                return;
            path = entry->path();
            docType = entry->docType();
            sheet.setIcon(entry->icon());
            sheet.setTitle(sheetTitleForName(entry->name()));
            sheet.display();
        });
        if (!alive)
            return; // its document has gone
        if (cancelled)
            break;
        if (!attached)
            continue; // removed from the document, or dropped with its document's old children
        if (!exists) {
            // The others are still worth scanning; this one keeps its children and its need of a
            // scan, and shows that its file is gone.
            ++m_missing;
            if (!onMain([&] { markMissing(entry); }))
                return;
            continue;
        }

        EntryScan outcome;
        Recursion recursion;
        recursion.seen.insert(fileKey(path));
        outcome.children = buildChildren(path, recursion, outcome, outcome.couldNotRead);
        if (outcome.cancelled) {
            // Not scanned after all: the entry keeps its old children and still needs a scan.
            onMain([&] {
                if (!owner().isAttached(entry))
                    return;
                entry->setNeedsScan(true);
                entry->updateStatusLevel();
                owner().m_host.scanUpdateUI();
            });
            break;
        }

        std::vector<Relinked> relinked;
        const bool documentStillOpen = onMain([&] {
            attach(entry, docType, outcome);
            if (defaults().boolForKey(kLocateMissingImagesInSameFolderKey) && owner().isAttached(entry))
                relinked = locateInSameFolder(entry);
        });
        if (!documentStillOpen)
            return;
        if (!relinked.empty() && !scanRelinkedImages(entry, relinked, recursion))
            return;
    }

    onMain([&] {
        if (m_missing > 0)
            owner().m_sheet.setDescription(missingDocumentsText(m_missing));
        owner().m_sheet.closeStatusSheet();
        owner().m_host.scanMarkEdited();
        owner().m_host.scanUpdateCollectionFiles();
        // The entries are let go here, so none of them ends on the worker.
        m_docFiles.clear();
    });
}

const ScanOrchestrator::Run::FileScan &ScanOrchestrator::Run::scanFile(const QString &path)
{
    const QString key = fileKey(path);
    auto found = m_files.find(key);
    if (found != m_files.end())
        return found->second;
    FileScan scan;
    ScanDetails details;
    scan.accepted = m_scan(m_document, path, scan.lists, &details, m_cancel.get());
    scan.couldNotRead = scan.accepted && details.needsManualCheck();
    scan.cancelled = details.cancelled;
    return m_files.emplace(key, std::move(scan)).first->second;
}

KSDocFileList ScanOrchestrator::Run::buildChildren(const QString &path, Recursion &recursion, EntryScan &outcome,
                                                   bool &couldNotRead)
{
    const FileScan &scan = scanFile(path);
    couldNotRead = scan.couldNotRead;
    KSDocFileList children;
    if (scan.cancelled)
        outcome.cancelled = true;
    if (!scan.accepted || outcome.cancelled)
        return children;

    // Every occurrence gets entries of its own: the cached lists stay off every tree.
    const bool withEmbedded = defaults().boolForKey(kScanForEmbeddedImagesKey);
    const KSDocFileList placed = copiesOf(scan.lists.placed);
    const KSDocFileList embedded = withEmbedded ? copiesOf(scan.lists.embedded) : KSDocFileList{};
    const KSDocFileList fonts = copiesOf(scan.lists.fonts);

    if (!placed.empty() || !embedded.empty()) {
        if (defaults().boolForKey(kScanPlacedImagesForFontsKey)) {
            for (const KSDocFileList *list : {&placed, &embedded})
                for (const KSDocFileRef &image : *list)
                    if (isEpsImage(image) && image->exists() && !outcome.cancelled)
                        scanPlacedImage(image, recursion, outcome);
        }
        KSDocFileRef images =
            KSDocFile::docFileWithPath(kestora::platform::localizedString("Images"), KSDocTypeGroup, KSDocSubTypeImagesGroup);
        images->addChildrenFromArray(placed);
        images->addChildrenFromArray(embedded);
        children.push_back(images);
    }
    if (!fonts.empty()) {
        KSDocFileRef group =
            KSDocFile::docFileWithPath(kestora::platform::localizedString("Fonts"), KSDocTypeGroup, KSDocSubTypeFontsGroup);
        group->addChildrenFromArray(fonts);
        children.push_back(group);
    }
    return children;
}

void ScanOrchestrator::Run::scanPlacedImage(const KSDocFileRef &image, Recursion &recursion, EntryScan &outcome)
{
    const QString key = fileKey(image->path());
    if (recursion.seen.count(key) != 0) {
        // Itself, an image that places it back, or one already scanned in this tree: its fonts
        // are there already, and scanning it again would never end. The file's answer is held.
        image->setNeedsScan(false);
        image->setCouldNotRead(scanFile(image->path()).couldNotRead);
        return;
    }
    recursion.seen.insert(key);

    onMain([&] {
        StatusSheetModel &sheet = owner().m_sheet;
        sheet.setIcon(image->icon());
        sheet.setTitle(sheetTitleForName(image->name()));
        sheet.display();
    });
    bool couldNotRead = false;
    KSDocFileList children = buildChildren(image->path(), recursion, outcome, couldNotRead);

    // Still off the tree: the worker may set what the main thread will show.
    image->setChildren(children);
    image->setNeedsScan(false);
    image->setCouldNotRead(couldNotRead);
    image->sortChildrenBy(m_sortKey);
    onMain([&] {
        owner().m_sheet.setIndeterminate(true);
        owner().m_sheet.incrementWithDelta(1.0);
    });
}

void ScanOrchestrator::Run::attach(const KSDocFileRef &entry, int docType, EntryScan &outcome)
{
    StatusSheetModel &sheet = owner().m_sheet;
    ScanHost &host = owner().m_host;
    if (docType == KSDocTypeDocument) {
        sheet.setIndeterminate(false);
        sheet.display();
    } else if (docType == KSDocTypeImage) {
        sheet.setIndeterminate(true);
    }
    sheet.incrementWithDelta(1.0);

    // Removed (or dropped with its document's old children) while its file was being read.
    if (!owner().isAttached(entry))
        return;

    entry->setChildren(outcome.children);
    entry->setNeedsScan(false);
    // The activation check compares the file with what the scan saw.
    entry->updateFileInfo();
    entry->sortChildrenBy(host.scanSortKey());
    entry->setCouldNotRead(outcome.couldNotRead);

    entry->updateStatusLevelWithChildren();
    entry->setStatusLevel(entry->statusLevel(), true);

    host.scanEntryAttached(entry);
    if (entry == host.scanCurrDocFile())
        host.scanUpdateDrawer();
}

void ScanOrchestrator::Run::markMissing(const KSDocFileRef &entry)
{
    entry->updateStatusLevelWithChildren();
    entry->setStatusLevel(entry->statusLevel(), true);
    if (entry == owner().m_host.scanCurrDocFile())
        owner().m_host.scanUpdateDrawer();
}

std::vector<ScanOrchestrator::Run::Relinked> ScanOrchestrator::Run::locateInSameFolder(const KSDocFileRef &entry)
{
    std::vector<Relinked> toScan;
    // Only the scanned entry's own images: an image of another document that happens to share a
    // file name with something in this folder is a different file.
    const KSDocFileList missing = SameFolderLocator::missingImagesOf(entry);
    if (missing.empty())
        return toScan;
    const KSDocFileList changed = SameFolderLocator::locateMissingImagesInDirectory(
        missing, QFileInfo(entry->path()).path(), QString(), false);
    if (changed.empty())
        return toScan;
    ScanHost &host = owner().m_host;
    entry->updateStatusLevelWithChildren();
    entry->setStatusLevel(entry->statusLevel(), true);
    const KSDocFileRef current = host.scanCurrDocFile();
    if (current && std::find(changed.begin(), changed.end(), current) != changed.end())
        host.scanUpdateDrawer();
    host.scanUpdateUI();
    host.scanUpdateCollectionFiles();
    // A re-linked EPS image was missing when its document was read, so its fonts are still to
    // be found.
    if (defaults().boolForKey(kScanPlacedImagesForFontsKey)) {
        for (const KSDocFileRef &image : changed)
            if (isEpsImage(image) && image->exists())
                toScan.push_back({image, image->path()});
    }
    return toScan;
}

bool ScanOrchestrator::Run::scanRelinkedImages(const KSDocFileRef &entry, const std::vector<Relinked> &images,
                                               Recursion &recursion)
{
    for (const Relinked &relinked : images) {
        const QString key = fileKey(relinked.path);
        const bool repeat = recursion.seen.count(key) != 0;
        KSDocFileList children;
        bool couldNotRead = false;
        if (repeat) {
            couldNotRead = scanFile(relinked.path).couldNotRead; // its fonts are in the tree already
        } else {
            recursion.seen.insert(key);
            if (!onMain([&] {
                    StatusSheetModel &sheet = owner().m_sheet;
                    sheet.setTitle(sheetTitleForName(QFileInfo(relinked.path).fileName()));
                    sheet.display();
                }))
                return false;
            EntryScan outcome;
            children = buildChildren(relinked.path, recursion, outcome, couldNotRead);
        }
        const bool alive = onMain([&] {
            StatusSheetModel &sheet = owner().m_sheet;
            if (!repeat) {
                sheet.setIndeterminate(true);
                sheet.incrementWithDelta(1.0);
            }
            // Moved again, or gone with its document, while its file was read.
            if (!owner().isAttached(relinked.image) || relinked.image->path() != relinked.path)
                return;
            relinked.image->setChildren(children);
            relinked.image->setNeedsScan(false);
            relinked.image->setCouldNotRead(couldNotRead);
            relinked.image->sortChildrenBy(owner().m_host.scanSortKey());
            if (owner().isAttached(entry)) {
                entry->updateStatusLevelWithChildren();
                entry->setStatusLevel(entry->statusLevel(), true);
                owner().m_host.scanEntryAttached(entry);
            }
            if (relinked.image == owner().m_host.scanCurrDocFile())
                owner().m_host.scanUpdateDrawer();
            owner().m_host.scanUpdateCollectionFiles();
        });
        if (!alive)
            return false;
    }
    return true;
}

// --- ScanOrchestrator ----------------------------------------------------------------------------

ScanOrchestrator::ScanOrchestrator(ScanHost &host, StatusSheetModel &sheet, DocumentRunQueue &queue,
                                   Defaults *defaults, ScanFunction scan)
    : m_host(host), m_sheet(sheet), m_queue(queue), m_defaults(defaults), m_scan(std::move(scan)),
      m_self(std::make_shared<ScanOrchestrator *>(this))
{
    if (!m_scan) {
        m_scan = [](QObject *document, const QString &path, ScanLists &lists, ScanDetails *details,
                    const std::atomic<bool> *cancel) {
            return VDQNScanDocumentAtPath(document, path, lists, details, cancel);
        };
    }
    // A notification being delivered while the document goes away reaches the main thread after
    // it: the guard tells it so.
    auto forward = [self = m_self](const Notification &notification) {
        scanRunOnMainAndWait([&self, &notification] {
            if (ScanOrchestrator *owner = *self)
                owner->m_sheet.processScanningStatusNotification(notification);
        });
    };
    NotificationCenter &center = NotificationCenter::defaultCenter();
    const void *document = m_host.scanDocumentObject();
    m_progressObservation =
        ScopedObservation(center, center.addObserver(VDQNScanningStatusChangedNotification, document, forward));
    m_messageObservation =
        ScopedObservation(center, center.addObserver(VDQNScanningStatusMessageNotification, document, forward));
}

ScanOrchestrator::~ScanOrchestrator()
{
    // Runs still under way (or queued) find it gone and stop.
    *m_self = nullptr;
}

void ScanOrchestrator::scanSelection(const KSDocFileList &selectedDocuments, const KSDocFileList &selectedEpsImages)
{
    KSDocFileList documents;
    for (const KSDocFileRef &entry : selectedDocuments)
        if (entry && entry->docType() == KSDocTypeDocument)
            documents.push_back(entry);
    KSDocFileList images;
    for (const KSDocFileRef &entry : selectedEpsImages) {
        if (!entry || !isEpsImage(entry))
            continue;
        const KSDocFileRef top = entry->topParent();
        if (top && std::find(documents.begin(), documents.end(), top) != documents.end())
            continue; // its document's scan makes it anew
        images.push_back(entry);
    }
    for (const KSDocFileRef &entry : documents)
        entry->setNeedsScan(true);
    for (const KSDocFileRef &entry : images)
        entry->setNeedsScan(true);
    if (!documents.empty())
        queueRun(documents, false);
    if (!images.empty())
        queueRun(images, true);
}

void ScanOrchestrator::scanAllDocuments()
{
    scanDocumentsInArray(m_host.scanDocFiles());
}

void ScanOrchestrator::scanDocumentsInArray(const KSDocFileList &docFiles)
{
    queueRun(docFiles, false);
}

void ScanOrchestrator::queueRun(const KSDocFileList &docFiles, bool onlyNeedingScan)
{
    auto run = std::make_shared<Run>(*this, docFiles, onlyNeedingScan);
    m_queue.enqueue([run] { run->execute(); });
}

bool ScanOrchestrator::isAttached(const KSDocFileRef &entry) const
{
    if (!entry)
        return false;
    const KSDocFileList docFiles = m_host.scanDocFiles();
    const KSDocFileRef top = entry->topParent();
    const KSDocFileRef root = top ? top : entry;
    return std::find(docFiles.begin(), docFiles.end(), root) != docFiles.end();
}

QString ScanOrchestrator::missingDocumentsText(int count)
{
    if (count == 1)
        return kestora::platform::localizedString("1 document could not be found.");
    return kestora::platform::localizedFormat("%@ documents could not be found.", QString::number(count));
}

QString ScanOrchestrator::sheetTitleForName(const QString &name)
{
    return kestora::platform::format(QStringLiteral("%@: %@"), kestora::platform::localizedString("Scanning"), name);
}

// --- MyDocumentScanning --------------------------------------------------------------------------

namespace {

// Keeps a document's scanning with the document (a child object goes when the document goes).
class MyDocumentScanningHolder : public QObject {
public:
    MyDocumentScanningHolder(MyDocument &document, Defaults *defaults)
        : QObject(&document), scanning(std::make_unique<MyDocumentScanning>(document, defaults))
    {
        setObjectName(QStringLiteral("MyDocumentScanning"));
    }
    std::unique_ptr<MyDocumentScanning> scanning;
};

} // namespace

MyDocumentScanning::MyDocumentScanning(MyDocument &document, Defaults *defaults)
    : m_document(document), m_queue(&document), m_orchestrator(*this, m_sheet, m_queue, defaults)
{
}

MyDocumentScanning::~MyDocumentScanning()
{
    delete m_sheetWindow.data();
}

MyDocumentScanning &MyDocumentScanning::of(MyDocument &document)
{
    for (QObject *child : document.children())
        if (auto *holder = dynamic_cast<MyDocumentScanningHolder *>(child))
            return *holder->scanning;
    return *(new MyDocumentScanningHolder(document, &document.defaults()))->scanning;
}

void MyDocumentScanning::scanWillOpenSheet()
{
    if (m_sheetWindow || !m_document.window())
        return;
    m_sheetWindow = new StatusSheet(m_sheet, m_document.window());
}

QObject *MyDocumentScanning::scanDocumentObject() const
{
    return &m_document;
}

KSDocFileList MyDocumentScanning::scanDocFiles() const
{
    return m_document.docFiles();
}

KSDocFileRef MyDocumentScanning::scanCurrDocFile() const
{
    return m_document.currDocFile();
}

QString MyDocumentScanning::scanSortKey() const
{
    return m_document.docSortBy();
}

void MyDocumentScanning::scanEntryAttached(const KSDocFileRef &)
{
    m_document.refreshWindow();
}

void MyDocumentScanning::scanUpdateDrawer()
{
    m_document.refreshWindow();
}

void MyDocumentScanning::scanUpdateUI()
{
    m_document.refreshWindow();
}

void MyDocumentScanning::scanUpdateCollectionFiles()
{
    m_document.updateCollectionFiles();
}

void MyDocumentScanning::scanMarkEdited()
{
    m_document.updateChangeCount(kestora::platform::Document::Change::Done);
}

// --- ScanningDocumentHooks -----------------------------------------------------------------------

void ScanningDocumentHooks::scanDocumentsInArray(MyDocument &document, const KSDocFileList &docFiles)
{
    // Asked from the main thread (adding documents, the scan commands); a worker hands it over.
    scanRunOnMainAndWait([&] { MyDocumentScanning::of(document).orchestrator().scanDocumentsInArray(docFiles); });
}

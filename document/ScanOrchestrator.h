#pragma once

// Scanning a collection's documents: the scan commands, the run over a list of entries and the
// scan of one entry with its placed EPS images.
//
// Threads: every run goes through the document's DocumentRunQueue, so one scan or collect runs
// per document at a time and the window stays responsive (Cancel works). The worker reads the
// files and builds each entry's new children off the tree — the "Images" and "Fonts" groups,
// placed EPS images scanned for their own fonts — and the main thread attaches them, so the
// tree the window draws only ever changes on the main thread. An entry that left the tree while
// its file was being read is not attached (and one that left before is not scanned).
//
// A document whose file is gone is passed over (it keeps its children and needs a scan) and the
// run goes on; the sheet's last description says how many were missing. A placed EPS image the
// same-folder search re-links is scanned for its fonts in the same run, like one found in place.
//
// A placed EPS image is scanned once per document tree: one that places itself, or two that
// place each other, end the recursion at the repeat, which is left without children (its fonts
// are those of the first occurrence) and counts as scanned.
//
// A document the scanner could not read at all (not opened, neither "%PDF-" nor "%!PS-" where it
// looks) gets KSStatusLevelCannotParse instead of "Ready for collection.": every scan sets or
// clears the entry's couldNotRead flag (placed EPS images' too), which every later status pass
// honours and which collection files don't store. A document read only in part (the scanner's
// details say so) gets it too: what was found may not be all.
//
// Cancel reaches into the scanner (the run hands it the sheet's cancel flag): a document whose
// scan was cancelled counts as not scanned, keeps its old children and still needs a scan.

#include "document/DocumentHooks.h"
#include "document/StatusSheet.h"
#include "model/KSDocFile.h"
#include "inspection/VDDocumentScanner.h"
#include "platform/core/MainThread.h"
#include "platform/core/NotificationCenter.h"

#include <QPointer>
#include <QString>

#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class QObject;

namespace kestora::platform {
class Defaults;
}

// Runs task on the main thread and waits until it has run: MainThread::runAndWait.
void scanRunOnMainAndWait(const kestora::platform::MainThread::Task &task);

// One document's runs (scans and collects), one at a time, each on a worker. Later requests wait
// behind the running one; the main thread never waits for a run. Main thread only.
class DocumentRunQueue {
public:
    using Job = std::function<void()>;

    // owner is the document: each job keeps it busy (Worker::start), so closing it can be put
    // off with Worker::whenIdle until its runs have ended.
    explicit DocumentRunQueue(QObject *owner);
    ~DocumentRunQueue();
    DocumentRunQueue(const DocumentRunQueue &) = delete;
    DocumentRunQueue &operator=(const DocumentRunQueue &) = delete;

    // Queues job to run on a worker after the runs before it.
    void enqueue(Job job);
    // A run is under way or waiting.
    bool isBusy() const;
    // Runs task on the main thread when no run is under way or waiting: at once when idle, else
    // after the last run has ended. A task queued under a key replaces an earlier one of that key
    // (the activation check asked for twice during a run runs once).
    void runWhenIdle(const QString &key, kestora::platform::MainThread::Task task);

private:
    struct State;
    static void startNext(const std::shared_ptr<State> &state);
    std::shared_ptr<State> m_state;
};

// What a scan run needs of its document. Main thread only.
class ScanHost {
public:
    virtual ~ScanHost();
    // The document: the scanner's document object (its notifications carry it) and the owner of
    // the run's worker.
    virtual QObject *scanDocumentObject() const = 0;
    virtual KSDocFileList scanDocFiles() const = 0;
    virtual KSDocFileRef scanCurrDocFile() const = 0;
    virtual QString scanSortKey() const = 0;
    // The sheet is about to open (the window may make it now).
    virtual void scanWillOpenSheet();
    // The entry got its new children: the outline expands it after its next reload and redraws.
    virtual void scanEntryAttached(const KSDocFileRef &entry);
    virtual void scanUpdateDrawer();
    virtual void scanUpdateUI();
    // updateCollectionFiles:
    virtual void scanUpdateCollectionFiles() = 0;
    // The run has ended: the document counts as edited.
    virtual void scanMarkEdited() = 0;
};

// The document scanner as the run calls it (VDQNScanDocumentAtPath; tests put in their own), with
// the run's Cancel flag, which stays valid for the whole call.
using ScanFunction = std::function<bool(QObject *document, const QString &path, kestora::inspection::ScanLists &lists,
                                        kestora::inspection::ScanDetails *details,
                                        const std::atomic<bool> *cancel)>;

// The defaults a run reads.
inline const QString kScanForEmbeddedImagesKey = QStringLiteral("Scan for Embedded Images");
inline const QString kScanPlacedImagesForFontsKey = QStringLiteral("Scan Placed Images For Fonts");
inline const QString kLocateMissingImagesInSameFolderKey =
    QStringLiteral("Locate Missing Images in Same Folder as Document");

class ScanOrchestrator {
public:
    // The host, sheet and queue must outlive the orchestrator; a run still under way when it goes
    // stops at its next step without touching them. defaults null: the standard ones (they are
    // read on the worker too, so they must outlive the runs); scan empty: VDQNScanDocumentAtPath.
    ScanOrchestrator(ScanHost &host, StatusSheetModel &sheet, DocumentRunQueue &queue,
                     kestora::platform::Defaults *defaults = nullptr, ScanFunction scan = {});
    ~ScanOrchestrator();
    ScanOrchestrator(const ScanOrchestrator &) = delete;
    ScanOrchestrator &operator=(const ScanOrchestrator &) = delete;

    // scanSelectedDocuments: the selected documents, then (a second run with its own sheet) the
    // selected EPS images that still need a scan when it starts. Images below a selected
    // document are left to that document's scan. Everything given is marked as needing a scan.
    void scanSelection(const KSDocFileList &selectedDocuments, const KSDocFileList &selectedEpsImages);
    // scanAllDocuments:
    void scanAllDocuments();
    // scanDocumentsInArray: — queues a run over the entries.
    void scanDocumentsInArray(const KSDocFileList &docFiles);

    // "Scanning: NAME"
    static QString sheetTitleForName(const QString &name);
    // The sheet's last description after a run that met documents whose files are gone.
    static QString missingDocumentsText(int count);

private:
    class Run;
    friend class Run;
    void queueRun(const KSDocFileList &docFiles, bool onlyNeedingScan);
    bool isAttached(const KSDocFileRef &entry) const;

    ScanHost &m_host;
    StatusSheetModel &m_sheet;
    DocumentRunQueue &m_queue;
    kestora::platform::Defaults *m_defaults;
    ScanFunction m_scan;
    // Shared with the runs, which stop once it is null (main thread only).
    std::shared_ptr<ScanOrchestrator *> m_self;
    kestora::platform::ScopedObservation m_progressObservation;
    kestora::platform::ScopedObservation m_messageObservation;
};

// --- Plugging into the collection document -------------------------------------------------------

class MyDocument;

// The scan runs of one MyDocument: its status sheet (over its window, once it has one), its run
// queue and its orchestrator, with the document as the run's host. Main thread only.
class MyDocumentScanning : public ScanHost {
public:
    explicit MyDocumentScanning(MyDocument &document, kestora::platform::Defaults *defaults = nullptr);
    ~MyDocumentScanning() override;

    // Made on first use and kept as long as the document (which must not be destroyed while its
    // queue is busy: close it with Worker::whenIdle).
    static MyDocumentScanning &of(MyDocument &document);

    ScanOrchestrator &orchestrator() { return m_orchestrator; }
    StatusSheetModel &sheet() { return m_sheet; }
    // Where the collect queues its runs too, and where activation checks wait for the end of one.
    DocumentRunQueue &runQueue() { return m_queue; }

    QObject *scanDocumentObject() const override;
    KSDocFileList scanDocFiles() const override;
    KSDocFileRef scanCurrDocFile() const override;
    QString scanSortKey() const override;
    void scanWillOpenSheet() override;
    void scanEntryAttached(const KSDocFileRef &entry) override;
    void scanUpdateDrawer() override;
    void scanUpdateUI() override;
    void scanUpdateCollectionFiles() override;
    void scanMarkEdited() override;

private:
    MyDocument &m_document;
    StatusSheetModel m_sheet;
    QPointer<StatusSheet> m_sheetWindow;
    DocumentRunQueue m_queue;
    ScanOrchestrator m_orchestrator;
};

// The document's hooks with scanning plugged in: scan requests become runs of the document's
// MyDocumentScanning.
class ScanningDocumentHooks : public MyDocumentHooks {
public:
    void scanDocumentsInArray(MyDocument &document, const KSDocFileList &docFiles) override;
};

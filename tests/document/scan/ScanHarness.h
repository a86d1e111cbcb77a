/*
 * Drives a real orchestrator, sheet model and run queue with fakes at the edges, so one test can
 * check a whole scan. A test puts files on disk with an answer for each, starts a run and pumps
 * the main thread's events until the queue is idle; then it reads the entries, the host's counters
 * and the view's records. The scanner's function runs on a worker meanwhile, so its answers and
 * call counts sit behind a mutex. Its hook has no lock and has to be in place before a run starts.
 */
#pragma once

// A collection document without a window for the scan runs: a host that records what the run
// asked of it, a sheet view that records what it was shown, and a scanner whose answers the test
// sets per file (with a hook that runs while a file is "being read").

#include "document/ScanOrchestrator.h"
#include "document/StatusSheet.h"
#include "platform/core/Defaults.h"
#include "tests/support/TestSupport.h"
#include "tests/support/scanning/ScanTestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <ostream>

// Must stay in the global namespace: GoogleTest finds it by argument-dependent lookup, and QString
// lives there. In the test namespace it would not be picked up.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace kestora::test::scan {

using kestora::test::shape;

class RecordingHost : public ScanHost {
public:
    QObject *scanDocumentObject() const override { return const_cast<QObject *>(&document); }
    KSDocFileList scanDocFiles() const override { return docFiles; }
    KSDocFileRef scanCurrDocFile() const override { return current; }
    QString scanSortKey() const override { return QStringLiteral("SortByName"); }
    void scanEntryAttached(const KSDocFileRef &entry) override { attached.push_back(entry); }
    void scanUpdateDrawer() override { ++drawerUpdates; }
    void scanUpdateUI() override { ++uiUpdates; }
    void scanUpdateCollectionFiles() override
    {
        ++rebuilds;
        // What the collection tree's status pass does: every level worked out again.
        for (const KSDocFileRef &entry : docFiles)
            entry->updateStatusLevelWithChildren();
    }
    void scanMarkEdited() override { ++edited; }

    // Takes the entry out of the host's list alone; a test that holds its own reference can still
    // inspect the entry after the run.
    void remove(const KSDocFileRef &entry)
    {
        docFiles.erase(std::remove(docFiles.begin(), docFiles.end(), entry), docFiles.end());
    }

    QObject document;
    KSDocFileList docFiles;
    KSDocFileRef current;
    KSDocFileList attached;
    int drawerUpdates = 0;
    int uiUpdates = 0;
    int rebuilds = 0;
    int edited = 0;
};

class RecordingView : public StatusSheetView {
public:
    void showSheet() override { ++shown; }
    void hideSheet() override { ++hidden; }
    void setIcon(const QImage &) override {}
    void setTitle(const QString &title) override
    {
        if (!title.isEmpty())
            titles << title;
    }
    // Empty texts are dropped here and in setTitle, so back() is the last text that said
    // something, even if the sheet is cleared afterwards.
    void setDescription(const QString &description) override
    {
        if (!description.isEmpty())
            descriptions << description;
    }
    void setProgress(const SheetProgress &p) override { progress.push_back(p); }
    void display() override {}

    int shown = 0;
    int hidden = 0;
    QStringList titles;
    QStringList descriptions;
    std::vector<SheetProgress> progress;
};

// What the fake scanner answers for one file.
struct FakeFile {
    QStringList fonts;
    QStringList placed;
    QStringList embedded;
    // Becomes the scan function's return value, while the three flags below travel through the
    // details. A default FakeFile is thus a file that was accepted, read in full and found to hold
    // nothing.
    bool accepted = true;
    bool couldNotRead = false;
    bool partlyRead = false;
    // Polls the run's Cancel while reading, as the real scanner does.
    bool stopsAtCancel = false;

    static FakeFile with(QStringList fonts, QStringList placed = {}, QStringList embedded = {})
    {
        FakeFile file;
        file.fonts = std::move(fonts);
        file.placed = std::move(placed);
        file.embedded = std::move(embedded);
        return file;
    }
};

class FakeScanner {
public:
    void set(const QString &path, FakeFile file)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_files[path] = std::move(file);
    }
    // Runs on the worker while path is being read.
    void onScan(std::function<void(const QString &path)> hook) { m_hook = std::move(hook); }
    // Counts reads begun: the number goes up before the hook runs, so a scan cancelled half way
    // counts too.
    int calls(const QString &path) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto found = m_calls.find(path);
        return found == m_calls.end() ? 0 : found->second;
    }
    int maxConcurrent() const { return m_maxConcurrent.load(); }

    // The closure keeps a pointer to this scanner, so it must not outlive it. Answers are looked
    // up per call, which lets a test change them between runs.
    ScanFunction function()
    {
        return [this](QObject *document, const QString &path, inspection::ScanLists &lists,
                      inspection::ScanDetails *details, const std::atomic<bool> *cancel) {
            const int now = ++m_active;
            int seen = m_maxConcurrent.load();
            // Raises the recorded maximum without a lock. A failed exchange reloads seen, so the
            // loop ends once now is stored or another thread has stored as much: with now 2 and
            // seen 1 it stores 2, with seen already 3 it does nothing.
            while (now > seen && !m_maxConcurrent.compare_exchange_weak(seen, now)) {
            }
            FakeFile file;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                ++m_calls[path];
                // Copied so that the lock is released before the hook runs; a hook may then call
                // set() or calls() without deadlock. A path with no answer gets a default
                // FakeFile.
                file = m_files[path];
            }
            // Comes before the Cancel flag is read below, so a Cancel pressed inside the hook is
            // seen by this same scan.
            if (m_hook)
                m_hook(path);
            lists.clear();
            for (const QString &name : file.fonts) {
                VDQNPostScanningMessage(document, QStringLiteral("Found font: ") + name);
                lists.fonts.push_back(KSDocFile::docFileWithPath(name, KSDocTypeFont));
            }
            VDQNPostScanningProgress(document, 0.5);
            for (const QString &placed : file.placed)
                lists.placed.push_back(KSDocFile::docFileWithPath(placed, KSDocTypeImage));
            for (const QString &embedded : file.embedded) {
                KSDocFileRef image = KSDocFile::docFileWithPath(embedded, KSDocTypeImage);
                image->setIsInternal(true);
                lists.embedded.push_back(image);
            }
            if (details) {
                details->couldNotRead = file.couldNotRead;
                details->partlyRead = file.partlyRead;
                // A scan that polls the flag stops once Cancel is pressed while it reads.
                details->cancelled = file.stopsAtCancel && cancel && cancel->load();
            }
            --m_active;
            return file.accepted;
        };
    }

private:
    mutable std::mutex m_mutex;
    std::map<QString, FakeFile> m_files;
    std::map<QString, int> m_calls;
    std::function<void(const QString &)> m_hook;
    std::atomic<int> m_active{0};
    std::atomic<int> m_maxConcurrent{0};
};

// Lets the main thread's events run until the queue has nothing left.
inline bool drain(DocumentRunQueue &queue, int timeoutMs = 30000)
{
    QElapsedTimer timer;
    timer.start();
    // Waits for running workers as well as the queue, since a worker may still be finishing when
    // the queue is idle. The result speaks of the queue alone: false means it was still busy at
    // the timeout.
    while ((queue.isBusy() || platform::Worker::runningCount() > 0) && timer.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return !queue.isBusy();
}

class ScanTest : public ::testing::Test {
protected:
    ScanTest()
        : defaults(dir.filePath(QStringLiteral("defaults.ini"))), sheet(&view), queue(&host.document),
          orchestrator(host, sheet, queue, &defaults, scanner.function())
    {
        defaults.setBool(kScanForEmbeddedImagesKey, true);
        defaults.setBool(kScanPlacedImagesForFontsKey, true);
        defaults.setBool(kLocateMissingImagesInSameFolderKey, false);
    }

    // A file of that name in the temporary folder (subfolders made).
    QString file(const QString &relative)
    {
        const QString path = dir.filePath(relative);
        QDir().mkpath(QFileInfo(path).path());
        // One byte of content, which the tests on stored file sizes count on.
        EXPECT_TRUE(writeFile(path, QByteArrayLiteral("x")));
        return path;
    }
    // Nothing creates the "gone" folder, so the path doesn't exist, yet its last part is still a
    // name the same-folder search can look for.
    QString missing(const QString &relative) const { return dir.filePath(QStringLiteral("gone/") + relative); }

    // The entry must be in the host's list as well as passed to the run, because a run passes over
    // entries the host no longer has. The answer is filed under the same path the entry carries.
    KSDocFileRef addDocument(const QString &relative, FakeFile answer = {})
    {
        const QString path = file(relative);
        KSDocFileRef document = KSDocFile::docFileWithPath(path, KSDocTypeDocument);
        host.docFiles.push_back(document);
        scanner.set(path, std::move(answer));
        return document;
    }
    // Documents d0.ai, d1.ai, … each of which uses one font, F0, F1, …
    KSDocFileList addDocumentsWithOneFontEach(int count)
    {
        KSDocFileList documents;
        for (int i = 0; i < count; ++i)
            documents.push_back(addDocument(QStringLiteral("d%1.ai").arg(i), FakeFile::with({QStringLiteral("F%1").arg(i)})));
        return documents;
    }

    void scan(const KSDocFileList &entries)
    {
        orchestrator.scanDocumentsInArray(entries);
        // A timeout is recorded as a fatal failure but returns from this helper only; the calling
        // test carries on with its checks.
        ASSERT_TRUE(drain(queue));
    }

    // Declaration order matters: defaults needs the folder's path, and the orchestrator takes
    // references to the members above it. Being last, it is also destroyed first, while they still
    // exist.
    QTemporaryDir dir;
    platform::Defaults defaults;
    RecordingHost host;
    RecordingView view;
    StatusSheetModel sheet;
    DocumentRunQueue queue;
    FakeScanner scanner;
    ScanOrchestrator orchestrator;
};

} // namespace kestora::test::scan

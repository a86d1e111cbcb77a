#pragma once

// A collection window owned by a document controller, with a scanner or a collect that holds its
// worker until the test lets it go: what the tests of closing and quitting during a run start from.

#include "platform/ui/ApplicationDelegate.h"
#include "platform/ui/DocumentController.h"
#include "tests/document/road/RoadFixture.h"

#include <QPointer>

#include <condition_variable>
#include <mutex>

namespace kestora::test::closing {

// Holds every worker that reaches it until opened; counts how often it was reached.
class Gate {
public:
    void pass()
    {
        std::unique_lock lock(m_mutex);
        ++m_reached;
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return m_open; });
    }
    void open()
    {
        std::lock_guard lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }
    int reached()
    {
        std::lock_guard lock(m_mutex);
        return m_reached;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_open = false;
    int m_reached = 0;
};

// The framework's question about unsaved changes, answered and recorded with what the document
// was doing when it was asked.
class ClosingPrompts : public FrameworkPrompts {
public:
    SaveAnswer askToSaveChanges(platform::Document &document) override
    {
        Asked asked;
        asked.name = document.displayName();
        asked.runUnderWay = document.hasRunUnderWay();
        asked.workerBusy = platform::Worker::isBusy(&document);
        if (auto *collection = qobject_cast<MyDocument *>(&document))
            asked.sheetOpen = MyDocumentScanning::of(*collection).sheet().isOpen();
        asked.windowVisible = document.window() && document.window()->isVisible();
        questions.push_back(asked);
        return answer;
    }
    struct Asked {
        QString name;
        bool runUnderWay = true;
        bool workerBusy = true;
        bool sheetOpen = true;
        bool windowVisible = false;
    };
    std::vector<Asked> questions;
    SaveAnswer answer = SaveAnswer::DontSave;
};

class RecordingDelegate : public platform::ApplicationDelegate {
public:
    void applicationWillTerminate() override { ++willTerminate; }
    int willTerminate = 0;
};

class ClosingTest : public road::RoadTest {
protected:
    ClosingTest() : controller(*declaredTypes(), defaults())
    {
        auto owned = std::make_unique<ClosingPrompts>();
        framework = owned.get();
        controller.setPrompts(std::move(owned));
        controller.setDelegate(&delegate);
        // Untitled collections ask too, so that the question shows when the close happened.
        defaults().setBool(QStringLiteral("Ask To Save Modified Untitled Documents Before Closing"), true);
        defaults().setBool(QStringLiteral("Reveal Folder After Collection"), false);
    }
    // Every test starts from the job's window.
    void SetUp() override
    {
        doc = openJob();
        if (!doc)
            GTEST_SKIP() << "fixture fonts are not installed";
    }
    void TearDown() override
    {
        scanGate->open();
        collectGate->open();
        platform::Worker::waitForAll(30000);
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        gatedScanner.reset();
        road::RoadTest::TearDown();
    }

    // A window of the job's two documents, owned by the controller, its scans going through the
    // gate; nullptr when the fixture fonts are missing.
    MyDocument *openJob()
    {
        if (!makeJob())
            return nullptr;
        inspection::ScannerServices scanner = inspection::ScannerServices::standard();
        scanner.defaults = &defaults();
        scanner.openFile = [gate = scanGate, open = scanner.openFile](const QString &file) {
            gate->pass();
            return open(file);
        };
        gatedScanner = std::make_unique<inspection::ScopedScannerServices>(std::move(scanner));
        MyDocumentServices s = services();
        s.hooks = nullptr;
        auto made = std::make_unique<MyDocument>(s);
        MyDocument *opened = made.get();
        controller.addDocument(std::move(made));
        opened->showWindows();
        opened->addDocumentsFromPathsInArray({posterPath, flyerPath});
        entries = opened->docFiles();
        return opened;
    }

    // Runs the event loop until done answers true or ten seconds have passed.
    static bool spinFor(const std::function<bool()> &done, int timeoutMs = 10000)
    {
        QElapsedTimer timer;
        timer.start();
        while (!done() && timer.elapsed() < timeoutMs) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        return done();
    }
    bool isOpen(MyDocument *candidate) const
    {
        const auto &open = controller.documents();
        return std::find(open.begin(), open.end(), candidate) != open.end();
    }

    platform::DocumentController controller;
    ClosingPrompts *framework = nullptr;
    RecordingDelegate delegate;
    std::shared_ptr<Gate> scanGate = std::make_shared<Gate>();
    std::shared_ptr<Gate> collectGate = std::make_shared<Gate>();
    std::unique_ptr<inspection::ScopedScannerServices> gatedScanner;
    KSDocFileList entries; // Flyer.ai, Poster.ai: sorted by name
    QPointer<MyDocument> doc; // the job's window, gone once it has closed
};

} // namespace kestora::test::closing

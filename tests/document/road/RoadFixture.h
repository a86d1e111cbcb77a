#pragma once

// A collection window over generated Illustrator documents that use fixture fonts and place
// images: what the end-to-end tests of the window's commands start from.

#include "app/WorkspaceImageProvider.h"
#include "widgets/KSOutlineView.h"
#include "document/ScanOrchestrator.h"
#include "inspection/VDDocumentScanner.h"
#include "platform/core/MainThread.h"
#include "platform/fonts/FontRegistry.h"
#include "tests/document/window/MyDocumentTestSupport.h"
#include "tests/fixtures/fonts/FontFixture.h"
#include "tests/support/EntryNames.h"
#include "tests/support/Screenshots.h"
#include "tests/support/fixtures/DocumentFixtures.h"
#include "tests/support/scanning/ScanTestSupport.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QElapsedTimer>
#include <QProcess>
#include <QTreeView>
#include <QWidget>

#include <atomic>

#include <memory>

namespace kestora::test::road {

using kestora::test::shape;

// Every file below folder by its path relative to folder, sorted.
inline QStringList filesBelow(const QString &folder)
{
    QStringList found;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        found << QDir(folder).relativeFilePath(it.next());
    found.sort();
    return found;
}

// A file's bytes; a file that cannot be read answers a marker, so that two of them never compare
// equal as empty.
inline QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

using kestora::test::namesOf;

// The window's prompts with the collect's save panel, reveal and beep answered and recorded.
class RoadPrompts : public RecordingPrompts {
public:
    QString chooseCollectDestination(QWidget *window, const QString &prompt, const QString &title,
                                     const QString &proposedName) override
    {
        panels.push_back({prompt, title, proposedName, window != nullptr});
        return destination;
    }
    bool revealFolder(const QString &path) override
    {
        revealed << path;
        return true;
    }
    void beep() override { ++beeps; }

    struct Panel {
        QString prompt, title, proposedName;
        bool hadWindow = false;
    };
    std::vector<Panel> panels;
    QString destination;
    QStringList revealed;
    int beeps = 0;
};

class RoadTest : public MyDocumentTest {
protected:
    RoadTest()
    {
        // Screenshots show the entries' icons as the application does.
        if (!screenshotFolder().isEmpty())
            KSDocFileServices::setImageProvider(&m_icons);
        prompts = roadPrompts;
        defaults().setBool(QStringLiteral("Scan for Embedded Images"), true);
        defaults().setBool(QStringLiteral("Scan Placed Images For Fonts"), true);
        defaults().setBool(QStringLiteral("Locate Missing Images in Same Folder as Document"), true);
    }
    void TearDown() override
    {
        if (document)
            drain();
        m_sheetShot.reset();
        document.reset();
        platform::FontRegistry::setShared(nullptr);
        if (KSDocFileServices::imageProvider() == &m_icons)
            KSDocFileServices::setImageProvider(nullptr);
    }

    // The document with the scanning hooks the application uses, its window shown.
    MyDocument &openWindow()
    {
        MyDocumentServices s = services();
        s.hooks = nullptr;
        document = std::make_unique<MyDocument>(s);
        document->showWindows();
        return *document;
    }

    // Scanning finds fonts among fontFiles only, as the machine's own registry would; false
    // when one of them is not installed.
    bool installFonts(const QStringList &fontFiles)
    {
        for (const QString &file : fontFiles) {
            if (!QFileInfo(file).isFile())
                return false;
            fontFolder.add(file);
        }
        std::shared_ptr<platform::FontRegistry> registry = fontFolder.registry();
        if (!registry)
            return false;
        platform::FontRegistry::setShared(registry);
        inspection::ScannerServices scanner = inspection::ScannerServices::standard();
        scanner.defaults = &defaults();
        scannerScope = std::make_unique<inspection::ScopedScannerServices>(std::move(scanner));
        return true;
    }

    // The window, sized as the screenshots show it, over the documents after Scan All.
    MyDocument &scannedWindow(const QStringList &documents)
    {
        MyDocument &doc = openWindow();
        doc.window()->resize(1180, 760);
        doc.addDocumentsFromPathsInArray(documents);
        trigger(QStringLiteral("scanAll"));
        EXPECT_TRUE(drain());
        return doc;
    }

    // Two documents sharing a photo and a font; the poster places an EPS that brings a Type 1
    // font. Fonts come from a fixture folder, not the machine's.
    bool makeJob()
    {
        if (!installFonts({fonts::dejaVu(QStringLiteral("DejaVuSans")), fonts::urwType1(QStringLiteral("NimbusSans-Bold"))}))
            return false;

        QDir().mkpath(path(QStringLiteral("job")));
        artPath = path(QStringLiteral("job/art.eps"));
        photoPath = path(QStringLiteral("job/photo.tif"));
        if (!writeFile(photoPath, QByteArrayLiteral("II*\0photo bytes")))
            return false;
        EpsFixture art(LineEnd::LF);
        art.addDocumentFonts({"NimbusSans-Bold"});
        if (!art.write(artPath))
            return false;

        EpsFixture poster(LineEnd::CR);
        poster.setIllustratorCreator("8.0");
        poster.addDocumentFonts({"DejaVuSans"});
        poster.addDocumentFiles({artPath.toStdString(), photoPath.toStdString()});
        posterPath = path(QStringLiteral("job/Poster.ai"));
        EpsFixture flyer(LineEnd::CR);
        flyer.setIllustratorCreator("8.0");
        flyer.addDocumentFonts({"DejaVuSans"});
        flyer.addDocumentFiles({photoPath.toStdString()});
        flyerPath = path(QStringLiteral("job/Flyer.ai"));
        return poster.write(posterPath) && flyer.write(flyerPath);
    }

    // While screenshots are taken: the first "Found font" message of a scan holds the worker
    // until the status sheet showing it has been grabbed.
    void snapshotStatusSheetDuringScan(const QString &name)
    {
        if (screenshotFolder().isEmpty())
            return;
        MyDocumentScanning::of(*document); // its observer comes first and fills the sheet
        auto taken = std::make_shared<std::atomic<bool>>(false);
        m_sheetShot = platform::ScopedObservation(
            platform::NotificationCenter::defaultCenter(),
            platform::NotificationCenter::defaultCenter().addObserver(
                VDQNScanningStatusMessageNotification, document.get(),
                [taken, name](const platform::Notification &) {
                    if (taken->exchange(true))
                        return;
                    scanRunOnMainAndWait([name] { snapshot(name); });
                }));
    }

    DocumentRunQueue &runQueue() { return MyDocumentScanning::of(*document).runQueue(); }
    bool drain(int timeoutMs = 30000)
    {
        QElapsedTimer timer;
        timer.start();
        DocumentRunQueue &queue = runQueue();
        while ((queue.isBusy() || platform::Worker::runningCount() > 0) && timer.elapsed() < timeoutMs)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QCoreApplication::processEvents();
        return !queue.isBusy();
    }

    // The command of the window's Collection menu.
    platform::MenuCommand command(const QString &id)
    {
        for (platform::MenuCommand &c : document->collectionMenu().commands)
            if (c.id == id)
                return c;
        ADD_FAILURE() << "no command " << qPrintable(id);
        return {};
    }
    bool enabled(const QString &id) { return command(id).isEnabled(); }
    void trigger(const QString &id) { command(id).trigger(); }

    void selectInDocuments(const KSDocFileList &entries)
    {
        KSOutlineView *view = document->docOutlineView();
        view->deselectAll();
        for (const KSDocFileRef &e : entries) {
            for (KSDocFileRef up = e->parent(); up; up = up->parent())
                view->expandItem(up);
            view->selectItems({e}, true);
        }
    }

    KSDocFileRef group(const QString &name) const
    {
        for (const KSDocFileRef &g : document->collFiles())
            if (g->name() == name)
                return g;
        return nullptr;
    }

    std::shared_ptr<RoadPrompts> roadPrompts = std::make_shared<RoadPrompts>();
    std::unique_ptr<MyDocument> document;
    fonts::FontFolder fontFolder;
    std::unique_ptr<inspection::ScopedScannerServices> scannerScope;
    platform::ScopedObservation m_sheetShot;
    QString artPath, photoPath, posterPath, flyerPath;
    WorkspaceImageProvider m_icons;
};

} // namespace kestora::test::road

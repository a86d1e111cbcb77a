/*
 * Keeps the list of open documents and carries them from creation to quit. New and Open both build
 * a document through the factory registered for its type, so factories must be registered before
 * the first of either, and both end in addDocument, which takes ownership and announces the
 * change. A quit may need several passes through the event loop: terminate stops the runs, waits
 * for their callbacks, starts again from the top and only then asks the documents to close.
 * m_quitPending and m_documentsStillRunning hold the state between those passes.
 */
#include "platform/ui/DocumentController.h"

#include "platform/core/Localization.h"
#include "platform/core/MainThread.h"
#include "platform/core/NotificationCenter.h"
#include "platform/ui/ApplicationDelegate.h"
#include "platform/ui/Document.h"
#include "platform/ui/DocumentPrompts.h"
#include "platform/ui/RecentDocuments.h"

#include <QApplication>
#include <QFileInfo>
#include <QMainWindow>
#include <QPointer>
#include <QWidget>

#include <algorithm>

namespace kestora::platform {

namespace {
// A QPointer empties itself when the controller is destroyed, so shared() then answers nullptr and
// the next controller made takes the place.
QPointer<DocumentController> g_shared;
}

DocumentController::DocumentController(DocumentTypes types, Defaults &defaults, QObject *parent)
    : QObject(parent),
      m_types(std::move(types)),
      m_prompts(std::make_unique<DialogPrompts>()),
      m_recent(std::make_unique<RecentDocuments>(defaults))
{
    if (!g_shared)
        g_shared = this;
    // Without a GUI application the cast gives nullptr and neither signal is connected.
    // aboutToQuit covers a quit that does not come through terminate.
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::applicationStateChanged, this, &DocumentController::applicationStateChanged);
        connect(app, &QCoreApplication::aboutToQuit, this, &DocumentController::notifyWillTerminate);
    }
}

DocumentController::~DocumentController()
{
    // Documents are QObject children and go with the controller; forget them first so that
    // their destruction does not come back here.
    const std::vector<Document *> documents = std::exchange(m_documents, {});
    // Deleted here rather than by QObject's destructor, which would run only after this class's
    // members are gone. A deleted child leaves its parent's list, so none is deleted twice.
    for (Document *document : documents)
        delete document;
}

DocumentController *DocumentController::shared()
{
    return g_shared.data();
}

void DocumentController::registerDocumentClass(const QString &typeName, Factory factory)
{
    m_factories[typeName] = std::move(factory);
}

void DocumentController::setPrompts(std::unique_ptr<DocumentPrompts> prompts)
{
    // A null argument keeps the present prompts, since the other methods use m_prompts without
    // checking it.
    if (prompts)
        m_prompts = std::move(prompts);
}

Document *DocumentController::documentForPath(const QString &path) const
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    // canonicalFilePath is empty for a file that does not exist, for example one deleted while its
    // document is open; the absolute path then stands in, on both sides of the comparison.
    const QString wanted = canonical.isEmpty() ? info.absoluteFilePath() : canonical;
    for (Document *document : m_documents) {
        if (document->isUntitled())
            continue;
        const QFileInfo open(document->filePath());
        const QString openCanonical = open.canonicalFilePath();
        if ((openCanonical.isEmpty() ? open.absoluteFilePath() : openCanonical) == wanted)
            return document;
    }
    return nullptr;
}

Document *DocumentController::currentDocument() const
{
    // With a dialog or another window active that is no document's own, the answer is nullptr even
    // though documents are open.
    const QWidget *active = QApplication::activeWindow();
    for (Document *document : m_documents) {
        if (active && document->window() == active)
            return document;
    }
    return nullptr;
}

std::unique_ptr<Document> DocumentController::makeDocument(const QString &typeName)
{
    const auto found = m_factories.find(typeName);
    // hasDocumentClass looks only for the key, so an empty factory passes there and is caught
    // here; openDocument therefore checks this result too.
    if (found == m_factories.end() || !found->second)
        return nullptr;
    std::unique_ptr<Document> document = found->second();
    if (document) {
        document->attach(this);
        document->setFileType(typeName);
    }
    return document;
}

Document *DocumentController::newDocument()
{
    const DocumentType *type = m_types.defaultWritableType();
    std::unique_ptr<Document> document = type ? makeDocument(type->name) : nullptr;
    if (!document)
        return nullptr;
    Document *raw = document.get();
    // Added before its window is shown, so the untitled number is already settled when the window
    // appears.
    addDocument(std::move(document));
    raw->showWindows();
    return raw;
}

void DocumentController::alertCannotOpen(const QString &path, const QString &message)
{
    m_prompts->showAlert(currentDocument() ? currentDocument()->window() : nullptr,
                         localizedFormat("The document “%@” could not be opened.", QFileInfo(path).fileName()),
                         message);
}

Document *DocumentController::openDocument(const QString &path, bool display)
{
    const QFileInfo info(path);
    if (!info.exists()) {
        alertCannotOpen(path, localizedString("The file doesn’t exist."));
        return nullptr;
    }
    if (!info.isFile()) {
        alertCannotOpen(path, localizedString("It is not a document file."));
        return nullptr;
    }
    const QString canonical = info.canonicalFilePath();
    // Looked up before anything is read, so asking twice for one file, or once through a link to
    // it, gives the same document and keeps its unsaved edits.
    if (Document *open = documentForPath(canonical)) {
        if (display)
            open->showWindows();
        return open;
    }

    const DocumentType *type = m_types.typeForFile(canonical);
    if (!type || type->role == DocumentType::Role::None || !hasDocumentClass(type->name)) {
        alertCannotOpen(path, localizedFormat("%@ cannot open files of this type.", QCoreApplication::applicationName()));
        return nullptr;
    }
    // A file the delegate takes still counts as recent, though no document is made and the caller
    // gets nullptr.
    if (type->role == DocumentType::Role::Viewer && m_delegate
        && m_delegate->applicationOpenFileOfViewerType(canonical, *type)) {
        noteRecentDocument(canonical);
        return nullptr;
    }

    std::unique_ptr<Document> document = makeDocument(type->name);
    if (!document) {
        alertCannotOpen(path, localizedFormat("%@ cannot open files of this type.", QCoreApplication::applicationName()));
        return nullptr;
    }
    // The path is set before reading so that a document the file only seeds (an Illustrator
    // document starting a new collection) can clear it and stay untitled.
    document->setFilePath(canonical);
    DocumentError error;
    // The document is not in the list yet, so a failed read just lets the unique_ptr destroy it,
    // with no documentsChanged. An error marked as reported gets no second alert.
    if (!document->readFromFile(canonical, type->name, &error)) {
        if (!error.reported) {
            m_prompts->showAlert(nullptr,
                                 error.title.isEmpty()
                                     ? localizedFormat("The document “%@” could not be opened.", info.fileName())
                                     : error.title,
                                 error.message);
        }
        return nullptr;
    }
    // Cleared after reading, so changes counted while the file was being read do not leave the new
    // document edited.
    document->updateChangeCount(Document::Change::Cleared);
    Document *raw = document.get();
    addDocument(std::move(document));
    // Uses the path that was opened, not the document's own, which reading may have cleared.
    noteRecentDocument(canonical);
    if (display)
        raw->showWindows();
    return raw;
}

void DocumentController::openDocumentsWithPanel(QWidget *parent)
{
    if (!parent && currentDocument())
        parent = currentDocument()->window();
    const QStringList paths = m_prompts->chooseFilesToOpen(parent, m_types.openPanelFilters());
    for (const QString &path : paths)
        openDocument(path);
}

void DocumentController::noteRecentDocument(const QString &path)
{
    m_recent->add(path);
}

void DocumentController::clearRecentDocuments()
{
    m_recent->clear();
}

void DocumentController::finishLaunching(const QStringList &paths)
{
    if (m_delegate)
        m_delegate->applicationWillFinishLaunching();
    if (paths.isEmpty()) {
        if (!m_delegate || !m_delegate->applicationOpenUntitledFile())
            newDocument();
    } else {
        for (const QString &path : paths)
            openDocument(path);
    }
    if (m_delegate)
        m_delegate->applicationDidFinishLaunching();

    // Looks at the result on screen instead of at return values: files that all failed to open, or
    // a delegate that claimed the untitled file but showed nothing, both end up here.
    bool anyWindowShown = false;
    for (const QWidget *window : QApplication::topLevelWidgets())
        anyWindowShown = anyWindowShown || window->isVisible();
    if (!anyWindowShown)
        newDocument();
}

void DocumentController::openRequestedFiles(const QStringList &paths)
{
    for (const QString &path : paths)
        openDocument(path);
    // Returns even when none of the files could be opened; the alerts have answered the request.
    if (!paths.isEmpty())
        return;
    for (Document *document : m_documents) {
        if (document->window() && document->window()->isVisible()) {
            document->showWindows();
            return;
        }
    }
    // No document window is visible, so any other visible top-level window of the application will
    // do.
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window->isVisible() && window->isWindow()) {
            window->raise();
            window->activateWindow();
            return;
        }
    }
    if (!m_delegate || !m_delegate->applicationOpenUntitledFile())
        newDocument();
}

bool DocumentController::closeAllDocuments()
{
    // A copy, because closing takes documents out of m_documents during the loop. Its pointers may
    // outlive their documents, so each is looked up in the current list before it is used.
    const std::vector<Document *> documents = m_documents;
    for (Document *document : documents) {
        if (std::find(m_documents.begin(), m_documents.end(), document) == m_documents.end())
            continue;
        // A document waiting for its runs does not stop the round; the others are still asked.
        // Only a plain refusal ends it.
        if (!document->close() && !document->isClosePending())
            return false;
    }
    // Compares pointers without following them, as some of these documents may be destroyed by
    // now. One still listed, such as one with a close pending, makes the answer false.
    return std::none_of(documents.begin(), documents.end(), [this](Document *document) {
        return std::find(m_documents.begin(), m_documents.end(), document) != m_documents.end();
    });
}

bool DocumentController::terminate()
{
    if (m_documentsStillRunning > 0)
        return false; // this quit is already waiting
    // Set before the first wait, because documentRunsEndedBeforeQuit resumes the quit only while
    // this is true.
    m_quitPending = true;
    if (waitForRunsBeforeQuit())
        return false;
    // The questions about unsaved changes run the event loop, in which a run may start after all:
    // then the quit waits for it as well.
    const bool closed = closeAllDocuments();
    // Either a run has started meanwhile and the quit stays pending, or a document refused and the
    // quit is dropped; a later attempt then starts afresh.
    if (!closed) {
        if (waitForRunsBeforeQuit())
            return false;
        m_quitPending = false;
        return false;
    }
    m_quitPending = false;
    notifyWillTerminate();
    QCoreApplication::quit();
    return true;
}

bool DocumentController::waitForRunsBeforeQuit()
{
    std::vector<Document *> running;
    for (Document *document : m_documents) {
        if (document->hasRunUnderWay())
            running.push_back(document);
    }
    if (running.empty())
        return false;
    // Set to the full number before any callback is registered, so even one that came at once
    // would count down from the right value.
    m_documentsStillRunning = int(running.size());
    // The callbacks may arrive after the controller is gone; the QPointer is then null and they do
    // nothing.
    QPointer<DocumentController> self(this);
    for (Document *document : running) {
        document->cancelRuns();
        Worker::whenIdle(document, [self] {
            if (self)
                self->documentRunsEndedBeforeQuit();
        });
    }
    return true;
}

void DocumentController::documentRunsEndedBeforeQuit()
{
    // With three documents running, the first two calls leave 2 and 1 and return; the third
    // reaches 0 and resumes the quit.
    if (--m_documentsStillRunning > 0)
        return;
    m_documentsStillRunning = 0;
    // From the event loop: the last run's end is still being handled, and the quit looks at
    // every document again (one that started a run meanwhile is waited for too).
    QPointer<DocumentController> self(this);
    // m_quitPending is checked again on arrival, since another quit may have been refused in
    // between.
    MainThread::later([self] {
        if (self && self->m_quitPending)
            self->terminate();
    });
}

void DocumentController::notifyWillTerminate()
{
    // terminate calls this directly and QCoreApplication::quit then leads to aboutToQuit, which
    // calls it again; the flag lets the delegate hear of it once.
    if (m_terminateSent)
        return;
    m_terminateSent = true;
    if (m_delegate)
        m_delegate->applicationWillTerminate();
}

void DocumentController::addDocument(std::unique_ptr<Document> document)
{
    if (!document)
        return;
    document->attach(this);
    document->setParent(this);
    // Numbered as it arrives, so untitled documents are named in the order they were made.
    if (document->isUntitled())
        document->untitledNumber();
    // Ownership has passed to the QObject parent set above, so the list holds plain pointers.
    m_documents.push_back(document.release());
    emit documentsChanged();
}

void DocumentController::removeDocument(Document *document)
{
    const auto found = std::find(m_documents.begin(), m_documents.end(), document);
    if (found == m_documents.end())
        return;
    // Out of the list at once, though the object lives until the event loop deletes it; a second
    // call for it finds nothing and returns.
    m_documents.erase(found);
    // The document may be in the middle of one of its own commands (Close from its menu).
    document->deleteLater();
    emit documentsChanged();
}

int DocumentController::nextUntitledNumber() const
{
    std::vector<int> taken;
    for (const Document *document : m_documents) {
        if (document->isUntitled() && document->m_untitledNumber > 0)
            taken.push_back(document->m_untitledNumber);
    }
    // The lowest free number: with untitled 1 and 3 open the answer is 2. Documents that have a
    // file, or no number yet, hold none, so saving untitled 1 frees its number.
    int number = 1;
    while (std::find(taken.begin(), taken.end(), number) != taken.end())
        ++number;
    return number;
}

void DocumentController::applicationStateChanged(Qt::ApplicationState state)
{
    // Only the change into the active state counts; a repeated active state is ignored.
    // m_lastState starts as inactive, so the first activation is announced too.
    const bool becameActive = state == Qt::ApplicationActive && m_lastState != Qt::ApplicationActive;
    m_lastState = state;
    if (!becameActive)
        return;
    if (m_delegate)
        m_delegate->applicationDidBecomeActive();
    emit applicationDidBecomeActive();
    NotificationCenter::defaultCenter().post(QString::fromLatin1(kApplicationDidBecomeActiveNotification), this);
}

} // namespace kestora::platform
